// The shell's rules checked in this process: config.ini, the header search, the
// command-line switches through a recording set of tools, the hand-over text, placement,
// the broadcast, window styles and the maximised rectangle, the activation colours, the
// slider tooltip's place and the restart's order.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XWindowMessages.h"
#include "foundation/XWindowsVersion.h"
#include "shell/AppMain.h"
#include "shell/AppStartup.h"
#include "shell/CMainWindow.h"
#include "shell/CommandLineSwitches.h"
#include "shell/IDialogServices.h"
#include "shell/IViewerEngine.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/shell/RecordingServices.h"

using shelltest::RecordingServices;

namespace {

// Writes UTF-8 text into a file of the folder.
std::wstring Write(const ScratchFolder& folder, const std::wstring& name, const std::string& text)
{
    // The returned string is used as the path of the written file, so a call can stand directly
    // where a loader expects a file name.
    return folder.WriteFile(name, text);
}

} // namespace

// Three cases are kept apart: no file at all leaves the fields empty or zero, a file lacking a key
// gives that key its default, and a key present with nothing after "=" stays empty.
TEST(ShellConfigIni, MissingPortableOnlyAndEmptyValues)
{
    ScratchFolder folder;
    {
        CAppConfig config;
        // This name is never written to the folder, so the load runs against a file that does not
        // exist.
        LoadConfigIniFrom((folder / L"config.ini").c_str(), config);
        EXPECT_TRUE(config.config_id.IsEmpty());
        EXPECT_TRUE(config.second_lang_file.IsEmpty());
        EXPECT_EQ(0, config.is_portable);
        EXPECT_EQ(0, config.show_select_lang_dlg);
        EXPECT_TRUE(config.URL_COUNTER.IsEmpty());
    }
    {
        CAppConfig config;
        LoadConfigIniFrom(Write(folder, L"a.ini", "[config]\r\nis_portable=1\r\n").c_str(), config);
        EXPECT_EQ(1, config.is_portable);
        // The default is 1 once the file exists, although a missing file leaves the same field 0.
        // The two cases must not be merged into one set of defaults.
        EXPECT_EQ(1, config.show_select_lang_dlg);
        EXPECT_EQ(0, config.beta_version);
        EXPECT_STREQ(L"english.ini", config.second_lang_file);
        EXPECT_STREQ(L"none", config.config_id);
        EXPECT_TRUE(config.URL_HOMEPAGE.IsEmpty());
        EXPECT_TRUE(config.URL_COUNTER.IsEmpty());
    }
    {
        CAppConfig config;
        LoadConfigIniFrom(Write(folder, L"b.ini",
                                "[config]\r\nsecond_lang_file=\r\nconfig_id=x7\r\n"
                                "[url]\r\nURL_HELP=http://help.example/\r\n")
                              .c_str(),
                          config);
        EXPECT_TRUE(config.second_lang_file.IsEmpty()) << "an empty value is no default";
        EXPECT_STREQ(L"x7", config.config_id);
        EXPECT_STREQ(L"http://help.example/", config.URL_HELP);
    }
}

// The headers are created from the lowest priority to the highest and none is removed, so each new
// file has to win over those already there. Created in the opposite order, the first would hide
// the others and the order would go unchecked.
TEST(ShellConfigIni, ControlIdHeaderSearchOrder)
{
    ScratchFolder folder;
    // The folder ends in a backslash because the expected results are this text with a relative
    // part appended directly.
    const std::wstring app = folder.Path() + L"\\app\\";
    CreateDirectoryW(app.c_str(), nullptr);
    EXPECT_TRUE(FindControlIdHeader(app.c_str()).IsEmpty());
    CreateDirectoryW((folder / L"PNest").c_str(), nullptr);
    Write(folder, L"PNest\\resource.h", "");
    // The comparison is by text, not by file identity: the "..\\" has to stay in the result as it
    // is, so a version that normalised the path would fail here.
    EXPECT_EQ(app + L"..\\PNest\\resource.h", std::wstring(FindControlIdHeader(app.c_str())));
    Write(folder, L"app\\resource.h", "");
    EXPECT_EQ(app + L"resource.h", std::wstring(FindControlIdHeader(app.c_str())));
    CreateDirectoryW((app + L"data").c_str(), nullptr);
    Write(folder, L"app\\data\\resource.h", "");
    EXPECT_EQ(app + L"data\\resource.h", std::wstring(FindControlIdHeader(app.c_str())));
}

