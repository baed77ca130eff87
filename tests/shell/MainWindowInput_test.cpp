// The program's keys and menus as a user meets them: keys typed with SendInput reach the
// window through the custom keys and the accelerator table, the context menu opens from
// the keyboard and its chosen item acts, and full screen hides the resting cursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/CMainWindow.h"

#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

bool IsFullScreen(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) && rect.left == 0 && rect.top == 0 &&
           rect.right == GetSystemMetrics(SM_CXSCREEN) && rect.bottom == GetSystemMetrics(SM_CYSCREEN);
}

// Starts the program of the copy (with the path, quoted, when one is given) and gives its
// window the keyboard.
HWND StartFocused(Program& program, const ReleaseCopy& copy, const std::wstring& path = L"")
{
    if (!program.Start(copy, path.empty() ? path : L"\"" + path + L"\""))
        return nullptr;
    HWND window = program.WaitMainWindow();
    if (!window)
        return nullptr;
    SetForegroundWindow(window);
    WaitFor([&] { return GetForegroundWindow() == window; });
    return window;
}

// Writes page n of the folder "pages" of the copy: "pNN.png" of the colour, with its marker.
void WritePage(const ReleaseCopy& copy, int page, COLORREF colour, int width = 320, int height = 240)
{
    CreateDirectoryW(copy.Path(L"pages").c_str(), nullptr);
    copy.Write(std::wstring(page < 10 ? L"pages\\p0" : L"pages\\p") + std::to_wstring(page) + L".png",
               PageBytes(colour, width, height));
}

// Mouse input: a wheel notch (delta), or an extra button pressed and released.
void Wheel(int delta)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.mouseData = static_cast<DWORD>(delta);
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    SendInput(1, &input, sizeof(input));
}

