// The fader ticked by the test (the root's own 20 ms timer stopped) and by the real timer,
// and tooltips as a user meets them: the real cursor resting on a control (SetCursorPos)
// with the host getting its mouse moves, the show delay and its postponement, auto-hide,
// the control style's place at the window's bottom edge, the window style's place on the
// screen, and the "hide" style.
#include "skin/XSkinTooltip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/XWorkArea.h"
#include "skin/XSkinStatic.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_A = 1001, ID_B = 1002;
const UINT kTooltipId = 0xFFFFFFFF;

class Skin
{
public:
    Skin(const std::string& head, const std::string& body, int x = 100, int y = 100,
         int width = 200, int height = 100)
        : left(x), top(y)
    {
        const COLORREF strip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                   RGB(90, 90, 90)};
        skin.Strip(L"button.png", 30, 30, strip);
        skin.Text(L"skin.xml", SkinXml(head, body, "Color=\"#ffffff\""));
        host.Open(x, y, width, height);
        result = host.Load(skin.Path(), L"skin.xml", [](XSkinRoot& root) {
            root.AddId(L"ID_A", ID_A);
            root.AddId(L"ID_B", ID_B);
        });
        skintest::Pump();
    }
    XSkinRoot& root() { return host.root; }
    XSkinControl* control(UINT id) { return host.root.GetControl(id); }
    // The real cursor to the client point and the host told, as the system would.
    void MoveTo(int x, int y)
    {
        SetCursorPos(left + x, top + y);
        SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
    bool TooltipShown()
    {
        XSkinTooltip* tip = host.root.GetTooltip();
        if (!tip)
            return false;
        if (tip->GetStatic())
            return tip->GetStatic()->IsShown();
        return tip->IsWindowVisible() != FALSE;
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
    int left, top;
};

// Runs the thread's messages until the condition holds or the limit passes (a failure);
// the milliseconds it took.
DWORD WaitFor(const std::function<bool()>& condition, DWORD limitMs = 10000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > limitMs)
            return static_cast<DWORD>(-1);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        skintest::Pump();
    }
    return GetTickCount() - start;
}

// Runs the thread's messages for a while (to show that something does not happen).
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        skintest::Pump();
    }
}

const char kFaded[] = "<Static ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"40\" "
                      "Height=\"40\" Color=\"#ff0000\" Show=\"false\"/>"
                      "<Static ID=\"ID_B\" Align=\"fixed\" Left=\"60\" Top=\"10\" Width=\"40\" "
                      "Height=\"40\" Color=\"#0000ff\"/>";

TEST(XSkinFaderTest, FadesInAndOutStepByStep)
{
    Skin s("", kFaded);
    ASSERT_EQ(1, s.result);
    ASSERT_TRUE(KillTimer(s.root().GetHiddenWindow(), 3)) << "the fade timer runs while loaded";
    XSkinFader& fader = s.root().GetFader();
    XSkinControl* a = s.control(ID_A);

    EXPECT_EQ(0, s.root().FadeControl(ID_A, 1, 0)) << "no step";
    EXPECT_EQ(0, s.root().FadeControl(4711, 1, 30)) << "no such control";
    EXPECT_EQ(0, s.root().FadeControl(ID_B, 1, 30)) << "shown and opaque already";
    EXPECT_TRUE(fader.IsEmpty());

    ASSERT_EQ(1, s.root().FadeControl(ID_A, 1, 30));
    EXPECT_TRUE(a->IsShown());
    EXPECT_EQ(0, a->GetAlpha());
    EXPECT_EQ(0, s.root().FadeControl(ID_A, 1, 30)) << "fading in already";
    int ticks = 0;
    while (!fader.IsEmpty() && ticks < 100) {
        fader.Step();
        ticks++;
        if (ticks == 4) {
            s.root().ProcessInvalidate();
            // a top-level control at alpha 120 is blended over a cleared area
            const COLORREF c = PixelAt(s.root(), 30, 30);
            EXPECT_NEAR(120, GetRValue(c), 4) << "red at alpha 120";
            EXPECT_EQ(0, GetGValue(c));
        }
    }
    EXPECT_EQ(9, ticks) << "ceil(256 / 30)";
    EXPECT_EQ(255, a->GetAlpha());
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 30, 30));

    ASSERT_EQ(1, s.root().FadeControl(ID_A, 0, 30));
    for (ticks = 0; !fader.IsEmpty() && ticks < 100; ticks++)
        fader.Step();
    EXPECT_EQ(9, ticks);
    EXPECT_FALSE(a->IsShown());
    EXPECT_EQ(255, a->GetAlpha()) << "hidden at full alpha";
    s.root().ProcessInvalidate();
    EXPECT_EQ(0, skintest::AlphaAt(s.root(), 30, 30)) << "nothing drawn there any more";
}

