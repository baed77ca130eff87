// Resize8u: nearest-neighbour copy, or the separable two-pass filter over precomputed
// integer weights (vertical pass into a 16-bit row with 6 fraction bits, then the
// horizontal pass into the destination row), with the output rows split into bands
// on worker threads.
#include "ipp/XIpp.h"
#include "ipp/XIppCpu.h"
#include "ipp/XIppParallel.h"
#include "ipp/XIppResizeKernels.h"
#include "ipp/XIppResizeTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace xipp {

namespace {

// Validates a pair of images, then produces the destination either by copying the nearest source
// pixels or by filtering. In the filter path the vertical weight table comes first, because its
// absolute weight sum bounds the values fed to the horizontal pass and so decides the precision of
// the horizontal table. Each output row is computed from source rows alone, through a one-row
// intermediate buffer, so bands of rows share just read-only tables and an out-of-memory flag.
// Allocation failures become status codes inside the band body, since the pool forbids it to
// throw.
const int kFractionBits = 6; // of the values between the two passes

// Sizes are tested before steps, so the step test compares against a positive row length: 10
// pixels of 3 channels need a step of at least 30. Negative steps are therefore rejected.
Status CheckImages(const uint8_t* src, int srcStep, Size srcSize, const uint8_t* dst, int dstStep,
                   Size dstSize, int channels)
{
    if (!src || !dst)
        return XIPP_ERR_NULL_PTR;
    if (srcSize.width <= 0 || srcSize.height <= 0 || dstSize.width <= 0 || dstSize.height <= 0)
        return XIPP_ERR_SIZE;
    if (channels != 3 && channels != 4)
        return XIPP_ERR_CHANNELS;
    if (srcStep < srcSize.width * channels || dstStep < dstSize.width * channels)
        return XIPP_ERR_STEP;
    return XIPP_OK;
}

// Source index of the nearest pixel centre: floor((d + 0.5) * srcLen / dstLen).
int NearestIndex(int d, int srcLen, int dstLen)
{
    // Doubling both sides keeps the half-pixel offset in integers. Reducing 4 pixels to 2 gives 1
    // * 4 / 4 = 1 and 3 * 4 / 4 = 3. The 64-bit product avoids int overflow for long axes.
    int64_t v = (2 * static_cast<int64_t>(d) + 1) * srcLen / (2 * static_cast<int64_t>(dstLen));
    return static_cast<int>(std::min<int64_t>(v, srcLen - 1));
}

Status ResizeNearest(const uint8_t* src, int srcStep, Size srcSize, uint8_t* dst, int dstStep,
                     Size dstSize, int ch, int threads)
{
    // Both maps are filled before the bands start and only read afterwards, so the threads need no
    // lock. xOffset holds byte offsets, yIndex holds row numbers.
    std::vector<int> xOffset, yIndex;
    try {
        xOffset.resize(dstSize.width);
        yIndex.resize(dstSize.height);
    } catch (const std::bad_alloc&) {
        return XIPP_ERR_NO_MEMORY;
    }
    for (int x = 0; x < dstSize.width; ++x)
        xOffset[x] = NearestIndex(x, srcSize.width, dstSize.width) * ch;
    for (int y = 0; y < dstSize.height; ++y)
        yIndex[y] = NearestIndex(y, srcSize.height, dstSize.height);

    int n = ChooseThreadCount(
        threads, static_cast<int64_t>(dstSize.width) * dstSize.height * ch / 4, dstSize.height);
    RunRowBands(dstSize.height, n, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src + static_cast<ptrdiff_t>(yIndex[y]) * srcStep;
            uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
            if (ch == 4) {
                for (int x = 0; x < dstSize.width; ++x)
                    std::memcpy(d + 4 * x, s + xOffset[x], 4);
            } else {
                for (int x = 0; x < dstSize.width; ++x) {
                    const uint8_t* p = s + xOffset[x];
                    d[3 * x] = p[0];
                    d[3 * x + 1] = p[1];
                    d[3 * x + 2] = p[2];
                }
            }
        }
    });
    return XIPP_OK;
}

} // namespace

