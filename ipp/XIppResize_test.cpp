// Tests of Resize8u: a double-precision model written independently of the library,
// exact small cases, invariants (constants, ramps, mirror symmetry), argument checks,
// and bit-identical results across processor levels and thread counts.
#include "ipp/XIpp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace xipp;

namespace {

// An 8-bit image with a padded step and guard bytes after every row.
struct Image
{
    // Bytes from one row to the next: w * ch + kPad, so 37 pixels of 3 channels give 118. With 4
    // channels the step is odd, so successive rows start at differently aligned addresses.
    int w = 0, h = 0, ch = 0, step = 0;
    std::vector<uint8_t> data;
    static const int kPad = 7;
    static const uint8_t kGuard = 0xA5;

    Image(int w_, int h_, int ch_) : w(w_), h(h_), ch(ch_), step(w_ * ch_ + kPad)
    {
        // Pixels start out as the guard value too, so a channel that a test never sets still has
        // defined content.
        data.assign(static_cast<size_t>(step) * h, kGuard);
    }
    uint8_t* Row(int y) { return &data[static_cast<size_t>(y) * step]; }
    const uint8_t* Row(int y) const { return &data[static_cast<size_t>(y) * step]; }
    uint8_t& At(int x, int y, int c) { return Row(y)[x * ch + c]; }
    uint8_t At(int x, int y, int c) const { return Row(y)[x * ch + c]; }
    Size GetSize() const { return Size{w, h}; }
    // Scans the kPad bytes behind every row. The buffer holds h full steps, so the last row has
    // its padding as well.
    bool GuardsIntact() const
    {
        for (int y = 0; y < h; ++y)
            for (int i = w * ch; i < step; ++i)
                if (Row(y)[i] != kGuard)
                    return false;
        return true;
    }
    // The same seed gives the same bytes on each run, because the output sequence of std::mt19937
    // is fixed by the standard. The padding is left alone so that GuardsIntact still holds.
    void FillRandom(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * ch; ++i)
                Row(y)[i] = static_cast<uint8_t>(rng() & 0xFF);
    }
    // Random blocks with hard edges plus smooth areas: rings and overshoot get exercised.
    void FillMixed(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < ch; ++c) {
                    int v;
                    // Row 0, channel 0 shows all three cases: x = 0..4 is a gradient starting at
                    // 0, x = 5..7 is 255, and x = 8 and 9 are random values below 40. The step
                    // from 255 to a dark pixel between x = 7 and 8 is what makes a filter with
                    // negative weights overshoot.
                    if (((x / 5) + (y / 3)) % 3 == 0)
                        v = ((x * 7 + y * 3 + c * 50) % 256);
                    else if (((x / 4) ^ (y / 4)) & 1)
                        v = 255;
                    else
                        v = static_cast<int>(rng() % 40);
                    At(x, y, c) = static_cast<uint8_t>(v);
                }
    }
};

// Only src.ch is passed on, so both images must be created with the same channel count.
Status Resize(const Image& src, Image& dst, Interpolation mode, int threads = 1)
{
    return Resize8u(src.Row(0), src.step, src.GetSize(), dst.Row(0), dst.step, dst.GetSize(),
                    src.ch, mode, threads);
}

// ---- independent double-precision model --------------------------------------------

const double kPi = 3.14159265358979323846;

