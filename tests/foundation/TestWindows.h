// Test support: small windows made without resources (dialogs from in-memory templates,
// a plain top-level window), destroyed by their holders.
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

// An in-memory dialog template: the header with its title (and, with DS_SETFONT in the
// style, the font), then the controls in the order they are added. Sizes are dialog units.
class DialogTemplate
{
public:
    DialogTemplate(const wchar_t* title, DWORD style, short cx, short cy,
                   const wchar_t* font = L"MS Shell Dlg", WORD pointSize = 8)
    {
        DLGTEMPLATE header = {};
        header.style = style;
        header.cx = cx;
        header.cy = cy;
        static_assert(sizeof(DLGTEMPLATE) == 18, "dialog template header is 18 bytes");
        Append(&header, sizeof(header));
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the dialog class
        AppendText(title);
        if (style & DS_SETFONT) {
            m_words.push_back(pointSize);
            AppendText(font);
        }
    }

    // A control of a system class ("BUTTON", "EDIT", "COMBOBOX" ...); WS_CHILD is added.
    DialogTemplate& Add(const wchar_t* className, const wchar_t* text, WORD id, DWORD style,
                        short x, short y, short cx, short cy)
    {
        if (m_words.size() % 2)
            m_words.push_back(0); // items start on a DWORD boundary
        DLGITEMTEMPLATE item = {};
        item.style = style | WS_CHILD;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        static_assert(sizeof(DLGITEMTEMPLATE) == 18, "dialog item header is 18 bytes");
        Append(&item, sizeof(item));
        AppendText(className);
        AppendText(text);
        m_words.push_back(0); // no creation data
        reinterpret_cast<DLGTEMPLATE*>(m_words.data())->cdit++;
        return *this;
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void Append(const void* data, size_t bytes)
    {
        const size_t at = m_words.size();
        m_words.resize(at + bytes / sizeof(WORD));
        memcpy(m_words.data() + at, data, bytes);
    }
    void AppendText(const wchar_t* text)
    {
        for (const wchar_t* p = text; *p; ++p)
            m_words.push_back(static_cast<WORD>(*p));
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
};

// Creates a modeless dialog ("#32770") with the title and no controls, hidden, on the
// calling thread.
inline HWND CreateTestDialog(const wchar_t* title, DLGPROC proc, LPARAM param)
{
    DialogTemplate dialog(title, WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 50);
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), nullptr, proc,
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
