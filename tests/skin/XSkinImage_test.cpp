#include "skin/XSkinImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "skin/XSkinValues.h"
#include "tests/skin/SkinTestSupport.h"

namespace {

using skintest::At;
using skintest::DpiScope;

const COLORREF kBackground = RGB(0, 0, 0xEE); // no coordinate pixel has this blue

// Equal but for one step per channel.
bool Near(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 1 && abs(GetGValue(a) - GetGValue(b)) <= 1 &&
           abs(GetBValue(a) - GetBValue(b)) <= 1;
}

struct Probe
{
    int x, y;
    int srcX, srcY; // the image pixel expected there; srcX -1: the background
};

struct DrawCase
{
    const char* name;
    int type;
    int imageW, imageH;
    int rectW, rectH;
    int targetW, targetH;
    std::vector<Probe> probes;
};

TEST(XSkinImageTest, EveryImageTypeDrawsByItsRule)
{
    const std::vector<DrawCase> cases = {
        {"default", XSKIN_IMAGE_DEFAULT, 10, 10, 20, 20, 20, 20,
         {{0, 0, 0, 0}, {9, 9, 9, 9}, {10, 10, -1, 0}}},
        {"center smaller", XSKIN_IMAGE_CENTER, 10, 10, 20, 20, 20, 20,
         {{5, 5, 0, 0}, {14, 14, 9, 9}, {4, 4, -1, 0}, {15, 15, -1, 0}}},
        {"center larger than the target", XSKIN_IMAGE_CENTER, 40, 40, 20, 20, 20, 20,
         {{0, 0, 10, 10}, {19, 19, 29, 29}}},
        {"left_center", XSKIN_IMAGE_LEFT_CENTER, 10, 10, 20, 20, 20, 20,
         {{0, 5, 0, 0}, {9, 14, 9, 9}, {10, 5, -1, 0}, {0, 4, -1, 0}}},
        {"tile cut at the rectangle's edges", XSKIN_IMAGE_TILE, 10, 10, 25, 15, 30, 20,
         {{20, 10, 0, 0}, {24, 14, 4, 4}, {25, 0, -1, 0}, {0, 15, -1, 0}}},
        {"stretch edge-aligned", XSKIN_IMAGE_STRETCH, 11, 11, 21, 21, 21, 21,
         {{0, 0, 0, 0}, {4, 6, 2, 3}, {20, 20, 10, 10}}},
        // cells min(20, 30) / 3 = 6 wide and min(100, 30) / 3 = 10 high; no centre
        {"frame 30x30 into 20x100", XSKIN_IMAGE_FRAME, 30, 30, 20, 100, 20, 100,
         {{0, 0, 0, 0},
          {5, 9, 5, 9},
          {6, 0, 6, 0},
          {12, 0, 6, 0},
          {13, 0, 7, 0},
          {14, 0, 24, 0},
          {0, 10, 0, 10},
          {0, 20, 0, 10},
          {0, 89, 0, 19},
          {0, 90, 0, 20},
          {19, 99, 29, 29},
          {10, 50, -1, 0}}},
        // as high as the image: three parts; at most half as wide: the two ends only
        {"fillframe of equal height", XSKIN_IMAGE_FILLFRAME, 30, 30, 14, 30, 14, 30,
         {{5, 15, 5, 15}, {6, 15, 22, 15}, {13, 29, 29, 29}}},
        {"fillframe with its centre", XSKIN_IMAGE_FILLFRAME, 30, 30, 40, 50, 40, 50,
         {{0, 0, 0, 0}, {20, 25, 10, 15}, {39, 49, 29, 29}}},
        {"hframe 90 into 40: 21 + 21 columns", XSKIN_IMAGE_HFRAME, 90, 12, 40, 20, 40, 20,
         {{18, 0, 18, 0}, {19, 0, 69, 0}, {20, 5, 70, 5}, {39, 11, 89, 11}, {0, 12, -1, 0}}},
        {"hframe three parts", XSKIN_IMAGE_HFRAME, 30, 10, 70, 10, 70, 10,
         {{9, 0, 9, 0}, {10, 0, 10, 0}, {25, 5, 15, 5}, {59, 0, 19, 0}, {60, 0, 20, 0}}},
        {"vframe three parts", XSKIN_IMAGE_VFRAME, 10, 30, 20, 70, 20, 70,
         {{0, 9, 0, 9}, {5, 25, 5, 15}, {9, 69, 9, 29}, {15, 5, -1, 0}}},
    };
    for (const DrawCase& c : cases) {
        XBitmap image, target;
        ASSERT_TRUE(skintest::MakeCoordinateBitmap(image, c.imageW, c.imageH));
        ASSERT_TRUE(skintest::MakeFilledBitmap(target, c.targetW, c.targetH, kBackground));
        const RECT rect = {0, 0, c.rectW, c.rectH};
        EXPECT_EQ(1, XSkinDrawImage(c.type, &rect, &image, &target));
        for (const Probe& p : c.probes) {
            const COLORREF expected = p.srcX < 0 ? kBackground : At(p.srcX, p.srcY);
            EXPECT_EQ(expected, target.GetPixel(p.x, p.y))
                << c.name << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST(XSkinImageTest, RegionOfOneTransparentPixel)
{
    XBitmap image;
    ASSERT_TRUE(skintest::MakeFilledBitmap(image, 5, 4, RGB(9, 9, 9)));
    image.bits[3] = 0; // alpha of (0, 0)
    HRGN region = XSkinImageToRegion(&image);
    ASSERT_TRUE(region);
    RECT box = {};
    GetRgnBox(region, &box);
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(0, box.top);
    EXPECT_EQ(1, box.right);
    EXPECT_EQ(1, box.bottom);
    DeleteObject(region);
}

TEST(XSkinImageTest, RegionOfManyRunsIsBuiltInBatches)
{
    // a checkerboard of transparent pixels: 2500 one-pixel runs, more than one batch
    const int w = 100, h = 50;
    XBitmap image;
    ASSERT_TRUE(skintest::MakeFilledBitmap(image, w, h, RGB(1, 2, 3)));
    for (int y = 0; y < h; y++)
        for (int x = (y % 2); x < w; x += 2)
            image.bits[y * image.stride + x * 4 + 3] = 0;
    HRGN region = XSkinImageToRegion(&image);
    ASSERT_TRUE(region);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += (PtInRegion(region, x, y) != 0) != ((x + y) % 2 == 0);
    EXPECT_EQ(0, wrong);
    DeleteObject(region);
}

TEST(XSkinImageTest, RegionOfMagentaPixelsOfA24BitImage)
{
    XBitmap image;
    ASSERT_TRUE(skintest::MakeBitmap(image, 6, 3, 24, [](int x, int y) {
        return y == 1 && x >= 2 && x <= 4 ? RGB(255, 0, 255) : RGB(255, 0, 254);
    }));
    HRGN region = XSkinImageToRegion(&image);
    ASSERT_TRUE(region);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(y == 1 && x >= 2 && x <= 4, PtInRegion(region, x, y) != 0) << x << "," << y;
    DeleteObject(region);

    XBitmap empty;
    EXPECT_EQ(nullptr, XSkinImageToRegion(&empty));
}

TEST(XSkinImageTest, ScalingKeepsCellsWhole)
{
    // four solid cells of 25 pixels: at 144 DPI 150 is rounded down to 148, cells of 37
    const COLORREF cells[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
    XBitmap strip;
    ASSERT_TRUE(skintest::MakeBitmap(strip, 100, 8, 32,
                                     [&cells](int x, int) { return cells[x / 25]; }));
    {
        DpiScope dpi(144);
        XBitmap scaled;
        ASSERT_EQ(1, XSkinScaleImage(&strip, &scaled, XSKIN_FRAME_STRIP4));
        EXPECT_EQ(148, scaled.width);
        EXPECT_EQ(12, scaled.height);
        // (the bilinear weights are single-precision floats: a channel may lose one)
        for (int x = 0; x < 148; x++)
            ASSERT_TRUE(Near(cells[x / 37], scaled.GetPixel(x, 6))) << "no bleeding at x " << x;
    }
    {
        DpiScope dpi(192);
        XBitmap image, scaled;
        ASSERT_TRUE(skintest::MakeCoordinateBitmap(image, 30, 31));
        ASSERT_EQ(1, XSkinScaleImage(&image, &scaled, XSKIN_FRAME_NINE));
        EXPECT_EQ(60, scaled.width);
        EXPECT_EQ(62, scaled.height);
        EXPECT_EQ(At(7, 9), scaled.GetPixel(15, 19)); // each pixel a 2 x 2 block
    }
    struct SizeCase
    {
        int dpi, frameCode, w, h, expectedW, expectedH;
    } sizes[] = {
        {120, XSKIN_FRAME_NINE, 30, 30, 36, 36}, // 37.5 -> 38 -> 36
        {120, XSKIN_FRAME_NINE, 30, 31, 38, 39}, // sides not multiples of 3: MulDiv only
        {120, XSKIN_FRAME_H3, 30, 31, 36, 39},
        {120, XSKIN_FRAME_V3, 31, 30, 39, 36},
        {120, XSKIN_FRAME_NONE, 30, 30, 38, 38},
        {144, XSKIN_FRAME_STRIP4, 102, 10, 153, 15}, // not a multiple of 4: not rounded
    };
    for (const SizeCase& s : sizes) {
        DpiScope dpi(s.dpi);
        XBitmap image, scaled;
        ASSERT_TRUE(skintest::MakeCoordinateBitmap(image, s.w, s.h));
        ASSERT_EQ(1, XSkinScaleImage(&image, &scaled, s.frameCode));
        EXPECT_EQ(s.expectedW, scaled.width) << s.w << "x" << s.h << " code " << s.frameCode;
        EXPECT_EQ(s.expectedH, scaled.height) << s.w << "x" << s.h << " code " << s.frameCode;
    }
}

} // namespace
