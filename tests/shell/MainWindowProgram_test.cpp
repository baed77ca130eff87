// The program as a user meets it: started from a scratch copy of the release folder,
// its main window found by class, checked by window state, settings and screen pixels,
// closed as a user closes it, and its exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/XHttp.h"
#include "shell/CMainWindow.h"
#include "foundation/XMemoryWriteStream.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Known colours for the pixel checks: the border setting (red 0xC0) and the view colour.
const char kColourSettings[] = "clrBorder=192\r\nclrBkgnd=2105376\r\nbShowBorder=1\r\n";
constexpr COLORREF kBorder = 0x0000C0;
constexpr COLORREF kInactiveBorder = 0xEBEBEB;
constexpr COLORREF kView = 0x202020;
constexpr COLORREF kToolbar = RGB(0x2B, 0x2B, 0x2E);
constexpr COLORREF kToolbarInactive = RGB(0x3A, 0x3A, 0x3D);

std::string Rect(int l, int t, int r, int b)
{
    char text[160];
    snprintf(text, sizeof(text), "wnd_l=%d\r\nwnd_t=%d\r\nwnd_r=%d\r\nwnd_b=%d\r\n", l, t, r, b);
    return text;
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

// The maximised window's rectangle on this desktop: the work area, less the strip an
// auto-hiding taskbar asks for (wine's desktop reports one).
RECT MaximizedRect()
{
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return ComputeMaximizedRectOnDesktop(work);
}

} // namespace

TEST(MainWindowProgram, StartsWithTheSkinnedWindowAndEndsWithZero)
{
    ReleaseCopy copy;
    copy.Settings(std::string(kColourSettings) + Rect(100, 80, 900, 680));
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    // The application's name and version, nothing open.
    EXPECT_EQ(0u, WindowText(window).find(L"Pixelnest "));
    const RECT rect = WindowRect(window);
    EXPECT_EQ(100, rect.left);
    EXPECT_EQ(80, rect.top);
    EXPECT_EQ(800, rect.right - rect.left);
    EXPECT_EQ(600, rect.bottom - rect.top);

    // frame and caption bar in the border colour (or the inactive one), the control bar,
    // the canvas in the view colour: wait until the screen shows the skin
    const auto frameColour = [](COLORREF c) { return c == kBorder || c == kInactiveBorder; };
    const bool drawn = WaitFor([&] {
        return frameColour(ScreenPixel(window, 1, 300)) &&
               frameColour(ScreenPixel(window, 798, 300)) &&
               frameColour(ScreenPixel(window, 400, 1)) &&
               frameColour(ScreenPixel(window, 300, 18)) &&
               ScreenPixel(window, 100, 300) == kView; // the background picture's edge
    });
    EXPECT_TRUE(drawn) << std::hex << ScreenPixel(window, 1, 300) << " "
                       << ScreenPixel(window, 300, 18) << " " << ScreenPixel(window, 100, 300);
    const COLORREF bar = ScreenPixel(window, 380, 600 - 3 - 3);
    EXPECT_TRUE(bar == kToolbar || bar == kToolbarInactive) << std::hex << bar;

    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(0, copy.Setting(L"maximizeStatus"));
    EXPECT_EQ(100, copy.Setting(L"wnd_l"));
}

TEST(MainWindowProgram, SavedWindowModesStartFullScreenAndMaximised)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const RECT work = MaximizedRect();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ReleaseCopy copy;
        copy.Settings(Rect(100, 80, 900, 680) + "maximizeStatus=" + std::to_string(mode) + "\r\n");
        Program program;
        ASSERT_TRUE(program.Start(copy));
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        const RECT expected = mode == 1 ? RECT{0, 0, screenW, screenH} : work;
        EXPECT_TRUE(WaitFor([&] { return SameRect(expected, WindowRect(window)); }))
            << WindowRect(window).right << " x " << WindowRect(window).bottom;
        EXPECT_EQ(WS_POPUP, GetWindowLongW(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION));
        EXPECT_EQ(0, program.Close(window));
        EXPECT_EQ(mode, copy.Setting(L"maximizeStatus"));
        EXPECT_EQ(100, copy.Setting(L"wnd_l")) << "the normal rectangle is kept";
    }
}

TEST(MainWindowProgram, SystemMaximiseGivesModeTwoAndMovesStoreTheRectangle)
{
    const RECT work = MaximizedRect();
    ReleaseCopy copy;
    copy.Settings(Rect(100, 80, 900, 680));
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);

    // a move in the normal mode is stored
    SetWindowPos(window, nullptr, 150, 120, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    // the system maximises: the program's own maximised mode on the work area (the window
    // is then no longer in the system's maximised state)
    const auto ownMaximised = [&] {
        return SameRect(work, WindowRect(window)) && !IsZoomed(window);
    };
    PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(WaitFor(ownMaximised));
    // a restore by the system ends it: the stored rectangle again
    PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] { return SameRect(RECT{150, 120, 850, 620}, WindowRect(window)); }));
    PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(WaitFor(ownMaximised));
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(2, copy.Setting(L"maximizeStatus"));
    EXPECT_EQ(150, copy.Setting(L"wnd_l"));
    EXPECT_EQ(120, copy.Setting(L"wnd_t"));
    EXPECT_EQ(850, copy.Setting(L"wnd_r"));
    EXPECT_EQ(620, copy.Setting(L"wnd_b"));
}