namespace {

// A named mapping holding the bytes (no NUL added), and its event's name.
struct Mapping
{
    HANDLE handle = nullptr;
    // The size is in bytes, and the text must fit into it, as the copy checks no length. The
    // memory comes from the paging file and starts zeroed, so a shorter text is followed by zeros,
    // while one that fills the region has no terminator. The object must outlive the call that
    // opens the mapping by name, as the name goes with its last handle.
    explicit Mapping(const wchar_t* name, const std::wstring& text, size_t size)
    {
        handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    static_cast<DWORD>(size), name);
        if (void* view = MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0)) {
            memcpy(view, text.data(), text.size() * sizeof(wchar_t));
            UnmapViewOfFile(view);
        }
    }
    ~Mapping() { CloseHandle(handle); }
};

} // namespace

// A result of 1 means the switch was dealt with, 0 that the line is left for normal opening.
// Matching is case-sensitive, so "/REGALL" gives 0 and calls nothing, and "/checkcacls" gives 1
// although no service is called.
TEST(ShellSwitches, TableOfSwitches)
{
    struct Case
    {
        const wchar_t* line;
        int result;
        std::vector<std::wstring> calls;
    } cases[] = {
        {L"", 0, {}},
        {L"C:\\pictures\\a.jpg", 0, {}},
        {L"/regall", 1, {L"reg all take", L"reg user take", L"default"}},
        {L"/unregall", 1, {L"unreg all", L"unreg user", L"undefault"}},
        {L"/setdefaultprogram", 1, {L"default"}},
        {L"/checkcacls", 1, {}},
        {L"/REGALL", 0, {}},
        {L"/launch_app_assoc_reg_ui_if_win8", 0, {}},
        {L"/unknown x", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.line));
        // A fresh recorder for each row keeps the calls of one switch out of the next row's
        // comparison.
        RecordingServices services;
        // The line is passed as a modifiable copy because ProcessCommandLine can replace it, as
        // "/usemmf" does; the rows here check that other lines are left alone.
        CStringW line = c.line;
        EXPECT_EQ(c.result, ProcessCommandLine(line, services));
        EXPECT_EQ(c.calls, services.calls);
        EXPECT_STREQ(c.line, line) << "the command line stays";
    }
}

TEST(ShellSwitches, TransformTakesQuotedPaths)
{
    RecordingServices one;
    // The path holds spaces both in the folder and in the file name, so splitting at spaces
    // without regard to the quotes would give more than one file.
    CStringW line = L"/transform \"C:\\my pictures\\a b.jpg\"";
    EXPECT_EQ(1, ProcessCommandLine(line, one));
    ASSERT_EQ(1u, one.files.size());
    EXPECT_EQ(L"C:\\my pictures\\a b.jpg", one.files[0]);
    EXPECT_FALSE(one.showFileList);
    EXPECT_FALSE(one.closeWhenDone) << "the switch's dialog stays open after a batch";

    RecordingServices none;
    line = L"/transform";
    EXPECT_EQ(1, ProcessCommandLine(line, none));
    EXPECT_TRUE(none.files.empty());
    // With no file the list is shown so that the user has somewhere to add some; with exactly one
    // it stays hidden.
    EXPECT_TRUE(none.showFileList);
}

TEST(ShellSwitches, UseMmfReadsTheMappingWithoutNul)
{
    // a path filling the whole mapping, no NUL: read up to the region's end
    const std::wstring name = L"pn_test_mmf_" + std::to_wstring(GetCurrentProcessId());
    std::wstring text = L"C:\\pictures\\";
    // 4096 bytes hold 2048 characters of two bytes. The prefix takes 12, so 2036 "x" are added and
    // the text ends exactly at the end of the region, with no zero after it.
    text.append(4096 / sizeof(wchar_t) - text.size(), L'x');
    {
        Mapping mapping(name.c_str(), text, 4096);
        RecordingServices services;
        CStringW line = (L"/usemmf " + name).c_str();
        // The shared text is a plain path, so the result is 0 as for a path given directly, and
        // the line now holds that path in place of the switch.
        EXPECT_EQ(0, ProcessCommandLine(line, services));
        EXPECT_EQ(text, std::wstring(line));
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, (name + L"_event").c_str());
        // the event was closed with the mapping's reading; a new one is not signalled
        if (event) {
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
            CloseHandle(event);
        }
    }
    {
        // the writer waits on its event: it is signalled once the text was taken
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, (name + L"2_event").c_str());
        Mapping mapping((name + L"2").c_str(), std::wstring(L"/unregall") + L'\0', 4096);
        RecordingServices services;
        CStringW line = (L"/usemmf " + name + L"2").c_str();
        EXPECT_EQ(1, ProcessCommandLine(line, services));
        EXPECT_EQ((std::vector<std::wstring>{L"unreg all", L"unreg user", L"undefault"}),
                  services.calls);
        // A timeout of 0 means the signal must have been given by the time ProcessCommandLine
        // returned.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
        CloseHandle(event);
    }
    {
        // nested: the shared text is itself "/usemmf" with another mapping
        Mapping inner((name + L"in").c_str(), std::wstring(L"/checkcacls") + L'\0', 4096);
        // The line goes from the outer name to "/usemmf" with the inner name and then to
        // "/checkcacls", whose result of 1 is returned. Both mappings have to stay open through
        // the one call.
        Mapping outer((name + L"out").c_str(), L"/usemmf " + name + L"in" + L'\0', 4096);
        RecordingServices services;
        CStringW line = (L"/usemmf " + name + L"out").c_str();
        EXPECT_EQ(1, ProcessCommandLine(line, services));
        EXPECT_STREQ(L"/checkcacls", line);
    }
}