// Weight of a source pixel at distance t, measured in source pixels. It is zero from distance 1
// (linear), 2 (cubic) or 3 (Lanczos) on. Nearest and super-sampling have no kernel here and get 0;
// ModelWeights handles super-sampling before it would call this.
double ModelKernel(Interpolation mode, double t)
{
    t = std::fabs(t);
    switch (mode) {
    case XIPP_LINEAR:
        return t < 1 ? 1 - t : 0;
    case XIPP_CUBIC: // B-spline: B = 1, C = 0 in the Mitchell-Netravali family
    {
        // With these constants the two pieces become (3t^3 - 6t^2 + 4) / 6 and (-t^3 + 6t^2 - 12t
        // + 8) / 6. They give 2/3 at t = 0, meet at 1/6 for t = 1 and reach 0 at t = 2. No weight
        // is negative, which RampsStayMonotone relies on.
        const double B = 1, C = 0;
        if (t < 1)
            return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t +
                    (6 - 2 * B)) /
                   6;
        if (t < 2)
            return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t +
                    (8 * B + 24 * C)) /
                   6;
        return 0;
    }
    case XIPP_LANCZOS: {
        if (t >= 3)
            return 0;
        // The limit of sin(x) / x at 0 is 1; without the special case a sample exactly on a pixel
        // centre would compute 0 / 0.
        auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(kPi * v) / (kPi * v); };
        return sinc(t) * sinc(t / 3);
    }
    default:
        return 0;
    }
}

// Weights of output d along an axis as a dense vector over the source indices.
std::vector<double> ModelWeights(Interpolation mode, int srcLen, int dstLen, int d)
{
    std::vector<double> w(srcLen, 0.0);
    // Source pixels per output pixel: above 1 when reducing, below 1 when enlarging.
    double scale = static_cast<double>(srcLen) / dstLen;
    if (mode == XIPP_SUPER) {
        // Output d averages the source interval from d * scale to (d + 1) * scale, each pixel
        // weighted by its covered part. For 3 -> 2 the scale is 1.5, so output 0 covers all of
        // pixel 0 and half of pixel 1, giving weights 2/3 and 1/3. They sum to 1 without the
        // normalisation below.
        double lo = d * scale, hi = (d + 1) * scale;
        for (int s = 0; s < srcLen; ++s) {
            double overlap = std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s));
            if (overlap > 0)
                w[s] = overlap / scale;
        }
        return w;
    }
    // Maps pixel centre to pixel centre. For 2 -> 4 the scale is 0.5 and output 0 lands at 0.5 *
    // 0.5 - 0.5 = -0.25.
    double x = (d + 0.5) * scale - 0.5;
    double sum = 0;
    // Four pixels either way are enough for the widest kernel, whose radius is 3. The distance x -
    // i is not divided by scale, so the kernel keeps its width when reducing: a linear 50 -> 13
    // still blends at most two source pixels per axis.
    for (int i = static_cast<int>(std::floor(x)) - 4; i <= static_cast<int>(std::floor(x)) + 4;
         ++i) {
        double k = ModelKernel(mode, x - i);
        sum += k;
        // Indices outside the source add their weight to the edge pixel, hence += and not an
        // assignment. For 2 -> 4 and x = -0.25, index -1 brings 0.25 and index 0 brings 0.75, so
        // pixel 0 ends up with weight 1.
        w[std::min(std::max(i, 0), srcLen - 1)] += k;
    }
    // Sampled Lanczos weights do not add up to exactly 1, so without this division a constant area
    // would change its brightness slightly.
    for (double& v : w)
        v /= sum;
    return w;
}

// Returns the largest absolute difference between the library and the model.
int ModelDistance(const Image& src, const Image& dst, Interpolation mode)
{
    // The filter is separable, so one weight vector per output column and one per output row
    // describe the whole resize.
    std::vector<std::vector<double>> wx(dst.w), wy(dst.h);
    for (int x = 0; x < dst.w; ++x)
        wx[x] = ModelWeights(mode, src.w, dst.w, x);
    for (int y = 0; y < dst.h; ++y)
        wy[y] = ModelWeights(mode, src.h, dst.h, y);
    int worst = 0;
    // One output row after the vertical pass, still at full source width and unrounded. The
    // horizontal sum below reads from it.
    std::vector<double> col(src.w * src.ch);
    for (int y = 0; y < dst.h; ++y) {
        std::fill(col.begin(), col.end(), 0.0);
        for (int sy = 0; sy < src.h; ++sy)
            if (wy[y][sy] != 0)
                for (int i = 0; i < src.w * src.ch; ++i)
                    col[i] += wy[y][sy] * src.Row(sy)[i];
        for (int x = 0; x < dst.w; ++x)
            for (int c = 0; c < src.ch; ++c) {
                double v = 0;
                for (int sx = 0; sx < src.w; ++sx)
                    v += wx[x][sx] * col[sx * src.ch + c];
                // Clamping and rounding happen once, at the very end. Lanczos can leave the range
                // 0..255 at hard edges, so the clamp has to come before the comparison with 8-bit
                // output.
                int expect = static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v))));
                worst = std::max(worst, std::abs(expect - dst.At(x, y, c)));
            }
    }
    return worst;
}

