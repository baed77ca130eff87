// Page navigation, the view position and zoom, and the zoom navigator (see CMainWindow.h).
// Calling thread: the user-interface thread; the list is read and moved under the view
// state's lock, never held while the engine is asked.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XPath.h"
#include "foundation/XLanguage.h"
#include "shell/PagePlacement.h"
#include "shell/XCustomZoom.h"
#include "skin/XSkinSlider.h"
#include "skin/XSkinStatic.h"

#include <mmsystem.h>

// Moves the list first and draws afterwards. At either end it returns early, leaving page, zoom
// and panels as they were, and hands over to the end-of-list action or the slideshow's own rule.
void CMainWindow::MovePage(int delta, int byPages, int fromSlideshow)
{
    if (!workerHost)
        return;
    // Moves made by the slideshow do not count here, so lastMoveTick tells when the user last
    // turned a page.
    if (!fromSlideshow)
        lastMoveTick = tickCount();
    CViewState& state = workerHost->viewState;
    if (IsListEmpty()) {
        ShowOpenFileDialog();
        return;
    }
    {
        XAutoLock hold(state.lock);
        CFileList& list = state.fileList;
        const int n = list.GetCount();
        const int c = list.GetCurrentIndex();
        // With two pages showing, the last page is already visible one position earlier: in a list
        // of 10, index 9 is the end, and so is index 8 when a pair is shown.
        const bool atEnd = c == n - 1 || (c == n - 2 && list.showingTwoPages);
        if (delta > 0 && atEnd) {
            if (byPages && fromSlideshow) {
                // A running slideshow does not ask what to do next: it goes back to the start or
                // stops.
                if (g_settings.bSlideshowLoop)
                    PostMessage(WM_COMMAND, CMD_HOME, 0);
                else
                    StopSlideshow();
            } else {
                ShowAskNextActionPanel(1);
            }
            return;
        }
        // Also covers a current index of -1, where there is nothing to go back from.
        if (delta < 0 && c <= 0) {
            ShowAskNextActionPanel(0);
            return;
        }
        // By pages, the list decides how far a step goes; otherwise the index moves by exactly
        // delta files.
        if (byPages)
            list.Move(delta);
        else
            list.SetCurrent(c + delta);
    }
    if (g_settings.bPageTurnWav) {
        const CStringW sound = GetAppFolder() + L"data\\paperturn.wav";
        // Played in the background so that the page change does not wait for it. SND_NODEFAULT
        // keeps a missing file silent instead of playing the system sound.
        PlaySoundW(sound, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    }
    ResetZoomState();
    HideZoomPanel();
    HideAskNextActionPanel(0);
    HideMessagePanel();
    // The first argument gives the direction of a single step: 1 forward, 2 back. A larger jump,
    // such as a delta of 10, passes 0.
    ShowImage(delta == 1 ? 1 : (delta == -1 ? 2 : 0), 0, 0, -1);
}

void CMainWindow::GoToPage(int index)
{
    if (!workerHost)
        return;
    {
        XAutoLock hold(workerHost->viewState.lock);
        CFileList& list = workerHost->viewState.fileList;
        // Asking for the current page does nothing, so its zoom and scroll position survive, for
        // example when the slider reports the position it already had.
        if (index == list.GetCurrentIndex())
            return;
        list.SetCurrent(index);
    }
    ResetZoomState();
    HideZoomPanel();
    lastMoveTick = tickCount();
    HideAskNextActionPanel(0);
    HideMessagePanel();
    ShowImage(0, 0, 0, -1);
}

void CMainWindow::MoveRandom(int step)
{
    // This also covers a missing worker host, which the code below uses without testing it.
    if (IsListEmpty())
        return;
    int count;
    {
        XAutoLock hold(workerHost->viewState.lock);
        count = workerHost->viewState.fileList.GetCount();
    }
    // The random order is made again when the number of files has changed. Otherwise the steps go
    // on through the same order.
    if (count != shuffle.count)
        shuffle.Shuffle(count);
    GoToPage(shuffle.Step(step));
}

int CMainWindow::ShowAfterOpen(int skipRemembered)
{
    if (!workerHost)
        return 0;
    // The remembered position is looked up before the first drawing, so the page shown is already
    // the right one. A caller that skips this also skips the test for an empty list.
    if (!skipRemembered) {
        CStringW remembered;
        bool haveItem = false;
        {
            XAutoLock hold(workerHost->viewState.lock);
            CFileList& list = workerHost->viewState.fileList;
            const CFileItem* item = list.GetItem(list.GetCurrentIndex());
            haveItem = item != nullptr;
            if (item) {
                const CStringW path = item->path;
                // An item inside an archive has a path of the form archive|entry. For
                // C:\a.zip|p1.jpg the bar is at 8, and Left(8) gives C:\a.zip, the key of the
                // stored position. A plain file has no bar and gives -1.
                const int bar = path.Find(L'|');
                CStringW hash;
                if (bar >= 1 && g_settings.FindArchivePosition(path.Left(bar), hash) &&
                    list.SelectNameHash(hash))
                    remembered = list.GetCurrentName();
            }
        }
        // Done after the block has released the lock, since closing the file should not run inside
        // it.
        if (!haveItem) {
            CloseFile();
            return 0;
        }
        if (!remembered.IsEmpty())
            ShowMessage(L"%s %s", g_language.GetText(L"TEXT_MSG_ARCHIVEBOOKMARK", L"TEXT"),
                        static_cast<const wchar_t*>(remembered));
    }
    ShowImage(0, 0, 0, -1);
    UpdatePanels();
    return 1;
}

void CMainWindow::RedrawKeepFrame()
{
    // A playing animation goes on from its current frame; -1 stands for no particular frame.
    ShowImage(0, 0, 0, animPlaying ? animFrame : -1);
}

void CMainWindow::ResetZoomState()
{
    // With the zoom fixed, percentage and zoom state carry over to the next page. The view
    // rectangle is emptied either way, which keeps UpdateZoomNavigatorFrame idle until a new one
    // is known.
    if (!g_settings.bZoomFix) {
        zoomActive = 0;
        zoomPercent = 100;
    }
    SetRectEmpty(&viewRect);
}

// Works out anew whether the page is larger than the visible area, brings the scroll offsets into
// line, and opens or closes the zoom panel to match.
void CMainWindow::ClampScrollOffset(int centre)
{
    if (!workerHost || !canvas)
        return;
    CViewState& state = workerHost->viewState;
    XAutoLock hold(state.lock);
    scrollable = 0;
    RECT image = {};
    const XBitmap* first =
        state.displayImage.GetFrameCount() > 0 ? state.displayImage.frames[0].bitmap : nullptr;
    bool haveRect = false;
    if (first) {
        if (animPlaying) {
            image = RECT{0, 0, first->width, first->height};
            const int mode = g_settings.GetStretchMode();
            // A fitted animation has no overflow. The empty rectangle gives a size of 0 on both
            // axes, and the clamping below still runs.
            if (!zoomActive && mode >= 1 && mode <= 4)
                SetRectEmpty(&image);
            haveRect = true;
        } else if (first->hasClipRect) {
            image = first->clipRect;
            haveRect = true;
        }
    }
    if (haveRect) {
        const RECT margins = GetBarMargins();
        RECT area = canvas->GetRect();
        // The bars cover part of the canvas, so only the height between them counts as visible.
        area.top += margins.top;
        area.bottom -= margins.bottom;
        int width = image.right - image.left;
        int height = image.bottom - image.top;
        if (zoomActive) {
            // An image 800 wide at 150 percent counts as 1200; in an area 1000 wide it is larger
            // than what can be seen.
            width = width * zoomPercent / 100;
            height = height * zoomPercent / 100;
        }
        const bool acrossX = ClampScroll(width, area.right - area.left, centre != 0, scrollX);
        const bool acrossY = ClampScroll(height, area.bottom - area.top, centre != 0, scrollY);
        scrollable = acrossX || acrossY ? 1 : 0;
        if (scrollable) {
            scrollExtent[0] = width;
            scrollExtent[1] = height;
            scrollExtent[2] = area.right - area.left;
            scrollExtent[3] = area.bottom - area.top;
        }
    }
    // Still under the lock, and SetZoomNavigatorImage takes it again on the way, so the lock has
    // to allow that for the same thread.
    UpdateZoomPanel();
}

void CMainWindow::ZoomBy(int step)
{
    if (!workerHost)
        return;
    CViewState& state = workerHost->viewState;
    int next;
    // An active zoom steps on from its own percentage. From a fitted page, the step starts at the
    // percentage the page appears to have, so the first step does not jump. A step of 0 keeps the
    // base at 100.
    if (zoomActive && step != 0) {
        next = NextZoomPercent(zoomPercent, step);
    } else {
        int base = 100;
        {
            XAutoLock hold(state.lock);
            if (state.fileList.GetCount() == 0)
                return;
            const XBitmap* view = state.displayImage.GetFrameCount() > 0
                                      ? state.displayImage.frames[0].bitmap
                                      : nullptr;
            const CBucketInfo& info = state.bucketInfo;
            const int fullW = info.fullWidth > 0 ? info.fullWidth : info.width;
            const int fullH = info.fullHeight > 0 ? info.fullHeight : info.height;
            if (step != 0 && view && view->bits && fullW > 0 && fullH > 0) {
                const int w = view->hasClipRect ? view->clipRect.right - view->clipRect.left
                                                : view->width;
                const int h = view->hasClipRect ? view->clipRect.bottom - view->clipRect.top
                                                : view->height;
                // Shown size against full size: 960 of 3840 gives 25, and 600 of 2000 gives 30.
                // Modes 1, 3 and 4 take the smaller, here 25; mode 2 goes by the width alone; mode
                // 0 stays at 100.
                const int pw = MulDiv(w, 100, fullW);
                const int ph = MulDiv(h, 100, fullH);
                const int mode = g_settings.GetStretchMode();
                if (!g_settings.bStretchWhenSmall && mode != 0 && w > fullW && h > fullH)
                    base = 100;
                else if (mode == 1 || mode == 3 || mode == 4)
                    base = pw < ph ? pw : ph;
                else if (mode == 2)
                    base = pw;
            }
        }
        next = FirstZoomPercent(base, step);
    }
    // The branch for an active zoom has not looked at the list yet.
    if (IsListEmpty())
        return;
    ApplyZoom(next);
}

void CMainWindow::ApplyZoom(int percent)
{
    const int old = zoomPercent;
    zoomActive = 1;
    zoomPercent = percent;
    // The offsets are in zoomed pixels, so they grow with the zoom: 200 at 100 percent becomes 300
    // at 150. The old percentage must not be 0, as it is the divisor.
    scrollX = MulDiv(scrollX, percent, old);
    scrollY = MulDiv(scrollY, percent, old);
    ShowImageNow(0, 1, 0, -1);
    UpdateZoomNavigatorFrame();
    ShowMessage(L"%d%%", percent);
}

bool CMainWindow::IsListEmpty()
{
    if (!workerHost)
        return true;
    XAutoLock hold(workerHost->viewState.lock);
    return workerHost->viewState.fileList.GetCount() == 0;
}

// Shows the page at 100 percent as an active zoom. ResetZoomState differs: it ends the zoom, so
// that a fitted page is fitted again.
void CMainWindow::ZoomReset()
{
    if (!IsListEmpty())
        ApplyZoom(100);
}

void CMainWindow::ToggleZoomFix()
{
    if (IsListEmpty())
        return;
    g_settings.bZoomFix = g_settings.bZoomFix ? 0 : 1;
    if (g_settings.bZoomFix) {
        // Fixing needs a zoom to hold, so a page without one goes to 100 percent first. The
        // message of that step is replaced at once by the one below.
        if (!zoomActive)
            ZoomReset();
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_ZOOMFIX_ON", L"TEXT"));
    } else {
        // The present zoom stays on the screen; it ends at the next page change, when
        // ResetZoomState no longer skips it.
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_ZOOMFIX_OFF", L"TEXT"));
    }
}

void CMainWindow::UpdateZoomPanel()
{
    if (!zoomPanel || !zoomControl || g_appState.bHideZoomInfo)
        return;
    if (zoomPanel->IsShown()) {
        // An open panel is closed as soon as there is no zoom or nothing to scroll. If it stays
        // open, its picture and frame are left alone here.
        if (!scrollable || !zoomActive)
            HideZoomPanel();
        return;
    }
    // An animation does not open the panel by itself, even when it is zoomed and scrollable.
    if (zoomActive && scrollable && !animPlaying) {
        zoomPanel->SetVisible(1);
        skinRoot.InvalidateAlign(zoomPanel);
        SetZoomNavigatorImage();
        UpdateZoomNavigatorFrame();
    }
}

void CMainWindow::SetZoomNavigatorImage()
{
    if (!zoomControl || !workerHost)
        return;
    CViewState& state = workerHost->viewState;
    XAutoLock hold(state.lock);
    const XBitmap* first =
        state.displayImage.GetFrameCount() > 0 ? state.displayImage.frames[0].bitmap : nullptr;
    const CBucketInfo& info = state.bucketInfo;
    // The full size goes along with the bitmap, because the bitmap may be a reduced version of the
    // page. Without a known full size, the plain one is used.
    zoomControl->SetImage(first, info.fullWidth > 0 ? info.fullWidth : info.width,
                          info.fullHeight > 0 ? info.fullHeight : info.height);
}

void CMainWindow::UpdateZoomNavigatorFrame()
{
    if (scrollable && zoomPanel && zoomControl && !IsRectEmpty(&viewRect))
        zoomControl->SetViewRect(viewRect);
}

void CMainWindow::HideZoomPanel()
{
    if (!zoomPanel || !zoomPanel->IsShown())
        return;
    skinRoot.InvalidateRect(zoomPanel->GetRect());
    zoomPanel->SetVisible(0);
    zoomPanel->OnShow(0);
    skinRoot.InvalidateAlign(zoomPanel);
}

void CMainWindow::CloseZoomPanel()
{
    // The flag outlasts this page: UpdateZoomPanel stays idle while it is set, until
    // ToggleZoomPanel opens the panel again.
    g_appState.bHideZoomInfo = 1;
    HideZoomPanel();
}

void CMainWindow::ToggleZoomPanel()
{
    if (!zoomActive || !zoomPanel)
        return;
    if (zoomPanel->IsShown()) {
        HideZoomPanel();
        g_appState.bHideZoomInfo = 1;
    } else {
        zoomPanel->SetVisible(1);
        skinRoot.InvalidateAlign(zoomPanel);
        g_appState.bHideZoomInfo = 0;
    }
}

LRESULT CMainWindow::OnCustomZoomMovePos()
{
    if (zoomControl) {
        // The control's offsets refer to the page at 100 percent and are turned into zoomed
        // pixels: 400 at 150 percent becomes 600.
        scrollX = zoomControl->offsetX * zoomPercent / 100;
        scrollY = zoomControl->offsetY * zoomPercent / 100;
    }
    ShowImage(0, 1, 0, -1);
    return 0;
}

void CMainWindow::ShowPagePosition()
{
    if (!workerHost)
        return;
    CStringW name;
    int index = -1;
    int count = 0;
    {
        XAutoLock hold(workerHost->viewState.lock);
        CFileList& list = workerHost->viewState.fileList;
        count = list.GetCount();
        index = list.GetCurrentIndex();
        if (count > 0 && index >= 0 && index < count)
            name = list.GetCurrentName();
        else
            return;
    }
    // Shown after the lock is released, from the copied name and numbers. The index counts from 0
    // and the display from 1, so index 2 of 10 reads (3/10).
    ShowMessage(L"%s (%d/%d)", static_cast<const wchar_t*>(name), index + 1, count);
}

LRESULT CMainWindow::OnSliderChanged()
{
    if (pageSlider)
        GoToPage(pageSlider->GetPos());
    return 0;
}
