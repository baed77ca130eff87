#include "engine/CFileList.h"

#include "engine/CSettings.h"
#include "engine/NaturalCompare.h"
#include "foundation/XAppPaths.h"
#include "foundation/XAutoHandle.h"
#include "foundation/XFileKind.h"
#include "foundation/XPath.h"
#include "foundation/XTrace.h"
#include "foundation/XUtilPure.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>

// ---- CFileItem ----

CFileItem::CFileItem()
    : size(-1), encrypted(0), width(0), height(0), frameCount(0), prefetchFailed(0), time(0),
      removeMark(0), archiveIndex(-1)
{
}

void CFileItem::SetPath(const wchar_t* fullPath)
{
    const wchar_t* text = fullPath ? fullPath : L"";
    path = text;
    name = GetFileName(text);
    const wchar_t* bar = wcschr(text, L'|');
    if (bar)
        folder = CStringW(text, static_cast<int>(bar - text));
    else
        folder = GetParentFolder(text);
}

void CFileItem::SetArchiveName(const char* entryName)
{
    archiveName = entryName ? entryName : "";
}

// ---- CFileList ----

CFileList::CFileList()
{
    // The natural-order comparison is chosen now, on the constructing thread, rather than
    // by the first sort thread that needs it.
    NaturalCompare(L"", L"");
}

CFileList::~CFileList()
{
    Clear();
}

void CFileList::Clear()
{
    for (size_t i = 0; i < items.GetCount(); i++)
        delete items[i];
    items.RemoveAll();
    current = -1;
    hasEncrypted = 0;
    hasRaw = 0;
}

void CFileList::AddFile(const wchar_t* path, const FILETIME* lastWrite, INT64 size)
{
    std::unique_ptr<CFileItem> item(new CFileItem);
    item->SetPath(path);
    if (size >= 0 && lastWrite) {
        item->size = size;
        item->time = FileTimeToTime(*lastWrite);
    } else {
        FILETIME fileTime;
        item->size = GetFileSizeAndTime(path, fileTime);
        item->time = FileTimeToTime(fileTime);
    }
    if (!hasRaw && IsRawFileExt(GetFileExtension(path)))
        hasRaw = 1;
    items.Add(item.get());
    item.release();
    if (items.GetCount() == 1)
        current = 0;
}

bool CFileList::AddFolder(const wchar_t* folder)
{
    const DWORD start = GetTickCount();
    const CStringW pattern = JoinPath(folder, L"*.*", L"\\");
    WIN32_FIND_DATAW fd;
    XAutoFindHandle search;
    if (!search.Start(pattern, fd)) {
        if (GetLastError() != ERROR_PATH_NOT_FOUND || !search.Start(MakeLongPath(pattern), fd))
            return false;
    }
    do {
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0)
            continue;
        const CStringW extension = GetFileExtension(fd.cFileName);
        if (ClassifyFileExt(extension) != FILEKIND_IMAGE)
            continue;
        if (g_settings.bDoNotLoadRawImageFile && IsRawFileExt(extension))
            continue;
        // The whole 64-bit size: a file of 4 GiB or more is not taken for a small one.
        const INT64 size =
            static_cast<INT64>((static_cast<UINT64>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
        AddFile(JoinPath(folder, fd.cFileName, L"\\"), &fd.ftLastWriteTime, size);
    } while (search.Next(fd));
    XTrace(L"AddFolder-%dms", static_cast<int>(GetTickCount() - start));
    return true;
}

void CFileList::AppendItems(CAtlArray<CFileItem*>& source)
{
    const size_t before = items.GetCount();
    // Room for every item first, so that nothing below can throw with items half taken.
    if (!items.SetCount(before + source.GetCount()))
        AtlThrow(E_OUTOFMEMORY);
    items.SetCount(before);
    for (size_t i = 0; i < source.GetCount(); i++) {
        CFileItem* item = source[i];
        if (!item)
            continue;
        if (item->archiveName.find("__MACOSX") != std::string::npos && item->size < 100) {
            delete item; // resource-fork leftovers of archives made on a Mac
            continue;
        }
        items.Add(item);
        if (item->encrypted)
            hasEncrypted = 1;
    }
    source.RemoveAll();
    if (before == 0 && !items.IsEmpty())
        current = 0;
}

int CFileList::GetCount() const
{
    return static_cast<int>(items.GetCount());
}

int CFileList::GetCurrentIndex() const
{
    return current;
}

void CFileList::StoreCurrent(INT64 index)
{
    const INT64 count = static_cast<INT64>(items.GetCount());
    if (count == 0)
        current = -1;
    else
        current = static_cast<int>(index < 0 ? 0 : index >= count ? count - 1 : index);
}

int CFileList::SetCurrent(int index)
{
    StoreCurrent(index);
    return 1;
}

int CFileList::Move(int delta)
{
    INT64 step = delta;
    if (delta == 1 && showingTwoPages) {
        const CFileItem* item = GetItem(current);
        if (!item || item->frameCount <= 1)
            step = 2;
    } else if (delta == -1 && twoPageMode) {
        const CFileItem* previous = GetItem(current - 1);
        const CFileItem* beforeThat = GetItem(current - 2);
        if (previous && beforeThat && previous->frameCount == 1 && beforeThat->frameCount == 1 &&
            IsPortraitItem(previous, false) && IsPortraitItem(beforeThat, false))
            step = -2;
    }
    const INT64 target = static_cast<INT64>(current) + step;
    StoreCurrent(target);
    return static_cast<int>(target < INT_MIN ? INT_MIN : target > INT_MAX ? INT_MAX : target);
}

bool CFileList::IsAtLastPage() const
{
    const int count = GetCount();
    return count == current + 1 || (showingTwoPages && count == current + 2);
}

CFileItem* CFileList::GetItem(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= items.GetCount())
        return nullptr;
    return items[static_cast<size_t>(index)];
}

CStringW CFileList::GetCurrentPath() const
{
    const CFileItem* item = GetItem(current);
    return item ? CStringW(item->path) : CStringW();
}

CStringW CFileList::GetCurrentName() const
{
    const CFileItem* item = GetItem(current);
    return item ? CStringW(item->name) : CStringW();
}

int CFileList::FindPath(const wchar_t* path) const
{
    if (!path)
        return -1;
    for (size_t i = 0; i < items.GetCount(); i++) {
        if (_wcsicmp(items[i]->path, path) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool CFileList::SelectPath(const wchar_t* path)
{
    const int index = FindPath(path);
    if (index < 0)
        return false;
    current = index;
    return true;
}

bool CFileList::SelectNameHash(const wchar_t* digest)
{
    if (!digest)
        return false;
    for (size_t i = 0; i < items.GetCount(); i++) {
        if (wcscmp(HashTextMd5(items[i]->name), digest) == 0) {
            current = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

void CFileList::RemoveCurrent()
{
    CFileItem* item = GetItem(current);
    if (!item)
        return;
    delete item;
    items.RemoveAt(static_cast<size_t>(current));
    StoreCurrent(current);
}

void CFileList::SetItemImageInfo(int index, const wchar_t* path, int width, int height,
                                 int frameCount)
{
    CFileItem* item = GetItem(index);
    if (!item || !path || wcscmp(item->path, path) != 0)
        return;
    item->width = width;
    item->height = height;
    item->frameCount = frameCount;
}

bool IsPortraitItem(const CFileItem* item, bool defaultValue)
{
    if (!item || (item->width == 0 && item->height == 0))
        return defaultValue;
    if (item->height == 0)
        return false;
    return static_cast<double>(item->width) / static_cast<double>(item->height) <= 1.0;
}
