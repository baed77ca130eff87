#include "image/codecs/XLibDDS.h"

#include <squish.h>

#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/codecs/XFloatSample.h"

namespace {

// Offsets in the 124-byte header.
enum
{
    DDS_FLAGS = 4,
    DDS_HEIGHT = 8,
    DDS_WIDTH = 12,
    DDS_PF_FLAGS = 76,
    DDS_FOURCC = 80,
    DDS_BIT_COUNT = 84,
    DDS_RED_MASK = 88,
    DDS_GREEN_MASK = 92,
    DDS_BLUE_MASK = 96,
    DDS_ALPHA_MASK = 100,
};

const int kHeaderSize = 124;
const uint32_t kPixelFormatValid = 0x1000;

// Pixel format flags.
enum
{
    PF_ALPHA_PIXELS = 0x1,
    PF_ALPHA_ONLY = 0x2,
    PF_FOURCC = 0x4,
    PF_PALETTE4 = 0x8,
    PF_PALETTE8 = 0x20,
    PF_RGB = 0x40,
    PF_LUMINANCE = 0x20000,
};

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The layouts Decode writes, one per rule.
enum DdsKind
{
    KIND_DXT1,
    KIND_DXT3,
    KIND_DXT5,
    KIND_BGR24,
    KIND_BGRX32,
    KIND_G16R16, // 32 bits: high bytes of green and red
    KIND_RGB555,
    KIND_RGB565,
    KIND_BGRA32,
    KIND_ARGB4444,
    KIND_ARGB1555,
    KIND_L16,
    KIND_L8A8,
    KIND_L8,
    KIND_PALETTE4,
    KIND_PALETTE8,
    KIND_A8,
    KIND_R16F,    // FourCC 111
    KIND_GR16F,   // 112
    KIND_ABGR16F, // 113
    KIND_R32F,    // 114
    KIND_ABGR32F, // 116
};

struct DdsLayout
{
    DdsKind kind;
    int paletteEntries; // 0, 16 or 256 RGBA entries before the pixels
    int bits;           // bits of data each pixel takes (DXT: bits per block pixel)
};

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Le16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

bool MasksAre(const uint8_t* h, uint32_t r, uint32_t g, uint32_t b)
{
    return Le32(h + DDS_RED_MASK) == r && Le32(h + DDS_GREEN_MASK) == g &&
           Le32(h + DDS_BLUE_MASK) == b;
}

// The rule that decodes a header, in the order the kinds are tried; 0, or the code of
// a layout that has no rule.
int Classify(const uint8_t* h, DdsLayout* out)
{
    const uint32_t flags = Le32(h + DDS_PF_FLAGS);
    const uint32_t fourCC = Le32(h + DDS_FOURCC);
    const uint32_t bitCount = Le32(h + DDS_BIT_COUNT);
    out->paletteEntries = 0;
    auto take = [out](DdsKind kind, int bits) {
        out->kind = kind;
        out->bits = bits;
        return 0;
    };
    if (flags & PF_FOURCC) {
        if (fourCC == FourCC('D', 'X', 'T', '1'))
            return take(KIND_DXT1, 4);
        if (fourCC == FourCC('D', 'X', 'T', '3'))
            return take(KIND_DXT3, 8);
        if (fourCC == FourCC('D', 'X', 'T', '5'))
            return take(KIND_DXT5, 8);
    }
    if (flags & PF_RGB) {
        if (!(flags & PF_ALPHA_PIXELS)) {
            if (bitCount == 24)
                return take(KIND_BGR24, 24);
            if (bitCount == 32)
                return take(Le32(h + DDS_GREEN_MASK) == 0xFFFF0000u &&
                                    Le32(h + DDS_RED_MASK) == 0x0000FFFFu
                                ? KIND_G16R16
                                : KIND_BGRX32,
                            32);
            if (bitCount == 16 && MasksAre(h, 0x7C00, 0x03E0, 0x001F))
                return take(KIND_RGB555, 16);
            if (bitCount == 16 && MasksAre(h, 0xF800, 0x07E0, 0x001F))
                return take(KIND_RGB565, 16);
            return XBITMAP_ERR_UNSUPPORTED_VARIANT;
        }
        if (bitCount == 32)
            return take(KIND_BGRA32, 32);
        const uint32_t alphaMask = Le32(h + DDS_ALPHA_MASK);
        if (bitCount == 16 && MasksAre(h, 0x0F00, 0x00F0, 0x000F) && alphaMask == 0xF000)
            return take(KIND_ARGB4444, 16);
        if (bitCount == 16 && MasksAre(h, 0x7C00, 0x03E0, 0x001F) && alphaMask == 0x8000)
            return take(KIND_ARGB1555, 16);
        return XBITMAP_ERR_UNSUPPORTED_VARIANT;
    }
    if (flags & PF_LUMINANCE) {
        if (bitCount == 16)
            return take(flags & PF_ALPHA_PIXELS ? KIND_L8A8 : KIND_L16, 16);
        if (bitCount == 8)
            return take(KIND_L8, 8);
        return XBITMAP_ERR_UNSUPPORTED_VARIANT;
    }
    if (flags & (PF_PALETTE4 | PF_PALETTE8)) {
        out->paletteEntries = flags & PF_PALETTE4 ? 16 : 256;
        return take(flags & PF_PALETTE4 ? KIND_PALETTE4 : KIND_PALETTE8,
                    flags & PF_PALETTE4 ? 4 : 8);
    }
    if (flags & PF_ALPHA_ONLY)
        return bitCount == 8 ? take(KIND_A8, 8) : XBITMAP_ERR_UNSUPPORTED_VARIANT;
    if (flags & PF_FOURCC) {
        switch (fourCC) {
        case 111:
            return take(KIND_R16F, 16);
        case 112:
            return take(KIND_GR16F, 32);
        case 113:
            return take(KIND_ABGR16F, 64);
        case 114:
            return take(KIND_R32F, 32);
        case 116:
            return take(KIND_ABGR32F, 128);
        default:
            break;
        }
    }
    return XBITMAP_ERR_UNSUPPORTED_VARIANT;
}

// Bytes the layout reads for the image: the palette, then the pixels (DXT: blocks).
// Sizes of up to 2^31 - 1 a side: past 2^56 pixels the count saturates (no file holds
// that many bytes), where pixels x bits would pass 64 bits.
int64_t NeededBytes(const DdsLayout& l, int64_t width, int64_t height)
{
    if (l.kind == KIND_DXT1 || l.kind == KIND_DXT3 || l.kind == KIND_DXT5)
        return (width + 3) / 4 * ((height + 3) / 4) * (l.kind == KIND_DXT1 ? 8 : 16);
    const int64_t pixels = width * height;
    if (pixels > INT64_MAX / 128)
        return INT64_MAX;
    return l.paletteEntries * 4 + (pixels * l.bits + 7) / 8;
}

// One pixel of a byte-aligned uncompressed layout to B, G, R, A.
inline void DecodePixel(DdsKind kind, const uint8_t* s, uint8_t* d)
{
    switch (kind) {
    case KIND_BGR24:
    case KIND_BGRX32:
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
        break;
    case KIND_G16R16:
        d[0] = 0;
        d[1] = s[3];
        d[2] = s[1];
        d[3] = 255;
        break;
    case KIND_RGB555:
    case KIND_ARGB1555: {
        const uint32_t v = Le16(s);
        d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        d[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
        d[2] = static_cast<uint8_t>((v >> 7) & 0xF8);
        d[3] = kind == KIND_RGB555 || (v & 0x8000) ? 255 : 0;
        break;
    }
    case KIND_RGB565: {
        const uint32_t v = Le16(s);
        d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        d[1] = static_cast<uint8_t>((v >> 3) & 0xFC);
        d[2] = static_cast<uint8_t>(s[1] & 0xF8);
        d[3] = 255;
        break;
    }
    case KIND_BGRA32:
        memcpy(d, s, 4);
        break;
    case KIND_ARGB4444:
        d[0] = static_cast<uint8_t>((s[0] & 0x0F) << 4);
        d[1] = static_cast<uint8_t>(s[0] & 0xF0);
        d[2] = static_cast<uint8_t>((Le16(s) >> 4) & 0xF0);
        d[3] = static_cast<uint8_t>(s[1] & 0xF0);
        break;
    case KIND_L16: // the high byte of the 16-bit sample
        d[0] = d[1] = d[2] = s[1];
        d[3] = 255;
        break;
    case KIND_L8A8:
        d[0] = d[1] = d[2] = s[0];
        d[3] = s[1];
        break;
    case KIND_L8:
        d[0] = d[1] = d[2] = s[0];
        d[3] = 255;
        break;
    case KIND_A8:
        d[0] = d[1] = 0;
        d[2] = 255;
        d[3] = s[0];
        break;
    case KIND_R16F:
        d[0] = d[1] = d[2] = FloatSampleToByte(LittleEndianHalf(s));
        d[3] = 255;
        break;
    case KIND_GR16F:
        d[0] = 0;
        d[1] = FloatSampleToByte(LittleEndianHalf(s + 2));
        d[2] = FloatSampleToByte(LittleEndianHalf(s));
        d[3] = 255;
        break;
    case KIND_ABGR16F:
        d[0] = FloatSampleToByte(LittleEndianHalf(s + 4));
        d[1] = FloatSampleToByte(LittleEndianHalf(s + 2));
        d[2] = FloatSampleToByte(LittleEndianHalf(s));
        d[3] = FloatSampleToByte(LittleEndianHalf(s + 6));
        break;
    case KIND_R32F:
        d[0] = d[1] = d[2] = FloatSampleToByte(LittleEndianFloat(s));
        d[3] = 255;
        break;
    case KIND_ABGR32F:
        d[0] = FloatSampleToByte(LittleEndianFloat(s + 8));
        d[1] = FloatSampleToByte(LittleEndianFloat(s + 4));
        d[2] = FloatSampleToByte(LittleEndianFloat(s));
        d[3] = FloatSampleToByte(LittleEndianFloat(s + 12));
        break;
    default:
        break;
    }
}

// A palette entry (R, G, B, A) as B, G, R, A.
inline void PaletteColour(const uint8_t* palette, int index, uint8_t* d)
{
    const uint8_t* e = palette + 4 * index;
    d[0] = e[2];
    d[1] = e[1];
    d[2] = e[0];
    d[3] = e[3];
}

const XBitmapCodecEntry kDdsEntry = {CreateDdsDecoder, nullptr, XBFT_DDS};

} // namespace

XBitmapDecoder* CreateDdsDecoder()
{
    return new XLibDDS();
}

void RegisterDdsCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kDdsEntry);
}

