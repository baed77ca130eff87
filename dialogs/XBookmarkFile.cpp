#include "dialogs/XBookmarkFile.h"

#include "foundation/XIniFile.h"

namespace {

const wchar_t kSection[] = L"BOOKMARK";

CStringW KeyOf(size_t index)
{
    CStringW key;
    key.Format(L"%u", (unsigned)index);
    return key;
}

} // namespace

bool WriteBookmarkFile(const wchar_t* path, const CAtlArray<CStringW>& bookmarks)
{
    if (!path || !*path)
        return false;
    XIniFile ini;
    for (size_t i = 0; i < bookmarks.GetCount(); i++)
        ini.SetString(kSection, KeyOf(i), bookmarks[i]);
    // The ini writer falls back to writing in place where it cannot make its own new file;
    // a file of ours beside the target keeps that from ever touching the target.
    const CStringW temporary = CStringW(path) + L".tmp";
    if (!ini.Save(temporary)) {
        DeleteFileW(temporary);
        return false;
    }
    if (MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary);
    return false;
}

XBookmarkReadResult ReadBookmarkFile(const wchar_t* path, CAtlArray<CStringW>& paths)
{
    paths.RemoveAll();
    XIniFile ini;
    // A binary file reads as 8-bit text cut at its first zero byte, or does not decode:
    // whatever keys such a text seems to hold are not bookmarks.
    if (!ini.Load(path) || ini.HasParseError() || ini.HasUnreadText())
        return BOOKMARK_READ_UNREADABLE;
    for (size_t i = 0;; i++) {
        const CStringW value = ini.GetString(kSection, KeyOf(i));
        if (value.IsEmpty())
            break;
        paths.Add(value);
    }
    return paths.IsEmpty() ? BOOKMARK_READ_EMPTY : BOOKMARK_READ_OK;
}
