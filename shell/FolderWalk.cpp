// The sibling lists of the folder walk (see FolderWalk.h).
#include "shell/FolderWalk.h"

#include "engine/NaturalCompare.h"
#include "foundation/XFileKind.h"
#include "foundation/XPath.h"

#include <algorithm>
#include <vector>

CStringW GetWalkSource(const wchar_t* pagePath, bool* archiveWalk)
{
    const CStringW path = pagePath ? pagePath : L"";
    const int bar = path.Find(L'|');
    *archiveWalk = bar >= 0;
    if (bar < 0)
        return GetParentFolder(path);
    const int question = path.Find(L'?');
    return question >= 0 && question < bar ? path.Left(question) : path.Left(bar);
}

bool IsWalkableFolder(const wchar_t* name, DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN)) &&
           wcscmp(name, L"$RECYCLE.BIN") != 0;
}

namespace {

// The entry without the one "\" that ends a folder entry.
CStringW WithoutTrailingSeparator(const CStringW& entry)
{
    const int length = entry.GetLength();
    return length > 0 && entry[length - 1] == L'\\' ? entry.Left(length - 1) : entry;
}

} // namespace

int ComparePathEntries(const CStringW& a, const CStringW& b)
{
    // Folder entries are compared by their names alone: their closing "\" would otherwise
    // meet the digit of a longer name ("pages\" against "pages2\"), and the natural order
    // puts a digit before it.
    return NaturalCompare(WithoutTrailingSeparator(a), WithoutTrailingSeparator(b));
}

bool ListWalkSiblings(const wchar_t* source, bool archiveWalk, CAtlArray<CStringW>& list)
{
    list.RemoveAll();
    const CStringW parent = GetParentFolder(source);
    if (parent.IsEmpty())
        return false; // the root of a drive has no siblings
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(parent + L"*.*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    std::vector<CStringW> entries;
    do {
        const wchar_t* name = found.cFileName;
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
            continue;
        if (!archiveWalk) {
            if (IsWalkableFolder(name, found.dwFileAttributes))
                entries.push_back(parent + name + L"\\");
        } else if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                   ClassifyFileExt(GetFileExtension(name)) == FILEKIND_ARCHIVE) {
            entries.push_back(parent + name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end(), [](const CStringW& a, const CStringW& b) {
        return ComparePathEntries(a, b) < 0;
    });
    for (const CStringW& entry : entries)
        list.Add(entry);
    return true;
}
