// Tests of the 3x3 sharpen, the box filter and the gamma table.
#include "ipp/XIpp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace xipp;

namespace {

// An owned test image whose rows carry 5 bytes of padding. The step therefore differs from w x ch,
// so code that took the rows as packed would give wrong pixels, and a write just past a row lands
// in bytes a test can check.
struct Plane
{
    int w, h, ch, step;
    std::vector<uint8_t> data;
    Plane(int w_, int h_, int ch_, uint8_t fill = 0) : w(w_), h(h_), ch(ch_), step(w_ * ch_ + 5)
    {
        data.assign(static_cast<size_t>(step) * h, fill);
    }
    uint8_t* At(int x, int y) { return &data[static_cast<size_t>(y) * step + x * ch]; }
    const uint8_t* At(int x, int y) const { return &data[static_cast<size_t>(y) * step + x * ch]; }
    // Fills the padding as well. The sequence of mt19937 is fixed by the standard, so a seed gives
    // the same image on every run.
    void Random(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
    }
};

// Puts the process-wide level back when the test scope ends, also when a failed ASSERT returns
// early; otherwise later tests would run at the lowered level.
struct LevelGuard
{
    ~LevelGuard() { SetCpuLevel(GetSupportedCpuLevel()); }
};

// Sharpens the interior of `src` into a copy of it.
Plane SharpenInterior(const Plane& src, bool keepAlpha)
{
    // Starting from a copy gives the one-pixel border and any kept alpha known values to compare
    // with. The border itself cannot be filtered, since its neighbours would lie outside the
    // image.
    Plane dst = src;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(XIPP_OK, FilterSharpen8u(src.At(1, 1), src.step, dst.At(1, 1), dst.step,
                                       Size{src.w - 2, src.h - 2}, src.ch, keepAlpha));
    return dst;
}

} // namespace

// Worked values of out = (16 c - S + 4) >> 3, saturated.
TEST(XIppSharpen, WorkedValuesRoundingAndSaturation)
{
    struct Case
    {
        int centre, neighbour; // all eight neighbours equal
        int extra;             // added to one neighbour
        int expect;
    } cases[] = {
        {128, 128, 0, 128},  // flat stays flat
        {200, 100, 0, 255},  // (3200 - 800) / 8 = 300 -> 255
        {10, 100, 0, 0},     // negative -> 0
        {100, 100, -4, 101}, // 804 / 8 = 100.5: halves round up
        {100, 100, 4, 100},  // 796 / 8 = 99.5 -> 100
        {100, 100, 12, 99},  // 788 / 8 = 98.5 -> 99
        {50, 40, 0, 60},     // 800 - 320 = 480 / 8 = 60
    };
    for (const Case& c : cases) {
        Plane src(3, 3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < 3; ++k)
                    src.At(x, y)[k] = static_cast<uint8_t>(c.neighbour);
        // Only channel 1 of one corner gets the extra, so channel 1 is the one checked below. For
        // {100, 100, -4} the neighbours sum to 796 and 1600 - 796 = 804; adding 4 and shifting by
        // 3 gives 101.
        src.At(0, 0)[1] = static_cast<uint8_t>(c.neighbour + c.extra);
        for (int k = 0; k < 3; ++k)
            src.At(1, 1)[k] = static_cast<uint8_t>(c.centre);
        Plane dst = SharpenInterior(src, false);
        EXPECT_EQ(c.expect, dst.At(1, 1)[1]) << c.centre << "/" << c.neighbour << "/" << c.extra;
        // the border lines are not part of the region
        EXPECT_EQ(src.data[0], dst.data[0]);
    }
}

// Every processor level gives the same bytes, for odd widths, both channel counts and
// with or without the alpha kept; kept alpha is the destination's own.
TEST(XIppSharpen, LevelsAgreeAndAlphaIsKept)
{
    LevelGuard guard;
    for (int ch : {3, 4})
        for (bool keepAlpha : {false, true})
            for (int w : {3, 7, 18, 37}) {
                // The filtered region is two pixels narrower than the image, so these widths give
                // regions of 1, 5, 16 and 35 pixels.
                Plane src(w, 9, ch);
                src.Random(w * 10 + ch);
                SetCpuLevel(XIPP_CPU_SCALAR);
                Plane ref = SharpenInterior(src, keepAlpha);
                SetCpuLevel(GetSupportedCpuLevel());
                Plane fast = SharpenInterior(src, keepAlpha);
                // Compares whole buffers, padding and border included. Both results started as
                // copies of the same source, so a stray write at one level shows up too.
                ASSERT_TRUE(ref.data == fast.data) << "w " << w << " ch " << ch;
                if (ch == 4 && keepAlpha) {
                    for (int y = 0; y < 9; ++y)
                        for (int x = 0; x < w; ++x)
                            ASSERT_EQ(src.At(x, y)[3], fast.At(x, y)[3]);
                }
            }
}

