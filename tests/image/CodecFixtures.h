// Builders of the JPEG and PNG files the codec tests decode, made at test time: JPEGs
// through libjpeg (any colour space, progressive, extra markers), PNGs chunk by chunk
// (so that animated files, broken sequences and odd chunks can be written), and a
// decoder run over a byte block without the registry.
#pragma once

#include <windows.h>

#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "tests/foundation/ScratchFolder.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/ImageTestSupport.h"

namespace codectest {

using imagetest::Bytes;
using imagetest::Pixel;
using imagetest::ReadWholeFile;

// ---- JPEG ----

struct JpegSpec
{
    int width = 16;
    int height = 16;
    int components = 3;               // of the input rows
    J_COLOR_SPACE input = JCS_RGB;    // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    J_COLOR_SPACE stored = JCS_YCbCr; // the file's colour space
    bool progressive = false;
    int quality = 90;
    // Markers written before the frame header, in this order: {code, payload}.
    std::vector<std::pair<int, Bytes>> markers;
    // Fills one input row (width * components bytes).
    std::function<void(int y, uint8_t* row)> fill;
};

inline Bytes MakeJpeg(const JpegSpec& spec)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = spec.width;
    c.image_height = spec.height;
    c.input_components = spec.components;
    c.in_color_space = spec.input;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, spec.stored);
    jpeg_set_quality(&c, spec.quality, TRUE);
    if (spec.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    for (const auto& m : spec.markers)
        jpeg_write_marker(&c, m.first, m.second.data(), static_cast<unsigned>(m.second.size()));
    std::vector<uint8_t> row(static_cast<size_t>(spec.width) * spec.components);
    while (c.next_scanline < c.image_height) {
        if (spec.fill)
            spec.fill(static_cast<int>(c.next_scanline), row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + outSize);
    free(out);
    return bytes;
}

// The APP2 payloads of an ICC profile split into pieces of at most pieceSize bytes.
inline std::vector<Bytes> IccPieces(const Bytes& profile, size_t pieceSize)
{
    std::vector<Bytes> pieces;
    const size_t count = (profile.size() + pieceSize - 1) / pieceSize;
    for (size_t i = 0; i < count; i++) {
        Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        p.push_back(static_cast<uint8_t>(i + 1));
        p.push_back(static_cast<uint8_t>(count));
        const size_t start = i * pieceSize;
        const size_t end = std::min(profile.size(), start + pieceSize);
        p.insert(p.end(), profile.begin() + start, profile.begin() + end);
        pieces.push_back(p);
    }
    return pieces;
}

// An EXIF APP1 payload (little-endian TIFF) with an orientation in IFD0 and, when
// colorSpace is not 0, an EXIF IFD holding that colour space.
inline Bytes MakeExif(int orientation, int colorSpace = 0)
{
    Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const int entries = colorSpace ? 2 : 1;
    put16(entries);
    put16(0x0112); // Orientation, SHORT, 1
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    if (colorSpace) {
        const uint32_t exifIfd = 8 + 2 + entries * 12 + 4;
        put16(0x8769); // EXIF IFD pointer, LONG
        put16(4);
        put32(1);
        put32(exifIfd);
    }
    put32(0); // no IFD1
    if (colorSpace) {
        put16(1);
        put16(0xA001); // ColorSpace, SHORT
        put16(3);
        put32(1);
        put16(colorSpace);
        put16(0);
        put32(0);
    }
    return b;
}

// ---- PNG, chunk by chunk ----

inline void Put32BE(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 24));
    b.push_back(static_cast<uint8_t>(v >> 16));
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

inline void Put16BE(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

class PngWriter
{
public:
    PngWriter() { bytes = {137, 80, 78, 71, 13, 10, 26, 10}; }

    void Chunk(const char* type, const Bytes& data, bool badCrc = false)
    {
        Put32BE(bytes, static_cast<uint32_t>(data.size()));
        const size_t start = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        uint32_t crc = static_cast<uint32_t>(
            crc32(0, bytes.data() + start, static_cast<uInt>(data.size() + 4)));
        Put32BE(bytes, badCrc ? crc ^ 1 : crc);
    }
    void Ihdr(int w, int h, int depth, int colorType, int interlace = 0)
    {
        Bytes d;
        Put32BE(d, w);
        Put32BE(d, h);
        d.push_back(static_cast<uint8_t>(depth));
        d.push_back(static_cast<uint8_t>(colorType));
        d.push_back(0);
        d.push_back(0);
        d.push_back(static_cast<uint8_t>(interlace));
        Chunk("IHDR", d);
    }
    void Actl(uint32_t frames, uint32_t plays)
    {
        Bytes d;
        Put32BE(d, frames);
        Put32BE(d, plays);
        Chunk("acTL", d);
    }
    void Fctl(uint32_t seq, uint32_t w, uint32_t h, uint32_t x, uint32_t y, int num, int den,
              int dispose, int blend)
    {
        Bytes d;
        Put32BE(d, seq);
        Put32BE(d, w);
        Put32BE(d, h);
        Put32BE(d, x);
        Put32BE(d, y);
        Put16BE(d, num);
        Put16BE(d, den);
        d.push_back(static_cast<uint8_t>(dispose));
        d.push_back(static_cast<uint8_t>(blend));
        Chunk("fcTL", d);
    }
    void Idat(const Bytes& zdata) { Chunk("IDAT", zdata); }
    // One frame's data in one fdAT chunk, or split into two (seq and seq + 1).
    void Fdat(uint32_t seq, const Bytes& zdata, bool badCrc = false)
    {
        Bytes d;
        Put32BE(d, seq);
        d.insert(d.end(), zdata.begin(), zdata.end());
        Chunk("fdAT", d, badCrc);
    }
    void End() { Chunk("IEND", {}); }

    Bytes bytes;
};

// zlib data of rows that use no filter: each row gets a leading 0.
inline Bytes Deflate(const std::vector<Bytes>& rows)
{
    Bytes raw;
    for (const Bytes& r : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), r.begin(), r.end());
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes z(size);
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(size);
    return z;
}

