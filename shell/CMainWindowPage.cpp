// Showing a page: the engine renders the current page(s), then the title, the page slider,
// the information panel, the animation state and the drawing into the canvas (see
// CMainWindow.h). Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "shell/InfoPanelMarkup.h"
#include "shell/PagePlacement.h"
#include "shell/XCustomZoom.h"
#include "skin/XSkinButton.h"
#include "skin/XSkinSlider.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinText.h"

namespace {

// Skips a control that the skin does not have, and calls SetVisible only on a real change, so the
// repeated calls from Draw cost nothing.
void SetShownIfBound(XSkinControl* control, bool shown)
{
    if (control && control->IsShown() != shown)
        control->SetVisible(shown ? 1 : 0);
}

// How long ShowImage waits for the engine before the page is pending (a page rendered in
// this time shows as before, without a loading state).
constexpr DWORD kShowWaitMs = 150;
// The pending show is looked at this often (besides WM_SHOW_DONE); the loading message
// comes when the page has taken this long, and stays at most this long.
constexpr UINT kShowPollMs = 100;
// Counted from the moment the show became pending, which is after the first wait. With 150 ms
// spent there, the message comes about 550 ms after the page was asked for, at the next poll.
constexpr DWORD kLoadingMessageDelayMs = 400;
// Ten minutes, so in practice OnShowDone takes the message away and not its own time limit.
constexpr int kLoadingMessageMs = 10 * 60 * 1000;

} // namespace

// The space at the top and bottom of the canvas that the page must not use. A locked title bar
// takes precedence over the frame's top part, and the control bar counts only while it is locked.
RECT CMainWindow::GetBarMargins() const
{
    RECT margins = {0, 0, 0, 0};
    if (IsTitleBarLocked())
        margins.top = titleBarHeight;
    else if (frame[1] && frame[1]->IsShown())
        margins.top = frameTopHeight;
    if (g_settings.bLockControlbar)
        margins.bottom = controlBarHeight;
    return margins;
}

// Returns a copy, so the caller can compare the path after the lock has been released.
CStringW CMainWindow::CurrentListPath()
{
    CStringW path;
    if (!workerHost)
        return path;
    CViewState& state = workerHost->viewState;
    XAutoLock hold(state.lock);
    const CFileList& list = state.fileList;
    if (const CFileItem* item = list.GetItem(list.GetCurrentIndex()))
        path = item->path;
    return path;
}

// Starts the show of the current page. If the engine finishes within the short wait,
// FinishShowImage runs at once. Otherwise the arguments are kept and OnShowDone completes the show
// later, so a caller cannot count on the page being drawn on return; ShowImageNow is for that.
void CMainWindow::ShowImage(int turn, int keepScroll, int fullQuality, int frameToKeep)
{
    if (!workerHost)
        return;
    if (showPending) {
        // The engine is busy with the pending page: this show follows it and replaces its
        // rest. A page moved on from the pending one wants that one no more.
        showFollows = 1;
        // Only the newest request is kept. After three quick page turns during one pending show,
        // the last one's arguments are used, and the page itself is read from the list when that
        // show starts.
        pendingTurn = turn;
        pendingKeepScroll = keepScroll;
        pendingFrame = frameToKeep;
        followFullQuality = fullQuality;
        if (CurrentListPath().Compare(pendingPath) != 0)
            workerHost->worker.AbandonWork();
        return;
    }
    // A full-quality pass still due for the page before must not fire into this show.
    KillTimer(TIMER_FULL_QUALITY);
    HideAskNextActionPanel(1);
    // The show takes the options: no command of its own that could wait for the engine.
    workerHost->CopyViewOption();

    // At this point currentPath is still that of the last finished show, as FinishShowImage sets
    // it.
    const int fullSize =
        (zoomActive || g_settings.GetStretchMode() == 0) && !currentPath.IsEmpty() ? 1 : 0;
    // Noted before the engine starts, so that a later call can tell whether the user has moved on
    // from the page being rendered.
    pendingPath = CurrentListPath();
    if (workerHost->BeginShow(fullSize, fullQuality, kShowWaitMs) == CWorkerHost::SHOW_PENDING) {
        showPending = 1;
        showFollows = 0;
        pendingTurn = turn;
        pendingKeepScroll = keepScroll;
        pendingFrame = frameToKeep;
        pendingStartTick = tickCount();
        SetTimer(TIMER_SHOW_PENDING, kShowPollMs);
        return;
    }
    FinishShowImage(turn, keepScroll, frameToKeep);
}

