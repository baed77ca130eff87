// The small system helpers: system folder, stopwatch, message pump, idle timers, optional entry
// points and the network question.
#include "foundation/XIdleTimers.h"
#include "foundation/XMessagePump.h"
#include "foundation/XNetworkApi.h"
#include "foundation/XOptionalApi.h"
#include "foundation/XPerfTimer.h"
#include "foundation/XSystemFolder.h"

#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

namespace {

TEST(GetSystemFolder, EndsWithBackslashAndHoldsTheSystem)
{
    const CStringW system = GetSystemFolder();
    ASSERT_FALSE(system.IsEmpty());
    EXPECT_EQ(system[system.GetLength() - 1], L'\\');
    EXPECT_TRUE(PathFileExistsW(system + L"kernel32.dll"));
}

TEST(XPerfTimer, MeasuresAndFreezesWhenStopped)
{
    XPerfTimer timer;
    Sleep(60);
    const LONGLONG running = timer.GetElapsedMs();
    EXPECT_GE(running, 50);
    EXPECT_LT(running, 5000);
    timer.Stop();
    const LONGLONG stopped = timer.GetElapsedMs();
    EXPECT_GE(stopped, running);
    Sleep(30);
    EXPECT_EQ(timer.GetElapsedMs(), stopped);
    timer.Stop(); // a second stop changes nothing
    EXPECT_EQ(timer.GetElapsedMs(), stopped);
}

TEST(XPerfTimer, PerfTimerInitRestartsTheProcessStopwatch)
{
    Sleep(30);
    XPerfTimer since; // started just before the restart: the process stopwatch is not ahead
    PerfTimerInit();
    EXPECT_LE(g_perfTimer.GetElapsedMs(), since.GetElapsedMs());
}

// A window procedure that counts what it gets and, when told to, posts itself one more
// message for every one it handles: a queue that never runs dry.
UINT g_handled = 0;
bool g_endless = false;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        ++g_handled;
        if (g_endless)
            PostMessageW(window, WM_APP, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PumpMessages, DispatchesPendingMessagesForAtMost100Ms)
{
    WindowHolder window(CreateTestWindow(0, 0, 10, 10, CountingProc));
    ASSERT_NE(window.get(), nullptr);
    MSG drain;
    while (PeekMessageW(&drain, window.get(), 0, 0, PM_REMOVE))
        DispatchMessageW(&drain);

    g_handled = 0;
    g_endless = false;
    PumpMessages(window.get()); // nothing pending
    EXPECT_EQ(g_handled, 0u);
    for (int i = 0; i < 5; ++i)
        PostMessageW(window.get(), WM_APP, 0, 0);
    PumpMessages(window.get());
    EXPECT_EQ(g_handled, 5u);

    g_handled = 0;
    g_endless = true;
    PostMessageW(window.get(), WM_APP, 0, 0);
    const DWORD start = GetTickCount();
    PumpMessages(window.get());
    const DWORD elapsed = GetTickCount() - start;
    g_endless = false;
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 1000u);
    EXPECT_GT(g_handled, 1u);
    while (PeekMessageW(&drain, window.get(), 0, 0, PM_REMOVE))
        DispatchMessageW(&drain);
}

TEST(ResetIdleTimers, LeavesTheSystemSettingsAsTheyWere)
{
    BOOL screenSaver = FALSE, powerOff = FALSE;
    const BOOL hasScreenSaver = SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    const BOOL hasPowerOff = SystemParametersInfoW(SPI_GETPOWEROFFACTIVE, 0, &powerOff, 0);
    ResetIdleTimers();
    BOOL after = !screenSaver;
    if (hasScreenSaver) {
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &after, 0));
        EXPECT_EQ(after, screenSaver);
    }
    if (hasPowerOff) {
        after = !powerOff;
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETPOWEROFFACTIVE, 0, &after, 0));
        EXPECT_EQ(after, powerOff);
    }
}

TEST(XOptionalApi, LoadsOnceAndUnloadsCompletely)
{
    XOptionalApi& api = GetOptionalApi();
    EXPECT_EQ(&api, &GetOptionalApi());
    api.Load();
    EXPECT_TRUE(api.bLoaded);
    ASSERT_NE(api.hUser32, nullptr);
    EXPECT_NE(api.pfnChangeWindowMessageFilter, nullptr);
    const HMODULE user32 = api.hUser32;
    api.Load(); // already loaded: nothing changes
    EXPECT_EQ(api.hUser32, user32);

    api.Unload();
    EXPECT_FALSE(api.bLoaded);
    EXPECT_EQ(api.hUxTheme, nullptr);
    EXPECT_EQ(api.hUser32, nullptr);
    EXPECT_EQ(api.hDwmApi, nullptr);
    EXPECT_EQ(api.pfnSetWindowTheme, nullptr);
    EXPECT_EQ(api.pfnIsThemeActive, nullptr);
    EXPECT_EQ(api.pfnChangeWindowMessageFilter, nullptr);
    EXPECT_EQ(api.pfnDwmGetWindowAttribute, nullptr);
    EXPECT_EQ(api.pfnDwmGetColorizationColor, nullptr);
    api.Unload(); // a second unload finds nothing to do
    api.Load();
    EXPECT_TRUE(api.bLoaded);
}

TEST(IsNetworkConnected, OneProcessWideApi)
{
    EXPECT_EQ(&GetNetworkApi(), &GetNetworkApi());
    // The answer depends on the machine; asking twice must give the same one.
    EXPECT_EQ(IsNetworkConnected(), IsNetworkConnected());
}

} // namespace
