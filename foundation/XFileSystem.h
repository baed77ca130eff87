// Files and folders: existence and size tests, opening a file for reading even when another
// program holds it, comparing two files, unique file names, and creating, listing and
// deleting folder trees. None of these shows a message; failures are results (false, -1,
// an empty string, INVALID_HANDLE_VALUE). All functions may be called from any thread.
#pragma once

#include "atl/XAtl.h"

#include <functional>

// True when something that is not a folder exists at the path. An entry that exists but
// cannot be queried (access denied, sharing violation, device not ready) counts as existing.
bool FileExists(const wchar_t* pszPath);
// True when a file or folder exists at the path, or something matches a wildcard pattern.
bool PathExists(const wchar_t* pszPathOrPattern);
// The file's size, -1 when it cannot be opened or asked.
INT64 GetFileSize64(const wchar_t* pszPath);
// The fixed file version of an executable or DLL (dwFileVersionMS and dwFileVersionLS).
bool GetFileVersion(const wchar_t* pszPath, DWORD& dwVersionMS, DWORD& dwVersionLS);
// Opens an existing file for reading with the given CreateFileW flags and attributes. A path
// not found is tried again with the "\\?\" prefix; a sharing or lock violation is retried
// with wider share modes. The caller closes the handle.
HANDLE OpenFileForRead(const wchar_t* pszPath, DWORD dwFlagsAndAttributes);
// True when both files have the same size and the same bytes from the offset on.
bool IsSameFileContent(const wchar_t* pszPathA, const wchar_t* pszPathB, UINT32 nOffset);

// A free name for a file that is about to be written. The empty string when the path's full
// form is free and equals the path (nothing needs to change); otherwise the full form itself
// when it is free, or folder + base name + " (n)" + extension for the first free n from 2.
// Never returns a name that exists: when every n up to 10000 is taken, or a search that ran
// for more than 5 seconds hits a taken random number, the result is the empty string too, so
// a caller that passes a taken name reads the empty string as failure.
CStringW MakeUniquePath(const wchar_t* pszPath);

namespace XFileSystemDetail {
// The search of MakeUniquePath over an existence test and a millisecond tick count of the
// caller's choice (PathExists and GetTickCount there), so that its limits can be checked.
CStringW MakeUniquePath(const wchar_t* pszPath,
                        const std::function<bool(const wchar_t*)>& pathExists,
                        const std::function<DWORD()>& tickCount);
} // namespace XFileSystemDetail

// Creates the folder with every missing level; true when it exists afterwards. Created
// folders get the default access rights of their parent.
bool CreateFolderTree(const wchar_t* pszFolder);
// Appends folder + "\" + name for every sub-folder of the folder ("." and ".." left out,
// hidden ones included), in the order the file system gives them.
void ListSubfolders(const wchar_t* pszFolder, CAtlArray<CStringW>& list);
// Fills the list with the folder part of the pattern + name of every file (not folder) that
// matches the pattern; the list is emptied first unless bAppend is set.
void ListFiles(const wchar_t* pszPattern, CAtlArray<CStringW>& list, bool bAppend);
// Deletes the folder with everything in it; read-only files are deleted too. A junction,
// directory link or other reparse point inside the tree is removed itself and never
// entered, so what it points to is left alone. True when the folder itself was removed.
bool DeleteFolderRecursive(const wchar_t* pszFolder);
// DeleteFolderRecursive, on the "\\?\" form of the folder when bLongForm is set.
bool DeleteFolderTree(const wchar_t* pszFolder, bool bLongForm);
