// Buttons and check boxes in a loaded skin: frames by state, clicks that fire and clicks
// that do not, right and middle commands, linked hover, alpha hit areas, sizes from the
// image strip, state strips, radio groups and menu buttons with their popup menus.
#include "skin/XSkinButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/XSkinCheckBox.h"
#include "skin/XSkinStatic.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_A = 1001, ID_B = 1002, ID_C = 1003, ID_BASE = 1004;
const UINT CMD_A = 40001, CMD_R = 40002, CMD_M = 40003, CMD_B = 40004, CMD_C = 40005;
const UINT CMD_MENU1 = 40011, CMD_MENU2 = 40012, CMD_ITEM = 40020;

HWND g_menuHost = nullptr; // for the thread timer that presses Esc

const COLORREF kStrip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
const COLORREF kOther[4] = {RGB(250, 250, 0), RGB(0, 250, 250), RGB(250, 0, 250), RGB(30, 30, 30)};

// A host at (100, 100) of the screen with the body loaded; the images of the tests written.
class Skin
{
public:
    explicit Skin(const std::string& body, int width = 200, int height = 100)
    {
        skin.Strip(L"button.png", 30, 30, kStrip);
        skin.Strip(L"other.png", 30, 30, kOther);
        skin.Strip(L"tall.png", 20, 40, kOther);
        XBitmap half;
        // the left half of every frame is fully transparent
        half.Create(120, 30, 32);
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 120; x++)
                half.SetPixel(x, y, (x % 30) < 15 ? 0 : (0xFF000000 | kStrip[x / 30]));
        skin.Png(L"half.png", half);
        skin.Text(L"skin.xml", SkinXml("", body));
        host.Open(100, 100, width, height);
        result = host.Load(skin.Path(), L"skin.xml", [](XSkinRoot& root) {
            const struct
            {
                const wchar_t* name;
                UINT id;
            } names[] = {{L"ID_A", ID_A},         {L"ID_B", ID_B},         {L"ID_C", ID_C},
                         {L"ID_BASE", ID_BASE},   {L"CMD_A", CMD_A},       {L"CMD_R", CMD_R},
                         {L"CMD_M", CMD_M},       {L"CMD_B", CMD_B},       {L"CMD_C", CMD_C},
                         {L"CMD_MENU1", CMD_MENU1}, {L"CMD_MENU2", CMD_MENU2}};
            for (const auto& n : names)
                root.AddId(n.name, n.id);
        });
        skintest::Pump();
        host.log.clear();
    }
    XSkinRoot& root() { return host.root; }
    XSkinButton* button(UINT id) { return dynamic_cast<XSkinButton*>(host.root.GetControl(id)); }
    XSkinCheckBox* check(UINT id) { return dynamic_cast<XSkinCheckBox*>(host.root.GetControl(id)); }
    // The commands the host received so far (after pumping the root's work).
    std::vector<UINT> Commands()
    {
        skintest::Pump();
        std::vector<UINT> out;
        for (const skintest::HostMessage& m : host.Received(WM_COMMAND))
            out.push_back(static_cast<UINT>(m.wParam));
        host.log.clear();
        return out;
    }
    void Click(int x, int y)
    {
        root().OnMouseMove(x, y);
        root().OnLButtonDown(x, y);
        root().OnLButtonUp(x, y);
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
};

TEST(XSkinButtonTest, FramesFollowHoverPressAndEnable)
{
    Skin s("<Button ID=\"ID_A\" Command=\"CMD_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
           "Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    XSkinButton* b = s.button(ID_A);
    EXPECT_EQ(kStrip[0], PixelAt(s.root(), 20, 20));
    s.root().OnMouseMove(20, 20);
    EXPECT_EQ(1, b->GetFrame());
    EXPECT_EQ(kStrip[1], PixelAt(s.root(), 20, 20));
    s.root().OnLButtonDown(20, 20);
    EXPECT_EQ(kStrip[2], PixelAt(s.root(), 20, 20));
    s.root().OnLButtonUp(20, 20);
    EXPECT_EQ(kStrip[1], PixelAt(s.root(), 20, 20));
    EXPECT_EQ(std::vector<UINT>{CMD_A}, s.Commands());
    b->Enable(0);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kStrip[3], PixelAt(s.root(), 20, 20));
    s.root().OnMouseMove(21, 20);
    EXPECT_EQ(3, b->GetFrame()) << "a disabled button ignores the mouse";
    b->Enable(1);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kStrip[0], PixelAt(s.root(), 20, 20));
}

