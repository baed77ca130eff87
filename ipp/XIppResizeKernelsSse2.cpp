// SSE2 row kernels of the resize. Pairs of taps are multiplied and added with one
// 16 x 16 -> 32-bit multiply-add, so the sums are exactly the scalar kernels' sums.
#include "ipp/XIppCpu.h"
#include "ipp/XIppResizeKernels.h"

#include <cstring>
#include <emmintrin.h>

namespace xipp {

// Computes the resize passes with 128-bit vectors, taking taps two at a time, which is why the tap
// count must be even. The vertical pass handles 16 columns per step and leaves the rest to the
// scalar column kernel; the horizontal pass builds one output pixel per step, its channels side by
// side in 32-bit lanes. The AVX2 horizontal kernel also calls the latter for an odd last pixel.
XIPP_TARGET_SSE2 void VerticalSse2(const uint8_t* const* rows, const int16_t* w, int taps, int n,
                                   int shift, int16_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i s0 = round, s1 = round, s2 = round, s3 = round;
        for (int k = 0; k < taps; k += 2) {
            const __m128i wp = _mm_set1_epi32(LoadWeightPair(w + k));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
            const __m128i lo = _mm_unpacklo_epi8(a, b); // a0 b0 a1 b1 ... a7 b7
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            // Zero extension keeps bytes at 0..255 as signed 16-bit values, so each lane adds a0 *
            // w[k] + b0 * w[k + 1].
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wp));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wp));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wp));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wp));
        }
        s0 = _mm_sra_epi32(s0, count);
        s1 = _mm_sra_epi32(s1, count);
        s2 = _mm_sra_epi32(s2, count);
        s3 = _mm_sra_epi32(s3, count);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(s0, s1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packs_epi32(s2, s3));
    }
    // For n = 35 the loop covers columns 0..31 and this call computes 32..34.
    VerticalScalarColumns(rows, w, taps, i, n, shift, out);
}

XIPP_TARGET_SSE2 void HorizontalSse2(const int16_t* in, const int* start, const int16_t* w,
                                     int taps, int dstW, int ch, int shift, uint8_t* dst)
{
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // Pixels must be written left to right, because a 3-channel store can touch the first byte of
    // the next pixel.
    for (int x = 0; x < dstW; ++x, w += taps, dst += ch) {
        const int16_t* p = in + start[x] * ch;
        __m128i sum = round;
        for (int k = 0; k < taps; k += 2, p += 2 * ch) {
            // Four values are loaded even for 3 channels; the fourth lane then belongs to the
            // neighbouring pixel and its result is not kept.
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + ch));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(a, b),
                                                    _mm_set1_epi32(LoadWeightPair(w + k))));
        }
        sum = _mm_sra_epi32(sum, count);
        // Saturating twice equals one clamp to 0..255: 300 ends as 255, -5 as 0, and 40000 passes
        // through 32767 to 255.
        sum = _mm_packs_epi32(sum, sum);
        sum = _mm_packus_epi16(sum, sum);
        uint32_t px = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
        // a 3-byte pixel may spill its fourth byte onto the next pixel, written next
        std::memcpy(dst, &px, (ch == 4 || x + 1 < dstW) ? 4 : 3);
    }
}

} // namespace xipp
