// The print layout drawn on small sheets (one pixel a millimetre unless told): the zoom box
// inside the margins, fit and fill with the white margin bands, rotation, the preview's
// guides and sheet, an empty layout, and a sheet drawn band by band.
#include "dialogs/PrintLayout.h"

#include "image/XBitmap.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(200, 20, 20);
const COLORREF kBlue = RGB(10, 20, 230);
const COLORREF kGuide = RGB(230, 230, 230);

bool Near(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 3 && abs(GetGValue(a) - GetGValue(b)) <= 3 &&
           abs(GetBValue(a) - GetBValue(b)) <= 3;
}

// A w x h image, the top half red and the bottom half blue (all red when flat).
void MakeImage(XBitmap& bmp, int w, int h, bool flat)
{
    ASSERT_TRUE(bmp.Create(w, h, 32));
    bmp.Fill(kRed);
    if (!flat) {
        RECT bottom = {0, h / 2, w, h};
        bmp.FillRect(&bottom, kBlue);
    }
}

struct Probe
{
    int x, y;
    COLORREF colour;
};

} // namespace

TEST(PrintLayout, RenderPagePlacesTheImage)
{
    const struct
    {
        const char* name;
        int iw, ih;
        bool flat;
        int zoom, fitIn, rotate;
        bool preview;
        std::vector<Probe> probes;
    } cases[] = {
        // zoom 50 %, 15 mm margins: the box is 90 x 133 at (60, 82); the landscape image
        // fits its width, 45 high, centred: rows 126 .. 170
        {"zoom 50", 40, 20, true, 50, 0, 0, true,
         {{105, 148, kRed}, {60, 148, kRed}, {59, 148, kWhite}, {149, 148, kRed},
          {150, 148, kWhite}, {105, 126, kRed}, {105, 125, kWhite}, {105, 170, kRed},
          {105, 171, kWhite}, {14, 5, kGuide}, {195, 5, kGuide}, {5, 14, kGuide},
          {5, 282, kGuide}, {15, 5, kWhite}}},
        // landscape on portrait, fit: as wide as the 180 x 267 box, 90 high, centred
        {"fit", 40, 20, true, 100, 0, 0, false,
         {{15, 148, kRed}, {194, 148, kRed}, {195, 148, kWhite}, {100, 103, kRed},
          {100, 102, kWhite}, {100, 192, kRed}, {100, 193, kWhite}}},
        // fill: as high as the box, overflowing left and right; the margins are white up
        // to the sheet's edges
        {"fill", 40, 20, true, 100, 1, 0, false,
         {{15, 100, kRed}, {194, 100, kRed}, {14, 100, kWhite}, {0, 100, kWhite},
          {195, 100, kWhite}, {209, 100, kWhite}, {100, 14, kWhite}, {100, 15, kRed},
          {100, 281, kRed}, {100, 282, kWhite}, {100, 296, kWhite}}},
        // rotation: a portrait image turned clockwise, its top (red) on the right
        {"rotate", 20, 40, false, 100, 0, 1, false,
         {{40, 148, kBlue}, {170, 148, kRed}, {100, 102, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XBitmap image, sheet;
        MakeImage(image, c.iw, c.ih, c.flat);
        ASSERT_TRUE(sheet.Create(210, 297, 32));
        XPrintLayout layout;
        layout.zoomPercent = c.zoom;
        layout.fitIn = c.fitIn;
        layout.rotate = c.rotate;
        ASSERT_TRUE(RenderPage(image, sheet, layout, c.preview, 210, 297, 0));
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(p.colour, sheet.GetPixel(p.x, p.y)))
                << p.x << "," << p.y << " " << std::hex << sheet.GetPixel(p.x, p.y);
    }
}

TEST(PrintLayout, EmptyLayoutsDrawAWhiteSheet)
{
    XBitmap image, sheet;
    MakeImage(image, 40, 20, true);
    ASSERT_TRUE(sheet.Create(60, 80, 32));
    XPrintLayout layout;
    layout.sheetWidthMM = 0; // a printer that reports no size
    sheet.Fill(kRed);
    ASSERT_TRUE(RenderPage(image, sheet, layout, true, 60, 80, 0));
    EXPECT_EQ(kWhite, sheet.GetPixel(30, 40));
    EXPECT_EQ(kWhite, sheet.GetPixel(0, 0));
    // margins that leave no box, and no image
    layout.sheetWidthMM = 60;
    layout.marginL = layout.marginR = 40;
    ASSERT_TRUE(RenderPage(image, sheet, layout, false, 60, 80, 0));
    EXPECT_EQ(kWhite, sheet.GetPixel(30, 40));
    XBitmap none;
    layout.marginL = layout.marginR = 5;
    ASSERT_TRUE(RenderPage(none, sheet, layout, false, 60, 80, 0));
    EXPECT_EQ(kWhite, sheet.GetPixel(30, 40));
    EXPECT_FALSE(RenderPage(image, none, layout, false, 60, 80, 0));
}

TEST(PrintLayout, ScaleComesFromTheWholeSheet)
{
    // A4 at 300 dpi: 2480 pixels across 210 mm, whatever the printable width; 15 mm is 177
    // pixels (17 on this tenth of it)
    EXPECT_NEAR(210.0, SheetMillimetres(2480, 300, 0), 0.1);
    EXPECT_NEAR(297.0, SheetMillimetres(3508, 300, 0), 0.1);
    EXPECT_EQ(210.0, SheetMillimetres(0, 300, 210.0));
    EXPECT_EQ(297.0, SheetMillimetres(3508, 0, 297.0));
    XBitmap image, sheet;
    MakeImage(image, 40, 20, true);
    ASSERT_TRUE(sheet.Create(248, 351, 32)); // a tenth of that sheet
    XPrintLayout layout;
    layout.sheetWidthMM = SheetMillimetres(2480, 300, 0);
    layout.sheetHeightMM = SheetMillimetres(3508, 300, 0);
    ASSERT_TRUE(RenderPage(image, sheet, layout, false, 248, 351, 0));
    EXPECT_TRUE(Near(kWhite, sheet.GetPixel(16, 175)));
    EXPECT_TRUE(Near(kRed, sheet.GetPixel(17, 175)));
}

TEST(PrintLayout, BandsGiveTheWholeSheetsPixels)
{
    XBitmap image, whole;
    ASSERT_TRUE(image.Create(64, 48, 32));
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            image.SetPixel(x, y, RGB(x * 4, y * 5, (x + y) * 2));
    ASSERT_TRUE(whole.Create(210, 297, 32));
    XPrintLayout layout;
    layout.fitIn = 1;
    layout.zoomPercent = 70;
    ASSERT_TRUE(RenderPage(image, whole, layout, false, 210, 297, 0));
    int worst = 0;
    for (int top = 0; top < 297; top += 40) {
        XBitmap band;
        ASSERT_TRUE(band.Create(210, std::min(40, 297 - top), 32));
        ASSERT_TRUE(RenderPage(image, band, layout, false, 210, 297, top));
        for (int y = 0; y < band.height; y++)
            for (int x = 0; x < 210; x++) {
                const COLORREF a = band.GetPixel(x, y), b = whole.GetPixel(x, top + y);
                worst = std::max({worst, abs(GetRValue(a) - GetRValue(b)),
                                  abs(GetGValue(a) - GetGValue(b)),
                                  abs(GetBValue(a) - GetBValue(b))});
            }
    }
    EXPECT_LE(worst, 8);
}

TEST(PrintLayout, PreviewSheetKeepsThePapersShape)
{
    XPrintLayout layout; // A4 portrait
    SIZE s = PreviewSheetSize(layout, 200, 300);
    EXPECT_EQ(290, s.cy);
    EXPECT_EQ(205, s.cx);
    layout.sheetWidthMM = 297;
    layout.sheetHeightMM = 210;
    s = PreviewSheetSize(layout, 300, 300);
    EXPECT_EQ(290, s.cx);
    EXPECT_EQ(205, s.cy);
    layout.sheetHeightMM = 0;
    s = PreviewSheetSize(layout, 300, 300);
    EXPECT_EQ(0, s.cx);
}
