#include "foundation/XSystemFolder.h"

#include <windows.h>

CStringW GetSystemFolder()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return CStringW();
    CStringW folder(buffer);
    folder += L'\\';
    return folder;
}
