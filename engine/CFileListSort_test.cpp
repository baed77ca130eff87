// Sorting the file list: every order in both directions with ties, natural order, keeping the
// current item, the thread depths by processor count, threads that do not start, merges
// without memory, and the removal of RAW files with a JPEG twin.
#include "engine/CFileListSort.h"

#include "engine/CFileList.h"
#include "tests/engine/FileListTestSupport.h"

#include <gtest/gtest.h>

#include <process.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts test services in place for the lifetime of the object.
class ServicesScope
{
public:
    // SetSortServices hands back the table it replaces, so one call both saves and installs.
    // Scopes destroyed in reverse order of construction therefore unwind to whatever was in place
    // before the first.
    explicit ServicesScope(const CSortServices& services) : m_previous(SetSortServices(&services))
    {
    }
    // Passes the saved table rather than null, so an enclosing scope gets its own services back
    // and not the defaults.
    ~ServicesScope() { SetSortServices(&m_previous); }
    // A copy would restore the saved table a second time, perhaps over services that another scope
    // has installed since.
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

private:
    CSortServices m_previous;
};

// Thread starts and merge allocations as the tests see them.
LONG s_startAttempts = 0;
// Written only on the test thread and only between sorts, which is why the sort threads may read
// it without interlocking.
LONG s_failEvery = 0; // every n-th start or allocation fails; 0 none, 1 all
LONG s_allocations = 0;

// Called from sort threads as well as from the test thread, because a half with depth left starts
// threads of its own. It counts attempts, so a refused start is counted too.
HANDLE CountingStart(unsigned(__stdcall* proc)(void*), void* argument)
{
    // The value returned by the increment is this attempt's own number. Reading the global again
    // could pick up the increment of another thread.
    const LONG n = InterlockedIncrement(&s_startAttempts);
    // With 3 the attempts 3, 6, 9 and so on are refused. The test for 0 comes first, as a
    // remainder by zero would crash.
    if (s_failEvery && n % s_failEvery == 0)
        return nullptr;
    // _beginthreadex returns 0 on failure, which becomes the null handle the sort expects, and its
    // handle stays open until the caller closes it.
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, argument, 0, nullptr));
}

// Has its own counter but shares s_failEvery with CountingStart, so a table holding both functions
// fails thread starts and merge blocks at the same rate.
void* FailingAllocate(size_t bytes)
{
    const LONG n = InterlockedIncrement(&s_allocations);
    if (s_failEvery && n % s_failEvery == 0)
        return nullptr;
    // Has to be malloc, because the tables that use this function give blocks back with free.
    return malloc(bytes);
}

class FileListSortTest : public FileListTest
{
protected:
    // googletest builds a new fixture for each test while the counters are statics, so without
    // this reset a test would start from the counts of the one before.
    FileListSortTest()
    {
        s_startAttempts = 0;
        s_allocations = 0;
        s_failEvery = 0;
    }
};

// Paths "C:\p\n00000.jpg" .. in a scrambled order, and their sorted names.
std::vector<std::wstring> ScrambledPaths(int count, std::vector<std::wstring>& sortedNames)
{
    std::vector<std::wstring> paths;
    sortedNames.clear();
    // Zero padding to five digits makes natural order, plain text order and the order of creation
    // agree, so sortedNames needs no sort: 42 gives "n00042.jpg". It holds for counts up to
    // 100,000; with six digits the padding length would wrap below zero.
    for (int i = 0; i < count; i++) {
        std::wstring digits = std::to_wstring(i);
        const std::wstring name = L"n" + std::wstring(5 - digits.size(), L'0') + digits + L".jpg";
        sortedNames.push_back(name);
        paths.push_back(L"C:\\p\\" + name);
    }
    // A fixed seed gives the same permutation on every run, so a failure can be repeated.
    unsigned state = 12345;
    // A Fisher-Yates shuffle: place i is swapped with a place from 0 to i, and is final after
    // that. The low bits of such a generator repeat after short periods, hence the shift by 8
    // before the remainder.
    for (int i = count - 1; i > 0; i--) {
        state = state * 1664525u + 1013904223u;
        std::swap(paths[static_cast<size_t>(i)],
                  paths[(state >> 8) % static_cast<unsigned>(i + 1)]);
    }
    return paths;
}

