// The main window's command dispatcher: every WM_COMMAND id of 32779..33377 reaches
// OnCommand, which turns it into the action of its handler; ids without an action are
// accepted and ignored. Keys, menus, skin buttons, custom keys and mouse buttons all end
// here (CMainWindowInput.cpp, CMainWindowMenus.cpp).
//
// Calling thread: the user-interface thread. A command that opens a modal dialog returns
// when the dialog has closed.
#include "shell/CMainWindow.h"
#include "shell/MainWindowCallTrace.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"

#include <shellapi.h>

// ---- the test seam -------------------------------------------------------------------

bool CMainWindow::Traced(const wchar_t* name, std::initializer_list<long long> args)
{
    // Without a trace the answer is false, which tells the caller to carry out the action itself.
    // With a trace the call is only written down as text, and the answer true makes the caller
    // skip the action. Callers therefore have the form "if (!Traced(...)) action".
    if (!commandTrace)
        return false;
    CStringW call(name);
    call += L"(";
    bool first = true;
    for (long long value : args) {
        // The first value goes in without a comma, so three values give "MovePage(-1,1,0)" and an
        // empty list gives "PostClose()". The format is the 64-bit one because each value arrives
        // as a long long.
        call.AppendFormat(first ? L"%I64d" : L",%I64d", value);
        first = false;
    }
    call += L")";
    commandTrace->Add(call);
    return true;
}

// The variant of Traced for an action whose argument is a string, with the same meaning of the
// result. A null text is recorded like an empty one, since a null pointer must not reach the %s of
// Format.
bool CMainWindow::TracedText(const wchar_t* name, const wchar_t* text)
{
    if (!commandTrace)
        return false;
    CStringW call;
    call.Format(L"%s(%s)", name, text ? text : L"");
    commandTrace->Add(call);
    return true;
}

// Posts the command instead of calling OnCommand, so it runs from the message queue after the
// current handler has returned. It then passes through the whole dispatcher again, including the
// keys that are held down at that later moment.
void CMainWindow::PostCommand(UINT id)
{
    if (!Traced(L"PostCommand", {id}))
        PostMessage(WM_COMMAND, id, 0);
}

// Closing is posted too: OnCommand finishes and returns before the window starts to handle
// WM_CLOSE.
void CMainWindow::PostClose()
{
    if (!Traced(L"PostClose", {}))
        PostMessage(WM_CLOSE);
}

// ---- helpers of the commands --------------------------------------------------------------

int ComputeScrollAmount(int visibleHeight, int imageHeight)
{
    // Looks for a step near 70 % of the visible height that divides the scroll range into equal
    // parts. With 1000 visible and an image height of 2500 the target is 700 and the range 1500.
    // One part is 1500 (800 off), two parts are 750 each (50 off), three are 500 each (200 off),
    // so 750 wins and 751 is returned.
    const int target = static_cast<int>(visibleHeight * 0.7);
    const int range = imageHeight - visibleHeight;
    // The image height is the distance to beat, and 10 stays when no candidate beats it. That
    // happens for an image much lower than the view: 1000 visible and 100 high gives a negative
    // range, each candidate is more than 700 away from the target, and the result is 11.
    int best = imageHeight;
    int amount = 10;
    for (int n = 1; n <= 99; n++) {
        const int q = range / n;
        const int distance = target > q ? target - q : q - target;
        // The strict comparison keeps the earlier candidate on a tie, which is the one with fewer
        // and larger steps.
        if (distance < best) {
            best = distance;
            amount = q;
        }
    }
    // The division rounds down, so n steps of the bare quotient could end short of the page edge.
    // One more per step makes the n steps cover a range that is not negative: 100 in 3 parts is
    // 33, and 3 * 33 = 99 falls short while 3 * 34 = 102 does not.
    return amount + 1;
}

// The number of pages one CMD_NEXT or CMD_PREV moves: 1 normally, 10 with Ctrl, 100 with Ctrl and
// either Shift key. Shift without Ctrl changes nothing, because Ctrl is tested first.
int CMainWindow::PageStride() const
{
    if (!IsKeyDown(VK_CONTROL))
        return 1;
    return IsKeyDown(VK_LSHIFT) || IsKeyDown(VK_RSHIFT) ? 100 : 10;
}

