// The main window's class, creation, destruction, message map, hand-over and broadcast
// (see CMainWindow.h).
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XHttp.h"
#include "foundation/XIdleTimers.h"
#include "foundation/XLanguage.h"
#include "foundation/XPerfTimer.h"
#include "foundation/XTrace.h"
#include "foundation/XWebBrowser.h"
#include "foundation/XWindowHelpers.h"
#include "foundation/XWindowMessages.h"
#include "foundation/XWorkArea.h"
#include "shell/AppMain.h"
#include "shell/AppStartup.h"
#include "engine/CWorkerHost.h"
#include "shell/IDialogServices.h"
#include "shell/IViewerEngine.h"
#include "skin/XSkinValues.h"

#include <imm.h>

namespace {

// The most moves of the cascade before it gives up.
constexpr int kMaxCascadeMoves = 51;
// How long a close waits for the engine to give up its work and end.
constexpr DWORD kEngineStopMs = 2000;

BOOL CALLBACK CollectMainWindowCorners(HWND window, LPARAM lParam)
{
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    if (wcscmp(className, kMainWindowClassName) == 0) {
        RECT rect;
        if (GetWindowRect(window, &rect))
            reinterpret_cast<CAtlArray<POINT>*>(lParam)->Add(POINT{rect.left, rect.top});
    }
    return TRUE;
}

struct BroadcastData
{
    HWND sender;
    int count;
};

BOOL CALLBACK PostOptionSaved(HWND window, LPARAM lParam)
{
    auto* data = reinterpret_cast<BroadcastData*>(lParam);
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    if (window != data->sender && wcscmp(className, kMainWindowClassName) == 0) {
        PostMessageW(window, WM_PN_OPTIONSAVED, 0, 0);
        data->count++;
    }
    return TRUE;
}

} // namespace

// ---- placement -----------------------------------------------------------------------

void CascadeRect(RECT& rect, const CAtlArray<POINT>& corners, const RECT* area)
{
    for (int moves = 0; moves < kMaxCascadeMoves;) {
        bool shared = false;
        for (size_t i = 0; i < corners.GetCount() && !shared; i++)
            shared = corners[i].x == rect.left && corners[i].y == rect.top;
        if (!shared)
            return;
        OffsetRect(&rect, 20, 30);
        FitRectToWorkArea(rect, area, &rect);
        moves++;
    }
}

void CascadeWindowRect(RECT& rect)
{
    CAtlArray<POINT> corners;
    EnumWindows(CollectMainWindowCorners, reinterpret_cast<LPARAM>(&corners));
    CascadeRect(rect, corners, nullptr);
}

RECT ComputeStartRect(const RECT& saved, const RECT* area)
{
    RECT rect;
    FitRectToWorkArea(saved, area, &rect);
    if (rect.right - rect.left < MAINWINDOW_MIN_WIDTH)
        rect.right = rect.left + MAINWINDOW_MIN_WIDTH;
    if (rect.bottom - rect.top < MAINWINDOW_MIN_HEIGHT)
        rect.bottom = rect.top + MAINWINDOW_MIN_HEIGHT;
    FitRectToWorkArea(rect, area, &rect);
    return rect;
}

int BroadcastOptionSaved(HWND sender)
{
    BroadcastData data = {sender, 0};
    EnumWindows(PostOptionSaved, reinterpret_cast<LPARAM>(&data));
    return data.count;
}

CStringW ReadCopyDataText(const COPYDATASTRUCT* data)
{
    CStringW text;
    if (!data || !data->lpData)
        return text;
    // The sender is another process: its text may lack the NUL within cbData.
    const wchar_t* chars = static_cast<const wchar_t*>(data->lpData);
    const DWORD limit = data->cbData / sizeof(wchar_t);
    DWORD length = 0;
    while (length < limit && chars[length] != L'\0')
        length++;
    text.SetString(chars, static_cast<int>(length));
    return text;
}

