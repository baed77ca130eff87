// The engine thread's rendering: WORKER_CMD_SHOW_CURRENT (the current page or pair of pages
// fetched and rendered into the view state), the five show modes, and the wallpaper
// rendering of WORKER_CMD_RENDER_SCALED. Engine thread.
#include "engine/CWorkerThread.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/CSettings.h"
#include "foundation/XAppDisplay.h"

namespace {

// The page's size before a reduced decode.
int FullWidth(const XBitmap& b)
{
    return b.reduced ? b.originalWidth : b.width;
}
int FullHeight(const XBitmap& b)
{
    return b.reduced ? b.originalHeight : b.height;
}

bool IsTwoPageMode(int mode)
{
    return mode == SHOWMODE_TWO_L2R || mode == SHOWMODE_TWO_R2L;
}

// Scales the whole source into the rectangle: filter 0 nearest neighbour without
// super-sampling, otherwise the interpolation (0 linear, 1 cubic, 2 Lanczos) with
// super-sampling allowed; any other interpolation draws nothing.
void Scale(const XBitmap& src, XBitmap& dst, const RECT& r, int filter, int interpolation)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    if (filter == 0) {
        src.StretchTo(dst, 1, r.left, r.top, w, h, 0, 0, -1, -1, false);
        return;
    }
    static const int kModes[] = {2, 4, 16};
    if (interpolation < 0 || interpolation > 2)
        return;
    src.StretchTo(dst, kModes[interpolation], r.left, r.top, w, h, 0, 0, -1, -1, true);
}

void SetClip(XBitmap& b, const RECT& r)
{
    b.hasClipRect = 1;
    b.clipRect = r;
}

// Sharpens the part of the view that holds the page(s), its clip rectangle, as a bitmap of
// its own: the part's outer lines keep their values as a whole bitmap's do, and the pixels
// beyond it (left from an earlier view, as the fit mode does not fill the target) never
// reach the page's edges. Without memory for the part the view stays unsharpened.
void SharpenView(XBitmap& target, bool strong)
{
    RECT r;
    if (!target.GetClipRect(&r) ||
        (r.left == 0 && r.top == 0 && r.right == target.width && r.bottom == target.height)) {
        if (strong)
            target.SharpenStrong();
        else
            target.Sharpen();
        return;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    XBitmap part;
    if (w <= 0 || h <= 0 || !part.CreateUncleared(w, h, target.bitsPerPixel))
        return;
    part.Blit(target, 0, 0, r.left, r.top, w, h, false);
    if (strong)
        part.SharpenStrong();
    else
        part.Sharpen();
    target.Blit(part, r.left, r.top, 0, 0, w, h, false);
}

// Makes the display image hold exactly one bitmap of its own (displayBitmap). False when
// memory runs out; the display image is then empty and displayBitmap null.
bool EnsureSingleDisplayBitmap(CViewState& vs)
{
    if (vs.displayImage.GetFrameCount() == 1 && vs.displayBitmap)
        return true;
    vs.displayImage.Clear();
    vs.displayImage.fileType = XBFT_UNKNOWN;
    vs.displayBitmap = nullptr;
    XBitmap* frame = new (std::nothrow) XBitmap();
    if (!frame)
        return false;
    try {
        vs.displayImage.AddFrame(frame, 0);
    } catch (...) {
        return false; // AddFrame freed the frame
    }
    vs.displayBitmap = frame;
    return true;
}

} // namespace

