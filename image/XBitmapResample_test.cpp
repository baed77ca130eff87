// Tests of the scaling operations of XBitmap: the own bilinear stretches to the bit, the
// filtered resize with its mode choice, fallbacks and clipping, and the fit helper.
#include "image/XBitmap.h"
#include "ipp/XIpp.h"

#include "tests/image/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using imagetest::CreateRandom;
using imagetest::PixelAt;
using imagetest::SamePixels;

namespace {

// The fixed-point bilinear stretch as the formula states it, one pixel at a time:
// column i at x = srcX + i * sw / dstW in 18-bit fixed point, 9-bit weights, >> 18.
void ModelStretchBilinear(const XBitmap& src, XBitmap& dst, int dstX, int dstY, int dstW, int dstH,
                          int srcX, int srcY, int srcW, int srcH)
{
    const int sw = srcW - 1, sh = srcH - 1;
    const int64_t stepX = (int64_t(sw) << 18) / dstW, stepY = (int64_t(sh) << 18) / dstH;
    for (int j = 0; j < dstH; j++) {
        const int64_t ay = stepY * j;
        const int row = std::min<int>(srcY + int(ay >> 18), srcY + sh - 1);
        const int fy = int(ay & 0x3FFFF);
        for (int i = 0; i < dstW; i++) {
            const int64_t ax = stepX * i;
            const int col = srcX + int(ax >> 18);
            const int fx = int(ax & 0x3FFFF);
            const int wx[2] = {(0x40000 - fx) >> 9, fx >> 9};
            const int wy[2] = {(0x40000 - fy) >> 9, fy >> 9};
            for (int c = 0; c < src.bytesPerPixel; c++) {
                int sum = 0;
                for (int b = 0; b < 2; b++)
                    for (int a = 0; a < 2; a++)
                        sum += wx[a] * wy[b] * PixelAt(src, col + a, row + b)[c];
                PixelAt(dst, dstX + i, dstY + j)[c] = static_cast<uint8_t>(sum >> 18);
            }
        }
    }
}

} // namespace

TEST(XBitmapStretchBilinear, WorkedValues)
{
    // a 3-pixel row [10, 21, 40] to 4 columns: steps of 0.5 source pixels from the first
    // pixel: 10, (10 + 21) / 2 = 15, 21, (21 + 40) / 2 = 30 (truncated)
    XBitmap src, dst;
    ASSERT_EQ(1, src.Create(3, 3, 24));
    for (int y = 0; y < 3; y++) {
        const int v[3] = {10, 21, 40};
        for (int x = 0; x < 3; x++)
            PixelAt(src, x, y)[1] = static_cast<uint8_t>(v[x]);
    }
    ASSERT_EQ(1, dst.Create(4, 4, 24));
    ASSERT_EQ(1, src.StretchBilinear(dst, 0, 0, -1, -1, -1, -1));
    const int expect[4] = {10, 15, 21, 30};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(expect[x], PixelAt(dst, x, y)[1]) << x << "," << y;

    // a weight just below one: 9-bit truncation darkens by at most one level
    XBitmap flat, out;
    ASSERT_EQ(1, flat.Create(7, 7, 32));
    flat.FillWithAlpha(RGB(255, 255, 255), 255);
    ASSERT_EQ(1, out.Create(5, 5, 32));
    ASSERT_EQ(1, flat.StretchBilinear(out, 0, 0, -1, -1, -1, -1));
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            for (int c = 0; c < 4; c++)
                EXPECT_GE(PixelAt(out, x, y)[c], 254);
}

