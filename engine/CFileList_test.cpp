// The file list: folder scans of folders made here, single files, archive listings, stepping,
// finding and removing.
#include "engine/CFileList.h"

#include "engine/CSettings.h"
#include "foundation/XAppPaths.h"
#include "foundation/XUtilPure.h"
#include "tests/engine/FileListTestSupport.h"
#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A folder scan yields names in whatever order the file system gives, so tests compare them
// sorted. This is plain code unit order, with capitals before small letters, and the expected
// names must be sorted the same way.
std::vector<std::wstring> SortedNames(const CFileList& list)
{
    std::vector<std::wstring> names = NamesOf(list);
    std::sort(names.begin(), names.end());
    return names;
}

// Matches the name with its case and returns the first hit, or null when there is none. The item
// still belongs to the list and is gone once the list is.
const CFileItem* ItemNamed(const CFileList& list, const std::wstring& name)
{
    for (int i = 0; i < list.GetCount(); i++) {
        if (name == list.GetItem(i)->name.GetString())
            return list.GetItem(i);
    }
    return nullptr;
}

// A chain of folders below a scratch folder, made and removed through the "\\?\" form, so
// that paths past MAX_PATH and names the plain form cannot reach ("x." ends in a dot) work.
class PrefixedFolder
{
public:
    // CreateDirectoryW makes only the last folder of a path, so the chain is built one level at a
    // time from a parent that must already exist. The parent has to be a full path with
    // backslashes, since the "\\?\" form is taken literally.
    PrefixedFolder(const std::wstring& parent, const std::vector<std::wstring>& names)
        : m_path(parent)
    {
        for (const std::wstring& name : names) {
            m_path += L"\\" + name;
            CreateDirectoryW((L"\\\\?\\" + m_path).c_str(), nullptr);
            m_chain.push_back(m_path);
        }
    }
    // RemoveDirectoryW removes only empty folders, so the files go first and then the folders from
    // the deepest up. An object of this class must be declared after the ScratchFolder it lives
    // in, so that it is destroyed before it.
    ~PrefixedFolder()
    {
        for (const std::wstring& file : m_files)
            DeleteFileW((L"\\\\?\\" + file).c_str());
        for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it)
            RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
    }
    PrefixedFolder(const PrefixedFolder&) = delete;
    PrefixedFolder& operator=(const PrefixedFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    // Returns the plain path without the "\\?\" prefix, the form that the list stores and the
    // tests compare.
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = m_path + L"\\" + name;
        HANDLE h = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // The leading :: on the next call is needed because this member function hides the
            // Win32 one of the same name.
            DWORD n = 0;
            ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
            // The file was opened without sharing, so it has to be closed before anything else can
            // open it.
            CloseHandle(h);
        }
        m_files.push_back(path);
        return path;
    }

private:
    std::wstring m_path;
    // Every level from the parent down, in the order of creation; the destructor walks it
    // backwards.
    std::vector<std::wstring> m_chain;
    std::vector<std::wstring> m_files;
};

// An archive entry as the archive listing makes it.
CFileItem* MakeEntry(const char* entryName, INT64 size, bool encrypted = false)
{
    CFileItem* item = new CFileItem;
    // The "|" separates the archive from the entry inside it, and SetPath takes folder and name
    // from this joined text. The entry name is stored once more, unconverted, by SetArchiveName.
    const CStringW path = CStringW(L"C:\\books\\comic.zip|") + CStringW(entryName);
    item->SetPath(path);
    item->SetArchiveName(entryName);
    item->size = size;
    item->encrypted = encrypted ? 1 : 0;
    return item;
}

// A list of count items "0.jpg" .. whose first pages are decoded as the letters say, one a
// page: P portrait (600 x 800), S square, L landscape, A animated portrait (3 frames), and
// "." or a page past the text not decoded.
void FillDecoded(CFileList& list, int count, const char* decoded = "")
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; i++)
        paths.push_back(L"C:\\p\\" + std::to_wstring(i) + L".jpg");
    AddPaths(list, paths);
    // Stops at the end of the text or of the list, whichever comes first. "..PP" leaves pages 0
    // and 1 as new items and marks 2 and 3 as portraits.
    for (int i = 0; decoded[i] && i < count; i++) {
        const char kind = decoded[i];
        // Square pages are 500 x 500, landscape 800 x 600, and P and A both 600 x 800, so an
        // animated page differs from a portrait only in its frame count. "." writes zeros, which
        // is what an undecoded item holds anyway.
        const int width = kind == 'S' ? 500 : kind == 'L' ? 800 : kind == '.' ? 0 : 600;
        const int height = kind == 'S' ? 500 : kind == 'L' ? 600 : kind == '.' ? 0 : 800;
        const int frames = kind == 'A' ? 3 : kind == '.' ? 0 : 1;
        // The path must be exactly the one added, because SetItemImageInfo ignores a call whose
        // path is not that of the item at the index.
        list.SetItemImageInfo(i, paths[static_cast<size_t>(i)].c_str(), width, height, frames);
    }
}

