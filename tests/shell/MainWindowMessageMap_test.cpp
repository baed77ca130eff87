// A live main window in this process, with the skin of the source tree: the timer ids its
// message map swallows, and a WM_SIZE that repeats the last size. Each is checked by what
// the window does that a user or the system could see: the timers its first opening
// starts, the region the system holds for the window, the canvas's pixels and the area
// waiting to be painted.
#include <gtest/gtest.h>

#include <windows.h>

#include "data/resource.h"
#include "engine/CSettings.h"
#include "image/XBitmap.h"
#include "shell/CMainWindow.h"
#include "skin/XSkinStatic.h"
#include "tests/foundation/ScratchFolder.h"

namespace {

// A main window made by Create with the default skin of the source tree, in the normal
// mode at a known rectangle; destroyed with the settings put back.
class MainWindowUnderTest
{
public:
    MainWindowUnderTest()
    {
        g_settings.SetDefaults();
        g_settings.wnd_l = 60;
        g_settings.wnd_t = 50;
        g_settings.wnd_r = 860;
        g_settings.wnd_b = 650;
        window.sSkinSource = WinePath(PN_SOURCE_DIR "/data/skin2").c_str();
    }
    ~MainWindowUnderTest()
    {
        if (window.m_hWnd)
            window.DestroyWindow();
        // OnDestroy posted the quit message of the program's loop, not of this test's.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        g_settings.SetDefaults();
    }
    MainWindowUnderTest(const MainWindowUnderTest&) = delete;
    MainWindowUnderTest& operator=(const MainWindowUnderTest&) = delete;

    HWND Handle() const { return window.m_hWnd; }

    CMainWindow window;
};

// The box of the window's region; empty when the window has none.
RECT RegionBox(HWND window)
{
    RECT box = {};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, region) != ERROR)
        GetRgnBox(region, &box);
    DeleteObject(region);
    return box;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

// True when the point (client coordinates) waits to be painted.
bool WaitsForPaint(HWND window, POINT point)
{
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    const bool waits = GetUpdateRgn(window, update, FALSE) > NULLREGION &&
                       PtInRegion(update, point.x, point.y);
    DeleteObject(update);
    return waits;
}

// The client size as the system's WM_SIZE notice gives it.
LPARAM ClientSizeParam(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    return MAKELPARAM(client.right, client.bottom);
}

} // namespace

TEST(MainWindowMessageMap, TimersOutsideOneTo255AreSwallowed)
{
    MainWindowUnderTest live;
    ASSERT_TRUE(live.window.Create(L""));
    const HWND window = live.Handle();
    // Timer 255 runs the first opening, which starts timers 1, 3, 4 and 6: whether timer 4
    // exists is what KillTimer answers, so each run of the first opening is seen by it.
    const auto firstOpeningRan = [window] {
        const bool ran = KillTimer(window, TIMER_SCROLL) != FALSE;
        for (UINT id : {TIMER_AUTOHIDE_BARS, TIMER_ANIMATION, TIMER_HIDE_CURSOR})
            KillTimer(window, id);
        return ran;
    };
    // The tick of timer 255 that Create started (no message was pumped since): it opens
    // and stops its timer, so it runs once.
    EXPECT_EQ(0, SendMessageW(window, WM_TIMER, TIMER_OPEN_INITIAL, 0));
    EXPECT_FALSE(KillTimer(window, TIMER_OPEN_INITIAL)) << "timer 255 stops itself";
    ASSERT_TRUE(firstOpeningRan()) << "timer 255 opens";

    // Ids whose low byte, low word or low double word would read as 255.
    const WPARAM topBit = static_cast<WPARAM>(1) << (sizeof(WPARAM) * 8 - 1);
    const WPARAM swallowed[] = {0, 256, 0x1FF, 0x100FF, 0xFFFFFFFF, topBit | 0xFF};
    for (WPARAM id : swallowed) {
        SCOPED_TRACE(testing::Message() << "timer id 0x" << std::hex << id);
        EXPECT_EQ(0, SendMessageW(window, WM_TIMER, id, 0));
        EXPECT_FALSE(firstOpeningRan());
    }

    EXPECT_EQ(0, SendMessageW(window, WM_TIMER, TIMER_OPEN_INITIAL, 0));
    EXPECT_TRUE(firstOpeningRan()) << "255 still opens after the swallowed ids";
}

TEST(MainWindowMessageMap, RepeatedRestoredSizeSetsNoRegionAndLeavesTheCanvas)
{
    MainWindowUnderTest live;
    ASSERT_TRUE(live.window.Create(L""));
    const HWND window = live.Handle();
    KillTimer(window, TIMER_OPEN_INITIAL);
    auto* canvas = dynamic_cast<XSkinStatic*>(live.window.GetSkinRoot().GetControl(STATIC_CANVAS));
    ASSERT_TRUE(canvas);
    XBitmap& canvasImage = const_cast<XBitmap&>(canvas->GetImageBuffer());
    const COLORREF page = RGB(0x12, 0x34, 0x56); // what a shown page left in the canvas
    ASSERT_NE(page, g_settings.clrBkgnd);
    const auto canvasCentre = [canvas] {
        const RECT& rect = canvas->GetRect();
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    };
    const auto canvasColour = [&] {
        return canvasImage.GetPixel(canvasImage.width / 2, canvasImage.height / 2) & 0xFFFFFF;
    };

    // The system's notice of the shown size: the window gets a region of its client size.
    ASSERT_EQ(0, SendMessageW(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window)));
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_TRUE(SameRect(client, RegionBox(window)));

    // Each round: the region the window holds is replaced by a marker and the canvas shows
    // a page; then a size notice comes.
    struct Round
    {
        const char* name;
        int widthChange; // the window is resized by this much first (0: the same size)
        bool newRegion;  // the notice sets a region of the new client size
        bool canvasUpdated;
    } rounds[] = {
        {"same size", 0, false, false},
        {"narrower", -40, true, true},
        {"same size again", 0, false, false},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        const RECT marker = {0, 0, 100, 80};
        SetWindowRgn(window, CreateRectRgn(marker.left, marker.top, marker.right, marker.bottom),
                     FALSE);
        canvasImage.FillWithAlpha(page, 255);
        ValidateRect(window, nullptr);

        if (round.widthChange) {
            // a resize by the user or another program: the system sends the notice
            RECT rect = {};
            GetWindowRect(window, &rect);
            SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left + round.widthChange,
                         rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            ASSERT_EQ(0, SendMessageW(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window)));
        }

        GetClientRect(window, &client);
        EXPECT_TRUE(SameRect(round.newRegion ? client : marker, RegionBox(window)))
            << RegionBox(window).right << " x " << RegionBox(window).bottom;
        EXPECT_EQ(round.canvasUpdated ? g_settings.clrBkgnd : page, canvasColour());
        EXPECT_EQ(round.canvasUpdated, WaitsForPaint(window, canvasCentre()));
    }
}
