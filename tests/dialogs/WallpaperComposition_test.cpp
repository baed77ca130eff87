// The wallpaper composer's drawing on small bitmaps: where the image lands on screens and
// miniatures of other shapes, the backgrounds, the zoom steps and the offset's scaling.
#include "dialogs/WallpaperComposition.h"

#include "image/XBitmap.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

const COLORREF kRed = RGB(200, 20, 20);
const COLORREF kBlue = RGB(10, 20, 230);

bool Near(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 2 && abs(GetGValue(a) - GetGValue(b)) <= 2 &&
           abs(GetBValue(a) - GetBValue(b)) <= 2;
}

void Solid(XBitmap& bmp, int w, int h, COLORREF c)
{
    ASSERT_TRUE(bmp.Create(w, h, 32));
    bmp.Fill(c);
}

// The first column of the row whose pixel is near the colour, -1 for none.
int FirstColumn(const XBitmap& bmp, int y, COLORREF c)
{
    for (int x = 0; x < bmp.width; x++)
        if (Near(bmp.GetPixel(x, y), c))
            return x;
    return -1;
}

int FirstRow(const XBitmap& bmp, int x, COLORREF c)
{
    for (int y = 0; y < bmp.height; y++)
        if (Near(bmp.GetPixel(x, y), c))
            return y;
    return -1;
}

} // namespace

TEST(WallpaperComposition, FitRectKeepsTheOuterShapeCentred)
{
    const struct
    {
        RECT outer;
        int w, h;
        RECT fitted;
    } cases[] = {
        {{0, 0, 1920, 1080}, 400, 300, {0, 37, 400, 262}}, // wide screen in a squarer area
        {{0, 0, 1080, 1920}, 400, 300, {116, 0, 284, 300}}, // tall screen
        {{0, 0, 1600, 1200}, 400, 300, {0, 0, 400, 300}},   // the same shape
        {{0, 0, 1920, 0}, 400, 300, {0, 0, 0, 0}},          // no height
        {{0, 0, 1920, 1080}, 0, 300, {0, 0, 0, 0}},         // no area
    };
    for (const auto& c : cases) {
        const RECT r = FitRect(c.outer, c.w, c.h);
        EXPECT_EQ(c.fitted.left, r.left);
        EXPECT_EQ(c.fitted.top, r.top);
        EXPECT_EQ(c.fitted.right, r.right);
        EXPECT_EQ(c.fitted.bottom, r.bottom);
    }
}

TEST(WallpaperComposition, ImagesOfOtherShapesGetBarsOfTheBackground)
{
    // a 16:9 screen miniature
    const struct
    {
        int iw, ih;
        int imageLeft, imageTop; // where the image starts on a middle row and column
    } cases[] = {
        {40, 30, 20, 0},  // 4:3: the screen's height, bars left and right
        {210, 90, 0, 11}, // 21:9: the screen's width, 68 high, bars above and below
    };
    for (const auto& c : cases) {
        XBitmap image, target;
        Solid(image, c.iw, c.ih, kRed);
        ASSERT_TRUE(target.Create(160, 90, 32));
        XWallpaperLayout layout;
        layout.colorMode = WALLPAPER_BACK_CHOSEN;
        layout.backColor = kBlue;
        layout.imageWider = IsImageWider(1920, 1080, c.iw, c.ih);
        for (bool finalQuality : {false, true}) {
            ASSERT_TRUE(RenderComposition(image, target, layout, true, finalQuality));
            EXPECT_EQ(c.imageLeft, FirstColumn(target, 45, kRed));
            EXPECT_EQ(c.imageTop, FirstRow(target, 80, kRed));
            EXPECT_TRUE(Near(kBlue, target.GetPixel(c.imageLeft ? 5 : 80, c.imageLeft ? 45 : 3)));
            EXPECT_TRUE(Near(kBlue, target.GetPixel(c.imageLeft ? 154 : 80, c.imageLeft ? 45 : 86)));
        }
    }
}