void ExtraButton(DWORD button, std::initializer_list<WORD> modifiers = {})
{
    std::vector<INPUT> inputs;
    for (WORD m : modifiers) {
        INPUT key = {};
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = m;
        inputs.push_back(key);
    }
    for (DWORD flag : {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP}) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.mouseData = button;
        input.mi.dwFlags = flag;
        inputs.push_back(input);
    }
    for (auto m = modifiers.end(); m != modifiers.begin();) {
        INPUT key = {};
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = *--m;
        key.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(key);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Waits until the window title holds the text.
::testing::AssertionResult TitleShows(HWND window, const std::wstring& text)
{
    if (WaitFor([&] { return WindowText(window).find(text) != std::wstring::npos; }))
        return ::testing::AssertionSuccess();
    std::string title;
    for (wchar_t c : WindowText(window))
        title += c < 128 ? static_cast<char>(c) : '?';
    return ::testing::AssertionFailure() << "title \"" << title << "\"";
}

// The view colour and the window's place for the page tests (an 800 x 600 window).
const char kPageSettings[] = "clrBkgnd=2105376\r\nwnd_l=60\r\nwnd_t=40\r\nwnd_r=860\r\nwnd_b=640\r\n"
                             "maximizeStatus=0\r\n";
constexpr COLORREF kView = 0x202020;
constexpr int kMidX = 400;
constexpr int kMidY = 300;

// The page's width on the screen: the run of its colour through the middle row.
int PageWidth(HWND window, COLORREF colour)
{
    int run = 0;
    for (int x = 0; x < 800; x++)
        run += Near(ScreenPixel(window, x, kMidY), colour) ? 1 : 0;
    return run;
}

// The black pixels in the top-left quarter of the window (the skin's own are the same in
// every state; a page's corner marker adds 64).
int BlackInTopLeftQuarter(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = (rect.right - rect.left) / 2;
    const int height = (rect.bottom - rect.top) / 2;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    int count = 0;
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (int i = 0; i < width * height; i++)
        count += (pixels[i] & 0xFFFFFF) == 0 ? 1 : 0;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return count;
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
    // The menu opens where the window is when the key is handled: press it once the window
    // stands at the rectangle of setting.ini (a full run once saw the menu 21 pixels above
    // the centre of the window's final rectangle).
    ASSERT_TRUE(WaitFor([&] {
        RECT r = {};
        GetWindowRect(window, &r);
        return r.left == 100 && r.top == 80 && r.right == 700 && r.bottom == 580;
    })) << "the window at its saved rectangle";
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
    // A menu too tall to open downwards from there is moved up to end at the work area's
    // bottom edge (the system's rule; the menu is about as tall as the space below).
    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const int centreY = (windowRect.top + windowRect.bottom) / 2;
    if (centreY + (menuRect.bottom - menuRect.top) <= monitor.rcWork.bottom)
        EXPECT_EQ(centreY, menuRect.top);
    else
        EXPECT_EQ(monitor.rcWork.bottom, menuRect.bottom);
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
    // Two idle ticks of the 2 s timer: between 2 and 4 s after the move. The upper bound
    // leaves room for a late WM_TIMER on a loaded machine but stays below three ticks (6 s),
    // so a tick too many still fails.
    EXPECT_GE(hidden, 1900u);
    EXPECT_LE(hidden, 5900u);
    // A move shows it again.
    SendInput(1, &move, sizeof(move));
    EXPECT_TRUE(WaitFor([&] { return showing(); }));
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, PageKeysWheelAndExtraButtonsMoveThePage)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "nStretchModeA=1\r\n");
    copy.Write(L"book.cbz", ZipOf(PageEntries(250)));
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"book.cbz"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"[1/250]"));
    RECT rect = {};
    GetWindowRect(window, &rect);
    SetCursorPos(rect.left + kMidX, rect.top + kMidY);

    struct Step
    {
        const char* what;
        void (*act)();
        const wchar_t* title;
    };
    const Step steps[] = {
        {"PageDown", [] { Type(VK_NEXT); }, L"[2/250]"},
        {"Backspace", [] { Type(VK_BACK); }, L"[1/250]"},
        {"End", [] { Type(VK_END); }, L"[250/250]"},
        {"Home", [] { Type(VK_HOME); }, L"[1/250]"},
        {"Ctrl+PageDown", [] { Type(VK_NEXT, {VK_CONTROL}); }, L"[11/250]"},
        {"wheel towards the user", [] { Wheel(-WHEEL_DELTA); }, L"[12/250]"},
        {"wheel away from the user", [] { Wheel(WHEEL_DELTA); }, L"[11/250]"},
        {"forward button", [] { ExtraButton(XBUTTON2); }, L"[12/250]"},
        {"Ctrl+forward button", [] { ExtraButton(XBUTTON2, {VK_CONTROL}); }, L"[22/250]"},
        {"Ctrl+Shift+forward button", [] { ExtraButton(XBUTTON2, {VK_CONTROL, VK_LSHIFT}); }, L"[122/250]"},
        {"Ctrl+Shift+back button", [] { ExtraButton(XBUTTON1, {VK_CONTROL, VK_LSHIFT}); }, L"[22/250]"},
        {"back button", [] { ExtraButton(XBUTTON1); }, L"[21/250]"},
        {"Right arrow on a fitting page", [] { Type(VK_RIGHT); }, L"[22/250]"},
        {"Up arrow on a fitting page", [] { Type(VK_UP); }, L"[21/250]"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_TRUE(TitleShows(window, step.title)) << step.what;
    }
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, ShowModeKeysChangeTheLayout)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "nStretchModeN=1\r\nbStretchWhenSmall=1\r\n");
    for (int page = 1; page <= 3; page++)
        WritePage(copy, page, PageColour(page), 240, 320);
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"pages"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"[1/3]"));
    auto pixel = [window](int dx) { return ScreenPixel(window, kMidX + dx, kMidY); };
    auto shows = [&](int dx, COLORREF colour) { return WaitFor([&] { return Near(pixel(dx), colour); }, 5000); };
    auto width = [window] { return PageWidth(window, PageColour(1)); };

    Type('0'); // actual size: 240 pixels wide
    EXPECT_TRUE(WaitFor([&] { return width() == 240; }, 5000)) << "0: " << width();
    Type('9'); // fit to window: enlarged to the canvas height, not to its width
    EXPECT_TRUE(WaitFor([&] { return width() > 260 && width() < 700; }, 5000)) << "9: " << width();
    Type('8'); // fit to width: across the canvas
    EXPECT_TRUE(WaitFor([&] { return width() > 700; }, 5000)) << "8: " << width();
    Type('7'); // two pages left to right (upright pages pair): page 1 on the left
    EXPECT_TRUE(TitleShows(window, L"[1,2/3]"));
    EXPECT_TRUE(shows(-150, PageColour(1))) << "7";
    EXPECT_TRUE(shows(150, PageColour(2))) << "7";
    Type('6'); // right to left: page 1 on the right
    EXPECT_TRUE(shows(150, PageColour(1))) << "6";
    EXPECT_TRUE(shows(-150, PageColour(2))) << "6";
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(4, copy.Setting(L"nStretchModeN"));
}

