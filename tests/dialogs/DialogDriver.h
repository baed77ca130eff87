// Test support of the dialog tests: a script of steps that a thread timer performs while
// the code under test runs a modal loop (the dialog's own loop dispatches the timer), the
// language table loaded from the source tree, and small input and look-up helpers. Input
// is posted to the windows as the system would deliver it: keys to the focused control
// through the dialog's loop, clicks as button-down and button-up at a client point.
#pragma once

#include "foundation/XLanguage.h"
#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogtest {

// Loads English.ini and the control-id header of the source tree once.
inline void LoadLanguage()
{
    static bool loaded = false;
    if (!loaded) {
        const std::wstring root = WinePath(PN_SOURCE_DIR);
        loaded = g_language.Load((root + L"\\langs\\English.ini").c_str(), L"",
                                 (root + L"\\data\\resource.h").c_str(), true);
    }
}

// Steps performed in order from a thread timer: each is asked again every 15 ms until it
// returns true (it waits for the state it needs, then acts). A script that is not done
// within its time limit fails the test and cancels every dialog of the thread.
class Script
{
public:
    using Step = std::function<bool()>;

    Script& Then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }
    // An action that needs no waiting.
    Script& Do(std::function<void()> action)
    {
        return Then([action] {
            action();
            return true;
        });
    }

    // Runs body (which runs a message loop until the steps end it) with the script active.
    void Run(const std::function<void()>& body, DWORD limitMs = 20000)
    {
        m_next = 0;
        m_start = GetTickCount64();
        m_limit = limitMs;
        m_timedOut = false;
        Script* outer = Current();
        Current() = this;
        UINT_PTR timer = SetTimer(nullptr, 0, 15, TimerProc);
        body();
        KillTimer(nullptr, timer);
        Current() = outer;
        EXPECT_FALSE(m_timedOut) << "script stopped at step " << m_next << " of "
                                 << m_steps.size();
        EXPECT_EQ(m_next, m_steps.size()) << "the loop ended before the script did";
    }

private:
    static Script*& Current()
    {
        static Script* current = nullptr;
        return current;
    }

    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* script = Current();
        static bool inside = false;
        if (!script || inside)
            return;
        inside = true;
        while (script->m_next < script->m_steps.size() && !script->m_timedOut) {
            if (GetTickCount64() - script->m_start > script->m_limit) {
                script->m_timedOut = true;
                EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
                break;
            }
            if (!script->m_steps[script->m_next]())
                break;
            script->m_next++;
        }
        inside = false;
    }

    static BOOL CALLBACK CancelDialog(HWND window, LPARAM)
    {
        wchar_t className[16] = L"";
        GetClassNameW(window, className, 16);
        if (wcscmp(className, L"#32770") == 0)
            EndDialog(window, IDCANCEL);
        return TRUE;
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    ULONGLONG m_start = 0;
    DWORD m_limit = 0;
    bool m_timedOut = false;
};

// The visible dialog ("#32770") of this thread whose caption is the text, or null.
inline HWND FindDialog(const wchar_t* caption)
{
    struct Data
    {
        const wchar_t* caption;
        HWND found;
    } data = {caption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM lParam) -> BOOL {
            Data* d = (Data*)lParam;
            wchar_t className[16] = L"", title[256] = L"";
            GetClassNameW(window, className, 16);
            GetWindowTextW(window, title, 256);
            if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window) &&
                wcscmp(title, d->caption) == 0) {
                d->found = window;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&data);
    return data.found;
}

// A visible window of this thread (a dialog) that has the control, or null.
inline HWND DialogWith(int controlId)
{
    struct Search
    {
        int id;
        HWND found;
    } search = {controlId, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (IsWindowVisible(w) && GetDlgItem(w, s->id)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(length + 1, L'\0');
    text.resize(GetWindowTextW(window, &text[0], length + 1));
    return text;
}

// A key pressed and released at the window (the focused control), through the loop.
inline void PressKey(HWND window, UINT key)
{
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    PostMessageW(window, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(window, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
}

// The characters typed into the window, one WM_CHAR each.
inline void TypeText(HWND window, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(window, WM_CHAR, c, 1);
}

// The screen's pixel at a client point of the window (0x00BBGGRR): what the X screen shows,
// which may lag behind the window's painting; callers wait for the colour they need.
inline COLORREF ScreenPixel(HWND window, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

// A left click at a client point of the window.
inline void ClickAt(HWND window, int x, int y)
{
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A left click in the middle of a control.
inline void Click(HWND control)
{
    RECT r;
    GetClientRect(control, &r);
    ClickAt(control, r.right / 2, r.bottom / 2);
}

// Dispatches the thread's messages (with the dialog keys of modeless dialogs) until the
// condition holds or the time limit passes; the condition's last answer.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 10000)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (top && IsDialogMessageW(top, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        if (GetTickCount64() - start > limitMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Every message now waiting is handled (posted messages are taken in order, so a marker
// posted now arrives after them).
inline void PumpPending()
{
    const UINT marker = RegisterWindowMessageW(L"PixelnestDialogTestMarker");
    PostThreadMessageW(GetCurrentThreadId(), marker, 0, 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == marker)
            break;
        HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (top && IsDialogMessageW(top, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace dialogtest
