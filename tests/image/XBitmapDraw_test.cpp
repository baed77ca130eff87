#include "image/XBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every pixel of a bitmap made with one colour (alpha in the top byte at 32 bits).
void Solid(XBitmap& b, int w, int h, int bpp, uint32_t colour)
{
    ASSERT_EQ(1, b.Create(w, h, bpp));
    ASSERT_EQ(1, b.Fill(colour));
}

// Pixel (x, y) = B x, G y, R 7, alpha 255 (distinct per position).
void Pattern(XBitmap& b, int w, int h, int bpp)
{
    ASSERT_EQ(1, b.Create(w, h, bpp));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            b.SetPixel(x, y, 0xFF000000 | RGB(7, y, x));
}

const uint8_t* Px(const XBitmap& b, int x, int y)
{
    return b.bits + y * b.stride + x * b.bytesPerPixel;
}

// The set of pixels that differ from `background`.
std::set<std::pair<int, int>> Changed(const XBitmap& b, uint32_t background)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++) {
            const uint32_t v = b.bitsPerPixel == 32 ? b.GetPixelWithAlpha(x, y) : b.GetPixel(x, y);
            if (v != background)
                out.insert({x, y});
        }
    return out;
}

} // namespace

TEST(XBitmapBlit, ThirtyTwoOntoTwentyFourCompositesByAlpha)
{
    const struct
    {
        int alpha;
        uint8_t expectB, expectG, expectR;
    } cases[] = {
        // src B 10, G 20, R 30 over white: (255 * (255 - a) + s * a) >> 8
        {128, uint8_t((255 * 127 + 10 * 128) >> 8), uint8_t((255 * 127 + 20 * 128) >> 8),
         uint8_t((255 * 127 + 30 * 128) >> 8)},
        {255, 10, 20, 30},
        {0, 255, 255, 255},
        {1, uint8_t((255 * 254 + 10) >> 8), uint8_t((255 * 254 + 20) >> 8),
         uint8_t((255 * 254 + 30) >> 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        XBitmap src, dst;
        Solid(src, 4, 4, 32, (uint32_t(c.alpha) << 24) | RGB(30, 20, 10));
        Solid(dst, 4, 4, 24, RGB(255, 255, 255));
        EXPECT_EQ(1, dst.Blit(src, 0, 0, 0, 0, -1, -1, false));
        const uint8_t* p = Px(dst, 2, 2);
        EXPECT_EQ(c.expectB, p[0]);
        EXPECT_EQ(c.expectG, p[1]);
        EXPECT_EQ(c.expectR, p[2]);
    }
}

TEST(XBitmapBlit, DepthCombinations)
{
    XBitmap s24, s32, d24, d32;
    Pattern(s24, 3, 3, 24);
    Solid(s32, 3, 3, 32, 0x40112233);
    Solid(d24, 3, 3, 24, 0);
    Solid(d32, 3, 3, 32, 0x10000000);

    // 24 onto 32 sets alpha 255
    EXPECT_EQ(1, d32.Blit(s24, 0, 0, 0, 0, -1, -1, false));
    EXPECT_EQ(0xFF000000u | RGB(7, 2, 1), d32.GetPixelWithAlpha(1, 2));

    // 32 onto 32 without blending copies every byte, alpha included
    EXPECT_EQ(1, d32.Blit(s32, 0, 0, 0, 0, -1, -1, false));
    EXPECT_EQ(0x40112233u, d32.GetPixelWithAlpha(0, 0));

    // 32 onto 32 with blending is AlphaBlendMerge
    Solid(d32, 3, 3, 32, 0x64FFFFFF);
    EXPECT_EQ(1, d32.Blit(s32, 0, 0, 0, 0, -1, -1, true));
    EXPECT_EQ(uint8_t(0x40 + 0x64), Px(d32, 1, 1)[3]);

    // 24 onto 24 copies bytes
    EXPECT_EQ(1, d24.Blit(s24, 0, 0, 0, 0, -1, -1, true));
    EXPECT_EQ(0, memcmp(s24.bits, d24.bits, s24.stride * 3));

    XBitmap empty;
    EXPECT_EQ(0, d24.Blit(empty, 0, 0, 0, 0, -1, -1, false));
    EXPECT_EQ(0, empty.Blit(s24, 0, 0, 0, 0, -1, -1, false));
}

TEST(XBitmapBlit, ClipsToBothBitmapsAndTheClipRectangle)
{
    XBitmap src, dst;
    Pattern(src, 10, 10, 24);
    Solid(dst, 8, 8, 24, 0);

    // the whole source at (-2, 3): only what lands inside is copied
    EXPECT_EQ(1, dst.Blit(src, -2, 3, 0, 0, -1, -1, false));
    EXPECT_EQ(RGB(7, 0, 2), dst.GetPixel(0, 3));
    EXPECT_EQ(RGB(7, 4, 9), dst.GetPixel(7, 7));
    EXPECT_EQ(0u, dst.GetPixel(0, 2));

    // with a clip rectangle only its inside changes
    Solid(dst, 8, 8, 24, 0);
    dst.hasClipRect = 1;
    dst.clipRect = {2, 2, 5, 4};
    EXPECT_EQ(1, dst.Blit(src, 0, 0, 0, 0, -1, -1, false));
    std::set<std::pair<int, int>> expected;
    for (int y = 2; y < 4; y++)
        for (int x = 2; x < 5; x++)
            expected.insert({x, y});
    EXPECT_EQ(expected, Changed(dst, 0));
    EXPECT_EQ(RGB(7, 3, 4), dst.GetPixel(4, 3));

    // zero size is done; nothing left is a failure
    EXPECT_EQ(1, dst.Blit(src, 0, 0, 0, 0, 0, 5, false));
    EXPECT_EQ(0, dst.Blit(src, 6, 6, 0, 0, -1, -1, false));
    EXPECT_EQ(0, dst.Blit(src, 8, 0, 0, 0, -1, -1, false));
}

TEST(XBitmapBlit, OntoItselfOverlapping)
{
    XBitmap b;
    Pattern(b, 6, 6, 24);
    XBitmap expected;
    ASSERT_EQ(1, expected.CopyFrom(b));
    ASSERT_EQ(1, expected.Blit(b, 1, 2, 0, 0, 4, 4, false));
    // down and right by overlapping rows
    EXPECT_EQ(1, b.Blit(b, 1, 2, 0, 0, 4, 4, false));
    EXPECT_EQ(0, memcmp(expected.bits, b.bits, b.stride * b.height));
}

TEST(XBitmapBlit, DropAndKeepAlpha)
{
    XBitmap s32, s24, d24, d32;
    Solid(s32, 2, 2, 32, 0x00102030);
    Solid(d24, 2, 2, 24, RGB(255, 255, 255));
    EXPECT_EQ(1, d24.BlitDropAlpha(s32, 0, 0, 0, 0, -1, -1));
    EXPECT_EQ(0x00102030u, d24.GetPixel(1, 1)); // alpha 0 ignored
    EXPECT_EQ(0, d24.BlitDropAlpha(d24, 0, 0, 0, 0, -1, -1));

    Solid(s24, 2, 2, 24, RGB(1, 2, 3));
    Solid(d32, 2, 2, 32, 0x7F000000);
    EXPECT_EQ(1, d32.BlitKeepAlpha(s24, 1, 0, 0, 0, -1, -1));
    EXPECT_EQ(0x7F000000u | RGB(1, 2, 3), d32.GetPixelWithAlpha(1, 1));
    EXPECT_EQ(0x7F000000u, d32.GetPixelWithAlpha(0, 1));
    EXPECT_EQ(0, d32.BlitKeepAlpha(s32, 0, 0, 0, 0, -1, -1));
}

TEST(XBitmapBlit, BlendFormulas)
{
    // one pixel: source (B 200, G 100, R 50, A sa) onto destination (B 40, G 80, R 120, A da)
    const struct
    {
        const char* what;
        int op; // 0 AlphaBlend, 1 Over, 2 WithOpacity, 3 Merge
        int sa, da, opacity;
        uint8_t b, g, r, a;
    } cases[] = {
        {"blend 0 leaves", 0, 0, 77, 0, 40, 80, 120, 77},
        {"blend 255 copies colour", 0, 255, 77, 0, 200, 100, 50, 77},
        {"blend 100", 0, 100, 77, 0, uint8_t((200 * 100 + 40 * 155) >> 8),
         uint8_t((100 * 100 + 80 * 155) >> 8), uint8_t((50 * 100 + 120 * 155) >> 8), 77},
        {"over 0 onto opaque", 1, 0, 255, 0, uint8_t((40 * 255 * 255 >> 8) >> 8),
         uint8_t((80 * 255 * 255 >> 8) >> 8), uint8_t((120 * 255 * 255 >> 8) >> 8), 254},
        {"over 255", 1, 255, 100, 0, uint8_t((200 * 255) >> 8), uint8_t((100 * 255) >> 8),
         uint8_t((50 * 255) >> 8), 255},
        {"over 128 onto 64", 1, 128, 64, 0, uint8_t((200 * 128 + ((40 * 127 * 64) >> 8)) >> 8),
         uint8_t((100 * 128 + ((80 * 127 * 64) >> 8)) >> 8),
         uint8_t((50 * 128 + ((120 * 127 * 64) >> 8)) >> 8), uint8_t(((64 * 127) >> 8) + 128)},
        {"opacity 128 of 255", 2, 255, 9, 128, uint8_t((200 * 127 + 40 * 128) >> 8),
         uint8_t((100 * 127 + 80 * 128) >> 8), uint8_t((50 * 127 + 120 * 128) >> 8), 9},
        {"opacity 255 of 255 mixes too", 2, 255, 9, 255, uint8_t((200 * 254 + 40 * 1) >> 8),
         uint8_t((100 * 254 + 80) >> 8), uint8_t((50 * 254 + 120) >> 8), 9},
        {"opacity 0", 2, 255, 9, 0, uint8_t((40 * 255) >> 8), uint8_t((80 * 255) >> 8),
         uint8_t((120 * 255) >> 8), 9},
        {"opacity above 255 is 255", 2, 255, 9, 1000, uint8_t((200 * 254 + 40 * 1) >> 8),
         uint8_t((100 * 254 + 80) >> 8), uint8_t((50 * 254 + 120) >> 8), 9},
        {"merge 200 onto 100", 3, 200, 100, 0, uint8_t((200 * 200 + 40 * 55) >> 8),
         uint8_t((100 * 200 + 80 * 55) >> 8), uint8_t((50 * 200 + 120 * 55) >> 8), 255},
        {"merge 20 onto 100", 3, 20, 100, 0, uint8_t((200 * 20 + 40 * 235) >> 8),
         uint8_t((100 * 20 + 80 * 235) >> 8), uint8_t((50 * 20 + 120 * 235) >> 8), 120},
        {"merge 255 copies alpha", 3, 255, 100, 0, 200, 100, 50, 255},
        {"merge 0 leaves", 3, 0, 100, 0, 40, 80, 120, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap src, dst;
        Solid(src, 1, 1, 32, (uint32_t(c.sa) << 24) | RGB(50, 100, 200));
        Solid(dst, 1, 1, 32, (uint32_t(c.da) << 24) | RGB(120, 80, 40));
        int r = 0;
        switch (c.op) {
        case 0:
            r = dst.AlphaBlend(src, 0, 0, 0, 0, -1, -1);
            break;
        case 1:
            r = dst.AlphaBlendOver(src, 0, 0, 0, 0, -1, -1);
            break;
        case 2:
            r = dst.AlphaBlendWithOpacity(src, 0, 0, 0, 0, -1, -1, c.opacity);
            break;
        default:
            r = dst.AlphaBlendMerge(src, 0, 0, 0, 0, -1, -1);
            break;
        }
        EXPECT_EQ(1, r);
        const uint8_t* p = dst.bits;
        EXPECT_EQ(c.b, p[0]);
        EXPECT_EQ(c.g, p[1]);
        EXPECT_EQ(c.r, p[2]);
        EXPECT_EQ(c.a, p[3]);
    }
}

TEST(XBitmapBlit, AlphaBlendOverTransparentOntoWhite)
{
    XBitmap src, dst;
    Solid(src, 1, 1, 32, 0x00000000);
    Solid(dst, 1, 1, 32, 0xFFFFFFFF);
    EXPECT_EQ(1, dst.AlphaBlendOver(src, 0, 0, 0, 0, 1, 1));
    EXPECT_EQ(0xFE000000u | RGB(253, 253, 253), dst.GetPixelWithAlpha(0, 0));
}

TEST(XBitmapBlit, BlendsNeedThirtyTwoBits)
{
    XBitmap s24, d32, s32;
    Solid(s24, 2, 2, 24, 0);
    Solid(d32, 2, 2, 32, 0);
    Solid(s32, 2, 2, 32, 0);
    EXPECT_EQ(0, d32.AlphaBlend(s24, 0, 0, 0, 0, -1, -1));
    EXPECT_EQ(0, d32.AlphaBlendOver(s24, 0, 0, 0, 0, -1, -1));
    EXPECT_EQ(0, d32.AlphaBlendWithOpacity(s24, 0, 0, 0, 0, -1, -1, 100));
    EXPECT_EQ(0, d32.AlphaBlendMerge(s24, 0, 0, 0, 0, -1, -1));
    EXPECT_EQ(0, s24.AlphaBlend(s32, 0, 0, 0, 0, -1, -1));
}

TEST(XBitmapTile, CutsTheLastColumnAndRow)
{
    XBitmap src, dst;
    Pattern(src, 64, 64, 24);
    Solid(dst, 120, 120, 24, RGB(1, 1, 1));
    const RECT area = {0, 0, 100, 100};
    EXPECT_EQ(1, XBitmap::Tile(64, 64, src, dst, &area, -1, -1, false));
    // four pieces: 64 x 64, 64 x 36, 36 x 64, 36 x 36
    EXPECT_EQ(src.GetPixel(0, 0), dst.GetPixel(0, 0));
    EXPECT_EQ(src.GetPixel(63, 63), dst.GetPixel(63, 63));
    EXPECT_EQ(src.GetPixel(0, 0), dst.GetPixel(64, 0));
    EXPECT_EQ(src.GetPixel(35, 63), dst.GetPixel(99, 63));
    EXPECT_EQ(src.GetPixel(10, 35), dst.GetPixel(10, 99));
    EXPECT_EQ(src.GetPixel(35, 35), dst.GetPixel(99, 99));
    EXPECT_EQ(RGB(1, 1, 1), dst.GetPixel(100, 50));
    EXPECT_EQ(RGB(1, 1, 1), dst.GetPixel(50, 100));

    // a tile of part of the source, from a source offset
    Solid(dst, 20, 20, 24, RGB(1, 1, 1));
    const RECT small = {2, 2, 12, 7};
    EXPECT_EQ(1, XBitmap::Tile(4, 3, src, dst, &small, 10, 20, false));
    EXPECT_EQ(src.GetPixel(10, 20), dst.GetPixel(2, 2));
    EXPECT_EQ(src.GetPixel(11, 21), dst.GetPixel(7, 6));
    EXPECT_EQ(src.GetPixel(11, 20), dst.GetPixel(11, 5));
    EXPECT_EQ(RGB(1, 1, 1), dst.GetPixel(12, 2));
    EXPECT_EQ(RGB(1, 1, 1), dst.GetPixel(2, 7));

    // non-positive tile sizes draw nothing
    Solid(dst, 20, 20, 24, RGB(1, 1, 1));
    EXPECT_EQ(1, XBitmap::Tile(0, 5, src, dst, &small, 0, 0, false));
    EXPECT_EQ(1, XBitmap::Tile(5, -3, src, dst, &small, 0, 0, false));
    EXPECT_TRUE(Changed(dst, RGB(1, 1, 1)).empty());
}

TEST(XBitmapBlit, DoubleSize)
{
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        XBitmap src, dst;
        Pattern(src, 3, 2, bpp);
        Solid(dst, 10, 10, bpp, 0);
        EXPECT_EQ(1, src.BlitDoubleSize(dst));
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 6; x++)
                ASSERT_EQ(src.GetPixel(x / 2, y / 2), dst.GetPixel(x, y)) << x << "," << y;
        if (bpp == 32) {
            EXPECT_EQ(255, Px(dst, 5, 3)[3]);
        }
        EXPECT_EQ(0u, dst.GetPixel(6, 0));
        EXPECT_EQ(0u, dst.GetPixel(0, 4));

        // clipped to a smaller destination
        XBitmap small;
        Solid(small, 3, 3, bpp, 0);
        EXPECT_EQ(1, src.BlitDoubleSize(small));
        EXPECT_EQ(src.GetPixel(1, 1), small.GetPixel(2, 2));
        EXPECT_EQ(src.GetPixel(0, 0), small.GetPixel(1, 1));
    }
    XBitmap a, b;
    Pattern(a, 2, 2, 24);
    Solid(b, 4, 4, 32, 0);
    EXPECT_EQ(0, a.BlitDoubleSize(b));
}

TEST(XBitmapShapes, LinesAndRectangles)
{
    XBitmap b;
    Solid(b, 10, 10, 32, 0);
    const RECT r = {0, 0, 9, 9};
    b.DrawRect(&r, 0x80FF0000);
    const auto changed = Changed(b, 0);
    EXPECT_EQ(36u, changed.size());
    EXPECT_TRUE(changed.count({9, 9}));
    EXPECT_TRUE(changed.count({0, 5}));
    EXPECT_FALSE(changed.count({1, 1}));
    EXPECT_EQ(0x80FF0000u, b.GetPixelWithAlpha(9, 4));

    // lines are clamped to the bitmap; lines beside it draw nothing
    const struct
    {
        const char* what;
        bool horizontal;
        int a, at, b;
        size_t pixels;
    } lines[] = {
        {"horizontal clamped", true, -5, 2, 20, 10},
        {"horizontal reversed", true, 5, 2, 4, 0},
        {"horizontal left of bitmap", true, -9, 2, -1, 0},
        {"horizontal right of bitmap", true, 10, 2, 15, 0},
        {"horizontal below", true, 0, 10, 9, 0},
        {"vertical clamped", false, -3, 4, 3, 4},
        {"vertical above", false, -8, 4, -2, 0},
        {"vertical beside", false, 0, -1, 9, 0},
        {"single pixel", false, 7, 7, 7, 1},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.what);
        XBitmap c;
        Solid(c, 10, 10, 24, 0);
        if (l.horizontal)
            c.DrawHorizontalLine(RGB(255, 255, 255), l.a, l.at, l.b);
        else
            c.DrawVerticalLine(l.b, RGB(255, 255, 255), l.at, l.a);
        EXPECT_EQ(l.pixels, Changed(c, 0).size());
    }
}

