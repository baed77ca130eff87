// Test support: small windows made without resources (a dialog from an in-memory
// template, a plain top-level window), destroyed by their holders.
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

// Creates a modeless dialog ("#32770") with the title and no controls, hidden, on the
// calling thread.
inline HWND CreateTestDialog(const wchar_t* title, DLGPROC proc, LPARAM param)
{
    DLGTEMPLATE header = {};
    header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    header.cx = 100;
    header.cy = 50;
    static_assert(sizeof(DLGTEMPLATE) == 18, "dialog template header is 18 bytes");
    // The header, then the menu (0: none), the class (0: the dialog class) and the title.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD));
    memcpy(words.data(), &header, sizeof(header));
    words.push_back(0);
    words.push_back(0);
    for (const wchar_t* p = title; *p; ++p)
        words.push_back(static_cast<WORD>(*p));
    words.push_back(0);
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<DLGTEMPLATE*>(words.data()), nullptr, proc,
                                      param);
}

// A plain top-level window, hidden unless the style says otherwise (a shown window can cost
// seconds to destroy when wine waits for a window manager that the test display lacks), of a
// class registered once per process, with DefWindowProcW unless a procedure is given.
inline HWND CreateTestWindow(int x, int y, int width, int height, WNDPROC proc = nullptr,
                             DWORD style = WS_POPUP)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PixelnestTestWindow";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    HWND window = CreateWindowExW(0, L"PixelnestTestWindow", L"test", style, x, y, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window && proc)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return window;
}

// Destroys a window when it goes away.
class WindowHolder
{
public:
    explicit WindowHolder(HWND window = nullptr) : m_window(window) {}
    ~WindowHolder()
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    WindowHolder(const WindowHolder&) = delete;
    WindowHolder& operator=(const WindowHolder&) = delete;
    HWND get() const { return m_window; }

private:
    HWND m_window;
};