const CpuLevel kLevels[] = {XIPP_CPU_SCALAR, XIPP_CPU_SSE2, XIPP_CPU_AVX2};
// Nearest is left out because ModelKernel returns 0 for it, and ModelWeights would then divide by
// a zero sum.
const Interpolation kFilters[] = {XIPP_LINEAR, XIPP_CUBIC, XIPP_LANCZOS, XIPP_SUPER};
const Interpolation kAllModes[] = {XIPP_NEAREST, XIPP_LINEAR, XIPP_CUBIC, XIPP_LANCZOS, XIPP_SUPER};

// Puts the highest supported level back when a test ends, also when a failed ASSERT returns early.
// Otherwise a forced level would carry over into later tests.
struct LevelGuard
{
    ~LevelGuard() { SetCpuLevel(GetSupportedCpuLevel()); }
};

// Source width and height, then destination width and height; the brace lists in the tests depend
// on this order.
struct SizeCase
{
    int sw, sh, dw, dh;
};

} // namespace

// The model and the library agree within one level for every filter, reduction and
// enlargement, odd sizes and both channel counts; the SIMD paths are all exercised.
TEST(XIppResize, MatchesDoublePrecisionModelWithinOne)
{
    LevelGuard guard;
    const SizeCase cases[] = {
        {37, 29, 16, 11}, {37, 29, 80, 61}, {64, 48, 63, 47},  {50, 40, 13, 40},
        {40, 50, 40, 17}, {9, 7, 33, 2},    {120, 90, 31, 23}, {6, 6, 35, 35},
    };
    for (CpuLevel level : kLevels) {
        SetCpuLevel(level);
        for (const SizeCase& sc : cases)
            for (int ch : {3, 4})
                for (Interpolation mode : kFilters) {
                    // Super-sampling is skipped as soon as one axis grows, since the library
                    // refuses it; RejectsBadArguments checks that refusal.
                    if (mode == XIPP_SUPER && (sc.dw > sc.sw || sc.dh > sc.sh))
                        continue;
                    Image src(sc.sw, sc.sh, ch), dst(sc.dw, sc.dh, ch);
                    src.FillMixed(sc.sw * 131 + sc.dh + ch);
                    ASSERT_EQ(XIPP_OK, Resize(src, dst, mode));
                    EXPECT_LE(ModelDistance(src, dst, mode), 1)
                        << "level " << level << " mode " << mode << " " << sc.sw << "x" << sc.sh
                        << " -> " << sc.dw << "x" << sc.dh << " ch " << ch;
                    EXPECT_TRUE(dst.GuardsIntact());
                }
    }
}

// Super-sampling with wide windows (a 50x reduction) stays exact enough.
TEST(XIppResize, StrongSuperSamplingMatchesModel)
{
    // Each output averages 50 x 50 source pixels, so a single weight is only 1/50 per axis and the
    // rounding errors of many small integer weights add up.
    Image src(1000, 700, 3), dst(20, 14, 3);
    src.FillRandom(7);
    ASSERT_EQ(XIPP_OK, Resize(src, dst, XIPP_SUPER, 0));
    EXPECT_LE(ModelDistance(src, dst, XIPP_SUPER), 1);
}

