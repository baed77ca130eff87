// The combo box and its drop-down list as a user meets them in the test prefix (an X
// display without a window manager): the face opens and closes the list, a click on an
// item chooses it, keys move the highlight with wrap-around, Esc and the loss of the focus
// close, the wheel goes by its sign, a short list has no scroll bar and a small minimum
// height, and the host's caption stays active while the list is open.
#include "skin/XSkinComboBox.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/XSkinListWnd.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_C = 1001;

std::string Combo(int items, const std::string& attributes = "")
{
    std::string out = "<ComboBox ID=\"ID_C\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
                      "Image=\"face.png\" " +
                      attributes + ">";
    for (int i = 0; i < items; i++)
        out += "<Data Text=\"item" + std::to_string(i) + "\"/>";
    return out + "<Data/></ComboBox>";
}

class Skin
{
public:
    explicit Skin(const std::string& body)
    {
        const COLORREF strip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                   RGB(90, 90, 90)};
        skin.Strip(L"face.png", 80, 20, strip);
        skin.Text(L"skin.xml", SkinXml("", body));
        host.Open(100, 100, 300, 200);
        result = host.Load(skin.Path(), L"skin.xml",
                           [](XSkinRoot& root) { root.AddId(L"ID_C", ID_C); });
        skintest::Pump();
        host.log.clear();
    }
    XSkinComboBox* combo() { return dynamic_cast<XSkinComboBox*>(host.root.GetControl(ID_C)); }
    XSkinListWnd* list() { return combo()->GetListWindow(); }
    bool Open() { return list() && list()->IsWindowVisible(); }
    // A press and release on the face.
    void ClickFace()
    {
        SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
        SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
        SendMessageW(host, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    }
    void ClickItem(int index)
    {
        const int y = list()->GetItemHeight() * (index - list()->GetScrollTop()) + 4;
        SendMessageW(*list(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    }
    void Key(UINT key) { SendMessageW(*list(), WM_KEYDOWN, key, 1); }
    int Changes()
    {
        skintest::Pump();
        int count = 0;
        for (const skintest::HostMessage& m : host.Received(WM_XSKINNOTIFY_COMBOBOX_CHANGED)) {
            EXPECT_EQ(ID_C, m.wParam);
            EXPECT_EQ(0, m.lParam);
            count++;
        }
        host.log.clear();
        return count;
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
};

TEST(XSkinComboBoxTest, TheFaceOpensAndClosesAndAClickChooses)
{
    Skin s(Combo(5));
    ASSERT_EQ(1, s.result) << s.host.root.GetError().code;
    EXPECT_EQ(5, s.combo()->GetItemCount()) << "a Data without Text adds nothing";
    EXPECT_EQ(nullptr, s.list()) << "made at the first drop-down";

    // a press that leaves the face before the release opens nothing
    SendMessageW(s.host, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    SendMessageW(s.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageW(s.host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 150));
    SendMessageW(s.host, WM_LBUTTONUP, 0, MAKELPARAM(200, 150));
    EXPECT_FALSE(s.Open());

    s.ClickFace();
    ASSERT_TRUE(s.Open());
    RECT r;
    s.list()->GetWindowRect(&r);
    EXPECT_EQ((RECT{110, 130, 190, 230}), r) << "under the face, as wide, 100 high";
    EXPECT_EQ(-1, s.list()->GetHighlighted());
    EXPECT_EQ(*s.list(), GetFocus());
    EXPECT_EQ(s.host.m_hWnd, GetWindow(*s.list(), GW_OWNER));

    // the same gesture closes it without a choice
    s.ClickFace();
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(0, s.Changes());

    s.ClickFace();
    ASSERT_TRUE(s.Open());
    s.ClickItem(2);
    EXPECT_FALSE(s.Open());
    EXPECT_STREQ(L"item2", s.combo()->GetText());
    EXPECT_EQ(1, s.Changes());
    s.ClickFace();
    s.ClickItem(2);
    EXPECT_EQ(1, s.Changes()) << "the same choice again is posted again";
    EXPECT_STREQ(L"item2", s.combo()->GetText());
}

TEST(XSkinComboBoxTest, KeysWrapAroundAndEscAndFocusClose)
{
    Skin s(Combo(5));
    ASSERT_EQ(1, s.result);
    s.ClickFace();
    ASSERT_TRUE(s.Open());
    s.Key(VK_UP);
    EXPECT_EQ(4, s.list()->GetHighlighted()) << "up with no highlight: the last";
    s.Key(VK_DOWN);
    EXPECT_EQ(0, s.list()->GetHighlighted()) << "down on the last: the first";
    s.Key(VK_UP);
    EXPECT_EQ(4, s.list()->GetHighlighted());
    s.Key(VK_HOME);
    EXPECT_EQ(0, s.list()->GetHighlighted());
    s.Key('A');
    EXPECT_EQ(0, s.list()->GetHighlighted()) << "a letter with a highlight changes nothing";
    s.Key(VK_RETURN);
    EXPECT_TRUE(s.Open()) << "Enter neither chooses nor closes";

    // the highlighted row is drawn in the highlight colour
    s.list()->UpdateWindow();
    HDC dc = GetDC(*s.list());
    const COLORREF highlight = GetPixel(dc, 1, 6);
    ReleaseDC(*s.list(), dc);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), highlight);

    s.Key(VK_ESCAPE);
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(0, s.Changes());
    EXPECT_EQ(-1, s.list()->GetHighlighted()) << "hiding forgets the highlight";

    s.ClickFace();
    ASSERT_TRUE(s.Open());
    s.Key('A');
    EXPECT_EQ(4, s.list()->GetHighlighted()) << "a letter with no highlight: the last";
    SetFocus(s.host);
    EXPECT_FALSE(s.Open()) << "losing the focus closes";
    EXPECT_EQ(0, s.Changes());
}

TEST(XSkinComboBoxTest, WheelGoesByItsSignAndAShortListHasNoScrollBar)
{
    Skin s(Combo(20));
    ASSERT_EQ(1, s.result);
    s.ClickFace();
    ASSERT_TRUE(s.Open());
    XSkinListWnd* list = s.list();
    ASSERT_GT(list->GetPageSize(), 1);
    ASSERT_LT(list->GetPageSize(), 20);
    EXPECT_TRUE(IsWindowVisible(list->GetScrollBar()));
    const struct
    {
        int delta;
        int top;
    } cases[] = {{-120, 1}, {-30, 2}, {60, 1}, {120, 0}, {120, 0}, {0, 0}};
    for (const auto& c : cases) {
        SendMessageW(*list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0);
        EXPECT_EQ(c.top, list->GetScrollTop()) << "delta " << c.delta;
    }
    // the scroll bar's own requests
    const struct
    {
        WPARAM request;
        int top;
    } scrolls[] = {{SB_LINEDOWN, 1},
                   {SB_PAGEDOWN, 1 + list->GetPageSize()},
                   {MAKEWPARAM(SB_THUMBTRACK, 3), 3},
                   {SB_LINEUP, 2},
                   {SB_PAGEUP, 0},
                   {SB_LINEUP, 0}};
    for (const auto& c : scrolls) {
        SendMessageW(*list, WM_VSCROLL, c.request, reinterpret_cast<LPARAM>(list->GetScrollBar()));
        EXPECT_EQ(c.top, list->GetScrollTop()) << "request " << c.request;
    }
    s.Key(VK_END);
    EXPECT_EQ(19, list->GetHighlighted());
    EXPECT_EQ(20 - list->GetPageSize(), list->GetScrollTop()) << "the last item at the bottom";
    for (int i = 0; i < 5; i++)
        SendMessageW(*list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(20 - list->GetPageSize(), list->GetScrollTop()) << "never past the last page";

    Skin few(Combo(3));
    ASSERT_EQ(1, few.result);
    few.ClickFace();
    ASSERT_TRUE(few.Open());
    XSkinListWnd* small = few.list();
    EXPECT_FALSE(IsWindowVisible(small->GetScrollBar()));
    EXPECT_FALSE(IsWindowVisible(small->GetGrip()));
    SendMessageW(*small, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(0, small->GetScrollTop());
    MINMAXINFO info = {};
    SendMessageW(*small, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const int c = GetSystemMetrics(SM_CXHTHUMB) + 2 * GetSystemMetrics(SM_CYHSCROLL) +
                  GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(std::min(3 * small->GetItemHeight() + 2 * GetSystemMetrics(SM_CYBORDER), c),
              info.ptMinTrackSize.y);
    EXPECT_EQ(4 * GetSystemMetrics(SM_CXHSCROLL), info.ptMinTrackSize.x);
}

TEST(XSkinComboBoxTest, TheHostsCaptionStaysActiveWhileTheListIsOpen)
{
    Skin s(Combo(5));
    ASSERT_EQ(1, s.result);
    s.ClickFace();
    ASSERT_TRUE(s.Open());
    skintest::Pump();
    skintest::TakePosted(s.host, WM_NCACTIVATE);
    EXPECT_EQ(1, SendMessageW(s.host, WM_NCACTIVATE, FALSE, 0));
    EXPECT_EQ(1, skintest::TakePosted(s.host, WM_NCACTIVATE)) << "turned back to active";

    s.ClickFace(); // closed without a choice
    EXPECT_FALSE(s.Open());
    skintest::Pump();
    skintest::TakePosted(s.host, WM_NCACTIVATE);
    SendMessageW(s.host, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(0, skintest::TakePosted(s.host, WM_NCACTIVATE)) << "closed: the host's own answer";

    // switching to another application: the list reports the host inactive
    s.ClickFace();
    ASSERT_TRUE(s.Open());
    skintest::TakePosted(s.host, WM_NCACTIVATE);
    SendMessageW(*s.list(), WM_ACTIVATEAPP, FALSE, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, s.host, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
    EXPECT_EQ(0, s.list()->GetSubClasser()->m_keepActive);
}

} // namespace
