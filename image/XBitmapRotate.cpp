// Rotation and flips of XBitmap: the EXIF orientation and the user's rotation, flip and
// mirror of the image caches and the batch conversion.
#include "image/XBitmapRotate.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "ipp/XIppCpu.h"

namespace {

// Quarter turns and transposes move each source column into a destination row. Done
// pixel by pixel down whole columns, every write (or read) lands on another row: a cache
// miss per pixel on a large image. Done tile by tile, the source rows and destination
// rows of one tile stay in the cache. 64 x 64 pixels of 4 bytes are 16 KiB each side.
const int kTile = 64;

// Destination pixel (dx, dy) takes source pixel (sx, sy) with sx = dy (or W - 1 - dy when
// flipX) and sy = dx (or H - 1 - dx when flipY), for a W x H source.
template <int Bpp>
void TurnTiles(XBitmap& dst, const XBitmap& src, bool flipX, bool flipY)
{
    const int w = src.width;
    const int h = src.height;
    const ptrdiff_t srcStride = src.stride;
    // Walking along a destination row walks down (or up) a source column.
    const ptrdiff_t step = flipY ? -srcStride : srcStride;
    for (int ty = 0; ty < dst.height; ty += kTile) {
        const int yEnd = ty + kTile < dst.height ? ty + kTile : dst.height;
        for (int tx = 0; tx < dst.width; tx += kTile) {
            const int xEnd = tx + kTile < dst.width ? tx + kTile : dst.width;
            for (int dy = ty; dy < yEnd; dy++) {
                const int sx = flipX ? w - 1 - dy : dy;
                const int sy = flipY ? h - 1 - tx : tx;
                const uint8_t* s = src.bits + sy * srcStride + static_cast<ptrdiff_t>(sx) * Bpp;
                uint8_t* d = dst.bits + static_cast<ptrdiff_t>(dy) * dst.stride +
                             static_cast<ptrdiff_t>(tx) * Bpp;
                for (int dx = tx; dx < xEnd; dx++, s += step, d += Bpp)
                    memcpy(d, s, Bpp);
            }
        }
    }
}

// TurnTiles for 4-byte pixels in blocks of 4 x 4: four source rows of four pixels are
// loaded, transposed in registers and stored as four destination rows; the pixels of a
// tile's edge that fill no whole block go one by one.
XIPP_TARGET_SSE2 void TurnTiles32Sse2(XBitmap& dst, const XBitmap& src, bool flipX, bool flipY)
{
    const int w = src.width;
    const int h = src.height;
    const ptrdiff_t srcStride = src.stride;
    const ptrdiff_t step = flipY ? -srcStride : srcStride;
    // Rows that start on 16 bytes (the section itself is page-aligned) take aligned
    // stores at every block, since tiles start at multiples of 4 pixels.
    const bool aligned =
        dst.stride % 16 == 0 && (reinterpret_cast<uintptr_t>(dst.bits) & 15) == 0;
    auto pixel = [&](int dx, int dy) -> const uint8_t* {
        const int sx = flipX ? w - 1 - dy : dy;
        const int sy = flipY ? h - 1 - dx : dx;
        return src.bits + sy * srcStride + static_cast<ptrdiff_t>(sx) * 4;
    };
    for (int ty = 0; ty < dst.height; ty += kTile) {
        const int yEnd = ty + kTile < dst.height ? ty + kTile : dst.height;
        for (int tx = 0; tx < dst.width; tx += kTile) {
            const int xEnd = tx + kTile < dst.width ? tx + kTile : dst.width;
            const int xBlocks = tx + (xEnd - tx) / 4 * 4;
            int dy = ty;
            for (; dy + 4 <= yEnd; dy += 4) {
                uint8_t* d = dst.bits + static_cast<ptrdiff_t>(dy) * dst.stride;
                for (int dx = tx; dx < xBlocks; dx += 4) {
                    // Source row of destination column dx + j; its four pixels, lowest
                    // address first, are destination rows dy .. dy + 3 (reversed when
                    // flipX).
                    const uint8_t* s = pixel(dx, flipX ? dy + 3 : dy);
                    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + step));
                    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * step));
                    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * step));
                    if (flipX) {
                        r0 = _mm_shuffle_epi32(r0, 0x1B);
                        r1 = _mm_shuffle_epi32(r1, 0x1B);
                        r2 = _mm_shuffle_epi32(r2, 0x1B);
                        r3 = _mm_shuffle_epi32(r3, 0x1B);
                    }
                    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
                    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
                    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
                    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
                    __m128i* o = reinterpret_cast<__m128i*>(d + static_cast<ptrdiff_t>(dx) * 4);
                    const ptrdiff_t next = dst.stride / 16;
                    if (aligned) {
                        // The new bitmap is written once and not read here: streamed past
                        // the cache, its lines are not read in first.
                        _mm_stream_si128(o, _mm_unpacklo_epi64(t0, t1));
                        _mm_stream_si128(o + next, _mm_unpackhi_epi64(t0, t1));
                        _mm_stream_si128(o + 2 * next, _mm_unpacklo_epi64(t2, t3));
                        _mm_stream_si128(o + 3 * next, _mm_unpackhi_epi64(t2, t3));
                    } else {
                        uint8_t* b = reinterpret_cast<uint8_t*>(o);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm_unpacklo_epi64(t0, t1));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + dst.stride),
                                         _mm_unpackhi_epi64(t0, t1));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 2 * dst.stride),
                                         _mm_unpacklo_epi64(t2, t3));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 3 * dst.stride),
                                         _mm_unpackhi_epi64(t2, t3));
                    }
                }
                for (int i = 0; i < 4; i++)
                    for (int dx = xBlocks; dx < xEnd; dx++)
                        memcpy(dst.bits + static_cast<ptrdiff_t>(dy + i) * dst.stride + dx * 4,
                               pixel(dx, dy + i), 4);
            }
            for (; dy < yEnd; dy++)
                for (int dx = tx; dx < xEnd; dx++)
                    memcpy(dst.bits + static_cast<ptrdiff_t>(dy) * dst.stride + dx * 4,
                           pixel(dx, dy), 4);
        }
    }
    _mm_sfence(); // the streamed stores are seen before the bitmap is used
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
    if (Bpp == 4 && kind != 2 && xipp::GetCpuLevel() >= xipp::XIPP_CPU_SSE2) {
        TurnTiles32Sse2(dst, src, kind == 1 || kind == 4, kind == 0 || kind == 4);
        return;
    }
    switch (kind) {
    case 0:
        TurnTiles<Bpp>(dst, src, false, true);
        break;
    case 1:
        TurnTiles<Bpp>(dst, src, true, false);
        break;
    case 2:
        HalfTurn<Bpp>(dst, src);
        break;
    case 3:
        TurnTiles<Bpp>(dst, src, false, false);
        break;
    case 4:
        TurnTiles<Bpp>(dst, src, true, true);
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
    if (!rotated.Create(quarter ? bmp.height : bmp.width, quarter ? bmp.width : bmp.height,
                        bmp.bitsPerPixel)) {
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