TEST(XBitmapShapes, RoundRectCorners)
{
    // the top-left corner of each style, as rows of x offsets drawn in the first 8 x 8
    const struct
    {
        int style;
        std::vector<std::string> corner; // rows 0..7 of the top-left 8 x 8, '#' drawn
    } cases[] = {
        {1,
         {".#######", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......",
          "#......."}},
        {2,
         {"..######", ".#......", "#.......", "#.......", "#.......", "#.......", "#.......",
          "#......."}},
        {3,
         {"...#####", "..#.....", ".#......", "#.......", "#.......", "#.......", "#.......",
          "#......."}},
        {4,
         {"....####", "..##....", ".#......", ".#......", "#.......", "#.......", "#.......",
          "#......."}},
        {6,
         {"....####", "..##....", ".#......", ".#......", "#.......", "#.......", "#.......",
          "#......."}},
        {8,
         {".....###", "....#...", "..##....", "..#.....", ".#......", "#.......", "#.......",
          "#......."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        XBitmap b;
        Solid(b, 30, 30, 24, 0);
        const RECT r = {0, 0, 29, 29};
        b.DrawRoundRect(c.style, &r, RGB(255, 255, 255));
        for (int y = 0; y < 8; y++) {
            std::string row;
            for (int x = 0; x < 8; x++)
                row += b.GetPixel(x, y) ? '#' : '.';
            EXPECT_EQ(c.corner[y], row) << "row " << y;
            // the other corners mirror the first
            for (int x = 0; x < 8; x++) {
                const COLORREF v = b.GetPixel(x, y);
                ASSERT_EQ(v, b.GetPixel(29 - x, y));
                ASSERT_EQ(v, b.GetPixel(x, 29 - y));
                ASSERT_EQ(v, b.GetPixel(29 - x, 29 - y));
            }
        }
    }

    // too small for the corners: a plain rectangle
    XBitmap plain, rect;
    Solid(plain, 10, 10, 24, 0);
    Solid(rect, 10, 10, 24, 0);
    const RECT six = {1, 1, 7, 7};
    plain.DrawRoundRect(4, &six, RGB(9, 9, 9));
    rect.DrawRect(&six, RGB(9, 9, 9));
    EXPECT_EQ(Changed(rect, 0), Changed(plain, 0));
    EXPECT_EQ(24u, Changed(plain, 0).size());

    // style 0 is the plain rectangle too; a rounded outline reaching outside is cut
    XBitmap zero;
    Solid(zero, 10, 10, 24, 0);
    zero.DrawRoundRect(0, &six, RGB(9, 9, 9));
    EXPECT_EQ(Changed(rect, 0), Changed(zero, 0));
    XBitmap outside;
    Solid(outside, 10, 10, 24, 0);
    const RECT big = {-5, -5, 20, 20};
    outside.DrawRoundRect(8, &big, RGB(9, 9, 9));
    EXPECT_TRUE(Changed(outside, 0).empty());
}

TEST(XBitmapShapes, CutRoundCorners)
{
    const struct
    {
        int style;
        std::vector<std::pair<int, int>> cleared; // of the top-left corner
    } cases[] = {
        {1, {{0, 0}}},
        {2, {{0, 0}, {1, 0}, {0, 1}}},
        {3, {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}}},
        {4, {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {3, 0}, {0, 3}, {1, 1}}},
        {7, {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {3, 0}, {0, 3}, {1, 1}}},
        {8,
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 0},
          {4, 0},
          {0, 1},
          {0, 2},
          {0, 3},
          {0, 4},
          {1, 1},
          {2, 1},
          {3, 1},
          {1, 2},
          {1, 3}}},
        {0, {}},
        {9, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        XBitmap b;
        Solid(b, 20, 20, 32, 0xFFFFFFFF);
        const RECT r = {0, 0, 19, 19};
        b.CutRoundCorners(c.style, &r);
        std::set<std::pair<int, int>> expected;
        for (auto p : c.cleared) {
            expected.insert(p);
            expected.insert({19 - p.first, p.second});
            expected.insert({p.first, 19 - p.second});
            expected.insert({19 - p.first, 19 - p.second});
        }
        EXPECT_EQ(expected, Changed(b, 0xFFFFFFFF));
        for (auto p : expected)
            EXPECT_EQ(0u, b.GetPixelWithAlpha(p.first, p.second));
    }
    // a rectangle smaller than the corners is left alone
    XBitmap b;
    Solid(b, 20, 20, 32, 0xFFFFFFFF);
    const RECT r = {0, 0, 7, 19};
    b.CutRoundCorners(4, &r);
    EXPECT_TRUE(Changed(b, 0xFFFFFFFF).empty());
}