void CWorkerThread::ShowCurrent(int fullSize, int waitForFull)
{
    // The show takes the view state's options first (as WORKER_CMD_SET_VIEW_OPTION): the
    // main window need not wait for a command of its own for them.
    SetViewOption();
    // The page is loaded before the view-state lock is taken for the rest: the main window
    // keeps drawing, resizing and moving in the list while a long decode runs.
    const bool loaded = LoadCurrentPages(fullSize, waitForFull);
    XAutoLock hold(viewState->lock);
    CFileList& list = viewState->fileList;
    if (list.GetCount() == 0) {
        ComposeView(SHOWMODE_FIT, fullSize);
        Reply(0);
        return;
    }

    bool haveView = true;
    if (!loaded && IsAbandoning()) {
        // The window has given the page up and shows another next: the last view stays
        // until then rather than a placeholder of a page that is not broken.
        haveView = false;
    } else if (!loaded) {
        // The page gave no image (its file cannot be opened, its archive entry cannot be
        // extracted, or no preview could be made): show its placeholder rather than the
        // previous page's image; without memory for that, leave the last view in place.
        currentImage.Reset();
        secondImage.Reset();
        viewState->bAnimated = 0;
        viewState->bPreviewShown = 0;
        CImageRef placeholder = CImageRef::New();
        if (placeholder) {
            CImageMan::MakePlaceholder(placeholder.Get(), list.GetCurrentPath());
            placeholder->ConvertTo32Bpp();
        }
        if (placeholder && placeholder->GetFrameCount() > 0)
            currentImage = placeholder;
        else
            haveView = false;
    }

    const int index = list.GetCurrentIndex();
    const CFileItem* item = list.GetItem(index);
    if (haveView && !fullSize && item && index == renderedView.pageIndex &&
        renderedView.path.Compare(item->path) == 0 && renderedView.bitmap.bits &&
        EnsureSingleDisplayBitmap(*viewState)) {
        // The view rendered ahead is taken over, neither rendered again nor copied: the two
        // bitmaps trade their memory, and the display's old memory takes the next view
        // rendered ahead (Invalidate below keeps it).
        viewState->displayBitmap->Swap(renderedView.bitmap, true);
        viewState->bAnimated = 0;
        list.showingTwoPages = renderedView.bTwoPages;
    } else if (haveView) {
        ComposeView(viewOption.nStretchMode, fullSize);
    }

    viewState->bucketInfo.Reset();
    if (item) {
        const CStringW key = PageKey(fullCache, *item);
        if (!fullCache.GetBucketInfo(item->path, key, &viewState->bucketInfo))
            previewCache.GetBucketInfo(item->path, key, &viewState->bucketInfo);
    }
    renderedView.Invalidate();
    Reply(0);
}

bool CWorkerThread::LoadCurrentPages(int fullSize, int waitForFull)
{
    CFileItem item; // GetImage records the decoded size in the list
    int index = -1;
    {
        XAutoLock hold(viewState->lock);
        if (!CurrentItem(&item, &index))
            return false;
    }

    // Loaded without the view-state lock (GetImage takes it for what it writes there).
    int previewA = 0, animated = 0;
    CImageRef image = GetImage(previewImage1, index, item, nullptr, fullSize, &previewA,
                               waitForFull, &animated);
    if (!image)
        return false;
    currentImage = image;
    secondImage.Reset();
    int isAnimated = (image->GetFrameCount() > 1 || animated) ? 1 : 0;

    int previewB = 0;
    const XBitmap* first = image.FirstFrame();
    if (!isAnimated && first && IsPortraitBitmap(*first) &&
        IsTwoPageMode(viewOption.nStretchMode)) {
        bool haveNext = false;
        CFileItem next;
        {
            XAutoLock hold(viewState->lock);
            const CFileItem* nextListed = viewState->fileList.GetItem(index + 1);
            if (nextListed && IsPortraitItem(nextListed, true)) {
                next = *nextListed;
                haveNext = true;
            }
        }
        if (haveNext)
            secondImage = GetImage(previewImage2, index + 1, next, nullptr, fullSize, &previewB,
                                   previewA ? waitForFull : 1, nullptr);
    }
    XAutoLock hold(viewState->lock);
    viewState->bAnimated = isAnimated;
    viewState->bPreviewShown = (previewA || previewB) ? 1 : 0;
    return true;
}