TEST(MainWindowInput, SpaceScrollsATallPageThenTurns)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "nStretchModeN=0\r\n");
    WritePage(copy, 1, PageColour(1), 320, 2400);
    WritePage(copy, 2, PageColour(2));
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"pages"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"[1/2]"));
    int presses = 0;
    while (presses < 40 && WindowText(window).find(L"[2/2]") == std::wstring::npos) {
        Type(VK_SPACE);
        presses++;
        WaitFor([] { return false; }, 400); // the scroll runs on in 50-pixel steps
    }
    EXPECT_TRUE(TitleShows(window, L"[2/2]"));
    // 2400 pixels in steps of about 70 % of the canvas: several presses scroll first.
    EXPECT_GE(presses, 4);
    EXPECT_LE(presses, 12);
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, CtrlOneRunsTheSlideshowAndCtrlZeroStopsIt)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "bSlideshowLoop=1\r\nnPageTurnEffect=0\r\n");
    for (int page = 1; page <= 3; page++)
        WritePage(copy, page, PageColour(page));
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"pages"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"[1/3]"));
    Type('1', {VK_CONTROL});
    const DWORD start = GetTickCount();
    ASSERT_TRUE(TitleShows(window, L"[2/3]"));
    ASSERT_TRUE(TitleShows(window, L"[3/3]"));
    ASSERT_TRUE(TitleShows(window, L"[1/3]")) << "the slideshow loops";
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 2500u); // three turns about a second apart
    EXPECT_LE(elapsed, 6000u);
    Type('0', {VK_CONTROL});
    const std::wstring title = WindowText(window);
    EXPECT_FALSE(WaitFor([&] { return WindowText(window) != title; }, 2500)) << "stopped";
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, ZoomKeysChangeTheSizeOfAnActualSizePage)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "nStretchModeN=0\r\n");
    WritePage(copy, 1, PageColour(1), 200, 200);
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"pages"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"[1/1]"));
    auto width = [window] { return PageWidth(window, PageColour(1)); };
    ASSERT_TRUE(WaitFor([&] { return width() == 200; })) << width();
    Type(VK_OEM_PLUS); // "=": 10 % larger
    EXPECT_TRUE(WaitFor([&] { return width() == 220; }, 5000)) << width();
    Type('8', {VK_SHIFT}); // back to 100 %
    EXPECT_TRUE(WaitFor([&] { return width() == 200; }, 5000)) << width();
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, KeypadKeysScrollToTheCorners)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "nStretchModeN=0\r\n");
    WritePage(copy, 1, PageColour(3), 2000, 1600);
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"pages"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"[1/1]"));
    ASSERT_TRUE(WaitFor([&] { return Near(ScreenPixel(window, kMidX, kMidY), PageColour(3)); }));
    Type(VK_NUMPAD3); // bottom right: the marker is far away
    ASSERT_TRUE(WaitFor([&] { return Near(ScreenPixel(window, kMidX, kMidY), PageColour(3)); }));
    WaitFor([] { return false; }, 300);
    const int away = BlackInTopLeftQuarter(window);
    Type(VK_NUMPAD7); // top left: the 8 x 8 marker at the canvas corner
    EXPECT_TRUE(WaitFor([&] { return BlackInTopLeftQuarter(window) == away + 64; }, 5000))
        << away << " " << BlackInTopLeftQuarter(window);
    Type(VK_NUMPAD5); // centre: gone again
    EXPECT_TRUE(WaitFor([&] { return BlackInTopLeftQuarter(window) == away; }, 5000));
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowInput, PageDownPastTheLastPageFollowsTheEndAction)
{
    // Values 0 (a notice) and 1 (the ask panel) stay; 2 goes round to the first page; 3 asks
    // for the next folder or archive, whose command is not joined yet: it stays too.
    const struct
    {
        bool archive;
        int action;
        const wchar_t* title;
    } cases[] = {
        {false, 0, L"[3/3]"}, {false, 1, L"[3/3]"}, {false, 2, L"[1/3]"}, {false, 3, L"[3/3]"},
        {true, 0, L"[3/3]"},  {true, 1, L"[3/3]"},  {true, 2, L"[1/3]"},  {true, 3, L"[3/3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.archive) + " " + std::to_string(c.action));
        ReleaseCopy copy;
        copy.Settings(std::string(kPageSettings) + "nLastFileActionImage=" + std::to_string(c.action) +
                      "\r\nnLastFileActionArchive=" + std::to_string(c.action) + "\r\n");
        std::wstring source;
        if (c.archive) {
            copy.Write(L"book.cbz", ZipOf(PageEntries(3)));
            source = copy.Path(L"book.cbz");
        } else {
            for (int page = 1; page <= 3; page++)
                WritePage(copy, page, PageColour(page));
            source = copy.Path(L"pages");
        }
        Program program;
        HWND window = StartFocused(program, copy, source);
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(TitleShows(window, L"[1/3]"));
        Type(VK_END);
        ASSERT_TRUE(TitleShows(window, L"[3/3]"));
        Type(VK_NEXT);
        if (wcscmp(c.title, L"[3/3]") == 0) {
            EXPECT_FALSE(WaitFor([&] { return WindowText(window).find(L"[3/3]") == std::wstring::npos; }, 1500));
        } else {
            EXPECT_TRUE(TitleShows(window, c.title));
        }
        EXPECT_EQ(0, program.Close(window));
    }
}

namespace {

// The maximised rectangle on this desktop: the work area (less the strip an auto-hiding
// taskbar asks for).
RECT MaximizedRect()
{
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return ComputeMaximizedRectOnDesktop(work);
}

bool HasRect(HWND window, const RECT& expected)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return EqualRect(&rect, &expected) != FALSE;
}

// What the window answers for a point of it (window coordinates) as the system asks.
LRESULT HitTest(HWND window, int x, int y)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(rect.left + x, rect.top + y));
}

