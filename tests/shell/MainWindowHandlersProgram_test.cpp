// The command handlers as a user meets them in the program: an animated GIF plays and the
// animation keys step and pause it; a bookmark survives a restart; the sort commands
// reorder the list; a new instance opens the page and switches single-instance mode off.
// Checked by screen pixels, the title and the stored settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "data/resource.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Fitted pages, the window at a known place.
const char kViewSettings[] = "nStretchModeN=1\r\nnStretchModeA=1\r\nclrBkgnd=2105376\r\n"
                             "wnd_l=60\r\nwnd_t=40\r\nwnd_r=860\r\nwnd_b=640\r\n";
// The middle of the canvas (window coordinates of the 800 x 600 window).
constexpr int kMidX = 400;
constexpr int kMidY = 290;

// Waits until the middle of the canvas has shown the colour without a break for 600 ms:
// longer than six frames of a playing animation, so only a still or paused page passes.
bool HoldsColour(HWND window, COLORREF colour)
{
    DWORD since = 0;
    return WaitFor([&] {
        if (!Near(ScreenPixel(window, kMidX, kMidY), colour)) {
            since = 0;
            return false;
        }
        if (!since)
            since = GetTickCount();
        return GetTickCount() - since >= 600;
    });
}

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

} // namespace

TEST(MainWindowHandlersProgram, AnimationPlaysAndTheKeysStepAndPauseIt)
{
    const COLORREF red = RGB(220, 30, 30), green = RGB(30, 200, 40), blue = RGB(40, 60, 230);
    ReleaseCopy copy;
    copy.Settings(kViewSettings);
    copy.Write(L"anim.gif", AnimatedGifBytes({red, green, blue}, 320, 240, 100));
    Program program;
    ASSERT_TRUE(program.Start(copy, Quoted(copy.Path(L"anim.gif"))));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));

    // Playing: every colour comes in turn.
    for (COLORREF colour : {green, blue, red, green})
        EXPECT_TRUE(WaitFor([&] { return Near(ScreenPixel(window, kMidX, kMidY), colour); }))
            << std::hex << colour;

    // Back to the first frame (one step forward, then back past the start): it stays.
    Type(VK_NEXT, {VK_MENU});
    for (int i = 0; i < 4; i++)
        Type(VK_PRIOR, {VK_MENU});
    EXPECT_TRUE(HoldsColour(window, red));
    Type(VK_NEXT, {VK_MENU});
    EXPECT_TRUE(HoldsColour(window, green)) << "one frame on, still paused";

    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowHandlersProgram, BookmarkSurvivesARestartAndSortingReorders)
{
    ReleaseCopy copy;
    copy.Settings(kViewSettings);
    CreateDirectoryW(copy.Path(L"pages").c_str(), nullptr);
    // Sizes that sort the other way round than the names.
    copy.Write(L"pages\\p01.png", PageBytes(PageColour(1), 600, 450));
    copy.Write(L"pages\\p02.png", PageBytes(PageColour(2), 400, 300));
    copy.Write(L"pages\\p03.png", PageBytes(PageColour(3), 200, 150));
    {
        Program program;
        ASSERT_TRUE(program.Start(copy, Quoted(copy.Path(L"pages\\p01.png"))));
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        const auto titleHas = [&window](const wchar_t* text) {
            return WaitFor([&] { return WindowText(window).find(text) != std::wstring::npos; });
        };
        ASSERT_TRUE(titleHas(L"p01.png [1/3]"));
        PostMessageW(window, WM_COMMAND, CMD_SORT_METHOD_SIZE, 0);
        EXPECT_TRUE(titleHas(L"p01.png [3/3]")) << "by size: the largest last";
        PostMessageW(window, WM_COMMAND, CMD_SORT_DESCENDING, 0);
        EXPECT_TRUE(titleHas(L"p01.png [1/3]")) << "descending: the largest first";
        PostMessageW(window, WM_COMMAND, CMD_SORT_METHOD_FILENAME, 0);
        EXPECT_TRUE(titleHas(L"p01.png [3/3]")) << "by name, still descending";

        PostMessageW(window, WM_COMMAND, CMD_PREV, 0);
        ASSERT_TRUE(titleHas(L"p02.png [2/3]"));
        SetForegroundWindow(window);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
        Type('B');
        Type('X');
        EXPECT_EQ(0, program.WaitExit());
    }
    Program again;
    ASSERT_TRUE(again.Start(copy));
    HWND window = again.WaitMainWindow();
    ASSERT_TRUE(window);
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    Type('B', {VK_CONTROL});
    EXPECT_TRUE(WaitFor([&] { return WindowText(window).find(L"p02.png") != std::wstring::npos; }));
    EXPECT_EQ(0, again.Close(window));
}