TEST(ShellHandOver, CopyDataTextIsCutAtHalfTheBytes)
{
    const wchar_t text[] = L"abcdef";
    // The size counts bytes, so 6 gives 3 characters. With 7 the odd byte is dropped and the
    // result is still 3.
    COPYDATASTRUCT data = {0, 6, const_cast<wchar_t*>(text)};
    EXPECT_STREQ(L"abc", ReadCopyDataText(&data));
    data.cbData = 7;
    EXPECT_STREQ(L"abc", ReadCopyDataText(&data));
    // The full array is 14 bytes, 7 characters with the terminator, which does not become part of
    // the result.
    data.cbData = sizeof(text);
    EXPECT_STREQ(L"abcdef", ReadCopyDataText(&data));
    const wchar_t withNul[] = L"ab\0cd";
    // All 12 bytes are offered, but reading ends at the first NUL, so "cd" is lost.
    COPYDATASTRUCT early = {0, sizeof(withNul), const_cast<wchar_t*>(withNul)};
    EXPECT_STREQ(L"ab", ReadCopyDataText(&early));
    EXPECT_STREQ(L"", ReadCopyDataText(nullptr));
}

TEST(ShellPlacement, CascadeAndStartRectangle)
{
    const RECT area = {0, 0, 1000, 800};
    CAtlArray<POINT> corners;
    corners.Add(POINT{100, 100});
    corners.Add(POINT{120, 130});
    RECT rect = {100, 100, 500, 400};
    // Each move is 20 right and 30 down while the top-left corner is taken: (100,100) and
    // (120,130) are, (140,160) is free. The size stays 400 by 300.
    CascadeRect(rect, corners, &area);
    EXPECT_EQ(140, rect.left);
    EXPECT_EQ(160, rect.top);
    EXPECT_EQ(540, rect.right);

    // every place taken: the cascade gives up after the 51st move
    CAtlArray<POINT> all;
    RECT probe = {0, 0, 100, 100};
    // The 60 corners lie exactly on the cascade's path, so no free place comes before the 60th
    // move and only the limit can end it earlier.
    for (int i = 0; i < 60; i++) {
        all.Add(POINT{probe.left, probe.top});
        OffsetRect(&probe, 20, 30);
    }
    RECT start = {0, 0, 100, 100};
    // The area is large enough that the rectangle, ending at 1120 by 1630 after 51 moves, never
    // meets its edge.
    const RECT big = {0, 0, 5000, 5000};
    CascadeRect(start, all, &big);
    EXPECT_EQ(51 * 20, start.left);
    EXPECT_EQ(51 * 30, start.top);

    // A rectangle of 100 by 100 is raised to the minimum of 320 by 240 with its top-left corner
    // kept.
    const RECT small = ComputeStartRect(RECT{50, 60, 150, 160}, &area);
    EXPECT_EQ(50, small.left);
    EXPECT_EQ(60, small.top);
    EXPECT_EQ(320, small.right - small.left);
    EXPECT_EQ(240, small.bottom - small.top);
    // Enlarging from (900,700) to the minimum would end at (1220,940), outside the area, so the
    // fitting has to come after the enlarging.
    const RECT corner = ComputeStartRect(RECT{900, 700, 1000, 800}, &area);
    EXPECT_EQ(1000, corner.right) << "fitted again into the area";
    EXPECT_EQ(800, corner.bottom);
}

