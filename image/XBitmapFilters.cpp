// Filters of XBitmap that change pixels in place: the own box blur of a region, the
// negative, the strong sharpen; and, on the primitives of ipp/, the 3 x 3 sharpen, the
// box filter of the whole bitmap, the gamma correction and the quadrilateral warp.
//
// Scratch pixel memory is plain heap memory. Everything runs on the calling thread
// except the 24-bit strong sharpen, which hands row bands to the ipp worker pool and
// waits for them.
#include "image/XBitmapFilters.h"

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapGlobals.h"
#include "ipp/XIpp.h"
#include "ipp/XIppCpu.h"
#include "ipp/XIppParallel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

bool IsDepth24or32(int bpp)
{
    return bpp == 24 || bpp == 32;
}

// A heap copy of all pixel rows (stride x height bytes); null when memory is short.
uint8_t* CopyPixels(const XBitmap& bmp, XBitmapAutoByte& block)
{
    const int64_t size = int64_t(bmp.stride) * bmp.height;
    if (size <= 0 || size > XBitmap::MAX_BYTES || !block.Alloc(static_cast<int>(size)))
        return nullptr;
    memcpy(block.data, bmp.bits, static_cast<size_t>(size));
    return block.data;
}

// ---- the strong sharpen, 24 bits ----

// One interior row: bytes [3, (width - 1) * 3) of `out`, neighbours in the three source
// rows 3 bytes apart.
void Strong24RowScalar(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int begin,
                       int end, uint8_t* out)
{
    for (int i = begin; i < end; i++) {
        const int s = up[i - 3] + up[i] + up[i + 3] + mid[i - 3] + mid[i + 3] + down[i - 3] +
                      down[i] + down[i + 3];
        const int v = (2662 * mid[i] - 204 * s) >> 10;
        out[i] = static_cast<uint8_t>(v >= 255 ? 255 : (v <= 0 ? 0 : v));
    }
}

XIPP_TARGET_SSE2 void Strong24RowSse2(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                                      int begin, int end, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    // (centre, neighbour sum) pairs times (2662, -204), summed in 32 bits: the exact
    // integers of the scalar loop
    const __m128i k = _mm_set1_epi32(static_cast<int>((uint32_t(uint16_t(-204)) << 16) | 2662u));
    int i = begin;
    for (; i + 16 <= end; i += 16) {
#define XLOAD(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
        const __m128i n[8] = {XLOAD(up + i - 3),  XLOAD(up + i),      XLOAD(up + i + 3),
                              XLOAD(mid + i - 3), XLOAD(mid + i + 3), XLOAD(down + i - 3),
                              XLOAD(down + i),    XLOAD(down + i + 3)};
        const __m128i c = XLOAD(mid + i);
#undef XLOAD
        __m128i sLo = zero, sHi = zero;
        for (int t = 0; t < 8; t++) {
            sLo = _mm_add_epi16(sLo, _mm_unpacklo_epi8(n[t], zero));
            sHi = _mm_add_epi16(sHi, _mm_unpackhi_epi8(n[t], zero));
        }
        const __m128i cLo = _mm_unpacklo_epi8(c, zero), cHi = _mm_unpackhi_epi8(c, zero);
        __m128i a = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cLo, sLo), k), 10);
        __m128i b = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cLo, sLo), k), 10);
        __m128i e = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cHi, sHi), k), 10);
        __m128i f = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cHi, sHi), k), 10);
        const __m128i v = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(e, f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
    if (i < end)
        Strong24RowScalar(up, mid, down, i, end, out);
}

// Rows first..last (inclusive) of the interior.
void Strong24Rows(const uint8_t* src, uint8_t* dst, int stride, int width, int first, int last,
                  bool simd)
{
    const int end = (width - 1) * 3;
    for (int y = first; y <= last; y++) {
        const uint8_t* mid = src + size_t(y) * stride;
        uint8_t* out = dst + size_t(y) * stride;
        if (simd)
            Strong24RowSse2(mid - stride, mid, mid + stride, 3, end, out);
        else
            Strong24RowScalar(mid - stride, mid, mid + stride, 3, end, out);
    }
}

} // namespace

