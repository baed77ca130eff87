#include "image/codecs/XLibBmp.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

// Offsets in the 124-byte info header layout.
enum
{
    BI_SIZE = 0,
    BI_WIDTH = 4,
    BI_HEIGHT = 8,
    BI_PLANES = 12,
    BI_BITCOUNT = 14,
    BI_COMPRESSION = 16,
    BI_SIZEIMAGE = 20,
    BI_CLRUSED = 32,
    BI_REDMASK = 40,
    BI_GREENMASK = 44,
    BI_BLUEMASK = 48,
    BI_ALPHAMASK = 52,
};

enum
{
    COMPRESSION_NONE = 0,
    COMPRESSION_RLE8 = 1,
    COMPRESSION_RLE4 = 2,
    COMPRESSION_BITFIELDS = 3,
};

const int kFileHeaderSize = 14;
const int kInfoHeaderSize = 40;

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Bytes of one stored row: bit count x width bits rounded up to whole 32-bit words. In
// 64 bits; -1 when it does not fit an int.
int RowBytes(int bitCount, int width)
{
    const int64_t bytes = ((static_cast<int64_t>(bitCount) * width + 31) / 32) * 4;
    return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}

uint8_t* PixelAt(uint8_t* bits, int stride, int x, int row)
{
    return bits + static_cast<size_t>(row) * static_cast<size_t>(stride) +
           static_cast<size_t>(x) * 4;
}

// One colour channel of a bit-field pixel: where its bits are and how many.
struct MaskChannel
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0; // from the lowest to the highest bit of the mask; 0 for no mask

    explicit MaskChannel(uint32_t m) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            shift++;
        for (uint32_t v = m >> shift; v; v >>= 1)
            bits++;
    }

    // The channel of a pixel value scaled to 8 bits: wider channels keep their top 8
    // bits, narrower ones are scaled by 255 / (2^bits - 1), rounded.
    uint8_t Value(uint32_t pixel) const
    {
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<uint8_t>(v >> (bits - 8));
        if (bits == 0)
            return 0;
        const uint32_t top = (1u << bits) - 1;
        return static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
};

// The channels of uncompressed 16-bit pixels.
const MaskChannel kRed555(0x7C00), kGreen555(0x03E0), kBlue555(0x001F);

bool ReadByte(XBitmapStream* stream, uint8_t* b)
{
    return stream->Read(b, 1) != 0;
}

const XBitmapCodecEntry kBmpEntry = {CreateBmpDecoder, CreateBmpEncoder, XBFT_BMP};

} // namespace

struct XLibBmp::Target
{
    uint8_t* bits;
    int stride;
    int width;
    int height;
    bool topDown;

    // The image row of the file's row y.
    int Row(int y) const { return topDown ? y : height - 1 - y; }
};

XBitmapDecoder* CreateBmpDecoder()
{
    return new XLibBmp();
}

XBitmapEncoder* CreateBmpEncoder()
{
    return new XLibBmp();
}

void RegisterBmpCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kBmpEntry);
}

XLibBmp::XLibBmp()
    : error(0), progress(nullptr), headerKind(0), palette(nullptr), paletteCount(0), coreHeader(0)
{
    memset(infoHeader, 0, sizeof(infoHeader));
    memset(fileHeader, 0, sizeof(fileHeader));
}

XLibBmp::~XLibBmp()
{
    Close();
}

void XLibBmp::Close()
{
    free(palette);
    palette = nullptr;
    paletteCount = 0;
}

