#include "image/codecs/XLibTiff.h"

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"
#include "image/codecs/XTiffPixels.h"

namespace {

const XBitmapCodecEntry kTiffEntry = {CreateTiffDecoder, nullptr, XBFT_TIFF};

// Pixel data below this many bytes is always accepted, whatever the file holds.
const uint64_t kAlwaysAllowedBytes = 64ull << 20;

// ---- client procedures over an XBitmapStream ----

XBitmapStream* StreamOf(thandle_t handle)
{
    return static_cast<XBitmapStream*>(handle);
}

// Reads the request, or what the stream still holds of it at its end; returns that count
// (0 at the end or when the read fails). The whole request is tried first: the stream's
// size is asked only when it falls short.
tmsize_t TiffStreamRead(thandle_t handle, void* buffer, tmsize_t count)
{
    XBitmapStream* s = StreamOf(handle);
    if (count <= 0)
        return 0;
    const int start = s->Tell();
    if (count <= INT_MAX && s->Read(buffer, static_cast<int>(count)))
        return count;
    const int64_t available = static_cast<int64_t>(s->GetSize()) - start;
    if (available <= 0 || available >= count || s->Seek(start, XBITMAP_SEEK_BEGIN) != start ||
        !s->Read(buffer, static_cast<int>(available)))
        return 0;
    return static_cast<tmsize_t>(available);
}

tmsize_t TiffStreamWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

// Positions are 32-bit: a target outside 0..INT_MAX fails instead of wrapping.
toff_t TiffStreamSeek(thandle_t handle, toff_t offset, int origin)
{
    XBitmapStream* s = StreamOf(handle);
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = s->Tell();
    else if (origin == SEEK_END)
        base = s->GetSize();
    else if (origin != SEEK_SET)
        return static_cast<toff_t>(-1);
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > INT_MAX)
        return static_cast<toff_t>(-1);
    // The library seeks before every strip, mostly to where the stream already stands:
    // such a seek costs nothing (a file stream would drop its buffer and ask the system).
    if (origin != SEEK_SET || target != s->Tell())
        return static_cast<toff_t>(s->Seek(static_cast<int>(target), XBITMAP_SEEK_BEGIN));
    return static_cast<toff_t>(target);
}

int TiffStreamClose(thandle_t)
{
    return 0; // the stream is the caller's
}

toff_t TiffStreamSize(thandle_t handle)
{
    const int size = StreamOf(handle)->GetSize();
    return size > 0 ? static_cast<toff_t>(size) : 0;
}

int TiffStreamMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffStreamUnmap(thandle_t, void*, toff_t) {}

void SilenceLibrary()
{
    static const bool done = [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
        TIFFSetErrorHandlerExt(nullptr);
        return true;
    }();
    (void)done;
}

// The most bytes of pixel data one byte of each compression is taken to yield: generous
// for the coders whose ratio is bounded, larger for those with run blocks.
uint64_t MaxRatio(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 16; // a cut file still shows its first part
    case COMPRESSION_PACKBITS:
        return 256;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_JBIG:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
    case COMPRESSION_WEBP:
    case COMPRESSION_LERC:
    case COMPRESSION_JXL:
        return 1ull << 16;
    default:
        return 4096; // LZW, deflate, JPEG and the rest
    }
}

// The ICC profile tag of the current directory, when present and not empty, into
// ctx->icc.
void CopyProfile(TIFF* tif, XBitmapLoadContext* ctx)
{
    uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) && data && size > 0 &&
        size <= static_cast<uint32_t>(INT_MAX)) {
        ctx->icc.Free();
        ctx->icc.Assign(static_cast<int>(size), data);
    }
}

} // namespace

// ---- free functions ----

TIFF* OpenTiffStream(XBitmapStream* stream)
{
    if (!stream)
        return nullptr;
    SilenceLibrary();
    stream->Seek(0, XBITMAP_SEEK_BEGIN);
    return TIFFClientOpen("tiff image", "rb", stream, TiffStreamRead, TiffStreamWrite,
                          TiffStreamSeek, TiffStreamClose, TiffStreamSize, TiffStreamMap,
                          TiffStreamUnmap);
}

