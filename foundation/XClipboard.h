// Copying a text to the clipboard. User-interface thread.
#pragma once

#include <windows.h>

// Puts the text on the clipboard as CF_UNICODETEXT, owned by the window; the clipboard is
// emptied first when emptyFirst is set. False when the memory or the clipboard cannot be
// had (another program holding the clipboard open, say).
bool CopyTextToClipboard(HWND owner, const wchar_t* text, bool emptyFirst);