RECT ComputeMainWindowStartRect()
{
    const RECT saved = {g_settings.wnd_l, g_settings.wnd_t, g_settings.wnd_r, g_settings.wnd_b};
    RECT rect = ComputeStartRect(saved, nullptr);
    CascadeWindowRect(rect);
    return rect;
}

bool StartViewerEngine(IViewerEngine& engine, const wchar_t* commandLine)
{
    // The engine lists the path to open and decodes its first page while the rest of the
    // start-up and the window and its skin are made. Its canvas until the window sets the
    // real one is the window's whole rectangle (the monitor's when the window will fill
    // it), no smaller than the canvas, so the page decoded now is large enough for it.
    RECT estimate = ComputeMainWindowStartRect();
    if (g_settings.maximizeStatus == WINDOWMODE_FULLSCREEN ||
        g_settings.maximizeStatus == WINDOWMODE_MAXIMIZED) {
        MONITORINFO monitor = {sizeof(MONITORINFO)};
        if (GetMonitorInfoW(MonitorFromRect(&estimate, MONITOR_DEFAULTTONEAREST), &monitor))
            estimate = monitor.rcMonitor;
    }
    engine.SetCanvasSize(estimate.right - estimate.left, estimate.bottom - estimate.top);
    if (CWorkerHost* host = engine.GetHost())
        host->CopyViewOption();
    return engine.Start(StartPagePath(commandLine));
}

// ---- construction ----------------------------------------------------------------------

CMainWindow::CMainWindow(IViewerEngine* viewerEngine)
    : engine(viewerEngine ? viewerEngine : &GetViewerEngine()), engineStarted(0), created(0),
      imageRect(), dragPoint(), pressPoint(), dragScrolling(0), menuOpen(0), scrollX(0),
      scrollY(0), windowMode(WINDOWMODE_NORMAL), scrollDirection(2), scrollRemaining(0),
      scrollRepeat(0), zoomActive(0), zoomPercent(100), cursorVisible(1), cursorHideArmed(0),
      modalDialog(0), dialogServices(&GetDialogServices()),
      wheelSum(0), ncDragging(0), wheelBusy(0), bPageSelectOpen(0), windowRegion(nullptr),
      windowRegionWidth(0), windowRegionHeight(0), lastClientWidth(0), lastClientHeight(0),
      quitRequested(0), commandTrace(nullptr), keyState(GetKeyState)
{
    showPending = 0;
    showFollows = 0;
    pendingTurn = 0;
    pendingKeepScroll = 0;
    pendingFrame = -1;
    followFullQuality = 0;
    pendingStartTick = 0;
    engineLeftRunning = 0;
    workerHost = engine->GetHost();
    SetMapServices(MAINWINDOW_MAP_SERVICES[0], MAINWINDOW_MAP_SERVICES[1]);
    gpsLatitude = 0.0;
    gpsLongitude = 0.0;
    hasSoundShot = 0;
    animPlaying = 0;
    animFrameTick = 0;
    animFrameCount = 0;
    animFrame = 0;
    animPaused = 0;
    SetRectEmpty(&viewRect);
    scrollable = 0;
    for (int& extent : scrollExtent)
        extent = 0;
    lastMoveTick = 0;
    slideshowInterval = 0;
    openProgress = nullptr;
    openStartTick = 0;
    openProgressTick = 0;
    openingDepth = 0;
    closeDuringOpening = 0;
    passwordEntered = 0;
    tickCount = GetTickCount;
    setupSigner = CUpdateCheck::ExpectedSigner();
    ResetSkinControls();
    UpdateAccentColors();
    PerfTimerInit();
}

CMainWindow::~CMainWindow()
{
    DetachSnapper();
    XWindowSnapper::ClearSharedLists();
    ResetSkinControls();
    skinRoot.Reset();
}