TEST(XBitmapDraw, DrawIntoADeviceContext)
{
    XBitmap src, target;
    Pattern(src, 8, 6, 32);
    Solid(target, 10, 10, 32, 0);
    HDC dc = target.GetDC();
    ASSERT_NE(nullptr, dc);
    // without a memory DC of its own
    EXPECT_EQ(1, src.Draw(dc, 2, 1, 3, 2, 4, 3));
    GdiFlush();
    EXPECT_EQ(src.GetPixel(4, 3), target.GetPixel(2, 1));
    EXPECT_EQ(src.GetPixel(6, 4), target.GetPixel(4, 2));
    EXPECT_EQ(0u, target.GetPixel(5, 2));
    // through its own memory DC, whole size
    src.GetDC();
    EXPECT_EQ(1, src.Draw(dc, 0, 0, -1, -1, 0, 0));
    GdiFlush();
    EXPECT_EQ(src.GetPixel(7, 5), target.GetPixel(7, 5));
    src.ReleaseDC();
    target.ReleaseDC();

    EXPECT_EQ(0, src.Draw(dc, 0, 0, 0, 5, 0, 0));
    XBitmap empty;
    EXPECT_EQ(0, empty.Draw(dc, 0, 0, -1, -1, 0, 0));
}

TEST(XBitmapDraw, DrawToWindow)
{
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, hwnd);
    UpdateWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);

    XBitmap b;
    Pattern(b, 60, 60, 24);
    EXPECT_EQ(1, b.DrawToWindow(hwnd, 5, 4));
    GdiFlush();

    // read the client area back
    HDC wdc = GetDC(hwnd);
    XBitmap back;
    ASSERT_EQ(1, back.Create(40, 30, 24));
    BitBlt(back.GetDC(), 0, 0, 40, 30, wdc, 0, 0, SRCCOPY);
    GdiFlush();
    ReleaseDC(hwnd, wdc);
    EXPECT_EQ(b.GetPixel(0, 0), back.GetPixel(5, 4));
    EXPECT_EQ(b.GetPixel(34, 25), back.GetPixel(39, 29));
    EXPECT_EQ(b.GetPixel(10, 3), back.GetPixel(15, 7));
    back.ReleaseDC();

    EXPECT_EQ(0, XBitmap().DrawToWindow(hwnd, 0, 0));
    DestroyWindow(hwnd);
}

