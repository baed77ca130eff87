// Paths and the Windows shell: the folder browser, showing a file in Explorer, and the
// shell's short byte-size text. BrowseForFolder and ShowInExplorer run on a thread that has
// initialised COM (the user-interface thread).
#pragma once

#include "atl/XAtl.h"

// Lets the user choose a file-system folder, starting at pszStartFolder when one is given.
// The chosen folder, or the empty string when the user cancelled.
CStringW BrowseForFolder(const wchar_t* pszStartFolder, HWND hwndOwner, const wchar_t* pszTitle);
// Opens Explorer on the file's folder with the file selected; a missing file falls back to
// its nearest existing folder, and a folder that cannot be selected is opened. True when
// Explorer was asked to show something.
bool ShowInExplorer(const wchar_t* pszPath);
// The shell's short size text of a byte count ("1.50 KB" and the like, in its own units).
CStringW FormatByteSizeShort(INT64 nBytes);