// Handles one wheel notch or the space key in up to three stages: a custom command replaces
// everything else, a page that cannot scroll is turned at once, and otherwise the page scrolls and
// is turned only when it can move no further. CMD_SPACE takes the same direction as CMD_WHEELUP
// but has no custom command.
void CMainWindow::ScrollOrTurn(UINT id)
{
    // A wheel direction with its own custom command runs only that.
    if (id == CMD_WHEELDOWN && g_settings.mouseCustom.wheelup.bEnable) {
        PostNamedCommand(g_settings.mouseCustom.wheelup.sCmd);
        return;
    }
    // The setting wheeldn belongs to CMD_WHEELUP and wheelup to CMD_WHEELDOWN. Keep this crossing
    // in mind when changing either side: CMD_WHEELDOWN is the id that goes back a page below.
    if (id == CMD_WHEELUP && g_settings.mouseCustom.wheeldn.bEnable) {
        PostNamedCommand(g_settings.mouseCustom.wheeldn.sCmd);
        return;
    }
    const int turn = id == CMD_WHEELDOWN ? -1 : 1;
    if (!scrollable) {
        PN_CALL(MovePage, turn, 1, 0);
        return;
    }
    const int amount = ComputeScrollAmount(scrollExtent[3], scrollExtent[1]);
    // The offsets are remembered so that the comparison after clamping can tell a real movement
    // from an attempt to go past the edge.
    const int oldX = scrollX;
    const int oldY = scrollY;
    // The first 50 are scrolled and drawn at once, so the notch has a visible effect before the
    // rest of the amount follows.
    scrollY += id == CMD_WHEELDOWN ? 50 : -50;
    // An arrow key held during the notch adds a sideways movement. As both offsets are compared
    // below, a page that still moves sideways is not turned, even when it has reached its upper or
    // lower edge.
    if (IsKeyDown(VK_RIGHT))
        scrollX -= 50;
    if (IsKeyDown(VK_LEFT))
        scrollX += 50;
    // Clamping has to come before the comparison: without it the offsets would always differ from
    // the old ones and the page would never turn here.
    PN_CALL(ClampScrollOffset, 0);
    PN_CALL(Draw, 0, 0, 0, 0);
    if (scrollX == oldX && scrollY == oldY) {
        // The page edge is reached: turn.
        PN_CALL(MovePage, turn, 1, 0);
        return;
    }
    // What is left of the amount after the 50 already drawn, with its direction. An amount of 751
    // leaves 701. This point is reached only when the page did move, so a page turn starts no
    // further scrolling here.
    scrollRemaining = amount - 50;
    scrollDirection = id == CMD_WHEELDOWN ? -1 : 1;
}

void CMainWindow::MoveCursorFromLockButton(int distance)
{
    // The counter is kept in the settings and shared by both lock buttons: together they move the
    // cursor for counts 0 to 4, and from 5 on the buttons only toggle their bar.
    if (g_settings.movecursorCount >= 5)
        return;
    g_settings.movecursorCount++;
    PN_CALL(MoveCursorSmoothly, distance);
}

// ---- the dispatcher ------------------------------------------------------------------------

