#include "image/codecs/XLibTga.h"

#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

// Offsets in the 18-byte header.
enum
{
    TGA_ID_LENGTH = 0,
    TGA_MAP_TYPE = 1,
    TGA_IMAGE_TYPE = 2,
    TGA_MAP_FIRST = 3,
    TGA_MAP_LENGTH = 5,
    TGA_MAP_ENTRY_BITS = 7,
    TGA_WIDTH = 12,
    TGA_HEIGHT = 14,
    TGA_DEPTH = 16,
    TGA_DESCRIPTOR = 17,
};

const int kHeaderSize = 18;

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool IsDepth(int depth)
{
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// Greyscale of 16 bits: a grey byte followed by an alpha byte.
bool IsGreyAlpha(const uint8_t* header)
{
    const int type = header[TGA_IMAGE_TYPE];
    return (type == 3 || type == 11) && header[TGA_DEPTH] == 16;
}

// The colour of one stored pixel value of the depth into px (B, G, R). Greyscale images
// look their first byte up in the grey ramp (at 16 bits the grey byte, followed by the
// alpha byte that Decode takes).
void PixelColor(const uint8_t* value, int depth, bool grey, const uint8_t* table, uint8_t* px)
{
    if (grey) {
        memcpy(px, table + 3 * value[0], 3);
        return;
    }
    switch (depth) {
    case 8:
        memcpy(px, table + 3 * value[0], 3);
        break;
    case 15:
    case 16: {
        const uint32_t v = Get16(value);
        px[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        px[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
        px[2] = static_cast<uint8_t>((v >> 7) & 0xF8);
        break;
    }
    default: // 24 and 32: B, G, R; a fourth byte is not used
        memcpy(px, value, 3);
        break;
    }
}

const XBitmapCodecEntry kTgaEntry = {CreateTgaDecoder, nullptr, XBFT_TGA};

} // namespace

XBitmapDecoder* CreateTgaDecoder()
{
    return new XLibTga();
}

void RegisterTgaCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kTgaEntry);
}

XLibTga::XLibTga() : error(0), progress(nullptr), bytesPerPixel(0)
{
    memset(header, 0, sizeof(header));
}

XLibTga::~XLibTga() {}

void XLibTga::Close() {}

int XLibTga::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    bytesPerPixel = 0;
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream || !stream->Read(header, kHeaderSize) || Get16(header + TGA_WIDTH) == 0 ||
        Get16(header + TGA_HEIGHT) == 0 || !IsDepth(header[TGA_DEPTH]) ||
        Get16(header + TGA_MAP_LENGTH) > 256) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // The image ID field.
    stream->Seek(header[TGA_ID_LENGTH], XBITMAP_SEEK_CURRENT);
    // A raw pixel takes its value's bytes, a run packet of up to 128 pixels a header byte
    // and one value: a header that claims more pixels than the data could ever hold is
    // refused before the image is made.
    const uint64_t pixels = uint64_t(Get16(header + TGA_WIDTH)) * Get16(header + TGA_HEIGHT);
    const uint64_t valueBytes = (header[TGA_DEPTH] + 7) / 8;
    const bool rle = header[TGA_IMAGE_TYPE] >= 9;
    if (!DataCanHold(stream, rle ? (pixels + 127) / 128 * (1 + valueBytes) : pixels * valueBytes)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    if (header[TGA_DEPTH] == 32 || IsGreyAlpha(header)) {
        ctx->nativeBpp = 32;
        bytesPerPixel = 4;
    } else {
        ctx->nativeBpp = 24;
        bytesPerPixel = 3;
    }
    ctx->width = Get16(header + TGA_WIDTH);
    ctx->height = Get16(header + TGA_HEIGHT);
    return 1;
}

