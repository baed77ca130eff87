// Tests of the filters of XBitmap: the own loops to the bit (strong sharpen with its
// bands, negative, region blur) and the primitives-based ones (3 x 3 sharpen, box blur
// with its black border, gamma, warp).
#include "image/XBitmapFilters.h"

#include "image/XBitmap.h"
#include "image/XBitmapGlobals.h"

#include "tests/image/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using imagetest::CreateRandom;
using imagetest::PixelAt;
using imagetest::SamePixels;

namespace {

int NeighbourSum(const XBitmap& b, int x, int y, int c)
{
    int s = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx || dy)
                s += PixelAt(b, x + dx, y + dy)[c];
    return s;
}

} // namespace

// The 24-bit strong sharpen: (2662 c - 204 S) >> 10 clamped, borders kept, whatever
// the number of bands and however the rows divide between them.
TEST(XBitmapSharpenStrong, TwentyFourBitsFormulaAndBands)
{
    for (int h : {3, 4, 5, 7, 10, 13, 31})
        for (int threads : {1, 2, 3, 4, 9}) {
            XBitmap orig, bmp;
            CreateRandom(orig, 21, h, 24, h * 17 + threads);
            ASSERT_EQ(1, bmp.CopyFrom(orig));
            ASSERT_EQ(1, SharpenStrong24(bmp, threads));
            for (int y = 0; y < h; y++)
                for (int x = 0; x < 21; x++)
                    for (int c = 0; c < 3; c++) {
                        int expect = PixelAt(orig, x, y)[c];
                        if (x > 0 && y > 0 && x < 20 && y < h - 1) {
                            expect = (2662 * expect - 204 * NeighbourSum(orig, x, y, c)) >> 10;
                            expect = std::max(0, std::min(255, expect));
                        }
                        ASSERT_EQ(expect, PixelAt(bmp, x, y)[c])
                            << "h " << h << " threads " << threads << " at " << x << "," << y;
                    }
        }
    // flat grey 128 stays 128: (2662 - 1632) * 128 >> 10
    XBitmap grey;
    ASSERT_EQ(1, grey.Create(9, 9, 24));
    grey.Fill(RGB(128, 128, 128));
    ASSERT_EQ(1, SharpenStrong24(grey, 4));
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(RGB(128, 128, 128), grey.GetPixel(x, y));
    // the member takes its band count from the process-wide value
    XBitmap a, b;
    CreateRandom(a, 50, 40, 24, 77);
    ASSERT_EQ(1, b.CopyFrom(a));
    const int saved = XBitmapGlobals::Instance().sharpenThreads;
    XBitmapGlobals::Instance().sharpenThreads = 4;
    ASSERT_EQ(1, a.SharpenStrong());
    XBitmapGlobals::Instance().sharpenThreads = saved;
    ASSERT_EQ(1, SharpenStrong24(b, 1));
    EXPECT_TRUE(SamePixels(a, b));
    // properties and name stay with the bitmap
    grey.name = L"page";
    grey.fileType = static_cast<XBitmapFileType>(1);
    ASSERT_EQ(1, grey.SharpenStrong());
    EXPECT_TRUE(grey.name == L"page");
    EXPECT_EQ(1, static_cast<int>(grey.fileType));
}

// The 32-bit strong sharpen: 2.6 c - 0.2 S truncated toward zero, exactly (flat colours
// stay as they are at every level), alpha and borders kept.
TEST(XBitmapSharpenStrong, ThirtyTwoBits)
{
    for (int level = 0; level < 256; level++) {
        XBitmap block;
        ASSERT_EQ(1, block.Create(3, 3, 32));
        block.FillWithAlpha(RGB(level, level, level), 9);
        ASSERT_EQ(1, block.SharpenStrong());
        ASSERT_EQ(uint32_t(0x09000000u | RGB(level, level, level)), block.GetPixelWithAlpha(1, 1));
    }
    struct Case
    {
        int centre, neighbour, extra, expect;
    } cases[] = {
        {100, 50, 0, 180},                 // 260 - 80
        {200, 0, 0, 255},                  // 520
        {0, 255, 0, 0},    {10, 5, 1, 17}, // 26 - 8.2 = 17.8
        {98, 1, 0, 253},                   // 254.8 - 1.6 = 253.2
        {99, 0, 0, 255},                   // 257.4: above 254
        {98, 0, 0, 254},                   // 254.8 truncates to 254, which is not above 254
    };
    for (const Case& c : cases) {
        XBitmap b;
        ASSERT_EQ(1, b.Create(3, 3, 32));
        b.FillWithAlpha(RGB(c.neighbour, c.neighbour, c.neighbour), 33);
        PixelAt(b, 0, 0)[0] = static_cast<uint8_t>(c.neighbour + c.extra);
        memset(PixelAt(b, 1, 1), c.centre, 3);
        ASSERT_EQ(1, b.SharpenStrong());
        EXPECT_EQ(c.expect, PixelAt(b, 1, 1)[0]) << c.centre << "/" << c.neighbour;
        EXPECT_EQ(33, PixelAt(b, 1, 1)[3]);
        EXPECT_EQ(c.neighbour + c.extra, PixelAt(b, 0, 0)[0]);
    }
    XBitmap tiny;
    ASSERT_EQ(1, tiny.Create(2, 9, 32));
    EXPECT_EQ(0, tiny.SharpenStrong());
    XBitmap empty;
    EXPECT_EQ(0, empty.SharpenStrong());
}

