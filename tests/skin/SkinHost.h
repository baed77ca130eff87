// Test support of the skin root and its controls: a skin source folder that the test
// writes (XML text and PNG images made with the program's own PNG codec), a host window
// that forwards its messages to an XSkinRoot the way the program's hosts do and records
// what the skin posts to it, and message pumping that runs the root's queued work.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "atl/XAtlWin.h"
#include "foundation/XWindowMessages.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "skin/XSkinRoot.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/skin/SkinTestSupport.h"

// Rectangles compare by their four sides.
inline bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

namespace skintest {

// The signed client coordinates of a mouse message (windowsx.h would clash with the
// window layer's SubclassWindow).
inline int XOf(LPARAM lParam)
{
    return static_cast<short>(LOWORD(lParam));
}
inline int YOf(LPARAM lParam)
{
    return static_cast<short>(HIWORD(lParam));
}

// A 32-bit bitmap whose every pixel is the colour with the alpha.
inline bool MakeSolid(XBitmap& bitmap, int width, int height, COLORREF colour, int alpha = 255)
{
    if (!bitmap.Create(width, height, 32))
        return false;
    bitmap.FillWithAlpha(colour, static_cast<uint8_t>(alpha));
    return true;
}

// Writes the bitmap as a PNG file (32 bits keep their alpha).
inline bool SavePng(XBitmap& bitmap, const std::wstring& path)
{
    XBitmapSaveOptions options = {0, 0, 0, XBFT_PNG};
    return bitmap.SaveToFile(path.c_str(), &options) != 0;
}

// A skin source folder below a scratch folder.
class SkinFolder
{
public:
    SkinFolder() { CreateDirectoryW(Path().c_str(), nullptr); }

    std::wstring Path() const { return m_scratch / L"skin"; }
    std::wstring File(const std::wstring& name) const { return Path() + L"\\" + name; }
    const ScratchFolder& Scratch() const { return m_scratch; }

    void Text(const std::wstring& name, const std::string& utf8) const
    {
        m_scratch.WriteFile(L"skin\\" + name, utf8);
    }
    bool Png(const std::wstring& name, XBitmap& bitmap) const { return SavePng(bitmap, File(name)); }
    // A solid image.
    bool Solid(const std::wstring& name, int width, int height, COLORREF colour,
               int alpha = 255) const
    {
        XBitmap bitmap;
        return MakeSolid(bitmap, width, height, colour, alpha) && Png(name, bitmap);
    }
    // A strip of four frames, each frameWidth x height, frame f in colours[f].
    bool Strip(const std::wstring& name, int frameWidth, int height,
               const COLORREF (&colours)[4]) const
    {
        XBitmap bitmap;
        return MakeBitmap(bitmap, frameWidth * 4, height, 32,
                          [&](int x, int) { return colours[x / frameWidth]; }) &&
               Png(name, bitmap);
    }

private:
    ScratchFolder m_scratch;
};

// A skin document: the head's elements and the body's controls.
inline std::string SkinXml(const std::string& head, const std::string& body,
                           const std::string& bodyAttributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XSkin>\n<Head>" + head +
           "</Head>\n<Body" + (bodyAttributes.empty() ? "" : " " + bodyAttributes) + ">\n" +
           body + "\n</Body>\n</XSkin>\n";
}

// One message the skin sent or posted to its host.
struct HostMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool insideInput; // arrived while the host was handling a mouse message
};

// A host window of a skin, as the program's hosts forward to their root: hidden unless
// shown, a popup without frame.
class SkinHost : public CWindowImpl<SkinHost, CWindow, CWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>>
{
public:
    DECLARE_WND_CLASS_EX(L"PixelnestSkinTestHost", CS_DBLCLKS, -1)

    SkinHost() = default;
    ~SkinHost() override
    {
        root.Reset();
        if (m_hWnd)
            DestroyWindow();
    }

    // Creates the window at the screen rectangle.
    bool Open(int x, int y, int width, int height)
    {
        RECT r = {x, y, x + width, y + height};
        return Create(nullptr, r, L"skin host") != nullptr;
    }

    // Resets the root and loads the skin file of the source at the window's size, with the
    // names registered first.
    int Load(const std::wstring& source, const std::wstring& file,
             const std::function<void(XSkinRoot&)>& registrations = nullptr)
    {
        root.Reset();
        if (registrations)
            registrations(root);
        RECT client = {};
        GetClientRect(&client);
        return root.LoadSkin(GetModuleHandleW(nullptr), m_hWnd, source.c_str(), file.c_str(),
                             client.right, client.bottom, 0);
    }

