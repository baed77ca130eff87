// The image cache's thread side: one load from its request to the stored bucket, the
// flattening of transparency, the placeholder and the monitor profile. Everything here runs
// on the cache thread; the lock is taken only to read the cache's size and to store.
#include "engine/CImageMan.h"

#include <algorithm>
#include <new>

#include "foundation/XAppDisplay.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XFileReadStream.h"
#include "foundation/XTrace.h"
#include "image/XBitmapFileStream.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XColorManagement.h"
#include "image/XExifReader.h"

namespace {

const int64_t kMiB = 1024 * 1024;

int64_t FrameBytesOf(const XAnimBitmap& image)
{
    int64_t total = 0;
    for (size_t i = 0; i < image.GetFrameCount(); i++) {
        const XBitmap* b = image.frames[i].bitmap;
        if (b)
            total += static_cast<int64_t>(b->height) * b->stride;
    }
    return total;
}

XBitmap* FirstFrameOf(const XAnimBitmap& image)
{
    return image.GetFrameCount() > 0 ? image.frames[0].bitmap : nullptr;
}

// The kind of XBitmap::Rotate for a rotation option; -1 leaves the frame as it is.
int RotateKind(int rotation)
{
    switch (rotation) {
    case 1:
        return 1; // a quarter turn counter-clockwise
    case 2:
        return 0; // a quarter turn clockwise
    case 3:
        return 2; // a half turn
    default:
        return -1;
    }
}

// The progress sink of a cache load: asks the decoder to stop once the owner's stop flag
// is raised. Cache thread.
class StopFlagProgress final : public XBitmapProgress
{
public:
    explicit StopFlagProgress(const std::atomic<bool>* flag) : stop(flag) {}
    void OnProgress(int, int, int* cancel) override
    {
        if (stop && stop->load())
            *cancel = 1;
    }

private:
    const std::atomic<bool>* stop;
};

// The box a reduced decode of the request is made for: the canvas, square when the page may
// still turn a quarter (so that it covers the canvas either way).
void ReducedDecodeBox(const CImageLoadRequest& request, int* width, int* height)
{
    *width = request.reducedWidth;
    *height = request.reducedHeight;
    if (request.options.exifRotation)
        *width = *height = std::max(*width, *height);
}

} // namespace

bool CImageMan::IsStoredFor(const CImageLoadRequest& request)
{
    XAutoLock hold(lock);
    for (const CImageBucket& b : buckets) {
        if (!b.image || b.path != request.path || b.key != request.key)
            continue;
        const XBitmap* first = FirstFrameOf(*b.image);
        if (!first)
            continue;
        if (!first->reduced)
            return true;
        if (request.options.requireFullSize || !request.useReducedSize)
            continue;
        int wantWidth = 0, wantHeight = 0;
        ReducedDecodeBox(request, &wantWidth, &wantHeight);
        const RECT box = {0, 0, wantWidth, wantHeight};
        RECT fitted;
        FitRectToAspect(box, fitted, first->width, first->height, false, false, false);
        if (fitted.right - fitted.left <= first->width && fitted.bottom - fitted.top <= first->height)
            return true;
    }
    return false;
}

