// FilterSharpen8u: the fixed 3 x 3 sharpening kernel 1/8 x [-1 -1 -1; -1 16 -1; -1 -1 -1].
#include "ipp/XIpp.h"
#include "ipp/XIppCpu.h"

#include <emmintrin.h>

namespace xipp {

namespace {

// One row of n bytes (interleaved channels); neighbours are `ch` bytes apart.
void SharpenRowScalar(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int ch, int n,
                      uint8_t* out, bool keepAlpha)
{
    // Reads from i - ch to i + ch in all three rows, so each row must be readable for one pixel
    // before its start and one behind its n bytes.
    for (int i = 0; i < n; ++i) {
        // Skipped bytes keep what `out` already held; alpha is not copied from the source. The
        // test counts from a pixel start, so i = 0 must be a first channel.
        if (keepAlpha && (i & 3) == 3)
            continue;
        int s = up[i - ch] + up[i] + up[i + ch] + mid[i - ch] + mid[i + ch] + down[i - ch] +
                down[i] + down[i + ch];
        // Adding 4 before the shift rounds to nearest. A flat area of 100 gives (1600 - 800 + 4)
        // >> 3 = 100 and stays unchanged; the extremes are -255 and 510, hence the clamp.
        int v = (16 * mid[i] - s + 4) >> 3;
        out[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

XIPP_TARGET_SSE2 void SharpenRowSse2(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                                     int ch, int n, uint8_t* out, bool keepAlpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i four = _mm_set1_epi16(4);
    // bytes of `out` to keep: every fourth (alpha) when keepAlpha
    const __m128i keep = keepAlpha ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : zero;
    int i = 0;
#define load(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
    for (; i + 16 <= n; i += 16) {
        __m128i c = load(mid + i);
        __m128i nb[8] = {load(up + i - ch),  load(up + i),       load(up + i + ch),
                         load(mid + i - ch), load(mid + i + ch), load(down + i - ch),
                         load(down + i),     load(down + i + ch)};
        // 16-bit lanes suffice: the neighbours sum to at most 8 * 255 = 2040 and the centre term
        // to 16 * 255 = 4080.
        __m128i sLo = zero, sHi = zero;
        for (int k = 0; k < 8; ++k) {
            sLo = _mm_add_epi16(sLo, _mm_unpacklo_epi8(nb[k], zero));
            sHi = _mm_add_epi16(sHi, _mm_unpackhi_epi8(nb[k], zero));
        }
        __m128i cLo = _mm_slli_epi16(_mm_unpacklo_epi8(c, zero), 4);
        __m128i cHi = _mm_slli_epi16(_mm_unpackhi_epi8(c, zero), 4);
        __m128i vLo = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(cLo, sLo), four), 3);
        __m128i vHi = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(cHi, sHi), four), 3);
        // Unsigned saturation does the clamp to 0..255 of the scalar code.
        __m128i v = _mm_packus_epi16(vLo, vHi);
        __m128i old = load(out + i);
        v = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#undef load
    // The remaining bytes, fewer than 16, go through the scalar code. Here i is a multiple of 16,
    // so the alpha position is still every fourth byte.
    if (i < n)
        SharpenRowScalar(up + i, mid + i, down + i, ch, n - i, out + i, keepAlpha);
}

} // namespace

// `src` points at the first pixel of the region, and a border of one pixel around the region must
// be readable.
Status FilterSharpen8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi,
                       int channels, bool keepAlpha)
{
    const Status st = CheckRegion(src, srcStep, dst, dstStep, roi, channels);
    if (st != XIPP_OK)
        return st;
    // With three channels every fourth byte is a colour value, so the flag must not take effect
    // there.
    keepAlpha = keepAlpha && channels == 4;
    const int n = roi.width * channels;
    const bool simd = GetCpuLevel() >= XIPP_CPU_SSE2;
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* mid = src + static_cast<ptrdiff_t>(y) * srcStep;
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
        if (simd)
            SharpenRowSse2(mid - srcStep, mid, mid + srcStep, channels, n, out, keepAlpha);
        else
            SharpenRowScalar(mid - srcStep, mid, mid + srcStep, channels, n, out, keepAlpha);
    }
    return XIPP_OK;
}

} // namespace xipp
