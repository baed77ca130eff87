// Window snapping in the main window: the real program dragged by the real mouse next to
// another window snaps onto its edge, before and after a skin reload (Ctrl+F5); in the
// window itself the snapper, the skin reload and the detach in every order leave the
// window answering with its skin.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/resource.h"
#include "tests/foundation/TestWindows.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

void SendMouse(DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

void TypeCtrlF5()
{
    INPUT inputs[4] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = VK_F5;
    inputs[2].ki.wVk = VK_F5;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, inputs, sizeof(INPUT));
}

RECT RectOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

std::string Show(const RECT& r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

// The window's thread runs its move or size loop.
bool InMoveLoop(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
           (info.flags & GUI_INMOVESIZE);
}

// Drags the window by a point of its body (a page that fits: the body drags the window)
// by dx pixels to the right with the real mouse, in steps, and releases it once the move
// loop has seen every step. false when no move loop began or it did not end.
bool DragBy(HWND window, int dx)
{
    const RECT rect = RectOf(window);
    const int x = (rect.left + rect.right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    SetForegroundWindow(window);
    WaitFor([&] { return GetForegroundWindow() == window; });
    SetCursorPos(x, y);
    SendMouse(MOUSEEVENTF_MOVE);
    WaitFor([] { return false; }, 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    if (!WaitFor([&] { return InMoveLoop(window); }, 10000)) {
        SendMouse(MOUSEEVENTF_LEFTUP);
        return false;
    }
    const int step = dx > 0 ? 10 : -10;
    for (int moved = step; moved * step < dx * step; moved += step) {
        SetCursorPos(x + moved, y);
        SendMouse(MOUSEEVENTF_MOVE);
        WaitFor([] { return false; }, 20);
    }
    SetCursorPos(x + dx, y);
    SendMouse(MOUSEEVENTF_MOVE);
    WaitFor([] { return false; }, 50);
    SendMouse(MOUSEEVENTF_LEFTUP);
    return WaitFor([&] { return !InMoveLoop(window); }, 10000);
}

std::string Edges(HWND window)
{
    return Show(RectOf(window));
}

} // namespace

TEST(MainWindowSnap, DraggedNextToAnotherWindowItSnapsOntoItsEdge)
{
    ReleaseCopy copy;
    copy.Settings("bUseSnap=1\r\nwnd_l=100\r\nwnd_t=100\r\nwnd_r=500\r\nwnd_b=400\r\n"
                  "maximizeStatus=0\r\nbLeftClick2PageTurn=0\r\n");
    // The neighbour: a visible top-level window of this process, 100 px right of the
    // program's window.
    WindowHolder neighbour(CreateTestWindow(600, 160, 300, 300, nullptr, WS_POPUP));
    ASSERT_TRUE(neighbour.get());
    ShowWindow(neighbour.get(), SW_SHOWNOACTIVATE);

    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return RectOf(window).left == 100 && RectOf(window).right == 500; }))
        << Show(RectOf(window));

    // 92 px to the right: the right edge would stop 8 px before the neighbour's left edge.
    ASSERT_TRUE(DragBy(window, 92)) << Edges(window);
    EXPECT_EQ(600, RectOf(window).right) << Edges(window);
    EXPECT_EQ(100, RectOf(window).top) << "the height stays";
    EXPECT_EQ(400, RectOf(window).right - RectOf(window).left) << "the size stays";

    // Away from it (more than the distance): the window follows the mouse again.
    ASSERT_TRUE(DragBy(window, -60)) << Edges(window);
    EXPECT_EQ(540, RectOf(window).right) << Edges(window);

    // After a skin reload (its keys reach the window before the drag's press) the window
    // still snaps.
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    TypeCtrlF5();
    ASSERT_TRUE(DragBy(window, 50)) << Edges(window);
    EXPECT_EQ(600, RectOf(window).right) << Edges(window);

    EXPECT_EQ(0, program.Close(window));
}

// The snapper, a skin reload (whose skin root leaves the window's chain and comes back) and
// the detach come in every order: the window always answers through its skin, and the
// snapper is attached exactly when the last step left it so.
TEST(MainWindowSnap, SnapperSkinReloadAndDetachInEveryOrder)
{
    LiveWindow live;
    g_settings.bUseSnap = 1;
    ASSERT_TRUE(live.Open());
    HWND window = live.window.m_hWnd;
    EXPECT_EQ(window, live.window.GetSnapper().GetWindow()) << "attached at creation";

    // A point of the title bar and the window's answer there.
    const RECT rect = RectOf(window);
    const LPARAM caption = MAKELPARAM(rect.left + 200, rect.top + 10);
    const LRESULT answer = SendMessageW(window, WM_NCHITTEST, 0, caption);
    ASSERT_NE(0, answer);

    // The skin root leaves while the snapper stays in front of it, and comes back.
    live.window.GetSkinRoot().Reset();
    SendMessageW(window, WM_NCHITTEST, 0, caption);
    EXPECT_EQ(&live.window.GetSnapper(), XWindowSnapper::FromWindow(window));
    live.window.ReloadSkin();
    EXPECT_EQ(answer, SendMessageW(window, WM_NCHITTEST, 0, caption));

    enum Step { Attach, Detach, Reload };
    std::vector<Step> steps = {Attach, Detach, Reload};
    do {
        bool attached = live.window.GetSnapper().GetWindow() != nullptr;
        for (Step step : steps) {
            switch (step) {
            case Attach:
                live.window.AttachSnapper();
                attached = true;
                break;
            case Detach:
                live.window.DetachSnapper();
                attached = false;
                break;
            case Reload:
                // The reload attaches the snapper again exactly when the setting is on.
                g_settings.bUseSnap = attached ? 1 : 0;
                SendMessageW(window, WM_COMMAND, CMD_RELOAD_SKIN, 0);
                break;
            }
            EXPECT_EQ(answer, SendMessageW(window, WM_NCHITTEST, 0, caption)) << step;
            EXPECT_EQ(attached ? window : nullptr, live.window.GetSnapper().GetWindow()) << step;
            EXPECT_EQ(attached, XWindowSnapper::FromWindow(window) == &live.window.GetSnapper());
        }
    } while (std::next_permutation(steps.begin(), steps.end()));
    live.window.AttachSnapper();
    EXPECT_EQ(window, live.window.GetSnapper().GetWindow());
    // Destroyed while attached: the window lets go of the snapper.
    live.window.DestroyWindow();
    EXPECT_EQ(nullptr, live.window.GetSnapper().GetWindow());
    EXPECT_EQ(nullptr, XWindowSnapper::FromWindow(window));
}
