#include "image/codecs/XLibPng.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"

// Presents one frame of an animated PNG to a second libpng reader as a PNG of its own:
// the file's header with the frame's size, then the frame's "fdAT" data as "IDAT" data.
// Chunks are read from the file's stream only as the image data need them; each fdAT
// chunk's CRC is checked against the file and a matching IDAT CRC is handed on. A chunk
// other than fdAT or IDAT is handed on as it is, so the reader stops with "Not enough
// image data".
struct XApngFrameSource
{
    XBitmapStream* stream;
    std::vector<uint8_t> queue; // bytes to hand over before anything else
    size_t queuePos;
    uint32_t dataLeft; // data bytes of the current chunk still in the stream
    int crcPending;    // the current chunk's CRC follows its data
    int passThrough;   // an unexpected chunk: the stream is handed over as it is
    uLong fileCrc;     // CRC of the current chunk as the file has it
    uLong servedCrc;   // CRC of the chunk as it is handed over
};

namespace {

const XBitmapCodecEntry kPngEntry = {CreatePngDecoder, CreatePngEncoder, XBFT_PNG};

// The library's limits on what a file's chunks may make it allocate: the data of one
// kept chunk (an embedded ICC profile among them) and the number of chunks kept.
const png_alloc_size_t kChunkBytesLimit = 8 * 1024 * 1024;
const png_uint_32 kChunkCountLimit = 1000;
// Chunks whose contents nothing here uses. Left to the library, each is read into a
// block of the length it declares (a warning is all that a length of 2 GiB earns), so
// they are skipped unread.
const png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0hIST\0";
const int kSkippedChunkCount = 7;

struct PngThrow
{
};

void ThrowBitmapError(png_structp, png_const_charp)
{
    throw PngThrow();
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromStream(png_structp png, png_bytep data, size_t n)
{
    XBitmapStream* s = static_cast<XBitmapStream*>(png_get_io_ptr(png));
    if (n > static_cast<size_t>(INT_MAX) || !s->Read(data, static_cast<int>(n)))
        png_error(png, "read failed");
}

void WriteToStream(png_structp png, png_bytep data, size_t n)
{
    XBitmapStream* s = static_cast<XBitmapStream*>(png_get_io_ptr(png));
    if (n > static_cast<size_t>(INT_MAX) || !s->Write(data, static_cast<int>(n)))
        png_error(png, "write failed");
}

void FlushStream(png_structp) {}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x >> 24));
    v.push_back(static_cast<uint8_t>(x >> 16));
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutChunk(std::vector<uint8_t>& v, const char* type, const uint8_t* data, uint32_t length)
{
    Put32(v, length);
    const size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    if (length)
        v.insert(v.end(), data, data + length);
    Put32(v, static_cast<uint32_t>(crc32(0, v.data() + start, static_cast<uInt>(length + 4))));
}

uLong CrcOf(uLong crc, const void* data, size_t n)
{
    return crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(n));
}

void ReadFrameData(png_structp png, png_bytep out, size_t n)
{
    XApngFrameSource* src = static_cast<XApngFrameSource*>(png_get_io_ptr(png));
    XBitmapStream* s = src->stream;
    while (n > 0) {
        if (src->queuePos < src->queue.size()) {
            size_t k = src->queue.size() - src->queuePos;
            if (k > n)
                k = n;
            memcpy(out, src->queue.data() + src->queuePos, k);
            src->queuePos += k;
            out += k;
            n -= k;
            continue;
        }
        if (src->passThrough) {
            if (n > static_cast<size_t>(INT_MAX) || !s->Read(out, static_cast<int>(n)))
                png_error(png, "read failed");
            return;
        }
        if (src->dataLeft > 0) {
            size_t k = src->dataLeft;
            if (k > n)
                k = n;
            if (k > static_cast<size_t>(INT_MAX) || !s->Read(out, static_cast<int>(k)))
                png_error(png, "read failed");
            src->fileCrc = CrcOf(src->fileCrc, out, k);
            src->servedCrc = CrcOf(src->servedCrc, out, k);
            src->dataLeft -= static_cast<uint32_t>(k);
            out += k;
            n -= k;
            continue;
        }
        src->queue.clear();
        src->queuePos = 0;
        if (src->crcPending) {
            uint8_t crc[4];
            if (!s->Read(crc, 4))
                png_error(png, "read failed");
            if (Get32(crc) != static_cast<uint32_t>(src->fileCrc))
                png_error(png, "frame data CRC error");
            Put32(src->queue, static_cast<uint32_t>(src->servedCrc));
            src->crcPending = 0;
            continue;
        }
        // The next chunk of the file.
        uint8_t head[8];
        if (!s->Read(head, 8))
            png_error(png, "read failed");
        const uint32_t length = Get32(head);
        if (memcmp(head + 4, "fdAT", 4) == 0 && length >= 4 && length <= PNG_UINT_31_MAX) {
            uint8_t seq[4];
            if (!s->Read(seq, 4))
                png_error(png, "read failed");
            src->fileCrc = CrcOf(CrcOf(crc32(0, nullptr, 0), head + 4, 4), seq, 4);
            src->servedCrc = CrcOf(crc32(0, nullptr, 0), "IDAT", 4);
            Put32(src->queue, length - 4);
            src->queue.insert(src->queue.end(), {'I', 'D', 'A', 'T'});
            src->dataLeft = length - 4;
            src->crcPending = 1;
        } else if (memcmp(head + 4, "IDAT", 4) == 0 && length <= PNG_UINT_31_MAX) {
            src->fileCrc = src->servedCrc = CrcOf(crc32(0, nullptr, 0), head + 4, 4);
            src->queue.assign(head, head + 8);
            src->dataLeft = length;
            src->crcPending = 1;
        } else {
            src->queue.assign(head, head + 8);
            src->passThrough = 1;
        }
    }
}

