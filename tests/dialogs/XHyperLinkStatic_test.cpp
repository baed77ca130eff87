// The link label as the mouse meets it: the real pointer moved over and away from it, clicks
// posted to it, its colours read from the screen, its notices counted at the parent and a
// real target started through the shell.
#include "dialogs/XHyperLinkStatic.h"

#include "foundation/XWindowMessages.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestWindows.h"

#include <algorithm>

using namespace dialogtest;

namespace {

int g_notices = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HYPERLINK_STATIC_NOTIFY && message != 0)
        g_notices++;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A shown parent with one static text at (10, 10).
struct LinkHost
{
    LinkHost()
        : parent(CreateTestWindow(100, 100, 300, 120, ParentProc, WS_POPUP | WS_VISIBLE)),
          label(CreateWindowExW(0, L"Static", L"Open the folder", WS_CHILD | WS_VISIBLE | SS_LEFT,
                                10, 10, 200, 20, parent.get(), nullptr, nullptr, nullptr))
    {
        SendMessageW(label, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
        SetForegroundWindow(parent.get());
        g_notices = 0;
    }
    POINT ScreenPoint(int x, int y) const
    {
        POINT p = {x, y};
        ClientToScreen(label, &p);
        return p;
    }
    void MoveCursor(int x, int y) const
    {
        const POINT p = ScreenPoint(x, y);
        SetCursorPos(p.x, p.y);
    }
    // Pixels of the text's colour in the label; the longest run of them in one row.
    int CountColor(COLORREF color, int* longestRun) const
    {
        RECT r;
        GetClientRect(label, &r);
        int count = 0, longest = 0;
        for (int y = 0; y < r.bottom; y++) {
            int run = 0;
            for (int x = 0; x < r.right; x++) {
                if (ScreenPixel(label, x, y) == color) {
                    count++;
                    longest = std::max(longest, ++run);
                } else {
                    run = 0;
                }
            }
        }
        if (longestRun)
            *longestRun = longest;
        return count;
    }

    WindowHolder parent;
    HWND label;
};

const COLORREF kBlue = 0xFF0000;
const COLORREF kRed = 0x0000FF;

} // namespace

TEST(HyperLinkStatic, BlueUntilTheMouseIsOverItRedAndUnderlinedThenBlueAgain)
{
    LinkHost host;
    XHyperLinkStatic link;
    ASSERT_TRUE(link.Attach(host.label, host.parent.get(), (HFONT)GetStockObject(DEFAULT_GUI_FONT),
                            L"URL_NULL", true));
    EXPECT_EQ(L"Open the folder", std::wstring(link.sText));
    RECT r;
    GetClientRect(host.label, &r);
    EXPECT_LT(r.right, 200) << "fitted to its text";

    host.MoveCursor(250, 50); // away
    InvalidateRect(host.label, nullptr, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return host.CountColor(kBlue, nullptr) > 10; }));
    EXPECT_EQ(0, host.CountColor(kRed, nullptr));

    host.MoveCursor(r.right / 2, r.bottom / 2);
    PostMessageW(host.label, WM_MOUSEMOVE, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
    int run = 0;
    EXPECT_TRUE(PumpUntil([&] { return link.bHover && host.CountColor(kRed, &run) > 10; }));
    EXPECT_GE(run, r.right * 3 / 4) << "the underline";
    EXPECT_EQ(0, host.CountColor(kBlue, nullptr));

    host.MoveCursor(250, 50);
    EXPECT_TRUE(PumpUntil([&] { return !link.bHover && host.CountColor(kBlue, nullptr) > 10; }));
    EXPECT_EQ(0, host.CountColor(kRed, nullptr));
}

TEST(HyperLinkStatic, ClickNotifiesReleaseOutsideDoesNothingEmptyTargetLeavesTheStatic)
{
    LinkHost host;
    XHyperLinkStatic link;
    ASSERT_TRUE(link.Attach(host.label, host.parent.get(), nullptr, L"URL_NULL", false));

    host.MoveCursor(5, 5);
    PostMessageW(host.label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(host.label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(PumpUntil([&] { return g_notices == 1; }));

    PostMessageW(host.label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PumpPending();
    host.MoveCursor(250, 50); // dragged out, released there
    PostMessageW(host.label, WM_LBUTTONUP, 0, MAKELPARAM(240, 40));
    PumpPending();
    PumpPending();
    EXPECT_EQ(1, g_notices);
    EXPECT_EQ(0, link.bPressed);

    XHyperLinkStatic untouched;
    HWND other = CreateWindowExW(0, L"Static", L"plain", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20,
                                 host.parent.get(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(untouched.Attach(other, host.parent.get(), nullptr, L"", true));
    EXPECT_EQ(nullptr, untouched.m_hWnd);
    EXPECT_EQ(LRESULT(HTTRANSPARENT), SendMessageW(other, WM_NCHITTEST, 0, MAKELPARAM(0, 0)))
        << "a plain static lets the mouse through";
}

#ifdef PN_ARGS_RECORDER
TEST(HyperLinkStatic, AClickOpensItsTarget)
{
    ScratchFolder folder;
    const std::wstring record = folder / L"started.txt";
    SetEnvironmentVariableW(L"PN_ARGS_RECORD", record.c_str());
    LinkHost host;
    XHyperLinkStatic link;
    ASSERT_TRUE(link.Attach(host.label, host.parent.get(), nullptr,
                            WinePath(PN_ARGS_RECORDER).c_str(), false));
    host.MoveCursor(5, 5);
    PostMessageW(host.label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(host.label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(PumpUntil([&] { return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; },
                          20000));
    EXPECT_EQ(1, g_notices);
    SetEnvironmentVariableW(L"PN_ARGS_RECORD", nullptr);
}
#endif
