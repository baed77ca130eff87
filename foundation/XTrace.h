// The debug trace: XTrace formats a printf-style wide text (the Windows run-time meaning
// of the wide formats, as CStringW::Format) and hands it to the trace viewer, a dialog
// window ("#32770") titled "XSink", with WM_COPYDATA: dwData 1, the UTF-16 text with its
// terminating NUL. Without such a window nothing is formatted or sent.
//
// Any thread may trace. The text goes to whatever program owns a window of that title, so
// never trace a password or another secret. A receiver that does not answer holds the
// caller for at most XTRACE_TIMEOUT_MS.
//
// The text may carry style codes for the viewer: "@@" and one character, r g b w k for
// red, green, blue, white and black text, "<" bold on and ">" bold off, as in
// XTrace(L"@@rProcessCommandLine - %s", commandLine).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

constexpr UINT XTRACE_TIMEOUT_MS = 500;

// The trace viewer's window, or null when none is open.
HWND FindTraceSink();

// Sends a finished text to the viewer window (WM_COPYDATA with a time-out). True when the
// receiver took it.
bool SendTraceText(HWND sink, const wchar_t* text);

template <typename... Args> inline void XTrace(const wchar_t* format, const Args&... args)
{
    HWND sink = FindTraceSink();
    if (!sink || !format)
        return;
    CStringW text;
    text.Format(format, args...);
    SendTraceText(sink, text);
}