// Wine's X11 driver has two modes: unmanaged (the test prefix's) and managed (a user's
// prefix, the one run.sh uses), where a window manager is asked to carry out maximising and
// restoring, and without one (as on the test display) wine falls back on its own. A copy of
// the program under this name runs managed: the prefix's settings for that program say so.
const wchar_t kManagedProgram[] = L"PixelnestManaged.exe";

bool PrepareManagedProgram(const ReleaseCopy& copy)
{
    if (!CopyFileW(copy.Path(L"Pixelnest.exe").c_str(), copy.Path(kManagedProgram).c_str(), FALSE))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Wine\\AppDefaults\\PixelnestManaged.exe\\X11 Driver", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const wchar_t yes[] = L"Y";
    const bool set = RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(yes),
                                    sizeof(yes)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

} // namespace

// M, the title bar's maximise button and a double click on the caption each maximise the
// window onto the work area; the same again restores the rectangle it had. In both of
// wine's window modes, checked by the window's rectangle and on the screen.
TEST(MainWindowInput, MaximiseFillsTheWorkAreaAndRestores)
{
    const RECT normal = {100, 80, 700, 580};
    const RECT maximized = MaximizedRect();
    // The title bar: 32 pixels below the 4-pixel frame; the maximise button second from the
    // right (46 pixels a button); the caption to the left of the buttons.
    const int barY = 4 + 16, captionX = 250;
    const auto buttonX = [](HWND window) {
        RECT rect = {};
        GetWindowRect(window, &rect);
        return rect.right - rect.left - 4 - 46 - 23;
    };
    // The cursor rests where the click goes, and the title bar is laid out for the window as
    // it is now: its caption is a caption and the button a control.
    const auto barReady = [&](HWND window, int x) {
        RECT rect = {};
        GetWindowRect(window, &rect);
        SetCursorPos(rect.left + x, rect.top + barY);
        return HitTest(window, captionX, barY) == HTCAPTION &&
               HitTest(window, buttonX(window), barY) == HTCLIENT;
    };
    const struct
    {
        const char* name;
        std::function<bool(HWND)> ready;
        std::function<void(HWND)> act;
    } ways[] = {
        {"M", [](HWND) { return true; }, [](HWND) { Type('M'); }},
        {"button", [&](HWND w) { return barReady(w, buttonX(w)); },
         [&](HWND w) { ClickOnScreen(w, buttonX(w), barY); }},
        {"caption double click", [&](HWND w) { return barReady(w, captionX); },
         [&](HWND w) { ClickOnScreen(w, captionX, barY, 2); }},
    };
    for (bool managed : {false, true}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (managed ? ", managed" : ", unmanaged"));
            ReleaseCopy copy;
            copy.Settings(std::string(kNormalWindow) + "clrBkgnd=2105376\r\n");
            ASSERT_TRUE(!managed || PrepareManagedProgram(copy));
            Program program;
            ASSERT_TRUE(program.Start(copy, L"", managed ? kManagedProgram : L"Pixelnest.exe"));
            HWND window = program.WaitMainWindow();
            ASSERT_NE(nullptr, window);
            SetForegroundWindow(window);
            ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
            ASSERT_TRUE(WaitFor([&] { return HasRect(window, normal) && way.ready(window); }));
            RECT rect = {};
            way.act(window);
            // (a caption double click passes through the system's maximised state)
            EXPECT_TRUE(WaitFor([&] { return HasRect(window, maximized) && !IsZoomed(window); }))
                << (GetWindowRect(window, &rect), rect.left) << "," << rect.top << " "
                << rect.right - rect.left << " x " << rect.bottom - rect.top;
            // on the screen: the canvas reaches the work area's far corner
            const auto farCorner = [&maximized] {
                HDC screen = GetDC(nullptr);
                const COLORREF c = GetPixel(screen, maximized.right - 40, maximized.bottom - 120);
                ReleaseDC(nullptr, screen);
                return c;
            };
            EXPECT_TRUE(WaitFor([&] { return farCorner() == kView; })) << std::hex << farCorner();
            // Managed, wine once gave the window back its old size a moment later: it stays.
            if (managed && way.name[0] == 'M') {
                EXPECT_FALSE(WaitFor([&] { return !HasRect(window, maximized); }, 2000));
            }
            ASSERT_TRUE(WaitFor([&] { return way.ready(window); }));
            way.act(window);
            EXPECT_TRUE(WaitFor([&] { return HasRect(window, normal); }))
                << (GetWindowRect(window, &rect), rect.left) << "," << rect.top << " "
                << rect.right - rect.left << " x " << rect.bottom - rect.top;
            EXPECT_TRUE(WaitFor([&] { return farCorner() != kView; }));
            if (managed && way.name[0] == 'M') {
                EXPECT_FALSE(WaitFor([&] { return !HasRect(window, normal); }, 2000));
            }
            EXPECT_EQ(0, program.Close(window));
            EXPECT_EQ(0, copy.Setting(L"maximizeStatus"));
            EXPECT_EQ(100, copy.Setting(L"wnd_l"));
            EXPECT_EQ(580, copy.Setting(L"wnd_b"));
        }
    }
}