// Merging onto a background in place gives the pixels of a canvas of that background
// after a merging blit of the bitmap: every alpha (0, partial, 255), a plain colour with
// and without alpha, and a tile repeated past its own size in both directions.
TEST(XBitmapDraw, MergeOntoBackgroundInPlaceMatchesACanvas)
{
    XBitmap tile;
    ASSERT_TRUE(tile.Create(5, 3, 24));
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            uint8_t* p = tile.bits + size_t(y) * tile.stride + size_t(x) * 3;
            p[0] = uint8_t(40 * x);
            p[1] = uint8_t(70 * y);
            p[2] = uint8_t(200 - 13 * (x + y));
        }
    const struct
    {
        const char* name;
        const XBitmap* tile;
        COLORREF colour;
        uint8_t alpha;
    } cases[] = {{"white", nullptr, RGB(255, 255, 255), 255},
                 {"colour key", nullptr, RGB(10, 200, 30), 255},
                 {"transparent black", nullptr, 0, 0},
                 {"tile", &tile, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XBitmap frame;
        ASSERT_TRUE(frame.Create(13, 7, 32));
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 13; x++) {
                uint8_t* p = frame.bits + size_t(y) * frame.stride + size_t(x) * 4;
                p[0] = uint8_t(17 * x);
                p[1] = uint8_t(31 * y);
                p[2] = uint8_t(5 * x * y);
                p[3] = uint8_t((x + 13 * y) * 37 % 3 == 0 ? 0
                               : (x + 13 * y) % 3 == 1    ? 255
                                                          : 19 * x + y);
            }
        XBitmap canvas;
        ASSERT_TRUE(canvas.Create(13, 7, 32));
        if (c.tile) {
            const RECT all = {0, 0, 13, 7};
            XBitmap::Tile(-1, -1, *c.tile, canvas, &all, 0, 0, false);
        } else {
            canvas.FillWithAlpha(c.colour, c.alpha);
        }
        ASSERT_TRUE(canvas.Blit(frame, 0, 0, 0, 0, -1, -1, true));
        ASSERT_EQ(1, frame.MergeOntoBackground(c.tile, c.colour, c.alpha));
        for (int y = 0; y < 7; y++)
            EXPECT_EQ(0, memcmp(canvas.bits + size_t(y) * canvas.stride,
                                frame.bits + size_t(y) * frame.stride, 13 * 4))
                << "row " << y;
    }
    XBitmap grey;
    ASSERT_TRUE(grey.Create(2, 2, 24));
    EXPECT_EQ(0, grey.MergeOntoBackground(nullptr, 0, 0)) << "not 32-bit";
}