// Six files of one folder with ties in time, size and extension, and a name pair that only
// natural order puts right ("x2" before "x10").
const std::vector<TestItem> kTieItems = {
    {L"C:\\p\\x10.jpg", 2, 300}, {L"C:\\p\\c.JPG", 1, 100}, {L"C:\\p\\a.png", 2, 100},
    {L"C:\\p\\d", 0, -1},        {L"C:\\p\\b.jpg", 1, 300}, {L"C:\\p\\x2.jpg", 3, 100},
};

TEST_F(FileListSortTest, EveryMethodInBothDirectionsWithTies)
{
    // Traced for size: "d" is -1, then a.png, c.JPG and x2.jpg share 100, then b.jpg and x10.jpg
    // share 300. Descending swaps these three groups but not the names inside them. For extension,
    // "d" has none and comes first, and ".JPG" ties with ".jpg" because case is ignored.
    struct Case
    {
        int method;
        int descending;
        std::vector<std::wstring> expected;
    } cases[] = {
        {0, 0, {L"a.png", L"b.jpg", L"c.JPG", L"d", L"x2.jpg", L"x10.jpg"}},
        {0, 1, {L"x10.jpg", L"x2.jpg", L"d", L"c.JPG", L"b.jpg", L"a.png"}},
        // equal times and sizes stay in ascending name order in both directions
        {1, 0, {L"d", L"b.jpg", L"c.JPG", L"a.png", L"x10.jpg", L"x2.jpg"}},
        {1, 1, {L"x2.jpg", L"a.png", L"x10.jpg", L"b.jpg", L"c.JPG", L"d"}},
        {2, 0, {L"d", L"a.png", L"c.JPG", L"x2.jpg", L"b.jpg", L"x10.jpg"}},
        {2, 1, {L"b.jpg", L"x10.jpg", L"a.png", L"c.JPG", L"x2.jpg", L"d"}},
        {3, 0, {L"d", L"b.jpg", L"c.JPG", L"x2.jpg", L"x10.jpg", L"a.png"}},
        {3, 1, {L"a.png", L"b.jpg", L"c.JPG", L"x2.jpg", L"x10.jpg", L"d"}},
    };
    // Six items are far below kThreadedSortMinItems, so the processor count must make no
    // difference to a short list.
    for (int processors : {1, 2, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("method " + std::to_string(c.method) + (c.descending ? " down" : " up") +
                         ", processors " + std::to_string(processors));
            g_appState.nProcessorCount = processors;
            g_settings.nSortMethod = c.method;
            g_settings.bSortDescending = c.descending;
            CFileList list;
            AddItems(list, kTieItems);
            list.Sort(false);
            EXPECT_EQ(c.expected, NamesOf(list));
        }
    }
}

TEST_F(FileListSortTest, UnknownMethodLeavesTheOrder)
{
    // One value on each side of the valid range 0 to 3.
    for (int method : {4, -1}) {
        g_settings.nSortMethod = method;
        CFileList list;
        AddItems(list, kTieItems);
        const std::vector<std::wstring> before = NamesOf(list);
        list.Sort(true);
        EXPECT_EQ(before, NamesOf(list)) << method;
    }
    // An empty list has -1 as its current index, and asking to keep the current item must not turn
    // that into a valid one.
    CFileList empty;
    empty.Sort(true);
    EXPECT_EQ(-1, empty.GetCurrentIndex());
}

TEST_F(FileListSortTest, SameFolderByNameOthersByFullPath)
{
    CFileList list;
    AddPaths(list, {L"C:\\q10\\a.jpg", L"C:\\p\\z.jpg", L"C:\\q2\\a.jpg", L"C:\\p\\sub\\a.jpg",
                    L"C:\\p\\page10.jpg", L"C:\\p\\page2.jpg", L"C:\\p\\Page1.jpg"});
    list.Sort(false);
    std::vector<std::wstring> paths;
    for (int i = 0; i < list.GetCount(); i++)
        paths.push_back(list.GetItem(i)->path.GetString());
    // page2 comes before page10 by name within one folder. sub\a.jpg is in another folder, so its
    // full path is compared, which puts "sub" between "page10" and "z". By the same rule q2 comes
    // before q10.
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\p\\Page1.jpg", L"C:\\p\\page2.jpg",
                                         L"C:\\p\\page10.jpg", L"C:\\p\\sub\\a.jpg",
                                         L"C:\\p\\z.jpg", L"C:\\q2\\a.jpg", L"C:\\q10\\a.jpg"}),
              paths)
        << "first item " << std::string(paths[0].begin(), paths[0].end());
}