    // The messages of one id that arrived, in order.
    std::vector<HostMessage> Received(UINT message) const
    {
        std::vector<HostMessage> out;
        for (const HostMessage& m : log)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

    XSkinRoot root;
    std::vector<HostMessage> log; // WM_COMMAND and the skin's notifications
    std::function<void(UINT command)> onCommand;
    // WM_ENTERIDLE: a menu or dialog of this owner waits for input.
    std::function<void(WPARAM kind)> onEnterIdle;

    BEGIN_MSG_MAP(SkinHost)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnMouse)
        MESSAGE_HANDLER(WM_RBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_RBUTTONUP, OnMouse)
        MESSAGE_HANDLER(WM_MBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_MBUTTONUP, OnMouse)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_ENTERIDLE, OnEnterIdle)
        MESSAGE_HANDLER(WM_XSKIN_PROCESS_NEXTPOPUPMENU2, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_MOUSEOVER, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_MOUSELEAVE, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_SLIDER_CHANGING, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_SLIDER_CHANGED, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_LISTBOX_MOUSECLICK, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_LISTBOX_DRAGITEM, OnNotify)
        MESSAGE_HANDLER(WM_XSKINNOTIFY_COMBOBOX_CHANGED, OnNotify)
    END_MSG_MAP()

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        root.SetSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        if (!root.GetHostWindow()) {
            handled = FALSE;
            return 0;
        }
        root.OnPaint();
        return 0;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        const int hit = root.OnNcHitTest(XOf(lParam), YOf(lParam));
        if (!hit)
            handled = FALSE;
        return hit;
    }
    LRESULT OnMouse(UINT message, WPARAM, LPARAM lParam, BOOL&)
    {
        const int x = XOf(lParam), y = YOf(lParam);
        m_inInput++;
        switch (message) {
        case WM_MOUSEMOVE:
            root.OnMouseMove(x, y);
            break;
        case WM_LBUTTONDOWN:
            root.OnLButtonDown(x, y);
            break;
        case WM_LBUTTONUP:
            root.OnLButtonUp(x, y);
            break;
        case WM_LBUTTONDBLCLK:
            root.OnLButtonDblClk(x, y);
            break;
        case WM_RBUTTONDOWN:
            root.OnRButtonDown(x, y);
            break;
        case WM_RBUTTONUP:
            root.OnRButtonUp(x, y);
            break;
        case WM_MBUTTONDOWN:
            root.OnMButtonDown(x, y);
            break;
        case WM_MBUTTONUP:
            root.OnMButtonUp(x, y);
            break;
        }
        m_inInput--;
        return 0;
    }
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        root.OnMouseLeave();
        return 0;
    }
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        const int used = root.RouteMouseWheel(LOWORD(wParam), HIWORD(wParam));
        if (!used)
            handled = FALSE;
        return 0;
    }
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        root.OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    LRESULT OnCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        log.push_back(HostMessage{message, wParam, lParam, m_inInput > 0});
        if (onCommand)
            onCommand(LOWORD(wParam));
        return 0;
    }
    LRESULT OnEnterIdle(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        if (onEnterIdle)
            onEnterIdle(wParam);
        handled = FALSE;
        return 0;
    }
    LRESULT OnNotify(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        log.push_back(HostMessage{message, wParam, lParam, m_inInput > 0});
        return 0;
    }

    int m_inInput = 0;
};

// Dispatches the thread's messages until none is left: the root's posted work runs.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Grabs the screen rectangle into the 24-bit shot until the check holds, running the
// thread's messages and the repaint before every grab: a window reaches the X screen some
// time after it was shown or painted. False when 10 s passed first; the shot then holds
// the last grab.
inline bool GrabScreenUntil(XBitmap& shot, const RECT& area, const std::function<void()>& repaint,
                            const std::function<bool(const XBitmap&)>& check)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (!shot.Create(width, height, 24))
        return false;
    const DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (repaint)
            repaint();
        GdiFlush();
        HDC screen = GetDC(nullptr);
        HDC dc = shot.GetDC();
        BitBlt(dc, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        shot.ReleaseDC();
        ReleaseDC(nullptr, screen);
        if (check(shot))
            return true;
        if (GetTickCount() - start > 10000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Takes the window's queued messages of one id out of its queue and counts them.
inline int TakePosted(HWND window, UINT message)
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, message, message, PM_REMOVE))
        count++;
    return count;
}

// A skin body that must fail to load, with the error it records.
struct LoadErrorCase
{
    const char* body;
    int code;
    const wchar_t* str1;
    const wchar_t* str2;
};

// Loads each body into a fresh fixture (S(body), with its host's root in S::host.root)
// and checks the error record; with a line, also the element's line.
template <class S, size_t N>
void ExpectLoadErrors(const LoadErrorCase (&cases)[N], int line = 0)
{
    for (const LoadErrorCase& c : cases) {
        S s(c.body);
        EXPECT_EQ(0, s.result) << c.body;
        const XSkinError& e = s.host.root.GetError();
        EXPECT_EQ(c.code, e.code) << c.body;
        EXPECT_STREQ(c.str1, e.str1) << c.body;
        EXPECT_STREQ(c.str2, e.str2) << c.body;
        if (line) {
            EXPECT_EQ(line, e.line) << c.body;
        }
    }
}

// The colour (R | G << 8 | B << 16) and the alpha of a back-buffer pixel.
inline COLORREF PixelAt(const XSkinRoot& root, int x, int y)
{
    return root.GetBackBuffer().GetPixel(x, y);
}
inline int AlphaAt(const XSkinRoot& root, int x, int y)
{
    return static_cast<int>(root.GetBackBuffer().GetPixelWithAlpha(x, y) >> 24);
}

} // namespace skintest