int XLibBmp::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    headerKind = 0;
    memset(infoHeader, 0, sizeof(infoHeader));
    memset(fileHeader, 0, sizeof(fileHeader));
    coreHeader = 0;

    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream || !stream->Read(fileHeader, kFileHeaderSize) || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M') {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    uint8_t sizeBytes[4];
    if (!stream->Read(sizeBytes, 4)) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    stream->Seek(-4, XBITMAP_SEEK_CURRENT);
    headerKind = 1;
    const uint32_t size = Get32(sizeBytes);
    bool ok = true;
    switch (size) {
    case 12: {
        uint8_t core[12];
        ok = stream->Read(core, 12) != 0;
        if (ok) {
            // Widened into the 40-byte layout; the OS/2 header has no compression.
            coreHeader = 1;
            Put32(infoHeader + BI_SIZE, 12);
            Put32(infoHeader + BI_WIDTH, Get16(core + 4));
            Put32(infoHeader + BI_HEIGHT, Get16(core + 6));
            Put16(infoHeader + BI_PLANES, Get16(core + 8));
            Put16(infoHeader + BI_BITCOUNT, Get16(core + 10));
        }
        break;
    }
    case 52:
    case 56:
    case 108:
    case 124:
        ok = stream->Read(infoHeader, static_cast<int>(size)) != 0;
        headerKind = size == 52 ? 2 : size == 56 ? 3 : size == 108 ? 4 : 5;
        break;
    case 64: {
        uint8_t os2[64];
        ok = stream->Read(os2, 64) != 0;
        if (ok)
            memcpy(infoHeader, os2, kInfoHeaderSize);
        break;
    }
    default:
        // 40 and any other size up to 124 are read as the 40-byte header.
        ok = size <= 124 && stream->Read(infoHeader, kInfoHeaderSize) != 0;
        break;
    }
    if (!ok) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }

    const int32_t width = static_cast<int32_t>(Get32(infoHeader + BI_WIDTH));
    const int32_t height = static_cast<int32_t>(Get32(infoHeader + BI_HEIGHT));
    const int bitCount = Get16(infoHeader + BI_BITCOUNT);
    const uint32_t compression = Get32(infoHeader + BI_COMPRESSION);
    if (width <= 0 || height == 0 || height == INT32_MIN) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // JPEG or PNG inside a bitmap and the other codes are not decoded: refusing them is
    // better than an empty image reported as a success.
    if (compression > COMPRESSION_BITFIELDS) {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }

    // Uncompressed rows take their bytes in the file: a header that claims far more rows
    // than the data could hold is refused before the image is made. (Run-length data can
    // skip rows and end the image early, so it has no such bound.)
    if (compression == COMPRESSION_NONE || compression == COMPRESSION_BITFIELDS) {
        const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
        const uint64_t rowBytes = (uint64_t(bitCount) * uint64_t(width) + 31) / 32 * 4;
        if (!DataCanHold(stream, rows * rowBytes)) {
            error = XBITMAP_ERR_TRUNCATED;
            return 0;
        }
    }

    if (Get32(infoHeader + BI_SIZEIMAGE) == 0) {
        const int64_t bytes = ((static_cast<int64_t>(bitCount) * width + 31) / 32) * 4 *
                              (height < 0 ? -static_cast<int64_t>(height) : height);
        Put32(infoHeader + BI_SIZEIMAGE, bytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(bytes));
    }
    if (Get32(infoHeader + BI_CLRUSED) == 0 && bitCount <= 8)
        Put32(infoHeader + BI_CLRUSED, 1u << bitCount);
    const uint32_t tableLength = Get32(infoHeader + BI_CLRUSED);

    ctx->width = width;
    ctx->height = height < 0 ? -height : height;
    ctx->nativeBpp = 32;
    XBitmapPixelFormat format = XBPF_UNKNOWN;
    if (tableLength != 0) {
        if (bitCount == 4)
            format = XBPF_PAL4;
        else if (bitCount == 8)
            format = XBPF_PAL8;
    } else {
        if (bitCount == 16)
            format = XBPF_RGB16;
        else if (bitCount == 24)
            format = XBPF_RGB24;
        else if (bitCount == 32)
            format = XBPF_RGB32;
        if (size == 108 && bitCount != 0)
            format = XBPF_RGBA32;
    }
    ctx->pixelFormat = format;
    return 1;
}

