// FilterBox8u: mean of a rectangular box, with sliding column sums so that the cost per
// pixel does not depend on the box size.
#include "ipp/XIpp.h"
#include "ipp/XIppCpu.h"

#include <new>
#include <vector>

namespace xipp {

Status FilterBox8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi,
                   int channels, bool keepAlpha, Size mask, Point anchor)
{
    const Status st = CheckRegion(src, srcStep, dst, dstStep, roi, channels);
    if (st != XIPP_OK)
        return st;
    if (mask.width <= 0 || mask.height <= 0 || anchor.x < 0 || anchor.y < 0 ||
        anchor.x >= mask.width || anchor.y >= mask.height)
        return XIPP_ERR_SIZE;
    const int ch = channels;
    const int outCh = (keepAlpha && ch == 4) ? 3 : ch;
    const int cols = roi.width + mask.width - 1; // source columns the boxes touch
    const uint64_t area = static_cast<uint64_t>(mask.width) * static_cast<uint64_t>(mask.height);
    // sums stay below 2^24 for areas up to 2^16: then (sum * m) >> 40 with
    // m = ceil(2^40 / area) is the exact quotient
    const bool reciprocal = area <= 65536;
    const uint64_t m = ((uint64_t(1) << 40) + area - 1) / area;
    const uint64_t half = area / 2;

    std::vector<uint32_t> colSum;
    try {
        colSum.assign(static_cast<size_t>(cols) * ch, 0);
    } catch (const std::bad_alloc&) {
        return XIPP_ERR_NO_MEMORY;
    }
    // source address of box column 0 (of output x = 0) in row r (relative to the output row)
    auto rowAt = [&](int r) {
        return src + static_cast<ptrdiff_t>(r) * srcStep - static_cast<ptrdiff_t>(anchor.x) * ch;
    };
    for (int r = -anchor.y; r < mask.height - anchor.y; ++r) {
        const uint8_t* p = rowAt(r);
        for (int i = 0; i < cols * ch; ++i)
            colSum[i] += p[i];
    }
    for (int y = 0;; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
        for (int c = 0; c < outCh; ++c) {
            uint64_t sum = 0; // up to area x 255: beyond 32 bits for huge masks
            for (int k = 0; k < mask.width; ++k)
                sum += colSum[k * ch + c];
            for (int x = 0;; ++x) {
                const uint64_t v = sum + half;
                out[x * ch + c] = static_cast<uint8_t>(reciprocal ? (v * m) >> 40 : v / area);
                if (x + 1 == roi.width)
                    break;
                sum += colSum[(x + mask.width) * ch + c];
                sum -= colSum[x * ch + c];
            }
        }
        if (y + 1 == roi.height)
            break;
        const uint8_t* leaving = rowAt(y - anchor.y);
        const uint8_t* entering = rowAt(y - anchor.y + mask.height);
        for (int i = 0; i < cols * ch; ++i)
            colSum[i] += static_cast<uint32_t>(entering[i]) - leaving[i];
    }
    return XIPP_OK;
}

} // namespace xipp