using FileListFolderTest = FileListTest;

TEST_F(FileListFolderTest, TakesEveryImageEntryAndOnlyThose)
{
    ScratchFolder dir;
    dir.WriteFile(L"a.jpg", "123");
    dir.WriteFile(L"b.PNG", "12345");
    const std::wstring hidden = dir.WriteFile(L"hidden.webp", "1");
    // Hidden and system files must be listed like any others.
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    dir.WriteFile(L"notes.txt", "x");
    dir.WriteFile(L"noext", "x");
    dir.WriteFile(L"book.zip", "x");
    dir.WriteFile(L"shot.NEF", "1234567");
    // The scan goes by the name alone, so this folder is expected in the list, with size 0. The
    // image inside "sub" is not, as the scan does not go down into folders.
    CreateDirectoryW((dir / L"x.jpg").c_str(), nullptr);
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    dir.WriteFile(L"sub\\deeper.jpg", "1");

    for (bool skipRaw : {false, true}) {
        SCOPED_TRACE(skipRaw ? "RAW files skipped" : "RAW files taken");
        // The setting is read during the scan. With it on, shot.NEF is not taken, and hasRaw must
        // then stay 0 as well.
        g_settings.bDoNotLoadRawImageFile = skipRaw ? 1 : 0;
        CFileList list;
        ASSERT_TRUE(list.AddFolder(dir.Path().c_str()));
        std::vector<std::wstring> expected = {L"a.jpg", L"b.PNG", L"hidden.webp", L"x.jpg"};
        if (!skipRaw)
            expected.push_back(L"shot.NEF");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, SortedNames(list));
        EXPECT_EQ(skipRaw ? 0 : 1, list.hasRaw);
        EXPECT_EQ(0, list.GetCurrentIndex());

        const CFileItem* a = ItemNamed(list, L"a.jpg");
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(dir / L"a.jpg", a->path.GetString());
        // The folder of a plain file keeps its trailing backslash, so folder and name joined give
        // the path.
        EXPECT_EQ(dir.Path() + L"\\", a->folder.GetString());
        EXPECT_EQ(3, a->size);
        FILETIME written;
        // Reads size and time from the file itself, to check the facts the scan recorded against a
        // second source.
        EXPECT_EQ(3, GetFileSizeAndTime(a->path, written));
        EXPECT_EQ(FileTimeToTime(written), a->time);
        // Width, height and frame count stay 0 until SetItemImageInfo reports a decoded image.
        EXPECT_EQ(0, a->width);
        EXPECT_EQ(0, a->frameCount);
        EXPECT_EQ(0, ItemNamed(list, L"x.jpg")->size); // a folder, listed like a file
    }
}

TEST_F(FileListFolderTest, FolderGivenWithTrailingBackslashJoinsOnce)
{
    ScratchFolder dir;
    dir.WriteFile(L"a.jpg", "1");
    CFileList list;
    // The backslash is already there, and a second one in the stored path would make FindPath miss
    // the file.
    ASSERT_TRUE(list.AddFolder((dir.Path() + L"\\").c_str()));
    ASSERT_EQ(1, list.GetCount());
    EXPECT_EQ(dir / L"a.jpg", list.GetItem(0)->path.GetString());
}

TEST_F(FileListFolderTest, FolderThatCannotBeSearchedAddsNothing)
{
    ScratchFolder dir;
    const std::wstring file = dir.WriteFile(L"a.jpg", "1");
    // Three ways to fail: the folder itself is missing, its parent is missing too, or the path
    // names a file.
    for (const std::wstring& folder : {dir / L"missing", dir / L"missing\\deeper", file}) {
        SCOPED_TRACE(std::string(folder.begin(), folder.end()));
        CFileList list;
        // An item added beforehand shows that a failed scan leaves the existing list as it was and
        // does not clear it.
        AddPaths(list, {L"C:\\p\\kept.jpg"});
        EXPECT_FALSE(list.AddFolder(folder.c_str()));
        EXPECT_EQ(std::vector<std::wstring>{L"kept.jpg"}, NamesOf(list));
    }
}