TEST(MainWindowHandlersProgram, NewInstanceOpensThePageAndEndsSingleInstanceMode)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kViewSettings) + "bOnlyOneInstance=1\r\n");
    copy.Write(L"p01.png", PageBytes(PageColour(1)));
    Program program;
    ASSERT_TRUE(program.Start(copy, Quoted(copy.Path(L"p01.png"))));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return WindowText(window).find(L"p01.png") != std::wstring::npos; }));
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    Type('N', {VK_CONTROL});

    // The other process's window, with the same page.
    HWND other = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        other = nullptr;
        for (HWND w = FindWindowExW(nullptr, nullptr, kMainClass, nullptr); w;
             w = FindWindowExW(nullptr, w, kMainClass, nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid != program.Id() && WindowText(w).find(L"p01.png") != std::wstring::npos)
                other = w;
        }
        return other != nullptr;
    }));
    EXPECT_EQ(0, copy.Setting(L"bOnlyOneInstance"));
    if (other) {
        PostMessageW(other, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(other); }));
    }
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(0, copy.Setting(L"bOnlyOneInstance"));
}

TEST(MainWindowHandlersProgram, F1OpensTheAboutBoxAndEscClosesIt)
{
    ReleaseCopy copy;
    copy.Settings(kViewSettings);
    Program program;
    ASSERT_TRUE(program.Start(copy, L""));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    Type(VK_F1);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND dialog : program.Windows(L"#32770"))
            if (GetDlgItem(dialog, IDC_TAB_ABOUT) && IsWindowVisible(dialog))
                about = dialog;
        return about != nullptr;
    }));
    EXPECT_EQ(window, GetWindow(about, GW_OWNER));
    EXPECT_EQ(0u, WindowText(about).find(L"Pixelnest "));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == about; }));
    Type(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }));
    EXPECT_TRUE(IsWindow(window));
}

TEST(MainWindowHandlersProgram, CtrlPOpensThePrintDialogWithThePageAndCloseKeepsItsOptions)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kViewSettings) + "printInfo.nMarginLMM=15\r\n");
    copy.Write(L"p01.png", PageBytes(PageColour(1)));
    Program program;
    ASSERT_TRUE(program.Start(copy, Quoted(copy.Path(L"p01.png"))));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return WindowText(window).find(L"p01.png") != std::wstring::npos; }));
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    Type('P', {VK_CONTROL});
    HWND print = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND dialog : program.Windows(L"#32770"))
            if (GetDlgItem(dialog, IDC_PRINT_PREVIEW) && IsWindowVisible(dialog))
                print = dialog;
        return print != nullptr;
    }));
    EXPECT_EQ(window, GetWindow(print, GW_OWNER));
    // the preview shows the page in the middle of its sheet
    HWND preview = GetDlgItem(print, IDC_PRINT_PREVIEW);
    RECT r;
    GetClientRect(preview, &r);
    EXPECT_TRUE(WaitFor(
        [&] { return Near(ScreenPixel(preview, r.right / 2, r.bottom / 2), PageColour(1)); }));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == print; }));
    // the left margin one step down the list (15 -> 20 mm), then Close
    HWND margin = GetDlgItem(print, IDC_COMBO_MARGIN_L);
    PostMessageW(margin, WM_KEYDOWN, VK_DOWN, 0);
    // entries 0, 5, 10, 15, 20 mm
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(margin, CB_GETCURSEL, 0, 0) == 4; }));
    PostMessageW(print, WM_COMMAND, MAKEWPARAM(IDC_BTN_CLOSE, BN_CLICKED),
                 (LPARAM)GetDlgItem(print, IDC_BTN_CLOSE));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(print); }));
    EXPECT_TRUE(WaitFor([&] { return copy.Setting(L"printInfo.nMarginLMM") == 20; }));
    EXPECT_EQ(0, program.Close(window));
}
