/*
 * Turns a JPEG XR stream into B, G, R (, A) rows in two calls on one object. ReadHeader opens the
 * library, fills the load context and picks the layout to ask for; Decode then needs that open
 * state and the context's sizes. During Decode the library hands over bands of rows through Sink
 * to JxrPixelSink, which takes its target from the members Decode has just set. For a turned or
 * flipped picture that target is a temporary block, which Orient copies into the caller's rows
 * afterwards.
 */
#include "image/codecs/XLibJxr.h"

#include <cmath>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapRowConverter.h"

namespace {

// The library's "buffer overflow" error.
const int kJxrErrBufferOverflow = -104;

// sRGB bytes of the signed 16-bit fixed-point samples (13 fraction bits) of linear
// light, indexed by the sample's bits: v <= 0 gives 0, v >= 1 gives 255.
const uint8_t* FixedPointTable()
{
    // A function-local static: built on the first call only, and the language makes that
    // initialisation safe when several threads arrive at once.
    static const struct Table
    {
        Table()
        {
            for (int i = 0; i < 65536; i++) {
                // The index is the sample's bit pattern, so it is reread as signed before scaling:
                // 4096 is 0.5 and gives 188, 8192 is 1.0 and gives 255, 57344 is -1.0 and gives 0.
                const double v = static_cast<int16_t>(static_cast<uint16_t>(i)) / 8192.0;
                double s;
                if (v <= 0)
                    s = 0;
                else if (v <= 0.0031308)
                    s = std::round(255 * 12.92 * v);
                else if (v < 1)
                    s = std::round(255 * (1.055 * std::pow(v, 1 / 2.4) - 0.055));
                else
                    s = 255;
                bytes[i] = static_cast<uint8_t>(s);
            }
        }
        // One entry for every 16-bit pattern, so two source bytes index it without a range check.
        uint8_t bytes[65536];
    } table;
    return table.bytes;
}

// Decode passes its own object as user; the cast is unchecked, so no other type may be handed in.
int Sink(void* user, int firstRow, int rows, const uint8_t* source, int sourceStride)
{
    return static_cast<XLibJxr*>(user)->JxrPixelSink(firstRow, rows, source, sourceStride);
}

const XBitmapCodecEntry kJxrEntry = {CreateJxrDecoder, nullptr, XBFT_JXR};

} // namespace

// Each call makes a new object because the object holds the state of one load; ownership passes to
// the caller.
XBitmapDecoder* CreateJxrDecoder()
{
    return new XLibJxr();
}

void RegisterJxrCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kJxrEntry);
}

// library is value-initialised because ReadHeader and the destructor call Close even when nothing
// was ever opened.
XLibJxr::XLibJxr()
    : error(0), progress(nullptr), library(), outputFormat(XJXR_FORMAT_BGR24),
      delivered(XJXR_FORMAT_BGR24), bits(nullptr), stride(0), bytesPerPixel(0), targetWidth(0),
      targetHeight(0)
{
}

XLibJxr::~XLibJxr()
{
    Close();
}

// Runs more than once per object (before each open, at the end of Decode, in the destructor), so
// JxrClose must accept a record that is already closed. error is left alone, so GetError still
// answers afterwards.
void XLibJxr::Close()
{
    JxrClose(&library);
}

int XLibJxr::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    outputFormat = XJXR_FORMAT_BGR24;
    if (!ctx || !ctx->stream || JxrOpen(ctx->stream, &library) != 0) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    int width = 0;
    int height = 0;
    XJxrFormat format = XJXR_FORMAT_OTHER;
    JxrGetInfo(&library, &width, &height, &format);
    if (width <= 0 || height <= 0) {
        Close();
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // Stays 24 for grey and 48-bit files too, since the sink expands or reduces them to three
    // colour bytes; only BGRA raises it.
    ctx->nativeBpp = 24;
    switch (format) {
    case XJXR_FORMAT_BGRA32:
        outputFormat = XJXR_FORMAT_BGRA32;
        ctx->nativeBpp = 32;
        break;
    case XJXR_FORMAT_GRAY8:
    case XJXR_FORMAT_RGB48FIXED:
        outputFormat = format;
        break;
    default: // 24-bit BGR and RGB, and every other layout
        outputFormat = XJXR_FORMAT_BGR24;
        break;
    }
    // The image as shown: a quarter turn swaps the sides.
    const bool turned = (library.orientation & 4) != 0;
    ctx->width = turned ? height : width;
    ctx->height = turned ? width : height;
    ctx->anyDepth = 1;
    ctx->canScale = 1;
    return 1;
}

// Moves the stored rows into the caller's rows as the orientation says: first a quarter
// turn clockwise (bit 2), then a horizontal (bit 1) and a vertical (bit 0) flip, as the
// library itself would place them. stored is w x h pixels, packed.
void XLibJxr::Orient(const uint8_t* stored, int w, int h, uint8_t* target, int targetStride,
                     int bpp, int orientation)
{
    const bool turn = (orientation & 4) != 0;
    // The library reverses a stored row (x) and a stored column (y) in these cases,
    // before it swaps the axes for a turn.
    const bool reverseX = orientation == 2 || orientation == 3 || orientation == 5 || orientation == 7;
    // Orientation 4, a plain clockwise turn, reverses y only: in a 3 x 2 image pixel (0, 0) gets
    // sy = 1 and lands in column 1 of row 0, the top right of the 2 x 3 result.
    const bool reverseY = orientation == 1 || orientation == 3 || orientation == 4 || orientation == 5;
    for (int y = 0; y < h; y++) {
        const uint8_t* src = stored + static_cast<size_t>(y) * w * bpp;
        const int sy = reverseY ? h - 1 - y : y;
        for (int x = 0; x < w; x++, src += bpp) {
            const int sx = reverseX ? w - 1 - x : x;
            const int tx = turn ? sy : sx;
            const int ty = turn ? sx : sy;
            memcpy(target + static_cast<size_t>(ty) * targetStride + static_cast<size_t>(tx) * bpp,
                   src, static_cast<size_t>(bpp));
        }
    }
}

