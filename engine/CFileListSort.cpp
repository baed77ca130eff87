#include "engine/CFileListSort.h"

#include "engine/CFileList.h"
#include "engine/CSettings.h"
#include "engine/NaturalCompare.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XFileKind.h"
#include "foundation/XTrace.h"

#include <process.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>

namespace {

// ---- Comparators ----

const CFileItem* ItemAt(const void* element)
{
    return *static_cast<CFileItem* const*>(element);
}

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

template <typename T> int CompareValues(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Whether two folder texts are equal as lstrcmpW sees them. Texts equal unit by unit are
// equal to it too; only the others need the (much slower) locale comparison.
bool SameFolder(const wchar_t* a, const wchar_t* b)
{
    return wcscmp(a, b) == 0 || lstrcmpW(a, b) == 0;
}

// The name order of two different items, ascending.
int CompareNamesAscending(const CFileItem* a, const CFileItem* b)
{
    if (SameFolder(a->folder, b->folder))
        return Sign(NaturalCompare(a->name, b->name));
    return Sign(NaturalCompare(a->path, b->path));
}

// The extension of a name (from its last "."; the name holds no separator), or "".
const wchar_t* ExtensionOfName(const wchar_t* name)
{
    const wchar_t* dot = wcsrchr(name, L'.');
    return dot ? dot : L"";
}

// Two extensions lower-cased unit by unit, as the run-time's towlower maps them.
int CompareExtensions(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b) {
        const wint_t ca = towlower(static_cast<wint_t>(*a));
        const wint_t cb = towlower(static_cast<wint_t>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CompareTimes(const CFileItem* a, const CFileItem* b)
{
    return CompareValues(a->time, b->time);
}

int CompareSizes(const CFileItem* a, const CFileItem* b)
{
    return CompareValues(a->size, b->size);
}

int CompareItemExtensions(const CFileItem* a, const CFileItem* b)
{
    return CompareExtensions(ExtensionOfName(a->name), ExtensionOfName(b->name));
}

// A comparison by a key whose ties go to the name in ascending order, the key's order
// reversed when descending: equal keys keep ascending names in both directions.
template <int (*Key)(const CFileItem*, const CFileItem*)>
int CompareByKeyThenName(const void* a, const void* b)
{
    const CFileItem* itemA = ItemAt(a);
    const CFileItem* itemB = ItemAt(b);
    if (itemA == itemB)
        return 0;
    const int result = Key(itemA, itemB);
    if (result != 0)
        return g_settings.bSortDescending ? -result : result;
    return CompareNamesAscending(itemA, itemB);
}

// ---- Threads and memory ----

HANDLE StartThreadDefault(unsigned(__stdcall* proc)(void*), void* argument)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, argument, 0, nullptr));
}

const CSortServices kDefaultServices = {StartThreadDefault, malloc, free};
CSortServices s_services = kDefaultServices;

// The work of one sort thread: QuickSortAndMerge's arguments.
struct SortWork
{
    void* array;
    int first;
    int last;
    size_t elementSize;
    CFileItemCompare compare;
    int depth;

    void Run() const { QuickSortAndMerge(array, first, last, elementSize, compare, depth); }
};

unsigned __stdcall SortThreadProc(void* argument)
{
    static_cast<const SortWork*>(argument)->Run();
    return 0;
}

// One sort thread, started by the constructor and joined by the destructor. The work must
// outlive the object.
class SortThread
{
public:
    explicit SortThread(SortWork& work) : m_h(s_services.startThread(SortThreadProc, &work)) {}
    ~SortThread()
    {
        if (m_h) {
            WaitForSingleObject(m_h, INFINITE);
            CloseHandle(m_h);
        }
    }
    SortThread(const SortThread&) = delete;
    SortThread& operator=(const SortThread&) = delete;

    bool Started() const { return m_h != nullptr; }

private:
    HANDLE m_h;
};

// A merge block, given back to the services that gave it.
class MergeBlock
{
public:
    explicit MergeBlock(size_t bytes)
        : m_p(s_services.allocate(bytes)), m_release(s_services.release)
    {
    }
    ~MergeBlock()
    {
        if (m_p)
            m_release(m_p);
    }
    MergeBlock(const MergeBlock&) = delete;
    MergeBlock& operator=(const MergeBlock&) = delete;

    char* Get() const { return static_cast<char*>(m_p); }

private:
    void* m_p;
    void (*m_release)(void*);
};

char* ElementAt(void* array, int index, size_t elementSize)
{
    return static_cast<char*>(array) + static_cast<size_t>(index) * elementSize;
}

void SortOnThisThread(void* array, int first, int last, size_t elementSize,
                      CFileItemCompare compare)
{
    qsort(ElementAt(array, first, elementSize), static_cast<size_t>(last - first) + 1, elementSize,
          compare);
}

} // namespace

// ---- Comparators ----

int __cdecl CompareItemsByName(const void* a, const void* b)
{
    const CFileItem* itemA = ItemAt(a);
    const CFileItem* itemB = ItemAt(b);
    if (itemA == itemB)
        return 0;
    const int result = CompareNamesAscending(itemA, itemB);
    return g_settings.bSortDescending ? -result : result;
}

int __cdecl CompareItemsByDate(const void* a, const void* b)
{
    return CompareByKeyThenName<CompareTimes>(a, b);
}

int __cdecl CompareItemsBySize(const void* a, const void* b)
{
    return CompareByKeyThenName<CompareSizes>(a, b);
}

int __cdecl CompareItemsByExtension(const void* a, const void* b)
{
    return CompareByKeyThenName<CompareItemExtensions>(a, b);
}

// ---- The threaded sort ----