void CImageMan::LoadImage(CImageLoadRequest* request)
{
    const CImageLoadOptions& opts = request->options;
    XBitmapStream* stream = request->stream;
    try {
        // 0. The page may have come meanwhile: a load that ran on after its sender's time-out
        //    (the start page, a slow decode shown as a preview) has stored it since this
        //    sender looked.
        if (request->reuseStored && IsStoredFor(*request))
            return;

        // 1. Room first: the new image is stored whatever its size.
        if (IsOverLimit())
            FreeCache();

        // 2.
        CImageRef image = CImageRef::New();
        if (!image)
            return;
        const DWORD start = GetTickCount();

        // 3. The load context, from the copies the request carries.
        XBitmapLoadContext ctx;
        ctx.cmykConverter = cmykConverter;
        ctx.applyOrientation = request->settingExifRotation;
        ctx.readIcc = 1;
        ctx.applyIcc = request->settingApplyIcc;
        if (request->settingApplyMonitorIcc) {
            ctx.useTargetProfile = 1;
            ctx.targetProfile.data = monitorProfile.pData;
            ctx.targetProfile.size = static_cast<int>(monitorProfile.nUsed);
        }
        ctx.keepTrailer = 1;
        ctx.wantPreview = request->settingReadRawThumbnail;
        ctx.useEmbeddedPreview = request->settingReadRawThumbnail;
        ctx.path = request->path;
        ctx.stream = stream;
        StopFlagProgress progress(stopFlag);
        if (stopFlag)
            ctx.progress = &progress;
        ctx.exifReader = new XExifReader(); // owned by the context
        ctx.exifReader->Reset();
        ctx.correctAspect = 1;
        ctx.frameBudget = LoadFrameBudget();
        if (request->useReducedSize) {
            ctx.denom = 0;
            ReducedDecodeBox(*request, &ctx.wantWidth, &ctx.wantHeight);
        }
        if (isPreview) {
            ctx.useExifThumbnail = 1;
            ctx.wantPreview = 1;
            ctx.useEmbeddedPreview = 1;
        }
        // Every page is kept at 32 bits: the decoders that can write them directly do,
        // so that no 24-bit image is made and then copied into a second, 32-bit one.
        const XBitmapFileType type = stream ? SniffFileType(stream, nullptr) : XBFT_UNKNOWN;
        if (type == XBFT_JPEG || type == XBFT_PNG || type == XBFT_WEBP)
            ctx.wantBpp = 32;

        // 4. Decode; nothing decoded becomes the placeholder.
        const int loaded = stream ? image->Load(&ctx) : 0;
        if (stream && image->error == XBITMAP_ERR_CANCELLED) {
            // Given up: neither the rows decoded so far nor a placeholder are kept.
            XTrace(L"LoadImage given up - %s", request->path);
            return;
        }
        if (!stream || (!loaded && image->GetFrameCount() == 0))
            MakePlaceholder(image.Get(), request->path);
        if (image->GetFrameCount() == 0)
            return; // not even the placeholder could be made: nothing to store

        // 5.
        int64_t before = 0;
        int limit = 0;
        {
            XAutoLock hold(lock);
            before = cachedBytes;
            limit = LimitMegabytes();
        }
        XTrace(L"LoadImage:%s (%dms), denom:%d (@@rcache:%dMB/%dMB@@b)", request->path,
               static_cast<int>(GetTickCount() - start), ctx.denom,
               static_cast<int>(before / kMiB), limit);

        XBitmap* first = FirstFrameOf(*image);
        // 6.
        if (opts.exifRotation && ctx.exifReader && first)
            ApplyExifOrientation(ctx.exifReader, first);
        // 7.
        if (request->settingApplyMonitorIcc && !ctx.colorConverted && first)
            ApplyMonitorProfile(first);
        // 8.
        FlattenTransparency(image.Get(), opts);
        // 9. Every frame.
        const int kind = RotateKind(opts.rotation);
        if (kind >= 0) {
            for (size_t i = 0; i < image->GetFrameCount(); i++) {
                if (image->frames[i].bitmap)
                    image->frames[i].bitmap->Rotate(kind);
            }
        }
        // 10. The first frame only.
        first = FirstFrameOf(*image);
        if (first) {
            if (opts.negative)
                first->Negative();
            if (opts.gamma)
                first->Gamma();
            if (opts.flip)
                first->FlipVertical();
            if (opts.mirror)
                first->MirrorHorizontal();
        }

        // 11. Store into the ring, room made for the image first: the cache never passes
        // its limit (unless this image alone, beside the spared newest, does).
        const int64_t bytes = FrameBytesOf(*image);
        MakeRoomFor(bytes);
        CImageRef replaced; // freed after the lock is left
        XAutoLock hold(lock);
        CImageBucket& b = buckets[ringIndex];
        TakeSlot(ringIndex, &replaced);
        b.image = image;
        b.path = request->path;
        b.key = request->key;
        b.frameBytes = bytes;
        cachedBytes += bytes;
        CBucketInfo& info = b.info;
        info.Reset();
        if (stream && first) {
            if (ctx.exifReader && ctx.exifReader->info.valid)
                info.exif.CopyFrom(ctx.exifReader->info);
            info.fileSize = stream->GetSize();
            if (XBitmapFileStream* file = dynamic_cast<XBitmapFileStream*>(stream))
                GetFileTime(file->handle, &info.creationTime, nullptr, &info.lastWriteTime);
            info.width = first->width;
            info.height = first->height;
            info.fullWidth = first->reduced ? first->originalWidth : first->width;
            info.fullHeight = first->reduced ? first->originalHeight : first->height;
            info.imageWidth = first->imageWidth;
            info.imageHeight = first->imageHeight;
            info.pixelFormat = first->pixelFormat;
            info.fileType = first->fileType;
            if (ctx.icc.data && ctx.icc.size > 0) {
                info.hasIccProfile = 1;
                info.iccProfileKind = IdentifyIccProfile(ctx.icc.size, ctx.icc.data);
            }
            if (ctx.trailer.data && ctx.trailer.size > 0)
                info.SetTrailer(ctx.trailer.data, ctx.trailer.size); // empty when it fails
        }
        ringIndex = (ringIndex + 1) % IMAGEMAN_BUCKET_COUNT;
        // 12. The context frees its decoder, reader and blocks as it goes.
    } catch (...) {
        // Memory ran out outside the loaders' own handling: this load stores nothing, the
        // engine's lookup finds no image, and the cache thread goes on.
        XTrace(L"@@rLoadImage failed - %s", request->path);
    }
}

