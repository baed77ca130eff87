// The files that make up one archive: the opened file first, then the parts that follow it
// by the naming schemes of split archives. Used by the archive object when it opens a path.
#pragma once

#include "atl/XAtl.h"

// Fills the list (emptied first) with the path and, in order, the existing files that
// continue it:
//  - "name.ext.001" (any number of digits): "name.ext.002", "name.ext.003", ...;
//  - a RAR volume set (the archive header says so): "name.partN.rar" is followed by
//    "name.partN+1.rar" with the same number width, "name.rar" by "name.r00" ... "name.r99",
//    "name.s00" and so on.
// The list stops at the first missing file. Any other file is alone in the list.
void FindVolumes(const wchar_t* pszPath, CAtlArray<CStringW>& volumes);

// Whether the file starts with a RAR 4 or RAR 5 main header that marks a volume of a set.
bool IsRarVolumeSet(const wchar_t* pszPath);

// Opens a file of an archive for reading while letting others read it too (another archive
// object of this program may hold the same file for as long as the archive is open) and
// delete or rename it. A file that another program holds open for writing is opened with
// write sharing as well; a path too long or not found is tried in its "\\?\" form.
HANDLE OpenArchiveFile(const wchar_t* pszPath);