TEST_F(FileListSortTest, KeepCurrentFollowsTheItem)
{
    for (bool keep : {true, false}) {
        CFileList list;
        AddPaths(list, {L"C:\\p\\e.jpg", L"C:\\p\\d.jpg", L"C:\\p\\c.jpg", L"C:\\p\\b.jpg"});
        // Sorted, the list is b, c, d, e. Keeping the item moves the current index from 1 to 2;
        // not keeping it leaves index 1, which is then c.jpg.
        list.SetCurrent(1); // d.jpg
        list.Sort(keep);
        if (keep)
            EXPECT_EQ(std::wstring(L"d.jpg"), list.GetCurrentName().GetString());
        else
            EXPECT_EQ(1, list.GetCurrentIndex());
    }
    // Archive entries whose names differ only in case: the very item stays current.
    CFileList list;
    AddPaths(list, {L"C:\\b.zip|z.jpg", L"C:\\b.zip|a.jpg", L"C:\\b.zip|A.jpg"});
    list.SetCurrent(2);
    // Sorting moves pointers and not items, so the address still identifies the item afterwards,
    // which a lookup ignoring case could not do here.
    const CFileItem* current = list.GetItem(2);
    list.Sort(true);
    EXPECT_EQ(current, list.GetItem(list.GetCurrentIndex()));
}

TEST_F(FileListSortTest, ThreadDepthFollowsTheProcessorCount)
{
    const CSortServices counting = {CountingStart, malloc, free};
    ServicesScope scope(counting);
    // Each level starts two threads per range, so depth d gives 2 + 4 + .. + 2^d starts: 2 for
    // depth 1, 2 + 4 = 6 for depth 2 and 2 + 4 + 8 = 14 for depth 3.
    struct Case
    {
        int processors;
        int depth;
        int threads;
    } cases[] = {{1, 0, 0}, {2, 1, 2}, {3, 1, 2}, {4, 2, 6}, {7, 2, 6}, {8, 3, 14}, {16, 3, 14}};
    std::vector<std::wstring> sorted;
    // Exactly the smallest count that CFileList::Sort hands to threads; one item fewer and no
    // start would be seen.
    const std::vector<std::wstring> paths = ScrambledPaths(kThreadedSortMinItems, sorted);
    std::vector<std::wstring> added;
    // Dropping the five characters of "C:\p\" leaves the names in the order in which they were
    // added.
    for (const std::wstring& path : paths)
        added.push_back(path.substr(5));
    for (const Case& c : cases) {
        SCOPED_TRACE("processors " + std::to_string(c.processors));
        EXPECT_EQ(c.depth, GetSortDepth(c.processors));
        g_appState.nProcessorCount = c.processors;
        for (int method : {0, 1, 2, 3}) {
            g_settings.nSortMethod = method;
            CFileList list;
            AddPaths(list, paths);
            // The counter adds up over sorts, so it is cleared just before the one being measured.
            // The plain read afterwards is sound because Sort has waited for its threads.
            s_startAttempts = 0;
            list.Sort(false);
            EXPECT_EQ(c.threads, s_startAttempts) << "method " << method;
            // by date the order of adding (each item a second after the one before); the
            // others all tie on their key and fall back to the name
            EXPECT_EQ(method == 1 ? added : sorted, NamesOf(list)) << "method " << method;
        }
    }
}

TEST_F(FileListSortTest, OneItemOrAShortListIsSortedOnThisThread)
{
    // With s_failEvery at 0 FailingAllocate never fails and serves only to count merge blocks.
    const CSortServices counting = {CountingStart, FailingAllocate, free};
    ServicesScope scope(counting);
    // Eight processors would allow depth 3, so the absence of thread starts comes from the length
    // of the list alone.
    g_appState.nProcessorCount = 8;
    CFileList list;
    AddPaths(list, {L"C:\\p\\a.jpg"});
    list.Sort(true);
    EXPECT_EQ(0, s_startAttempts);
    EXPECT_EQ(0, s_allocations);
    EXPECT_EQ(0, list.GetCurrentIndex());

    // A list one short of the threaded size is sorted on this thread, in order.
    std::vector<std::wstring> sorted;
    CFileList shorter;
    AddPaths(shorter, ScrambledPaths(kThreadedSortMinItems - 1, sorted));
    shorter.Sort(false);
    EXPECT_EQ(0, s_startAttempts);
    EXPECT_EQ(sorted, NamesOf(shorter));
}

