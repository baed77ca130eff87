// Bookmark files ("*.bookmark"): the bookmark list written to and read from an ini text
// with one section "BOOKMARK" and the keys "0", "1", "2", ... in list order, each holding
// one bookmark path as the list holds it (a file or folder, or "archive|entry"). Only the
// plain list is written; the remembered positions in archives are not.
//
// Any thread; the functions touch nothing but the file and their arguments.
#pragma once

#include "atl/XAtl.h"

// Writes the list (an empty list writes a file without a section) as UTF-16LE with a
// byte-order mark. The text goes to a new file beside the target that replaces it only
// once written whole, so a failed export leaves an existing file as it was. false when
// the file cannot be written.
bool WriteBookmarkFile(const wchar_t* path, const CAtlArray<CStringW>& bookmarks);

enum XBookmarkReadResult
{
    BOOKMARK_READ_OK,         // at least one path read
    BOOKMARK_READ_EMPTY,      // the file was read but holds no bookmark (key "0" missing or empty)
    BOOKMARK_READ_UNREADABLE, // cannot be opened or read, too large, or not text
};

// Reads the paths of a bookmark file into paths (emptied first): the keys from "0" upwards
// up to the first one missing or empty; other sections and keys are ignored. A file over
// 3,000,000 bytes, or one that is no text (a zero byte inside 8-bit text, a text that
// cannot be decoded) is unreadable, and paths stays empty.
XBookmarkReadResult ReadBookmarkFile(const wchar_t* path, CAtlArray<CStringW>& paths);
