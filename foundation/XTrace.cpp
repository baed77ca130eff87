#include "foundation/XTrace.h"

#include <cwchar>

HWND FindTraceSink()
{
    return FindWindowW(L"#32770", L"XSink");
}

bool SendTraceText(HWND sink, const wchar_t* text)
{
    if (!sink || !text)
        return false;
    const size_t length = wcslen(text);
    if (length >= MAXDWORD / sizeof(wchar_t))
        return false;
    COPYDATASTRUCT data;
    data.dwData = 1;
    data.cbData = static_cast<DWORD>((length + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text);
    // SendMessageW would wait for ever on a receiver that hangs; the trace is not worth
    // more than a short wait.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(sink, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_NORMAL | SMTO_ABORTIFHUNG, XTRACE_TIMEOUT_MS, &result) != 0;
}