TEST(XIppSharpen, RejectsBadArguments)
{
    // Each call below spoils a single argument. Source and destination can share one image here
    // because a rejected call writes nothing.
    Plane p(4, 4, 3);
    EXPECT_EQ(XIPP_ERR_NULL_PTR,
              FilterSharpen8u(nullptr, p.step, p.At(1, 1), p.step, {2, 2}, 3, false));
    EXPECT_EQ(XIPP_ERR_SIZE,
              FilterSharpen8u(p.At(1, 1), p.step, p.At(1, 1), p.step, {0, 2}, 3, false));
    EXPECT_EQ(XIPP_ERR_CHANNELS,
              FilterSharpen8u(p.At(1, 1), p.step, p.At(1, 1), p.step, {2, 2}, 2, false));
    // A row of the region takes 2 x 3 = 6 bytes, so a step of 5 is one byte short.
    EXPECT_EQ(XIPP_ERR_STEP, FilterSharpen8u(p.At(1, 1), 5, p.At(1, 1), p.step, {2, 2}, 3, false));
}

namespace {

// Straightforward box mean over the region, rounded half up.
uint8_t NaiveBox(const Plane& src, int ox, int oy, int x, int y, int c, Size mask, Point anchor)
{
    // 32 bits are enough for the masks compared here: the largest, 260 x 260, sums to at most
    // 17,238,000.
    uint32_t sum = 0;
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i)
            sum += src.At(ox + x - anchor.x + i, oy + y - anchor.y + j)[c];
    uint32_t area = static_cast<uint32_t>(mask.width * mask.height);
    // For an odd area the halved value is cut, which still rounds correctly: with area 9, a sum of
    // 4 gives 8 / 9 = 0 and a sum of 5 gives 9 / 9 = 1.
    return static_cast<uint8_t>((sum + area / 2) / area);
}

} // namespace

TEST(XIppBox, MeansRoundedToNearest)
{
    // a single bright pixel under a 3x3 box: 255 / 9 = 28.3 -> 28; two: 56.7 -> 57;
    // a 2x2 box over a sum of 2: 0.5 -> 1
    Plane src(5, 5, 3);
    src.At(2, 2)[0] = 255;
    src.At(2, 2)[1] = 255;
    src.At(3, 2)[1] = 255;
    src.At(2, 2)[2] = 2;
    // The fill of 7 differs from every expected value, so a pixel left unwritten cannot pass.
    Plane dst(3, 3, 3, 7);
    // Output (0, 0) lies over source (1, 1), so output (1, 1) averages source columns and rows 1
    // to 3, which hold all the bright pixels.
    ASSERT_EQ(XIPP_OK, FilterBox8u(src.At(1, 1), src.step, dst.At(0, 0), dst.step, {3, 3}, 3, false,
                                   {3, 3}, {1, 1}));
    EXPECT_EQ(28, dst.At(1, 1)[0]);
    EXPECT_EQ(57, dst.At(1, 1)[1]);
    EXPECT_EQ(0, dst.At(1, 1)[2]); // 2 / 9
    Plane dst2(1, 1, 3, 7);
    // With the anchor at (0, 0) the box extends right and down from source (2, 2), so it also
    // takes in the pixel at (3, 2).
    ASSERT_EQ(XIPP_OK, FilterBox8u(src.At(2, 2), src.step, dst2.At(0, 0), dst2.step, {1, 1}, 3,
                                   false, {2, 2}, {0, 0}));
    EXPECT_EQ(64, dst2.At(0, 0)[0]);  // 255 / 4 = 63.75
    EXPECT_EQ(128, dst2.At(0, 0)[1]); // 510 / 4 = 127.5: halves round up
    EXPECT_EQ(1, dst2.At(0, 0)[2]);   // 2 / 4 = 0.5
}

// Random images against the naive mean: masks of every shape, off-centre anchors, a
// mask larger than 65536 pixels, kept alpha.
TEST(XIppBox, MatchesNaiveMean)
{
    // The anchors include both ends of a side, such as row 6 of 7. 260 x 260 is 67,600 pixels,
    // above the 65,536 up to which FilterBox8u multiplies by a reciprocal, so that case takes the
    // plain division.
    struct Case
    {
        Size mask;
        Point anchor;
    } cases[] = {{{3, 3}, {1, 1}}, {{5, 2}, {0, 1}},     {{1, 7}, {0, 6}},
                 {{4, 4}, {2, 2}}, {{300, 1}, {150, 0}}, {{260, 260}, {130, 130}}};
    for (const Case& c : cases)
        for (int ch : {3, 4})
            for (bool keepAlpha : {false, true}) {
                const int rw = 11, rh = 6;
                // The boxes reach rw + mask.width - 1 columns and rh + mask.height - 1 rows, so
                // this size holds them with one to spare.
                Plane src(rw + c.mask.width, rh + c.mask.height, ch);
                src.Random(c.mask.width * 7 + ch);
                Plane dst(rw, rh, ch, 0x5A);
                // Passing the pixel at the anchor as the source makes the first output's box begin
                // at (0, 0) of the image.
                ASSERT_EQ(XIPP_OK,
                          FilterBox8u(src.At(c.anchor.x, c.anchor.y), src.step, dst.At(0, 0),
                                      dst.step, {rw, rh}, ch, keepAlpha, c.mask, c.anchor));
                for (int y = 0; y < rh; ++y)
                    for (int x = 0; x < rw; ++x)
                        for (int k = 0; k < ch; ++k) {
                            if (keepAlpha && k == 3) {
                                // The fill value must survive here, since the filter may not touch
                                // the kept fourth byte.
                                ASSERT_EQ(0x5A, dst.At(x, y)[k]);
                                continue;
                            }
                            ASSERT_EQ(
                                NaiveBox(src, c.anchor.x, c.anchor.y, x, y, k, c.mask, c.anchor),
                                dst.At(x, y)[k])
                                << c.mask.width << "x" << c.mask.height << " at " << x << "," << y;
                        }
                // nothing written past the region
                ASSERT_EQ(0x5A, dst.data[rw * ch]);
            }
}