// Reads the colour map into the 256-entry table (B, G, R). Entries of 24 and 32 bits
// are B, G, R (a fourth byte is not used), entries of 15 and 16 bits the 5-5-5 form of
// the pixels; maps of other entry sizes are skipped, their entries staying black, so
// that the pixels are read from where they start. 0 or the error.
int XLibTga::ReadColorMap(XBitmapStream* stream, uint8_t table[256 * 3])
{
    const int first = Get16(header + TGA_MAP_FIRST);
    const int length = Get16(header + TGA_MAP_LENGTH);
    const int entryBits = header[TGA_MAP_ENTRY_BITS];
    if (first + length > 256)
        return XBITMAP_ERR_BAD_HEADER;
    if (length == 0)
        return 0;
    const int entryBytes = (entryBits + 7) / 8;
    if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
        return stream->Skip(length * entryBytes) ? 0 : XBITMAP_ERR_READ;
    uint8_t raw[4 * 256];
    if (!stream->Read(raw, length * entryBytes))
        return XBITMAP_ERR_READ;
    for (int i = 0; i < length; i++)
        PixelColor(raw + entryBytes * i, entryBits == 15 ? 16 : entryBits, false, nullptr,
                   table + 3 * (first + i));
    return 0;
}

int XLibTga::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int askedBytesPerPixel)
{
    if (askedBytesPerPixel != bytesPerPixel) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx->progress;

    const int type = header[TGA_IMAGE_TYPE];
    bool rle;
    if (type >= 1 && type <= 3)
        rle = false;
    else if (type >= 9 && type <= 11)
        rle = true;
    else {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }

    uint8_t table[256 * 3] = {};
    if (header[TGA_MAP_TYPE] == 1) {
        const int mapError = ReadColorMap(stream, table);
        if (mapError) {
            error = mapError;
            return 0;
        }
    }
    const bool grey = type == 3 || type == 11;
    if (grey) {
        for (int i = 0; i < 256; i++)
            table[3 * i] = table[3 * i + 1] = table[3 * i + 2] = static_cast<uint8_t>(i);
    }

    const int width = Get16(header + TGA_WIDTH);
    const int height = Get16(header + TGA_HEIGHT);
    const int depth = header[TGA_DEPTH];
    const int valueBytes = (depth + 7) / 8;
    const bool topDown = (header[TGA_DESCRIPTOR] & 0x20) != 0;
    const bool greyAlpha = IsGreyAlpha(header);
    const int bpp = bytesPerPixel;

    XBitmapAutoByte row(width * valueBytes);
    if (!row.data) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }

    // Run-length state, carried from row to row: a packet cut at a row's end goes on
    // in the next row.
    int pending = 0;         // pixels left in the current packet
    bool pendingRun = false; // the packet repeats one value
    uint8_t runValue[4] = {};

    for (int i = 0; i < height; i++) {
        uint8_t* d = bits + static_cast<size_t>(topDown ? i : height - 1 - i) * stride;
        if (!rle) {
            // Uncompressed data that ends early is not an error: the rest stays as it is.
            if (!stream->Read(row.data, width * valueBytes))
                return 1;
            for (int x = 0; x < width; x++, d += bpp) {
                const uint8_t* value = row.data + x * valueBytes;
                PixelColor(value, depth, grey, table, d);
                if (bpp == 4)
                    d[3] = greyAlpha ? value[1] : 255;
            }
            continue;
        }
        for (int x = 0; x < width; x++, d += bpp) {
            if (pending == 0) {
                uint8_t h;
                if (!stream->Read(&h, 1)) {
                    error = XBITMAP_ERR_READ;
                    return 0;
                }
                pendingRun = (h & 0x80) != 0;
                pending = (h & 0x7F) + 1;
                if (pendingRun && !stream->Read(runValue, valueBytes)) {
                    error = XBITMAP_ERR_READ;
                    return 0;
                }
            }
            uint8_t literal[4];
            const uint8_t* value = runValue;
            if (!pendingRun) {
                if (!stream->Read(literal, valueBytes)) {
                    error = XBITMAP_ERR_READ;
                    return 0;
                }
                value = literal;
            }
            pending--;
            PixelColor(value, depth, grey, table, d);
            if (bpp == 4)
                d[3] = greyAlpha ? value[1] : 255;
        }
    }
    return 1;
}