TEST(XSkinFaderTest, ReversingAFade)
{
    Skin s("", kFaded);
    ASSERT_EQ(1, s.result);
    ASSERT_TRUE(KillTimer(s.root().GetHiddenWindow(), 3));
    XSkinFader& fader = s.root().GetFader();
    XSkinControl* a = s.control(ID_A);

    // a fade-in turned into a fade-out continues from the alpha reached
    ASSERT_EQ(1, s.root().FadeControl(ID_A, 1, 30));
    fader.Step();
    fader.Step();
    fader.Step();
    EXPECT_EQ(90, a->GetAlpha());
    ASSERT_EQ(1, s.root().FadeControl(ID_A, 0, 40));
    fader.Step();
    EXPECT_EQ(50, a->GetAlpha());
    // a fade-out turned into a fade-in starts again at 0
    ASSERT_EQ(1, s.root().FadeControl(ID_A, 1, 100));
    EXPECT_EQ(0, a->GetAlpha());
    EXPECT_TRUE(a->IsShown());
    fader.Step();
    EXPECT_EQ(100, a->GetAlpha());
    fader.Step();
    fader.Step();
    EXPECT_EQ(255, a->GetAlpha());
    EXPECT_TRUE(fader.IsEmpty());
    EXPECT_TRUE(a->IsShown());
}

TEST(XSkinFaderTest, TheRootsTimerRunsAFadeToItsEnd)
{
    Skin s("", kFaded);
    ASSERT_EQ(1, s.result);
    ASSERT_EQ(1, s.root().FadeControl(ID_B, 0, 50));
    XSkinControl* b = s.control(ID_B);
    ASSERT_NE(static_cast<DWORD>(-1), WaitFor([&] { return !b->IsShown(); }));
    EXPECT_EQ(255, b->GetAlpha());
    EXPECT_TRUE(s.root().GetFader().IsEmpty());
    EXPECT_EQ(0, skintest::AlphaAt(s.root(), 80, 30));
}

std::string TipButton(const char* autoHide, int top = 10)
{
    return "<Button ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"" + std::to_string(top) +
           "\" Image=\"button.png\" Tooltip=\"Hello\" AutoHideTooltip=\"" + autoHide + "\"/>";
}

TEST(XSkinTooltipTest, ShowDelayWaitsForTheCursorToRest)
{
    Skin s("<Style TooltipShowDelay=\"500\"/>", TipButton("false"));
    ASSERT_EQ(1, s.result);
    ASSERT_NE(nullptr, s.root().GetTooltip());
    ASSERT_NE(nullptr, s.root().GetControl(kTooltipId)) << "the tooltip static joined the skin";
    SetCursorPos(0, 0);
    POINT cursor;
    GetCursorPos(&cursor);
    ASSERT_EQ(0, cursor.x) << "the test display moves the cursor";

    // moves every 150 ms, five of them over longer than the delay, keep postponing it:
    // whenever it shows, the cursor has rested the delay since the last move (a thread
    // held up past the delay between two moves sees it early, and rightly)
    DWORD lastMove = 0;
    for (int i = 0; i < 5 && !s.TooltipShown(); i++) {
        lastMove = GetTickCount();
        s.MoveTo(20 + i, 20);
        WaitFor([&] { return s.TooltipShown(); }, 150);
    }
    ASSERT_NE(static_cast<DWORD>(-1), WaitFor([&] { return s.TooltipShown(); }));
    EXPECT_GE(GetTickCount() - lastMove, 480u) << "shown after a rest of the delay";
    EXPECT_EQ(s.control(ID_A), s.root().GetTooltipOwner());
    EXPECT_STREQ(L"Hello", s.root().GetTooltip()->GetText());

    // under the control, drawn over the skin
    XSkinStatic* tip = s.root().GetTooltip()->GetStatic();
    const RECT r = tip->GetRect();
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(40 + 3, r.top);
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(0xF1, 0xFF, 0xBC), PixelAt(s.root(), r.left + 2, r.top + 2));

    // without auto-hide no timer hides it; leaving the control does
    EXPECT_FALSE(KillTimer(s.root().GetHiddenWindow(), 2));
    PumpFor(100);
    EXPECT_TRUE(s.TooltipShown());
    s.MoveTo(150, 80);
    skintest::Pump();
    EXPECT_FALSE(s.TooltipShown());
    EXPECT_EQ(nullptr, s.root().GetTooltipOwner());
}

