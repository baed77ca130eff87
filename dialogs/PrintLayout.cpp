/*
 * Turns a layout in millimetres into pixels and paints it. RenderPage computes all positions for
 * the whole sheet and subtracts bandTop only when drawing, so successive bands of one sheet join
 * without a seam as long as layout and sheet size stay the same.
 */
#include "dialogs/PrintLayout.h"

#include "foundation/XTrace.h"
#include "image/XBitmap.h"

double SheetMillimetres(int physicalPixels, int dotsPerInch, double fallback)
{
    if (physicalPixels <= 0 || dotsPerInch <= 0)
        return fallback;
    // 4960 pixels at 600 dots per inch come to about 209.97 mm.
    return physicalPixels * 25.4 / dotsPerInch;
}

SIZE PreviewSheetSize(const XPrintLayout& layout, int w, int h)
{
    SIZE size = {0, 0};
    if (layout.sheetHeightMM <= 0 || layout.sheetWidthMM <= 0 || w <= 10 || h <= 10)
        return size;
    // One side is set by the client area less 10 and the other follows from the shape: for a 210 x
    // 297 sheet and h = 310 the result is 212 x 300.
    const double x = layout.sheetWidthMM / layout.sheetHeightMM;
    if (x >= 1) {
        size.cx = w - 10;
        size.cy = (int)((w - 10) / x);
    } else {
        size.cy = h - 10;
        size.cx = (int)(x * (h - 10));
    }
    return size;
}

bool RenderPage(const XBitmap& image, XBitmap& target, const XPrintLayout& layout, bool preview,
                int sheetWidth, int sheetHeight, int bandTop)
{
    if (!target.bits)
        return false;
    target.Fill(RGB(255, 255, 255));
    if (layout.sheetWidthMM <= 0)
        return true;
    const int W = sheetWidth, H = sheetHeight;
    const double f = W / layout.sheetWidthMM; // pixels per millimetre, both directions
    const int mL = (int)(layout.marginL * f), mT = (int)(layout.marginT * f);
    const int mR = (int)(layout.marginR * f), mB = (int)(layout.marginB * f);
    const int areaW = W - (int)((layout.marginL + layout.marginR) * f);
    const int areaH = H - (int)((layout.marginT + layout.marginB) * f);
    // The zoom shrinks the area around its centre. A 210 mm sheet 2100 pixels wide with margins of
    // 15 has areaW 1800; at 50 percent spareW and boxW are 900 and x0 is 600. Above 100 percent
    // the spare is negative and the box grows into the margins.
    const int spareW = areaW - areaW * layout.zoomPercent / 100;
    const int spareH = areaH - areaH * layout.zoomPercent / 100;
    const int boxW = areaW - spareW, boxH = areaH - spareH;
    const int x0 = mL + spareW / 2, y0 = mT + spareH / 2;

    XBitmap rotated;
    const XBitmap* source = &image;
    if (layout.rotate && image.bits) {
        // The rotation works on a copy because the caller's image is const and may be needed for
        // further bands.
        if (!rotated.CopyFrom(image) || !rotated.Rotate(0))
            return false;
        source = &rotated;
    }
    if (boxH > 0 && boxW > 0 && source->bits && source->height > 0) {
        const double r = (double)source->width / source->height;
        const double c = (double)boxW / boxH;
        int x, y, width, height;
        // The width decides when a relatively wider image must fit or a narrower one must cover;
        // otherwise the height does. For a 3000 x 2000 image and an 1800 x 2670 box, fitting gives
        // 1800 x 1200 and covering gives 4005 x 2670, centred with the excess on both sides.
        if ((r > c) != (layout.fitIn != 0)) {
            width = boxW;
            height = (int)(boxW / r);
            x = x0;
            y = y0 + (boxH - height) / 2;
        } else {
            height = boxH;
            width = (int)(r * boxH);
            x = x0 + (boxW - width) / 2;
            y = y0;
        }
        if (width > 0 && height > 0) {
            const ULONGLONG start = GetTickCount64();
            source->StretchTo(target, 4, x, y - bandTop, width, height, 0, 0, source->width,
                              source->height, true);
            XTrace(L"@@r\uC778\uC1C4\uC2DC\uAC04:%d ms", (int)(GetTickCount64() - start));
        }
    }
    if (layout.fitIn) {
        // What overflowed the box into the margins is cut away: the margins stay white
        // up to the sheet's last row and column.
        const RECT bands[4] = {{0, 0 - bandTop, mL, H - bandTop},
                               {W - mR, 0 - bandTop, W, H - bandTop},
                               {0, 0 - bandTop, W, mT - bandTop},
                               {0, H - mB - bandTop, W, H - bandTop}};
        for (const RECT& band : bands)
            target.FillRect(&band, RGB(255, 255, 255));
    }
    if (preview) {
        const COLORREF grey = RGB(230, 230, 230);
        // The lines sit on the margin side of each edge: mL - 1 is the left margin's last column
        // and W - mR the right margin's first.
        target.DrawVerticalLine(H - 1 - bandTop, grey, mL - 1, 0 - bandTop);
        target.DrawVerticalLine(H - 1 - bandTop, grey, W - mR, 0 - bandTop);
        target.DrawHorizontalLine(grey, 0, mT - 1 - bandTop, W - 1);
        target.DrawHorizontalLine(grey, 0, H - mB - bandTop, W - 1);
    }
    return true;
}
