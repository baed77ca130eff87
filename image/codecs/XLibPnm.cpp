#include "image/codecs/XLibPnm.h"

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

enum
{
    KIND_PIXMAP = 0,
    KIND_GREYMAP = 1,
    KIND_BITMAP = 2,
};

const int kMaxTokenChars = 16;

bool IsSpace(uint8_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

int SignificantBits(int v)
{
    int bits = 0;
    while (v > 0) {
        bits++;
        v >>= 1;
    }
    return bits;
}

const XBitmapCodecEntry kPnmEntry = {CreatePnmDecoder, nullptr, XBFT_PNM};

} // namespace

XBitmapDecoder* CreatePnmDecoder()
{
    return new XLibPnm();
}

void RegisterPnmCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kPnmEntry);
}

XLibPnm::XLibPnm()
    : error(0), progress(nullptr), stream(nullptr), maxval(0), maxvalBits(0), kind(0), binary(0),
      width(0), height(0)
{
    magic[0] = magic[1] = 0;
}

XLibPnm::~XLibPnm() {}

void XLibPnm::Close() {}

// Skips whitespace up to the next other byte, which stays unread. False when the data
// ends first.
bool XLibPnm::SkipWhitespace()
{
    uint8_t c;
    for (;;) {
        const int at = stream->Tell();
        if (!stream->Read(&c, 1))
            return false;
        if (!IsSpace(c)) {
            stream->Seek(at, XBITMAP_SEEK_BEGIN);
            return true;
        }
    }
}

// The next byte after whitespace and "#" comments. False when the data ends first.
bool XLibPnm::ReadContent(uint8_t* c)
{
    for (;;) {
        if (!stream->Read(c, 1))
            return false;
        if (IsSpace(*c))
            continue;
        if (*c != '#')
            return true;
        do {
            if (!stream->Read(c, 1))
                return false;
        } while (*c != '\n' && *c != '\r');
    }
}

