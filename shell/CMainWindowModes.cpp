// The main window's timers and its three window modes (see CMainWindow.h). Without a
// system frame the window keeps its own region and, when maximised, its own rectangle.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XIdleTimers.h"
#include "foundation/XLanguage.h"
#include "foundation/XWindowHelpers.h"
#include "foundation/XWindowsVersion.h"
#include "foundation/XWorkArea.h"
#include "shell/AppStartup.h"

#include <shellapi.h>

DWORD ComputeWindowStyle(DWORD style, int mode)
{
    switch (mode) {
    case WINDOWMODE_FULLSCREEN:
    case WINDOWMODE_MAXIMIZED:
        return (style & 0xFF30FFFFu) | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case WINDOWMODE_NORMAL:
        return (style & 0x7F30FFFFu) | WS_OVERLAPPEDWINDOW;
    default:
        return style;
    }
}

RECT ComputeMaximizedRect(const RECT& workArea, bool hasTaskbar, UINT taskbarState,
                          const RECT& taskbarRect, int windowsVersion)
{
    RECT area = workArea;
    if (!hasTaskbar || !(taskbarState & ABS_AUTOHIDE))
        return area;
    if (!(taskbarState & ABS_ALWAYSONTOP) && windowsVersion < XWINVER_7)
        return area;
    // A hidden taskbar shows itself when the mouse reaches its screen edge: that edge of
    // the maximised window gives up one pixel.
    const RECT& bar = taskbarRect;
    RECT rest;
    if (!SubtractRect(&rest, &area, &bar) || IsRectEmpty(&rest))
        return area;
    if (bar.top == bar.left) {
        if (bar.bottom > bar.right)
            area.left += 1;
        else if (bar.bottom < bar.right)
            area.top += 1;
        else
            area.right -= 1;
    } else if (bar.top > bar.left) {
        area.bottom -= 1;
    } else {
        area.right -= 1;
    }
    return area;
}

RECT ComputeMaximizedRectOnDesktop(const RECT& workArea)
{
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    UINT state = 0;
    RECT taskbarRect = {};
    if (taskbar) {
        APPBARDATA data = {};
        data.cbSize = sizeof(data);
        data.hWnd = taskbar;
        state = static_cast<UINT>(SHAppBarMessage(ABM_GETSTATE, &data));
        GetWindowRect(taskbar, &taskbarRect);
    }
    return ComputeMaximizedRect(workArea, taskbar != nullptr, state, taskbarRect,
                                GetWindowsVersion());
}

// ---- timers ----------------------------------------------------------------------------

LRESULT CMainWindow::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_AUTOHIDE_BARS: {
        POINT cursor = {};
        RECT window = {};
        GetCursorPos(&cursor);
        GetWindowRect(&window);
        if (!PtInRect(&window, cursor))
            UpdateAutoHideBars(0);
        break;
    }
    case TIMER_ANIMATION:
        OnAnimationTimer();
        break;
    case TIMER_SCROLL:
        OnScrollTimer();
        break;
    case TIMER_HIDE_CURSOR:
        AutoHideCursor();
        break;
    case TIMER_WHEEL_SUM:
        KillTimer(TIMER_WHEEL_SUM);
        wheelSum = 0;
        break;
    case TIMER_SCREEN_SAVER:
        if (g_settings.bDisableScreenSaver)
            ResetIdleTimers();
        break;
    case TIMER_OPEN_INITIAL:
        KillTimer(TIMER_OPEN_INITIAL);
        OpenInitialPath();
        break;
    case TIMER_MESSAGE_PANEL:
        KillTimer(TIMER_MESSAGE_PANEL);
        HideMessagePanel();
        break;
    case TIMER_SLIDESHOW:
        OnSlideshowTick();
        break;
    case TIMER_ASK_NEXT_ACTION:
        KillTimer(TIMER_ASK_NEXT_ACTION);
        HideAskNextActionPanel(1);
        break;
    case TIMER_FULL_QUALITY:
        KillTimer(TIMER_FULL_QUALITY);
        ShowImage(0, 0, 1, -1);
        break;
    case TIMER_FOLDER_CHANGED:
        DoFolderItemChanged();
        break;
    case TIMER_SHOW_PENDING:
        OnShowPendingTick();
        break;
    case TIMER_CHANGE_MONITORS:
        // The monitors' completion routines run during these alertable waits.
        if (fileMonitor.handle != INVALID_HANDLE_VALUE)
            SleepEx(0, TRUE);
        if (folderMonitor.handle != INVALID_HANDLE_VALUE)
            SleepEx(0, TRUE);
        break;
    default:
        break;
    }
    return 0;
}