void CWorkerThread::ComposeView(int showMode, int fullSize)
{
    XAutoLock hold(viewState->lock);
    CViewState& vs = *viewState;
    if (vs.bAnimated) {
        // An animation is not rendered: the main window scales its frames itself.
        vs.displayImage.Clear();
        vs.displayImage.fileType = XBFT_UNKNOWN;
        vs.displayBitmap = nullptr;
        if (!currentImage)
            return;
        for (size_t i = 0; i < currentImage->GetFrameCount(); i++) {
            const XAnimBitmapFrame& frame = currentImage->frames[i];
            XBitmap* copy = new (std::nothrow) XBitmap();
            if (!copy || !frame.bitmap || !copy->CopyFrom(*frame.bitmap)) {
                DeleteBitmap(copy);
                break; // the frames copied so far are shown
            }
            try {
                vs.displayImage.AddFrame(copy, frame.delay);
            } catch (...) {
                break; // AddFrame freed the copy
            }
        }
        return;
    }
    if (!EnsureSingleDisplayBitmap(vs))
        return;
    RenderView(secondImage, currentImage, *vs.displayBitmap, 0, showMode, fullSize);
}

void CWorkerThread::RenderView(const CImageRef& second, const CImageRef& first, XBitmap& target,
                               int prerender, int showMode, int fullSize)
{
    RECT canvas = {0, 0, viewOption.nCanvasWidth, viewOption.nCanvasHeight};
    const XBitmap* p = first.FirstFrame();
    if (canvas.right <= 0 || canvas.bottom <= 0 || !p)
        return;
    const XBitmap* q = second.FirstFrame();

    int filter = viewOption.nFilterMode;
    const int interpolation = viewOption.nInterpolateMode;
    int mode = showMode;
    if (fullSize) {
        filter = 0;
        mode = SHOWMODE_ACTUAL_SIZE;
    }
    if (IsTwoPageMode(mode) &&
        (!q || !IsPortraitBitmap(*p) || !IsPortraitBitmap(*q) || second->GetFrameCount() > 1))
        mode = SHOWMODE_FIT;

    if (!prerender) {
        XAutoLock hold(viewState->lock);
        viewState->fileList.twoPageMode = IsTwoPageMode(viewOption.nStretchMode) ? 1 : 0;
        viewState->fileList.showingTwoPages = IsTwoPageMode(mode) ? 1 : 0;
    } else {
        renderedView.bTwoPages = IsTwoPageMode(mode) ? 1 : 0;
    }

    const int fullW = FullWidth(*p), fullH = FullHeight(*p);
    if (!viewOption.bStretchWhenSmall) {
        if (mode == SHOWMODE_FIT && canvas.right >= fullW && canvas.bottom >= fullH) {
            mode = SHOWMODE_ACTUAL_SIZE;
        } else if (mode == SHOWMODE_FIT_WIDTH && canvas.right >= fullW) {
            mode = SHOWMODE_ACTUAL_SIZE;
        } else if (IsTwoPageMode(mode)) {
            const int pairW = std::max(fullW, FullWidth(*q));
            const int pairH = std::max(fullH, FullHeight(*q));
            if (2 * pairW < canvas.right && pairH < canvas.bottom)
                canvas = {0, 0, 2 * pairW, pairH}; // the pair at its natural size
        }
    }

    target.hasClipRect = 0;
    const COLORREF background = viewOption.clrBkgnd;
    switch (mode) {
    case SHOWMODE_ACTUAL_SIZE: {
        EnsureBitmapSize(std::max<int>(canvas.right, fullW), std::max<int>(canvas.bottom, fullH),
                         target);
        target.Fill(background);
        if (p->width < fullW)
            p->StretchTo(target, 2, 0, 0, fullW, fullH, 0, 0, -1, -1, false);
        else
            target.Blit(*p, 0, 0, 0, 0, -1, -1, false);
        SetClip(target, {0, 0, fullW, fullH});
        break;
    }
    case SHOWMODE_FIT: {
        EnsureBitmapSize(canvas.right, canvas.bottom, target);
        RECT fitted;
        FitRectToAspect(canvas, fitted, p->width, p->height, true, false, true);
        Scale(*p, target, fitted, filter, interpolation);
        SetClip(target, fitted);
        break;
    }
    case SHOWMODE_FIT_WIDTH: {
        if (p->width <= 0)
            break;
        const int scaledH =
            static_cast<int>(int64_t(canvas.right) * p->height / p->width);
        EnsureBitmapSize(canvas.right, std::max<int>(canvas.bottom, scaledH), target);
        target.Fill(background);
        const RECT r = {0, 0, canvas.right, scaledH};
        Scale(*p, target, r, filter, interpolation);
        SetClip(target, r);
        break;
    }
    case SHOWMODE_TWO_L2R:
    case SHOWMODE_TWO_R2L: {
        RECT pair;
        FitRectToAspect(canvas, pair, 2 * std::max(p->width, q->width),
                        std::max(p->height, q->height), true, false, true);
        EnsureBitmapSize(pair.right, pair.bottom, target);
        target.Fill(background);
        const LONG middle = pair.left + (pair.right - pair.left) / 2;
        const RECT leftHalf = {pair.left, pair.top, middle, pair.bottom};
        const RECT rightHalf = {middle, pair.top, 2 * middle - pair.left, pair.bottom};
        // The page in the left half sits at its right edge, the other at its left edge,
        // both centred vertically: the pages meet in the middle.
        const XBitmap* leftPage = mode == SHOWMODE_TWO_L2R ? p : q;
        const XBitmap* rightPage = mode == SHOWMODE_TWO_L2R ? q : p;
        RECT leftRect, rightRect;
        FitRectToAspect(leftHalf, leftRect, leftPage->width, leftPage->height, false, true,
                        false);
        FitRectToAspect(rightHalf, rightRect, rightPage->width, rightPage->height, true, false,
                        false);
        if (mode == SHOWMODE_TWO_L2R) {
            Scale(*p, target, leftRect, filter, interpolation);
            Scale(*q, target, rightRect, filter, interpolation);
        } else {
            Scale(*p, target, rightRect, filter, interpolation);
            Scale(*q, target, leftRect, filter, interpolation);
        }
        SetClip(target, pair);
        break;
    }
    default:
        break; // nothing is drawn
    }

    if (filter == 2)
        SharpenView(target, viewOption.bUseStrongSharpen != 0);
}

