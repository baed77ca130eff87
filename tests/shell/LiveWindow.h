// Test support of the in-process main-window tests: a real CMainWindow with the skin of
// the source tree and its own engine link (the real engine thread and archive library),
// the settings the tests rely on, and readers of the shared list under its lock.
#pragma once

#include <windows.h>

#include <string>

#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "shell/CMainWindow.h"
#include "shell/CViewerEngineLink.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/ScratchFolder.h"

namespace shelltest {

// The injected clock of the slideshow and the progress window.
inline DWORD& FakeNow()
{
    static DWORD now = 100000;
    return now;
}
inline DWORD WINAPI FakeTickCount()
{
    return FakeNow();
}

class LiveWindow
{
public:
    // archiveFactory: the archive objects of the engine and of the listings (the library
    // when null).
    explicit LiveWindow(PFN_CreateVor archiveFactory = nullptr)
        : link(archiveFactory), window(&link)
    {
        dialogtest::LoadLanguage();
        g_settings.SetDefaults();
        g_settings.nStretchModeN = 1;
        g_settings.nStretchModeA = 1;
        g_settings.wnd_l = 40;
        g_settings.wnd_t = 40;
        g_settings.wnd_r = 840;
        g_settings.wnd_b = 640;
        g_settings.bPageTurnWav = 0;
        g_appState.bArchiveSource = 0;
        window.sSkinSource = WinePath(PN_SOURCE_DIR "/data/skin2").c_str();
    }
    ~LiveWindow()
    {
        if (window.m_hWnd)
            window.DestroyWindow();
        // OnDestroy posted the quit message of the program's loop: not this test's.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        g_settings.SetDefaults();
        g_appState.bArchiveSource = 0;
    }
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Creates the window and runs its first opening with an empty command line now.
    bool Open()
    {
        if (!window.Create(L""))
            return false;
        window.KillTimer(TIMER_OPEN_INITIAL);
        window.OpenInitialPath();
        return true;
    }

    CViewState& State() { return link.GetHost()->viewState; }
    int Count()
    {
        XAutoLock hold(State().lock);
        return State().fileList.GetCount();
    }
    int Current()
    {
        XAutoLock hold(State().lock);
        return State().fileList.GetCurrentIndex();
    }
    std::wstring CurrentName()
    {
        XAutoLock hold(State().lock);
        return State().fileList.GetCurrentName().GetString();
    }
    std::wstring Names()
    {
        XAutoLock hold(State().lock);
        std::wstring names;
        for (int i = 0; i < State().fileList.GetCount(); i++) {
            if (i)
                names += L",";
            names += State().fileList.GetItem(i)->name;
        }
        return names;
    }
    std::wstring Title() const { return window.GetTitleText().GetString(); }
    std::wstring Message() const { return window.GetMessageText().GetString(); }

    CViewerEngineLink link;
    CMainWindow window;
};

} // namespace shelltest