void CMainWindow::ShowImageNow(int turn, int keepScroll, int fullQuality, int frame)
{
    ShowImage(turn, keepScroll, fullQuality, frame);
    WaitForPendingShow();
}

// Waits until no show is pending. It has to loop, because OnShowDone may start the show that
// followed, and that one can become pending in its turn.
void CMainWindow::WaitForPendingShow()
{
    while (showPending && workerHost) {
        workerHost->WaitShowDone();
        OnShowDone();
        if (showPending && !workerHost->worker.IsRunning())
            break; // the engine has ended: OnShowDone took the show as done
    }
}

// The poll first tries to complete the show, and only a page that is still not ready gets as far
// as the loading message.
void CMainWindow::OnShowPendingTick()
{
    OnShowDone();
    if (!showPending)
        return;
    // A page that takes a moment more is shown as loading; the last page stays in view
    // with the message until the new one is drawn.
    const CStringW loading = g_language.GetText(L"TEXT_MSG_LOADING_PAGE", L"TEXT");
    const XSkinStatic* panel = g_settings.bNoCenterMessage2 ? messagePanel2 : messagePanel1;
    // Without this test each tick would set the same message again.
    const bool shown = panel && panel->IsShown() && messageText.Compare(loading) == 0;
    if (!shown && tickCount() - pendingStartTick >= kLoadingMessageDelayMs)
        SetMessagePanelText(loading, kLoadingMessageMs);
}

// Completes a pending show. Both the poll and the waiting loop call it, and it does nothing while
// the engine is still at work, so an early or repeated call does no harm.
void CMainWindow::OnShowDone()
{
    if (!showPending || !workerHost || !workerHost->IsShowDone())
        return;
    // Cleared before anything else: ShowImage below would otherwise take its pending branch and
    // merely note the request again.
    showPending = 0;
    KillTimer(TIMER_SHOW_PENDING);
    if (messageText.Compare(g_language.GetText(L"TEXT_MSG_LOADING_PAGE", L"TEXT")) == 0)
        SetMessagePanelText(L"", 0); // the loading message goes (another one stays)
    if (showFollows) {
        // The newer show runs instead of the finished one's rest (it may be pending again).
        showFollows = 0;
        ShowImage(pendingTurn, pendingKeepScroll, followFullQuality, pendingFrame);
    } else {
        FinishShowImage(pendingTurn, pendingKeepScroll, pendingFrame);
    }
    // If the follow-up show is pending again, the deferred work waits for that one to end.
    if (!showPending)
        RunDeferredWork();
}

