// Rotation and flips of XBitmap: the EXIF orientation and the user's rotation, flip and
// mirror of the image caches and the batch conversion.
#include "image/XBitmapRotate.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "ipp/XIppCpu.h"
#include "ipp/XIppParallel.h"

namespace {

// Quarter turns and transposes move each source column into a destination row. Done
// pixel by pixel down whole columns, every write (or read) lands on another row: a cache
// miss per pixel on a large image. Done tile by tile, the source rows and destination
// rows of one tile stay in the cache: 128 x 128 pixels of 4 bytes are 64 KiB each side,
// and each visit to a source row reads 512 bytes of it (on a 24 MP image, 64 x 64 tiles
// were about a quarter slower: twice the visits, each a page-table walk).
const int kTile = 128;

// Turns destination rows [y0, y1): destination pixel (dx, dy) takes source pixel (sx, sy)
// with sx = dy (or W - 1 - dy when FlipX) and sy = dx (or H - 1 - dx when FlipY), for a
// W x H source. Tile by tile, in
// blocks of 4 x 4 pixels: block(s, step, o) turns the block whose destination rows start
// at o (rows dst.stride apart) and whose four source runs start at s, s + step, s + 2 *
// step and s + 3 * step (each run four pixels side by side, lowest address first; run j
// feeds destination column j, its pixel i destination row i, or row 3 - i when FlipX).
// The pixels of a tile's edge that fill no whole block go one by one.
// (Always inlined: its callers give it the processor features their blocks use.)
template <int Bpp, bool FlipX, bool FlipY, typename Block>
inline __attribute__((always_inline)) void TurnTiles(XBitmap& dst, const XBitmap& src, int y0,
                                                     int y1, Block block)
{
    const int w = src.width;
    const int h = src.height;
    const ptrdiff_t srcStride = src.stride;
    const ptrdiff_t dstStride = dst.stride;
    // Walking along a destination row walks down (or up) a source column.
    const ptrdiff_t step = FlipY ? -srcStride : srcStride;
    auto pixel = [&](int dx, int dy) -> const uint8_t* {
        const int sx = FlipX ? w - 1 - dy : dy;
        const int sy = FlipY ? h - 1 - dx : dx;
        return src.bits + sy * srcStride + static_cast<ptrdiff_t>(sx) * Bpp;
    };
    for (int ty = y0; ty < y1; ty += kTile) {
        const int yEnd = ty + kTile < y1 ? ty + kTile : y1;
        for (int tx = 0; tx < dst.width; tx += kTile) {
            const int xEnd = tx + kTile < dst.width ? tx + kTile : dst.width;
            const int xBlocks = tx + (xEnd - tx) / 4 * 4;
            int dy = ty;
            for (; dy + 4 <= yEnd; dy += 4) {
                uint8_t* d = dst.bits + static_cast<ptrdiff_t>(dy) * dstStride;
                const uint8_t* s = pixel(tx, FlipX ? dy + 3 : dy);
                for (int dx = tx; dx < xBlocks; dx += 4, s += 4 * step)
                    block(s, step, d + static_cast<ptrdiff_t>(dx) * Bpp);
                for (int i = 0; i < 4; i++)
                    for (int dx = xBlocks; dx < xEnd; dx++)
                        memcpy(d + i * dstStride + static_cast<ptrdiff_t>(dx) * Bpp,
                               pixel(dx, dy + i), Bpp);
            }
            for (; dy < yEnd; dy++)
                for (int dx = tx; dx < xEnd; dx++)
                    memcpy(dst.bits + static_cast<ptrdiff_t>(dy) * dstStride +
                               static_cast<ptrdiff_t>(dx) * Bpp,
                           pixel(dx, dy), Bpp);
        }
    }
}

// A block of any depth, pixel by pixel (processors without the vector kernels below).
template <int Bpp, bool FlipX> struct PlainBlock
{
    ptrdiff_t dstStride;
    void operator()(const uint8_t* s, ptrdiff_t step, uint8_t* o) const
    {
        for (int j = 0; j < 4; j++, s += step)
            for (int i = 0; i < 4; i++)
                memcpy(o + (FlipX ? 3 - i : i) * dstStride + j * Bpp, s + i * Bpp, Bpp);
    }
};

// A block of 4-byte pixels: four source runs loaded, transposed in registers and stored
// as four destination rows.
template <bool FlipX> struct Block32Sse2
{
    ptrdiff_t dstStride;
    // Destination rows that start on 16 bytes (the section itself is page-aligned) take
    // aligned stores at every block, since tiles start at multiples of 4 pixels.
    bool aligned;
    XIPP_TARGET_SSE2 void operator()(const uint8_t* s, ptrdiff_t step, uint8_t* o) const
    {
        __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + step));
        __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * step));
        __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * step));
        if (FlipX) {
            r0 = _mm_shuffle_epi32(r0, 0x1B);
            r1 = _mm_shuffle_epi32(r1, 0x1B);
            r2 = _mm_shuffle_epi32(r2, 0x1B);
            r3 = _mm_shuffle_epi32(r3, 0x1B);
        }
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
        const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
        const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
        const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
        __m128i* d0 = reinterpret_cast<__m128i*>(o);
        __m128i* d1 = reinterpret_cast<__m128i*>(o + dstStride);
        __m128i* d2 = reinterpret_cast<__m128i*>(o + 2 * dstStride);
        __m128i* d3 = reinterpret_cast<__m128i*>(o + 3 * dstStride);
        if (aligned) {
            // The new bitmap is written once and not read here: streamed past the
            // cache, its lines are not read in first.
            _mm_stream_si128(d0, _mm_unpacklo_epi64(t0, t1));
            _mm_stream_si128(d1, _mm_unpackhi_epi64(t0, t1));
            _mm_stream_si128(d2, _mm_unpacklo_epi64(t2, t3));
            _mm_stream_si128(d3, _mm_unpackhi_epi64(t2, t3));
        } else {
            _mm_storeu_si128(d0, _mm_unpacklo_epi64(t0, t1));
            _mm_storeu_si128(d1, _mm_unpackhi_epi64(t0, t1));
            _mm_storeu_si128(d2, _mm_unpacklo_epi64(t2, t3));
            _mm_storeu_si128(d3, _mm_unpackhi_epi64(t2, t3));
        }
    }
};

