// Path texts: the program's own folders, splitting a path into folder, name and extension,
// joining, and the long "\\?\" form. Paths are UTF-16; "\" is the separator, and "/" is
// accepted where a function says so. An archive entry is addressed as the archive path,
// "|" and the entry name; only GetFileName stops at "|". All functions may be called from
// any thread; failures give the empty string.
#pragma once

#include "atl/XAtl.h"

// The program's folder with a trailing "\" (computed on the first call, then kept).
CStringW GetAppFolder();
// The full path of the program's module file.
CStringW GetModulePath();
// The user's temporary folder with a trailing "\"; empty when the system cannot tell it.
CStringW GetTempFolder();
// "C:\Program Files", or the "ProgramFilesDir" value of the system's CurrentVersion key
// when that key can be read.
void GetProgramFilesFolder(CStringW& folder);
CStringW GetProgramFilesFolder();

// Everything up to and including the last "\" after one trailing "\" was dropped, so the
// parent of a folder path is returned; empty when no "\" is left. "/" is no separator here.
CStringW GetParentFolder(const wchar_t* pszPath);
// The part after the last "/", "\" or "|"; the whole text when there is none.
CStringW GetFileName(const wchar_t* pszPath);
// The extension with its dot, from the last "." of the last component; empty when there
// is none.
CStringW GetFileExtension(const wchar_t* pszPath);
// As GetFileExtension, but a ":" also ends the search: "C:file" has no extension.
CStringW GetPathExtension(const wchar_t* pszPath);
// The file name without folder and extension, split as the C run-time's path splitter does
// ("\" and "/" end the folder, the extension starts at the last dot). Empty when a part of
// the path (folder, name or extension) is longer than 255 characters.
CStringW GetFileBaseName(const wchar_t* pszPath);
// The folder part without the drive, split the same way ("\a\" for "C:\a\b.jpg").
CStringW GetPathDirectory(const wchar_t* pszPath);
// The name of the folder that holds the path's last component ("b" for "C:\a\b\c.jpg";
// empty for a file in a drive's root).
CStringW GetParentFolderName(const wchar_t* pszPath);
// The folder and the name joined by the one-character separator, never doubling it: a name
// that starts with the separator loses it, and a name that is only the separator is empty.
CStringW JoinPath(const wchar_t* pszFolder, const wchar_t* pszName, const wchar_t* pszSeparator);
// True when a relative name (as an archive entry gives it, "\" or "/" between folders) joined
// below a folder stays inside that folder and names an ordinary file there: not empty; no
// leading "\" or "/" (absolute or UNC); no ":" (drive letters, alternate data streams); no
// component that Windows reads as "." or ".." once trailing dots and spaces are dropped, and
// no empty component; no reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also
// with an extension); no control character and none of < > " | ? *.
bool IsSafeRelativePath(const wchar_t* pszName);
// The absolute form of a path (GetFullPathNameW); empty on failure.
CStringW GetFullPath(const wchar_t* pszPath);
// Removes one trailing "\" or "/".
void RemoveTrailingSlash(CStringW& path);
// Appends "\" unless the path already ends with one.
void AddTrailingBackslash(CStringW& path);
// The "\\?\" form of a path: "/" becomes "\", "." and ".." steps are resolved when the
// path is short enough for that, and "\\server\share" becomes "\\?\UNC\server\share". A path
// that already starts with "\\?\" comes back unchanged.
CStringW MakeLongPath(const wchar_t* pszPath);