TEST(ShellModes, StylesAndTheMaximisedRectangle)
{
    const DWORD normal = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE;
    // Full screen drops the caption and the sizing frame and adds WS_POPUP, while the flags
    // outside the frame, such as WS_VISIBLE, are kept. Going back to normal must restore the exact
    // starting style.
    const DWORD full = ComputeWindowStyle(normal, WINDOWMODE_FULLSCREEN);
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                 WS_CLIPCHILDREN | WS_VISIBLE),
              full);
    EXPECT_EQ(full, ComputeWindowStyle(normal, WINDOWMODE_MAXIMIZED));
    EXPECT_EQ(normal, ComputeWindowStyle(full, WINDOWMODE_NORMAL));
    EXPECT_EQ(normal, ComputeWindowStyle(normal, 7)) << "an unknown mode changes nothing";

    const RECT work = {0, 0, 1280, 1024};
    const RECT bottomBar = {0, 1000, 1280, 1024};
    // The work area covers the whole screen, since a hidden bar reserves no space. One pixel is
    // given up on the bar's side, 1024 becoming 1023, so that the mouse can still reach the bar at
    // the screen edge.
    RECT r = ComputeMaximizedRect(work, true, ABS_AUTOHIDE, bottomBar, XWINVER_7);
    EXPECT_EQ(1023, r.bottom);
    r = ComputeMaximizedRect(work, true, ABS_AUTOHIDE, bottomBar, XWINVER_7 - 1);
    EXPECT_EQ(1024, r.bottom) << "before Windows 7 only an always-on-top bar counts";
    r = ComputeMaximizedRect(work, true, ABS_AUTOHIDE | ABS_ALWAYSONTOP, bottomBar, XWINVER_7 - 1);
    EXPECT_EQ(1023, r.bottom);
    r = ComputeMaximizedRect(work, true, 0, bottomBar, XWINVER_7);
    EXPECT_EQ(1024, r.bottom) << "no auto-hide, no strip";
    // The side is worked out from the bar's rectangle alone. This one touches the top and bottom
    // edges as well as the left, so touching an edge is not enough to pick the side.
    r = ComputeMaximizedRect(work, true, ABS_AUTOHIDE, RECT{0, 0, 40, 1024}, XWINVER_7);
    EXPECT_EQ(1, r.left) << "left bar";
    r = ComputeMaximizedRect(work, true, ABS_AUTOHIDE, RECT{0, 0, 1280, 40}, XWINVER_7);
    EXPECT_EQ(1, r.top) << "top bar";
    r = ComputeMaximizedRect(work, true, ABS_AUTOHIDE, RECT{1240, 0, 1280, 1024}, XWINVER_7);
    EXPECT_EQ(1279, r.right) << "right bar";
    // With the second argument false the work area comes back untouched, even though an auto-hide
    // bar is described.
    r = ComputeMaximizedRect(work, false, ABS_AUTOHIDE, bottomBar, XWINVER_7);
    EXPECT_TRUE(EqualRect(&r, &work));
}

TEST(ShellSkin, AccentColoursAndSliderTooltip)
{
    MainWindowAccentColors c = ComputeAccentColors(0x404040, 0);
    EXPECT_EQ(0x404040u, c.activeFrame);
    EXPECT_EQ(0xF0F0F0u, c.activeText);
    EXPECT_EQ(0xEBEBEBu, c.inactiveFrame);
    EXPECT_EQ(0x282828u, c.inactiveText);
    // A COLORREF keeps blue in its highest colour byte, here 0xC0. That one byte is enough for
    // dark text although red and green are only 0x20.
    c = ComputeAccentColors(0xC02020, 0);
    EXPECT_EQ(0x282828u, c.activeText) << "a blue byte above 0x80";
    // 0xFFFFFFFF stands for no colour, so the second argument becomes the frame. Its bytes are
    // exactly 0x80, which still gives light text: the limit itself is not above it.
    c = ComputeAccentColors(0xFFFFFFFF, 0x808080);
    EXPECT_EQ(0x808080u, c.activeFrame);
    EXPECT_EQ(0xF0F0F0u, c.activeText);

    const RECT slider = {100, 500, 700, 520};
    // The second argument is in the same coordinates as the slider and is held within its ends: 20
    // becomes 100, and half the width of 80 gives 60. Likewise 400 gives 360, and 900 becomes 700
    // and gives 660.
    POINT p = ComputeSliderTooltipPos(slider, 20, SIZE{80, 24});
    EXPECT_EQ(60, p.x) << "centred on the slider's left edge";
    EXPECT_EQ(500 - 24 - 10, p.y);
    p = ComputeSliderTooltipPos(slider, 400, SIZE{80, 24});
    EXPECT_EQ(360, p.x);
    p = ComputeSliderTooltipPos(slider, 900, SIZE{80, 24});
    EXPECT_EQ(660, p.x);
}