// A block of 3-byte pixels: each source run is 12 bytes, read with one 8-byte and one
// 4-byte load (never a byte past them, so the last pixel of a bitmap is read safely) and
// spread to one dword a pixel; the dwords are transposed, and each destination row is
// packed back to 12 bytes and written with one 8-byte and one 4-byte store.
template <bool FlipX> struct Block24Ssse3
{
    ptrdiff_t dstStride;
    XIPP_TARGET_SSSE3 static __m128i Run(const uint8_t* s)
    {
        // 12 bytes to 4 dwords (in reverse order when FlipX)
        const __m128i spread =
            FlipX ? _mm_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1)
                  : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        uint32_t tail;
        memcpy(&tail, s + 8, 4);
        const __m128i bytes =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                               _mm_cvtsi32_si128(static_cast<int>(tail)));
        return _mm_shuffle_epi8(bytes, spread);
    }
    XIPP_TARGET_SSSE3 static void Put(uint8_t* o, __m128i row)
    {
        const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m128i bytes = _mm_shuffle_epi8(row, pack);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
        const uint32_t tail = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        memcpy(o + 8, &tail, 4);
    }
    XIPP_TARGET_SSSE3 void operator()(const uint8_t* s, ptrdiff_t step, uint8_t* o) const
    {
        const __m128i r0 = Run(s), r1 = Run(s + step), r2 = Run(s + 2 * step),
                      r3 = Run(s + 3 * step);
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
        const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
        const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
        const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
        Put(o, _mm_unpacklo_epi64(t0, t1));
        Put(o + dstStride, _mm_unpackhi_epi64(t0, t1));
        Put(o + 2 * dstStride, _mm_unpacklo_epi64(t2, t3));
        Put(o + 3 * dstStride, _mm_unpackhi_epi64(t2, t3));
    }
};

template <bool FlipX, bool FlipY>
XIPP_TARGET_SSE2 void Turn32Sse2(XBitmap& dst, const XBitmap& src, int y0, int y1)
{
    const bool aligned =
        dst.stride % 16 == 0 && (reinterpret_cast<uintptr_t>(dst.bits) & 15) == 0;
    TurnTiles<4, FlipX, FlipY>(dst, src, y0, y1, Block32Sse2<FlipX>{dst.stride, aligned});
    _mm_sfence(); // the streamed stores are seen before the bitmap is used
}

template <bool FlipX, bool FlipY>
XIPP_TARGET_SSSE3 void Turn24Ssse3(XBitmap& dst, const XBitmap& src, int y0, int y1)
{
    TurnTiles<3, FlipX, FlipY>(dst, src, y0, y1, Block24Ssse3<FlipX>{dst.stride});
}

