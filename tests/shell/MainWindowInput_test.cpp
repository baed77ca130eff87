// The program's keys and menus as a user meets them: keys typed with SendInput reach the
// window through the custom keys and the accelerator table, the context menu opens from
// the keyboard and its chosen item acts, and full screen hides the resting cursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Presses and releases the key with the modifiers held around it.
void Type(WORD key, std::initializer_list<WORD> modifiers = {})
{
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD m : modifiers)
        add(m, false);
    add(key, false);
    add(key, true);
    for (auto m = modifiers.end(); m != modifiers.begin();)
        add(*--m, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool IsFullScreen(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) && rect.left == 0 && rect.top == 0 &&
           rect.right == GetSystemMetrics(SM_CXSCREEN) && rect.bottom == GetSystemMetrics(SM_CYSCREEN);
}

// Starts the program of the copy and gives its window the keyboard.
HWND StartFocused(Program& program, const ReleaseCopy& copy)
{
    if (!program.Start(copy))
        return nullptr;
    HWND window = program.WaitMainWindow();
    if (!window)
        return nullptr;
    SetForegroundWindow(window);
    WaitFor([&] { return GetForegroundWindow() == window; });
    return window;
}

const char kNormalWindow[] = "maximizeStatus=0\r\nwnd_l=100\r\nwnd_t=80\r\nwnd_r=700\r\nwnd_b=580\r\n";

} // namespace

TEST(MainWindowInput, KeysToggleFullScreenAndXEndsWithTheModeSaved)
{
    ReleaseCopy copy;
    copy.Settings(kNormalWindow);
    Program program;
    HWND window = StartFocused(program, copy);
    ASSERT_NE(nullptr, window);
    ASSERT_FALSE(IsFullScreen(window));

    Type('N');
    EXPECT_TRUE(WaitFor([&] { return IsFullScreen(window); })) << "N: full screen";
    Type(VK_F11);
    EXPECT_TRUE(WaitFor([&] { return !IsFullScreen(window); })) << "F11: back";
    Type(VK_RETURN, {VK_MENU});
    EXPECT_TRUE(WaitFor([&] { return IsFullScreen(window); })) << "Alt+Enter: full screen";

    Type('X');
    EXPECT_EQ(0, program.WaitExit());
    EXPECT_EQ(1, copy.Setting(L"maximizeStatus"));
}

TEST(MainWindowInput, ACustomKeyWinsOverTheAccelerator)
{
    ReleaseCopy copy;
    // Ctrl+O (0x200 | 'O') runs full screen instead of the open dialog of the table.
    copy.Settings(std::string(kNormalWindow) +
                  "CustomKey_Enable_00=1\r\nCustomKey_Key_00=591\r\nCustomKey_Cmd_00=CMD_FULLSCREEN\r\n");
    Program program;
    HWND window = StartFocused(program, copy);
    ASSERT_NE(nullptr, window);
    Type('O', {VK_CONTROL});
    EXPECT_TRUE(WaitFor([&] { return IsFullScreen(window); }));
    EXPECT_TRUE(program.Windows(L"#32770").empty()) << "no open dialog";
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, ShiftF10OpensTheContextMenuAndTheChosenItemActs)
{
    ReleaseCopy copy;
    copy.Settings(kNormalWindow);
    Program program;
    HWND window = StartFocused(program, copy);
    ASSERT_NE(nullptr, window);
    Type(VK_F10, {VK_SHIFT});
    HWND menu = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<HWND> menus = program.Windows(L"#32768");
        menu = menus.empty() ? nullptr : menus[0];
        return menu != nullptr;
    }));
    // It opens at the centre of the window.
    RECT windowRect = {}, menuRect = {};
    GetWindowRect(window, &windowRect);
    GetWindowRect(menu, &menuRect);
    EXPECT_EQ((windowRect.left + windowRect.right) / 2, menuRect.left);
    EXPECT_EQ((windowRect.top + windowRect.bottom) / 2, menuRect.top);
    // Up from no selection selects the last item, "Exit".
    Type(VK_UP);
    Type(VK_RETURN);
    EXPECT_EQ(0, program.WaitExit());
}

TEST(MainWindowInput, FullScreenHidesTheRestingCursor)
{
    ReleaseCopy copy;
    copy.Settings("maximizeStatus=1\r\n");
    Program program;
    HWND window = StartFocused(program, copy);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitFor([&] { return IsFullScreen(window); }));
    auto showing = [] {
        CURSORINFO info = {};
        info.cbSize = sizeof(info);
        GetCursorInfo(&info);
        return (info.flags & CURSOR_SHOWING) != 0;
    };
    SetCursorPos(300, 300);
    INPUT move = {};
    move.type = INPUT_MOUSE;
    move.mi.dx = 5;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof(move));
    const DWORD moved = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return !showing(); }, 8000)) << "the cursor never hid";
    const DWORD hidden = GetTickCount() - moved;
    EXPECT_GE(hidden, 1900u);
    EXPECT_LE(hidden, 4500u);
    // A move shows it again.
    SendInput(1, &move, sizeof(move));
    EXPECT_TRUE(WaitFor([&] { return showing(); }));
    EXPECT_EQ(0, program.Close(window));
}