// A mask so large that its sum passes 32 bits still averages exactly.
TEST(XIppBox, HugeMaskSums)
{
    // 4200 x 4100 x 255 = 4,391,100,000, above the 32-bit limit of 4,294,967,295. Each column sum
    // is only 4100 x 255 = 1,045,500, so the 32-bit column sums still hold.
    Plane src(4200, 4100, 3, 255);
    Plane dst(1, 1, 3);
    // One output pixel, whose box is exactly the whole source image.
    ASSERT_EQ(XIPP_OK, FilterBox8u(src.At(2100, 2050), src.step, dst.At(0, 0), dst.step, {1, 1}, 3,
                                   false, {4200, 4100}, {2100, 2050}));
    EXPECT_EQ(255, dst.At(0, 0)[0]);
    EXPECT_EQ(255, dst.At(0, 0)[2]);
}

TEST(XIppBox, RejectsBadArguments)
{
    Plane p(8, 8, 3), d(8, 8, 3);
    EXPECT_EQ(XIPP_ERR_SIZE, FilterBox8u(p.At(1, 1), p.step, d.At(0, 0), d.step, {2, 2}, 3, false,
                                         {0, 3}, {0, 0}));
    // An anchor must lie inside the mask, so for a width of 3 the valid x values are 0 to 2.
    EXPECT_EQ(XIPP_ERR_SIZE, FilterBox8u(p.At(1, 1), p.step, d.At(0, 0), d.step, {2, 2}, 3, false,
                                         {3, 3}, {3, 0}));
    EXPECT_EQ(XIPP_ERR_CHANNELS, FilterBox8u(p.At(1, 1), p.step, d.At(0, 0), d.step, {2, 2}, 5,
                                             false, {3, 3}, {1, 1}));
    EXPECT_EQ(XIPP_ERR_NULL_PTR,
              FilterBox8u(p.At(1, 1), p.step, nullptr, d.step, {2, 2}, 3, false, {3, 3}, {1, 1}));
}

TEST(XIppGamma, TableAndApplication)
{
    const uint8_t* t = GetGammaFwdTable();
    EXPECT_EQ(0, t[0]);
    EXPECT_EQ(4, t[1]);  // 4.5: the half goes to the even neighbour
    EXPECT_EQ(14, t[3]); // 13.5 -> 14
    // 4 / 255 = 0.0157 is still below 0.018, so the linear part gives 4.5 x 4 = 18; from 5 on the
    // power part applies.
    EXPECT_EQ(18, t[4]);
    // 128 / 255 = 0.502 gives f = 0.707, and 255 x 0.707 is about 180.3.
    EXPECT_EQ(180, t[128]);
    EXPECT_EQ(255, t[255]);
    // The table must never fall, in particular where the linear part meets the power part.
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(t[i - 1], t[i]);

    // in place, 4 channels with the alpha kept, and 3 channels
    Plane p(6, 2, 4);
    p.Random(3);
    // The call below overwrites its own source, so the expected values need a copy taken first.
    Plane orig = p;
    ASSERT_EQ(XIPP_OK, GammaFwd8u(p.At(0, 0), p.step, p.At(0, 0), p.step, {6, 2}, 4, true));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(t[orig.At(x, y)[k]], p.At(x, y)[k]);
            ASSERT_EQ(orig.At(x, y)[3], p.At(x, y)[3]);
        }
    Plane q(5, 1, 3), r(5, 1, 3);
    q.Random(4);
    ASSERT_EQ(XIPP_OK, GammaFwd8u(q.At(0, 0), q.step, r.At(0, 0), r.step, {5, 1}, 3, false));
    // With a single row, the 5 x 3 = 15 pixel bytes come first in the buffer and can be indexed
    // without the step.
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(t[q.data[i]], r.data[i]);
    EXPECT_EQ(XIPP_ERR_SIZE, GammaFwd8u(q.At(0, 0), q.step, r.At(0, 0), r.step, {0, 1}, 3, false));
}
