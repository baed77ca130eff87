// Hosted windows: a registered edit placed by every layout pass and parked off-screen
// while hidden (the focus back to the host), mirrored in a right-to-left skin; created
// edits with their style, text, font and colours (answered through the host's colour
// messages and seen in the edit's own painting); the load errors.
#include "skin/XSkinWindow.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/XSkinError.h"
#include "skin/XSkinText.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_W = 1001;

class Skin
{
public:
    // shown: the host on the screen, for focus and painting
    explicit Skin(const std::string& body, int width = 300, bool rightToLeft = false,
                  bool shown = false)
    {
        skin.Text(L"skin.xml", SkinXml("", body));
        host.Open(100, 100, width, 100);
        if (shown)
            host.ShowWindow(SW_SHOWNOACTIVATE);
        edit = CreateWindowExW(0, L"EDIT", L"registered", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                               host, nullptr, GetModuleHandleW(nullptr), nullptr);
        result = host.Load(skin.Path(), L"skin.xml", [&](XSkinRoot& root) {
            root.m_rightToLeft = rightToLeft ? 1 : 0;
            root.AddId(L"ID_W", ID_W);
            root.AddWindowHandle(L"EDIT1", edit);
            root.AddWindowHandle(L"NOWINDOW", nullptr);
        });
        skintest::Pump();
    }
    XSkinWindow* control() { return dynamic_cast<XSkinWindow*>(host.root.GetControl(ID_W)); }
    // The window's rectangle in the host's client coordinates.
    RECT Place(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    SkinFolder skin;
    SkinHost host;
    HWND edit = nullptr;
    int result = 0;
};

TEST(XSkinWindowTest, ARegisteredWindowIsPlacedAndParkedWhileHidden)
{
    Skin s("<Window ID=\"ID_W\" WindowHandle=\"EDIT1\" Align=\"fixed\" Left=\"10\" Top=\"20\" "
           "Width=\"100\" Height=\"24\"/>",
           300, false, true);
    ASSERT_EQ(1, s.result) << s.host.root.GetError().code;
    XSkinWindow* w = s.control();
    EXPECT_EQ(s.edit, w->GetWindow());
    EXPECT_EQ(0, w->IsOwned());
    EXPECT_EQ((RECT{10, 20, 110, 44}), s.Place(s.edit));
    EXPECT_TRUE(IsRectEmpty(&w->GetRect())) << "the control keeps no rectangle";
    EXPECT_EQ(nullptr, s.host.root.FindChildAt(POINT{20, 30}));

    SetFocus(s.edit);
    ASSERT_EQ(s.edit, GetFocus());
    s.host.root.ShowControl(ID_W, 0);
    skintest::Pump();
    RECT parked;
    GetWindowRect(s.edit, &parked);
    EXPECT_FALSE(IsWindowVisible(s.edit));
    EXPECT_EQ(0, parked.right - parked.left);
    EXPECT_EQ((RECT{-10000, -10000, -10000, -10000}), s.Place(s.edit));
    EXPECT_EQ(s.host.m_hWnd, GetFocus()) << "the focus went back to the host";

    s.host.root.ShowControl(ID_W, 1);
    skintest::Pump();
    EXPECT_EQ((RECT{10, 20, 110, 44}), s.Place(s.edit));
    w->SetText(L"new text");
    EXPECT_STREQ(L"new text", w->GetText());
    wchar_t text[32] = {};
    GetWindowTextW(s.edit, text, 32);
    EXPECT_STREQ(L"new text", text);
}

TEST(XSkinWindowTest, RightToLeftSkinsMirrorTheWindow)
{
    Skin s("<Window WindowHandle=\"EDIT1\" Align=\"fixed\" Left=\"10\" Top=\"20\" Width=\"100\" "
           "Height=\"24\"/>",
           400, true);
    ASSERT_EQ(1, s.result);
    const RECT r = s.Place(s.edit);
    EXPECT_EQ(290, r.left);
    EXPECT_EQ(100, r.right - r.left);

    Skin none("<Window ID=\"ID_W\" WindowHandle=\"NOWINDOW\" Align=\"fixed\" Width=\"10\" "
              "Height=\"10\"/>");
    ASSERT_EQ(1, none.result) << "a name registered without a window loads";
    EXPECT_EQ(nullptr, none.control()->GetWindow());
    const RECT any = {0, 0, 5, 5};
    EXPECT_EQ(1, none.control()->SetRect(&any));
}

// The colours the host's answer to a colour message sets, and the brush it returns.
struct ColourAnswer
{
    LRESULT brush;
    COLORREF background;
    COLORREF text;
};
ColourAnswer Ask(HWND host, UINT message, HWND child)
{
    HDC dc = GetDC(child);
    SetBkColor(dc, RGB(1, 2, 3));
    SetTextColor(dc, RGB(4, 5, 6));
    ColourAnswer a;
    a.brush = SendMessageW(host, message, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(child));
    a.background = GetBkColor(dc);
    a.text = GetTextColor(dc);
    ReleaseDC(child, dc);
    return a;
}

TEST(XSkinWindowTest, CreatedEditsGetStyleFontAndColours)
{
    Skin s("<Window ID=\"ID_W\" WindowClass=\"EDIT\" WindowStyle=\"WS_CHILD,WS_VISIBLE,ES_READONLY\" "
           "WindowText=\"$not resolved\" FontSize=\"12\" EditTextColorRO=\"#ff0000\" "
           "EditBkgndColorRO=\"#00ff00\" EditBkgndColorDisable=\"COLOR_WINDOW\" Align=\"fixed\" "
           "Left=\"10\" Top=\"10\" Width=\"120\" Height=\"30\"/>",
           300, false, true);
    ASSERT_EQ(1, s.result) << s.host.root.GetError().code;
    XSkinWindow* w = s.control();
    HWND edit = w->GetWindow();
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(1, w->IsOwned());
    EXPECT_EQ(s.host.m_hWnd, GetParent(edit));
    EXPECT_EQ(static_cast<LONG_PTR>(ID_W), GetWindowLongPtrW(edit, GWLP_ID));
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & WS_VISIBLE);
    EXPECT_STREQ(L"$not resolved", w->GetText());
    ASSERT_NE(nullptr, w->GetTextObject());
    EXPECT_EQ(reinterpret_cast<LRESULT>(w->GetTextObject()->GetFont()),
              SendMessageW(edit, WM_GETFONT, 0, 0));
    EXPECT_EQ((RECT{10, 10, 130, 40}), s.Place(edit));