bool CMainWindow::Create(const wchar_t* commandLine)
{
    ATL::CWndClassInfo& info = GetWndClassInfo();
    if (!info.m_atom && !info.m_wc.hIcon)
        info.m_wc.hIcon = LoadIconW(GetAppInstance(), MAKEINTRESOURCEW(130));

    const RECT rect = ComputeMainWindowStartRect();

    // The engine first, unless the start-up already started it (StartViewerEngine).
    engineStarted = engine->IsStarted() || StartViewerEngine(*engine, commandLine) ? 1 : 0;

    if (!CWindowImpl::Create(nullptr, rect, g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN)) {
        if (engineStarted)
            engine->Stop();
        engineStarted = 0;
        return false;
    }

    if (!LoadSkin()) {
        // The window closes itself through its normal destruction; the saved window
        // mode stays, as nothing was shown.
        PostMessage(WM_CLOSE);
        return false;
    }
    UpdateFrameControls();
    UpdatePanels();
    if (g_settings.bUseSnap)
        AttachSnapper();

    if (workerHost)
        workerHost->worker.SetShowDoneWindow(m_hWnd);

    DragAcceptFiles(m_hWnd, TRUE);
    created = 1;

    if (g_settings.maximizeStatus == WINDOWMODE_FULLSCREEN)
        SetFullScreen();
    else if (g_settings.maximizeStatus == WINDOWMODE_MAXIMIZED)
        SetMaximized();

    g_appState.bHideAnimInfo = g_settings.bDoNotShowAnimInfo;
    g_appState.bHideZoomInfo = g_settings.bDoNotShowZoomInfo;

    ShowWindow(SW_SHOW);
    ApplyAlwaysOnTop(0);
    UpdateCanvasSize();
    ImmAssociateContext(m_hWnd, nullptr);

    startCommandLine = commandLine ? commandLine : L"";

    // The day's update check, and with it the usage page, once a day.
    if (CheckUpdate(0))
        OpenUsagePage();

    SetTimer(TIMER_OPEN_INITIAL, 10);
    SetTimer(TIMER_CHANGE_MONITORS, 1000);
    SetTimer(TIMER_SCREEN_SAVER, 50000);
    SetFocus();
    return true;
}

void CMainWindow::OpenInitialPath()
{
    firstOpeningRan = 1;
    if (!startCommandLine.IsEmpty())
        OpenPath(startCommandLine);
    if (workerHost && IsListEmpty()) {
        workerHost->SetBackground(g_settings.GetBackgroundImagePath());
        ShowImage(0, 0, 0, -1);
    }
    SetTimer(TIMER_AUTOHIDE_BARS, 100);
    SetTimer(TIMER_ANIMATION, 5);
    SetTimer(TIMER_SCROLL, 30);
    SetTimer(TIMER_HIDE_CURSOR, 2000);
}

LRESULT CMainWindow::OnDestroy()
{
    DetachSnapper();
    CloseOpenProgress(nullptr);
    fileMonitor.Stop();
    folderMonitor.Stop();
    // The version-info download writes into this window's buffer and reports to it.
    if (versionInfoPending) {
        XHttp::CancelAllDownloads();
        versionInfoPending = 0;
    }
    if (hiddenBrowser) {
        hiddenBrowser->Destroy();
        delete hiddenBrowser;
        hiddenBrowser = nullptr;
    }
    ResetSkinControls();
    skinRoot.Reset();
    if (g_settings.bAutoBookmark)
        AddBookmark();
    if (g_settings.bRememberFilePosInArchive)
        RememberArchivePosition();
    // A window whose creation failed (a bad skin) never showed a mode: the saved one
    // stays.
    if (created)
        g_settings.maximizeStatus = windowMode;
    if (engineStarted) {
        // A page still loading is given up; a decode that cannot be given up does not hold
        // the close: the engine is left running and the process ends around it (AppMain).
        if (workerHost)
            workerHost->worker.SetShowDoneWindow(nullptr);
        if (!engine->StopWithin(kEngineStopMs))
            engineLeftRunning = 1;
        engineStarted = 0;
    }
    g_settings.Save();
    PostQuitMessage(0);
    quitRequested = 1;
    return 0;
}

void CMainWindow::SaveSettingsAndBroadcast()
{
    g_settings.Save();
    if (g_settings.bShareSetting)
        BroadcastOptionSaved(m_hWnd);
}