// Everything after the rendering: the page's data is reset and read anew, then the title, slider,
// panel, animation and scroll position are set, and the drawing comes last because it uses all of
// them. With an empty list it runs too and leaves the controls in their empty state.
void CMainWindow::FinishShowImage(int turn, int keepScroll, int frameToKeep)
{
    infoText.Empty();
    gpsLatitude = 0.0;
    gpsLongitude = 0.0;
    hasSoundShot = 0;
    currentPath.Empty();
    currentFileName.Empty();

    CViewState& state = workerHost->viewState;
    int count = 0;
    bool haveItem = false;
    {
        XAutoLock hold(state.lock);
        CFileList& list = state.fileList;
        count = list.GetCount();
        const int index = list.GetCurrentIndex();
        // An index at or past the count (the list changed under it) counts as no item.
        const CFileItem* item = count > 0 && index >= 0 ? list.GetItem(index) : nullptr;
        const int twoPageForm = list.showingTwoPages && !state.bAnimated ? 1 : 0;
        haveItem = item != nullptr;
        if (item) {
            currentPath = item->path;
            currentFileName = item->name;
            CStringW folderPath = currentPath;
            const int bar = folderPath.Find(L'|');
            if (bar >= 0)
                folderPath = folderPath.Left(bar) + L"\\";
            const CStringW folder = GetParentFolderName(folderPath);
            CStringW title;
            // The index counts from 0 and the title from 1: index 4 of 20 pages reads [5/20], or
            // [5,6/20] with two pages side by side.
            if (twoPageForm)
                title.Format(L"%s\\%s [%d,%d/%d]", static_cast<const wchar_t*>(folder),
                             item->name, index + 1, index + 2, count);
            else
                title.Format(L"%s\\%s [%d/%d]", static_cast<const wchar_t*>(folder), item->name,
                             index + 1, count);
            UpdateTitle(title);
            if (pageSlider) {
                pageSlider->SetThumbHidden(0);
                pageSlider->Enable(1);
                // The slider keeps the list's own numbering, 0 to 19 for 20 pages, so its position
                // is the index without conversion.
                pageSlider->SetRange(0, count - 1);
                pageSlider->SetPos(index);
                pageSlider->Render();
                skinRoot.InvalidateRect(pageSlider->GetRect());
            }
        } else {
            UpdateTitle(L"");
            if (pageSlider) {
                pageSlider->SetRange(0, 0);
                pageSlider->SetThumbHidden(1);
                pageSlider->Enable(0);
                pageSlider->Render();
                skinRoot.InvalidateRect(pageSlider->GetRect());
            }
        }
        hasSoundShot = state.bucketInfo.trailerSize != 0 ? 1 : 0;
        if (!item) {
            if (exifInfo)
                exifInfo->SetText(L"");
        } else if (exifInfo) {
            InfoPanelPage page;
            page.fileName = item->name;
            page.index = index;
            page.count = count;
            page.twoPageForm = twoPageForm;
            page.zoomPercent = zoomActive ? zoomPercent : 0;
            const CStringW markup =
                BuildInfoPanelMarkup(page, state.bucketInfo, &gpsLatitude, &gpsLongitude);
            exifInfo->SetText(markup);
            // The plain copy (copy-information command): the line breaks of the markup,
            // the file's own characters as they stand.
            infoText = markup;
            infoText.Replace(L"<br/>", L"");
            infoText.Replace(L"\n", L"\r\n");
            infoText.Replace(L"&lt;", L"<");
            infoText.Replace(L"&gt;", L">");
            infoText.Replace(L"&quot;", L"\"");
            infoText.Replace(L"&apos;", L"'");
            // The ampersand has to come last. A file name with the literal text &lt; is written
            // &amp;lt; in the markup and comes back as it was; replaced first, it would turn into
            // a bare < here.
            infoText.Replace(L"&amp;", L"&");
        }
    }
    {
        XAutoLock hold(state.lock);
        animPlaying = 0;
        animFrameTick = 0;
        animFrameCount = 0;
        animFrame = 0;
        animDelays.RemoveAll();
        animPaused = 0;
        if (state.bAnimated) {
            const int frames = static_cast<int>(state.displayImage.GetFrameCount());
            for (int i = 0; i < frames; i++)
                animDelays.Add(state.displayImage.frames[i].delay);
            animPlaying = 1;
            animFrameCount = frames;
            // A frame number of 0 or more lets a repeated show go on from that frame, and -1
            // starts at the first. Draw goes back to frame 0 if the number is past the end.
            animFrame = frameToKeep >= 0 ? frameToKeep : 0;
        }
        // What is on view is a preview, so a timer is set for the full-quality pass. The next
        // ShowImage kills it.
        if (state.bPreviewShown)
            SetTimer(TIMER_FULL_QUALITY, 100);
    }

    int alignTop = 0;
    int startRight = 0;
    // Only the value 1 keeps the scroll position. In other cases the page starts centred, or at
    // its top edge if large pages are to be aligned there.
    if (keepScroll != 1) {
        scrollX = 0;
        scrollY = 0;
        if (g_settings.bAlignTopWhenLargeImage) {
            const int mode = g_settings.GetStretchMode();
            alignTop = mode == 0 || mode == 2 || zoomActive ? 1 : 0;
            startRight = zoomActive && mode == 4 ? 1 : 0;
        }
    }

    if (pageSlider) {
        // A single page needs no slider. Its old area is invalidated before it is hidden, so that
        // what lies beneath gets painted.
        if (haveItem && count > 1) {
            if (XAlignInfo* align = pageSlider->GetAlignInfo())
                align->width = PageSliderWidth(count);
            SetShownIfBound(pageSlider, true);
        } else if (pageSlider->IsShown()) {
            skinRoot.InvalidateRect(pageSlider->GetRect());
            pageSlider->SetVisible(0);
        }
        skinRoot.InvalidateAlign(pageSlider);
    }

    // The watches are moved on each show, so they follow the page now on view and its folder.
    fileMonitor.Start(m_hWnd, currentPath);
    folderMonitor.Start(m_hWnd, GetParentFolder(currentPath));

    DrawWithEffect(turn, alignTop, startRight);
    UpdateAnimInfo();
}