void ByteSwap32(uint32_t* value)
{
    const uint32_t v = *value;
    *value = (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

int SharpenStrong24(XBitmap& bmp, int threads)
{
    if (!bmp.bits || bmp.bitsPerPixel != 24 || bmp.width < 3 || bmp.height < 3)
        return 0;
    // The pixels are read from a copy and written in place; the border lines (first and
    // last rows and columns) are never written, so they keep their values.
    XBitmapAutoByte block;
    const uint8_t* src = CopyPixels(bmp, block);
    if (!src)
        return 0;
    const int h = bmp.height;
    const int last = h - 2;
    const int t = std::max(1, std::min(threads, 4));
    const int n = h / t;
    // Bands (inclusive rows): band b of the first t - 1 starts at b * (n + 1) + 1 and
    // ends at (b + 1) * (n + 1); the last band takes the rest up to height - 2. Every
    // band is cut at height - 2.
    struct Band
    {
        int first, last;
    } bands[4];
    int next = 1;
    for (int b = 0; b < t - 1; b++) {
        bands[b].first = b * (n + 1) + 1;
        bands[b].last = std::min((b + 1) * (n + 1), last);
        next = bands[b].last + 1;
    }
    bands[t - 1].first = t == 1 ? 1 : std::max(next, (t - 1) * (n + 1) + 1);
    bands[t - 1].last = last;
    const bool simd = xipp::GetCpuLevel() >= xipp::XIPP_CPU_SSE2;
    uint8_t* dst = bmp.bits;
    const int stride = bmp.stride, width = bmp.width;
    xipp::RunTasks(t, [&](int b) {
        if (bands[b].first <= bands[b].last)
            Strong24Rows(src, dst, stride, width, bands[b].first, bands[b].last, simd);
    });
    return 1;
}

int SharpenStrong32(XBitmap& bmp)
{
    if (!bmp.bits || bmp.bitsPerPixel != 32 || bmp.width < 3 || bmp.height < 3)
        return 0;
    XBitmapAutoByte block;
    const uint8_t* src = CopyPixels(bmp, block);
    if (!src)
        return 0;
    const int stride = bmp.stride;
    for (int y = 1; y < bmp.height - 1; y++) {
        const uint8_t* mid = src + size_t(y) * stride;
        const uint8_t* up = mid - stride;
        const uint8_t* down = mid + stride;
        uint8_t* out = bmp.bits + size_t(y) * stride;
        for (int x = 1; x < bmp.width - 1; x++) {
            for (int c = 0; c < 3; c++) {
                const int i = 4 * x + c;
                const int s = up[i - 4] + up[i] + up[i + 4] + mid[i - 4] + mid[i + 4] +
                              down[i - 4] + down[i] + down[i + 4];
                // 2.6 c - 0.2 s truncated toward zero, in exact integers: (26 c - 2 s) / 10
                const int v = (26 * mid[i] - 2 * s) / 10;
                out[i] = static_cast<uint8_t>(v > 254 ? 255 : (v > 0 ? v : 0));
            }
        }
    }
    return 1;
}

int XBitmap::SharpenStrong()
{
    if (bitsPerPixel == 24)
        return SharpenStrong24(*this, XBitmapGlobals::Instance().sharpenThreads);
    if (bitsPerPixel == 32)
        return SharpenStrong32(*this);
    return 0;
}

int XBitmap::Negative()
{
    if (!bits)
        return 0;
    if (bitsPerPixel == 24) {
        for (int y = 0; y < height; y++) {
            uint8_t* p = bits + size_t(y) * stride;
            for (int i = 0; i < width * 3; i++)
                p[i] = static_cast<uint8_t>(~p[i]);
        }
    } else if (bitsPerPixel == 32) {
        for (int y = 0; y < height; y++) {
            uint8_t* p = bits + size_t(y) * stride;
            for (int x = 0; x < width; x++, p += 4) { // B, G, R inverted, alpha kept
                p[0] = static_cast<uint8_t>(~p[0]);
                p[1] = static_cast<uint8_t>(~p[1]);
                p[2] = static_cast<uint8_t>(~p[2]);
            }
        }
    }
    return 1;
}

int XBitmap::BlurRect(int size, int x, int y, int w, int h)
{
    if (size <= 1)
        return 1;
    if (!bits || !IsDepth24or32(bitsPerPixel))
        return 0;
    if (w < 0)
        w = width - x;
    if (h < 0)
        h = height - y;
    x = std::max(0, std::min(x, width - 1));
    y = std::max(0, std::min(y, height - 1));
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    if (w <= 4 || h <= 4)
        return 1;

    const int half = size / 2;
    const int bpp = bytesPerPixel;
    const int64_t tw64 = int64_t(w) + 2 * int64_t(half), th64 = int64_t(h) + 2 * int64_t(half);
    if (tw64 * th64 * bpp > XBitmap::MAX_BYTES)
        return 0;
    const int tw = static_cast<int>(tw64), th = static_cast<int>(th64);
    const size_t tstride = size_t(tw) * bpp;
    XBitmapAutoByte temp;
    if (!temp.Alloc(static_cast<int>(tstride * th)))
        return 0;
    memset(temp.data, 0, tstride * th);
    auto tp = [&](int tx, int ty) { return temp.data + size_t(ty) * tstride + size_t(tx) * bpp; };
    auto ip = [&](int ix, int iy) { return bits + size_t(iy) * stride + size_t(ix) * bpp; };

    // The border: the region's first and last columns and rows replicated, the corner
    // squares in the region's corner colours (B, G, R), then every pixel that the image
    // really has around the region copied over them.
    for (int ty = 0; ty < th; ty++) {
        const int ry = ty - half; // region row
        for (int tx = 0; tx < tw; tx++) {
            const int rx = tx - half;
            const bool inX = rx >= 0 && rx < w, inY = ry >= 0 && ry < h;
            const int ix = x + rx, iy = y + ry;
            uint8_t* d = tp(tx, ty);
            if (ix >= 0 && ix < width && iy >= 0 && iy < height) {
                memcpy(d, ip(ix, iy), bpp);
            } else if (inX || inY) {
                memcpy(
                    d,
                    ip(x + std::max(0, std::min(rx, w - 1)), y + std::max(0, std::min(ry, h - 1))),
                    bpp);
            } else {
                memcpy(d, ip(x + (rx < 0 ? 0 : w - 1), y + (ry < 0 ? 0 : h - 1)), 3);
            }
        }
    }

    // Box sums: column sums over `size` rows slide down, row sums over `size` columns
    // slide right. Each pixel is the truncated mean of the box whose top-left is half
    // a box up and left of it.
    const uint64_t area = uint64_t(size) * uint64_t(size);
    XBitmapAutoPtr<uint32_t> colSum;
    if (!colSum.Alloc(tw * bpp))
        return 0;
    for (int i = 0; i < tw * bpp; i++) {
        uint32_t s = 0;
        for (int k = 0; k < size; k++)
            s += tp(0, k)[i];
        colSum[i] = s;
    }
    for (int j = 0;; j++) {
        uint8_t* out = ip(x, y + j);
        for (int c = 0; c < bpp; c++) {
            uint64_t s = 0;
            for (int k = 0; k < size; k++)
                s += colSum[k * bpp + c];
            for (int i = 0;; i++) {
                out[i * bpp + c] = static_cast<uint8_t>(s / area);
                if (i + 1 == w)
                    break;
                s += colSum[(i + size) * bpp + c];
                s -= colSum[i * bpp + c];
            }
        }
        if (j + 1 == h)
            break;
        const uint8_t* leaving = tp(0, j);
        const uint8_t* entering = tp(0, j + size);
        for (int i = 0; i < tw * bpp; i++)
            colSum[i] += static_cast<uint32_t>(entering[i]) - leaving[i];
    }
    return 1;
}

int XBitmap::Sharpen()
{
    if (!bits || !IsDepth24or32(bitsPerPixel) || width < 3 || height < 3)
        return 0;
    XBitmapAutoByte block;
    const uint8_t* src = CopyPixels(*this, block);
    if (!src)
        return 0;
    const int ch = bytesPerPixel;
    const size_t offset = size_t(stride) + size_t(ch);
    return xipp::FilterSharpen8u(src + offset, stride, bits + offset, stride,
                                 xipp::Size{width - 2, height - 2}, ch, ch == 4) == xipp::XIPP_OK
               ? 1
               : 0;
}

int XBitmap::Blur(int size)
{
    if (size <= 1)
        return 1;
    if (!bits || !IsDepth24or32(bitsPerPixel))
        return 0;
    if (width <= 4 || height <= 4)
        return 1;
    const int half = size / 2;
    const int ch = bytesPerPixel;
    const int64_t tw = int64_t(width) + 2 * int64_t(half), th = int64_t(height) + 2 * int64_t(half);
    if (tw * th * ch > XBitmap::MAX_BYTES)
        return 0;
    // the bitmap at (half, half) of a zeroed temporary: pixels near the edges are
    // averaged with black (alpha 0)
    const size_t tstride = size_t(tw) * ch;
    XBitmapAutoByte temp;
    if (!temp.Alloc(static_cast<int>(tstride * th)))
        return 0;
    memset(temp.data, 0, tstride * th);
    for (int y = 0; y < height; y++)
        memcpy(temp.data + size_t(y + half) * tstride + size_t(half) * ch,
               bits + size_t(y) * stride, size_t(width) * ch);
    const uint8_t* src = temp.data + size_t(half) * tstride + size_t(half) * ch;
    return xipp::FilterBox8u(src, static_cast<int>(tstride), bits, stride,
                             xipp::Size{width, height}, ch, ch == 4, xipp::Size{size, size},
                             xipp::Point{half, half}) == xipp::XIPP_OK
               ? 1
               : 0;
}

int XBitmap::Gamma()
{
    if (!bits || !IsDepth24or32(bitsPerPixel))
        return 0;
    // the table maps each byte on its own, so the bitmap is its own source
    const int ch = bytesPerPixel;
    return xipp::GammaFwd8u(bits, stride, bits, stride, xipp::Size{width, height}, ch, ch == 4) ==
                   xipp::XIPP_OK
               ? 1
               : 0;
}

int XBitmap::DrawWarped(const XBitmap& src, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
                        int y3)
{
    if (!bits || !src.bits || bitsPerPixel != src.bitsPerPixel || !IsDepth24or32(bitsPerPixel))
        return 0;
    const double sw = src.width, sh = src.height;
    const double srcQuad[4][2] = {{0, 0}, {sw, 0}, {sw, sh}, {0, sh}};
    const double dstQuad[4][2] = {{double(x0), double(y0)},
                                  {double(x1), double(y1)},
                                  {double(x2), double(y2)},
                                  {double(x3), double(y3)}};
    // the result does not depend on what the warp reports (a degenerate quadrilateral
    // draws nothing)
    xipp::WarpPerspectiveQuad8u(src.bits, xipp::Size{src.width, src.height}, src.stride,
                                xipp::Rect{0, 0, src.width, src.height}, srcQuad, bits, stride,
                                xipp::Rect{0, 0, width, height}, dstQuad, bytesPerPixel,
                                xipp::XIPP_LINEAR);
    return 1;
}