LRESULT CMainWindow::OnCommand(UINT id)
{
    // "Show again": the current page without a page-turn effect from the first frame;
    // keepScroll keeps the scroll offsets.
    auto showAgain = [this](int keepScroll) { PN_CALL(ShowImage, 0, keepScroll, 0, -1); };

    // Settings and state flags are changed directly in the cases, so they change even when a trace
    // is set; the trace replaces only the calls that are checked against it.
    switch (id) {
    // ---- pages ----
    case CMD_NEXT:
    case CMD_PREV: {
        const int stride = PageStride();
        PN_CALL(MovePage, id == CMD_NEXT ? stride : -stride, 1, 0);
        break;
    }
    // Unlike CMD_NEXT and CMD_PREV, these two ignore Ctrl and Shift and always ask for a single
    // page.
    case CMD_NEXT1:
        PN_CALL(MovePage, 1, 0, 0);
        break;
    case CMD_PREV1:
        PN_CALL(MovePage, -1, 0, 0);
        break;
    // The distance is simply far larger than a usual page list, so no page count is read here and
    // the limiting is left to MovePage.
    case CMD_HOME:
        PN_CALL(MovePage, -10000000, 1, 0);
        break;
    case CMD_END:
        PN_CALL(MovePage, 10000000, 1, 0);
        break;
    case CMD_NEXT10:
    case CMD_PREV10:
        PN_CALL(MovePage, id == CMD_NEXT10 ? 10 : -10, 1, 0);
        PN_CALL(ShowPagePosition);
        break;
    case CMD_HOME_WITH_MESSAGE:
    case CMD_END_WITH_MESSAGE: {
        const bool home = id == CMD_HOME_WITH_MESSAGE;
        PN_CALL(MovePage, home ? -10000000 : 10000000, 1, 0);
        const wchar_t* text =
            g_language.GetText(home ? L"TEXT_MSG_FIRSTPAGE" : L"TEXT_MSG_LASTPAGE", L"TEXT");
        // The text is passed as an argument of "%s" and not as the format itself, so a percent
        // sign in a translation is shown as it is.
        if (!TracedText(L"ShowMessage", text))
            ShowMessage(L"%s", text);
        break;
    }
    case CMD_RANDOM_NEXT:
        PN_CALL(MoveRandom, 1);
        break;
    case CMD_RANDOM_PREV:
        PN_CALL(MoveRandom, -1);
        break;
    case CMD_WHEELDOWN:
    case CMD_WHEELUP:
    case CMD_SPACE:
        ScrollOrTurn(id);
        break;
    // In stretch mode 4 the side buttons swap their meaning, left going forward and right going
    // back. The result is posted as CMD_NEXT or CMD_PREV, so Ctrl and Shift widen the step here as
    // well.
    case CMD_SIDEBTN_LEFT:
        PostCommand(g_settings.GetStretchMode() == 4 ? CMD_NEXT : CMD_PREV);
        break;
    case CMD_SIDEBTN_RIGHT:
        PostCommand(g_settings.GetStretchMode() == 4 ? CMD_PREV : CMD_NEXT);
        break;

    // ---- opening and closing ----
    case CMD_OPEN:
        PN_CALL(ShowOpenFileDialog);
        break;
    case CMD_CLOSE:
        PN_CALL(CloseFile);
        break;
    case CMD_OPENFOLDER:
        if (!TracedText(L"OpenFolder", L""))
            OpenFolder(L"");
        break;
    case CMD_NEXTPATH:
    case CMD_PREVPATH: {
        const int step = id == CMD_NEXTPATH ? 1 : -1;
        // Traced takes numbers only, so the record holds the step but not the path.
        if (!Traced(L"GoToNextPath", {step}))
            GoToNextPath(currentPath, step);
        break;
    }
    // The argument is the permanent flag: with 0 the deletion asks the shell to allow undo, with 1
    // it does not. The questions to the user are asked inside DeleteFileOrArchive.
    case CMD_DELETE:
        PN_CALL(DeleteCurrent, 0);
        break;
    case CMD_DELETE_PERMANENT:
        PN_CALL(DeleteCurrent, 1);
        break;

    // ---- window state ----
    case CMD_MAXIMIZE:
        // Any mode other than normal, not just maximized, goes back to normal. The mode is set
        // before ShowWindow because that call sends its size messages before it returns, and their
        // handlers should already find the new mode.
        if (windowMode != WINDOWMODE_NORMAL) {
            windowMode = WINDOWMODE_NORMAL;
            if (!Traced(L"ShowWindow", {SW_RESTORE}))
                ShowWindow(SW_RESTORE);
        } else {
            windowMode = WINDOWMODE_MAXIMIZED;
            if (!Traced(L"ShowWindow", {SW_MAXIMIZE}))
                ShowWindow(SW_MAXIMIZE);
        }
        break;
    case CMD_MINIMIZE:
        if (!Traced(L"ShowWindow", {SW_MINIMIZE}))
            ShowWindow(SW_MINIMIZE);
        break;
    case CMD_FULLSCREEN:
        PN_CALL(ToggleFullScreen);
        break;
    case CMD_EXIT:
        PostClose();
        break;
    case CMD_ESC:
        if (g_settings.bESC2Exit)
            PostClose();
        break;
    case CMD_ALWAYSONTOP:
        // The setting must change before the call: the argument is a fixed 1 and does not carry
        // the new state.
        g_settings.bAlwaysOnTop = g_settings.bAlwaysOnTop == 0 ? 1 : 0;
        PN_CALL(ApplyAlwaysOnTop, 1);
        break;
    case CMD_HOMEPAGE:
    case CMD_HELP: {
        const CStringW& url = id == CMD_HOMEPAGE ? g_appConfig.URL_HOMEPAGE : g_appConfig.URL_HELP;
        if (!TracedText(L"OpenUrl", url))
            ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
        break;
    }

    // ---- filters and interpolation ----
    case CMD_FILTER_NONE:
    case CMD_FILTER_BILINEAR:
    case CMD_FILTER_SHARPEN:
        // The mode is the distance of the id from CMD_FILTER_NONE, so these ids must stay
        // consecutive and in order in resource.h. The rotation, slideshow, page-turn and popup
        // menu cases rely on their ids in the same way.
        g_settings.nFilterMode = static_cast<int>(id - CMD_FILTER_NONE);
        showAgain(1);
        break;
    case CMD_TOGGLE_SHARPEN:
    case CMD_TOGGLE_INTERPOLATION:
        PN_CALL(CycleFilterMode);
        break;
    case CMD_INTERPOLATEMODE_BILINEAR:
    case CMD_INTERPOLATEMODE_BICUBIC:
    case CMD_INTERPOLATEMODE_LANCZOS:
        // Chosen by comparison, so these ids need not be consecutive, but a further mode needs its
        // own branch or it would end up as 2.
        g_settings.nInterpolateMode =
            id == CMD_INTERPOLATEMODE_BILINEAR ? 0 : id == CMD_INTERPOLATEMODE_BICUBIC ? 1 : 2;
        showAgain(1);
        break;
    case CMD_FILTER_STRETCHWHENSMALL: {
        PN_CALL(ResetZoomState);
        g_settings.bStretchWhenSmall = g_settings.bStretchWhenSmall == 0 ? 1 : 0;
        const wchar_t* text = g_language.GetText(g_settings.bStretchWhenSmall
                                                     ? L"TEXT_MSG_STRETCHWHENSMALL_ON"
                                                     : L"TEXT_MSG_STRETCHWHENSMALL_OFF",
                                                 L"TEXT");
        if (!TracedText(L"ShowMessage", text))
            ShowMessage(L"%s", text);
        PN_CALL(UpdatePanels);
        showAgain(0);
        break;
    }

    // ---- show modes ----
    case CMD_SHOWMODE_NONE:
    case CMD_SHOWMODE_STRETCH:
    case CMD_SHOWMODE_FITWIDTH:
    case CMD_SHOWMODE_TWO_L2R:
    case CMD_SHOWMODE_TWO_R2L:
    case CMD_TOGGLE_ONEPAGEMODE:
        PN_CALL(SetShowMode, id);
        break;
    case CMD_TOGGLE_TWOPAGEMODE:
        PN_CALL(ToggleTwoPageMode);
        PN_CALL(UpdatePanels);
        break;
    case CMD_TOGGLE_L2R:
        PN_CALL(ToggleTwoPageDirection);
        PN_CALL(UpdatePanels);
        break;
    case CMD_SHOWMODE_CYCLE:
        PN_CALL(CycleShowMode);
        PN_CALL(UpdatePanels);
        break;

    // ---- bars, border, panels ----
    case CMD_LOCKTITLEBAR:
        PN_CALL(ToggleTitleBarLock);
        break;
    case CMD_LOCKCONTROLBAR:
        PN_CALL(ToggleControlBarLock);
        break;
    // The skin button commands do the same toggle as the plain ones but first move the cursor, by
    // 100 or -100 depending on the bar.
    case CMD_LOCKTITLEBAR_SKINBTN:
        MoveCursorFromLockButton(100);
        PN_CALL(ToggleTitleBarLock);
        break;
    case CMD_LOCKCONTROLBAR_SKINBTN:
        MoveCursorFromLockButton(-100);
        PN_CALL(ToggleControlBarLock);
        break;
    case CMD_TOGGLE_BORDER:
        g_settings.bShowBorder = g_settings.bShowBorder == 0 ? 1 : 0;
        // The order matters: the frame is updated first, then the canvas size that depends on it,
        // and only then is the page shown again in the new size.
        PN_CALL(UpdateFrameControls);
        PN_CALL(UpdateCanvasSize);
        showAgain(0);
        break;
    case CMD_TOGGLE_OVERLAY_FILEINFO:
        g_settings.bShowOverlayFileInfo = g_settings.bShowOverlayFileInfo == 0 ? 1 : 0;
        PN_CALL(UpdateOverlayVisibility);
        break;
    case CMD_EXIFSHOW_TOGGLE:
        g_settings.bShowExif = g_settings.bShowExif == 0 ? 1 : 0;
        // Without a canvas there is nothing to draw on; the changed setting stays all the same.
        if (canvas)
            PN_CALL(Draw, 0, 0, 0, 0);
        break;
    case CMD_RELOAD_SKIN:
        PN_CALL(ReloadSkin);
        break;
    case CMD_SHOWCURRENTFILE:
        showAgain(0);
        break;

    // ---- zoom ----
    case CMD_ZOOM_IN:
        PN_CALL(ZoomBy, 10);
        break;
    case CMD_ZOOM_OUT:
        PN_CALL(ZoomBy, -10);
        break;
    case CMD_ZOOM_IN_1:
        PN_CALL(ZoomBy, 1);
        break;
    case CMD_ZOOM_OUT_1:
        PN_CALL(ZoomBy, -1);
        break;
    case CMD_ZOOM_IN_ALT:
    case CMD_ZOOM_OUT_ALT:
        // Zoom off: on at 100 % first.
        PN_CALL(ZoomBy, zoomActive ? (id == CMD_ZOOM_IN_ALT ? 10 : -10) : 0);
        break;
    case CMD_ZOOM_100:
        PN_CALL(ZoomReset);
        break;
    case CMD_ZOOM_FIX:
        PN_CALL(ToggleZoomFix);
        break;
    case CMD_ZOOM_OFF:
        PN_CALL(CloseZoomPanel);
        break;
    case CMD_ZOOMPANEL_TOGGLE:
        // With zoom off in stretch mode 0 the command switches zoom on through ZoomBy(0), as the
        // two ALT commands do; in other cases it toggles the panel. The unbraced if and else
        // compile only as long as PN_CALL expands to a single statement.
        if (g_settings.GetStretchMode() == 0 && !zoomActive)
            PN_CALL(ZoomBy, 0);
        else
            PN_CALL(ToggleZoomPanel);
        break;

    // ---- scrolling ----
    case CMD_SCROLL_TOPRIGHT:
    case CMD_SCROLL_TOPLEFT:
    case CMD_SCROLL_BOTTOMRIGHT:
    case CMD_SCROLL_BOTTOMLEFT:
    case CMD_SCROLL_UP:
    case CMD_SCROLL_DN:
    case CMD_SCROLL_RIGHT:
    case CMD_SCROLL_LEFT:
    case CMD_SCROLL_CENTER:
        // Called without a trace check here, like ScrollOrTurn, so the method itself runs under a
        // trace too.
        OnScrollCommand(id);
        break;

    // ---- rotation and image processing ----
    case CMD_ROTATION_NONE:
    case CMD_ROTATION_L90:
    case CMD_ROTATION_R90:
    case CMD_ROTATION_180:
        // The rotation is set, not added: choosing the same one twice leaves the page as it was
        // after the first time.
        g_appState.nRotation = static_cast<int>(id - CMD_ROTATION_NONE);
        PN_CALL(RedrawKeepFrame);
        break;
    case CMD_IMAGE_PROCESSING_NEGATIVE:
    case CMD_IMAGE_PROCESSING_GAMMA:
    case CMD_IMAGE_PROCESSING_FLIP:
    case CMD_IMAGE_PROCESSING_MIRROR: {
        // The reference lets one line toggle whichever flag was chosen. bMirror is the last
        // branch, so a new id added to these labels without a branch of its own would toggle the
        // mirror flag.
        int& flag = id == CMD_IMAGE_PROCESSING_NEGATIVE ? g_appState.bNegative
                    : id == CMD_IMAGE_PROCESSING_GAMMA  ? g_appState.bGamma
                    : id == CMD_IMAGE_PROCESSING_FLIP   ? g_appState.bFlip
                                                        : g_appState.bMirror;
        flag = flag == 0 ? 1 : 0;
        showAgain(0);
        break;
    }

    // ---- slideshow and page-turn effects ----
    case CMD_SLIDESHOW_01:
    case CMD_SLIDESHOW_02:
    case CMD_SLIDESHOW_03:
    case CMD_SLIDESHOW_04:
    case CMD_SLIDESHOW_05:
    case CMD_SLIDESHOW_06:
    case CMD_SLIDESHOW_07:
    case CMD_SLIDESHOW_08:
    case CMD_SLIDESHOW_09:
    case CMD_SLIDESHOW_10:
        // The interval follows from the id: CMD_SLIDESHOW_01 gives 0 + 1 = 1 and CMD_SLIDESHOW_10
        // gives 9 + 1 = 10.
        PN_CALL(StartSlideshow, static_cast<int>(id - CMD_SLIDESHOW_01) + 1);
        break;
    case CMD_SLIDESHOW_15:
    case CMD_SLIDESHOW_20:
    case CMD_SLIDESHOW_25:
    case CMD_SLIDESHOW_30:
        // From here the intervals grow in steps of five: CMD_SLIDESHOW_25 is 2 after
        // CMD_SLIDESHOW_15, which gives 15 + 5 * 2 = 25.
        PN_CALL(StartSlideshow, 15 + 5 * static_cast<int>(id - CMD_SLIDESHOW_15));
        break;
    case CMD_SLIDESHOW_60:
        PN_CALL(StartSlideshow, 60);
        break;
    case CMD_SLIDESHOW_90:
        PN_CALL(StartSlideshow, 90);
        break;
    case CMD_SLIDESHOW_00:
        slideshowInterval = 0;
        lastMoveTick = tickCount();
        PN_CALL(StopSlideshow);
        break;
    case CMD_SLIDESHOW_LOOP:
        g_settings.bSlideshowLoop = g_settings.bSlideshowLoop == 0 ? 1 : 0;
        break;
    case CMD_SLIDESHOW_RANDOM:
        g_settings.bSlideshowRandom = g_settings.bSlideshowRandom == 0 ? 1 : 0;
        break;
    case CMD_PAGETURNFX_NONE:
    case CMD_PAGETURNFX_PN2:
    case CMD_PAGETURNFX_ALPHA:
    case CMD_PAGETURNFX_SLIDE:
        g_settings.nPageTurnEffect = static_cast<int>(id - CMD_PAGETURNFX_NONE);
        break;

    // ---- menus ----
    case CMD_POPUPMENU_SYSTEM:
    case CMD_POPUPMENU_BOOKMARK:
    case CMD_POPUPMENU_ABOUT:
    case CMD_POPUPMENU_SLIDESHOW:
    case CMD_POPUPMENU_SLIDESHOW2:
    case CMD_POPUPMENU_SHOWMODE:
    case CMD_POPUPMENU_STOREFILE:
    case CMD_POPUPMENU_EDIT: {
        // The time is taken before the call, so it marks when the menu was asked for and not when
        // it closed.
        const DWORD tick = GetTickCount();
        PN_CALL(ShowPopupMenu, id, tick, static_cast<int>(id - CMD_POPUPMENU_SYSTEM));
        break;
    }
    case CMD_CONTEXT_MENU: {
        // The point starts at zero, so if the cursor position cannot be read the menu is asked for
        // at 0, 0 and not at a random place.
        POINT cursor = {};
        GetCursorPos(&cursor);
        PN_CALL(ShowContextMenu, cursor.x, cursor.y);
        break;
    }

    // ---- animation, bookmarks, clipboard, sorting, photo folders, page tools ----
    case CMD_ANIM_NEXT:
    case CMD_ANIM_PREV:
        // Stepping pauses the animation and stops at the first and last frame, whereas the timer
        // wraps round to frame 0.
        PN_CALL(StepAnimationFrame, id == CMD_ANIM_NEXT ? 1 : -1);
        break;
    case CMD_SHOWHIDE_ANIMINFO:
        PN_CALL(ToggleAnimInfo);
        break;
    case CMD_BOOKMARK_ADD:
        PN_CALL(AddBookmark);
        break;
    case CMD_BOOKMARK_LOADRECENT:
        PN_CALL(LoadRecentBookmark);
        break;
    case CMD_BOOKMARK_DELALL:
        PN_CALL(DeleteAllBookmarks);
        break;
    case CMD_BOOKMARK_EDIT:
        PN_CALL(EditBookmarks);
        break;
    case CMD_SETTING:
        PN_CALL(ShowSettingsDialog, -1);
        break;
    case CMD_ABOUT:
        PN_CALL(ShowAboutBox);
        break;
    case CMD_UPDATE:
        PN_CALL(RunUpdate);
        break;
    case CMD_CHECK_UPDATE:
        PN_CALL(CheckUpdate, 1);
        break;
    case CMD_STOREFILE_SETTING:
        PN_CALL(ShowSettingsDialog, 8);
        break;
    case CMD_BOOKMARK_SETTING:
        PN_CALL(ShowSettingsDialog, 6);
        break;
    case CMD_COPY2CLIPBOARD:
    case CMD_COPY2CLIPBOARD2:
        // The second command passes asShown as 1 and so copies from the rendered view instead of
        // the frame.
        PN_CALL(CopyImageToClipboard, id == CMD_COPY2CLIPBOARD2 ? 1 : 0);
        break;
    case CMD_COPY_FILE2CLIPBOARD:
        PN_CALL(CopyFileToClipboard);
        break;
    case CMD_COPY_EXIFINFO:
        PN_CALL(CopyExifInfo);
        break;
    case CMD_SORT_METHOD_FILENAME:
    case CMD_SORT_METHOD_DATE:
    case CMD_SORT_METHOD_SIZE:
    case CMD_SORT_METHOD_EXT: {
        const int method = id == CMD_SORT_METHOD_FILENAME ? 0
                           : id == CMD_SORT_METHOD_DATE   ? 1
                           : id == CMD_SORT_METHOD_SIZE   ? 2
                                                          : 3;
        // A new method keeps the present direction, and CMD_SORT_DESCENDING keeps the method and
        // reverses the direction. Both hand the values to SetSortMethod and, unlike the other
        // toggles, do not write the settings here.
        PN_CALL(SetSortMethod, method, g_settings.bSortDescending);
        break;
    }
    case CMD_SORT_DESCENDING:
        PN_CALL(SetSortMethod, g_settings.nSortMethod, g_settings.bSortDescending == 0 ? 1 : 0);
        break;
    // The first argument is 1 only for CMD_MOVEFILE, the second is 0 only for CMD_STOREFILE2.
    case CMD_STOREFILE:
        PN_CALL(CopyToPhotoFolder, 0, 1);
        break;
    case CMD_MOVEFILE:
        PN_CALL(CopyToPhotoFolder, 1, 1);
        break;
    case CMD_STOREFILE2:
        PN_CALL(CopyToPhotoFolder, 0, 0);
        break;
    case CMD_STOREFILE_OPEN:
        PN_CALL(OpenPhotoFolder);
        break;
    case CMD_OPEN_FILEPOSITION:
        PN_CALL(OpenFilePosition);
        break;
    case CMD_NEW_INSTANCE:
        PN_CALL(OpenInNewInstance);
        break;
    case CMD_ROTATE_TO_LEFT:
    case CMD_ROTATE_TO_RIGHT:
        PN_CALL(RotateStep, id);
        break;
    case CMD_LAUNCH_GPSLOCATION:
        PN_CALL(LaunchGpsLocation);
        break;
    case CMD_MAP_SERVICE1:
    case CMD_MAP_SERVICE2:
        PN_CALL(OpenMapUrl, id);
        break;
    case CMD_PLAY_SOUNDNSHOT:
        PN_CALL(PlaySoundAndShot);
        break;
    case CMD_TRANSFORMDLG:
        PN_CALL(ShowTransformDialog);
        break;
    case CMD_FIT_WINDOW_TO_IMAGE:
        PN_CALL(FitWindowToImage, 1);
        break;
    case CMD_TEST:
        PN_CALL(RunBenchmark);
        break;
    case CMD_WALLPAPER:
        PN_CALL(ShowWallpaperDialog);
        break;
    case CMD_PRINT:
        PN_CALL(Print);
        break;
    case CMD_EXTPROG0:
        PN_CALL(LaunchExternalProgram);
        break;

    default:
        // Every other id of the range is accepted and does nothing.
        break;
    }
    // The result is 0 for handled and ignored ids alike, so a caller cannot tell from it whether
    // anything was done.
    return 0;
}