TEST(MainWindowProgram, InstancesCascadeAndSingleInstanceHandsOver)
{
    ReleaseCopy copy;
    copy.Settings(Rect(100, 80, 900, 680) + "bOnlyOneInstance=0\r\n");
    Program first, second, third;
    ASSERT_TRUE(first.Start(copy));
    HWND w1 = first.WaitMainWindow();
    ASSERT_TRUE(second.Start(copy));
    HWND w2 = second.WaitMainWindow();
    ASSERT_TRUE(third.Start(copy));
    HWND w3 = third.WaitMainWindow();
    ASSERT_TRUE(w1 && w2 && w3);
    EXPECT_EQ(100, WindowRect(w1).left);
    EXPECT_EQ(80, WindowRect(w1).top);
    EXPECT_EQ(120, WindowRect(w2).left);
    EXPECT_EQ(110, WindowRect(w2).top);
    EXPECT_EQ(140, WindowRect(w3).left);
    EXPECT_EQ(140, WindowRect(w3).top);
    EXPECT_EQ(0, third.Close(w3));
    EXPECT_EQ(0, second.Close(w2));

    // with single instance a second start hands over and ends at once
    copy.Settings(Rect(100, 80, 900, 680) + "bOnlyOneInstance=1\r\n");
    Program handOver;
    ASSERT_TRUE(handOver.Start(copy, L"some\\picture.png"));
    EXPECT_EQ(0, handOver.WaitExit());
    EXPECT_TRUE(IsWindow(w1));
    EXPECT_EQ(0, first.Close(w1));
}

TEST(MainWindowProgram, MissingLanguageFileShowsTheFixedMessage)
{
    ReleaseCopy copy;
    DeleteFileW(copy.Path(L"langs\\English.ini").c_str());
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND box = program.WaitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(L"Pixelnest", WindowText(box));
    EXPECT_NE(std::wstring::npos, DialogTexts(box).find(L"Can't load language file."));
    EXPECT_TRUE(program.Windows(kMainClass).empty());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(0, program.WaitExit());
}

TEST(MainWindowProgram, BadSkinsShowTheirBoxAndLoseNothing)
{
    struct Case
    {
        const char* name;
        std::string xml;
        const wchar_t* text;
    } cases[] = {
        {"truncated", "<?xml version=\"1.0\"?>\n<XSkin><Head></Head><Body><Static ID=\"STATIC_CA",
         L"skin open error - "},
        {"no canvas",
         "<?xml version=\"1.0\"?>\n<XSkin><Head></Head><Body><Static ID=\"STATIC_TITLE\" "
         "Align=\"client\"/></Body></XSkin>\n",
         L"skin open error - there is no STATIC_CANVAS !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseCopy copy;
        copy.Write(L"data\\skin2\\skin.xml", c.xml);
        copy.Settings(Rect(100, 80, 900, 680) + "maximizeStatus=2\r\n");
        const std::string before = copy.SettingsBytes();
        Program program;
        ASSERT_TRUE(program.Start(copy));
        HWND box = program.WaitMessageBox();
        ASSERT_TRUE(box);
        const std::wstring texts = DialogTexts(box);
        EXPECT_NE(std::wstring::npos, texts.find(c.text)) << std::string(texts.begin(), texts.end());
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(0, program.WaitExit());
        EXPECT_EQ(2, copy.Setting(L"maximizeStatus")) << "the saved mode stays";
        EXPECT_EQ(100, copy.Setting(L"wnd_l"));
        // Every value stored before is stored still.
        for (const char* line = before.c_str(); *line;) {
            const char* end = strstr(line, "\r\n");
            const std::string entry(line, end ? end - line : strlen(line));
            line = end ? end + 2 : line + entry.size();
            const size_t equal = entry.find('=');
            if (equal == std::string::npos)
                continue;
            const std::wstring key(entry.begin(), entry.begin() + equal);
            EXPECT_EQ(atoi(entry.c_str() + equal + 1), copy.Setting(key.c_str())) << entry;
        }
    }
}

TEST(MainWindowProgram, TouchUrlRequestsOnceWithTheAgent)
{
    FILE* f = _wfopen(WinePath(PN_TEST_TMP "/http_server.port").c_str(), L"r");
    if (!f)
        GTEST_SKIP() << "no loopback server in this run";
    int port = 0;
    const bool read = fscanf(f, "%d", &port) == 1;
    fclose(f);
    ASSERT_TRUE(read && port > 0);
    const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(port);
    wchar_t id[32];
    swprintf(id, 32, L"shell%lu", GetCurrentProcessId());

    ReleaseCopy copy;
    DeleteFileW(copy.Path(L"langs\\English.ini").c_str()); // nothing else may run
    Program touch;
    ASSERT_TRUE(touch.Start(copy, L"/touchurl " + base + L"/touch?id=" + id));
    EXPECT_EQ(0, touch.WaitExit());
    EXPECT_TRUE(touch.Windows(nullptr).empty());

    // the stats of the id: one hit with the agent
    XHttp http;
    XMemoryWriteStream body;
    ASSERT_TRUE(http.Connect((base + L"/touch-stats?id=" + id).c_str()));
    ASSERT_TRUE(http.SendRequest());
    ASSERT_TRUE(http.ReadAll(&body));
    const std::string stats(reinterpret_cast<const char*>(body.m_pData),
                            static_cast<size_t>(body.GetSize()));
    EXPECT_EQ("hits=1 agent=PixelnestAgent", stats);

    // with only two arguments "/touchurl" is no switch: the program starts
    Program normal;
    ReleaseCopy normalCopy;
    ASSERT_TRUE(normal.Start(normalCopy, L"/touchurl"));
    HWND window = normal.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(0, normal.Close(window));
}