TEST_F(FileListFolderTest, FolderPathOfSixHundredCharactersIsListedWhole)
{
    ScratchFolder dir;
    // Five names of 120 characters and their separators add 605 characters to the scratch path.
    // That is far past MAX_PATH, while each single name stays below the 255 a file system allows.
    PrefixedFolder deep(dir.Path(), std::vector<std::wstring>(5, std::wstring(120, L'd')));
    deep.WriteFile(L"deep.jpg", "12345");
    ASSERT_GE(deep.Path().size(), 600u);

    CFileList list;
    // The path is passed without a prefix; reaching a folder this deep is the task of AddFolder.
    ASSERT_TRUE(list.AddFolder(deep.Path().c_str()));
    ASSERT_EQ(1, list.GetCount());
    const CFileItem* item = list.GetItem(0);
    const std::wstring full = deep.Path() + L"\\deep.jpg";
    // The stored path must not show the "\\?\" form, even if that form was needed for the search.
    EXPECT_EQ(full, item->path.GetString());
    EXPECT_EQ(std::wstring(L"deep.jpg"), item->name.GetString());
    EXPECT_EQ(deep.Path() + L"\\", item->folder.GetString());
    EXPECT_EQ(5, item->size);
}

// A folder name ending in a dot is stripped by the plain path form, so only the "\\?\" form
// finds it: the search is tried once more in that form.
TEST_F(FileListFolderTest, FolderThatOnlyTheLongFormReachesIsListed)
{
    ScratchFolder dir;
    // In the plain form Windows drops the trailing dot and would look for "pages", which does not
    // exist.
    PrefixedFolder dotted(dir.Path(), {L"pages."});
    dotted.WriteFile(L"p1.jpg", "12");
    CFileList list;
    ASSERT_TRUE(list.AddFolder(dotted.Path().c_str()));
    ASSERT_EQ(1, list.GetCount());
    // The dot has to survive in the stored path, since "pages\p1.jpg" would name a different file.
    EXPECT_EQ(dotted.Path() + L"\\p1.jpg", list.GetItem(0)->path.GetString());
    EXPECT_EQ(2, list.GetItem(0)->size);
}