void DdsDecompressImage(uint8_t* bits, int stride, const uint8_t* data, int width, int height,
                        int method)
{
    const int blockBytes = method == squish::kDxt1 ? 8 : 16;
    const int across = (width + 3) / 4;
    const int down = (height + 3) / 4;
    uint8_t rgba[16 * 4];
    for (int by = 0; by < down; by++) {
        for (int bx = 0; bx < across; bx++, data += blockBytes) {
            squish::Decompress(rgba, data, method);
            const int w = width - bx * 4 < 4 ? width - bx * 4 : 4;
            const int h = height - by * 4 < 4 ? height - by * 4 : 4;
            for (int y = 0; y < h; y++) {
                const uint8_t* s = rgba + y * 16;
                uint8_t* d = bits + static_cast<size_t>(by * 4 + y) * stride +
                             static_cast<size_t>(bx) * 16;
                for (int x = 0; x < w; x++, s += 4, d += 4) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = s[3];
                }
            }
        }
    }
}

XLibDDS::XLibDDS() : error(0), progress(nullptr), headerRead(0)
{
    memset(header, 0, sizeof(header));
}

XLibDDS::~XLibDDS() {}

void XLibDDS::Close()
{
    headerRead = 0;
}

int XLibDDS::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    uint8_t magic[4];
    if (!stream || !stream->Read(magic, 4) || !stream->Read(header, kHeaderSize)) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const uint32_t width = Le32(header + DDS_WIDTH);
    const uint32_t height = Le32(header + DDS_HEIGHT);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    if (!(Le32(header + DDS_FLAGS) & kPixelFormatValid)) {
        error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    ctx->width = static_cast<int>(width);
    ctx->height = static_cast<int>(height);
    ctx->nativeBpp = 32;
    ctx->pixelFormat = XBPF_UNKNOWN;
    if (Le32(header + DDS_PF_FLAGS) & PF_FOURCC) {
        switch (Le32(header + DDS_FOURCC)) {
        case 111:
            ctx->pixelFormat = XBPF_R16F;
            break;
        case 112:
            ctx->pixelFormat = XBPF_GR16F;
            break;
        case 113:
            ctx->pixelFormat = XBPF_ABGR16F;
            break;
        case 114:
            ctx->pixelFormat = XBPF_R32F;
            break;
        case 116:
            ctx->pixelFormat = XBPF_ABGR32F;
            break;
        case 117:
            ctx->pixelFormat = XBPF_CXUV;
            break;
        case FourCC('D', 'X', 'T', '1'):
            ctx->pixelFormat = XBPF_DXT1;
            break;
        case FourCC('D', 'X', 'T', '3'):
            ctx->pixelFormat = XBPF_DXT3;
            break;
        case FourCC('D', 'X', 'T', '5'):
            ctx->pixelFormat = XBPF_DXT5;
            break;
        default:
            break;
        }
    }
    // A layout that has a rule must find its bytes in the stream; refused here, before
    // the loader makes a bitmap for it. Layouts without a rule fail in Decode.
    DdsLayout layout;
    if (!Classify(header, &layout) && NeededBytes(layout, width, height) > BytesLeft(stream)) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    headerRead = 1;
    return 1;
}

