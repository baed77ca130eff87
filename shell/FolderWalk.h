// The sibling lists of the next- and previous-folder commands: from the path of the shown
// page, the source it comes from (its folder, or the outermost archive file of an archive
// entry) and the sources beside it on disk in natural order. Any thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The source of a page path: for an archive entry ("archive|entry", "outer?inner|entry")
// the outermost archive file (*archiveWalk true); otherwise the page's folder with its
// trailing "\" (*archiveWalk false).
CStringW GetWalkSource(const wchar_t* pagePath, bool* archiveWalk);
// Whether a folder found beside the source is one the walk visits: a directory that is
// neither hidden nor a reparse point (a junction or link), and not "$RECYCLE.BIN" (exact
// case).
bool IsWalkableFolder(const wchar_t* name, DWORD attributes);
// The natural order of the walk (numbers by value, case ignored), of folder entries without
// their closing "\" ("pages" before "pages2"): negative, 0, positive.
int ComparePathEntries(const CStringW& a, const CStringW& b);
// Fills list with the siblings of the source in the folder that holds it, sorted by
// ComparePathEntries: walkable folders as parent + name + "\" (folder walk), or files with
// an archive extension as parent + name (archive walk). false when the folder cannot be
// listed (the list is then empty).
bool ListWalkSiblings(const wchar_t* source, bool archiveWalk, CAtlArray<CStringW>& list);
