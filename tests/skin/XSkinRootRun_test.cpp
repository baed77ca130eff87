// The root at run time: merged dirty rectangles, hover and leave tracking, command
// delivery after the click, hit testing for the host's frame, right-to-left routing, the
// wheel and focus, driven through the host window the way the program's hosts forward.
#include "skin/XSkinRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin/XSkinButton.h"
#include "skin/XSkinStatic.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;
using skintest::TakePosted;

const UINT ID_A = 1001, ID_B = 1002, IDM_CMD = 40001, ID_BIG = 63010;

// A static that counts what the root does to it.
class Probe : public XSkinStatic
{
public:
    int Draw(XBitmap* target, const RECT* clip, int offsetX, int offsetY) override
    {
        clips.push_back(clip ? *clip : RECT{-1, -1, -1, -1});
        return XSkinStatic::Draw(target, clip, offsetX, offsetY);
    }
    int OnMouseMove(int x, int y) override
    {
        moves.push_back(POINT{x, y});
        return XSkinStatic::OnMouseMove(x, y);
    }
    void OnMouseLeave() override
    {
        leaves++;
        XSkinStatic::OnMouseLeave();
    }
    int OnMouseWheel(UINT keyState, UINT delta, int x, int y) override
    {
        wheels++;
        lastDelta = static_cast<short>(delta);
        return 1;
    }
    int OnLButtonDown(int x, int y) override
    {
        downs.push_back(POINT{x, y});
        return 1;
    }

    std::vector<RECT> clips;
    std::vector<POINT> moves;
    std::vector<POINT> downs;
    int leaves = 0;
    int wheels = 0;
    short lastDelta = 0;
};

XSkinControl* MakeProbe(void*)
{
    return new Probe;
}

const COLORREF kStrip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};

// A host of the size at (100, 100) of the screen with the skin body loaded.
class Running
{
public:
    Running(const std::string& body, int width = 200, int height = 100,
            const std::function<void(XSkinRoot&)>& extra = nullptr,
            const std::string& bodyAttributes = "")
    {
        skin.Strip(L"button.png", 30, 30, kStrip);
        skin.Text(L"skin.xml", SkinXml("", body, bodyAttributes));
        host.Open(100, 100, width, height);
        result = host.Load(skin.Path(), L"skin.xml", [&](XSkinRoot& root) {
            root.AddId(L"ID_A", ID_A);
            root.AddId(L"ID_B", ID_B);
            root.AddId(L"ID_CMD", IDM_CMD);
            root.AddId(L"ID_BIG", ID_BIG);
            root.RegisterControlClass(L"Probe", MakeProbe, nullptr);
            if (extra)
                extra(root);
        });
        skintest::Pump();
    }
    Probe* probe(UINT id) { return dynamic_cast<Probe*>(host.root.GetControl(id)); }
    XSkinRoot& root() { return host.root; }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
};

TEST(XSkinRootRunTest, DirtyRectanglesAreKeptOnceAndMergedIntoOneRedraw)
{
    Running s("<Probe ID=\"ID_A\" Align=\"client\" Color=\"#204060\"/>", 200, 100, nullptr,
              "Color=\"#00ff00\"");
    ASSERT_EQ(1, s.result);
    Probe* probe = s.probe(ID_A);
    ASSERT_NE(nullptr, probe);
    probe->clips.clear();
    const HWND hidden = s.root().GetHiddenWindow();

    const RECT r1 = {10, 10, 20, 20}, r2 = {50, 5, 60, 15}, r3 = {30, 40, 35, 90};
    s.root().InvalidateRect(r1);
    s.root().InvalidateRect(r1);
    EXPECT_EQ(1u, s.root().GetDirtyRects().GetCount()) << "the same rectangle twice is kept once";
    s.root().InvalidateRect(r2);
    s.root().InvalidateRect(r3);
    s.root().InvalidateRect(RECT{0, 0, 0, 0});
    s.root().InvalidateRect(RECT{300, 300, 310, 310});
    EXPECT_EQ(3u, s.root().GetDirtyRects().GetCount()) << "empty and outside rectangles ignored";
    EXPECT_EQ(1, TakePosted(hidden, WM_XSKIN_INVALIDATE)) << "one post for the three";
    EXPECT_TRUE(probe->clips.empty()) << "nothing drawn before the message arrives";

    PostMessageW(hidden, WM_XSKIN_INVALIDATE, 0, 0);
    skintest::Pump();
    ASSERT_EQ(1u, probe->clips.size()) << "one redraw";
    EXPECT_EQ((RECT{10, 5, 60, 90}), probe->clips[0]) << "of the union";
    EXPECT_TRUE(s.root().GetDirtyRects().IsEmpty());

    // a partial redraw clears to transparent black, not to the body colour
    s.probe(ID_A)->SetVisible(0);
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(0, 0, 0), PixelAt(s.root(), 100, 50));
    EXPECT_EQ(0, skintest::AlphaAt(s.root(), 100, 50));
}