// The quarter turn or transpose of one depth with the best block this processor has, in
// bands of destination rows on the worker pool when the bitmap is large enough to pay for
// waking it (each band reads its own source columns and writes its own rows).
template <int Bpp, bool FlipX, bool FlipY> void Turn(XBitmap& dst, const XBitmap& src)
{
    const int level = xipp::GetCpuLevel();
    const int threads = xipp::ChooseThreadCount(
        0, static_cast<int64_t>(dst.stride) * dst.height, dst.height / kTile);
    xipp::RunRowBands(dst.height, threads, [&](int y0, int y1) {
        if (Bpp == 4 && level >= xipp::XIPP_CPU_SSE2)
            Turn32Sse2<FlipX, FlipY>(dst, src, y0, y1);
        else if (Bpp == 3 && level >= xipp::XIPP_CPU_AVX2) // (every AVX2 processor has SSSE3)
            Turn24Ssse3<FlipX, FlipY>(dst, src, y0, y1);
        else
            TurnTiles<Bpp, FlipX, FlipY>(dst, src, y0, y1, PlainBlock<Bpp, FlipX>{dst.stride});
    });
}

template <int Bpp> void HalfTurn(XBitmap& dst, const XBitmap& src)
{
    const int w = src.width;
    for (int y = 0; y < src.height; y++) {
        const uint8_t* s = src.bits + static_cast<ptrdiff_t>(src.height - 1 - y) * src.stride +
                           static_cast<ptrdiff_t>(w - 1) * Bpp;
        uint8_t* d = dst.bits + static_cast<ptrdiff_t>(y) * dst.stride;
        for (int x = 0; x < w; x++, s -= Bpp, d += Bpp)
            memcpy(d, s, Bpp);
    }
}

template <int Bpp> void RotateBitsAt(XBitmap& dst, const XBitmap& src, int kind)
{
    switch (kind) {
    case 0:
        Turn<Bpp, false, true>(dst, src);
        break;
    case 1:
        Turn<Bpp, true, false>(dst, src);
        break;
    case 2:
        HalfTurn<Bpp>(dst, src);
        break;
    case 3:
        Turn<Bpp, false, false>(dst, src);
        break;
    case 4:
        Turn<Bpp, true, true>(dst, src);
        break;
    default:
        break;
    }
}

// XBitmap::Rotate for kinds 0 to 4 (see RotateBits).
int RotateKind(XBitmap& bmp, int kind)
{
    if ((bmp.bitsPerPixel != 24 && bmp.bitsPerPixel != 32) || kind < 0 || kind > 4) {
        bmp.error = XBITMAP_ERR_BAD_ORIENTATION;
        return 0;
    }
    const bool quarter = kind != 2;
    XBitmap rotated;
    // Every pixel is written below: a pooled block need not be cleared first.
    if (!rotated.CreateUncleared(quarter ? bmp.height : bmp.width,
                                 quarter ? bmp.width : bmp.height, bmp.bitsPerPixel)) {
        // The bitmap keeps its pixels.
        bmp.error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    // rotated takes the old pixels and everything that describes them; this bitmap
    // takes the new pixels and the old properties back.
    bmp.Swap(rotated, true);
    bmp.CopyProperties(rotated);
    if (quarter)
        std::swap(bmp.originalWidth, bmp.originalHeight);
    RotateBits(bmp, rotated, kind);
    return 1; // rotated frees the old pixels, its DC and its name
}

} // namespace

void RotateBits(XBitmap& dst, const XBitmap& src, int kind)
{
    if (src.bytesPerPixel == 4)
        RotateBitsAt<4>(dst, src, kind);
    else if (src.bytesPerPixel == 3)
        RotateBitsAt<3>(dst, src, kind);
}

int XBitmap::Rotate(int kind)
{
    if (kind < 0 || kind > 2) {
        error = XBITMAP_ERR_BAD_ORIENTATION;
        return 0;
    }
    return RotateKind(*this, kind);
}

int TransposeBitmap(XBitmap* bitmap, bool transverse)
{
    return bitmap ? RotateKind(*bitmap, transverse ? 4 : 3) : 0;
}

int XBitmap::FlipVertical()
{
    if (!bits || height < 2)
        return 1;
    XBitmapAutoByte row(stride);
    if (!row.data)
        return 0;
    for (int i = 0; i < height / 2; i++) {
        uint8_t* a = bits + static_cast<size_t>(i) * stride;
        uint8_t* b = bits + static_cast<size_t>(height - 1 - i) * stride;
        memcpy(row.data, a, stride);
        memcpy(a, b, stride);
        memcpy(b, row.data, stride);
    }
    return 1;
}

int XBitmap::MirrorHorizontal()
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return 0;
    XBitmapAutoByte row(stride);
    if (!row.data)
        return 0;
    const int bpp = bytesPerPixel;
    for (int y = 0; y < height; y++) {
        uint8_t* line = bits + static_cast<size_t>(y) * stride;
        memcpy(row.data, line, stride);
        for (int x = 0; x < width; x++)
            memcpy(line + static_cast<size_t>(x) * bpp,
                   row.data + static_cast<size_t>(width - 1 - x) * bpp, bpp);
    }
    return 1;
}
