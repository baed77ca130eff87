// Single instance, the main window's run and the restart (see AppMain.h).
#include "shell/AppMain.h"

#include "engine/CArchiveManager.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XTrace.h"
#include "shell/AppStartup.h"
#include "shell/CMainWindow.h"
#include "shell/IViewerEngine.h"

#include <shellapi.h>

#include <memory>

const wchar_t kInstanceMutexName[] = L"Pixelnest";
const wchar_t kMainWindowClassName[] = L"PixelnestClassX";

namespace {

// The accelerator table of the main window's keys.
constexpr int kAcceleratorTable = 109;

} // namespace

bool HandOverCommandLine(const wchar_t* commandLine)
{
    HWND running = FindWindowW(kMainWindowClassName, nullptr);
    if (!running)
        return false;
    const wchar_t* text = commandLine ? commandLine : L"";
    COPYDATASTRUCT data = {};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text);
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return true;
}

void LaunchProgramAgain()
{
    wchar_t path[MAX_PATH * 2] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return;
    ShellExecuteW(nullptr, L"Open", path, nullptr, nullptr, SW_SHOW);
}

void RestartIfRequested(HANDLE& instanceMutex, void (*launch)())
{
    bool restart = false;
    if (g_appState.bResetSettings) {
        g_settings.SetDefaults();
        g_settings.Save();
        restart = true;
    } else if (g_appState.bRestart) {
        g_settings.Save();
        restart = true;
    }
    // The mutex goes first: with single instance on, a new process that found it while
    // this one has no window any more would end without a trace.
    CloseHandleIfSet(instanceMutex);
    if (restart && launch)
        launch();
}

bool StartViewerEngineEarly(const wchar_t* commandLine)
{
    // A switch opens no page, and a line for the running instance is not opened here: the
    // window starts the engine itself for a line a switch hands on to it.
    if (commandLine && commandLine[0] == L'/')
        return false;
    if (g_settings.bOnlyOneInstance) {
        HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutexName);
        if (other) {
            CloseHandle(other);
            return false;
        }
    }
    return StartViewerEngine(GetViewerEngine(), commandLine);
}

int _Main(const CStringW& commandLine)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    const bool othersRun = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    XTrace(L"@@b_Main-%s", commandLine.GetString());

    if (othersRun && g_settings.bOnlyOneInstance) {
        // Without a window (the other instance is starting or closing) nothing is sent.
        HandOverCommandLine(commandLine);
        CloseHandleIfSet(mutex);
        return 0;
    }

    // The table belongs to the module; a build without one translates no keys.
    HACCEL accelerators = LoadAcceleratorsW(GetAppInstance(), MAKEINTRESOURCEW(kAcceleratorTable));

    bool engineLeftRunning = false;
    {
        auto window = std::make_unique<CMainWindow>();
        window->Create(commandLine);
        MSG msg;
        while (!window->IsQuitRequested() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (window->PreTranslateMessage(&msg))
                continue;
            if (accelerators && TranslateAcceleratorW(msg.hwnd, accelerators, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // A window that is still there (the loop ended by WM_QUIT from elsewhere) goes
        // through its normal destruction before the object.
        if (window->IsWindow())
            window->DestroyWindow();
        engineLeftRunning = window->IsEngineLeftRunning();
    }

    RestartIfRequested(mutex, LaunchProgramAgain);
    if (engineLeftRunning) {
        // The close came during a decode that cannot be given up: the settings are saved,
        // and the process ends here rather than wait for the decode in the engine's end.
        CArchiveManager::DeleteProcessTempFolder();
        TerminateProcess(GetCurrentProcess(), 0);
    }
    return 1;
}
