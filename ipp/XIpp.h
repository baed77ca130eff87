// Our own image primitives: resize in five interpolations, the 3x3 sharpen, a box
// filter, the forward gamma correction and the quadrilateral warp, on 8-bit images of
// 3 channels (B, G, R) or 4 channels (B, G, R, A) whose rows are `step` bytes apart.
//
// The functions are plain C++ over raw buffers and depend on nothing else of the
// program. They may be called from any thread at the same time; each call owns only
// its own scratch memory. The resize may split its rows over worker threads and
// returns when all of them have finished.
//
// Conventions shared by every function:
// - An image argument is the address of its first pixel, its step (bytes from one row
//   to the next, at least width x channels) and its size. Source and destination must
//   not overlap unless a function says otherwise.
// - `keepAlpha` (4 channels only) leaves the destination's fourth byte untouched, the
//   behaviour of the classic "AC4" entry points; otherwise all channels are processed.
// - Results are a Status: XIPP_OK, or a negative code and nothing written.
#pragma once

#include <cstdint>

namespace xipp {

enum Status
{
    XIPP_OK = 0,
    XIPP_ERR_NULL_PTR = -1,      // an image address is null
    XIPP_ERR_SIZE = -2,          // a width or height of 0 or less, or an empty region
    XIPP_ERR_STEP = -3,          // a step smaller than a row of pixels
    XIPP_ERR_CHANNELS = -4,      // channels other than 3 or 4
    XIPP_ERR_INTERPOLATION = -5, // an interpolation this function does not know
    XIPP_ERR_NOT_SUPPORTED = -6, // e.g. super-sampling asked to enlarge
    XIPP_ERR_NO_MEMORY = -7,     // scratch memory could not be had
    XIPP_ERR_QUAD = -8,          // a degenerate quadrilateral
};

// Interpolations of Resize8u; the values are those of the classic library so that
// stored or passed codes keep their meaning.
enum Interpolation
{
    XIPP_NEAREST = 1, // the source pixel whose centre is nearest
    XIPP_LINEAR = 2,  // 2 x 2 taps
    XIPP_CUBIC = 6,   // 4 x 4 taps, cubic B-spline (B = 1, C = 0): smooth, not interpolating
    XIPP_SUPER = 8,   // exact area average; reductions only
    XIPP_LANCZOS = 16 // 6 x 6 taps, Lanczos with 3 lobes, weights normalised to 1
};

struct Size
{
    int width;
    int height;
};

struct Point
{
    int x;
    int y;
};

struct Rect
{
    int x;
    int y;
    int width;
    int height;
};

// ---------------------------------------------------------------------------------------
// Resize

// Scales the whole source image to the whole destination image.
//
// Destination pixel (i, j) samples the source at
//   x = (i + 0.5) x srcWidth / dstWidth - 0.5,  y likewise,
// so that pixel centres line up. Filters read the source with its edge pixels
// replicated beyond its border. Results are rounded to the nearest integer and
// saturated to 0..255. The filter is separable (vertical pass, then horizontal pass)
// with integer weights; the filter does not widen for reductions (no antialiasing):
// strong reductions should use XIPP_SUPER, which averages the exact area that each
// destination pixel covers and fails with XIPP_ERR_NOT_SUPPORTED when either
// destination side is larger than the source's.
//
// threads: 1 runs on the calling thread only; 0 lets the function choose (see
// SetMaxThreads; small images run on the calling thread); n > 1 uses at most n threads.
Status Resize8u(const uint8_t* src, int srcStep, Size srcSize, uint8_t* dst, int dstStep,
                Size dstSize, int channels, Interpolation interpolation, int threads = 0);

// ---------------------------------------------------------------------------------------
// Filters

// 3 x 3 sharpening: out = (16 x centre - sum of the eight neighbours) / 8, rounded to
// the nearest (halves up) and saturated. `src` addresses the region's first pixel and
// its neighbours are read around the region (one pixel on each side must exist).
Status FilterSharpen8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi,
                       int channels, bool keepAlpha);

// Box filter: each output pixel is the mean of the mask-sized box whose top-left is
// (x - anchor.x, y - anchor.y) in source coordinates, rounded to the nearest (halves up).
// `src` addresses the source pixel under the region's first output pixel; the box
// is read around it, so the caller provides the border (the filter invents nothing).
Status FilterBox8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi,
                   int channels, bool keepAlpha, Size mask, Point anchor);

// Forward gamma correction with the ITU-R BT.709 transfer function
// (4.5 x below 0.018, 1.099 x^0.45 - 0.099 above) through a 256-entry table:
// v -> 255 x f(v / 255) rounded to the nearest, an exact half to the even neighbour.
// Source and destination may be the same image (in place).
Status GammaFwd8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi,
                  int channels, bool keepAlpha);
// The table GammaFwd8u applies (256 entries, built once, read-only).
const uint8_t* GetGammaFwdTable();

// ---------------------------------------------------------------------------------------
// Quadrilateral warp

// Perspective warp that maps the source quadrilateral srcQuad onto the destination
// quadrilateral dstQuad (corners in pixel-edge coordinates: the corners of a whole
// w x h image are (0, 0), (w, 0), (w, h), (0, h)). Each destination pixel of dstRoi
// whose centre maps into srcRoi is written, interpolated from srcRoi (edges replicated)
// with XIPP_LINEAR or XIPP_NEAREST; the other pixels stay untouched.
Status WarpPerspectiveQuad8u(const uint8_t* src, Size srcSize, int srcStep, Rect srcRoi,
                             const double srcQuad[4][2], uint8_t* dst, int dstStep, Rect dstRoi,
                             const double dstQuad[4][2], int channels, Interpolation interpolation);

// ---------------------------------------------------------------------------------------
// Processor and thread control (process-wide; safe to call from any thread)

enum CpuLevel
{
    XIPP_CPU_SCALAR = 0,
    XIPP_CPU_SSE2 = 1,
    XIPP_CPU_AVX2 = 2,
};

// The best level this processor supports.
CpuLevel GetSupportedCpuLevel();
// The level the functions use: the supported one unless lowered with SetCpuLevel.
CpuLevel GetCpuLevel();
// Lowers (or restores) the level used; a level above the supported one is clamped.
// Every level gives bit-identical results; this exists for tests and measurements.
void SetCpuLevel(CpuLevel level);

// Upper bound of the threads a resize with threads = 0 uses; 0 (the default) means the
// processor count.
void SetMaxThreads(int count);
int GetMaxThreads();

} // namespace xipp