void XLibBmp::ReadPalette(XBitmapStream* stream, int length)
{
    const int entrySize = coreHeader ? 3 : 4;
    XBitmapAutoByte raw(length * entrySize);
    palette = static_cast<uint8_t*>(malloc(static_cast<size_t>(length) * 4));
    if (!raw.data || !palette || !stream->Read(raw.data, length * entrySize)) {
        // Without a colour table every index is taken as a grey level.
        Close();
        return;
    }
    paletteCount = length;
    for (int i = 0; i < length; i++) {
        const uint8_t* s = raw.data + static_cast<size_t>(i) * entrySize;
        uint8_t* d = palette + static_cast<size_t>(i) * 4;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
}

// The colour of an index into px (B, G, R); false, px untouched, for an index beyond
// the colour table.
bool XLibBmp::Lookup(uint32_t index, int bitCount, uint8_t* px) const
{
    if (palette) {
        if (index >= static_cast<uint32_t>(paletteCount))
            return false;
        memcpy(px, palette + static_cast<size_t>(index) * 4, 3);
        return true;
    }
    uint8_t grey;
    if (bitCount == 1)
        grey = index ? 255 : 0;
    else if (bitCount == 4)
        grey = static_cast<uint8_t>(16 * index);
    else
        grey = static_cast<uint8_t>(index);
    px[0] = px[1] = px[2] = grey;
    return true;
}

int XLibBmp::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream || !bits || headerKind == 0) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx->progress;

    const uint32_t tableLength = Get32(infoHeader + BI_CLRUSED);
    Close();
    // After a short header the bit-field masks come first, then the colour table: they
    // are kept where the longer headers carry them. A file cut short there has no masks.
    if (headerKind == 1 && Get32(infoHeader + BI_COMPRESSION) == COMPRESSION_BITFIELDS &&
        !stream->Read(infoHeader + BI_REDMASK, 12))
        memset(infoHeader + BI_REDMASK, 0, 12);
    if (tableLength >= 1 && tableLength <= 65534)
        ReadPalette(stream, static_cast<int>(tableLength));

    const int32_t height = static_cast<int32_t>(Get32(infoHeader + BI_HEIGHT));
    Target t;
    t.bits = bits;
    t.stride = stride;
    t.width = static_cast<int32_t>(Get32(infoHeader + BI_WIDTH));
    t.height = height < 0 ? -height : height;
    t.topDown = height < 0;

    int result = 0;
    switch (Get32(infoHeader + BI_COMPRESSION)) {
    case COMPRESSION_NONE:
        result = DecodeUncompressed(stream, t);
        break;
    case COMPRESSION_RLE8:
        result = DecodeRle(stream, t, false);
        break;
    case COMPRESSION_RLE4:
        result = DecodeRle(stream, t, true);
        break;
    case COMPRESSION_BITFIELDS:
        result = DecodeBitFields(stream, t);
        break;
    default:
        error = XBITMAP_ERR_NOT_SUPPORTED;
        break;
    }
    Close();
    return result;
}

int XLibBmp::DecodeUncompressed(XBitmapStream* stream, const Target& t)
{
    const int bitCount = Get16(infoHeader + BI_BITCOUNT);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    const uint32_t offset = Get32(fileHeader + 10);
    if (offset != 0)
        stream->Seek(static_cast<int>(offset), XBITMAP_SEEK_BEGIN);
    const int rowBytes = RowBytes(bitCount, t.width);
    XBitmapAutoByte row(rowBytes);
    if (rowBytes < 0 || !row.data) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    for (int y = 0; y < t.height; y++) {
        if (!stream->Read(row.data, rowBytes)) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
        const uint8_t* s = row.data;
        uint8_t* d = PixelAt(t.bits, t.stride, 0, t.Row(y));
        for (int x = 0; x < t.width; x++, d += 4) {
            switch (bitCount) {
            case 1: {
                const int bit = (s[x >> 3] >> (7 - (x & 7))) & 1;
                if (palette && paletteCount >= 2)
                    memcpy(d, palette + bit * 4, 3);
                else
                    d[0] = d[1] = d[2] = bit ? 255 : 0;
                d[3] = 255;
                break;
            }
            case 4: {
                const uint32_t index = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
                if (Lookup(index, 4, d))
                    d[3] = 255;
                break;
            }
            case 8:
                if (Lookup(s[x], 8, d))
                    d[3] = 255;
                break;
            case 16: {
                // 5 bits each, scaled to 8 as bit-field channels are.
                const uint32_t v = Get16(s + 2 * x);
                d[0] = kBlue555.Value(v);
                d[1] = kGreen555.Value(v);
                d[2] = kRed555.Value(v);
                d[3] = 255;
                break;
            }
            case 24:
                memcpy(d, s + 3 * static_cast<size_t>(x), 3);
                d[3] = 255;
                break;
            default: // 32: the fourth byte is not alpha here
                memcpy(d, s + 4 * static_cast<size_t>(x), 3);
                d[3] = 255;
                break;
            }
        }
    }
    return 1;
}

