/*
 * Keeps the frame list of an image together with its byte count, and fills it from a file or
 * stream. LoadFromFile opens the file and calls Load, which sets the budget and calls LoadFrames;
 * that detects the type and either hands over to a multi-frame loader or decodes one bitmap
 * itself. Frames enter the list through AddFrame, which keeps byteTotal in step for the budget
 * checks. Failures thrown on the way end in Load, which turns the kinds it knows into an error
 * code.
 */
#include "image/XAnimBitmap.h"

#include <cstdint>
#include <memory>
#include <new>

#include "image/XBitmapFileStream.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"

namespace {

// Both factors are widened before the multiplication: 65536 rows of 65536 bytes make 4294967296,
// which 32 bits cannot hold. A null bitmap counts as 0.
uint64_t FrameBytes(const XBitmap* bitmap)
{
    return bitmap ? static_cast<uint64_t>(bitmap->height) * static_cast<uint64_t>(bitmap->stride)
                  : 0;
}

} // namespace

XAnimBitmap::XAnimBitmap()
    : fileType(XBFT_UNKNOWN), error(0), loopCount(0), budget(DefaultFrameBudget()), byteTotal(0)
{
}

XAnimBitmap::~XAnimBitmap()
{
    Clear();
    fileType = XBFT_UNKNOWN;
}

// The budget survives as well as fileType, so an object that is loaded again keeps its last budget
// unless the context brings a new one.
void XAnimBitmap::Clear()
{
    for (size_t i = 0; i < frames.GetCount(); i++)
        DeleteBitmap(frames[i].bitmap);
    frames.RemoveAll();
    error = 0;
    loopCount = 0;
    byteTotal = 0;
}

void XAnimBitmap::AddFrame(XBitmap* bitmap, int delay)
{
    const XAnimBitmapFrame frame = {bitmap, delay};
    try {
        frames.Add(frame);
    } catch (...) {
        DeleteBitmap(bitmap);
        throw;
    }
    byteTotal += FrameBytes(bitmap);
}

void XAnimBitmap::AddFrameChecked(XBitmap* bitmap, int delay, bool checkBudget)
{
    AddFrame(bitmap, delay);
    if (checkBudget && byteTotal > budget)
        throw XBITMAP_ERR_NO_MEMORY;
}

void XAnimBitmap::CheckBudget(uint64_t bytes) const
{
    // Testing bytes first keeps budget - bytes from wrapping below zero, and no sum is formed that
    // could overflow. With a budget of 100 and 70 in use, 30 more pass (70 > 70 is false) and 31
    // throw (70 > 69).
    if (bytes > budget || byteTotal > budget - bytes)
        throw XBITMAP_ERR_NO_MEMORY;
}

uint32_t XAnimBitmap::GetFrameBytes() const
{
    uint64_t total = 0;
    for (size_t i = 0; i < frames.GetCount(); i++)
        total += FrameBytes(frames[i].bitmap);
    return total > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

int XAnimBitmap::ConvertTo32Bpp()
{
    int result = 1;
    uint64_t total = 0;
    for (size_t i = 0; i < frames.GetCount(); i++) {
        XBitmap* bitmap = frames[i].bitmap;
        if (bitmap && !bitmap->ConvertBpp(32))
            result = 0;
        // Counted after the conversion, since a new depth changes the stride. A failed frame is
        // counted too, and the loop goes on to the rest.
        total += FrameBytes(bitmap);
    }
    byteTotal = total;
    return result;
}

int XAnimBitmap::Load(XBitmapLoadContext* ctx)
{
    if (!ctx)
        return 0;
    if (ctx->frameBudget > 0)
        budget = static_cast<uint64_t>(ctx->frameBudget);
    // Handlers do not convert an enum to int, so XBITMAP_ERR and int each need their own.
    // Exceptions of other types pass on to the caller.
    try {
        return LoadFrames(ctx);
    } catch (XBITMAP_ERR e) {
        error = e;
    } catch (int e) {
        error = e;
    } catch (const std::bad_alloc&) {
        error = XBITMAP_ERR_NO_MEMORY;
    } catch (const CAtlException&) {
        // The frame list could not grow: keep what is there.
        error = XBITMAP_ERR_NO_MEMORY;
    }
    return 0;
}

int XAnimBitmap::LoadFromFile(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    XBitmapFileStream stream;
    stream.handle = file;
    stream.ownsHandle = true; // closed when the stream ends
    XBitmapLoadContext ctx;
    ctx.path = path;
    ctx.stream = &stream;
    const int result = Load(&ctx);
    ctx.Free();
    ctx.stream = nullptr;
    return result;
}

int XAnimBitmap::LoadFrames(XBitmapLoadContext* ctx)
{
    if (!ctx || !ctx->stream)
        return 0;
    fileType = SniffFileType(ctx->stream, ctx->path);
    ctx->fileType = fileType;

    // The animated and multi-page types and Ugoira have loaders of their own; every
    // other type is one frame.
    switch (fileType) {
    case XBFT_PNG:
        return LoadPng(ctx);
    case XBFT_GIF:
        return LoadGif(ctx->stream, ctx);
    case XBFT_TIFF:
        return LoadTiff(ctx->stream, ctx);
    case XBFT_WEBP:
        return LoadWebP(ctx);
    case XBFT_BPG:
        return LoadBpg(ctx);
    case XBFT_UGOIRA:
        return LoadUgoira(ctx->stream);
    default:
        break;
    }
    Clear();
    std::unique_ptr<XBitmap> bitmap(new XBitmap());
    // The load refuses a bitmap larger than the context's budget before making it.
    const int64_t callerBudget = ctx->frameBudget;
    ctx->frameBudget = budget > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(budget);
    const int ok = bitmap->Load(ctx);
    ctx->frameBudget = callerBudget;
    error = bitmap->error;
    // A failed load that still has a handle goes on and returns 1, so callers see a partial image
    // only through error.
    if (!ok && !bitmap->handle)
        return 0; // nothing was decoded
    // A decode that broke off part way keeps the rows it wrote.
    AddFrame(bitmap.release(), 0);
    return 1;
}

bool IsPortraitFrame(const XAnimBitmap& anim)
{
    return anim.frames.GetCount() > 0 && anim.frames[0].bitmap &&
           IsPortraitBitmap(*anim.frames[0].bitmap);
}
