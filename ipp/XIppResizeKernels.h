// Row kernels of the separable resize, one set per processor level. All levels compute
// exactly the same integers.
//
// Vertical pass: out[i] = (sum_k w[k] * rows[k][i] + (1 << (shift - 1))) >> shift for
// i in [0, n), saturated to int16 (shift >= 1, taps even).
// Horizontal pass: for each output pixel x and channel c,
//   dst[x * ch + c] = sat8((sum_k w[x * taps + k] * in[(start[x] + k) * ch + c]
//                           + (1 << (shift - 1))) >> shift)
// `in` must hold (start[x] + taps) * ch + 4 readable values for every x (the caller pads
// the row). Only ch bytes per output pixel are written.
#pragma once

#include <cstdint>
#include <cstring>

namespace xipp {

// Two adjacent 16-bit weights as one 32-bit lane, the operand of a 16 x 16 -> 32-bit
// multiply-add over a pair of taps.
inline int32_t LoadWeightPair(const int16_t* w)
{
    int32_t v;
    std::memcpy(&v, w, sizeof(v));
    return v;
}

using VerticalKernel = void (*)(const uint8_t* const* rows, const int16_t* w, int taps, int n,
                                int shift, int16_t* out);
using HorizontalKernel = void (*)(const int16_t* in, const int* start, const int16_t* w, int taps,
                                  int dstW, int ch, int shift, uint8_t* dst);

void VerticalScalar(const uint8_t* const* rows, const int16_t* w, int taps, int n, int shift,
                    int16_t* out);
// The vertical pass over columns [begin, n) only (the SIMD kernels' last columns).
void VerticalScalarColumns(const uint8_t* const* rows, const int16_t* w, int taps, int begin, int n,
                           int shift, int16_t* out);
void HorizontalScalar(const int16_t* in, const int* start, const int16_t* w, int taps, int dstW,
                      int ch, int shift, uint8_t* dst);

void VerticalSse2(const uint8_t* const* rows, const int16_t* w, int taps, int n, int shift,
                  int16_t* out);
void HorizontalSse2(const int16_t* in, const int* start, const int16_t* w, int taps, int dstW,
                    int ch, int shift, uint8_t* dst);

void VerticalAvx2(const uint8_t* const* rows, const int16_t* w, int taps, int n, int shift,
                  int16_t* out);
void HorizontalAvx2(const int16_t* in, const int* start, const int16_t* w, int taps, int dstW,
                    int ch, int shift, uint8_t* dst);

} // namespace xipp