// The same transformations for the default image and every frame: 8-bit B, G, R (, A)
// rows, alpha stripped or added as the caller's depth asks.
void SetTransforms(png_structp png, png_infop info, int wantBpp)
{
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    if (wantBpp == 24)
        png_set_strip_alpha(png);
    else if (wantBpp == 32)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

XBitmapPixelFormat FormatOf(int colorType, int paletteEntries, XBitmapPixelFormat old)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return XBPF_GRAY8BPP;
    case PNG_COLOR_TYPE_RGB:
        return XBPF_RGB24;
    case PNG_COLOR_TYPE_PALETTE:
        if (paletteEntries <= 2)
            return XBPF_PAL1;
        if (paletteEntries <= 4)
            return XBPF_PAL2;
        if (paletteEntries <= 8)
            return XBPF_PAL3;
        if (paletteEntries <= 16)
            return XBPF_PAL4;
        if (paletteEntries <= 32)
            return XBPF_PAL5;
        if (paletteEntries <= 64)
            return XBPF_PAL6;
        if (paletteEntries <= 128)
            return XBPF_PAL7;
        return XBPF_PAL8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return XBPF_GRAY8ALPHA8;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return XBPF_RGBA32;
    default:
        return old;
    }
}

} // namespace

XBitmapDecoder* CreatePngDecoder()
{
    return new (std::nothrow) XLibPng();
}

XBitmapEncoder* CreatePngEncoder()
{
    return new (std::nothrow) XLibPng();
}

void RegisterPngCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kPngEntry);
}

XLibPng::XLibPng()
    : error(0), readStruct(nullptr), info(nullptr), endInfo(nullptr), outputColorType(2),
      wantBpp(0), fileBitDepth(0), fileColorType(0), fileInterlace(0), paletteBytes(0),
      transparencyBytes(0), frameSource(nullptr), frameTransform(nullptr), frameTransformMade(0)
{
}

XLibPng::~XLibPng()
{
    Close();
}

int XLibPng::fileBitsPerPixel() const
{
    int channels = 1; // grey and palette
    if (fileColorType == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (fileColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    else if (fileColorType == PNG_COLOR_TYPE_RGB_ALPHA)
        channels = 4;
    return channels * fileBitDepth;
}

void XLibPng::DestroyRead()
{
    if (readStruct) {
        png_structp png = static_cast<png_structp>(readStruct);
        png_infop i = static_cast<png_infop>(info);
        png_infop e = static_cast<png_infop>(endInfo);
        png_destroy_read_struct(&png, i ? &i : nullptr, e ? &e : nullptr);
    }
    readStruct = nullptr;
    info = nullptr;
    endInfo = nullptr;
    delete frameSource;
    frameSource = nullptr;
}

void XLibPng::Close()
{
    DestroyRead();
    delete frameTransform;
    frameTransform = nullptr;
    frameTransformMade = 0;
    error = 0;
    outputColorType = 2;
}

bool XLibPng::CreateRead(void* ioPtr, bool fromFrame)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowBitmapError, IgnoreWarning);
    if (!png)
        return false;
    readStruct = png;
    info = png_create_info_struct(png);
    endInfo = png_create_info_struct(png);
    if (!info || !endInfo)
        return false;
    png_set_read_fn(png, ioPtr, fromFrame ? ReadFrameData : ReadFromStream);
    png_set_chunk_malloc_max(png, kChunkBytesLimit);
    png_set_chunk_cache_max(png, kChunkCountLimit);
    // Unknown ancillary chunks are kept (first letter lower case); those above are not.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    return true;
}