int CheckTiffDirectory(TIFF* tif)
{
    const TiffTags t(tif);
    if (t.width == 0 || t.height == 0 || t.width > INT_MAX || t.height > INT_MAX)
        return XBITMAP_ERR_BAD_HEADER;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t blocks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint64_t blockSize = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (blocks == 0 || blockSize == 0)
        return XBITMAP_ERR_BAD_HEADER;
    const uint64_t needed = blockSize * blocks;
    if (needed / blocks != blockSize)
        return XBITMAP_ERR_READ;
    // The bitmap made for the page has 4 bytes per pixel whatever the samples' depth:
    // a page of 1-bit samples claims 32 times its data's size.
    const uint64_t outputBytes = uint64_t(t.width) * t.height * 4;
    if (needed <= kAlwaysAllowedBytes && outputBytes <= kAlwaysAllowedBytes)
        return 0;
    // The bytes of the strips or tiles that lie inside the file.
    const int streamSize = StreamOf(TIFFClientdata(tif))->GetSize();
    const uint64_t fileSize = streamSize > 0 ? static_cast<uint64_t>(streamSize) : 0;
    uint64_t present = 0;
    for (uint32_t i = 0; i < blocks; i++) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (offset < fileSize)
            present += count < fileSize - offset ? count : fileSize - offset;
    }
    const uint64_t ratio = MaxRatio(t.compression);
    return present > needed / ratio ? 0 : XBITMAP_ERR_READ;
}

XBitmapPixelFormat TiffPixelFormat(TIFF* tif, XBitmapPixelFormat old)
{
    const TiffTags t(tif);
    switch (t.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        return XBPF_BW;
    case PHOTOMETRIC_RGB:
        return t.samples == 3 ? XBPF_RGB24 : t.samples == 4 ? XBPF_RGB32 : old;
    case PHOTOMETRIC_PALETTE:
        return t.bits == 8 ? XBPF_PAL8 : old;
    case PHOTOMETRIC_SEPARATED:
        return t.samples == 4 ? XBPF_CMYK : old;
    case PHOTOMETRIC_YCBCR:
        return XBPF_YUV;
    case PHOTOMETRIC_CIELAB:
        return t.bits == 8 ? XBPF_LAB8 : old;
    default:
        return old;
    }
}

void TiffCorrectAspect(TIFF* tif, int* width)
{
    float x = 0, y = 0;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return;
    if (!(x > 0.0f) || !(y > 0.0f) || x == y)
        return;
    const double ratio = static_cast<double>(y) / static_cast<double>(x);
    if (ratio < 1.0) {
        const int narrowed = static_cast<int>(*width * ratio);
        *width = narrowed > 0 ? narrowed : 1;
    }
}

XBitmapDecoder* CreateTiffDecoder()
{
    SilenceLibrary();
    return new (std::nothrow) XLibTiff();
}

void RegisterTiffCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kTiffEntry);
}

// ---- XLibTiff ----

XLibTiff::XLibTiff() : error(0), progress(nullptr), tiff(nullptr) {}

XLibTiff::~XLibTiff()
{
    Close();
}

void XLibTiff::Close()
{
    if (tiff)
        TIFFClose(tiff);
    tiff = nullptr;
}

int XLibTiff::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    if (!ctx || !(tiff = OpenTiffStream(ctx->stream))) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    if ((error = CheckTiffDirectory(tiff)) != 0) {
        Close();
        return 0;
    }
    const TiffTags t(tiff);
    if (ctx->readIcc)
        CopyProfile(tiff, ctx);
    ctx->width = static_cast<int>(t.width);
    ctx->height = static_cast<int>(t.height);
    if (ctx->correctAspect)
        TiffCorrectAspect(tiff, &ctx->width);
    // Colour with alpha, and grey or palette indices with alpha, keep their alpha.
    const bool alpha = (t.samples == 4 && t.photometric != PHOTOMETRIC_SEPARATED) ||
                       (t.samples == 2 && (t.photometric == PHOTOMETRIC_MINISBLACK ||
                                           t.photometric == PHOTOMETRIC_MINISWHITE ||
                                           t.photometric == PHOTOMETRIC_PALETTE));
    ctx->nativeBpp = alpha ? 32 : 24;
    ctx->anyDepth = 1;
    ctx->pixelFormat = TiffPixelFormat(tiff, ctx->pixelFormat);
    return 1;
}

int XLibTiff::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                     int bytesPerPixel)
{
    if (!tiff || !ctx) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx->progress;
    return DecodeAndManageColor(&error, bytesPerPixel, tiff, ctx->width, ctx->height, bits,
                                stride, ctx);
}

