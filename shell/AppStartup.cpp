// Program start-up and shutdown (see AppStartup.h).
#include "shell/AppStartup.h"

#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XFileSystem.h"
#include "foundation/XHttp.h"
#include "foundation/XIniFile.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XOptionalApi.h"
#include "foundation/XPath.h"
#include "image/XBitmapGlobals.h"
#include "ipp/XIpp.h"
#include "shell/AppMain.h"
#include "shell/CommandLineSwitches.h"
#include "shell/IViewerEngine.h"

#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// Written once by InitApp (interlocked, as other threads may read it later).
HINSTANCE volatile s_appInstance = nullptr;

const wchar_t kTextSection[] = L"TEXT";

} // namespace

bool ServeTouchUrl(int argc, wchar_t** argv)
{
    // The count is tested before argv[2] is read, and the comparison is exact, so "/TouchUrl" is
    // not taken and start-up goes on as usual.
    if (argc < 3 || !argv || !argv[1] || !argv[2] || wcscmp(argv[1], L"/touchurl") != 0)
        return false;
    // One request with the program's agent; its answer, and every failure, is ignored.
    const HRESULT com = CoInitialize(nullptr);
    {
        // The inner block ends the request object's life before COM is closed below.
        XHttp http;
        http.SetAgent(L"PixelnestAgent");
        if (http.Connect(argv[2]))
            http.SendRequest();
    }
    // S_FALSE (COM already initialised on this thread) counts as success and needs its own
    // CoUninitialize; a failed CoInitialize must not be balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return true;
}

void LoadConfigIniFrom(const wchar_t* path, CAppConfig& config)
{
    XIniFile ini;
    if (!ini.Load(path))
        return;
    config.config_id = ini.GetString(L"config", L"config_id", L"none");
    config.default_lang_file = ini.GetString(L"config", L"default_lang_file", L"");
    config.second_lang_file = ini.GetString(L"config", L"second_lang_file", L"english.ini");
    config.beta_version = ini.GetInt(L"config", L"beta_version", 0);
    config.is_portable = ini.GetInt(L"config", L"is_portable", 0);
    // The one number whose default is not 0: a loaded file without this key gives 1, while a file
    // that does not load leaves the constructed 0.
    config.show_select_lang_dlg = ini.GetInt(L"config", L"show_select_lang_dlg", 1);
    config.URL_HOMEPAGE = ini.GetString(L"url", L"URL_HOMEPAGE", L"");
    config.URL_COUNTER = ini.GetString(L"url", L"URL_COUNTER", L"");
    config.URL_VERSIONINFO = ini.GetString(L"url", L"URL_VERSIONINFO", L"");
    config.URL_UPDATEINFO = ini.GetString(L"url", L"URL_UPDATEINFO", L"");
    config.URL_HELP = ini.GetString(L"url", L"URL_HELP", L"");
    config.URL_MULTILANG_DOWNLOAD = ini.GetString(L"url", L"URL_MULTILANG_DOWNLOAD", L"");
}

void LoadConfigIni()
{
    // The name is appended without a separator, so the folder text has to end with a backslash.
    LoadConfigIniFrom(GetAppFolder() + L"config.ini", g_appConfig);
}

CStringW FindControlIdHeader(const wchar_t* appFolder)
{
    // The order is the priority: a header in "data" hides one next to the program, and the last
    // entry climbs out of the folder to a sibling.
    static const wchar_t* const kCandidates[] = {L"data\\resource.h", L"resource.h",
                                                 L"..\\PNest\\resource.h"};
    for (const wchar_t* candidate : kCandidates) {
        CStringW path = CStringW(appFolder) + candidate;
        if (FileExists(path))
            return path;
    }
    return CStringW();
}

