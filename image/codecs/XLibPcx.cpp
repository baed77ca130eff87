#include "image/codecs/XLibPcx.h"

#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

// Offsets in the 128-byte header.
enum
{
    PCX_ENCODING = 2,
    PCX_BITS = 3,
    PCX_XMIN = 4,
    PCX_YMIN = 6,
    PCX_XMAX = 8,
    PCX_YMAX = 10,
    PCX_PALETTE16 = 16,
    PCX_PLANES = 65,
    PCX_BYTES_PER_LINE = 66,
};

const int kHeaderSize = 128;
const int kReadAhead = 2048;
// The marker byte and the 256-entry palette at the end of a 256-colour file.
const int kTrailerSize = 1 + 768;

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Bytes of the stream through a read-ahead block. The end of the data is taken once,
// so that reading costs no system call per byte; once the data has ended, Next hands out
// zero bytes and exhausted() tells the decoder to stop reading.
class ByteSource
{
public:
    ByteSource(XBitmapStream* stream, uint8_t* buffer)
        : m_stream(stream), m_buffer(buffer), m_left(BytesLeft(stream))
    {
    }

    bool exhausted() const { return m_pos >= m_fill && m_left <= 0; }

    uint8_t Next()
    {
        if (m_pos >= m_fill && !Refill())
            return 0;
        return m_buffer[m_pos++];
    }

    // Up to n bytes straight from the stream into dst; the rest of dst is zero.
    void ReadRaw(uint8_t* dst, int n)
    {
        const int got = ReadAvailable(dst, n);
        if (got < n)
            memset(dst + got, 0, static_cast<size_t>(n - got));
    }

private:
    bool Refill()
    {
        m_pos = 0;
        m_fill = ReadAvailable(m_buffer, kReadAhead);
        return m_fill > 0;
    }

    // Reads min(n, bytes left in the stream); the number read. A failed read ends the
    // data.
    int ReadAvailable(uint8_t* dst, int n)
    {
        if (m_left <= 0)
            return 0;
        const int want = n < m_left ? n : static_cast<int>(m_left);
        if (!m_stream->Read(dst, want)) {
            m_left = 0;
            return 0;
        }
        m_left -= want;
        return want;
    }

    XBitmapStream* m_stream;
    uint8_t* m_buffer;
    int64_t m_left; // bytes of the stream not yet read
    int m_pos = 0;
    int m_fill = 0;
};

const XBitmapCodecEntry kPcxEntry = {CreatePcxDecoder, nullptr, XBFT_PCX};

} // namespace

XBitmapDecoder* CreatePcxDecoder()
{
    return new XLibPcx();
}

void RegisterPcxCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kPcxEntry);
}

XLibPcx::XLibPcx() : error(0), progress(nullptr), stream(nullptr)
{
    memset(header, 0, sizeof(header));
}

XLibPcx::~XLibPcx() {}

void XLibPcx::Close()
{
    stream = nullptr;
}

