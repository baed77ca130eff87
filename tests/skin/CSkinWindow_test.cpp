// A skin inside a dialog the test makes: a skin button's click reaches the dialog as
// WM_COMMAND (command, 0) after the two posted hops, a skin that fails leaves an empty
// child, "WindowSize" sizes the child, and a wheel that no control uses goes on to the
// dialog.
#include "skin/CSkinWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/foundation/TestWindows.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::SkinFolder;
using skintest::SkinXml;

const UINT CMD_A = 40001;

// What the dialog received.
struct DialogLog
{
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    int wheels = 0;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    DialogLog* log = reinterpret_cast<DialogLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!log)
        return FALSE;
    if (message == WM_COMMAND) {
        log->commands.emplace_back(wParam, lParam);
        return TRUE;
    }
    if (message == WM_MOUSEWHEEL) {
        log->wheels++;
        return TRUE;
    }
    return FALSE;
}

class DialogWithSkin
{
public:
    explicit DialogWithSkin(const std::string& skinXml)
    {
        const COLORREF strip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                   RGB(90, 90, 90)};
        skin.Strip(L"button.png", 30, 30, strip);
        skin.Text(L"skin.xml", skinXml);
        HWND d = CreateTestDialog(L"dialog", DialogProc, reinterpret_cast<LPARAM>(&log));
        holder.reset(new WindowHolder(d));
        SetWindowPos(d, nullptr, 100, 100, 400, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        window.GetRoot().AddId(L"CMD_A", CMD_A);
        const RECT r = {10, 10, 310, 110};
        result = window.Create(d, r, skin.Path().c_str(), L"skin.xml");
    }
    HWND Dialog() const { return holder->get(); }

    SkinFolder skin;
    DialogLog log;
    std::unique_ptr<WindowHolder> holder;
    CSkinWindow window; // goes before the dialog
    int result = 0;
};

const char kButtonBody[] = "<Button Command=\"CMD_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
                           "Image=\"button.png\"/>";

TEST(CSkinWindowTest, ASkinButtonsCommandArrivesAtTheDialogAfterTwoPosts)
{
    DialogWithSkin d(SkinXml("", kButtonBody, "Color=\"#336699\""));
    ASSERT_EQ(1, d.result) << d.window.GetRoot().GetError().code;
    ASSERT_TRUE(d.window.IsWindow());
    EXPECT_EQ(d.Dialog(), d.window.GetParent());
    EXPECT_EQ(d.Dialog(), d.window.GetOwnerWindow());
    wchar_t className[64] = {};
    GetClassNameW(d.window, className, 64);
    EXPECT_STREQ(L"xskin_SkinWindow", className);
    RECT client;
    d.window.GetClientRect(&client);
    EXPECT_EQ(300, client.right);
    EXPECT_EQ(100, client.bottom);
    skintest::Pump();
    EXPECT_EQ(RGB(0x33, 0x66, 0x99), skintest::PixelAt(d.window.GetRoot(), 200, 80));

    SendMessageW(d.window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    SendMessageW(d.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageW(d.window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(d.log.commands.empty()) << "nothing arrives during the click";
    // first hop: the root's queue to the skin window
    MSG msg;
    while (PeekMessageW(&msg, d.window.GetRoot().GetHiddenWindow(), 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_TRUE(d.log.commands.empty());
    // second hop: the skin window's post to the dialog
    ASSERT_TRUE(PeekMessageW(&msg, d.window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(CMD_A, msg.wParam);
    DispatchMessageW(&msg);
    EXPECT_TRUE(d.log.commands.empty());
    skintest::Pump();
    ASSERT_EQ(1u, d.log.commands.size());
    EXPECT_EQ(CMD_A, d.log.commands[0].first);
    EXPECT_EQ(0, d.log.commands[0].second);
}

TEST(CSkinWindowTest, AFailedSkinLeavesAnEmptyChild)
{
    DialogWithSkin d("<XSkin><Head/><Body><Nonsense Align=\"client\"/></Body></XSkin>");
    EXPECT_EQ(0, d.result);
    EXPECT_EQ(XSKIN_ERR_WRONG_TAG, d.window.GetRoot().GetError().code);
    EXPECT_TRUE(d.window.IsWindow()) << "the child stays";
    EXPECT_EQ(nullptr, d.window.GetOwnerWindow());
    // painting the empty child does not fail
    d.window.Invalidate();
    d.window.UpdateWindow();
    skintest::Pump();
    RECT update;
    EXPECT_FALSE(GetUpdateRect(d.window, &update, FALSE)) << "its paint was validated";
}

TEST(CSkinWindowTest, WindowSizeResizesTheChild)
{
    DialogWithSkin d(SkinXml("<WindowSize Width=\"150\" Height=\"40\"/>", kButtonBody));
    ASSERT_EQ(1, d.result);
    RECT client;
    d.window.GetClientRect(&client);
    EXPECT_EQ(150, client.right);
    EXPECT_EQ(40, client.bottom);
    EXPECT_EQ(150, d.window.GetRoot().GetWidth());
    // the owner's layout resizes the child: the root follows
    d.window.SetWindowPos(nullptr, 0, 0, 220, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(220, d.window.GetRoot().GetWidth());
    EXPECT_EQ(60, d.window.GetRoot().GetHeight());
}

TEST(CSkinWindowTest, AWheelNoControlUsesGoesOnToTheDialog)
{
    DialogWithSkin d(SkinXml("", kButtonBody));
    ASSERT_EQ(1, d.result);
    POINT point = {200, 80}; // over no control
    ClientToScreen(d.window, &point);
    ASSERT_TRUE(SetCursorPos(point.x, point.y));
    POINT cursor;
    GetCursorPos(&cursor);
    ASSERT_EQ(point.x, cursor.x) << "the test display moves the cursor";
    SendMessageW(d.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(point.x, point.y));
    EXPECT_EQ(1, d.log.wheels) << "default processing hands it to the parent";
}

} // namespace
