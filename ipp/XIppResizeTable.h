// Precomputed integer filter weights of one axis of a resize.
#pragma once

#include "ipp/XIpp.h"

#include <memory>
#include <vector>

namespace xipp {

// For every output position d along one axis: the first source index start[d] and
// `taps` integer weights (weights[d * taps + k] for source index start[d] + k) that
// sum to exactly 1 << bits. `taps` is even so that SIMD kernels can take them in
// pairs; trailing weights may be 0 and may then name indices at or beyond srcLen
// (never below 0). Indices outside the source were folded onto the edge pixels
// (edge replication) before quantisation.
struct ResizeAxis
{
    int taps = 0;
    int bits = 0;
    std::vector<int> start;
    std::vector<int16_t> weights;
    // Largest sum of absolute weights of one output, relative to 1 << bits (1 when no
    // weight is negative).
    double absSum = 1.0;
};

// Builds the table; false for an unknown interpolation, an enlarging super-sampling
// or exhausted memory. `inputBound` is the largest magnitude of the pass's input
// values: 255 for the vertical pass (8-bit input), the bound of the vertical pass's
// output (value x 64) for the horizontal one. The precision is chosen so that every
// 32-bit sum of the kernels stays in range.
bool BuildResizeAxis(ResizeAxis& axis, int srcLen, int dstLen, Interpolation interpolation,
                     int inputBound);

// The same table through a small process-wide cache of recent tables (page after page
// is usually scaled between the same sizes). Null when the table cannot be built.
// Safe to call from any thread; the table is immutable once returned.
std::shared_ptr<const ResizeAxis> GetResizeAxis(int srcLen, int dstLen, Interpolation interpolation,
                                                int inputBound);

} // namespace xipp