// Random sources of both depths, reductions and enlargements, clipped destinations:
// the result is the formula's, bit for bit.
TEST(XBitmapStretchBilinear, FixedPointMatchesTheFormula)
{
    struct Case
    {
        int sw, sh, dstX, dstY, dw, dh;
    } cases[] = {{37, 23, 0, 0, 80, 61},
                 {64, 48, 3, 2, 19, 15},
                 {5, 9, 1, 0, 5, 30},
                 {30, 30, -7, -3, 45, 50}};
    for (const Case& c : cases)
        for (int bpp : {24, 32}) {
            XBitmap src, dst, expect;
            CreateRandom(src, c.sw, c.sh, bpp, c.sw * bpp);
            ASSERT_EQ(1, dst.Create(40, 40, bpp));
            dst.FillWithAlpha(RGB(1, 2, 3), 4);
            ASSERT_EQ(1, expect.CopyFrom(dst));
            ASSERT_EQ(1, src.StretchBilinear(dst, c.dstX, c.dstY, c.dw, c.dh, -1, -1));
            int dx = c.dstX, dy = c.dstY, dw = c.dw, dh = c.dh, sx = 0, sy = 0, sw = c.sw,
                sh = c.sh;
            ASSERT_EQ(1, XBitmap::ClipStretchRects(src, 40, 40, dx, dy, dw, dh, sx, sy, sw, sh));
            ModelStretchBilinear(src, expect, dx, dy, dw, dh, sx, sy, sw, sh);
            EXPECT_TRUE(SamePixels(expect, dst))
                << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << c.dstX << ","
                << c.dstY << " bpp " << bpp;
        }
}

TEST(XBitmapStretchBilinear, SizeRulesAndFailures)
{
    XBitmap two, three, dst, dst32;
    ASSERT_EQ(1, two.Create(2, 2, 24));
    ASSERT_EQ(1, three.Create(3, 3, 24));
    ASSERT_EQ(1, dst.Create(10, 10, 24));
    ASSERT_EQ(1, dst32.Create(10, 10, 32));
    EXPECT_EQ(0, two.StretchBilinear(dst, 0, 0, -1, -1, -1, -1)); // 2 x 2 cannot be interpolated
    EXPECT_EQ(1, three.StretchBilinear(dst, 0, 0, -1, -1, -1, -1));
    EXPECT_EQ(0, three.StretchBilinear(dst32, 0, 0, -1, -1, -1, -1)); // depths differ
    EXPECT_EQ(0, three.StretchBilinear(dst, 0, 0, 0, 5, -1, -1));     // empty destination
    EXPECT_EQ(0, three.StretchBilinear(dst, 20, 0, 5, 5, -1, -1));    // nothing left after clipping
    // equal sizes are a plain copy
    XBitmap src, same;
    CreateRandom(src, 6, 5, 24, 1);
    ASSERT_EQ(1, same.Create(6, 5, 24));
    EXPECT_EQ(1, src.StretchBilinear(same, 0, 0, -1, -1, -1, -1));
    EXPECT_TRUE(SamePixels(src, same));
}

// Sources past about 8,000 pixels take the float variant: the result follows the float
// formula within one level (truncation), stays monotone on a ramp and never reads past
// the source.
TEST(XBitmapStretchBilinear, FloatVariantForHugeSources)
{
    XBitmap src, dst;
    ASSERT_EQ(1, src.Create(9000, 3, 24));
    for (int x = 0; x < 9000; x++)
        for (int y = 0; y < 3; y++) {
            PixelAt(src, x, y)[0] = static_cast<uint8_t>(x * 255 / 8999);
            PixelAt(src, x, y)[1] = 200;
        }
    ASSERT_EQ(1, dst.Create(100, 2, 24));
    ASSERT_EQ(1, src.StretchBilinear(dst, 0, 0, -1, -1, -1, -1));
    const float step = 8999.0f / 100.0f;
    for (int i = 0; i < 100; i++) {
        const float x = step * i;
        const int c = int(std::floor(x));
        const float f = x - std::floor(x);
        const float v = PixelAt(src, c, 0)[0] * (1 - f) + PixelAt(src, c + 1, 0)[0] * f;
        EXPECT_NEAR(v, PixelAt(dst, i, 0)[0], 1.0f) << i;
        EXPECT_GE(PixelAt(dst, i, 1)[1], 199);
        if (i > 0) {
            EXPECT_LE(PixelAt(dst, i - 1, 0)[0], PixelAt(dst, i, 0)[0]);
        }
    }
}

