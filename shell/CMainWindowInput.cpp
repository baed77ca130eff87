// The main window's keyboard and mouse: custom keys before the accelerators, the arrow
// keys and keypad scrolling, the buttons with their configurable commands, dragging the
// image or the window, the wheels, the browser buttons, and the hiding of the cursor and
// of the title and control bars. The skin gets each mouse event first and keeps it when
// one of its controls takes it. Keys and the wheel send their commands synchronously;
// buttons, menus and custom keys post them.
//
// Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"
#include "shell/MainWindowCallTrace.h"

#include "data/resource.h"
#include "engine/CCustomCommand.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XTrace.h"
#include "skin/XSkinStatic.h"

namespace {

// The skin's hit-test value of a caption.
constexpr int kSkinHitCaption = 2;

} // namespace

// A null name is looked up as an empty one. The command is posted, so it runs only after the
// current handler has returned. When Traced returns true, the message is not posted.
void CMainWindow::PostNamedCommand(const wchar_t* name)
{
    const UINT id = GetCustomCommandId(name ? name : L"");
    if (!Traced(L"PostCommand", {id}))
        PostMessage(WM_COMMAND, id, 0);
}

// Returning true marks the key as consumed, so it goes no further to the accelerators or
// OnKeyDown. With no matching row the message takes its usual way.
bool CMainWindow::PreTranslateMessage(MSG* msg)
{
    // Keys pressed together with Alt arrive as WM_SYSKEYDOWN, so both messages are needed for
    // custom keys with Alt.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return false;
    // The modifiers form a bit mask that must match the stored row: Shift 1, Ctrl 2, Alt 4, so
    // Ctrl+Shift looks up 3.
    UINT modifiers = 0;
    if (IsKeyDown(VK_SHIFT))
        modifiers |= 1;
    if (IsKeyDown(VK_CONTROL))
        modifiers |= 2;
    if (IsKeyDown(VK_MENU))
        modifiers |= 4;
    CCustomKey row;
    if (!g_settings.FindCustomKey(LOWORD(msg->wParam), modifiers, row))
        return false;
    PostNamedCommand(row.sCmd);
    return true;
}

// ---- keys and scrolling ----------------------------------------------------------------

LRESULT CMainWindow::OnKeyDown(UINT virtualKey)
{
    const bool arrow = virtualKey == VK_LEFT || virtualKey == VK_UP || virtualKey == VK_RIGHT ||
                       virtualKey == VK_DOWN;
    if (!arrow)
        return 0;
    if (!scrollable) {
        const UINT id = virtualKey == VK_LEFT || virtualKey == VK_UP ? CMD_PREV : CMD_NEXT;
        if (!Traced(L"SendCommand", {id}))
            SendMessage(WM_COMMAND, id, 0);
        return 0;
    }
    // The value 2 means that no scroll runs; -1 is up, 1 down, 3 left and 4 right. The repeated
    // key-downs of a held key end here while OnScrollTimer carries the movement on.
    if (scrollDirection != 2)
        return 0; // a key scroll runs (timer 4)
    scrollDirection = virtualKey == VK_LEFT ? 3 : virtualKey == VK_UP ? -1 : virtualKey == VK_RIGHT ? 4 : 1;
    // ScrollStep returns false when the offset did not change, which means the edge. Only up and
    // down turn the page there, and only while scrollRepeat is 0. Otherwise the direction stays
    // set, and the next OnScrollTimer tick that cannot move sets it back to 2.
    if (!ScrollStep(scrollDirection) && scrollRepeat == 0 &&
        (scrollDirection == -1 || scrollDirection == 1)) {
        // The first press at the edge turns the page.
        PostCommand(scrollDirection == -1 ? CMD_PREV : CMD_NEXT);
        scrollDirection = 2;
    }
    scrollRepeat = 1;
    return 0;
}