TEST(XSkinRootRunTest, BlurredAndTextControlsAreRedrawnWhole)
{
    Running s("<Probe ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"50\" "
              "Text=\"hello\"/>"
              "<Probe ID=\"ID_B\" Align=\"fixed\" Left=\"120\" Top=\"10\" Width=\"60\" Height=\"50\" "
              "Blur=\"4\" Color=\"red\"/>");
    ASSERT_EQ(1, s.result);
    Probe* text = s.probe(ID_A);
    Probe* blurred = s.probe(ID_B);
    text->clips.clear();
    blurred->clips.clear();
    s.root().InvalidateRect(RECT{12, 12, 14, 14});
    s.root().ProcessInvalidate();
    ASSERT_EQ(1u, text->clips.size());
    EXPECT_EQ(text->GetRect(), text->clips[0]);
    EXPECT_TRUE(blurred->clips.empty()) << "not touched";

    s.root().InvalidateRect(RECT{150, 20, 152, 22});
    s.root().ProcessInvalidate();
    ASSERT_EQ(1u, blurred->clips.size());
    EXPECT_EQ(blurred->GetRect(), blurred->clips[0]);
}

TEST(XSkinRootRunTest, OneHoverEntryOneLeaveAndAMouseOverOnEveryMove)
{
    Running s("<Probe ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"50\" Height=\"50\" "
              "NcHitTest=\"HTCLIENT\"/>"
              "<Probe Align=\"fixed\" Left=\"100\" Top=\"10\" Width=\"50\" Height=\"50\" "
              "NcHitTest=\"HTCLIENT\"/>");
    ASSERT_EQ(1, s.result);
    Probe* probe = s.probe(ID_A);
    const HWND host = s.host;
    for (int i = 0; i < 5; i++)
        s.root().OnMouseMove(20 + i, 30);
    EXPECT_EQ(1u, s.root().GetHoverControls().GetCount());
    EXPECT_EQ(5, TakePosted(host, WM_XSKINNOTIFY_MOUSEOVER));
    ASSERT_EQ(5u, probe->moves.size());
    EXPECT_EQ(14, probe->moves[4].x) << "relative to the control";
    EXPECT_EQ(20, probe->moves[4].y);

    // leaving for a control without an ID: one leave, one notice, no mouse-over
    s.root().OnMouseMove(120, 30);
    EXPECT_EQ(1, probe->leaves);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, host, WM_XSKINNOTIFY_MOUSELEAVE, WM_XSKINNOTIFY_MOUSELEAVE,
                             PM_REMOVE));
    EXPECT_EQ(ID_A, msg.wParam);
    EXPECT_EQ(0, TakePosted(host, WM_XSKINNOTIFY_MOUSELEAVE));
    EXPECT_EQ(0, TakePosted(host, WM_XSKINNOTIFY_MOUSEOVER));
    s.root().OnMouseMove(160, 80);
    EXPECT_EQ(1, probe->leaves);
    EXPECT_EQ(1, TakePosted(host, WM_XSKINNOTIFY_MOUSELEAVE)) << "the other control, id 0";

    // the host's WM_MOUSELEAVE tells the control under the mouse once
    s.root().OnMouseMove(20, 20);
    SendMessageW(host, WM_MOUSELEAVE, 0, 0);
    SendMessageW(host, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(2, probe->leaves);
    EXPECT_TRUE(s.root().GetHoverControls().IsEmpty());
}