void CMainWindow::AttachSnapper()
{
    if (m_hWnd)
        snapper.Attach(m_hWnd);
}

void CMainWindow::DetachSnapper()
{
    snapper.Detach();
}

// ---- hand-over from a second instance ---------------------------------------------------

LRESULT CMainWindow::OnCopyData(const COPYDATASTRUCT* data)
{
    const CStringW commandLine = ReadCopyDataText(data);
    if (GetWindowShowState(m_hWnd) == SW_SHOWMINIMIZED)
        ShowWindow(SW_RESTORE);
    XTrace(L"@@bOnCopyData-%s", static_cast<const wchar_t*>(commandLine));
    if (openingDepth > 0 || showPending)
        deferredHandOvers.Add(commandLine); // opened when the listing or the show has ended
    else
        OpenHandedOver(commandLine);

    HWND foreground = GetForegroundWindow();
    if (foreground != m_hWnd) {
        const DWORD foregroundThread = GetWindowThreadProcessId(foreground, nullptr);
        const DWORD ownThread = GetCurrentThreadId();
        const bool attached = foregroundThread && foregroundThread != ownThread &&
                              AttachThreadInput(foregroundThread, ownThread, TRUE);
        SetForegroundWindow(m_hWnd);
        BringWindowToTop(m_hWnd);
        if (attached)
            AttachThreadInput(foregroundThread, ownThread, FALSE);
    }
    return 0;
}

void CMainWindow::OpenHandedOver(const wchar_t* commandLine)
{
    LeaveCurrentSource();
    OpenPath(commandLine);
}

// ---- work put aside while an archive is listed ------------------------------------------

namespace {

// Posted to the window to open a hand-over that arrived while an archive was listed.
constexpr UINT WM_PN_RUN_HANDOVER = WM_APP + 0x132;

} // namespace

bool CMainWindow::DeferWhileOpening(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (openingDepth <= 0)
        return false;
    if (message == WM_CLOSE)
        closeDuringOpening = 1;
    const bool moves = message == WM_CLOSE || message == WM_COMMAND || message == WM_DROPFILES ||
                       message == WM_PN_OPTIONSAVED || message == WM_PN_RUN_HANDOVER ||
                       message == WM_XSKINNOTIFY_SLIDER_CHANGED;
    if (message == WM_TIMER)
        // A tick that would page or show now comes again; nothing is lost by skipping it.
        return wParam == TIMER_SLIDESHOW || wParam == TIMER_FULL_QUALITY ||
               wParam == TIMER_FOLDER_CHANGED;
    if (!moves)
        return false;
    deferred.Add(DeferredMessage{message, wParam, lParam});
    return true;
}

void CMainWindow::RunDeferredWork()
{
    // Posted again in their order, behind whatever ends the opening.
    for (size_t i = 0; i < deferred.GetCount(); i++)
        PostMessage(deferred[i].message, deferred[i].wParam, deferred[i].lParam);
    deferred.RemoveAll();
    closeDuringOpening = 0;
    if (!deferredHandOvers.IsEmpty())
        PostMessage(WM_PN_RUN_HANDOVER, 0, 0);
}