int XLibPng::ReadHeader(XBitmapLoadContext* ctx)
{
    DestroyRead();
    delete frameTransform;
    frameTransform = nullptr;
    frameTransformMade = 0;
    error = 0;
    outputColorType = 2;
    if (!ctx || !ctx->stream) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    wantBpp = ctx->wantBpp;
    int paletteEntries = 0;
    int fileType = -1;
    bool truncated = false;
    try {
        if (!CreateRead(ctx->stream, false))
            throw PngThrow();
        png_structp png = static_cast<png_structp>(readStruct);
        png_infop pi = static_cast<png_infop>(info);
        png_read_info(png, pi);

        // What the frames of an animated file need, before the transformations change it.
        fileBitDepth = png_get_bit_depth(png, pi);
        fileColorType = png_get_color_type(png, pi);
        fileInterlace = png_get_interlace_type(png, pi);
        fileType = fileColorType;
        paletteBytes = 0;
        transparencyBytes = 0;
        png_colorp plte = nullptr;
        if (png_get_PLTE(png, pi, &plte, &paletteEntries) && plte) {
            for (int i = 0; i < paletteEntries && i < 256; i++) {
                palette[paletteBytes++] = plte[i].red;
                palette[paletteBytes++] = plte[i].green;
                palette[paletteBytes++] = plte[i].blue;
            }
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p colour = nullptr;
        if (png_get_tRNS(png, pi, &alpha, &alphaCount, &colour)) {
            if (fileColorType == PNG_COLOR_TYPE_PALETTE && alpha) {
                for (int i = 0; i < alphaCount && i < 256; i++)
                    transparency[transparencyBytes++] = alpha[i];
            } else if (colour && fileColorType == PNG_COLOR_TYPE_GRAY) {
                transparency[transparencyBytes++] = static_cast<uint8_t>(colour->gray >> 8);
                transparency[transparencyBytes++] = static_cast<uint8_t>(colour->gray);
            } else if (colour && fileColorType == PNG_COLOR_TYPE_RGB) {
                const png_uint_16 v[3] = {colour->red, colour->green, colour->blue};
                for (png_uint_16 c : v) {
                    transparency[transparencyBytes++] = static_cast<uint8_t>(c >> 8);
                    transparency[transparencyBytes++] = static_cast<uint8_t>(c);
                }
            }
        }

        // The image data (the filtered rows) are compressed at most kDeflateRatio to
        // one: a header that claims far more rows than the rest of the file could hold is
        // refused before the image is made.
        const uint64_t rowBytes =
            (uint64_t(png_get_image_width(png, pi)) * fileBitsPerPixel() + 7) / 8 + 1;
        if (!DataCanHold(ctx->stream, rowBytes * png_get_image_height(png, pi) / XLibPng::kDeflateRatio)) {
            truncated = true;
            throw PngThrow();
        }

        SetTransforms(png, pi, wantBpp);
        ctx->width = static_cast<int>(png_get_image_width(png, pi));
        ctx->height = static_cast<int>(png_get_image_height(png, pi));
        outputColorType = png_get_color_type(png, pi);

        // Non-square pixels: the width follows the pixel aspect (metre units only).
        png_uint_32 xRes = 0, yRes = 0;
        int unit = 0;
        if (ctx->correctAspect && png_get_pHYs(png, pi, &xRes, &yRes, &unit) &&
            unit == PNG_RESOLUTION_METER && xRes != 0) {
            const double ratio = static_cast<double>(yRes) / static_cast<double>(xRes);
            const double stretched = ctx->width * ratio;
            // A ratio that would make no pixel or an absurd width is not applied.
            if (ratio != 0.0 && ratio != 1.0 && stretched >= 1.0 && stretched <= 1000000.0)
                ctx->width = static_cast<int>(stretched);
        }

        if (ctx->readIcc) {
            png_charp name = nullptr;
            int compression = 0;
            png_bytep profile = nullptr;
            png_uint_32 length = 0;
            if (png_get_iCCP(png, pi, &name, &compression, &profile, &length) && profile &&
                length > 0 && length <= static_cast<png_uint_32>(INT_MAX)) {
                ctx->icc.Free();
                ctx->icc.Assign(static_cast<int>(length), profile);
            }
        }
    } catch (...) {
        error = truncated ? XBITMAP_ERR_TRUNCATED : XBITMAP_ERR_BAD_HEADER;
        DestroyRead();
        return 0;
    }
    ctx->anyDepth = 1;
    ctx->pixelFormat = FormatOf(fileType, paletteEntries, ctx->pixelFormat);
    ctx->nativeBpp = (outputColorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                      outputColorType == PNG_COLOR_TYPE_RGB_ALPHA)
                         ? 32
                         : 24;
    return 1;
}

int XLibPng::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (!readStruct || !ctx) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    const int result =
        DecodeRows(ctx, ctx->width, ctx->height, bits, stride, padding, bytesPerPixel);
    if (result && ctx->applyIcc)
        ApplyColorManagement(bytesPerPixel, ctx, bits, stride);
    DestroyRead();
    return result;
}