// The images are one row high, so the vertical pass has only that row to draw on and the expected
// numbers follow from the horizontal weights alone.
TEST(XIppResize, SmallExactCases)
{
    // one row of two pixels enlarged to four, linear: samples at -0.25, 0.25, 0.75, 1.25
    {
        Image src(2, 1, 3), dst(4, 1, 3);
        for (int c = 0; c < 3; ++c) {
            src.At(0, 0, c) = 0;
            src.At(1, 0, c) = 255;
        }
        ASSERT_EQ(XIPP_OK, Resize(src, dst, XIPP_LINEAR));
        // The inner samples are 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25, rounded to 64 and 191.
        // The outer ones lie beyond the pixel centres and repeat the edge pixels.
        const int expect[4] = {0, 64, 191, 255};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(expect[x], dst.At(x, 0, 1)) << x;
    }
    // nearest: 4 -> 2 takes the pixels 1 and 3; 2 -> 5 takes 0, 0, 1, 1, 1
    {
        Image src(4, 1, 4), dst(2, 1, 4);
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                src.At(x, 0, c) = static_cast<uint8_t>(10 * x + c);
        ASSERT_EQ(XIPP_OK, Resize(src, dst, XIPP_NEAREST));
        // Pixel x holds 10 * x + c, so 10 means pixel 1, channel 0 and 33 means pixel 3, channel
        // 3. A mix-up of channels would show as well.
        EXPECT_EQ(10, dst.At(0, 0, 0));
        EXPECT_EQ(33, dst.At(1, 0, 3));
        Image small(2, 1, 3), wide(5, 1, 3);
        small.At(0, 0, 0) = 1;
        small.At(1, 0, 0) = 2;
        ASSERT_EQ(XIPP_OK, Resize(small, wide, XIPP_NEAREST));
        // The output centres fall at 0.2, 0.6, 1.0, 1.4 and 1.8 in the source. The one exactly on
        // the border between the pixels belongs to the right-hand pixel.
        const int expect[5] = {1, 1, 2, 2, 2};
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(expect[x], wide.At(x, 0, 0)) << x;
    }
    // super-sampling 3 -> 2: (p0 + p1 / 2) / 1.5 and (p1 / 2 + p2) / 1.5
    {
        Image src(3, 1, 3), dst(2, 1, 3);
        const int p[3] = {30, 90, 240};
        for (int x = 0; x < 3; ++x)
            src.At(x, 0, 2) = static_cast<uint8_t>(p[x]);
        ASSERT_EQ(XIPP_OK, Resize(src, dst, XIPP_SUPER));
        EXPECT_EQ(50, dst.At(0, 0, 2));  // (30 + 45) / 1.5
        EXPECT_EQ(190, dst.At(1, 0, 2)); // (45 + 240) / 1.5
    }
}

// A constant image stays exactly constant in every mode, from tiny sources too.
TEST(XIppResize, ConstantStaysConstant)
{
    // In the 1 x 1 source every filter index folds onto the single pixel; the last case keeps the
    // size unchanged.
    const SizeCase cases[] = {
        {1, 1, 9, 7}, {2, 3, 1, 1}, {5, 4, 17, 3}, {300, 200, 71, 53}, {7, 9, 7, 9}};
    for (const SizeCase& sc : cases)
        for (int ch : {3, 4})
            for (Interpolation mode : kAllModes) {
                if (mode == XIPP_SUPER && (sc.dw > sc.sw || sc.dh > sc.sh))
                    continue;
                Image src(sc.sw, sc.sh, ch), dst(sc.dw, sc.dh, ch);
                for (int y = 0; y < sc.sh; ++y)
                    for (int x = 0; x < sc.sw; ++x)
                        for (int c = 0; c < ch; ++c)
                            src.At(x, y, c) =
                                static_cast<uint8_t>(c == 0 ? 0 : (c == 1 ? 255 : 77 + c));
                ASSERT_EQ(XIPP_OK, Resize(src, dst, mode, 0));
                for (int y = 0; y < sc.dh; ++y)
                    for (int x = 0; x < sc.dw; ++x)
                        for (int c = 0; c < ch; ++c)
                            ASSERT_EQ(src.At(0, 0, c), dst.At(x, y, c))
                                << "mode " << mode << " " << sc.sw << "x" << sc.sh << " ch " << ch;
                EXPECT_TRUE(dst.GuardsIntact());
            }
}