int XLibJxr::Decode(XBitmapLoadContext* ctx, uint8_t* targetBits, int targetStride,
                    int padding, int targetBytesPerPixel)
{
    if (!library.imageDecoder || !ctx) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (targetBytesPerPixel != 3 && targetBytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    // The library's thumbnails halve the size one to three times.
    const int scale = ctx->denom > 1 ? ctx->denom : 1;
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        Close();
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }
    progress = ctx->progress;
    // Copied now because Orient needs it after Close has run on library.
    const int orientation = library.orientation;
    const bool turned = (orientation & 4) != 0;
    // The context holds the size as shown, so the swap made in ReadHeader is undone here. A stored
    // 100 x 60 picture with a turn is 60 x 100 in the context; at scale 8 the sink gets 13 x 8
    // pixels, both rounded up.
    const int storedWidth = turned ? ctx->height : ctx->width;
    const int storedHeight = turned ? ctx->width : ctx->height;
    bytesPerPixel = targetBytesPerPixel;
    targetWidth = (storedWidth + scale - 1) / scale;
    targetHeight = (storedHeight + scale - 1) / scale;
    // An oriented image is decoded as stored into a block of its own, then turned.
    XBitmapAutoByte stored;
    if (orientation != 0) {
        // Computed in 64 bits so the product cannot wrap before the tests; Alloc takes an int,
        // hence the INT32_MAX bound.
        const uint64_t bytes = uint64_t(targetWidth) * targetHeight * bytesPerPixel;
        if (bytes > INT32_MAX ||
            bytes + uint64_t(targetStride) * targetHeight > DecodeMemoryLimit(ctx->frameBudget) ||
            !stored.Alloc(static_cast<int>(bytes))) {
            Close();
            error = XBITMAP_ERR_NO_MEMORY;
            return 0;
        }
        // Orient copies the whole block, so pixels the sink never wrote must hold zeros and not
        // leftover memory.
        memset(stored.data, 0, static_cast<size_t>(bytes));
        bits = stored.data;
        stride = targetWidth * bytesPerPixel;
    } else {
        bits = targetBits;
        stride = targetStride;
    }
    // delivered may differ from the requested outputFormat, and the sink chooses its conversion by
    // it, so it has to be set before the first band arrives.
    const int result = JxrDecode(&library, outputFormat, scale, Sink, this, &delivered);
    // Closed on success and failure alike; the stored block belongs to this function and outlives
    // the library.
    Close();
    if (result != 0) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (orientation != 0)
        Orient(stored.data, targetWidth, targetHeight, targetBits, targetStride, bytesPerPixel,
               orientation);
    return 1;
}

int XLibJxr::JxrPixelSink(int firstRow, int rows, const uint8_t* source, int sourceStride)
{
    const int s = JxrFormatBytes(delivered);
    const int w = targetWidth;
    // Refused before any pixel is read, so the loops below stay inside each source row: 100 pixels
    // at s = 6 need a stride of 600.
    if (s == 0 || static_cast<int64_t>(sourceStride) < static_cast<int64_t>(w) * s)
        return kJxrErrBufferOverflow;
    const uint8_t* fixed = delivered == XJXR_FORMAT_RGB48FIXED ? FixedPointTable() : nullptr;
    const int bpp = bytesPerPixel;
    // A band may reach past the last target row: with firstRow 96, rows 16 and targetHeight 100
    // only four rows are written.
    for (int i = 0; i < rows && firstRow + i < targetHeight; i++) {
        const uint8_t* src = source + static_cast<size_t>(i) * sourceStride;
        uint8_t* d = bits + static_cast<size_t>(firstRow + i) * stride;
        switch (delivered) {
        case XJXR_FORMAT_GRAY8:
            for (int x = 0; x < w; x++, d += bpp) {
                d[0] = d[1] = d[2] = src[x];
                if (bpp == 4)
                    d[3] = 255;
            }
            break;
        case XJXR_FORMAT_RGB48FIXED:
            for (int x = 0; x < w; x++, src += 6, d += bpp) {
                // Samples are little-endian in R, G, B order, while the target starts with blue;
                // bytes 0x00, 0x10 make 4096.
                d[2] = fixed[src[0] | src[1] << 8];
                d[1] = fixed[src[2] | src[3] << 8];
                d[0] = fixed[src[4] | src[5] << 8];
                if (bpp == 4)
                    d[3] = 255;
            }
            break;
        case XJXR_FORMAT_RGB24:
        case XJXR_FORMAT_RGBA32: // a fallback for layouts without alpha output: dropped
            for (int x = 0; x < w; x++, src += s, d += bpp) {
                d[0] = src[2];
                d[1] = src[1];
                d[2] = src[0];
                if (bpp == 4)
                    d[3] = 255;
            }
            break;
        default: // B, G, R (, A)
            // Equal pixel sizes are copied whole, alpha included; otherwise the row converter
            // drops or adds the fourth byte.
            if (s == bpp)
                memcpy(d, src, static_cast<size_t>(w) * bpp);
            else if (s == 4)
                CopyRow32To24(w, src, d);
            else
                CopyRow24To32(w, src, d);
            break;
        }
    }
    return 0;
}