// A thread that cannot be started has its half sorted by the caller; a merge without memory
// is replaced by a sort of the whole range. Either way the order is right.
TEST_F(FileListSortTest, FailedThreadsAndMergesStillSort)
{
    std::vector<std::wstring> sorted;
    const std::vector<std::wstring> paths = ScrambledPaths(kThreadedSortMinItems + 100, sorted);
    // In the two merge rows thread starts fail at the same rate, as both functions obey failEvery.
    // The counters run on from case to case, so which call fails first varies, but the expected
    // order does not depend on it.
    struct Case
    {
        const char* what;
        CSortServices services;
        LONG failEvery;
    } cases[] = {
        {"no thread starts", {CountingStart, malloc, free}, 1},
        {"every second thread fails", {CountingStart, malloc, free}, 2},
        {"every third thread fails", {CountingStart, malloc, free}, 3},
        {"no merge gets memory", {CountingStart, FailingAllocate, free}, 1},
        {"every second merge fails", {CountingStart, FailingAllocate, free}, 2},
    };
    g_appState.nProcessorCount = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServicesScope scope(c.services);
        for (int descending : {0, 1}) {
            g_settings.bSortDescending = descending;
            s_failEvery = c.failEvery;
            CFileList list;
            AddPaths(list, paths);
            list.Sort(false);
            // Cleared once Sort has returned, when no sort thread is left to read it.
            s_failEvery = 0;
            std::vector<std::wstring> expected = sorted;
            // All names differ, so there are no ties and descending order is the exact reverse.
            if (descending)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(expected, NamesOf(list));
        }
    }
}

// Records wider than a pointer: the element size is honoured by the split, the threads and
// the merge.
struct Record
{
    // Only key takes part in the comparison. serial is the place before sorting, and check is
    // derived from key in the depth test, so an element moved only in part shows up as a mismatch.
    int key;
    int serial;
    int check;
};

int __cdecl CompareRecords(const void* a, const void* b)
{
    const int ka = static_cast<const Record*>(a)->key;
    const int kb = static_cast<const Record*>(b)->key;
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

TEST_F(FileListSortTest, AnyElementSizeAtEveryDepth)
{
    // Called directly, QuickSortAndMerge uses the depth it is given even for 1000 elements. Depth
    // 9 is above the 5 it will use and must still sort.
    for (int depth : {0, 1, 2, 3, 9}) {
        std::vector<Record> records;
        unsigned state = 99;
        for (int i = 0; i < 1000; i++) {
            state = state * 1664525u + 1013904223u;
            // 1000 records share 50 keys, about 20 each, so runs of equal elements reach the
            // merges.
            const int key = static_cast<int>((state >> 8) % 50);
            records.push_back({key, i, key * 7 + 3});
        }
        std::vector<Record> expected = records;
        // Only the keys of this reference are compared. qsort promises no order among equal
        // elements, so the serials may differ.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Record& a, const Record& b) { return a.key < b.key; });
        QuickSortAndMerge(records.data(), 0, static_cast<int>(records.size()) - 1, sizeof(Record),
                          CompareRecords, depth);
        std::vector<int> serials;
        for (size_t i = 0; i < records.size(); i++) {
            ASSERT_EQ(expected[i].key, records[i].key) << "depth " << depth << " at " << i;
            ASSERT_EQ(records[i].key * 7 + 3, records[i].check) << "depth " << depth;
            serials.push_back(records[i].serial);
        }
        // Once sorted, the serials must be exactly 0 to 999, which proves that no record was lost
        // or doubled.
        std::sort(serials.begin(), serials.end());
        for (int i = 0; i < 1000; i++)
            ASSERT_EQ(i, serials[static_cast<size_t>(i)]) << "depth " << depth;
    }
}

TEST_F(FileListSortTest, MergeKeepsEqualElementsInOrder)
{
    std::vector<Record> records = {{1, 0, 0}, {2, 1, 0}, {2, 2, 0}, {3, 3, 0},
                                   {0, 4, 0}, {2, 5, 0}, {2, 6, 0}, {4, 7, 0}};
    // The runs are keys 1 2 2 3 and 0 2 2 4. Serial 4 goes first with key 0, then 0, then the left
    // 2s (1, 2) before the right ones (5, 6), then 3 and 7.
    ASSERT_TRUE(MergeSortedHalves(records.data(), sizeof(Record), 0, 3, 7, CompareRecords));
    std::vector<int> serials;
    for (const Record& r : records)
        serials.push_back(r.serial);
    EXPECT_EQ((std::vector<int>{4, 0, 1, 2, 5, 6, 3, 7}), serials);

    // Without memory the runs stay as they were.
    const CSortServices failing = {CountingStart, FailingAllocate, free};
    ServicesScope scope(failing);
    s_failEvery = 1;
    // Two runs of one element in the wrong order: a merge would swap them, so finding 5 still in
    // front shows that nothing was touched.
    std::vector<Record> runs = {{5, 0, 0}, {1, 1, 0}};
    EXPECT_FALSE(MergeSortedHalves(runs.data(), sizeof(Record), 0, 0, 1, CompareRecords));
    EXPECT_EQ(5, runs[0].key);
    EXPECT_EQ(1, runs[1].key);
    s_failEvery = 0;
}

TEST(FileListSortPath, SplitExtension)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* base;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\A\\Photo.CR2", L"c:\\a\\photo", L".cr2"},
        {L"a.b.JPG", L"a.b", L".jpg"},
        {L"C:\\Pics\\noext", L"c:\\pics\\noext", L""},
        {L"C:\\my.dir\\file", L"c:\\my", L".dir\\file"},
        {L"", L"", L""},
        {nullptr, L"", L""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that an empty or null path, or one without a dot, passes only if
        // both outputs are really overwritten.
        CStringW base = L"old";
        CStringW extension = L"old";
        SplitExtension(c.path, base, extension);
        EXPECT_EQ(std::wstring(c.base), base.GetString());
        EXPECT_EQ(std::wstring(c.extension), extension.GetString());
    }
}