// Moves the image by 50 in one direction, clamps, draws, and tells whether the offset really
// changed. OnKeyDown and OnScrollTimer both take false as the sign to stop. The offsets belong to
// the image, so scrolling up or left increases them.
bool CMainWindow::ScrollStep(int direction)
{
    if (!scrollable || direction == 2)
        return false;
    const int oldX = scrollX;
    const int oldY = scrollY;
    switch (direction) {
    case -1:
    case 1:
        scrollY += direction == -1 ? 50 : -50;
        // The keys of the other axis are polled at each step, which makes the scroll diagonal: up
        // with the right arrow held changes Y by +50 and X by -50. Left and right held together
        // cancel out.
        if (IsKeyDown(VK_RIGHT))
            scrollX -= 50;
        if (IsKeyDown(VK_LEFT))
            scrollX += 50;
        break;
    case 3:
    case 4:
        scrollX += direction == 3 ? 50 : -50;
        if (IsKeyDown(VK_DOWN))
            scrollY -= 50;
        if (IsKeyDown(VK_UP))
            scrollY += 50;
        break;
    default:
        return false;
    }
    // The clamp has to come before the comparison below. If it takes back the whole step, the
    // offset equals the old one and the caller learns that the edge is reached.
    PN_CALL(ClampScrollOffset, 0);
    PN_CALL(Draw, 0, 0, 0, 0);
    return scrollX != oldX || scrollY != oldY;
}

void CMainWindow::OnScrollCommand(UINT id)
{
    if (!scrollable)
        return;
    const int oldX = scrollX;
    const int oldY = scrollY;
    switch (id) {
    case CMD_SCROLL_TOPRIGHT:
        // The corner commands overshoot by 100000 on purpose and leave it to ClampScrollOffset to
        // bring the offset back to the edge, so no image size is needed here.
        scrollX -= 100000;
        scrollY += 100000;
        break;
    case CMD_SCROLL_TOPLEFT:
        scrollX += 100000;
        scrollY += 100000;
        break;
    case CMD_SCROLL_BOTTOMRIGHT:
        scrollX -= 100000;
        scrollY -= 100000;
        break;
    case CMD_SCROLL_BOTTOMLEFT:
        scrollX += 100000;
        scrollY -= 100000;
        break;
    case CMD_SCROLL_UP:
        scrollY += 50;
        break;
    case CMD_SCROLL_DN:
        scrollY -= 50;
        break;
    case CMD_SCROLL_LEFT:
        scrollX += 50;
        break;
    case CMD_SCROLL_RIGHT:
        scrollX -= 50;
        break;
    default:
        break;
    }
    // The centre command changes no offset in the switch; the argument 1 is what sets it apart
    // from the other commands.
    PN_CALL(ClampScrollOffset, id == CMD_SCROLL_CENTER ? 1 : 0);
    if (scrollX != oldX || scrollY != oldY)
        PN_CALL(Draw, 0, 0, 0, 0);
}

void CMainWindow::OnScrollTimer()
{
    // A positive scrollRemaining is a distance to cover in steps of 50. Starting from 120 it goes
    // to 70, 20 and -30: three steps, then the direction returns to 2. A step that cannot move
    // drops the rest.
    if (scrollRemaining > 0 && scrollDirection != 2) {
        if (ScrollStep(scrollDirection)) {
            scrollRemaining -= 50;
            if (scrollRemaining > 0)
                return;
        } else {
            scrollRemaining = 0;
        }
        scrollDirection = 2;
        return;
    }
    // Without a distance the scroll runs on, one step a tick, until the edge. When idle,
    // ScrollStep refuses direction 2 and nothing changes.
    if (!ScrollStep(scrollDirection))
        scrollDirection = 2;
}

// ---- mouse buttons ---------------------------------------------------------------------

LRESULT CMainWindow::OnLButtonDown(int x, int y)
{
    SetFocus();
    // The press point is kept in screen coordinates, unlike x and y, because it is compared with
    // the window rectangle and sent with WM_NCLBUTTONDOWN.
    GetCursorPos(&pressPoint);
    if (skinRoot.OnLButtonDown(x, y) || skinRoot.HitTest(x, y) == kSkinHitCaption)
        return 0;
    if (g_settings.bLeftClick2PageTurn) {
        RECT window = {};
        GetWindowRect(&window);
        // The window's middle divides the two commands: in a window from 100 to 900, a press at
        // 499 goes back and one at 500 goes forward.
        PostCommand(pressPoint.x < (window.left + window.right) / 2 ? CMD_PREV : CMD_NEXT);
        return 0;
    }
    if (g_settings.mouseCustom.lbtn.bEnable)
        return 0; // the command comes with the release
    if (windowMode != WINDOWMODE_NORMAL || scrollable) {
        // Capture keeps the mouse moves coming when the cursor leaves the window; OnLButtonUp
        // releases it.
        GetCursorPos(&dragPoint);
        ::SetCapture(m_hWnd);
        dragScrolling = 1;
        return 0;
    }
    // A normal window with a page that fits: the user drags the window by its body. The
    // message takes screen coordinates.
    if (!Traced(L"PostNcLButtonDown", {pressPoint.x, pressPoint.y}))
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pressPoint.x, pressPoint.y));
    return 0;
}