// Draws the current frame or page into the given bitmap, or into the canvas when target is null.
// Only the canvas case updates imageRect and repaints the window. The rectangle covered is
// returned in out, with the bar margins included; if the engine has no frame, the method returns
// before touching it.
void CMainWindow::Draw(XBitmap* target, RECT* out, int alignTop, int startRight)
{
    if (!workerHost || !canvas)
        return;
    RECT localOut;
    if (!out)
        out = &localOut;
    const RECT margins = GetBarMargins();
    CViewState& state = workerHost->viewState;
    // Held to the end, since the engine's frames are read directly during the drawing.
    XAutoLock hold(state.lock);
    if (state.displayImage.GetFrameCount() == 0)
        return;
    ClampScrollOffset(0);
    SetRectEmpty(&viewRect);
    const RECT& canvasRect = canvas->GetRect();
    const SIZE canvasSize = {canvasRect.right - canvasRect.left - margins.left - margins.right,
                             canvasRect.bottom - canvasRect.top - margins.top - margins.bottom};
    const bool ownTarget = target == nullptr;
    if (ownTarget)
        target = const_cast<XBitmap*>(&canvas->GetImageBuffer());
    SetRectEmpty(out);
    if (!target->bits)
        return;
    // The whole target is filled first, as the page may leave borders and the previous one would
    // show there.
    target->FillWithAlpha(g_settings.clrBkgnd, 255);
    const int stretchMode = g_settings.GetStretchMode();
    const int filter = g_settings.nFilterMode == 0 ? 0 : 1;

    if (animPlaying) {
        // Notes when this frame was drawn.
        animFrameTick = tickCount();
        if (animFrame < 0 || animFrame >= static_cast<int>(state.displayImage.GetFrameCount()))
            animFrame = 0;
        const XBitmap* frameBitmap = state.displayImage.frames[animFrame].bitmap;
        if (frameBitmap && frameBitmap->bits) {
            const int fw = frameBitmap->width;
            const int fh = frameBitmap->height;
            if (zoomActive) {
                const int w = fw * zoomPercent / 100;
                const int h = fh * zoomPercent / 100;
                // The scroll offset counts from the centred position. A frame 800 wide at 150
                // percent is 1200 wide; on a canvas of 1000 with scrollX at 0, x is 0 - 600 + 500
                // = -100, so 100 pixels hang over on each side.
                const int x = scrollX - w / 2 + canvasSize.cx / 2;
                const int y = scrollY - h / 2 + canvasSize.cy / 2;
                frameBitmap->StretchTo(*target, filter, x + margins.left, y + margins.top, w, h,
                                       0, 0, fw, fh, false);
                *out = RECT{x + margins.left, y + margins.top, x + margins.left + w,
                            y + margins.top + h};
                viewRect = *out;
            } else if (stretchMode != 0 &&
                       (g_settings.bStretchWhenSmall || !(fw < canvasSize.cx && fh < canvasSize.cy))) {
                RECT fitted;
                FitRectToAspect(RECT{0, 0, canvasSize.cx, canvasSize.cy}, fitted, fw, fh, false,
                                false, false);
                OffsetRect(&fitted, margins.left, margins.top);
                frameBitmap->StretchTo(*target, filter, fitted.left, fitted.top,
                                       fitted.right - fitted.left, fitted.bottom - fitted.top, 0,
                                       0, fw, fh, false);
                *out = fitted;
            } else {
                int x = (canvasSize.cx - fw) / 2;
                int y = (canvasSize.cy - fh) / 2;
                if (alignTop) {
                    // A frame 1400 wide on a canvas of 1000 has x = -200. Setting scrollX to 200
                    // brings x to 0 and shows the left edge; startRight sets -200, so x is -400
                    // and the right edge lies at 1000. A frame that fits is not moved.
                    if (y < 0)
                        scrollY = -y;
                    if (x < 0)
                        scrollX = startRight ? x : -x;
                }
                x += scrollX;
                y += scrollY;
                target->Blit(*frameBitmap, x + margins.left, y + margins.top, 0, 0, -1, -1, true);
                *out = RECT{x + margins.left, y + margins.top, x + margins.left + fw,
                            y + margins.top + fh};
            }
        }
    } else if (const XBitmap* view = state.displayImage.frames[0].bitmap) {
        // With a clip rectangle, its right and bottom edges serve as the width and height, so the
        // size is measured from the bitmap's top left corner.
        const SIZE size = view->hasClipRect
                              ? SIZE{view->clipRect.right, view->clipRect.bottom}
                              : SIZE{view->width, view->height};
        // A zoom of 0 tells the placement that no zoom is active. It works without the margins,
        // which are added when drawing and to the result.
        const StillPagePlacement placed =
            PlaceStillPage(*view, size, canvasSize, zoomActive ? zoomPercent : 0, alignTop,
                           startRight, scrollX, scrollY);
        if (placed.drawn) {
            const RECT& s = placed.source;
            const RECT& d = placed.dest;
            if (zoomActive)
                view->StretchTo(*target, filter, d.left + margins.left, d.top + margins.top,
                                d.right - d.left, d.bottom - d.top, s.left, s.top,
                                s.right - s.left, s.bottom - s.top, false);
            else
                target->Blit(*view, d.left + margins.left, d.top + margins.top, s.left, s.top,
                             s.right - s.left, s.bottom - s.top, true);
            // For a still page this is the part of the bitmap on view, not its place on the
            // canvas; the zoom control receives it below.
            viewRect = s;
            *out = d;
            OffsetRect(out, margins.left, margins.top);
        }
    }
    // A drawing into a foreign bitmap must not change where the window believes its page to be.
    if (ownTarget)
        imageRect = *out;

    SetShownIfBound(exifInfo, g_settings.bShowExif && exifInfo && !exifInfo->GetText().IsEmpty());
    SetShownIfBound(gpsButton, gpsLatitude != 0.0);
    SetShownIfBound(exifShowButton, !currentPath.IsEmpty());
    SetShownIfBound(soundButton, hasSoundShot != 0);
    if (scrollable && zoomPanel && zoomControl && !IsRectEmpty(&viewRect))
        zoomControl->SetViewRect(viewRect);
    if (ownTarget) {
        skinRoot.InvalidateRect(canvasRect);
        skinRoot.PaintNow();
    }
}