void CImageMan::MakePlaceholder(XAnimBitmap* image, const wchar_t* path)
{
    XBitmap* bitmap = new (std::nothrow) XBitmap();
    if (!bitmap)
        return;
    if (!bitmap->Create(IMAGEMAN_PLACEHOLDER_WIDTH, IMAGEMAN_PLACEHOLDER_HEIGHT, 24)) {
        DeleteBitmap(bitmap);
        return;
    }
    bitmap->Fill(RGB(255, 255, 255));
    HDC dc = bitmap->GetDC();
    if (dc) {
        // The DC's defaults: a black one-pixel pen, the system font, black text.
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, IMAGEMAN_PLACEHOLDER_WIDTH, IMAGEMAN_PLACEHOLDER_HEIGHT);
        MoveToEx(dc, IMAGEMAN_PLACEHOLDER_WIDTH, 0, nullptr);
        LineTo(dc, 0, IMAGEMAN_PLACEHOLDER_HEIGHT);
        SetBkMode(dc, TRANSPARENT);
        RECT area = {10, 10, IMAGEMAN_PLACEHOLDER_WIDTH - 10, IMAGEMAN_PLACEHOLDER_HEIGHT - 10};
        DrawTextW(dc, path ? path : L"", -1, &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
        GdiFlush();
        bitmap->ReleaseDC();
    }
    image->AddFrame(bitmap, 0); // takes the bitmap, also when it throws
}

void CImageMan::FlattenTransparency(XAnimBitmap* image, const CImageLoadOptions& opts)
{
    XBitmap* frame = FirstFrameOf(*image);
    if (!frame)
        return;
    if (image->GetFrameCount() >= 2 || frame->bitsPerPixel != 32) {
        // Animations keep their alpha; a frame without alpha gets 255.
        image->ConvertTo32Bpp();
        return;
    }
    if (frame->fileType == XBFT_JPEG)
        return; // decoded at 32 bits, opaque
    const int option = image->fileType == XBFT_GIF ? opts.gifTransOption : opts.imageTransOption;
    // Composed in place: a canvas of the frame's size beside it would double the peak
    // memory of a large page.
    switch (option) {
    case 0:
        frame->MergeOntoBackground(nullptr, frame->transparentColor, 255);
        break;
    case 1:
        frame->MergeOntoBackground(nullptr, RGB(255, 255, 255), 255);
        break;
    case 2:
        // A missing tile leaves the frame with its alpha rather than failing the load.
        if (checkerTile.bits)
            frame->MergeOntoBackground(&checkerTile, 0, 255);
        break;
    default:
        frame->MergeOntoBackground(nullptr, 0, 0); // transparent black
        break;
    }
}

// ---- monitor profile ----

CStringW GetMonitorProfilePath(HDC hdc)
{
    wchar_t path[520] = {};
    DWORD size = ARRAYSIZE(path);
    if (!hdc || !GetICMProfileW(hdc, &size, path))
        return CStringW();
    path[ARRAYSIZE(path) - 1] = 0;
    return CStringW(path);
}

void CImageMan::LoadMonitorProfile()
{
    HDC screen = GetDC(nullptr);
    const CStringW path = GetMonitorProfilePath(screen);
    if (screen)
        ReleaseDC(nullptr, screen);
    if (path.IsEmpty())
        return;
    XFileReadStream file;
    if (!file.Open(path))
        return;
    if (!ReadStreamToBuffer(monitorProfile, file))
        monitorProfile.Free();
}

void CImageMan::BuildMonitorTransform()
{
    if (monitorTransform32.transform)
        return;
    LoadMonitorProfile();
    const XBitmapBuffer srgb = GetBuiltInSrgbProfile();
    XBitmapBuffer target = srgb;
    if (monitorProfile.pData && monitorProfile.nUsed > 0) {
        target.data = monitorProfile.pData;
        target.size = static_cast<int>(monitorProfile.nUsed);
    }
    monitorTransform24.Create(srgb.data, srgb.size, TYPE_BGR_8, target.data, target.size,
                              TYPE_BGR_8);
    monitorTransform32.Create(srgb.data, srgb.size, TYPE_BGRA_8, target.data, target.size,
                              TYPE_BGRA_8);
}

void CImageMan::ApplyMonitorProfile(XBitmap* frame)
{
    BuildMonitorTransform();
    if (frame->bitsPerPixel == 32)
        monitorTransform32.ApplyToBitmap(frame);
    else if (frame->bitsPerPixel == 24)
        monitorTransform24.ApplyToBitmap(frame);
}

int64_t LoadFrameBudget()
{
    return static_cast<int64_t>(0.4 * static_cast<double>(g_appState.nTotalPhysMemory));
}

int64_t LoadMemoryLimit()
{
    return static_cast<int64_t>(DecodeMemoryLimit(LoadFrameBudget()));
}