Status Resize8u(const uint8_t* src, int srcStep, Size srcSize, uint8_t* dst, int dstStep,
                Size dstSize, int channels, Interpolation interpolation, int threads)
{
    Status st = CheckImages(src, srcStep, srcSize, dst, dstStep, dstSize, channels);
    if (st != XIPP_OK)
        return st;
    const int ch = channels;
    switch (interpolation) {
    case XIPP_NEAREST:
        return ResizeNearest(src, srcStep, srcSize, dst, dstStep, dstSize, ch, threads);
    case XIPP_LINEAR:
    case XIPP_CUBIC:
    case XIPP_LANCZOS:
        break;
    case XIPP_SUPER:
        // Enlarging either axis is refused here because the table builder would reject it with a
        // null result, which the code below reports as lack of memory.
        if (dstSize.width > srcSize.width || dstSize.height > srcSize.height)
            return XIPP_ERR_NOT_SUPPORTED;
        break;
    default:
        return XIPP_ERR_INTERPOLATION;
    }

    // Source bytes bound the vertical input at 255. Holding the shared pointer keeps the table
    // alive even if other calls push it out of the cache meanwhile.
    std::shared_ptr<const ResizeAxis> vertTable =
        GetResizeAxis(srcSize.height, dstSize.height, interpolation, 255);
    if (!vertTable)
        return XIPP_ERR_NO_MEMORY;
    const ResizeAxis& vert = *vertTable;
    // bound of the values between the passes, in units of 1 / 64
    int mid = static_cast<int>(std::ceil(255.0 * (1 << kFractionBits) * vert.absSum)) + 1;
    // Weights with an absolute sum of 1 give 255 * 64 + 1 = 16321; negative lobes raise this. The
    // vertical kernels saturate to int16, so no magnitude can exceed 32768.
    mid = std::min(mid, 32768);
    std::shared_ptr<const ResizeAxis> horzTable =
        GetResizeAxis(srcSize.width, dstSize.width, interpolation, mid);
    if (!horzTable)
        return XIPP_ERR_NO_MEMORY;
    const ResizeAxis& horz = *horzTable;
    // The table has at least 7 bits, so this shift is at least 1, as the rounding term requires.
    // With 14 bits in both tables and a single full weight, a byte of 200 becomes 200 * 16384 >> 8
    // = 12800, and then 12800 * 16384 >> 20 = 200.
    const int vShift = vert.bits - kFractionBits;
    const int hShift = horz.bits + kFractionBits;

    VerticalKernel vk = VerticalScalar;
    HorizontalKernel hk = HorizontalScalar;
    switch (GetCpuLevel()) {
    case XIPP_CPU_AVX2:
        vk = VerticalAvx2;
        hk = HorizontalAvx2;
        break;
    case XIPP_CPU_SSE2:
        vk = VerticalSse2;
        hk = HorizontalSse2;
        break;
    default:
        break;
    }

    const int rowValues = srcSize.width * ch;
    // the horizontal kernels read up to one window past the last pixel plus 4 values
    const size_t midLen = static_cast<size_t>(srcSize.width + horz.taps + 2) * ch + 8;
    const int64_t work = static_cast<int64_t>(dstSize.height) * rowValues * vert.taps +
                         static_cast<int64_t>(dstSize.height) * dstSize.width * ch * horz.taps;
    const int nThreads = ChooseThreadCount(threads, work, dstSize.height);

    std::atomic<bool> outOfMemory{false};
    RunRowBands(dstSize.height, nThreads, [&](int y0, int y1) {
        // Bands run concurrently, so each owns its scratch row and row pointers. If the second
        // allocation fails the first is released, and the other bands still finish, so the
        // destination may be partly written when the error is returned.
        int16_t* midRow = nullptr;
        const uint8_t** rows = nullptr;
        try {
            midRow = new int16_t[midLen];
            rows = new const uint8_t*[vert.taps];
        } catch (const std::bad_alloc&) {
            delete[] midRow;
            outOfMemory = true;
            return;
        }
        // The vertical pass writes just the first rowValues entries; the zeroed tail is what the
        // horizontal kernels load for taps or spare lanes past the last pixel.
        std::fill(midRow, midRow + midLen, static_cast<int16_t>(0));
        for (int y = y0; y < y1; ++y) {
            const int s = vert.start[y];
            for (int k = 0; k < vert.taps; ++k) {
                int r = std::min(s + k, srcSize.height - 1); // zero-weight taps may pass the end
                rows[k] = src + static_cast<ptrdiff_t>(r) * srcStep;
            }
            vk(rows, &vert.weights[static_cast<size_t>(y) * vert.taps], vert.taps, rowValues,
               vShift, midRow);
            hk(midRow, horz.start.data(), horz.weights.data(), horz.taps, dstSize.width, ch, hShift,
               dst + static_cast<ptrdiff_t>(y) * dstStep);
        }
        delete[] rows;
        delete[] midRow;
    });
    return outOfMemory.load() ? XIPP_ERR_NO_MEMORY : XIPP_OK;
}

} // namespace xipp