TEST(XSkinRootRunTest, CommandArrivesAfterTheClickThenTheSecondMessage)
{
    Running s("<Button ID=\"ID_A\" Command=\"ID_CMD\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
              "Image=\"button.png\"/>"
              "<Button ID=\"ID_B\" Command=\"ID_BIG\" Align=\"fixed\" Left=\"60\" Top=\"10\" "
              "Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    SendMessageW(s.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageW(s.host, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    SendMessageW(s.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 20));
    SendMessageW(s.host, WM_LBUTTONUP, 0, MAKELPARAM(70, 20));
    EXPECT_TRUE(s.host.Received(WM_COMMAND).empty()) << "nothing while the clicks are handled";
    skintest::Pump();
    std::vector<skintest::HostMessage> got;
    for (const skintest::HostMessage& m : s.host.log)
        if (m.message == WM_COMMAND || m.message == WM_XSKIN_PROCESS_NEXTPOPUPMENU2)
            got.push_back(m);
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ(static_cast<UINT>(WM_COMMAND), got[0].message);
    EXPECT_EQ(IDM_CMD, got[0].wParam);
    EXPECT_EQ(0, got[0].lParam);
    EXPECT_FALSE(got[0].insideInput);
    EXPECT_EQ(WM_XSKIN_PROCESS_NEXTPOPUPMENU2, got[1].message);
    EXPECT_EQ(IDM_CMD, got[1].wParam);
    EXPECT_EQ(0, got[1].lParam) << "below 63000 no name";
    EXPECT_EQ(ID_BIG, got[2].wParam);
    EXPECT_EQ(ID_BIG, got[3].wParam);
    ASSERT_NE(0, got[3].lParam);
    EXPECT_STREQ(L"ID_BIG", reinterpret_cast<const wchar_t*>(got[3].lParam));
}

struct HitCase
{
    int dpi;
    int dx, dy; // from the left (>= 0) or from the right/bottom edge (< 0: W + dx)
    bool buttonShown;
    bool resizable;
    int expected;
};

TEST(XSkinRootRunTest, HitTestForTheHostFrameAt96And144Dpi)
{
    const int W = 300, H = 200;
    const HitCase cases[] = {
        {96, -3, -10, false, true, HTBOTTOMRIGHT},
        {96, -3, -10, true, true, 0}, // over a button
        {96, -3, -10, false, false, 0},
        {96, 150, 20, false, true, HTCAPTION},
        {96, 150, 0, false, true, HTTOP},
        {96, 0, 0, false, true, HTTOPLEFT},
        {96, -1, 0, false, true, HTTOPRIGHT},
        {96, 0, -1, false, true, HTBOTTOMLEFT},
        {96, 0, 100, false, true, HTLEFT},
        {96, -1, 100, false, true, HTRIGHT},
        {96, 150, -1, false, true, HTBOTTOM},
        {96, 150, 100, false, true, 0}, // no control, nothing of the frame
        {96, -20, -20, false, true, 0}, // 20 px in: outside the 16 px corner
        {144, -20, -20, false, true, HTBOTTOMRIGHT}, // the corner is 24 px at 144 DPI
        {144, -3, -10, true, true, 0},
        {144, 150, 20, false, true, HTCAPTION},
    };
    int loadedDpi = 0;
    std::unique_ptr<Running> s;
    std::unique_ptr<skintest::DpiScope> scope;
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi at " << c.dx << "," << c.dy);
        if (c.dpi != loadedDpi) {
            s.reset();
            scope.reset(); // the old scope puts its DPI back before the new one is set
            scope.reset(new skintest::DpiScope(c.dpi));
            s.reset(new Running("<Static Align=\"top\" Height=\"40\" NcHitTest=\"HTCAPTION\"/>"
                                "<Button ID=\"ID_B\" Align=\"rightbottom\" Image=\"button.png\"/>",
                                W, H));
            ASSERT_EQ(1, s->result);
            loadedDpi = c.dpi;
        }
        s->root().ShowControl(ID_B, c.buttonShown);
        s->root().ProcessInvalidate();
        s->root().m_resizableBorder = c.resizable;
        const int x = c.dx < 0 ? W + c.dx : c.dx, y = c.dy < 0 ? H + c.dy : c.dy;
        EXPECT_EQ(c.expected, s->root().OnNcHitTest(100 + x, 100 + y));
        if (c.expected) {
            EXPECT_EQ(c.expected, SendMessageW(s->host, WM_NCHITTEST, 0, MAKELPARAM(100 + x, 100 + y)))
                << "the host answers with it";
        }
    }
}

