// Path and file helpers in the viewer's own terms: the names chosen in an open-file
// dialog, a free numbered name for a copy, the shown name of a file or archive entry, the
// skin source, a file's size and time, the long form of a path, the pictures folder and
// the expansion of folder settings. None shows a message; failures give the neutral
// result of each function. MakeNumberedFileName and GetFileSizeAndTime are also called
// on the engine thread; the others run on the user-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

#include <commdlg.h>

// Walks the file buffer (lpstrFile) of a common open-file dialog that returned: the
// caller sets pos to lpstrFile, then calls until pos is null, and gets one full path per
// call. With OFN_EXPLORER the entries are separated by NULs (the list ends with two),
// else by blanks. With one chosen file (or without OFN_ALLOWMULTISELECT) the buffer's
// whole text is returned once; with several, the folder (the first entry) is joined
// with each following name in turn. A null pos or buffer gives the empty string.
CStringW GetNextOpenFileName(const OPENFILENAMEW& ofn, const wchar_t*& pos);

// The first free name of the form "<head> (n)<extension>" for n from 2 to 199 (the
// extension from the last "." of the file name, empty when it has none), a name being
// free when FileExists says no. Empty when all 198 are taken.
CStringW MakeNumberedFileName(const wchar_t* pszPath);

// The name shown for a file, or for an archive entry ("C:\x\comic.zip|p\01.jpg" gives
// "comic.zip|p\01.jpg"): for a path holding "|" the text after the last "\" before the
// first "|" (the whole path when there is none); else GetFileName.
CStringW GetFileNameWithEntry(const wchar_t* pszPath);

// The skin source below the program folder: the folder "data\skin2" when it exists, else
// the file "data\skin2.data" when it exists, else the folder "data\skin", else the file
// "data\skin.data" (not tested).
CStringW GetSkinPath();

// The size of the file and its last-write time; -1 (the time zeroed) when the file does
// not open or its size cannot be read. Opens with no access rights and no sharing.
INT64 GetFileSizeAndTime(const wchar_t* pszPath, FILETIME& lastWrite);

// The long form of the path (GetLongPathNameW, at most 519 characters); the input
// unchanged when that fails or does not fit.
CStringW GetLongPath(const wchar_t* pszPath);

// The user's pictures folder without a trailing "\": the "Shell Folders" value "My
// Pictures" of the current user, else "Personal" of the current user, else "Personal" of
// the machine, else the program folder.
CStringW GetPicturesFolder();

// Expands the environment variables of a folder setting (at most 1024 characters; the
// text stays as it was when that fails or does not fit), then replaces every
// "%appfolder%" and "%APPFOLDER%" by the program folder without its trailing "\".
void ExpandPathVariables(CStringW& path);