int XLibPcx::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    XBitmapStream* s = ctx ? ctx->stream : nullptr;
    if (!s || !s->Read(header, kHeaderSize)) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const int width = Get16(header + PCX_XMAX) - Get16(header + PCX_XMIN) + 1;
    const int height = Get16(header + PCX_YMAX) - Get16(header + PCX_YMIN) + 1;
    if (width <= 0 || height <= 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // Every scan line takes at least one byte of data per 256 bytes of its planes (a
    // run code covers at most 256), a raw one all of them: a header that claims more
    // lines than the data could ever fill is refused before the image is made.
    const uint64_t lineBytes = uint64_t(Get16(header + PCX_BYTES_PER_LINE)) * header[PCX_PLANES];
    const uint64_t densest =
        uint64_t(height) * (header[PCX_ENCODING] == 1 ? (lineBytes + 255) / 256 : lineBytes);
    if (!DataCanHold(s, densest)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    ctx->width = width;
    ctx->height = height;
    ctx->nativeBpp = 24;
    ctx->anyDepth = 1;
    return 1;
}

int XLibPcx::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    if (!ctx || !ctx->stream || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx->progress;
    stream = ctx->stream;

    const int planes = header[PCX_PLANES];
    const int bitsPerPixel = header[PCX_BITS];
    const int bytesPerLine = Get16(header + PCX_BYTES_PER_LINE);
    const int width = Get16(header + PCX_XMAX) - Get16(header + PCX_XMIN) + 1;
    const int height = Get16(header + PCX_YMAX) - Get16(header + PCX_YMIN) + 1;
    if (width <= 0 || height <= 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }

    enum
    {
        MONO,
        PLANAR16,
        INDEXED256,
        RGB24
    } layout;
    if (planes == 1 && bitsPerPixel == 1)
        layout = MONO;
    else if (planes == 4 && bitsPerPixel == 1)
        layout = PLANAR16;
    else if (planes == 1 && bitsPerPixel == 8)
        layout = INDEXED256;
    else if (planes == 3 && bitsPerPixel == 8)
        layout = RGB24;
    else {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }
    // Each plane's line must hold a row's pixels.
    const int needed = bitsPerPixel == 8 ? width : (width + 7) / 8;
    if (bytesPerLine < needed) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }

    // Palette as R, G, B.
    uint8_t palette[256 * 3] = {};
    bool usePalette = true;
    switch (planes * bitsPerPixel) {
    case 1:
        memset(palette + 3, 255, 3);
        break;
    case 4:
        memcpy(palette, header + PCX_PALETTE16, 48);
        break;
    case 8: {
        usePalette = false;
        const int size = stream->GetSize();
        uint8_t marker = 0;
        if (size >= kHeaderSize + kTrailerSize) {
            stream->Seek(-kTrailerSize, XBITMAP_SEEK_END);
            if (stream->Read(&marker, 1) && marker == 12 && stream->Read(palette, 768))
                usePalette = true;
        }
        stream->Seek(kHeaderSize, XBITMAP_SEEK_BEGIN);
        break;
    }
    default:
        break;
    }

    const int lineBytes = bytesPerLine * planes;
    XBitmapAutoByte line(lineBytes);
    XBitmapAutoByte readAhead(kReadAhead);
    if (!line.data || !readAhead.data) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    ByteSource source(stream, readAhead.data);
    const bool rle = header[PCX_ENCODING] == 1;
    bool lineCleared = false;

    for (int y = 0; y < height; y++) {
        // One scan line of every plane; a run never goes on into the next line. Once the
        // data has ended, the remaining rows are built from a line of zeros, cleared once.
        if (source.exhausted()) {
            if (!lineCleared) {
                memset(line.data, 0, static_cast<size_t>(lineBytes));
                lineCleared = true;
            }
        } else if (rle) {
            int n = 0;
            while (n < lineBytes) {
                if (source.exhausted()) {
                    memset(line.data + n, 0, static_cast<size_t>(lineBytes - n));
                    break;
                }
                uint8_t b = source.Next();
                int count = 1;
                if ((b & 0xC0) == 0xC0) {
                    count = b & 0x3F;
                    if (count == 0)
                        count = 256; // the 8-bit counter wraps
                    b = source.Next();
                }
                const int take = count < lineBytes - n ? count : lineBytes - n;
                memset(line.data + n, b, static_cast<size_t>(take));
                n += take;
            }
        } else {
            source.ReadRaw(line.data, lineBytes);
        }

        uint8_t* d = bits + static_cast<size_t>(y) * stride;
        const uint8_t* l = line.data;
        for (int x = 0; x < width; x++, d += bytesPerPixel) {
            switch (layout) {
            case MONO: {
                const uint8_t v = ((l[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                d[0] = d[1] = d[2] = v;
                break;
            }
            case PLANAR16: {
                int index = 0;
                for (int p = 0; p < 4; p++)
                    index |= ((l[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                d[0] = palette[3 * index + 2];
                d[1] = palette[3 * index + 1];
                d[2] = palette[3 * index];
                break;
            }
            case INDEXED256:
                if (usePalette) {
                    d[0] = palette[3 * l[x] + 2];
                    d[1] = palette[3 * l[x] + 1];
                    d[2] = palette[3 * l[x]];
                } else {
                    d[0] = d[1] = d[2] = l[x];
                }
                break;
            case RGB24:
                d[0] = l[2 * bytesPerLine + x];
                d[1] = l[bytesPerLine + x];
                d[2] = l[x];
                break;
            }
            if (bytesPerPixel == 4)
                d[3] = 255;
        }
    }
    return 1;
}