TEST(XBitmapNegative, InvertsColoursKeepsAlpha)
{
    XBitmap b, orig;
    CreateRandom(b, 7, 5, 32, 2);
    ASSERT_EQ(1, orig.CopyFrom(b));
    ASSERT_EQ(1, b.Negative());
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 7; x++) {
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(255 - PixelAt(orig, x, y)[c], PixelAt(b, x, y)[c]);
            ASSERT_EQ(PixelAt(orig, x, y)[3], PixelAt(b, x, y)[3]);
        }
    ASSERT_EQ(1, b.Negative());
    EXPECT_TRUE(SamePixels(orig, b));
    XBitmap c24, o24;
    CreateRandom(c24, 5, 3, 24, 3);
    ASSERT_EQ(1, o24.CopyFrom(c24));
    ASSERT_EQ(1, c24.Negative());
    EXPECT_EQ(255 - PixelAt(o24, 4, 2)[2], PixelAt(c24, 4, 2)[2]);
}

namespace {

// The region blur as the formula states it: the region with a border of half pixels
// that holds the image where it exists and the region's replicated edges (corners: the
// corner colours, alpha 0) where it does not; truncated means of size x size boxes.
void ModelBlurRect(const XBitmap& img, XBitmap& out, int size, int x, int y, int w, int h)
{
    const int half = size / 2, bpp = img.bytesPerPixel;
    auto sample = [&](int tx, int ty, int c) -> int {
        const int rx = tx - half, ry = ty - half;
        const int ix = x + rx, iy = y + ry;
        if (ix >= 0 && ix < img.width && iy >= 0 && iy < img.height)
            return PixelAt(img, ix, iy)[c];
        const bool inX = rx >= 0 && rx < w, inY = ry >= 0 && ry < h;
        if (inX || inY)
            return PixelAt(img, x + std::max(0, std::min(rx, w - 1)),
                           y + std::max(0, std::min(ry, h - 1)))[c];
        if (c == 3)
            return 0;
        return PixelAt(img, x + (rx < 0 ? 0 : w - 1), y + (ry < 0 ? 0 : h - 1))[c];
    };
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            for (int c = 0; c < bpp; c++) {
                int sum = 0;
                for (int b = 0; b < size; b++)
                    for (int a = 0; a < size; a++)
                        sum += sample(i + a, j + b, c);
                PixelAt(out, x + i, y + j)[c] = static_cast<uint8_t>(sum / (size * size));
            }
}

} // namespace

TEST(XBitmapBlurRect, MatchesTheFormula)
{
    struct Case
    {
        int size, x, y, w, h;
    } cases[] = {
        {3, 5, 4, 8, 7},     // inside: the border is the real neighbourhood
        {4, 0, 0, 9, 6},     // top-left corner: replicated edges, even size
        {7, 10, 8, -1, -1},  // to the bottom-right corner
        {5, -3, -2, 30, 30}, // clamped to the bitmap
        {25, 2, 2, 6, 6},    // a box far larger than the region
    };
    for (const Case& c : cases)
        for (int bpp : {24, 32}) {
            XBitmap img, expect;
            CreateRandom(img, 16, 14, bpp, c.size * 3 + bpp);
            ASSERT_EQ(1, expect.CopyFrom(img));
            int x = std::max(0, std::min(c.x, 15)), y = std::max(0, std::min(c.y, 13));
            int w = c.w < 0 ? 16 - c.x : c.w, h = c.h < 0 ? 14 - c.y : c.h;
            w = std::min(w, 16 - x);
            h = std::min(h, 14 - y);
            ModelBlurRect(img, expect, c.size, x, y, w, h);
            ASSERT_EQ(1, img.BlurRect(c.size, c.x, c.y, c.w, c.h));
            EXPECT_TRUE(SamePixels(expect, img))
                << "size " << c.size << " at " << c.x << "," << c.y << " bpp " << bpp;
        }
}

TEST(XBitmapBlurRect, NothingForSmallSizesOrRegions)
{
    XBitmap img, orig;
    CreateRandom(img, 12, 12, 24, 8);
    ASSERT_EQ(1, orig.CopyFrom(img));
    EXPECT_EQ(1, img.BlurRect(1, 0, 0, -1, -1));
    EXPECT_EQ(1, img.BlurRect(0, 0, 0, -1, -1));
    EXPECT_EQ(1, img.BlurRect(5, 2, 2, 4, 8)); // 4 pixels wide
    EXPECT_EQ(1, img.BlurRect(5, 2, 8, 8, 9)); // 4 rows left below y = 8
    EXPECT_TRUE(SamePixels(orig, img));
}