int XLibDDS::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream || !bits || !headerRead) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx->progress;
    DdsLayout layout;
    error = Classify(header, &layout);
    if (error)
        return 0;
    const int width = static_cast<int>(Le32(header + DDS_WIDTH));
    const int height = static_cast<int>(Le32(header + DDS_HEIGHT));
    const int64_t needed = NeededBytes(layout, width, height);
    if (needed > BytesLeft(stream)) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    // Only the top-level image is read; mipmaps and further surfaces stay in the file.
    const uint8_t* data = static_cast<const uint8_t*>(stream->ReadBlock(static_cast<int>(needed)));
    if (!data) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    switch (layout.kind) {
    case KIND_DXT1:
        DdsDecompressImage(bits, stride, data, width, height, squish::kDxt1);
        return 1;
    case KIND_DXT3:
        DdsDecompressImage(bits, stride, data, width, height, squish::kDxt3);
        return 1;
    case KIND_DXT5:
        DdsDecompressImage(bits, stride, data, width, height, squish::kDxt5);
        return 1;
    case KIND_PALETTE4: {
        // Two pixels per byte, low nibble first; the nibbles run on across row ends.
        const uint8_t* palette = data;
        const uint8_t* indices = data + 16 * 4;
        size_t n = 0;
        for (int y = 0; y < height; y++) {
            uint8_t* d = bits + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; x++, n++, d += 4) {
                const uint8_t b = indices[n / 2];
                PaletteColour(palette, n & 1 ? b >> 4 : b & 0x0F, d);
            }
        }
        return 1;
    }
    case KIND_PALETTE8: {
        const uint8_t* palette = data;
        const uint8_t* s = data + 256 * 4;
        for (int y = 0; y < height; y++) {
            uint8_t* d = bits + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; x++, d += 4)
                PaletteColour(palette, *s++, d);
        }
        return 1;
    }
    default: {
        const int step = layout.bits / 8;
        const DdsKind kind = layout.kind;
        const uint8_t* s = data;
        for (int y = 0; y < height; y++) {
            uint8_t* d = bits + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; x++, s += step, d += 4)
                DecodePixel(kind, s, d);
        }
        return 1;
    }
    }
}