// ---- window modes -------------------------------------------------------------------------

void CMainWindow::ToggleFullScreen()
{
    switch (windowMode) {
    case WINDOWMODE_FULLSCREEN:
        windowMode = WINDOWMODE_NORMAL;
        ShowWindow(SW_RESTORE);
        break;
    case WINDOWMODE_MAXIMIZED:
        RestoreNormalMode();
        ToggleFullScreen(); // now from the normal mode: into full screen
        break;
    default:
        SetFullScreen();
        break;
    }
    UpdateFrameControls();
}

void CMainWindow::SetFullScreen()
{
    windowMode = WINDOWMODE_FULLSCREEN;
    ApplyWindowStyle();
    ShowWindow(SW_SHOWMAXIMIZED);
    InvalidateRect(nullptr, TRUE);
}

void CMainWindow::SetMaximized()
{
    windowMode = WINDOWMODE_MAXIMIZED;
    PlaceMaximized();
}

// The maximised mode is the window's own rectangle: the window stays in the system's normal
// state and is placed on the work area (WM_WINDOWPOSCHANGING holds it there). A system
// maximise is not the same everywhere: wine's X11 driver in its managed mode hands it to the
// window manager and, with none there to carry it out, restores the window again a moment
// later, at (0,0) with its old size; a window manager may also pick a rectangle of its own.
// A plain placement is carried out the same way in every mode.
void CMainWindow::PlaceMaximized()
{
    if (GetWindowShowState(m_hWnd) == SW_SHOWMAXIMIZED)
        ShowWindow(SW_RESTORE); // a system maximise came first: mode 2 keeps the rectangle
    ApplyWindowStyle();
    RECT rect = {};
    GetWindowRect(&rect);
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    UpdateModeLayout();
}

void CMainWindow::RestoreNormalMode(const RECT* rect)
{
    windowMode = WINDOWMODE_NORMAL;
    if (GetWindowShowState(m_hWnd) == SW_SHOWMAXIMIZED)
        ShowWindow(SW_RESTORE); // full screen, or a system maximise
    ApplyWindowStyle();
    const RECT normal = rect ? *rect
                             : RECT{g_settings.wnd_l, g_settings.wnd_t, g_settings.wnd_r,
                                    g_settings.wnd_b};
    SetWindowPos(nullptr, normal.left, normal.top, normal.right - normal.left,
                 normal.bottom - normal.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    UpdateModeLayout();
}

// WM_SIZE comes only when the size changes: a mode change that keeps it lays the window out
// the same way.
void CMainWindow::UpdateModeLayout()
{
    RECT client = {};
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.right, client.bottom);
}

void CMainWindow::ApplyWindowStyle()
{
    const DWORD style = GetStyle();
    const DWORD wanted = ComputeWindowStyle(style, windowMode);
    if (wanted != style)
        SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(wanted));
}