// The same for a large image, made row by row so that the whole image is never held:
// makeRow fills row y (its size is the row's bytes).
inline Bytes DeflateRows(int height, size_t rowBytes,
                         const std::function<void(int y, Bytes& row)>& makeRow)
{
    z_stream z = {};
    if (deflateInit(&z, 6) != Z_OK)
        return Bytes();
    Bytes out, row(rowBytes + 1), chunk(1 << 16);
    for (int y = 0; y <= height; y++) {
        const bool last = y == height;
        if (!last) {
            Bytes pixels(rowBytes);
            makeRow(y, pixels);
            row[0] = 0;
            std::copy(pixels.begin(), pixels.end(), row.begin() + 1);
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(row.size());
        }
        int code;
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            code = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (last ? code != Z_STREAM_END : z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Rows of w x h RGBA8 pixels of one colour (R, G, B, A).
inline std::vector<Bytes> SolidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    Bytes row(static_cast<size_t>(w) * 4);
    for (int x = 0; x < w; x++) {
        row[x * 4] = r;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = b;
        row[x * 4 + 3] = a;
    }
    return std::vector<Bytes>(h, row);
}

// ---- decoding a byte block ----

// Owns a memory stream over a copy of the bytes and a context pointing at it.
struct MemoryLoad
{
    explicit MemoryLoad(const Bytes& b)
        : copy(b), stream(copy.data(), static_cast<int>(copy.size()))
    {
        imagetest::KeepSeed(b, nullptr);
        ctx.stream = &stream;
    }
    Bytes copy;
    XBitmapMemoryStream stream;
    XBitmapLoadContext ctx;
};

// Records the progress reports of a load and asks to stop at the first row at or past
// stopRow.
class RowRecorder : public XBitmapProgress
{
public:
    explicit RowRecorder(int stop) : stopRow(stop) {}
    void OnProgress(int row, int rowCount, int* cancel) override
    {
        rows.push_back(row);
        count = rowCount;
        if (row >= stopRow)
            *cancel = 1;
    }
    int stopRow;
    int count = 0;
    std::vector<int> rows;
};

// The file through the loader of the page cache, asked to stop at the first report at or
// past stopRow: it fails with the cancel and keeps no frame.
inline void ExpectCancelledPageLoad(const Bytes& file, int stopRow)
{
    RowRecorder stop(stopRow);
    MemoryLoad load(file);
    load.ctx.progress = &stop;
    XAnimBitmap anim;
    EXPECT_EQ(anim.Load(&load.ctx), 0);
    EXPECT_EQ(anim.error, XBITMAP_ERR_CANCELLED);
    EXPECT_EQ(anim.GetFrameCount(), 0u);
}

// Reads the header and decodes into a new bitmap of bpp bits, 0 meaning the decoder's
// own depth (ctx.denom honoured).
inline int DecodeWith(XBitmapDecoder& dec, XBitmapLoadContext& ctx, XBitmap& bmp, int bpp)
{
    if (!dec.ReadHeader(&ctx))
        return 0;
    if (bpp == 0)
        bpp = ctx.nativeBpp;
    const int d = ctx.denom > 0 ? ctx.denom : 1;
    const int w = ctx.canScale ? (ctx.width + d - 1) / d : ctx.width;
    const int h = ctx.canScale ? (ctx.height + d - 1) / d : ctx.height;
    if (!bmp.Create(w, h, bpp))
        return 0;
    return dec.Decode(&ctx, bmp.bits, bmp.stride, bmp.padding, bpp / 8);
}

inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s < 32; s += 8) {
        const int d = static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// The repository's data\cmyk.icc as a Windows path.
inline std::wstring CmykProfilePath()
{
    return WinePath(PN_SOURCE_DIR "/data/cmyk.icc");
}

} // namespace codectest