int RunApp(HINSTANCE instance, const wchar_t* commandLine, IDialogServices& services)
{
    LoadConfigIni();
    g_settings.SetDefaults();
    g_settings.Load();
    // Has to stay between the settings and the early engine start: the engine's threads rely on
    // these values, and the start itself reads bOnlyOneInstance from the settings.
    InitProcessValues();
    CStringW line = commandLine ? commandLine : L"";
    StartViewerEngineEarly(line);

    const CStringW folder = GetAppFolder();
    const CStringW header = FindControlIdHeader(folder);
    if (!g_language.Load(folder + L"langs\\" + g_settings.langFileName,
                         folder + L"langs\\English.ini", header, true)) {
        // The one message without a language: the system's own box.
        MessageBoxW(nullptr, L"Can't load language file.", L"Pixelnest", MB_OK);
        // The engine may already be running here. InitApp has not run yet, so this path leaves
        // without ExitApp, whose calls would have nothing to balance.
        GetViewerEngine().Stop();
        return 0;
    }
    g_language.CreateDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"DLG_FONT_SIZE");
    g_settings.SetPhotoFolderDefault();
    XMessageBox::Init(g_language.GetText(L"TEXT_APP_NAME", kTextSection), instance);
    XMessageBox::SetButtonTexts(g_language.GetText(L"TEXT_MESSAGEBOX_OK", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_CANCEL", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_ABORT", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_RETRY", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_IGNORE", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_YES", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_NO", kTextSection),
                                g_language.GetText(L"TEXT_MESSAGEBOX_CONTINUE", kTextSection));

    InitApp(instance);
    // Zero means that no switch used up the line, and the window runs. _Main may end the process
    // itself when a decode cannot be given up; nothing below runs then.
    if (ProcessCommandLine(line, services) == 0)
        _Main(line);
    // An engine started early that no window took (another instance showed up meanwhile
    // and took the line) ends here; the window stops the one it took.
    GetViewerEngine().Stop();
    ExitApp();
    return 0;
}

int InitApp(HINSTANCE instance)
{
    CoInitialize(nullptr);
    OleInitialize(nullptr);
    // The window layer's module set-up: the common controls that the dialogs create by
    // class name (progress bar, tree view, the edit's completion list) are registered
    // before any window exists. The instance is kept for the resource loads that follow.
    const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                           ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&s_appInstance), instance);
    // Raises the system timer's resolution; ExitApp must end it with the same value, 1.
    timeBeginPeriod(1);
    GetOptionalApi().Load();
    srand(static_cast<unsigned>(time(nullptr)));
    return 1;
}

void InitProcessValues()
{
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // The empty name selects the user's own locale for all categories, numbers included, so C
    // runtime formatting and parsing may use a decimal comma.
    setlocale(LC_ALL, "");
    xipp::SetCpuLevel(xipp::GetSupportedCpuLevel());
    XBitmapGlobals& globals = XBitmapGlobals::Instance();
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    const int threads = static_cast<int>(system.dwNumberOfProcessors);
    // Clamped at both ends: 2 processors give 2 threads, 16 give 4, and a count of 0 would give 1.
    globals.sharpenThreads = threads < 1 ? 1 : (threads > 4 ? 4 : threads);
    const CStringW dllFolder = GetAppFolder() + L"dll\\";
    globals.rawDllPath = dllFolder + L"libraw32.dll";
    globals.bpgDllPath = dllFolder + L"libbpg32.dll";
}

int ExitApp()
{
    timeEndPeriod(1);
    g_settings.ClearLists();
    // Released with free, so the block must come from malloc or its kin; null is allowed, and the
    // pointer is cleared so that a second call frees nothing.
    free(g_appState.printSettings);
    g_appState.printSettings = nullptr;
    g_language.Unload();
    // InitApp initialised COM twice, once through OLE, so this call only lowers the count and COM
    // is still there for OleUninitialize.
    CoUninitialize();
    OleUninitialize();
    return 1;
}

HINSTANCE GetAppInstance()
{
    // One read into a local, so that the value tested is also the value returned.
    HINSTANCE instance = s_appInstance;
    return instance ? instance : GetModuleHandleW(nullptr);
}

void CloseHandleIfSet(HANDLE& handle)
{
    // Only null counts as not set, which suits handles such as CreateMutexW's;
    // INVALID_HANDLE_VALUE would go to CloseHandle. Clearing the caller's variable makes a second
    // call harmless.
    if (handle) {
        CloseHandle(handle);
        handle = nullptr;
    }
}