    // read-only: WM_CTLCOLORSTATIC while enabled
    const ColourAnswer readOnly = Ask(s.host, WM_CTLCOLORSTATIC, edit);
    EXPECT_NE(0, readOnly.brush);
    EXPECT_EQ(RGB(0, 255, 0), readOnly.background);
    EXPECT_EQ(RGB(255, 0, 0), readOnly.text);
    // and the edit paints itself with them
    SetWindowTextW(edit, L"");
    UpdateWindow(edit);
    HDC dc = GetDC(edit);
    const COLORREF painted = GetPixel(dc, 60, 15);
    ReleaseDC(edit, dc);
    EXPECT_EQ(RGB(0, 255, 0), painted);

    // disabled: the system colour resolved when asked, the text colour left alone
    w->Enable(0);
    EXPECT_FALSE(IsWindowEnabled(edit));
    const ColourAnswer disabled = Ask(s.host, WM_CTLCOLORSTATIC, edit);
    EXPECT_NE(0, disabled.brush);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), disabled.background);
    EXPECT_EQ(RGB(4, 5, 6), disabled.text);
    // another child's colour message is not the skin's
    const ColourAnswer other = Ask(s.host, WM_CTLCOLORSTATIC, s.edit);
    EXPECT_NE(disabled.brush, other.brush);
    EXPECT_NE(readOnly.brush, other.brush);
}

TEST(XSkinWindowTest, ATextColourAloneAnswersWithANullBrush)
{
    Skin s("<Window ID=\"ID_W\" WindowClass=\"EDIT\" EditTextColor=\"#ff0000\" Align=\"fixed\" "
           "Width=\"100\" Height=\"20\"/>");
    ASSERT_EQ(1, s.result);
    HWND edit = s.control()->GetWindow();
    EXPECT_EQ(WS_CHILD | WS_VISIBLE,
              static_cast<DWORD>(GetWindowLongW(edit, GWL_STYLE)) & (WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(nullptr, s.control()->GetTextObject()) << "no text attribute, no font sent";
    const ColourAnswer a = Ask(s.host, WM_CTLCOLOREDIT, edit);
    EXPECT_EQ(0, a.brush);
    EXPECT_EQ(RGB(255, 0, 0), a.text);
    EXPECT_EQ(RGB(1, 2, 3), a.background);
    // the skin goes, the created window with it; the host keeps a working procedure
    s.host.root.Reset();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_TRUE(IsWindow(s.edit)) << "a registered window stays the host's";
    EXPECT_EQ(0, SendMessageW(s.host, WM_NULL, 0, 0));
}

TEST(XSkinWindowTest, LoadErrors)
{
    const skintest::LoadErrorCase cases[] = {
        {"<Window Align=\"fixed\"/>", XSKIN_ERR_NO_WINDOWHANDLE, L"", L""},
        {"<Window Align=\"fixed\" WindowHandle=\"NOPE\"/>", XSKIN_ERR_ID_NOT_FOUND,
         L"WindowHandle", L"NOPE"},
        {"<Window Align=\"fixed\" WindowClass=\"NoSuchClass\"/>", XSKIN_ERR_CREATE_WINDOW, L"",
         L""},
    };
    skintest::ExpectLoadErrors<Skin>(cases);
}

} // namespace