int XLibTiff::DecodeAndManageColor(int* error, int bytesPerPixel, TIFF* tif, int width,
                                   int height, uint8_t* bits, int stride,
                                   XBitmapLoadContext* ctx)
{
    const int result = DecodeImage(tif, width, height, bits, stride, bytesPerPixel, error, ctx);
    if (result != 1 || !ctx || !ctx->applyIcc || !ctx->icc.data || ctx->icc.size <= 0)
        return result;
    XBitmapBuffer target = {};
    if (ctx->useTargetProfile && ctx->targetProfile.data && ctx->targetProfile.size > 0)
        target = ctx->targetProfile;
    XColorTransform transform;
    const int made = bytesPerPixel == 4 ? CreateProfileTransformBgra(ctx->icc, target, &transform)
                                        : CreateProfileTransformBgr(ctx->icc, target, &transform);
    if (made) {
        transform.ApplyToRows(height, bits, width, stride);
        ctx->colorConverted = 1;
    }
    return result;
}

int XLibTiff::DecodeImage(TIFF* tif, int width, int height, uint8_t* bits, int stride,
                          int bytesPerPixel, int* error, XBitmapLoadContext* ctx)
{
    if (!tif || !bits || !error) {
        if (error)
            *error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        *error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    if ((*error = CheckTiffDirectory(tif)) != 0)
        return 0;
    const TiffTags t(tif);
    // The rows asked for lie inside the image and the caller's rows.
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > t.width ||
        static_cast<uint32_t>(height) > t.height ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * bytesPerPixel) {
        *error = XBITMAP_ERR_READ;
        return 0;
    }
    switch (t.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_SEPARATED:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: {
        if (t.photometric == PHOTOMETRIC_RGB && t.bits == 8 && t.samples == 3 &&
            t.planar == PLANARCONFIG_CONTIG && static_cast<uint32_t>(width) == t.width)
            return DecodeTiffRgb8(tif, t, height, bits, stride, bytesPerPixel, error,
                                  ctx ? ctx->progress : nullptr);
        const bool cmyk = IsInvertedCmykImage(t);
        char message[1024];
        if (cmyk || TIFFRGBAImageOK(tif, message))
            return DecodeTiffRaster(tif, t, cmyk, width, height, bits, stride, bytesPerPixel,
                                    error, ctx);
        break; // images the library's reader does not take go through the strips
    }
    default:
        break;
    }
    return DecodeTiffStrips(tif, t, width, height, bits, stride, bytesPerPixel, error,
                            ctx ? ctx->progress : nullptr);
}

int XAnimBitmap::LoadTiff(XBitmapStream* stream, XBitmapLoadContext* ctx)
{
    Clear();
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(OpenTiffStream(stream), TIFFClose);
    if (!tif) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    if (ctx && ctx->readIcc)
        CopyProfile(tif.get(), ctx);
    int result = 0;
    do {
        const int check = CheckTiffDirectory(tif.get());
        if (check) {
            error = check;
            break;
        }
        const TiffTags t(tif.get());
        int width = static_cast<int>(t.width);
        const int height = static_cast<int>(t.height);
        if (ctx && ctx->correctAspect)
            TiffCorrectAspect(tif.get(), &width);
        // The page and, on the library's reader path, its raster of 4 bytes per pixel.
        CheckBudget(BitmapBytes(width, height, 32) + uint64_t(t.width) * t.height * 4);
        std::unique_ptr<XBitmap> frame(new XBitmap());
        if (!frame->Create(width, height, 32)) {
            error = frame->error ? frame->error : XBITMAP_ERR_CREATE;
            break;
        }
        frame->fileType = XBFT_TIFF;
        frame->imageWidth = width;
        frame->imageHeight = height;
        frame->pixelFormat = TiffPixelFormat(tif.get(), XBPF_UNKNOWN);
        int code = 0;
        if (!XLibTiff::DecodeAndManageColor(&code, 4, tif.get(), width, height, frame->bits,
                                            frame->stride, ctx)) {
            error = code ? code : XBITMAP_ERR_READ;
            break;
        }
        AddFrameChecked(frame.release(), 0, true);
        result = 1;
    } while (TIFFReadDirectory(tif.get()));
    return result;
}
