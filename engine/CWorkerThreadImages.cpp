// The engine thread's page images: the load options it hands the caches, a page's image
// from the full-size cache (reduced when it will be fitted, a quick preview while a decode
// is slow), loading a page from a file or an archive entry, and thumbnails from the preview
// cache. Engine thread; GetImage and LoadIntoCache need not hold the view-state lock (a
// page being shown is loaded without it), the thumbnail functions take it.
#include "engine/CWorkerThread.h"

#include <algorithm>

#include "engine/CSettings.h"
#include "engine/CVorLib.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XPath.h"

bool IsScalableDecodeExtension(const wchar_t* fileName)
{
    CStringW ext = GetFileExtension(fileName);
    ext.MakeLower();
    for (const wchar_t* fast : {L".jpg", L".jpeg", L".jpe", L".hdp", L".jxr", L".wmp"}) {
        if (ext.Find(fast) >= 0)
            return true;
    }
    return false;
}

bool IsFittedMode(int mode)
{
    return mode == SHOWMODE_FIT || mode == SHOWMODE_TWO_L2R || mode == SHOWMODE_TWO_R2L;
}

void CWorkerThread::SetFullCacheDecodeSize(bool fitted)
{
    fullCache.useReducedSize = fitted ? 1 : 0;
    fullCache.reducedWidth = fitted ? viewOption.nCanvasWidth : 0;
    fullCache.reducedHeight = fitted ? viewOption.nCanvasHeight : 0;
}

void CWorkerThread::ApplyLoadOptions(CImageMan& cache, int requireFull)
{
    CImageLoadOptions options;
    options.exifRotation = viewOption.bExifRotation;
    options.negative = viewOption.bNegative;
    options.gamma = viewOption.bGamma;
    options.flip = viewOption.bFlip;
    options.mirror = viewOption.bMirror;
    options.requireFullSize = requireFull;
    options.gifTransOption = viewOption.nGifTransOption;
    options.imageTransOption = viewOption.nImageTransOption;
    options.rotation = viewOption.nRotation;
    cache.SetLoadOptions(options);
}

namespace {

// Whether a reduced image is large enough for the show mode: it will be scaled down anyway.
bool ReducedIsGoodEnough(const XBitmap& frame, const CViewOption& view)
{
    switch (view.nStretchMode) {
    case SHOWMODE_FIT: {
        const RECT canvas = {0, 0, view.nCanvasWidth, view.nCanvasHeight};
        RECT fitted;
        FitRectToAspect(canvas, fitted, frame.width, frame.height, false, false, false);
        return fitted.right - fitted.left < frame.width &&
               fitted.bottom - fitted.top < frame.height;
    }
    case SHOWMODE_FIT_WIDTH:
        return view.nCanvasWidth < frame.width;
    case SHOWMODE_TWO_L2R:
    case SHOWMODE_TWO_R2L:
        return view.nCanvasHeight < frame.height;
    default:
        return true;
    }
}

} // namespace

CImageRef CWorkerThread::GetImage(const CImageRef& preview, int index, const CFileItem& item,
                                  int* archiveFormat, int fullSize, int* previewShown,
                                  int waitForFull, int* animated)
{
    ApplyLoadOptions(fullCache, fullSize);
    if (previewShown)
        *previewShown = 0;
    const CStringW key = PageKey(fullCache, item);

    CImageRef result;
    bool skipLookup = false;
    bool cached = false;
    if (CImageRef hit = fullCache.FindBucket(item.path, key, nullptr)) {
        const XBitmap* first = hit.FirstFrame();
        if (!first || !first->reduced) {
            result = hit;
            cached = true;
        } else if (!fullSize && ReducedIsGoodEnough(*first, viewOption)) {
            result = hit;
            cached = true;
        } else {
            // Too small for what will be shown, or the full size is asked: decode again.
            fullCache.RemoveBucketByKey(item.path, key);
            skipLookup = !fullSize;
        }
    }

    if (!cached) {
        SetFullCacheDecodeSize(!fullSize && IsFittedMode(viewOption.nStretchMode));

        DWORD timeoutMs = INFINITE;
        if (g_settings.bUsePreviewMode && IsScalableDecodeExtension(item.name) && !fullSize &&
            !waitForFull)
            timeoutMs = 150;
        else
            bFastBrowse = 0;

        if (bFastBrowse && (lastPath1.Compare(item.path) == 0 || lastPath2.Compare(item.path) == 0))
            bFastBrowse = 0;
        int wantPreview = 0;
        if (bFastBrowse) {
            wantPreview = 1;
        } else {
            result = LoadIntoCache(fullCache, key, item, archiveFormat, &wantPreview, timeoutMs,
                                   skipLookup);
        }
        lastPath1 = lastPath2;
        lastPath2 = item.path;

        if (wantPreview) {
            result.Reset();
            if (!preview || !preview.FirstFrame())
                return CImageRef();
            CThumbnailRequest request;
            request.pageIndex = index;
            request.target = preview.FirstFrame();
            // A preview that could not be made is no image: the bitmap may still hold the
            // pixels of another page.
            if (GetThumbnail(&request) != 0)
                return CImageRef();
            if (previewShown)
                *previewShown = 1;
            if (animated)
                *animated = request.animated;
            result = preview;
            bFastBrowse = 1;
        }
    }

    if (const XBitmap* first = result.FirstFrame()) {
        XAutoLock hold(viewState->lock);
        viewState->fileList.SetItemImageInfo(index, item.path, first->width, first->height,
                                             static_cast<int>(result->GetFrameCount()));
    }
    return result;
}