TEST_F(FileListTest, AddFileTakesGivenFactsOrReadsTheFile)
{
    ScratchFolder dir;
    const std::wstring file = dir.WriteFile(L"photo.jpg", "12345");
    FILETIME written;
    // The file holds 5 bytes and the facts given below say 77 or something else, so the size alone
    // tells which source was used.
    ASSERT_EQ(5, GetFileSizeAndTime(file.c_str(), written));
    const FILETIME given = FileTimeAt(100);
    const FILETIME zero = {};

    // Given facts count only as a pair: a time and a size of 0 or more. If either is lacking, both
    // are read from the file, so 77 without a time gives 5. A size cut to 32 bits would turn
    // 0x100000010 into 16. A missing file is still added, with size -1 and a zero time.
    struct Case
    {
        const char* what;
        std::wstring path;
        const FILETIME* time;
        INT64 size;
        INT64 expectedSize;
        INT64 expectedTime;
    } cases[] = {
        {"given", file, &given, 77, 77, FileTimeToTime(given)},
        {"given size 0", file, &given, 0, 0, FileTimeToTime(given)},
        {"size of 4 GiB and more", file, &given, 0x100000010LL, 0x100000010LL,
         FileTimeToTime(given)},
        {"negative size", file, &given, -1, 5, FileTimeToTime(written)},
        {"no time", file, nullptr, 77, 5, FileTimeToTime(written)},
        {"missing file", dir / L"none.jpg", nullptr, -1, -1, FileTimeToTime(zero)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileList list;
        list.AddFile(c.path.c_str(), c.time, c.size);
        ASSERT_EQ(1, list.GetCount());
        EXPECT_EQ(c.expectedSize, list.GetItem(0)->size);
        EXPECT_EQ(c.expectedTime, list.GetItem(0)->time);
        EXPECT_EQ(0, list.GetCurrentIndex());
    }
}

TEST_F(FileListTest, AddFileSplitsPathsAndKeepsLongOnesWhole)
{
    // Longer than MAX_PATH, so a fixed buffer of that size would cut it.
    const std::wstring longName(600, L'n');
    // With a "|" in the path the folder is everything before the first one, and the name is what
    // follows the last separator of any kind. "C:\a|b|c.jpg" thus gives "C:\a" and "c.jpg", and
    // "ch1/p01.jpg" gives "p01.jpg". Without "|" the folder ends with its backslash.
    struct Case
    {
        std::wstring path;
        std::wstring folder;
        std::wstring name;
    } cases[] = {
        {L"C:\\pics\\a.jpg", L"C:\\pics\\", L"a.jpg"},
        {L"C:\\books\\comic.zip|ch1/p01.jpg", L"C:\\books\\comic.zip", L"p01.jpg"},
        {L"C:\\outer.zip?inner.zip|p\\02.png", L"C:\\outer.zip?inner.zip", L"02.png"},
        {L"C:\\a|b|c.jpg", L"C:\\a", L"c.jpg"},
        {L"C:\\pics\\" + longName, L"C:\\pics\\", longName},
        {L"C:\\" + longName + L"\\x.jpg", L"C:\\" + longName + L"\\", L"x.jpg"},
    };
    for (const Case& c : cases) {
        CFileList list;
        // With time and size given nothing is read from disk, so these paths need not exist.
        const FILETIME time = FileTimeAt(0);
        list.AddFile(c.path.c_str(), &time, 1);
        const CFileItem* item = list.GetItem(0);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.path, item->path.GetString());
        EXPECT_EQ(c.folder, item->folder.GetString());
        EXPECT_EQ(c.name, item->name.GetString());
        // AddFile takes the archive path only as text; the entry name itself is filled by
        // SetArchiveName.
        EXPECT_TRUE(item->archiveName.empty());
    }
}

TEST_F(FileListTest, RawExtensionMarksTheList)
{
    // The extension must match as a whole and without regard to case: ".CR2" counts, ".ne" does
    // not. A dot in a folder name, as in "p.nef\a", is not an extension.
    struct Case
    {
        const wchar_t* path;
        int hasRaw;
    } cases[] = {
        {L"C:\\p\\a.jpg", 0}, {L"C:\\p\\a.CR2", 1}, {L"C:\\p\\a.x3f", 1},
        {L"C:\\p\\a.ne", 0},  {L"C:\\p\\a", 0},     {L"C:\\p.nef\\a", 0},
    };
    for (const Case& c : cases) {
        CFileList list;
        AddPaths(list, {c.path});
        EXPECT_EQ(c.hasRaw, list.hasRaw) << std::wstring(c.path).c_str();
    }
    CFileList list;
    AddPaths(list, {L"C:\\p\\a.nef", L"C:\\p\\b.jpg"});
    EXPECT_EQ(1, list.hasRaw); // stays once set
}

TEST_F(FileListTest, ArchiveListingDropsSmallMacFolderEntries)
{
    CFileList list;
    CAtlArray<CFileItem*> entries;
    // Entries under __MACOSX are dropped below 100 bytes: 99 goes, 100 stays, and the unknown size
    // -1 counts as small. Elsewhere size does not matter, so e.jpg with 10 bytes and f.jpg with -1
    // both stay.
    entries.Add(MakeEntry("__MACOSX/._a.jpg", 99));
    entries.Add(MakeEntry("__MACOSX/._b.jpg", 120));
    entries.Add(MakeEntry("__MACOSX/._c.jpg", -1));
    entries.Add(MakeEntry("__MACOSX/._d.jpg", 100));
    entries.Add(MakeEntry("e.jpg", 10, true));
    entries.Add(MakeEntry("f.jpg", -1));
    list.AppendItems(entries);

    // The array comes back empty, including the entries that were dropped, so the caller has
    // nothing left to delete and can fill it again.
    EXPECT_TRUE(entries.IsEmpty());
    EXPECT_EQ((std::vector<std::wstring>{L"._b.jpg", L"._d.jpg", L"e.jpg", L"f.jpg"}),
              NamesOf(list));
    EXPECT_EQ(0, list.GetCurrentIndex());
    EXPECT_EQ(1, list.hasEncrypted);
    EXPECT_STREQ("e.jpg", list.GetItem(2)->archiveName.c_str());
    EXPECT_EQ(std::wstring(L"C:\\books\\comic.zip"), list.GetItem(2)->folder.GetString());

    // A second listing appends; the current item stays.
    list.SetCurrent(1);
    // An already current item must not be reset to the first one when more entries arrive.
    entries.Add(MakeEntry("g.jpg", 5));
    list.AppendItems(entries);
    EXPECT_EQ(5, list.GetCount());
    EXPECT_EQ(1, list.GetCurrentIndex());

    list.Clear();
    EXPECT_EQ(0, list.hasEncrypted);
}