int XLibBmp::DecodeBitFields(XBitmapStream* stream, const Target& t)
{
    const int bitCount = Get16(infoHeader + BI_BITCOUNT);
    // Every header kind has its masks in the 124-byte layout by now (Decode).
    const uint32_t redMask = Get32(infoHeader + BI_REDMASK);
    const uint32_t greenMask = Get32(infoHeader + BI_GREENMASK);
    const uint32_t blueMask = Get32(infoHeader + BI_BLUEMASK);
    const uint32_t alphaMask = Get32(infoHeader + BI_ALPHAMASK);
    const bool useAlpha = alphaMask != 0;

    if (bitCount != 16 && bitCount != 32) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    // The two byte orders of 8-bit channels are copied; any other masks (also 16-bit
    // ones, whose narrow channels are scaled) go channel by channel. A layout is only
    // taken when all its masks match.
    enum
    {
        BGRA,
        ABGR,
        MASKS
    } layout = MASKS;
    if (bitCount == 32 && greenMask == 0x0000FF00 && redMask == 0x00FF0000 &&
        blueMask == 0x000000FF && (alphaMask == 0 || alphaMask == 0xFF000000))
        layout = BGRA;
    else if (bitCount == 32 && redMask == 0xFF000000 && greenMask == 0x00FF0000 &&
             blueMask == 0x0000FF00 && (alphaMask == 0 || alphaMask == 0x000000FF))
        layout = ABGR;
    // Without a mask for each colour there is nothing to read, which is no image.
    if (layout == MASKS && (!redMask || !greenMask || !blueMask)) {
        error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    const MaskChannel red(redMask), green(greenMask), blue(blueMask), alpha(alphaMask);

    const uint32_t offset = Get32(fileHeader + 10);
    if (offset != 0)
        stream->Seek(static_cast<int>(offset), XBITMAP_SEEK_BEGIN);
    const int rowBytes = RowBytes(bitCount, t.width);
    XBitmapAutoByte row(rowBytes);
    if (rowBytes < 0 || !row.data) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    for (int y = 0; y < t.height; y++) {
        if (!stream->Read(row.data, rowBytes)) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
        uint8_t* d = PixelAt(t.bits, t.stride, 0, t.Row(y));
        for (int x = 0; x < t.width; x++, d += 4) {
            if (layout == MASKS) {
                const uint32_t v = bitCount == 16 ? Get16(row.data + 2 * static_cast<size_t>(x))
                                                  : Get32(row.data + 4 * static_cast<size_t>(x));
                d[0] = blue.Value(v);
                d[1] = green.Value(v);
                d[2] = red.Value(v);
                d[3] = useAlpha ? alpha.Value(v) : 255;
            } else {
                const uint8_t* s = row.data + 4 * static_cast<size_t>(x);
                if (layout == BGRA) {
                    memcpy(d, s, 3);
                    d[3] = useAlpha ? s[3] : 255;
                } else {
                    memcpy(d, s + 1, 3);
                    d[3] = useAlpha ? s[0] : 255;
                }
            }
        }
    }
    return 1;
}

int XLibBmp::DecodeRle(XBitmapStream* stream, const Target& t, bool rle4)
{
    const uint32_t offset = Get32(fileHeader + 10);
    if (offset != 0)
        stream->Seek(static_cast<int>(offset), XBITMAP_SEEK_BEGIN);
    const int lookupBits = rle4 ? 4 : 8;
    // Positions in 64 bits: deltas and runs may carry them far outside the image.
    int64_t x = 0;
    int64_t y = 0; // 0 is the bottom row
    auto store = [&](uint32_t index) -> bool {
        if (x < 0 || y < 0 || x >= t.width || y >= t.height)
            return false;
        uint8_t* d =
            PixelAt(t.bits, t.stride, static_cast<int>(x), t.height - 1 - static_cast<int>(y));
        Lookup(index, lookupBits, d);
        d[3] = 255;
        return true;
    };
    // The data ended inside a command: RLE8 keeps what it has unless an absolute run
    // was cut; RLE4 fails.
    auto cutShort = [&](bool insideAbsolute) -> int {
        if (!rle4 && !insideAbsolute)
            return 1;
        error = XBITMAP_ERR_READ;
        return 0;
    };

    uint8_t data[256];
    for (;;) {
        uint8_t count, value;
        if (!ReadByte(stream, &count))
            return 1; // the data ends between commands
        if (!ReadByte(stream, &value))
            return cutShort(false);
        if (count > 0) {
            // A run; it stops at the end of the row.
            for (int i = 0; i < count && x < t.width; i++) {
                const uint32_t index = rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value;
                store(index);
                x++;
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            y++;
        } else if (value == 1) { // end of bitmap
            return 1;
        } else if (value == 2) { // delta
            uint8_t dx, dy;
            if (!ReadByte(stream, &dx) || !ReadByte(stream, &dy))
                return cutShort(false);
            x += dx;
            y += dy;
        } else { // an absolute run of value indices
            const int n = value;
            const int bytes = rle4 ? (n + 1) / 2 : n;
            if (!stream->Read(data, bytes))
                return cutShort(true);
            for (int i = 0; i < n; i++) {
                const uint32_t index =
                    rle4 ? ((i & 1) ? (data[i >> 1] & 0x0F) : (data[i >> 1] >> 4)) : data[i];
                if (rle4) {
                    if (store(index))
                        x++;
                } else {
                    store(index);
                    x++;
                }
            }
            uint8_t pad;
            if ((bytes & 1) && !ReadByte(stream, &pad))
                return rle4 ? cutShort(true) : 1;
        }
    }
}

int XLibBmp::Save(const XBitmap* bitmap, XBitmapStream* stream, const XBitmapSaveOptions* options)
{
    if (!bitmap || !bitmap->handle || !stream || !options)
        return 0;
    if (bitmap->bitsPerPixel != 24) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    const uint32_t imageBytes =
        static_cast<uint32_t>(static_cast<uint64_t>(bitmap->stride) * bitmap->height);
    const uint32_t dataOffset = kFileHeaderSize + kInfoHeaderSize;

    uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, imageBytes + dataOffset);
    Put32(header + 10, dataOffset);
    uint8_t* info = header + kFileHeaderSize;
    Put32(info + BI_SIZE, kInfoHeaderSize);
    Put32(info + BI_WIDTH, static_cast<uint32_t>(bitmap->width));
    Put32(info + BI_HEIGHT, static_cast<uint32_t>(bitmap->height)); // positive: bottom-up
    Put16(info + BI_PLANES, 1);
    Put16(info + BI_BITCOUNT, 24);
    Put32(info + BI_COMPRESSION, COMPRESSION_NONE);
    Put32(info + BI_SIZEIMAGE, imageBytes);
    if (!stream->Write(header, sizeof(header))) {
        error = XBITMAP_ERR_WRITE;
        return 0;
    }
    // The bitmap's stride is a multiple of 4: it is the file's row size.
    for (int y = bitmap->height - 1; y >= 0; y--) {
        if (!stream->Write(bitmap->bits + static_cast<size_t>(y) * bitmap->stride,
                           bitmap->stride)) {
            error = XBITMAP_ERR_WRITE;
            return 0;
        }
    }
    return 1;
}