int XLibPng::DecodeRows(XBitmapLoadContext* ctx, int width, int height, uint8_t* bits, int stride,
                        int padding, int bytesPerPixel)
{
    if (!readStruct || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    png_structp png = static_cast<png_structp>(readStruct);
    png_infop pi = static_cast<png_infop>(info);
    const int decodedWidth = static_cast<int>(png_get_image_width(png, pi));
    const int decodedHeight = static_cast<int>(png_get_image_height(png, pi));
    // The rows the library writes must fit the caller's: same bytes per pixel, the
    // full height, and a stride that holds the row.
    if (png_get_channels(png, pi) != bytesPerPixel) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    if (height != decodedHeight || width <= 0 ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * bytesPerPixel) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    if (width == decodedWidth) {
        XBitmapAutoPtr<unsigned char*> rows;
        if (!rows.Alloc(decodedHeight)) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
        for (int i = 0; i < decodedHeight; i++)
            rows[i] = bits + static_cast<ptrdiff_t>(i) * stride;
        // Row by row (as the library's own whole-image read does), so that the progress
        // sink is asked every kProgressRows rows of each pass and can end a long decode.
        // The interlace handling was switched on with the transformations: an interlaced
        // image is read in 7 passes over all its rows.
        const int passes = png_get_interlace_type(png, pi) != PNG_INTERLACE_NONE ? 7 : 1;
        XBitmapProgress* progress = ctx ? ctx->progress : nullptr;
        try {
            for (int pass = 0; pass < passes; pass++) {
                for (int i = 0; i < decodedHeight; i++) {
                    // Reported over the whole height: every pass is an equal part.
                    const int64_t done = int64_t(pass) * decodedHeight + i;
                    if (i % kProgressRows == 0 &&
                        ProgressAsksCancel(progress, static_cast<int>(done / passes),
                                           decodedHeight)) {
                        error = XBITMAP_ERR_CANCELLED;
                        return 0;
                    }
                    png_read_row(png, rows[i], nullptr);
                }
            }
        } catch (...) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
        return 1;
    }

    // Pixel-aspect stretch: decode at the file's width, then stretch each row linearly.
    XBitmap temp;
    if (!temp.Create(decodedWidth, decodedHeight, bytesPerPixel * 8)) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    if (!DecodeRows(ctx, decodedWidth, decodedHeight, temp.bits, temp.stride, temp.padding,
                    bytesPerPixel))
        return 0;
    for (int y = 0; y < height; y++) {
        const uint8_t* src = temp.bits + static_cast<ptrdiff_t>(y) * temp.stride;
        uint8_t* dst = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int i = 0; i < width; i++) {
            const double p =
                width == 1 ? 0.0 : static_cast<double>(i) * (decodedWidth - 1) / (width - 1);
            int left = static_cast<int>(p);
            if (left > decodedWidth - 1)
                left = decodedWidth - 1;
            const int right = left + 1 < decodedWidth ? left + 1 : decodedWidth - 1;
            const double f = p - left;
            for (int c = 0; c < bytesPerPixel; c++) {
                const double v =
                    (1.0 - f) * src[left * bytesPerPixel + c] + f * src[right * bytesPerPixel + c];
                dst[i * bytesPerPixel + c] = v >= 255.0 ? 255 : static_cast<uint8_t>(v);
            }
        }
    }
    return 1;
}

void XLibPng::ApplyColorManagement(int bytesPerPixel, XBitmapLoadContext* ctx, uint8_t* bits,
                                   int stride)
{
    if (ctx)
        ApplyColorManagementRows(bytesPerPixel, ctx, bits, stride, ctx->width, ctx->height);
}