TEST(XBitmapStretchBilinearEdgeAligned, FirstAndLastPixelsLandOnTheEdges)
{
    // 2 x 2 into 3 x 3: the middle column and row average their neighbours
    XBitmap src, dst;
    ASSERT_EQ(1, src.Create(2, 2, 24));
    const int v[2][2] = {{10, 21}, {100, 200}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            PixelAt(src, x, y)[2] = static_cast<uint8_t>(v[y][x]);
    ASSERT_EQ(1, dst.Create(3, 3, 24));
    ASSERT_EQ(1, XBitmap::StretchBilinearEdgeAligned(src, dst, 0, -1, -1, 0, -1, -1));
    const int expect[3][3] = {{10, 15, 21}, {55, 82, 110}, {100, 150, 200}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(expect[y][x], PixelAt(dst, x, y)[2]) << x << "," << y;

    // 5 x 4 into 9 x 7 (half steps), 32 bits: the last column and row are the source's
    XBitmap s2, d2;
    CreateRandom(s2, 5, 4, 32, 5);
    ASSERT_EQ(1, d2.Create(9, 7, 32));
    ASSERT_EQ(1, XBitmap::StretchBilinearEdgeAligned(s2, d2, 0, -1, -1, 0, -1, -1));
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(PixelAt(s2, 4, 3)[c], PixelAt(d2, 8, 6)[c]);
        EXPECT_EQ(PixelAt(s2, 0, 3)[c], PixelAt(d2, 0, 6)[c]);
        EXPECT_EQ(PixelAt(s2, 4, 0)[c], PixelAt(d2, 8, 0)[c]);
        EXPECT_EQ(PixelAt(s2, 2, 1)[c], PixelAt(d2, 4, 2)[c]);
    }

    // a source rectangle on the right edge of the bitmap: the missing right neighbour
    // is replaced, nothing is read past the bitmap
    XBitmap wide, d3;
    CreateRandom(wide, 6, 3, 24, 9);
    ASSERT_EQ(1, d3.Create(5, 3, 24));
    ASSERT_EQ(1, XBitmap::StretchBilinearEdgeAligned(wide, d3, 0, 5, 3, 3, 3, 3));
    EXPECT_EQ(PixelAt(wide, 5, 2)[0], PixelAt(d3, 4, 2)[0]);
    EXPECT_EQ(PixelAt(wide, 3, 0)[1], PixelAt(d3, 0, 0)[1]);

    XBitmap one;
    ASSERT_EQ(1, one.Create(1, 5, 24));
    EXPECT_EQ(0, XBitmap::StretchBilinearEdgeAligned(one, dst, 0, -1, -1, 0, -1, -1));
}

namespace {

XBitmap* Scaled(const XBitmap& src, int mode, int w, int h, bool allowSuper)
{
    XBitmap* out = new XBitmap;
    EXPECT_EQ(1, out->Create(w, h, src.bitsPerPixel));
    EXPECT_EQ(1, src.StretchTo(*out, mode, 0, 0, -1, -1, 0, 0, -1, -1, allowSuper));
    return out;
}

bool SameScale(const XBitmap& src, int modeA, bool superA, int modeB, bool superB, int w, int h)
{
    XBitmap* a = Scaled(src, modeA, w, h, superA);
    XBitmap* b = Scaled(src, modeB, w, h, superB);
    bool same = SamePixels(*a, *b);
    DeleteBitmap(a);
    DeleteBitmap(b);
    return same;
}

} // namespace

// Reductions to 70 % or less in both directions switch to super-sampling.
TEST(XBitmapStretchTo, SuperSamplingSwitchAtSeventyPercent)
{
    XBitmap src;
    CreateRandom(src, 1000, 800, 24, 3);
    EXPECT_TRUE(SameScale(src, 4, true, 8, false, 700, 560));
    EXPECT_FALSE(SameScale(src, 4, false, 8, false, 700, 560));
    // integer percent: 701 x 100 / 1000 = 70 still switches, 710 (71 %) stays cubic
    EXPECT_TRUE(SameScale(src, 4, true, 8, false, 701, 560));
    EXPECT_TRUE(SameScale(src, 4, true, 4, false, 710, 560));
    EXPECT_TRUE(SameScale(src, 4, true, 4, false, 700, 568));
    EXPECT_TRUE(SameScale(src, 2, true, 8, false, 300, 200));
    EXPECT_TRUE(SameScale(src, 16, true, 8, false, 300, 200));
    EXPECT_TRUE(SameScale(src, 16, false, 16, true, 300, 700)); // only one direction reduced
}

// Small sources fall back to simpler interpolations; unknown modes are nearest.
TEST(XBitmapStretchTo, FallbacksOnSmallSources)
{
    struct Case
    {
        int sw, sh, mode, same;
    } cases[] = {
        {3, 100, 4, 2},  // cubic needs more than 3 pixels: linear
        {4, 100, 4, 4},  // 4 is enough
        {1, 100, 4, 1},  // then linear needs 2: nearest
        {5, 100, 16, 2}, // Lanczos needs 6: linear
        {6, 6, 16, 16},  // 6 is enough
        {100, 1, 16, 1}, // a single row: nearest
        {50, 40, 3, 1},  // an unknown mode: nearest
        {50, 40, 0, 1},
    };
    for (const Case& c : cases) {
        XBitmap src;
        CreateRandom(src, c.sw, c.sh, 32, c.sw + c.sh);
        EXPECT_TRUE(SameScale(src, c.mode, false, c.same, false, 23, 41))
            << c.sw << "x" << c.sh << " mode " << c.mode;
    }
    // the distinct modes differ on this source (the comparisons above mean something)
    XBitmap src;
    CreateRandom(src, 50, 40, 24, 1);
    EXPECT_FALSE(SameScale(src, 2, false, 4, false, 23, 41));
    EXPECT_FALSE(SameScale(src, 2, false, 16, false, 23, 41));
    EXPECT_FALSE(SameScale(src, 1, false, 2, false, 23, 41));
}

TEST(XBitmapStretchTo, CopiesClipsAndRefuses)
{
    XBitmap src, dst;
    CreateRandom(src, 40, 30, 24, 11);
    ASSERT_EQ(1, dst.Create(60, 50, 24));
    dst.Fill(RGB(9, 9, 9));

    // equal sizes: a copy, also into a destination with a clip rectangle
    dst.hasClipRect = 1;
    dst.clipRect = RECT{0, 0, 60, 50};
    ASSERT_EQ(1, src.StretchTo(dst, 4, 5, 5, 40, 30, 0, 0, -1, -1, true));
    EXPECT_EQ(0, memcmp(PixelAt(src, 0, 7), PixelAt(dst, 5, 12), 40 * 3));
    // scaling into a destination with a clip rectangle is refused
    EXPECT_EQ(0, src.StretchTo(dst, 4, 0, 0, 20, 15, 0, 0, -1, -1, true));
    dst.hasClipRect = 0;

    // depth mismatch, nothing left after clipping
    XBitmap d32;
    ASSERT_EQ(1, d32.Create(10, 10, 32));
    EXPECT_EQ(0, src.StretchTo(d32, 2, 0, 0, 5, 5, 0, 0, -1, -1, false));
    EXPECT_EQ(0, src.StretchTo(dst, 2, 70, 0, 5, 5, 0, 0, -1, -1, false));

    // a destination rectangle reaching out of the bitmap: only the inside is written
    XBitmap small;
    ASSERT_EQ(1, small.Create(20, 20, 24));
    small.Fill(RGB(1, 2, 3));
    ASSERT_EQ(1, src.StretchTo(small, 16, 10, 10, 30, 25, 0, 0, -1, -1, false));
    EXPECT_EQ(RGB(1, 2, 3), small.GetPixel(9, 15));
    EXPECT_EQ(RGB(1, 2, 3), small.GetPixel(15, 9));
    EXPECT_NE(RGB(1, 2, 3), small.GetPixel(19, 19));
}

// Alpha is resized like the colours; a constant image stays constant in every mode.
TEST(XBitmapStretchTo, ConstantImagesAndAlpha)
{
    XBitmap src;
    ASSERT_EQ(1, src.Create(33, 21, 32));
    src.FillWithAlpha(RGB(10, 128, 250), 77);
    for (int mode : {1, 2, 4, 8, 16})
        for (bool allowSuper : {false, true}) {
            XBitmap dst;
            ASSERT_EQ(1, dst.Create(13, 50, 32));
            ASSERT_EQ(1, src.StretchTo(dst, mode, 0, 0, -1, -1, 0, 0, -1, -1, allowSuper)) << mode;
            for (int y = 0; y < 50; y++)
                for (int x = 0; x < 13; x++)
                    ASSERT_EQ(0x4DFA800Au, dst.GetPixelWithAlpha(x, y)) << "mode " << mode;
        }
}

// Super-sampling asked to enlarge draws a linear scale instead of nothing.
TEST(XBitmapStretchTo, SuperSamplingEnlargementIsDrawnLinearly)
{
    XBitmap src;
    CreateRandom(src, 20, 10, 24, 4);
    EXPECT_TRUE(SameScale(src, 8, false, 2, false, 30, 8));
    EXPECT_TRUE(SameScale(src, 8, false, 8, false, 15, 8));
    EXPECT_FALSE(SameScale(src, 8, false, 2, false, 15, 8));
}

TEST(XBitmapStretchToFit, CentresAndKeepsTheAspect)
{
    XBitmap src;
    ASSERT_EQ(1, src.Create(400, 300, 24));
    src.Fill(RGB(200, 100, 50));
    XBitmap nearly;
    ASSERT_EQ(1, nearly.Create(800, 601, 24));
    EXPECT_EQ(1, src.StretchToFit(nearly));
    EXPECT_EQ(RGB(200, 100, 50), nearly.GetPixel(0, 0));
    EXPECT_EQ(RGB(200, 100, 50), nearly.GetPixel(799, 600));

    XBitmap square;
    ASSERT_EQ(1, square.Create(800, 800, 24));
    square.Fill(RGB(0, 0, 0));
    EXPECT_EQ(1, src.StretchToFit(square));
    EXPECT_EQ(RGB(0, 0, 0), square.GetPixel(400, 99));
    EXPECT_EQ(RGB(200, 100, 50), square.GetPixel(0, 100));
    EXPECT_EQ(RGB(200, 100, 50), square.GetPixel(799, 699));
    EXPECT_EQ(RGB(0, 0, 0), square.GetPixel(400, 700));

    XBitmap portrait;
    ASSERT_EQ(1, portrait.Create(300, 400, 24));
    portrait.Fill(RGB(1, 2, 3));
    EXPECT_EQ(1, portrait.StretchToFit(square)); // 600 x 800 centred horizontally at 100
    EXPECT_EQ(RGB(1, 2, 3), square.GetPixel(100, 0));
    EXPECT_EQ(RGB(1, 2, 3), square.GetPixel(699, 799));
    EXPECT_EQ(RGB(0, 0, 0), square.GetPixel(99, 0));

    XBitmap empty, d32;
    EXPECT_EQ(0, empty.StretchToFit(square));
    EXPECT_EQ(0, src.StretchToFit(empty));
    ASSERT_EQ(1, d32.Create(10, 10, 32));
    EXPECT_EQ(1, src.StretchToFit(d32)); // whatever the resize reports
}