// A decimal token: whitespace and "#" comments are skipped, then up to 16 characters
// are taken until a whitespace character, which is consumed. The end of the data ends a
// token that has begun; reaching it before a token is a failure.
bool XLibPnm::ReadToken(int* value)
{
    uint8_t c;
    if (!ReadContent(&c))
        return false;
    char text[kMaxTokenChars + 1];
    int n = 0;
    text[n++] = static_cast<char>(c);
    while (n < kMaxTokenChars) {
        if (!stream->Read(&c, 1) || IsSpace(c))
            break;
        text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    const long long v = strtoll(text, nullptr, 10);
    *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

int XLibPnm::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    magic[0] = magic[1] = 0;
    maxval = maxvalBits = kind = binary = 0;
    width = height = 0;
    stream = ctx ? ctx->stream : nullptr;

    if (!stream || !stream->Read(magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6' ||
        !SkipWhitespace()) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const int digit = magic[1] - '0';
    kind = (digit == 1 || digit == 4)   ? KIND_BITMAP
           : (digit == 2 || digit == 5) ? KIND_GREYMAP
                                        : KIND_PIXMAP;
    binary = digit >= 4;

    bool ok = ReadToken(&width) && SkipWhitespace() && ReadToken(&height);
    // The binary bitmap data starts right after the byte that ends the height.
    if (ok && digit != 4)
        ok = SkipWhitespace();
    if (ok && kind != KIND_BITMAP) {
        ok = ReadToken(&maxval);
        if (maxval < 0)
            maxval = maxval == INT_MIN ? INT_MAX : -maxval;
        // A maxval of 0 has no sample values and would read no byte per sample.
        ok = ok && maxval >= 1 && maxval <= 65535;
        maxvalBits = SignificantBits(maxval);
    }
    // A map of no pixels is no image.
    if (!ok || width <= 0 || height <= 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // Binary samples take 1 or 2 bytes each (a bitmap 1 bit), text samples at least one
    // character: a header that claims more samples than the data could hold is refused
    // before the image is made.
    const uint64_t samples = uint64_t(width) * uint64_t(height) * (kind == KIND_PIXMAP ? 3 : 1);
    uint64_t densest = samples;
    if (digit == 4)
        densest = (uint64_t(width) + 7) / 8 * uint64_t(height);
    else if (binary && maxvalBits > 8)
        densest = 2 * samples;
    if (!DataCanHold(stream, densest)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }

    ctx->width = width;
    ctx->height = height;
    ctx->nativeBpp = 32;
    XBitmapPixelFormat format = XBPF_UNKNOWN;
    if (kind == KIND_BITMAP)
        format = XBPF_BW;
    else if (maxvalBits == 16)
        format = kind == KIND_GREYMAP ? XBPF_GRAY16BPP : XBPF_RGB16BPP;
    else if (maxvalBits == 8)
        format = kind == KIND_GREYMAP ? XBPF_GRAY8BPP : XBPF_RGB24;
    else if (maxvalBits == 4)
        format = kind == KIND_GREYMAP ? XBPF_GRAY4BPP : XBPF_R4G4B4;
    ctx->pixelFormat = format;
    return 1;
}

bool XLibPnm::ReadBit(int* value)
{
    uint8_t c;
    if (!ReadContent(&c))
        return false;
    if (c != '0' && c != '1')
        return false;
    *value = c - '0';
    return true;
}

// One sample scaled to 8 bits.
bool XLibPnm::ReadSample(int* value)
{
    uint32_t v = 0;
    if (binary) {
        uint8_t b[2] = {};
        const int bytes = maxvalBits == 8 ? 1 : maxvalBits == 16 ? 2 : (maxvalBits + 7) / 8;
        if (bytes > 0 && !stream->Read(b, bytes))
            return false;
        v = bytes == 2 ? (uint32_t(b[0]) << 8 | b[1]) : b[0];
        if (maxvalBits != 8 && maxvalBits != 16)
            v &= (1u << maxvalBits) - 1;
    } else {
        int token = 0;
        if (!ReadToken(&token))
            return false;
        v = token < 0 ? 0 : static_cast<uint32_t>(token);
    }
    // Scaled by 255 / maxval, rounded; a sample above maxval is white.
    const uint64_t scaled = (uint64_t(v) * 255 + uint64_t(maxval) / 2) / uint64_t(maxval);
    *value = static_cast<int>(scaled > 255 ? 255 : scaled);
    return true;
}

int XLibPnm::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    if (!stream || !bits || width <= 0) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx ? ctx->progress : nullptr;

    XBitmapAutoByte row(kind == KIND_BITMAP && binary ? width / 8 + (width % 8 != 0) : 0);
    if (!row.data) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    for (int y = 0; y < height; y++) {
        uint8_t* d = bits + static_cast<size_t>(y) * stride;
        if (kind == KIND_BITMAP && binary) {
            // Every row starts with a new byte; the bits beyond the width are dropped.
            if (!stream->Read(row.data, row.count)) {
                error = XBITMAP_ERR_READ;
                return 0;
            }
            for (int x = 0; x < width; x++, d += 4) {
                const uint8_t v = ((row.data[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
                d[0] = d[1] = d[2] = v;
                d[3] = 255;
            }
            continue;
        }
        for (int x = 0; x < width; x++, d += 4) {
            int r, g, b;
            bool ok;
            if (kind == KIND_BITMAP) {
                int v = 0;
                ok = ReadBit(&v);
                r = g = b = v == 0 ? 255 : 0;
            } else if (kind == KIND_GREYMAP) {
                ok = ReadSample(&r);
                g = b = r;
            } else {
                ok = ReadSample(&r) && ReadSample(&g) && ReadSample(&b);
            }
            if (!ok) {
                error = XBITMAP_ERR_READ;
                return 0;
            }
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(r);
            d[3] = 255;
        }
    }
    return 1;
}