TEST(XSkinButtonTest, PressLeaveReenterReleaseFiresNothing)
{
    Skin s("<Button ID=\"ID_A\" Command=\"CMD_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
           "Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    s.root().OnMouseMove(20, 20);
    s.root().OnLButtonDown(20, 20);
    s.root().OnMouseMove(150, 80); // out: the press is cancelled
    EXPECT_EQ(0, s.button(ID_A)->GetFrame());
    s.root().OnMouseMove(20, 20); // back in
    EXPECT_EQ(1, s.button(ID_A)->GetFrame()) << "hovered, not pressed";
    s.root().OnLButtonUp(20, 20);
    EXPECT_TRUE(s.Commands().empty());

    // a button without a command sends its ID
    Skin idOnly("<Button ID=\"ID_B\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"button.png\"/>");
    idOnly.Click(20, 20);
    EXPECT_EQ(std::vector<UINT>{ID_B}, idOnly.Commands());
}

TEST(XSkinButtonTest, RightAndMiddleButtonsNeedTheirCommands)
{
    Skin s("<Button ID=\"ID_A\" Command=\"CMD_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
           "Image=\"button.png\"/>"
           "<Button ID=\"ID_B\" Command=\"CMD_A\" CommandR=\"CMD_R\" CommandM=\"CMD_M\" "
           "Align=\"fixed\" Left=\"50\" Top=\"10\" Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    s.root().OnMouseMove(20, 20);
    EXPECT_EQ(0, s.root().OnRButtonDown(20, 20));
    EXPECT_EQ(1, s.button(ID_A)->GetFrame()) << "not pressed";
    s.root().OnRButtonUp(20, 20);
    EXPECT_TRUE(s.Commands().empty());

    s.root().OnMouseMove(60, 20);
    EXPECT_EQ(1, s.root().OnRButtonDown(60, 20));
    EXPECT_EQ(2, s.button(ID_B)->GetFrame());
    s.root().OnRButtonUp(60, 20);
    EXPECT_EQ(1, s.root().OnMButtonDown(60, 20));
    s.root().OnMButtonUp(60, 20);
    EXPECT_EQ((std::vector<UINT>{CMD_R, CMD_M}), s.Commands());
}

TEST(XSkinButtonTest, LinkedButtonsHoverTogetherWithoutRecursion)
{
    Skin s("<Button ID=\"ID_A\" Link=\"ID_B\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
           "Image=\"button.png\"/>"
           "<Button ID=\"ID_B\" Link=\"ID_A\" Align=\"fixed\" Left=\"50\" Top=\"10\" "
           "Image=\"other.png\"/>");
    ASSERT_EQ(1, s.result);
    for (int x : {20, 60}) {
        SCOPED_TRACE(x);
        s.root().OnMouseMove(x, 20);
        EXPECT_EQ(1, s.button(ID_A)->GetFrame());
        EXPECT_EQ(1, s.button(ID_B)->GetFrame());
        EXPECT_EQ(kStrip[1], PixelAt(s.root(), 20, 20));
        EXPECT_EQ(kOther[1], PixelAt(s.root(), 60, 20));
        s.root().OnMouseMove(150, 80);
        EXPECT_EQ(0, s.button(ID_A)->GetFrame());
        EXPECT_EQ(0, s.button(ID_B)->GetFrame());
        EXPECT_EQ(kOther[0], PixelAt(s.root(), 60, 20));
    }
    // the partner shows hovered, never pressed
    s.root().OnMouseMove(20, 20);
    s.root().OnLButtonDown(20, 20);
    EXPECT_EQ(2, s.button(ID_A)->GetFrame());
    EXPECT_EQ(1, s.button(ID_B)->GetFrame());
}

TEST(XSkinButtonTest, AlphaRegionLetsTransparentPixelsThrough)
{
    Skin s("<Static ID=\"ID_BASE\" Align=\"client\" NcHitTest=\"HTCAPTION\"/>"
           "<Button ID=\"ID_A\" Command=\"CMD_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
           "Image=\"half.png\" UseAlphaRegion=\"true\"/>"
           "<Button ID=\"ID_B\" Align=\"fixed\" Left=\"50\" Top=\"10\" Image=\"half.png\"/>");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(s.root().GetControl(ID_BASE), s.root().FindChildAt(POINT{15, 20}));
    EXPECT_EQ(s.root().GetControl(ID_A), s.root().FindChildAt(POINT{35, 20}));
    EXPECT_EQ(s.root().GetControl(ID_B), s.root().FindChildAt(POINT{55, 20})) << "without it";
    EXPECT_EQ(HTCAPTION, s.root().OnNcHitTest(100 + 15, 100 + 20));
    EXPECT_EQ(0, s.root().OnNcHitTest(100 + 35, 100 + 20));
}

TEST(XSkinButtonTest, SizeComesFromOneFrameOfTheStrip)
{
    Skin s("<Button ID=\"ID_A\" Align=\"fixed\" Image=\"button.png\"/>"
           "<Button ID=\"ID_B\" Align=\"top\" Image=\"button.png\"/>"
           "<Button ID=\"ID_C\" Align=\"fixed\" Left=\"100\" Width=\"50\" Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    const RECT& a = s.button(ID_A)->GetRect();
    EXPECT_EQ(30, a.right - a.left);
    EXPECT_EQ(30, a.bottom - a.top);
    const RECT& b = s.button(ID_B)->GetRect();
    EXPECT_EQ(200, b.right - b.left) << "docked at the top: the layout's width";
    EXPECT_EQ(30, b.bottom - b.top);
    EXPECT_EQ(50, s.button(ID_C)->GetRect().right - s.button(ID_C)->GetRect().left);
}

TEST(XSkinButtonTest, StateStripsSwitchLooks)
{
    Skin s("<Button ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"button.png\" "
           "Image2=\"other.png\"/>"
           "<Button ID=\"ID_B\" Align=\"fixed\" Left=\"100\" Top=\"10\" Image=\"button.png\" "
           "Image2=\"tall.png\"/>");
    ASSERT_EQ(1, s.result);
    XSkinButton* a = s.button(ID_A);
    EXPECT_EQ(0, a->SetState(2)) << "no Image3";
    EXPECT_EQ(0, a->SetState(4));
    EXPECT_EQ(1, a->SetState(0));
    EXPECT_TRUE(s.root().GetDirtyRects().IsEmpty()) << "the current strip: nothing redrawn";
    EXPECT_EQ(1, a->SetState(1));
    EXPECT_EQ(1, a->GetState());
    s.root().ProcessInvalidate();
    EXPECT_EQ(kOther[0], PixelAt(s.root(), 20, 20));

    // a strip of another size resizes the button at the next layout
    XSkinButton* b = s.button(ID_B);
    EXPECT_EQ(1, b->SetState(1));
    EXPECT_EQ(20, b->GetAlignInfo()->width);
    EXPECT_EQ(40, b->GetAlignInfo()->height);
    s.root().SetSize(200, 100);
    EXPECT_EQ(20, b->GetRect().right - b->GetRect().left);
    EXPECT_EQ(40, b->GetRect().bottom - b->GetRect().top);
}

TEST(XSkinButtonTest, CheckBoxesToggleAndRadioGroupsKeepOneOn)
{
    Skin s("<CheckBox ID=\"ID_A\" Command=\"CMD_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
           "ImageOff=\"button.png\" ImageOn=\"other.png\" RadioGroup=\"g\"/>"
           "<CheckBox ID=\"ID_B\" Command=\"CMD_B\" Align=\"fixed\" Left=\"50\" Top=\"10\" "
           "ImageOff=\"button.png\" ImageOn=\"other.png\" RadioGroup=\"g\"/>"
           "<CheckBox ID=\"ID_C\" Command=\"CMD_C\" Align=\"fixed\" Left=\"90\" Top=\"10\" "
           "ImageOff=\"button.png\" ImageOn=\"other.png\" RadioGroup=\"g\"/>"
           "<CheckBox ID=\"ID_BASE\" Align=\"fixed\" Left=\"10\" Top=\"50\" Width=\"60\" "
           "Height=\"40\" ImageOff=\"button.png\" ImageOn=\"other.png\" Text=\"caption\"/>",
           200, 100);
    ASSERT_EQ(1, s.result);
    auto states = [&]() {
        return std::vector<int>{s.check(ID_A)->GetState(), s.check(ID_B)->GetState(),
                                s.check(ID_C)->GetState()};
    };
    s.Click(60, 20);
    EXPECT_EQ((std::vector<int>{0, 1, 0}), states());
    EXPECT_EQ(std::vector<UINT>{CMD_B}, s.Commands());
    s.Click(20, 20);
    EXPECT_EQ((std::vector<int>{1, 0, 0}), states());
    EXPECT_EQ(std::vector<UINT>{CMD_A}, s.Commands());
    s.Click(20, 20);
    EXPECT_EQ((std::vector<int>{1, 0, 0}), states()) << "a radio button stays on";
    EXPECT_TRUE(s.Commands().empty());
    EXPECT_EQ(1, s.check(ID_A)->GetFrame()) << "and does not stay pressed";
    s.root().ProcessInvalidate();
    EXPECT_EQ(kOther[1], PixelAt(s.root(), 20, 20)) << "the on strip, hovered";

    // SetState sends nothing; a check box without command or ID never toggles by clicking
    EXPECT_EQ(1, s.check(ID_C)->SetState(1));
    EXPECT_TRUE(s.Commands().empty());
    XSkinCheckBox* plain = s.check(ID_BASE);
    EXPECT_EQ(30 + 0, plain->GetAlignInfo()->textMargin.left) << "the caption starts after the box";
    s.Click(20, 70);
    EXPECT_EQ(1, plain->GetState()) << "toggled, sending its ID";
    EXPECT_EQ(std::vector<UINT>{ID_BASE}, s.Commands());
    s.Click(20, 70);
    EXPECT_EQ(0, plain->GetState());
}

TEST(XSkinButtonTest, CheckBoxImageAlign)
{
    Skin s("<CheckBox ID=\"ID_A\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"60\" "
           "ImageOff=\"button.png\" ImageOn=\"other.png\"/>"
           "<CheckBox ID=\"ID_B\" Align=\"fixed\" Left=\"50\" Top=\"0\" Width=\"40\" Height=\"60\" "
           "ImageOff=\"button.png\" ImageOn=\"other.png\" ImageAlign=\"lefttop\"/>");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(0u, PixelAt(s.root(), 5, 5)) << "centred vertically: nothing at the top";
    EXPECT_EQ(kStrip[0], PixelAt(s.root(), 5, 16));
    EXPECT_EQ(kStrip[0], PixelAt(s.root(), 5, 44));
    EXPECT_EQ(kStrip[0], PixelAt(s.root(), 55, 5)) << "lefttop";
    EXPECT_EQ(0u, PixelAt(s.root(), 55, 40));
}

// Moves the real cursor to the client point of the host at (100, 100) of the screen and
// clicks there, as the host's messages carry it.
void ClickWithCursor(HWND host, int x, int y)
{
    SetCursorPos(100 + x, 100 + y);
    SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(host, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Menu buttons: the command reaches the host synchronously; while a menu is open, moving
// over the other menu button closes it and opens the other one. The test steers with the
// real cursor from the menus' idle notices and closes the last menu with Esc.
TEST(XSkinButtonTest, MenuButtonsSwitchTheirMenus)
{
    Skin s("<Button ID=\"ID_A\" Command=\"CMD_MENU1\" MenuButton=\"true\" Align=\"fixed\" Left=\"10\" "
           "Top=\"10\" Image=\"button.png\"/>"
           "<Button ID=\"ID_B\" Command=\"CMD_MENU2\" MenuButton=\"true\" Align=\"fixed\" Left=\"50\" "
           "Top=\"10\" Image=\"button.png\"/>"
           "<Button ID=\"ID_C\" Command=\"CMD_A\" Align=\"fixed\" Left=\"90\" Top=\"10\" "
           "Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    s.host.ShowWindow(SW_SHOW);
    s.host.UpdateWindow();

    struct Opened
    {
        UINT command;
        bool insideClick;
        UINT chosen;
    };
    std::vector<Opened> opened;
    int idleCount = 0;
    s.host.onCommand = [&](UINT command) {
        if (command != CMD_MENU1 && command != CMD_MENU2)
            return;
        const bool inside = !s.host.log.empty() && s.host.log.back().insideInput;
        HMENU bar = CreateMenu();
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, CMD_ITEM, L"item");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"menu");
        const UINT id = command == CMD_MENU1 ? ID_A : ID_B;
        const UINT chosen = s.root().TrackButtonMenu(id, s.host, bar, popup);
        opened.push_back(Opened{command, inside, chosen});
        EXPECT_FALSE(IsMenu(bar)) << "destroyed by the root";
    };
    s.host.onEnterIdle = [&](WPARAM kind) {
        if (kind != MSGF_MENU)
            return;
        idleCount++;
        if (opened.empty() && idleCount == 1) {
            // the first menu is up: move over the other menu button and let the timer see it
            SetCursorPos(100 + 60, 100 + 20);
        } else if (opened.size() == 1) {
            // the second menu is up: close it with Esc
            PostMessageW(s.host, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    };
    // a watchdog that ends any menu still open after 5 s
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });

    ClickWithCursor(s.host, 20, 20);
    ASSERT_EQ(1u, opened.size()) << "the first menu was tracked inside the click";
    EXPECT_TRUE(opened[0].insideClick) << "sent, not posted";
    EXPECT_EQ(0u, opened[0].chosen) << "closed by the move to the other button";
    EXPECT_EQ(0, s.button(ID_A)->GetFrame()) << "back to normal after the host's handler";

    // the root opens the other button's menu from its queue
    const DWORD start = GetTickCount();
    while (opened.size() < 2 && GetTickCount() - start < 6000) {
        skintest::Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    KillTimer(nullptr, watchdog);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(CMD_MENU2, opened[1].command);
    EXPECT_EQ(0u, opened[1].chosen) << "Esc chooses nothing";
    EXPECT_EQ(0, s.button(ID_B)->IsPressed());
    skintest::Pump();
    s.host.ShowWindow(SW_HIDE);
}

TEST(XSkinButtonTest, MenuTimerIgnoresButtonsThatAreNoMenuButtons)
{
    Skin s("<Button ID=\"ID_A\" Command=\"CMD_MENU1\" MenuButton=\"true\" Align=\"fixed\" Left=\"10\" "
           "Top=\"10\" Image=\"button.png\"/>"
           "<Button ID=\"ID_C\" Command=\"CMD_A\" Align=\"fixed\" Left=\"90\" Top=\"10\" "
           "Image=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    s.host.ShowWindow(SW_SHOW);
    s.host.UpdateWindow();
    g_menuHost = s.host;
    int menus = 0;
    UINT chosen = 1;
    DWORD openFor = 0;
    s.host.onCommand = [&](UINT command) {
        if (command != CMD_MENU1)
            return;
        menus++;
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, CMD_ITEM, L"item");
        const DWORD opened = GetTickCount();
        chosen = s.root().TrackButtonMenu(ID_A, s.host, nullptr, popup);
        openFor = GetTickCount() - opened;
        DestroyMenu(popup);
    };
    // over a plain button the menu stays open through several ticks of the 50 ms timer
    // until Esc, 300 ms later
    UINT_PTR esc = 0;
    s.host.onEnterIdle = [&](WPARAM kind) {
        if (kind != MSGF_MENU || esc)
            return;
        SetCursorPos(100 + 100, 100 + 20);
        esc = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
            PostMessageW(g_menuHost, WM_KEYDOWN, VK_ESCAPE, 0);
        });
    };
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    ClickWithCursor(s.host, 20, 20);
    KillTimer(nullptr, esc);
    KillTimer(nullptr, watchdog);
    EXPECT_EQ(1, menus);
    EXPECT_EQ(0u, chosen);
    EXPECT_GE(openFor, 250u) << "not closed by the timer";
    skintest::Pump();
    EXPECT_EQ(1, menus) << "no other menu opened";
    EXPECT_EQ(std::vector<UINT>{CMD_MENU1}, s.Commands()) << "the menu button's own, sent";
    s.host.ShowWindow(SW_HIDE);
}

} // namespace