void CMainWindow::ApplyAlwaysOnTop(int showMessage)
{
    SetWindowPos(g_settings.bAlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
    if (showMessage)
        ShowMessage(L"%s", g_language.GetText(g_settings.bAlwaysOnTop ? L"TEXT_MSG_ALWAYSONTOP_ON"
                                                                      : L"TEXT_MSG_ALWAYSONTOP_OFF",
                                              L"TEXT"));
}

INT_PTR CALLBACK CMainWindow::AutoCloseDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                               LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// ---- WM_MOVE, WM_SIZE, WM_WINDOWPOSCHANGING -------------------------------------------------

void CMainWindow::StoreNormalRect()
{
    RECT rect;
    if (GetWindowRect(&rect)) {
        g_settings.wnd_l = rect.left;
        g_settings.wnd_t = rect.top;
        g_settings.wnd_r = rect.right;
        g_settings.wnd_b = rect.bottom;
    }
}

void CMainWindow::OnMove()
{
    // Maximised, the window is in the system's normal state on a rectangle of its own.
    if (windowMode == WINDOWMODE_NORMAL && GetWindowShowState(m_hWnd) == SW_SHOWNORMAL)
        StoreNormalRect();
}

LRESULT CMainWindow::OnSize(UINT sizeType, int clientWidth, int clientHeight)
{
    if (!created)
        return 0;
    const int borderBefore = skinRoot.m_resizableBorder;

    // Maximised (mode 2) the window is in the system's normal state: its own rectangle.
    const bool ownMaximized = sizeType == SIZE_RESTORED && windowMode == WINDOWMODE_MAXIMIZED;
    switch (sizeType) {
    case SIZE_RESTORED:
        if (ownMaximized) {
            UpdatePanels();
            SetMaximizeButtonState(1);
            skinRoot.m_resizableBorder = 0;
            break;
        }
        StoreNormalRect();
        windowMode = WINDOWMODE_NORMAL;
        UpdatePanels();
        SetMaximizeButtonState(0);
        skinRoot.m_resizableBorder = 1;
        break;
    case SIZE_MAXIMIZED:
        if (windowMode == WINDOWMODE_FULLSCREEN) {
            DialogBoxParamW(GetAppInstance(), MAKEINTRESOURCEW(IDD_AUTOCLOSE), m_hWnd,
                            AutoCloseDlgProc, 0);
        } else {
            // The system maximised the window (a shortcut, its menu, a window manager): it
            // becomes the program's own maximised mode, or stays in it.
            ShowWindow(SW_RESTORE);
            if (windowMode == WINDOWMODE_NORMAL)
                PostMessage(WM_COMMAND, CMD_MAXIMIZE, 0);
            return 0;
        }
        UpdatePanels();
        SetMaximizeButtonState(1);
        skinRoot.m_resizableBorder = 0;
        break;
    case SIZE_MINIMIZED:
        return 0;
    default:
        break;
    }

    UpdateFrameControls();

    if (sizeType == SIZE_RESTORED && !ownMaximized) {
        if (!windowRegion || clientWidth != windowRegionWidth ||
            clientHeight != windowRegionHeight) {
            // Handed to the system, which frees it when it is replaced or the window goes.
            windowRegion = CreateRectRgn(0, 0, clientWidth, clientHeight);
            SetWindowRgn(m_hWnd, windowRegion, FALSE);
            windowRegionWidth = clientWidth;
            windowRegionHeight = clientHeight;
        }
    } else if (sizeType == SIZE_MAXIMIZED || ownMaximized) {
        SetWindowRgn(m_hWnd, nullptr, FALSE);
        windowRegion = nullptr;
        windowRegionWidth = 0;
        windowRegionHeight = 0;
    }

    if (clientWidth != lastClientWidth || clientHeight != lastClientHeight ||
        skinRoot.m_resizableBorder != borderBefore) {
        UpdateCanvasSize();
        // A fitted page is fitted again; a page at its size or zoomed is only redrawn.
        // Before the first opening nothing is shown yet (it shows the first page).
        if (firstOpeningRan && !zoomActive && g_settings.GetStretchMode() != 0)
            ShowImage(0, 0, 0, -1);
        else if (firstOpeningRan && canvas)
            Draw(nullptr, nullptr, 0, 0);
    }
    lastClientWidth = clientWidth;
    lastClientHeight = clientHeight;
    return 0;
}

void CMainWindow::OnWindowPosChanging(WINDOWPOS* pos)
{
    if (!pos)
        return;
    if ((pos->flags & SWP_FRAMECHANGED) && !(pos->flags & SWP_NOSIZE)) {
        // A restore by the system (its menu, a shortcut) seen as a frame change. Only full
        // screen is the system's maximised state.
        if (windowMode == WINDOWMODE_FULLSCREEN && GetWindowShowState(m_hWnd) == SW_SHOWNORMAL)
            windowMode = WINDOWMODE_NORMAL;
        ApplyWindowStyle();
    }
    if (windowMode == WINDOWMODE_MAXIMIZED && !(pos->flags & SWP_NOSIZE)) {
        const RECT proposed = {pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
        RECT workArea;
        GetMonitorRects(proposed, &workArea, nullptr);
        const RECT area = ComputeMaximizedRectOnDesktop(workArea);
        pos->x = area.left;
        pos->y = area.top;
        pos->cx = area.right - area.left;
        pos->cy = area.bottom - area.top;
    }
}