// Sharpening a fitted page leaves its edges as they are: the view beside a page holds what
// the page before left there, and that must not reach the page.
TEST(MainWindowInput, SharpenedPageKeepsItsEdges)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kPageSettings) + "nFilterMode=2\r\nnStretchModeN=1\r\n"
                                               "bStretchWhenSmall=1\r\nbShowExif=0\r\n");
    const COLORREF grey = RGB(126, 126, 126);
    WritePage(copy, 1, RGB(255, 255, 255), 400, 300);
    WritePage(copy, 2, grey, 300, 400);
    Program program;
    HWND window = StartFocused(program, copy, copy.Path(L"pages\\p01.png"));
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(TitleShows(window, L"p01.png [1/2]"));
    ASSERT_TRUE(WaitFor([&] { return ScreenPixel(window, kMidX, kMidY) == RGB(255, 255, 255); }));
    Type(VK_NEXT);
    ASSERT_TRUE(TitleShows(window, L"p02.png [2/2]"));
    ASSERT_TRUE(WaitFor([&] { return ScreenPixel(window, kMidX, kMidY) == grey; }));
    // the page's columns through the middle row, from its left edge to its right edge
    int left = kMidX, right = kMidX;
    while (left > 0 && ScreenPixel(window, left - 1, kMidY) != kView)
        left--;
    while (right < 799 && ScreenPixel(window, right + 1, kMidY) != kView)
        right++;
    ASSERT_GT(right - left, 100);
    for (int x : {left, left + 1, right - 1, right})
        EXPECT_EQ(grey, ScreenPixel(window, x, kMidY)) << "column " << x << " of " << left
                                                       << ".." << right << ": " << std::hex
                                                       << ScreenPixel(window, x, kMidY);
    EXPECT_EQ(0, program.Close(window));
}