LRESULT CMainWindow::OnMouseMove(int x, int y)
{
    // ShowCursor changes a counter, not a flag. It may be called only on a real change of
    // cursorVisible, or the shows and hides get out of balance.
    if (!cursorVisible)
        ShowCursor(TRUE);
    cursorVisible = 1;
    cursorHideArmed = 0;
    if (!dragScrolling) {
        if (!skinRoot.OnMouseMove(x, y))
            UpdateAutoHideBars(0);
        return 0;
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Windows also sends mouse moves when the cursor has not moved; these must not cause a redraw.
    // The image travels 2.5 times the cursor's way, cut to whole pixels: 3 pixels give 7, and -3
    // give -7.
    if (cursor.x != dragPoint.x || cursor.y != dragPoint.y) {
        scrollX += static_cast<int>((cursor.x - dragPoint.x) * 2.5);
        scrollY += static_cast<int>((cursor.y - dragPoint.y) * 2.5);
        // Each move counts from the last one, not from the press, so the point must follow the
        // cursor or the distance would be added again.
        dragPoint = cursor;
        PN_CALL(Draw, 0, 0, 0, 0);
    }
    return 0;
}

LRESULT CMainWindow::OnLButtonUp(int x, int y)
{
    ncDragging = 0;
    if (dragScrolling) {
        // The flag goes first because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
        dragScrolling = 0;
        ReleaseCapture();
    }
    if (!skinRoot.OnLButtonUp(x, y) && g_settings.mouseCustom.lbtn.bEnable)
        PostNamedCommand(g_settings.mouseCustom.lbtn.sCmd);
    return 0;
}

LRESULT CMainWindow::OnLButtonDblClk(int x, int y)
{
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so the
    // skin gets it as a press; otherwise quick clicks on a control would lose every other one.
    if (skinRoot.OnLButtonDown(x, y))
        return 0;
    // If single clicks already carry a command, a double click on the page must not maximise as
    // well; then only the caption does so, whatever bDblClick2Maximize says.
    if (!g_settings.mouseCustom.lbtn.bEnable && !g_settings.bLeftClick2PageTurn) {
        if (g_settings.bDblClick2Maximize)
            PostCommand(CMD_MAXIMIZE);
    } else if (skinRoot.HitTest(x, y) == kSkinHitCaption) {
        PostCommand(CMD_MAXIMIZE);
    }
    return 0;
}

LRESULT CMainWindow::OnRButtonDown(int x, int y)
{
    XTrace(L"@@rOnRButtonDown()");
    skinRoot.OnRButtonDown(x, y);
    return 0;
}

LRESULT CMainWindow::OnRButtonUp(int x, int y)
{
    XTrace(L"@@rOnRButtonUp()");
    // An enabled custom command takes the release before the skin is asked, so neither the skin
    // nor the context menu sees it.
    if (g_settings.mouseCustom.rbtn.bEnable) {
        PostNamedCommand(g_settings.mouseCustom.rbtn.sCmd);
        return 0;
    }
    if (!skinRoot.OnRButtonUp(x, y)) {
        POINT cursor = {};
        GetCursorPos(&cursor);
        PN_CALL(ShowContextMenu, cursor.x, cursor.y);
    }
    return 0;
}

LRESULT CMainWindow::OnMButtonUp(int x, int y)
{
    // The order decides: Ctrl wins over the custom command, which wins over the skin; full screen
    // is what remains.
    if (IsKeyDown(VK_CONTROL))
        PostCommand(CMD_ZOOM_100);
    else if (g_settings.mouseCustom.mbtn.bEnable)
        PostNamedCommand(g_settings.mouseCustom.mbtn.sCmd);
    else if (!skinRoot.OnMButtonUp(x, y))
        PostCommand(CMD_FULLSCREEN);
    return 0;
}

LRESULT CMainWindow::OnXButtonUp(WPARAM wParam)
{
    switch (HIWORD(wParam)) {
    case XBUTTON1:
        if (g_settings.mouseCustom.xbtn.bEnable)
            PostNamedCommand(g_settings.mouseCustom.xbtn.sCmd);
        else
            PostCommand(CMD_PREV);
        break;
    case XBUTTON2:
        if (g_settings.mouseCustom.ybtn.bEnable)
            PostNamedCommand(g_settings.mouseCustom.ybtn.sCmd);
        else
            PostCommand(CMD_NEXT);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CMainWindow::OnAppCommand(LPARAM lParam)
{
    switch (GET_APPCOMMAND_LPARAM(lParam)) {
    case APPCOMMAND_BROWSER_BACKWARD:
        PostCommand(CMD_PREV);
        break;
    case APPCOMMAND_BROWSER_FORWARD:
        PostCommand(CMD_NEXT);
        break;
    default:
        break;
    }
    return 0;
}

// ---- wheels ----------------------------------------------------------------------------

LRESULT CMainWindow::OnMouseWheel(WPARAM wParam)
{
    if (wheelBusy)
        return 0; // a wheel command runs and pumps messages
    wheelBusy = 1;
    // Fine wheels send parts of a notch, which add up: three deltas of 40 reach WHEEL_DELTA (120)
    // and give one command.
    wheelSum += GET_WHEEL_DELTA_WPARAM(wParam);
    if (wheelSum <= -WHEEL_DELTA || wheelSum >= WHEEL_DELTA) {
        const bool forward = wheelSum < 0;
        // The whole sum is dropped, not just one notch: 150 gives one command and loses 30, and a
        // single delta of 240 also gives just one.
        wheelSum = 0;
        KillTimer(TIMER_WHEEL_SUM);
        UINT id;
        if (IsKeyDown(VK_CONTROL))
            id = forward ? CMD_ZOOM_OUT : CMD_ZOOM_IN;
        else
            id = forward ? CMD_WHEELUP : CMD_WHEELDOWN;
        if (!Traced(L"SendCommand", {id}))
            SendMessage(WM_COMMAND, id, 0);
    } else {
        // Each partial notch restarts the 500 ms timer, and a completed notch stops it.
        SetTimer(TIMER_WHEEL_SUM, 500);
    }
    wheelBusy = 0;
    return 0;
}

LRESULT CMainWindow::OnMouseHWheel(WPARAM wParam)
{
    if (wheelBusy)
        return 0;
    wheelBusy = 1;
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Nothing is added up here: each message counts alone, so a full notch of 120 turns the page
    // and smaller deltas up to 100 are ignored.
    if (delta >= 101)
        PostCommand(CMD_NEXT);
    else if (delta <= -101)
        PostCommand(CMD_PREV);
    wheelBusy = 0;
    return 0;
}

// ---- caption drag of the maximised window ---------------------------------------------------

LRESULT CMainWindow::OnNcLButtonDown(WPARAM hitTest, LPARAM lParam)
{
    if (windowMode == WINDOWMODE_MAXIMIZED && hitTest == HTCAPTION) {
        GetCursorPos(&dragPoint);
        ncDragging = 1;
        // Maximised, the window is in the system's normal state: the system's move loop
        // would carry the whole maximised window. A drag restores it first (OnNcMouseMove),
        // then the move starts from the normal mode.
        return 0;
    }
    return DefWindowProc(WM_NCLBUTTONDOWN, hitTest, lParam);
}

LRESULT CMainWindow::OnNcMouseMove(LPARAM lParam)
{
    if (!ncDragging)
        return 0;
    POINT cursor = {};
    GetCursorPos(&cursor);
    // The drag begins once either axis reaches the system's drag distance, so a plain click on the
    // caption does not restore the window.
    if (abs(cursor.x - dragPoint.x) < GetSystemMetrics(SM_CXDRAG) &&
        abs(cursor.y - dragPoint.y) < GetSystemMetrics(SM_CYDRAG))
        return 0;
    RECT window = {};
    GetWindowRect(&window);
    const int normalWidth = g_settings.wnd_r - g_settings.wnd_l;
    const int normalHeight = g_settings.wnd_b - g_settings.wnd_t;
    const int width = window.right - window.left;
    // The cursor keeps its distance from the top and its place in proportion to the width.
    const int offsetX = width > 0 ? MulDiv(cursor.x - window.left, normalWidth, width) : 0;
    // For example, with a maximised window 1920 wide from 0, a normal width of 800 and the cursor
    // at 480, offsetX is 200 and the window spans 280 to 1080, still under the cursor.
    RECT normal;
    normal.left = cursor.x - offsetX;
    normal.top = window.top;
    normal.right = normal.left + normalWidth;
    normal.bottom = normal.top + normalHeight;
    // The restore must precede the posted press: that press comes back through OnNcLButtonDown,
    // which would only arm the drag again if the mode were still maximised.
    RestoreNormalMode(&normal);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam);
    ncDragging = 0;
    return 0;
}

// ---- cursor and bars -------------------------------------------------------------------------

void CMainWindow::ShowCursorNow()
{
    if (!cursorVisible)
        ShowCursor(TRUE);
    cursorVisible = 1;
    cursorHideArmed = 0;
}

// Hiding takes two calls: the first arms, the second hides. A mouse move in between disarms, so
// the cursor goes only after a full interval of rest. Outside full screen it is shown again.
void CMainWindow::AutoHideCursor()
{
    if (windowMode != WINDOWMODE_FULLSCREEN) {
        ShowCursorNow();
        return;
    }
    if (!cursorVisible || menuOpen || modalDialog || GetForegroundWindow() != m_hWnd)
        return;
    if (!cursorHideArmed) {
        cursorHideArmed = 1;
        return;
    }
    ShowCursor(FALSE);
    cursorVisible = 0;
    cursorHideArmed = 0;
}

namespace {

// The cursor lies in the screen rectangle of the control (its root client rectangle).
bool CursorOver(HWND host, const XSkinControl* control, POINT cursor)
{
    if (!control)
        return false;
    RECT rect = control->GetRect();
    // Mapping both corners in one call with a count of 2 lets Windows treat them as a rectangle
    // and keep left and right in order in mirrored windows.
    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return PtInRect(&rect, cursor) != FALSE;
}

} // namespace

// Fades each bar in or out by the cursor's position. Without force, a fade starts only when the
// wanted state differs from the present one.
void CMainWindow::UpdateAutoHideBars(int force)
{
    if (dragScrolling || menuOpen)
        return;
    POINT cursor = {};
    GetCursorPos(&cursor);
    if (controlPanel) {
        const XSkinControl* area = controlBarContainer ? static_cast<XSkinControl*>(controlBarContainer)
                                                       : controlPanel;
        // The "do not show" setting beats the lock, and the lock beats the cursor's position.
        const bool show = !g_settings.bDoNotShowControlBar &&
                          (g_settings.bLockControlbar || CursorOver(m_hWnd, area, cursor));
        if (force || show != controlPanel->IsShown())
            skinRoot.FadeControl(STATIC_CONTROLPANEL, show ? 1 : 0, 30);
    }
    if (systemPanel) {
        const XSkinControl* area = titleBarContainer ? static_cast<XSkinControl*>(titleBarContainer)
                                                     : systemPanel;
        // Only full screen has its own title bar lock; a maximised window uses the normal one.
        const int lock = windowMode == WINDOWMODE_FULLSCREEN ? g_settings.bLockTitlebarFull
                                                              : g_settings.bLockTitlebarNormal;
        const bool show = !g_settings.bDoNotShowTitleBar && (lock || CursorOver(m_hWnd, area, cursor));
        if (force || show != systemPanel->IsShown())
            skinRoot.FadeControl(STATIC_SYSTEMPANEL, show ? 1 : 0, 30);
    }
}

// Tells a running page-turn effect that the user wants something. The messages stay in the queue
// for the message loop. The range from WM_LBUTTONDOWN to WM_LBUTTONDBLCLK includes the button's
// release, so that counts as input too.
bool HasPendingInput(HWND window)
{
    MSG msg;
    return PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) ||
           PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) ||
           PeekMessageW(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) ||
           PeekMessageW(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE) ||
           PeekMessageW(&msg, window, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_NOREMOVE);
}