namespace {

BOOL CALLBACK CountWindow(HWND, LPARAM lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

// Shared by all windows of the probe class, so it tells how many messages arrived but not at which
// window; the test sets it to 0 before broadcasting.
int s_optionSaved = 0;
LRESULT CALLBACK BroadcastProbe(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PN_OPTIONSAVED)
        s_optionSaved++;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

TEST(ShellBroadcast, ReachesEveryOtherMainWindowButTheSender)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BroadcastProbe;
    wc.hInstance = GetModuleHandleW(nullptr);
    // The broadcast has to recognise the test's windows as main windows, which it can only do if
    // they carry this class name.
    wc.lpszClassName = L"PixelnestClassX";
    const ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(0, atom);
    HWND windows[3];
    for (HWND& w : windows)
        w = CreateWindowExW(0, L"PixelnestClassX", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                            nullptr, wc.hInstance, nullptr);
    s_optionSaved = 0;
    int others = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&others));
    EXPECT_EQ(2, BroadcastOptionSaved(windows[0]));
    MSG msg;
    // A posted message reaches BroadcastProbe only when it is dispatched. PeekMessageW is used
    // because it ends the loop on an empty queue, where GetMessageW would wait.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(2, s_optionSaved);
    for (HWND w : windows)
        DestroyWindow(w);
    // A class can only be unregistered once its last window is destroyed, so this comes after the
    // loop.
    UnregisterClassW(L"PixelnestClassX", wc.hInstance);
}

namespace {

// -1 means the launch was never called, 0 that the mutex still existed at that moment, 1 that it
// was gone.
int s_mutexFreeAtLaunch = -1;
void CheckMutexAtLaunch()
{
    // Opening by name succeeds only while some handle to the mutex is open, so a failure here
    // shows that the caller had already closed its own.
    HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutexName);
    s_mutexFreeAtLaunch = other ? 0 : 1;
    if (other)
        CloseHandle(other);
}

} // namespace

TEST(ShellRestart, MutexIsFreedBeforeTheLaunch)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    ASSERT_TRUE(mutex);
    g_appState.bRestart = 1;
    s_mutexFreeAtLaunch = -1;
    // The handle is taken by reference and set to null, so the caller cannot close it a second
    // time. Were it still open at the launch, the new process could take the old one for a running
    // instance.
    RestartIfRequested(mutex, CheckMutexAtLaunch); // saves into the test's scratch store
    g_appState.bRestart = 0;
    EXPECT_EQ(nullptr, mutex);
    EXPECT_EQ(1, s_mutexFreeAtLaunch);

    // without a request nothing is launched, the mutex still goes
    mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    s_mutexFreeAtLaunch = -1;
    RestartIfRequested(mutex, CheckMutexAtLaunch);
    // Still -1, so the launch function was not called.
    EXPECT_EQ(-1, s_mutexFreeAtLaunch);
    EXPECT_EQ(nullptr, mutex);
}

TEST(ShellEarlyStart, NoEngineForASwitchOrALineAnotherInstanceTakes)
{
    IViewerEngine& engine = GetViewerEngine();
    // The engine is shared by the whole process, so one left running by an earlier test would make
    // the checks below meaningless.
    ASSERT_FALSE(engine.IsStarted());
    const int onlyOne = g_settings.bOnlyOneInstance;

    // a switch opens no page
    g_settings.bOnlyOneInstance = 0;
    // The single-instance setting is off here, so only the switch itself can be the reason for the
    // refusal.
    EXPECT_FALSE(StartViewerEngineEarly(L"/regall"));
    EXPECT_FALSE(engine.IsStarted());

    // another instance runs (its mutex is there) and takes the line
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    ASSERT_TRUE(mutex);
    g_settings.bOnlyOneInstance = 1;
    EXPECT_FALSE(StartViewerEngineEarly(L""));
    EXPECT_FALSE(engine.IsStarted());

    // with the single-instance setting off this process opens the line itself
    g_settings.bOnlyOneInstance = 0;
    // The mutex is still there and the line is the same as before, so the setting alone turns the
    // refusal into a start.
    EXPECT_TRUE(StartViewerEngineEarly(L""));
    EXPECT_TRUE(engine.IsStarted());
    // Stopped here so that later tests in this process find the engine as this one did.
    engine.Stop();
    EXPECT_FALSE(engine.IsStarted());
    CloseHandle(mutex);
    g_settings.bOnlyOneInstance = onlyOne;
}