TEST_F(FileListTest, ArchiveListingOfOnlyDroppedEntriesLeavesNoCurrentItem)
{
    CFileList list;
    CAtlArray<CFileItem*> entries;
    entries.Add(MakeEntry("__MACOSX/._a.jpg", 3));
    list.AppendItems(entries);
    EXPECT_EQ(0, list.GetCount());
    // The first item becomes current only if one was really kept; index 0 here would point into an
    // empty list.
    EXPECT_EQ(-1, list.GetCurrentIndex());
    EXPECT_EQ(0, list.hasEncrypted);
}

TEST_F(FileListTest, Stepping)
{
    struct Case
    {
        const char* what;
        int count;
        int current;
        int twoPageMode;
        int showingTwoPages;
        const char* decoded; // see FillDecoded
        int delta;
        // Move returns the target before clamping and keeps the clamped one: from page 2 of five,
        // ten ahead returns 12 and stays on 4. The caller can tell from the return value that the
        // step went past an end.
        int expectedReturn;
        // With two pages shown, +1 moves by two unless the current page is animated. In two-page
        // mode with one page shown, -1 moves by two only if both pages before are decoded, not
        // animated and no wider than high: from 4, "..PP" leads to 2 and "..PL" to 3. Other step
        // sizes are taken as they are.
        int expectedCurrent;
    } cases[] = {
        {"forward", 5, 1, 0, 0, "", 1, 2, 2},
        {"forward from the last page", 5, 4, 0, 0, "", 1, 5, 4},
        {"back from the first page", 5, 0, 0, 0, "", -1, -1, 0},
        {"ten ahead past the end", 5, 2, 0, 0, "", 10, 12, 4},
        {"hundred back past the start", 5, 2, 0, 0, "", -100, -98, 0},
        {"empty list", 0, -1, 0, 0, "", 1, 0, -1},
        {"two shown: +1 is two pages", 5, 0, 1, 1, "", 1, 2, 2},
        {"two shown: from an animation one page", 5, 0, 1, 1, "A", 1, 1, 1},
        {"two shown: two pages past the end", 5, 3, 1, 1, "", 1, 5, 4},
        {"two shown: by two pages stays two", 5, 0, 1, 1, "", 2, 2, 2},
        {"two-page mode: back two over portraits", 5, 4, 1, 0, "..PP", -1, 2, 2},
        {"two-page mode: back two over squares", 5, 4, 1, 0, "..SS", -1, 2, 2},
        {"two-page mode: a landscape page steps one", 5, 4, 1, 0, "..PL", -1, 3, 3},
        {"two-page mode: an animation steps one", 5, 4, 1, 0, "..AP", -1, 3, 3},
        {"two-page mode: undecoded pages step one", 5, 4, 1, 0, "", -1, 3, 3},
        {"two-page mode: one page before", 5, 1, 1, 0, "PP", -1, 0, 0},
        {"two-page mode: back two pages at once", 5, 4, 1, 0, "", -2, 2, 2},
        {"one-page mode: portraits step one", 5, 4, 0, 0, "..PP", -1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileList list;
        FillDecoded(list, c.count, c.decoded);
        list.SetCurrent(c.current);
        // Both flags are set by hand, since the rendering that normally keeps them does not run
        // here.
        list.twoPageMode = c.twoPageMode;
        list.showingTwoPages = c.showingTwoPages;
        EXPECT_EQ(c.expectedReturn, list.Move(c.delta));
        EXPECT_EQ(c.expectedCurrent, list.GetCurrentIndex());
    }
}

TEST_F(FileListTest, SetCurrentClampsAndLastPageCountsTwoShownPages)
{
    CFileList list;
    // Returns 1 even for an empty list, so the return value does not tell whether an item is
    // current.
    EXPECT_EQ(1, list.SetCurrent(3));
    EXPECT_EQ(-1, list.GetCurrentIndex());
    FillDecoded(list, 5);
    // Indexes are clamped to 0 .. 4. With two pages shown, page 3 already counts as last because 4
    // is visible beside it, while 2 does not, as it shows only 2 and 3.
    struct Case
    {
        int index;
        int showingTwoPages;
        int current;
        bool last;
    } cases[] = {
        {-7, 0, 0, false}, {2, 0, 2, false}, {3, 0, 3, false}, {3, 1, 3, true},
        {4, 0, 4, true},   {9, 0, 4, true},  {2, 1, 2, false}, {4, 1, 4, true},
    };
    for (const Case& c : cases) {
        // Set before the check because IsAtLastPage reads it.
        list.showingTwoPages = c.showingTwoPages;
        EXPECT_EQ(1, list.SetCurrent(c.index));
        EXPECT_EQ(c.current, list.GetCurrentIndex()) << c.index;
        EXPECT_EQ(c.last, list.IsAtLastPage()) << c.index << " two shown " << c.showingTwoPages;
    }
}

TEST_F(FileListTest, RemoveCurrent)
{
    // The index stays and the next item moves into it: removing 1 of three makes 2.jpg current at
    // index 1. Only when the last item goes does the index step back, from 2 to 1, and to -1 when
    // nothing is left.
    struct Case
    {
        int count;
        int current;
        std::vector<std::wstring> names;
        int expectedCurrent;
    } cases[] = {
        {1, 0, {}, -1},
        {3, 2, {L"0.jpg", L"1.jpg"}, 1},
        {3, 1, {L"0.jpg", L"2.jpg"}, 1},
        {3, 0, {L"1.jpg", L"2.jpg"}, 0},
        {0, -1, {}, -1},
    };
    for (const Case& c : cases) {
        CFileList list;
        FillDecoded(list, c.count);
        list.SetCurrent(c.current);
        list.RemoveCurrent();
        EXPECT_EQ(c.names, NamesOf(list));
        EXPECT_EQ(c.expectedCurrent, list.GetCurrentIndex());
    }
}

TEST_F(FileListTest, FindingByPathAndNameDigest)
{
    CFileList list;
    AddPaths(list, {L"C:\\p\\a.jpg", L"C:\\p\\B.jpg", L"C:\\books\\c.zip|x/b.jpg"});

    // Paths are compared without regard to case, inside archives as well, but the stored spelling
    // is what GetCurrentPath returns.
    EXPECT_EQ(1, list.FindPath(L"c:\\P\\b.JPG"));
    EXPECT_EQ(2, list.FindPath(L"C:\\BOOKS\\c.zip|X/B.jpg"));
    EXPECT_EQ(-1, list.FindPath(L"C:\\p\\b.jpeg"));
    EXPECT_EQ(-1, list.FindPath(nullptr));

    EXPECT_TRUE(list.SelectPath(L"c:\\p\\b.jpg"));
    EXPECT_EQ(1, list.GetCurrentIndex());
    EXPECT_EQ(std::wstring(L"C:\\p\\B.jpg"), list.GetCurrentPath().GetString());
    EXPECT_EQ(std::wstring(L"B.jpg"), list.GetCurrentName().GetString());
    // A failed selection must leave the current item where it was.
    EXPECT_FALSE(list.SelectPath(L"C:\\p\\z.jpg"));
    EXPECT_EQ(1, list.GetCurrentIndex());

    // The digest is of the name exactly: "b.jpg" is the archive entry, not "B.jpg".
    EXPECT_TRUE(list.SelectNameHash(HashTextMd5(L"b.jpg")));
    EXPECT_EQ(2, list.GetCurrentIndex());
    EXPECT_FALSE(list.SelectNameHash(HashTextMd5(L"z.jpg")));
    // The digest text is compared with its case, so an upper-cased one finds nothing.
    EXPECT_FALSE(list.SelectNameHash(CStringW(HashTextMd5(L"a.jpg")).MakeUpper()));
    EXPECT_EQ(2, list.GetCurrentIndex());

    CFileList empty;
    EXPECT_TRUE(empty.GetCurrentPath().IsEmpty());
    EXPECT_TRUE(empty.GetCurrentName().IsEmpty());
    EXPECT_EQ(nullptr, empty.GetItem(0));
    // An index outside the list, on either side, gives null and not a neighbouring item.
    EXPECT_EQ(nullptr, list.GetItem(-1));
    EXPECT_EQ(nullptr, list.GetItem(3));
}

TEST_F(FileListTest, ImageInfoOnlyForTheSameItem)
{
    CFileList list;
    AddPaths(list, {L"C:\\p\\a.jpg", L"C:\\p\\b.jpg"});
    // The image facts arrive with both index and path, and are stored only if the two still belong
    // together. Otherwise the size of one image could land on the item that has since taken its
    // place.
    list.SetItemImageInfo(1, L"C:\\p\\b.jpg", 640, 480, 2);
    list.SetItemImageInfo(0, L"C:\\p\\A.jpg", 1, 1, 1); // case differs: another file
    list.SetItemImageInfo(0, L"C:\\p\\b.jpg", 1, 1, 1); // the list changed meanwhile
    list.SetItemImageInfo(2, L"C:\\p\\b.jpg", 1, 1, 1);
    list.SetItemImageInfo(-1, L"C:\\p\\b.jpg", 1, 1, 1);
    // The four calls above had a wrong path for item 0 or an index outside 0 .. 1, so item 0 must
    // still look undecoded.
    EXPECT_EQ(0, list.GetItem(0)->width);
    EXPECT_EQ(0, list.GetItem(0)->frameCount);
    EXPECT_EQ(640, list.GetItem(1)->width);
    EXPECT_EQ(480, list.GetItem(1)->height);
    EXPECT_EQ(2, list.GetItem(1)->frameCount);
}

TEST_F(FileListTest, ClearKeepsTheRenderingFlags)
{
    CFileList list;
    AddPaths(list, {L"C:\\p\\a.nef"});
    list.twoPageMode = 1;
    list.showingTwoPages = 1;
    // Set by hand because no archive was listed; the next call has to clear it along with hasRaw.
    list.hasEncrypted = 1;
    list.Clear();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(-1, list.GetCurrentIndex());
    EXPECT_EQ(0, list.hasRaw);
    EXPECT_EQ(0, list.hasEncrypted);
    EXPECT_EQ(1, list.twoPageMode);
    EXPECT_EQ(1, list.showingTwoPages);
    // After Clear the list behaves like a new one: the first item added becomes current.
    AddPaths(list, {L"C:\\p\\b.jpg"});
    EXPECT_EQ(0, list.GetCurrentIndex());
}

TEST(FileItem, PortraitTest)
{
    // The default is used only when both sides are 0. Otherwise the test is width <= height, so a
    // square counts as portrait, and 100 x 0 gives false even with a default of true.
    struct Case
    {
        int width;
        int height;
        bool defaultValue;
        bool expected;
    } cases[] = {
        {0, 0, true, true},      {0, 0, false, false},   {100, 0, true, false},
        {0, 100, false, true},   {99, 100, false, true}, {100, 100, false, true},
        {101, 100, true, false},
    };
    for (const Case& c : cases) {
        CFileItem item;
        item.width = c.width;
        item.height = c.height;
        EXPECT_EQ(c.expected, IsPortraitItem(&item, c.defaultValue)) << c.width << "x" << c.height;
    }
    EXPECT_TRUE(IsPortraitItem(nullptr, true));
}

// Texts are kept at their own length, never cut, and cost nothing fixed per item (a list of
// 100,000 archive entries took 4.6 KB each with fixed fields).
TEST(FileItem, NewItemAndLongTexts)
{
    // The limit leaves no room for text stored inside the item, so its strings have to live
    // outside it.
    EXPECT_LT(sizeof(CFileItem), 128u);
    CFileItem item;
    // -1 marks a size not known yet, as 0 is a valid size for an empty file.
    EXPECT_EQ(-1, item.size);
    EXPECT_EQ(0, item.time);
    EXPECT_EQ(0, item.path[0]);
    EXPECT_EQ(0, item.archiveName[0]);
    const std::string longEntry(700, 'e');
    item.SetArchiveName(longEntry.c_str());
    EXPECT_EQ(longEntry, item.archiveName);
    // Null has to clear the long text set before and not leave it in place.
    item.SetArchiveName(nullptr);
    EXPECT_EQ(0, item.archiveName[0]);
    item.SetPath(nullptr);
    EXPECT_EQ(0, item.path[0]);
}

} // namespace