TEST(XSkinRootRunTest, RightToLeftRoutesMirroredAndInvalidatesTheMirror)
{
    Running s("<Probe ID=\"ID_A\" Align=\"fixed\" Left=\"370\" Top=\"10\" Width=\"30\" Height=\"30\" "
              "NcHitTest=\"HTCLIENT\" Color=\"#ff0000\"/>",
              400, 100, [](XSkinRoot& root) { root.m_rightToLeft = 1; });
    ASSERT_EQ(1, s.result);
    Probe* probe = s.probe(ID_A);
    EXPECT_EQ(1, s.root().OnLButtonDown(10, 20));
    ASSERT_EQ(1u, probe->downs.size()) << "x = 10 of the host is x = 390 of the skin";
    EXPECT_EQ(20, probe->downs[0].x);
    EXPECT_EQ(10, probe->downs[0].y);
    EXPECT_EQ(0, s.root().OnLButtonDown(390, 20)) << "nothing on the other side";

    // a redraw of (370, 10, 400, 40) invalidates (0, 10, 30, 40) of the host
    s.host.ShowWindow(SW_SHOWNOACTIVATE);
    s.host.UpdateWindow();
    s.root().InvalidateRect(probe->GetRect());
    s.root().ProcessInvalidate();
    RECT update = {};
    EXPECT_TRUE(GetUpdateRect(s.host, &update, FALSE));
    EXPECT_EQ((RECT{0, 10, 30, 40}), update);
    s.host.ShowWindow(SW_HIDE);
}

TEST(XSkinRootRunTest, WheelGoesToTheControlUnderTheCursorElseTheFocus)
{
    Running s("<Probe ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"50\" Height=\"50\" "
              "NcHitTest=\"HTCLIENT\"/>"
              "<Probe ID=\"ID_B\" Align=\"fixed\" Left=\"100\" Top=\"10\" Width=\"50\" Height=\"50\" "
              "NcHitTest=\"HTCLIENT\"/>");
    ASSERT_EQ(1, s.result);
    Probe* a = s.probe(ID_A);
    Probe* b = s.probe(ID_B);
    const UINT down = static_cast<WORD>(-WHEEL_DELTA);

    // the cursor over nothing, no focus: nobody
    ASSERT_TRUE(SetCursorPos(100 + 180, 100 + 80));
    POINT cursor = {};
    GetCursorPos(&cursor);
    ASSERT_EQ(280, cursor.x) << "the test display moves the cursor";
    EXPECT_EQ(0, s.root().RouteMouseWheel(0, down));

    // a click gives the focus; the wheel over nothing goes there
    s.root().OnLButtonDown(20, 20);
    EXPECT_EQ(a, s.root().GetFocusControl());
    EXPECT_EQ(1, s.root().RouteMouseWheel(MK_SHIFT, down));
    EXPECT_EQ(1, a->wheels);
    EXPECT_EQ(-WHEEL_DELTA, a->lastDelta);

    // over another control it goes to that one
    ASSERT_TRUE(SetCursorPos(100 + 120, 100 + 20));
    EXPECT_EQ(1, s.root().RouteMouseWheel(0, WHEEL_DELTA));
    EXPECT_EQ(1, b->wheels);
    EXPECT_EQ(1, a->wheels);

    // a click on nothing, or on one of the host's child windows, drops the focus
    s.root().OnLButtonDown(150, 80);
    EXPECT_EQ(nullptr, s.root().GetFocusControl());
    s.root().OnLButtonDown(20, 20);
    SendMessageW(s.host, WM_PARENTNOTIFY, WM_LBUTTONDOWN, MAKELPARAM(5, 5));
    EXPECT_EQ(nullptr, s.root().GetFocusControl());
}

TEST(XSkinRootRunTest, DisabledRootRoutesNothingAndADestroyedHostIsLetGo)
{
    Running s("<Probe ID=\"ID_A\" Align=\"client\" NcHitTest=\"HTCLIENT\"/>");
    ASSERT_EQ(1, s.result);
    s.root().Enable(0);
    EXPECT_EQ(0, s.root().OnLButtonDown(20, 20));
    EXPECT_EQ(0, s.root().OnMouseMove(20, 20));
    EXPECT_TRUE(s.probe(ID_A)->downs.empty());
    s.root().Enable(1);
    EXPECT_EQ(1, s.root().OnLButtonDown(20, 20));

    // the host goes first: the root lets go of it and loads again only after Reset
    s.host.DestroyWindow();
    EXPECT_EQ(0, s.root().LoadSkin(GetModuleHandleW(nullptr), nullptr, s.skin.Path().c_str(),
                                   L"skin.xml", 10, 10, 0));
    s.root().Reset();
    EXPECT_EQ(nullptr, s.root().GetHostWindow());
    EXPECT_EQ(nullptr, s.root().GetHiddenWindow());
}

} // namespace
