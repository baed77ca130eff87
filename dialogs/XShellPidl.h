// Item identifier lists (PIDLs) of the shell namespace and the shell queries the folder
// tree makes of them. Every list here is allocated and freed with the one process-wide
// shell allocator (GetShellMalloc); a null list counts as empty. User-interface thread.
//
// The shell calls are checked and a failure counts as a failed query; there is no guard
// against an access violation raised inside a shell extension (the compiler has no
// structured exception handling).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>
#include <shlobj.h>

// The shell allocator (SHGetMalloc on first use, released at process exit); null when the
// shell cannot give one.
IMalloc* GetShellMalloc();

// Frees a non-null list and sets the pointer to null.
void FreePidl(LPITEMIDLIST& pidl);
// The bytes of the list's items, without the 2-byte terminator.
UINT PidlItemBytes(LPCITEMIDLIST pidl);
// The number of items in the list.
int PidlItemCount(LPCITEMIDLIST pidl);
// A copy; null in, null out (or when allocation fails).
LPITEMIDLIST CopyPidl(LPCITEMIDLIST pidl);
// The items of first followed by those of second, in zeroed memory; null when allocation
// fails.
LPITEMIDLIST CombinePidl(LPCITEMIDLIST first, LPCITEMIDLIST second);
// The first n items of the list with a terminator.
LPITEMIDLIST PidlPrefix(LPCITEMIDLIST pidl, int n);
// The absolute list of a path (the desktop folder's ParseDisplayName); null for a path of
// MAX_PATH characters or more or one that names nothing.
LPITEMIDLIST PathToPidl(const wchar_t* path);
// The display name of an absolute list; "???" when the shell gives none.
CStringW GetPidlDisplayName(LPCITEMIDLIST pidlAbs);
// The file-system path of an absolute list; false (path empty) outside the file system.
bool GetPidlPath(LPCITEMIDLIST pidlAbs, CStringW& path);
// The folder object of a relative list inside the parent folder (one reference for the
// caller); with no parent the desktop folder; null on failure.
IShellFolder* BindToFolder(IShellFolder* parentFolder, LPCITEMIDLIST pidlRel);
// The item's index in the system's small image list, the open or the normal icon (with
// the link overlay); -1 when the shell gives none.
int GetShellIconIndex(LPCITEMIDLIST pidlAbs, bool open);