TEST_F(FileListSortTest, RawFilesWithAJpegTwinAreRemoved)
{
    struct Case
    {
        std::vector<std::wstring> names;
        // Twins share the lower-cased path before the dot, and only ".jpg" counts as the JPEG
        // side: ".jpeg" and ".png" leave the RAW file in place. In the last row the single JPEG
        // takes x.cr2 with it, and x.nef stays.
        std::vector<std::wstring> kept; // in name order
    } cases[] = {
        {{L"photo.CR2", L"photo.jpg"}, {L"photo.jpg"}},
        {{L"photo.nef", L"photo.jpg"}, {L"photo.jpg"}},
        {{L"photo.JPG", L"photo.NEF"}, {L"photo.JPG"}},
        {{L"photo.jpeg", L"photo.nef"}, {L"photo.jpeg", L"photo.nef"}},
        {{L"photo.png", L"photo.nef"}, {L"photo.nef", L"photo.png"}},
        {{L"b.nef", L"a.jpg", L"b.jpg", L"a.arw", L"c.dng"}, {L"a.jpg", L"b.jpg", L"c.dng"}},
        {{L"x.nef", L"x.jpg", L"x.cr2"}, {L"x.jpg", L"x.nef"}}, // one twin per JPEG
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> paths;
        for (const std::wstring& name : c.names)
            paths.push_back(L"C:\\p\\" + name);
        CFileList list;
        AddPaths(list, paths);
        ASSERT_EQ(1, list.hasRaw);
        // With the last item current, every removal leaves the index past the new end unless it is
        // corrected: five names with two removed must go from 4 to 2.
        list.SetCurrent(list.GetCount() - 1);
        list.RemoveRawWithJpeg();
        EXPECT_EQ(c.kept, NamesOf(list)) << std::string(paths[0].begin(), paths[0].end());
        EXPECT_EQ(static_cast<int>(c.kept.size()) - 1, list.GetCurrentIndex());
        // The mark is used during the removal and has to be 0 again on the items that stay.
        for (int i = 0; i < list.GetCount(); i++)
            EXPECT_EQ(0, list.GetItem(i)->removeMark);
    }
}

TEST_F(FileListSortTest, ListWithoutRawFilesIsLeftAlone)
{
    CFileList list;
    CAtlArray<CFileItem*> entries;
    for (const char* name : {"b.nef", "b.jpg"}) {
        CFileItem* item = new CFileItem;
        item->SetPath(CStringW(L"C:\\a.zip|") + CStringW(name));
        entries.Add(item);
    }
    list.AppendItems(entries); // archive entries do not mark the list
    ASSERT_EQ(0, list.hasRaw);
    // b.nef has a twin here, yet both stay: the removal goes by hasRaw and not by the names.
    list.RemoveRawWithJpeg();
    EXPECT_EQ((std::vector<std::wstring>{L"b.nef", L"b.jpg"}), NamesOf(list));
}

} // namespace