// The box blur of the whole bitmap averages with black beyond the edges, rounds to the
// nearest and keeps alpha.
TEST(XBitmapBlur, ZeroBorderRoundingAndAlpha)
{
    XBitmap b;
    ASSERT_EQ(1, b.Create(10, 8, 32));
    b.FillWithAlpha(RGB(200, 100, 1), 77);
    ASSERT_EQ(1, b.Blur(3));
    // corner: 4 of 9 pixels: 800 / 9 = 88.9 -> 89; 400 / 9 = 44.4 -> 44; 4 / 9 -> 0
    EXPECT_EQ(uint32_t(0x4D000000u | RGB(89, 44, 0)), b.GetPixelWithAlpha(0, 0));
    // edge: 6 of 9: 133.3 -> 133; 66.7 -> 67; 0.67 -> 1
    EXPECT_EQ(uint32_t(0x4D000000u | RGB(133, 67, 1)), b.GetPixelWithAlpha(4, 0));
    EXPECT_EQ(uint32_t(0x4D000000u | RGB(200, 100, 1)), b.GetPixelWithAlpha(4, 4));

    XBitmap small, orig;
    CreateRandom(small, 4, 30, 24, 1);
    ASSERT_EQ(1, orig.CopyFrom(small));
    EXPECT_EQ(1, small.Blur(3)); // 4 pixels wide: nothing
    EXPECT_EQ(1, small.Blur(1));
    EXPECT_TRUE(SamePixels(orig, small));
    XBitmap empty;
    EXPECT_EQ(0, empty.Blur(3));
}

TEST(XBitmapSharpen, InteriorOnlyAlphaKept)
{
    XBitmap b;
    ASSERT_EQ(1, b.Create(5, 4, 32));
    b.FillWithAlpha(RGB(100, 100, 100), 50);
    memset(PixelAt(b, 2, 1), 180, 3); // one bright pixel
    ASSERT_EQ(1, b.Sharpen());
    // (16 x 180 - 800) / 8 = 260 -> 255; its neighbour (1600 - 700 - 180) / 8 = 90
    EXPECT_EQ(255, PixelAt(b, 2, 1)[0]);
    EXPECT_EQ(90, PixelAt(b, 1, 1)[1]);
    EXPECT_EQ(90, PixelAt(b, 2, 2)[2]);
    EXPECT_EQ(100, PixelAt(b, 2, 0)[0]); // border row kept
    EXPECT_EQ(100, PixelAt(b, 0, 1)[0]); // border column kept
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            ASSERT_EQ(50, PixelAt(b, x, y)[3]);
    XBitmap thin;
    ASSERT_EQ(1, thin.Create(2, 5, 24));
    EXPECT_EQ(0, thin.Sharpen());
}

TEST(XBitmapGamma, FixedCurveAlphaKept)
{
    XBitmap b;
    ASSERT_EQ(1, b.Create(5, 1, 32));
    const int in[5] = {0, 1, 3, 128, 255}, out[5] = {0, 4, 14, 180, 255};
    for (int x = 0; x < 5; x++) {
        memset(PixelAt(b, x, 0), in[x], 3);
        PixelAt(b, x, 0)[3] = static_cast<uint8_t>(in[x] + 1);
    }
    ASSERT_EQ(1, b.Gamma());
    for (int x = 0; x < 5; x++) {
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(out[x], PixelAt(b, x, 0)[c]) << in[x];
        EXPECT_EQ(uint8_t(in[x] + 1), PixelAt(b, x, 0)[3]);
    }
    XBitmap empty;
    EXPECT_EQ(0, empty.Gamma());
}

TEST(XBitmapDrawWarped, CornersDepthsAndDegenerateQuads)
{
    XBitmap src, dst;
    CreateRandom(src, 8, 6, 24, 6);
    ASSERT_EQ(1, dst.Create(8, 6, 24));
    ASSERT_EQ(1, dst.DrawWarped(src, 0, 0, 8, 0, 8, 6, 0, 6));
    EXPECT_TRUE(SamePixels(src, dst));

    XBitmap d32, big;
    ASSERT_EQ(1, d32.Create(8, 6, 32));
    EXPECT_EQ(0, d32.DrawWarped(src, 0, 0, 8, 0, 8, 6, 0, 6));
    ASSERT_EQ(1, big.Create(30, 30, 24));
    big.Fill(RGB(5, 5, 5));
    EXPECT_EQ(1, big.DrawWarped(src, 3, 3, 3, 3, 3, 3, 3, 3)); // degenerate: draws nothing
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++)
            ASSERT_EQ(RGB(5, 5, 5), big.GetPixel(x, y));
    EXPECT_EQ(1, big.DrawWarped(src, 10, 5, 20, 8, 20, 22, 10, 25));
    EXPECT_EQ(RGB(5, 5, 5), big.GetPixel(5, 15));
    EXPECT_NE(RGB(5, 5, 5), big.GetPixel(15, 15));
}

TEST(ByteSwap32, ReversesBytes)
{
    uint32_t v = 0x11223344u;
    ByteSwap32(&v);
    EXPECT_EQ(0x44332211u, v);
}