CStringW CWorkerThread::PageKey(CImageMan& cache, const CFileItem& item)
{
    CStringW key = MakeCacheKey(cache, item.path, password);
    if (item.archiveIndex >= 0) {
        CStringW position;
        position.Format(L",#%d", item.archiveIndex);
        key += position;
    }
    return key;
}

CImageRef CWorkerThread::LoadIntoCache(CImageMan& cache, const wchar_t* key, const CFileItem& item,
                                       int* archiveFormat, int* busy, DWORD timeoutMs,
                                       bool skipLookup)
{
    const wchar_t* path = item.path;
    // A page the cache thread decodes now (the start page, a read-ahead) is waited for
    // rather than read or extracted again for a load that would only find the thread busy.
    if (!skipLookup) {
        switch (cache.WaitForRunningLoad(path, key, timeoutMs)) {
        case CImageMan::LOAD_RUNNING:
            if (busy)
                *busy = 1;
            return CImageRef();
        case CImageMan::LOAD_ENDED:
            if (CImageRef hit = cache.FindBucket(path, key, nullptr))
                return hit;
            break;
        case CImageMan::LOAD_NONE:
            break;
        }
    }

    const wchar_t* bar = wcschr(path, L'|');
    if (!bar)
        return cache.LoadFromFile(path, key, path, timeoutMs, busy, skipLookup);

    const CStringW archive(path, static_cast<int>(bar - path));
    if (!archiveManager.Open(archive, nullptr, nullptr, false))
        return CImageRef();
    if (archiveFormat) {
        CVorLib* current = archiveManager.Current();
        *archiveFormat = current ? current->GetArchiveFormat() : VOR_FORMAT_NONE;
    }
    extractedPath.Empty();
    // An entry the load could not take anyway is refused before its memory is asked for.
    extractStream.SetLimit(LoadMemoryLimit());
    if (archiveManager.ExtractToMemory(item.name, item.archiveName.c_str(), &extractStream,
                                       item.archiveIndex)) {
        extractedPath = path;
        // the decode reads the extracted block itself: no second copy of the entry
        return cache.LoadFromSharedMemory(path, key, extractStream.Share(),
                                          extractStream.GetWritten(), timeoutMs, busy, skipLookup);
    }
    if (archiveManager.LastError() == VOR_ERR_CANCELLED)
        return CImageRef(); // given up (AbandonWork): nothing is known of the page
    if (archiveManager.LastError() == VOR_ERR_DAMAGED && extractStream.GetWritten() > 0) {
        // Damaged data: what was extracted before it may still decode.
        CImageRef partial = cache.LoadFromSharedMemory(path, key, extractStream.Share(),
                                                       extractStream.GetWritten(), INFINITE,
                                                       nullptr, skipLookup);
        if (partial)
            return partial;
    }
    if (IsAbandoning())
        return CImageRef(); // the decode was given up: the page is not broken
    return cache.LoadByPath(path, key);
}

CImageRef CWorkerThread::MakeThumbnail(int width, int height, int cacheOnly, const CFileItem& item)
{
    ApplyLoadOptions(previewCache, 0);
    const CStringW key = PageKey(previewCache, item);
    if (CImageRef hit = previewCache.FindBucket(item.path, key, nullptr))
        return hit;
    if (cacheOnly)
        return CImageRef();
    previewCache.useReducedSize = 1;
    previewCache.reducedWidth = width;
    previewCache.reducedHeight = height;
    return LoadIntoCache(previewCache, key, item, nullptr, nullptr, INFINITE, false);
}

int CWorkerThread::GetThumbnail(CThumbnailRequest* request)
{
    XAutoLock hold(viewState->lock);
    const CFileItem* listed = viewState->fileList.GetItem(request->pageIndex);
    if (!listed || !request->target)
        return E_FAIL;
    const CFileItem item = *listed; // the list may not change while the lock is held, but
                                    // the copy keeps the loads independent of it
    CImageRef image = MakeThumbnail(request->width, request->height, request->cacheOnly, item);
    if (!image)
        return 1;
    request->animated = image->GetFrameCount() >= 2 ? 1 : 0;
    const XBitmap* first = image.FirstFrame();
    if (!first)
        return E_FAIL;
    return request->target->CopyFrom(*first) ? 0 : E_FAIL;
}