int GetSortDepth(int processorCount)
{
    if (processorCount >= 8)
        return 3;
    if (processorCount >= 4)
        return 2;
    if (processorCount >= 2)
        return 1;
    return 0;
}

void QuickSortAndMerge(void* array, int first, int last, size_t elementSize,
                       CFileItemCompare compare, int depth)
{
    if (!array || !compare || elementSize == 0 || first < 0 || first >= last)
        return;
    if (depth > 5)
        depth = 5;
    if (depth <= 0) {
        SortOnThisThread(array, first, last, elementSize, compare);
        return;
    }
    const int middle = first + (last - first) / 2;
    SortWork left = {array, first, middle, elementSize, compare, depth - 1};
    SortWork right = {array, middle + 1, last, elementSize, compare, depth - 1};
    {
        SortThread leftThread(left);
        SortThread rightThread(right);
        // A half whose thread did not start is sorted here, so the merge never meets an
        // unsorted run.
        if (!rightThread.Started())
            right.Run();
        if (!leftThread.Started())
            left.Run();
    } // both threads joined
    if (!MergeSortedHalves(array, elementSize, first, middle, last, compare))
        SortOnThisThread(array, first, last, elementSize, compare);
}

void SortItems(CFileItem** array, int count, CFileItemCompare compare, int depth)
{
    QuickSortAndMerge(array, 0, count - 1, sizeof(CFileItem*), compare, depth);
}

bool MergeSortedHalves(void* array, size_t elementSize, int first, int middle, int last,
                       CFileItemCompare compare)
{
    if (!array || !compare || elementSize == 0 || first < 0 || middle < first || last <= middle)
        return true; // one run or none: already merged
    const size_t leftCount = static_cast<size_t>(middle - first) + 1;
    if (leftCount > SIZE_MAX / elementSize)
        return false;
    // Only the left run is copied out: the write position never overtakes the right run's
    // read position, so the right run can be read where it lies.
    const size_t leftBytes = leftCount * elementSize;
    MergeBlock block(leftBytes);
    if (!block.Get())
        return false;
    memcpy(block.Get(), ElementAt(array, first, elementSize), leftBytes);
    const char* l = block.Get();
    const char* const lEnd = l + leftBytes;
    const char* r = ElementAt(array, middle + 1, elementSize);
    const char* const rEnd = ElementAt(array, last, elementSize) + elementSize;
    char* out = ElementAt(array, first, elementSize);
    while (l < lEnd && r < rEnd) {
        if (compare(l, r) > 0) {
            memcpy(out, r, elementSize);
            r += elementSize;
        } else {
            memcpy(out, l, elementSize);
            l += elementSize;
        }
        out += elementSize;
    }
    // What is left of the right run already lies in its place.
    memcpy(out, l, static_cast<size_t>(lEnd - l));
    return true;
}

CSortServices SetSortServices(const CSortServices* services)
{
    const CSortServices previous = s_services;
    s_services = services ? *services : kDefaultServices;
    return previous;
}

void SplitExtension(const wchar_t* path, CStringW& base, CStringW& extension)
{
    CStringW lower(path ? path : L"");
    lower.MakeLower();
    const int dot = lower.ReverseFind(L'.');
    if (dot < 0) {
        base = lower;
        extension.Empty();
    } else {
        base = lower.Left(dot);
        extension = lower.Mid(dot);
    }
}

// ---- CFileList ----

void CFileList::Sort(bool keepCurrent)
{
    if (items.IsEmpty())
        return;
    // The current item itself is remembered, so that it is found again even when another
    // item's path differs from it only in case (archive entries may).
    const CFileItem* const currentItem = GetItem(current);
    const DWORD start = GetTickCount();
    XTrace(L"before sort - item:%d", GetCount());
    // nSortMethod 0 to 3; any other value leaves the order.
    static const CFileItemCompare kCompare[] = {CompareItemsByName, CompareItemsByDate,
                                                CompareItemsBySize, CompareItemsByExtension};
    CFileItem** const data = items.GetData();
    const int count = GetCount();
    const int method = g_settings.nSortMethod;
    if (method >= 0 && method < static_cast<int>(ARRAYSIZE(kCompare)))
        SortItems(data, count, kCompare[method],
                  count < kThreadedSortMinItems ? 0 : GetSortDepth(g_appState.nProcessorCount));
    XTrace(L"@@rafter QuickSortAndMerge - %ums", GetTickCount() - start);
    if (keepCurrent) {
        for (int i = 0; i < count; i++) {
            if (data[i] == currentItem) {
                current = i;
                break;
            }
        }
    }
}

void CFileList::RemoveRawWithJpeg()
{
    if (!hasRaw || items.IsEmpty())
        return;
    CFileItem** const data = items.GetData();
    const size_t count = items.GetCount();
    qsort(data, count, sizeof(CFileItem*), CompareItemsByName);
    CStringW base1, extension1, base2, extension2;
    for (size_t i = 0; i + 1 < count;) {
        SplitExtension(data[i]->path, base1, extension1);
        SplitExtension(data[i + 1]->path, base2, extension2);
        if (base1 == base2) {
            if (extension1 == L".jpg" && extension2 != L".jpg" && !extension2.IsEmpty() &&
                IsRawFileExt(extension2)) {
                data[i + 1]->removeMark = 1;
                i += 2;
                continue;
            }
            if (extension2 == L".jpg" && extension1 != L".jpg" && !extension1.IsEmpty() &&
                IsRawFileExt(extension1)) {
                data[i]->removeMark = 1;
                i += 2;
                continue;
            }
        }
        i++;
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; i++) {
        if (data[i]->removeMark)
            delete data[i];
        else
            data[kept++] = data[i];
    }
    items.SetCount(kept);
    StoreCurrent(current);
}