int CWorkerThread::RenderScaled(const wchar_t* bmpPath)
{
    XAutoLock hold(viewState->lock);
    CFileList& list = viewState->fileList;
    const int index = list.GetCurrentIndex();
    const CFileItem* listed = list.GetItem(index);
    if (!listed || !bmpPath || !*bmpPath)
        return E_FAIL;
    const CFileItem item = *listed;
    CImageRef image = GetImage(CImageRef(), index, item, nullptr, 1, nullptr, 1, nullptr);
    const XBitmap* page = image.FirstFrame();
    if (!page)
        return E_FAIL;

    XBitmap screen;
    if (!screen.Create(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 32))
        return E_FAIL;
    const RECT area = {0, 0, screen.width, screen.height};
    RECT fitted;
    FitRectToAspect(area, fitted, page->width, page->height, false, false, false);
    Scale(*page, screen, fitted, 1, g_settings.nInterpolateMode);
    if (g_settings.nFilterMode == 2) {
        if (g_settings.bUseStrongSharpen)
            screen.SharpenStrong();
        else
            screen.Sharpen();
    }
    if (!screen.ConvertBpp(24) || !screen.SaveAsBmp(bmpPath))
        return E_FAIL;
    return SetDesktopWallpaper(WALLPAPER_STRETCH, bmpPath) ? 0 : E_FAIL;
}
