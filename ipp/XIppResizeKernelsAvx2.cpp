// AVX2 row kernels of the resize (chosen at run time). They compute the scalar kernels'
// integers exactly. Each kernel keeps few vectors live so that no 256-bit register is
// ever spilled: 64-bit Windows does not align the stack beyond 16 bytes.
#include "ipp/XIppCpu.h"
#include "ipp/XIppResizeKernels.h"

#include <cstring>
#include <immintrin.h>

namespace xipp {

XIPP_TARGET_AVX2 void VerticalAvx2(const uint8_t* const* rows, const int16_t* w, int taps, int n,
                                   int shift, int16_t* out)
{
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i s0 = round, s1 = round, s2 = round, s3 = round;
        for (int k = 0; k < taps; k += 2) {
            const __m256i wp = _mm256_set1_epi32(LoadWeightPair(w + k));
            const uint8_t* ra = rows[k] + i;
            const uint8_t* rb = rows[k + 1] + i;
            // zero-extended 16 bytes per half; unpack within lanes keeps the order
            // x0..3 | x8..11 and x4..7 | x12..15, which packs undo below
            __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ra)));
            __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rb)));
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wp));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wp));
            a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + 16)));
            b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + 16)));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wp));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wp));
        }
        s0 = _mm256_sra_epi32(s0, count);
        s1 = _mm256_sra_epi32(s1, count);
        s2 = _mm256_sra_epi32(s2, count);
        s3 = _mm256_sra_epi32(s3, count);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packs_epi32(s0, s1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), _mm256_packs_epi32(s2, s3));
    }
    _mm256_zeroupper();
    VerticalScalarColumns(rows, w, taps, i, n, shift, out);
}

XIPP_TARGET_AVX2 void HorizontalAvx2(const int16_t* in, const int* start, const int16_t* w,
                                     int taps, int dstW, int ch, int shift, uint8_t* dst)
{
    // Two output pixels per step, one in each 128-bit lane.
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    int x = 0;
    for (; x + 2 <= dstW; x += 2, w += 2 * taps) {
        const int16_t* p0 = in + start[x] * ch;
        const int16_t* p1 = in + start[x + 1] * ch;
        const int16_t* w1 = w + taps;
        __m256i sum = round;
        for (int k = 0; k < taps; k += 2, p0 += 2 * ch, p1 += 2 * ch) {
            const __m128i a0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0));
            const __m128i b0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + ch));
            const __m128i a1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1));
            const __m128i b1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + ch));
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_unpacklo_epi16(a0, b0)), _mm_unpacklo_epi16(a1, b1), 1);
            const __m256i wp = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_set1_epi32(LoadWeightPair(w + k))),
                _mm_set1_epi32(LoadWeightPair(w1 + k)), 1);
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(v, wp));
        }
        sum = _mm256_sra_epi32(sum, count);
        __m128i r = _mm_packs_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        r = _mm_packus_epi16(r, r); // pixel x in bytes 0..3, pixel x + 1 in bytes 4..7
        uint8_t px[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(px), r);
        std::memcpy(dst, px, 4);
        dst += ch;
        std::memcpy(dst, px + 4, (ch == 4 || x + 2 < dstW) ? 4 : 3);
        dst += ch;
    }
    _mm256_zeroupper();
    if (x < dstW)
        HorizontalSse2(in, start + x, w, taps, dstW - x, ch, shift, dst);
}

} // namespace xipp