namespace {

// The commands that go on while a show is pending: page turns (their show replaces the
// pending one) and the window's own state and end.
bool IsCommandDuringShow(UINT id)
{
    switch (id) {
    case CMD_PREV:
    case CMD_NEXT:
    case CMD_HOME:
    case CMD_END:
    case CMD_NEXT10:
    case CMD_PREV10:
    case CMD_WHEELDOWN:
    case CMD_WHEELUP:
    case CMD_NEXT1:
    case CMD_PREV1:
    case CMD_SPACE:
    case CMD_HOME_WITH_MESSAGE:
    case CMD_END_WITH_MESSAGE:
    case CMD_RANDOM_NEXT:
    case CMD_RANDOM_PREV:
    case CMD_SIDEBTN_LEFT:
    case CMD_SIDEBTN_RIGHT:
    case CMD_MINIMIZE:
    case CMD_MAXIMIZE:
    case CMD_FULLSCREEN:
    case CMD_EXIT:
    case CMD_ESC:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CMainWindow::DeferWhileShowing(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!showPending)
        return false;
    if (message == WM_CLOSE) {
        // The close comes now; the engine gives the page up.
        if (workerHost)
            workerHost->worker.AbandonWork();
        return false;
    }
    if (message == WM_TIMER)
        // A tick that would page or show now comes again; nothing is lost by skipping it.
        return wParam == TIMER_SLIDESHOW || wParam == TIMER_FULL_QUALITY ||
               wParam == TIMER_FOLDER_CHANGED;
    if (message == WM_COMMAND && IsCommandDuringShow(LOWORD(wParam)))
        return false;
    const bool moves = message == WM_COMMAND || message == WM_DROPFILES ||
                       message == WM_PN_OPTIONSAVED || message == WM_PN_RUN_HANDOVER;
    if (!moves)
        return false;
    deferred.Add(DeferredMessage{message, wParam, lParam});
    return true;
}

// ---- message map -----------------------------------------------------------------------

namespace {

int XOf(LPARAM lParam)
{
    return static_cast<short>(LOWORD(lParam));
}
int YOf(LPARAM lParam)
{
    return static_cast<short>(HIWORD(lParam));
}

} // namespace

BOOL CMainWindow::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& lResult, DWORD dwMsgMapID)
{
    (void)hWnd;
    (void)dwMsgMapID;
    lResult = 0;
    if (openingDepth > 0 && DeferWhileOpening(uMsg, wParam, lParam))
        return TRUE;
    if (showPending && DeferWhileShowing(uMsg, wParam, lParam))
        return TRUE;
    // The mouse reaches the skin through the input handlers (CMainWindowInput.cpp), which
    // give it each event first.
    switch (uMsg) {
    case WM_DESTROY:
        lResult = OnDestroy();
        return TRUE;
    case WM_SHOW_DONE:
        OnShowDone();
        return TRUE;
    case WM_DROPFILES:
        lResult = OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_PN_RUN_HANDOVER:
        if (!deferredHandOvers.IsEmpty()) {
            const CStringW commandLine = deferredHandOvers[0];
            deferredHandOvers.RemoveAt(0);
            OpenHandedOver(commandLine);
            if (!deferredHandOvers.IsEmpty())
                PostMessage(WM_PN_RUN_HANDOVER, 0, 0);
        }
        return TRUE;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        lResult = OnLButtonDblClk(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_RBUTTONDBLCLK:
        skinRoot.OnLButtonDown(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_LBUTTONDOWN:
        lResult = OnLButtonDown(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        lResult = OnLButtonUp(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_RBUTTONDOWN:
        lResult = OnRButtonDown(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_RBUTTONUP:
        lResult = OnRButtonUp(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_MBUTTONDOWN:
        skinRoot.OnMButtonDown(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_MBUTTONUP:
        lResult = OnMButtonUp(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_XBUTTONUP:
        OnXButtonUp(wParam);
        lResult = TRUE;
        return TRUE;
    case WM_APPCOMMAND:
        OnAppCommand(lParam);
        return FALSE; // default processing follows
    case WM_MOUSEWHEEL:
        lResult = OnMouseWheel(wParam);
        return TRUE;
    case WM_MOUSEHWHEEL:
        lResult = OnMouseHWheel(wParam);
        return TRUE;
    case WM_CONTEXTMENU:
        lResult = OnContextMenu();
        return TRUE;
    case WM_NCLBUTTONDOWN:
        lResult = OnNcLButtonDown(wParam, lParam);
        return TRUE;
    case WM_NCMOUSEMOVE:
        lResult = OnNcMouseMove(lParam);
        return FALSE;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
               static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case WM_SYSCOMMAND:
        // Maximised, the window is in the system's normal state: a restore by the system (its
        // menu, a shortcut, a window manager) would do nothing, so it restores here.
        if ((wParam & 0xFFF0) == SC_RESTORE && windowMode == WINDOWMODE_MAXIMIZED &&
            GetWindowShowState(m_hWnd) == SW_SHOWNORMAL) {
            RestoreNormalMode();
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) >= MAINWINDOW_FIRST_COMMAND && LOWORD(wParam) <= MAINWINDOW_LAST_COMMAND)
            lResult = OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam >= 1 && wParam <= 255)
            lResult = OnTimer(wParam);
        return TRUE;
    case WM_MOUSEMOVE:
        lResult = OnMouseMove(XOf(lParam), YOf(lParam));
        return TRUE;
    case WM_NCLBUTTONUP:
        ncDragging = 0;
        return FALSE;
    case WM_KEYDOWN:
        skinRoot.OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        lResult = OnKeyDown(static_cast<UINT>(wParam));
        return TRUE;
    case WM_KEYUP:
        if (wParam == VK_SPACE)
            return TRUE;
        scrollDirection = 2;
        scrollRepeat = 0;
        return FALSE;
    case WM_MOVE:
        if (!created)
            return TRUE;
        OnMove();
        return FALSE;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {MAINWINDOW_MIN_WIDTH,
                                                                 MAINWINDOW_MIN_HEIGHT};
        return TRUE;
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_PAINT:
        skinRoot.OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        lResult = 1;
        return TRUE;
    case WM_MOUSELEAVE:
        skinRoot.OnMouseLeave();
        return TRUE;
    case WM_NCHITTEST: {
        const int hit = skinRoot.OnNcHitTest(XOf(lParam), YOf(lParam));
        if (hit == 0)
            return FALSE;
        lResult = hit;
        return TRUE;
    }
    case WM_NCACTIVATE:
        lResult = 1;
        return TRUE;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return TRUE;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return FALSE;
    case WM_ACTIVATEAPP:
        OnActivateApp(static_cast<BOOL>(wParam));
        return TRUE;
    case WM_SYSCOLORCHANGE:
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        lResult = OnSysColorChange();
        return TRUE;
    case WM_DPICHANGED:
        g_nSkinDpi = HIWORD(wParam);
        ReloadSkin();
        return TRUE;
    default:
        break;
    }
    if (uMsg == WM_PN_OPTIONSAVED) {
        // Another instance saved the settings it shares with this one.
        g_settings.Load();
        ShowImage(0, 0, 0, -1);
        return TRUE;
    }
    if (uMsg == WM_XSKINNOTIFY_SLIDER_CHANGING) {
        if (pageSlider && wParam == SLIDER_MAIN)
            lResult = OnSliderChanging();
        return TRUE;
    }
    if (uMsg == WM_XSKINNOTIFY_SLIDER_CHANGED) {
        if (pageSlider && wParam == SLIDER_MAIN)
            lResult = OnSliderChanged();
        return TRUE;
    }
    if (uMsg == WM_FILECHANGEMONITOR) {
        // The shown file was rewritten: the same page again (with the page sound).
        MovePage(0, 1, 0);
        return TRUE;
    }
    if (uMsg == WM_DIRECTORY_CHANGE_MONITOR) {
        // While the page chooser shows the list, the list stays as it is (the notice is
        // dropped with the next one taken).
        if (!bPageSelectOpen && folderMonitor.TakeNotice(wParam, lParam))
            lResult = OnDirectoryChangeMonitor(wParam);
        return TRUE;
    }
    if (uMsg == WM_XHTTP_COMPLETE) {
        lResult = OnVersionInfoDownloaded(static_cast<int>(lParam));
        return TRUE;
    }
    if (uMsg == WM_XCustomZoom_MOVEPOS) {
        lResult = OnCustomZoomMovePos();
        return TRUE;
    }
    if (uMsg == WM_XSKINNOTIFY_MOUSEOVER) {
        if (wParam == SLIDER_MAIN)
            lResult = OnSliderMouseOver();
        return TRUE;
    }
    if (uMsg == WM_XSKINNOTIFY_MOUSELEAVE) {
        if (wParam == SLIDER_MAIN)
            lResult = OnSliderMouseLeave();
        return TRUE;
    }
    return FALSE;
}