TEST(XSkinTooltipTest, AutoHideAndTheBottomEdge)
{
    // a control at the bottom edge gets its tooltip above it
    Skin s("", TipButton("true", 65));
    ASSERT_EQ(1, s.result);
    s.MoveTo(20, 80);
    const DWORD start = GetTickCount();
    ASSERT_NE(static_cast<DWORD>(-1), WaitFor([&] { return s.TooltipShown(); }));
    const RECT r = s.root().GetTooltip()->GetStatic()->GetRect();
    EXPECT_EQ(65 - 3, r.bottom) << "above the control";
    EXPECT_GT(r.bottom - r.top, 7);
    ASSERT_NE(static_cast<DWORD>(-1), WaitFor([&] { return !s.TooltipShown(); }));
    EXPECT_GE(GetTickCount() - start, 2900u) << "auto-hidden after 3000 ms";
}

TEST(XSkinTooltipTest, WindowStyleStaysInTheWorkAreaAndOffTheCursor)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    // the host's right edge at the screen's; the tooltip asked to the right of the cursor
    Skin s("<Style TooltipStyle=\"window\" TooltipPosition=\"right\"/>",
           "<Button ID=\"ID_A\" Align=\"fixed\" Left=\"160\" Top=\"10\" Image=\"button.png\" "
           "Tooltip=\"A tooltip that is long enough\\nand two lines high\"/>",
           screenWidth - 200, 100);
    ASSERT_EQ(1, s.result);
    ASSERT_NE(nullptr, s.root().GetTooltip());
    EXPECT_EQ(nullptr, s.root().GetControl(kTooltipId));
    s.MoveTo(185, 20);
    ASSERT_NE(static_cast<DWORD>(-1), WaitFor([&] { return s.TooltipShown(); }));
    ASSERT_TRUE(KillTimer(s.root().GetHiddenWindow(), 2)) << "auto-hide stopped for the checks";
    XSkinTooltip* tip = s.root().GetTooltip();
    RECT box, area;
    tip->GetWindowRect(&box);
    POINT cursor;
    GetCursorPos(&cursor);
    GetWorkAreaAtPoint(cursor, &area);
    EXPECT_LE(box.right, area.right);
    EXPECT_GE(box.left, area.left);
    EXPECT_FALSE(PtInRect(&box, cursor));
    EXPECT_EQ(cursor.y - 5, box.bottom) << "moved above the cursor";
    // two lines: taller than one line of the font
    LOGFONTW iconFont = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(iconFont), &iconFont, 0));
    HFONT font = CreateFontIndirectW(&iconFont);
    HDC dc = GetDC(nullptr);
    TEXTMETRICW tm;
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    EXPECT_EQ(2 * (tm.tmHeight + tm.tmExternalLeading) + 10, box.bottom - box.top);

    // the picture on the screen (once the window reached it): the outline and the tooltip
    // colour inside
    const COLORREF kOutline = RGB(0, 0, 0), kInside = RGB(0xF1, 0xFF, 0xBC);
    XBitmap shot;
    const bool reached = skintest::GrabScreenUntil(
        shot, box, [&] { RedrawWindow(*tip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); },
        [&](const XBitmap& grab) {
            return grab.GetPixel(0, 0) == kOutline && grab.GetPixel(2, 2) == kInside;
        });
    RECT now = {};
    tip->GetWindowRect(&now);
    GetCursorPos(&cursor);
    EXPECT_TRUE(reached) << "the tooltip window never showed on the screen; it is "
                         << (s.TooltipShown() ? "shown" : "hidden") << " at " << now.left << ","
                         << now.top << " (grabbed at " << box.left << "," << box.top
                         << "), the cursor at " << cursor.x << "," << cursor.y;
    EXPECT_EQ(kOutline, shot.GetPixel(0, 0));
    EXPECT_EQ(kInside, shot.GetPixel(2, 2));

    // a move over the tooltip window hides it
    SendMessageW(*tip, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(s.TooltipShown());
}

TEST(XSkinTooltipTest, HideStyleShowsNothing)
{
    Skin s("<Style TooltipStyle=\"hide\"/>", TipButton("true"));
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(nullptr, s.root().GetTooltip());
    EXPECT_EQ(nullptr, s.root().GetControl(kTooltipId));
    s.MoveTo(20, 20);
    PumpFor(200);
    EXPECT_EQ(nullptr, s.root().GetTooltipOwner());
    // a host that turned tooltips off gets none either
    Skin off("", TipButton("true"));
    ASSERT_EQ(1, off.result);
    off.root().m_tooltipsEnabled = 0;
    off.MoveTo(20, 20);
    EXPECT_FALSE(KillTimer(off.root().GetHiddenWindow(), 1)) << "no show delay started";
    PumpFor(200);
    EXPECT_FALSE(off.TooltipShown());
    off.root().m_tooltipsEnabled = 1;
}

} // namespace