// Ramps stay monotone with every non-ringing filter, in both directions and sizes.
TEST(XIppResize, RampsStayMonotone)
{
    // Lanczos is missing because its negative weights overshoot next to steep changes, so its
    // output need not be monotone.
    const Interpolation modes[] = {XIPP_NEAREST, XIPP_LINEAR, XIPP_CUBIC, XIPP_SUPER};
    const SizeCase cases[] = {{64, 64, 23, 19}, {20, 16, 97, 61}};
    for (const SizeCase& sc : cases)
        for (Interpolation mode : modes) {
            if (mode == XIPP_SUPER && sc.dw > sc.sw)
                continue;
            Image src(sc.sw, sc.sh, 3), dst(sc.dw, sc.dh, 3);
            for (int y = 0; y < sc.sh; ++y)
                for (int x = 0; x < sc.sw; ++x) {
                    // Channel 0 rises along x, channel 1 along y, and channel 2 with the square of
                    // x, so its slope varies. All three run from 0 to 255.
                    src.At(x, y, 0) = static_cast<uint8_t>(x * 255 / (sc.sw - 1));
                    src.At(x, y, 1) = static_cast<uint8_t>(y * 255 / (sc.sh - 1));
                    src.At(x, y, 2) =
                        static_cast<uint8_t>((x * x) * 255 / ((sc.sw - 1) * (sc.sw - 1)));
                }
            ASSERT_EQ(XIPP_OK, Resize(src, dst, mode));
            for (int y = 0; y < sc.dh; ++y)
                for (int x = 1; x < sc.dw; ++x) {
                    // Equal neighbours are allowed, as enlarging a ramp repeats values. Channels 0
                    // and 2 are compared along a row, channel 1 down a column.
                    ASSERT_LE(dst.At(x - 1, y, 0), dst.At(x, y, 0)) << "mode " << mode;
                    ASSERT_LE(dst.At(x - 1, y, 2), dst.At(x, y, 2)) << "mode " << mode;
                }
            for (int y = 1; y < sc.dh; ++y)
                for (int x = 0; x < sc.dw; ++x)
                    ASSERT_LE(dst.At(x, y - 1, 1), dst.At(x, y, 1)) << "mode " << mode;
        }
}

// A mirror-symmetric source gives a mirror-symmetric result in every mode.
TEST(XIppResize, MirrorSymmetryIsKept)
{
    // With nearest, a centre exactly on a pixel border goes to the right and breaks the symmetry:
    // 4 -> 2 takes pixels 1 and 3, not a mirrored pair. For 40 -> 17 this happens only at the
    // middle output 8, its own mirror, and for 21 -> 50 not at all. Check this when adding sizes.
    const SizeCase cases[] = {{40, 30, 17, 13}, {21, 15, 50, 44}};
    for (const SizeCase& sc : cases)
        for (Interpolation mode : kAllModes) {
            if (mode == XIPP_SUPER && sc.dw > sc.sw)
                continue;
            Image src(sc.sw, sc.sh, 4), dst(sc.dw, sc.dh, 4);
            src.FillMixed(99);
            // Copies the left half onto the right. With width 21 the loop covers x = 0..9, and
            // column 10 stays as it is because it mirrors onto itself.
            for (int y = 0; y < sc.sh; ++y)
                for (int x = 0; x < sc.sw / 2; ++x)
                    for (int c = 0; c < 4; ++c)
                        src.At(sc.sw - 1 - x, y, c) = src.At(x, y, c);
            ASSERT_EQ(XIPP_OK, Resize(src, dst, mode));
            for (int y = 0; y < sc.dh; ++y)
                for (int x = 0; x < sc.dw; ++x)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_NEAR(dst.At(x, y, c), dst.At(sc.dw - 1 - x, y, c), 1)
                            << "mode " << mode << " x " << x << " y " << y;
        }
}

