// Portable row kernels of the resize; the reference the SIMD kernels must match.
#include "ipp/XIppResizeKernels.h"

namespace xipp {

// Computes both resize passes one value at a time: a weighted sum that starts at half the divisor,
// is shifted down and then clamped. The vertical pass combines the same column of several rows,
// the horizontal one combines pixels of one row. The column range lets SIMD kernels finish the
// columns left after their last full block.
void VerticalScalarColumns(const uint8_t* const* rows, const int16_t* w, int taps, int begin, int n,
                           int shift, int16_t* out)
{
    const int32_t round = 1 << (shift - 1);
    for (int i = begin; i < n; ++i) {
        int32_t sum = round;
        for (int k = 0; k < taps; ++k)
            sum += static_cast<int32_t>(w[k]) * rows[k][i];
        // The shift rounds towards minus infinity: with shift 8, a weighted sum of -129 plus 128
        // gives -1.
        sum >>= shift;
        if (sum > 32767)
            sum = 32767;
        else if (sum < -32768)
            sum = -32768;
        out[i] = static_cast<int16_t>(sum);
    }
}

void VerticalScalar(const uint8_t* const* rows, const int16_t* w, int taps, int n, int shift,
                    int16_t* out)
{
    VerticalScalarColumns(rows, w, taps, 0, n, shift, out);
}

void HorizontalScalar(const int16_t* in, const int* start, const int16_t* w, int taps, int dstW,
                      int ch, int shift, uint8_t* dst)
{
    const int32_t round = 1 << (shift - 1);
    for (int x = 0; x < dstW; ++x, w += taps, dst += ch) {
        const int16_t* p = in + start[x] * ch;
        for (int c = 0; c < ch; ++c) {
            int32_t sum = round;
            for (int k = 0; k < taps; ++k)
                sum += static_cast<int32_t>(w[k]) * p[k * ch + c];
            sum >>= shift;
            dst[c] = static_cast<uint8_t>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
        }
    }
}

} // namespace xipp