TEST(WallpaperComposition, BackgroundsAndNoImage)
{
    XBitmap image, target;
    Solid(image, 20, 10, kRed);
    image.SetPixel(0, 0, RGB(100, 0, 0));
    image.SetPixel(19, 0, RGB(0, 100, 0));
    image.SetPixel(0, 9, RGB(0, 0, 101));
    image.SetPixel(19, 9, RGB(3, 5, 7));
    EXPECT_EQ(RGB(25, 26, 27), CornerAverage(image));
    ASSERT_TRUE(target.Create(64, 64, 32)); // a square screen: bars above and below
    XWallpaperLayout layout;
    layout.imageWider = IsImageWider(64, 64, 20, 10);
    const struct
    {
        int mode;
        COLORREF back;
    } cases[] = {{WALLPAPER_BACK_BLACK, RGB(0, 0, 0)},
                 {WALLPAPER_BACK_CORNERS, RGB(25, 26, 27)},
                 {WALLPAPER_BACK_CHOSEN, kBlue}};
    for (const auto& c : cases) {
        layout.colorMode = c.mode;
        layout.backColor = kBlue;
        ASSERT_TRUE(RenderComposition(image, target, layout, true, true));
        EXPECT_EQ(c.back, target.GetPixel(32, 2));
        // without an image only the background is drawn (the corners of nothing are black)
        XBitmap none;
        target.Fill(kRed);
        ASSERT_TRUE(RenderComposition(none, target, layout, true, true));
        const COLORREF back = c.mode == WALLPAPER_BACK_CORNERS ? RGB(0, 0, 0) : c.back;
        EXPECT_EQ(back, target.GetPixel(32, 32));
        EXPECT_EQ(back, target.GetPixel(0, 63));
    }
    XBitmap empty;
    EXPECT_FALSE(RenderComposition(image, empty, layout, true, true));
}

TEST(WallpaperComposition, ZoomStepsAndLimits)
{
    const struct
    {
        double zoom;
        int delta;
        double after;
    } cases[] = {
        {100, 5 * 120, 110}, {100, -120, 98}, {100, 60, 101}, {100, -60, 99},
        {100, 100, 101},      // 200 / 120 truncates to 1
        {11, -3 * 120, 10},  {499, 120, 500}, {500, 60, 500}, {10, -60, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.after, ZoomAfterWheel(c.zoom, c.delta)) << c.zoom << " " << c.delta;
}

TEST(WallpaperComposition, ZoomKeepsTheCentreAndTheOffsetScalesToTheScreen)
{
    XBitmap image, screen;
    Solid(image, 40, 30, kRed);
    ASSERT_TRUE(screen.Create(640, 480, 32)); // four times a 160 x 120 miniature
    XWallpaperLayout layout;
    layout.imageWider = 0;
    layout.screenScale = 4.0;
    layout.zoom = 50;
    ASSERT_TRUE(RenderComposition(image, screen, layout, false, true));
    EXPECT_EQ(160, FirstColumn(screen, 240, kRed)); // 320 wide, centred
    EXPECT_EQ(120, FirstRow(screen, 320, kRed));
    // a drag of 10 miniature pixels moves the image 40 screen pixels
    layout.offsetX = 10;
    layout.offsetY = -5;
    ASSERT_TRUE(RenderComposition(image, screen, layout, false, true));
    EXPECT_EQ(200, FirstColumn(screen, 240, kRed));
    EXPECT_EQ(100, FirstRow(screen, 320, kRed));
    // on the miniature the offset is in its own pixels
    XBitmap mini;
    ASSERT_TRUE(mini.Create(160, 120, 32));
    ASSERT_TRUE(RenderComposition(image, mini, layout, true, false));
    EXPECT_EQ(50, FirstColumn(mini, 60, kRed));
    // an image moved wholly outside draws nothing and fails nothing
    layout.offsetX = 1000;
    ASSERT_TRUE(RenderComposition(image, mini, layout, true, false));
    EXPECT_EQ(-1, FirstColumn(mini, 60, kRed));
}