// All processor levels and thread counts give the same bytes.
TEST(XIppResize, LevelsAndThreadsAreBitIdentical)
{
    LevelGuard guard;
    // The last case has only 3 output rows, fewer than the 8 threads requested below.
    const SizeCase cases[] = {{613, 401, 200, 133}, {101, 77, 333, 250}, {64, 64, 65, 3}};
    for (const SizeCase& sc : cases)
        for (int ch : {3, 4})
            for (Interpolation mode : kAllModes) {
                if (mode == XIPP_SUPER && (sc.dw > sc.sw || sc.dh > sc.sh))
                    continue;
                Image src(sc.sw, sc.sh, ch);
                src.FillRandom(sc.sw + ch);
                // The reference comes from the scalar code on one thread; every other combination
                // has to reproduce it.
                SetCpuLevel(XIPP_CPU_SCALAR);
                Image ref(sc.dw, sc.dh, ch);
                ASSERT_EQ(XIPP_OK, Resize(src, ref, mode, 1));
                for (CpuLevel level : kLevels)
                    for (int threads : {1, 3, 8}) {
                        SetCpuLevel(level);
                        Image dst(sc.dw, sc.dh, ch);
                        ASSERT_EQ(XIPP_OK, Resize(src, dst, mode, threads));
                        // Compares the whole buffers, padding included, so a write behind a row
                        // fails here too and no separate guard check is needed.
                        ASSERT_TRUE(dst.data == ref.data)
                            << "level " << level << " threads " << threads << " mode " << mode
                            << " ch " << ch << " " << sc.sw << "->" << sc.dw;
                    }
            }
}

TEST(XIppResize, RejectsBadArguments)
{
    // `big` is wider but lower than `src`: one growing axis must be enough for super-sampling to
    // be refused.
    Image src(10, 10, 3), dst(5, 5, 3), big(20, 5, 3);
    uint8_t* s = src.Row(0);
    uint8_t* d = dst.Row(0);
    EXPECT_EQ(XIPP_ERR_NULL_PTR,
              Resize8u(nullptr, src.step, {10, 10}, d, dst.step, {5, 5}, 3, XIPP_LINEAR));
    EXPECT_EQ(XIPP_ERR_NULL_PTR,
              Resize8u(s, src.step, {10, 10}, nullptr, dst.step, {5, 5}, 3, XIPP_LINEAR));
    EXPECT_EQ(XIPP_ERR_SIZE, Resize8u(s, src.step, {0, 10}, d, dst.step, {5, 5}, 3, XIPP_LINEAR));
    EXPECT_EQ(XIPP_ERR_SIZE, Resize8u(s, src.step, {10, 10}, d, dst.step, {5, -1}, 3, XIPP_LINEAR));
    EXPECT_EQ(XIPP_ERR_CHANNELS,
              Resize8u(s, src.step, {10, 10}, d, dst.step, {5, 5}, 1, XIPP_LINEAR));
    // A row of 10 pixels with 3 channels needs 30 bytes, so 29 is the largest step that is too
    // small.
    EXPECT_EQ(XIPP_ERR_STEP, Resize8u(s, 29, {10, 10}, d, dst.step, {5, 5}, 3, XIPP_LINEAR));
    EXPECT_EQ(XIPP_ERR_INTERPOLATION, Resize8u(s, src.step, {10, 10}, d, dst.step, {5, 5}, 3,
                                               static_cast<Interpolation>(4)));
    // super-sampling only reduces
    EXPECT_EQ(XIPP_ERR_NOT_SUPPORTED, Resize(src, big, XIPP_SUPER));
    // The rejected calls must not have touched the padding of dst either.
    EXPECT_TRUE(dst.GuardsIntact());
}