void XLibPng::ApplyColorManagementRows(int bytesPerPixel, XBitmapLoadContext* ctx, uint8_t* bits,
                                       int stride, int width, int height)
{
    if (!ctx || !ctx->icc.data || ctx->icc.size <= 0 || !bits)
        return;
    if (!frameTransformMade) {
        frameTransformMade = 1;
        XBitmapBuffer target = {};
        if (ctx->useTargetProfile && ctx->targetProfile.data && ctx->targetProfile.size > 0)
            target = ctx->targetProfile;
        frameTransform = new (std::nothrow) XColorTransform();
        if (frameTransform) {
            int made = 0;
            if (bytesPerPixel == 3)
                made = CreateProfileTransformBgr(ctx->icc, target, frameTransform);
            else if (bytesPerPixel == 4)
                made = CreateProfileTransformBgra(ctx->icc, target, frameTransform);
            if (!made) {
                delete frameTransform;
                frameTransform = nullptr;
            }
        }
    }
    if (!frameTransform)
        return;
    frameTransform->ApplyToRows(height, bits, width, stride);
    ctx->colorConverted = 1;
}

int XLibPng::OpenFrame(XBitmapLoadContext* ctx, int width, int height, uint32_t dataLength,
                       const uint8_t seq[4])
{
    DestroyRead();
    if (!ctx || !ctx->stream || width <= 0 || height <= 0 || dataLength > PNG_UINT_31_MAX) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    frameSource = new (std::nothrow) XApngFrameSource();
    if (!frameSource) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    try {
        XApngFrameSource& src = *frameSource;
        src.stream = ctx->stream;
        static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
        src.queue.assign(kSignature, kSignature + 8);
        uint8_t ihdr[13];
        const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
        const uint8_t size[8] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                                 uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h)};
        memcpy(ihdr, size, 8);
        ihdr[8] = static_cast<uint8_t>(fileBitDepth);
        ihdr[9] = static_cast<uint8_t>(fileColorType);
        ihdr[10] = 0;
        ihdr[11] = 0;
        ihdr[12] = static_cast<uint8_t>(fileInterlace);
        PutChunk(src.queue, "IHDR", ihdr, 13);
        if (paletteBytes)
            PutChunk(src.queue, "PLTE", palette, static_cast<uint32_t>(paletteBytes));
        if (transparencyBytes)
            PutChunk(src.queue, "tRNS", transparency, static_cast<uint32_t>(transparencyBytes));
        // The first fdAT chunk, whose header and number the caller has read.
        Put32(src.queue, dataLength);
        src.queue.insert(src.queue.end(), {'I', 'D', 'A', 'T'});
        src.queuePos = 0;
        src.dataLeft = dataLength;
        src.crcPending = 1;
        src.passThrough = 0;
        src.fileCrc = CrcOf(CrcOf(crc32(0, nullptr, 0), "fdAT", 4), seq, 4);
        src.servedCrc = CrcOf(crc32(0, nullptr, 0), "IDAT", 4);

        if (!CreateRead(frameSource, true))
            throw PngThrow();
        png_structp png = static_cast<png_structp>(readStruct);
        png_infop pi = static_cast<png_infop>(info);
        png_read_info(png, pi);
        SetTransforms(png, pi, wantBpp);
        if (png_get_color_type(png, pi) != outputColorType)
            throw PngThrow();
    } catch (...) {
        error = XBITMAP_ERR_READ;
        DestroyRead();
        return 0;
    }
    return 1;
}

int XLibPng::Save(const XBitmap* bitmap, XBitmapStream* stream, const XBitmapSaveOptions* options)
{
    if (!bitmap || !bitmap->bits || !stream || !options)
        return 0;
    if (bitmap->bitsPerPixel != 24 && bitmap->bitsPerPixel != 32) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowBitmapError, IgnoreWarning);
    if (!png) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    png_infop pi = png_create_info_struct(png);
    int result = 0;
    if (pi) {
        try {
            png_set_write_fn(png, stream, WriteToStream, FlushStream);
            png_set_IHDR(png, pi, static_cast<png_uint_32>(bitmap->width),
                         static_cast<png_uint_32>(bitmap->height), 8,
                         bitmap->bitsPerPixel == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, pi);
            png_set_bgr(png);
            XBitmapAutoPtr<unsigned char*> rows;
            if (!rows.Alloc(bitmap->height))
                throw PngThrow();
            for (int i = 0; i < bitmap->height; i++)
                rows[i] = bitmap->bits + static_cast<ptrdiff_t>(i) * bitmap->stride;
            png_write_image(png, rows.data);
            png_write_end(png, nullptr);
            result = 1;
        } catch (...) {
            error = XBITMAP_ERR_WRITE;
        }
    } else {
        error = XBITMAP_ERR_NO_MEMORY;
    }
    png_destroy_write_struct(&png, pi ? &pi : nullptr);
    return result;
}
