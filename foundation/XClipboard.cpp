#include "foundation/XClipboard.h"

#include <cstring>
#include <cwchar>

bool CopyTextToClipboard(HWND owner, const wchar_t* text, bool emptyFirst)
{
    if (!text)
        text = L"";
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return false;
    }
    memcpy(target, text, bytes);
    GlobalUnlock(memory);

    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    if (emptyFirst)
        EmptyClipboard();
    bool result = true;
    if (!SetClipboardData(CF_UNICODETEXT, memory)) {
        // Not taken by the clipboard: still ours to free.
        GlobalFree(memory);
        result = false;
    }
    CloseClipboard();
    return result;
}
