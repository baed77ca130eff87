#include "image/codecs/XLibRaw.h"

#include <climits>
#include <cstring>
#include <new>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapGlobals.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

// What the library keeps per developed pixel while it develops (its raw data and its
// image of four 16-bit samples): the measure of the decode memory limit.
const uint64_t kLibraryBytesPerPixel = 10;

} // namespace

// ---- CMyLibRawStream ----

int CMyLibRawStream::Read(void* dst, int n)
{
    return stream ? stream->Read(dst, n) : 0;
}

int CMyLibRawStream::Write(const void* src, int n)
{
    return stream ? stream->Write(src, n) : 0;
}

int CMyLibRawStream::Seek(int offset, int origin)
{
    return stream ? stream->Seek(offset, origin) : 0;
}

int CMyLibRawStream::Tell()
{
    return stream ? stream->Tell() : 0;
}

int CMyLibRawStream::GetSize()
{
    return stream ? stream->GetSize() : 0;
}

// ---- XLibRaw ----

XLibRaw::XLibRaw() : XLibRaw(XBitmapGlobals::Instance().GetRawDll()) {}

XLibRaw::XLibRaw(HMODULE library)
    : error(0), progress(nullptr), stream(nullptr), raw(nullptr),
      streamAdapter(new CMyLibRawStream), createLibRaw(nullptr)
{
    if (library)
        createLibRaw = reinterpret_cast<CreateLibRawFn>(GetProcAddress(library, "CreateLibRaw"));
    if (createLibRaw)
        raw = createLibRaw();
}

XLibRaw::~XLibRaw()
{
    if (raw)
        raw->Release();
    delete streamAdapter;
}

void XLibRaw::Close()
{
    stream = nullptr;
    streamAdapter->stream = nullptr;
}

int XLibRaw::ReadHeader(XBitmapLoadContext* ctx)
{
    if (!raw) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    Close();
    error = 0;
    progress = nullptr;
    streamAdapter->stream = ctx->stream;
    if (!ctx->stream || !raw->Open(streamAdapter)) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    const int width = raw->GetWidth();
    const int height = raw->GetHeight();
    const double aspect = raw->GetPixelAspect();
    const bool doubled = aspect == 0.5;
    if (width <= 0 || height <= 0 || (doubled && height > INT_MAX / 2)) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    // A raw file holds at least a bit per pixel; the library's work arrays are bounded
    // like every decoder's.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (!DataCanHold(static_cast<int64_t>(ctx->stream->GetSize()), pixels / 8)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    if (pixels * kLibraryBytesPerPixel > DecodeMemoryLimit(ctx->frameBudget)) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    ctx->width = width;
    ctx->height = doubled ? height * 2 : height;
    ctx->nativeBpp = 24;
    ctx->anyDepth = 0;
    ctx->pixelAspect = aspect;
    if (ctx->wantPreview && raw->HasThumbnail()) {
        LibRawThumbnail thumbnail = {};
        if (raw->GetThumbnail(&thumbnail) && thumbnail.data && thumbnail.size > 0) {
            // The bytes stay the library's: the context keeps its own copy.
            ctx->preview.Free();
            ctx->preview.Assign(thumbnail.size, thumbnail.data);
        }
    }
    return 1;
}

int XLibRaw::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (!raw) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    progress = ctx->progress;
    stream = ctx->stream;
    if (bytesPerPixel != 3) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    if (!raw->Unpack()) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    // The library writes GetHeight rows of GetWidth pixels: they must fit the target,
    // whatever the aspect says.
    const int width = raw->GetWidth();
    const int height = raw->GetHeight();
    const bool doubled = raw->GetPixelAspect() == 0.5;
    const int64_t targetRows = doubled ? 2 * static_cast<int64_t>(height) : height;
    if (width != ctx->width || targetRows != ctx->height || height <= 0) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (!raw->DecodeRgb(bits, doubled ? 2 * stride : stride)) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (doubled) {
        for (int i = 0; i < height; i++)
            memcpy(bits + (2 * static_cast<size_t>(i) + 1) * stride,
                   bits + 2 * static_cast<size_t>(i) * stride, static_cast<size_t>(stride));
    }
    raw->Recycle();
    return 1;
}

XBitmapDecoder* CreateRawDecoder()
{
    return new XLibRaw;
}

void RegisterRawCodecs(XBitmapCodecRegistry& registry)
{
    for (int type = XBFT_CR2; type <= XBFT_MRW; type++) {
        const XBitmapCodecEntry entry = {CreateRawDecoder, nullptr,
                                         static_cast<XBitmapFileType>(type)};
        registry.Add(entry);
    }
}
