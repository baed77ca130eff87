// The page display's geometry (see PagePlacement.h).
#include "shell/PagePlacement.h"

#include "image/XBitmap.h"

namespace {

// The top alignment of a position (x, y) of the page before the scroll is added.
void AlignTop(int x, int y, int startRight, int& scrollX, int& scrollY)
{
    // Page and scroll are added later, so -y brings the top to 0. On a canvas of 800, a centred
    // page of 1000 has x = -100: scrollX 100 puts its left edge at 0, while -100 with startRight
    // puts x at -200 and its right edge at 800. A direction that fits keeps the caller's scroll.
    if (y < 0)
        scrollY = -y;
    if (x < 0)
        scrollX = startRight ? x : -x;
}

} // namespace

StillPagePlacement PlaceStillPage(const XBitmap& view, SIZE size, SIZE canvas, int zoomPercent,
                                  int alignTop, int startRight, int& scrollX, int& scrollY)
{
    StillPagePlacement placement;
    if (zoomPercent > 0) {
        const int w = size.cx * zoomPercent / 100;
        const int h = size.cy * zoomPercent / 100;
        int x = canvas.cx / 2 - w / 2;
        int y = canvas.cy / 2 - h / 2;
        if (alignTop)
            AlignTop(x, y, startRight, scrollX, scrollY);
        x += scrollX;
        y += scrollY;
        // Stored before clipping, because the clip call below works on x and y themselves.
        placement.unclipped = RECT{x, y, x + w, y + h};
        int dstW = w, dstH = h, srcX = 0, srcY = 0, srcW = size.cx, srcH = size.cy;
        // A small page can shrink to nothing, as 50 pixels at 1 % do; drawn then stays 0 and only
        // unclipped is filled.
        if (w <= 0 || h <= 0 ||
            !XBitmap::ClipStretchRects(view, canvas.cx, canvas.cy, x, y, dstW, dstH, srcX, srcY,
                                       srcW, srcH))
            return placement;
        placement.drawn = 1;
        placement.source = RECT{srcX, srcY, srcX + srcW, srcY + srcH};
        placement.dest = RECT{x, y, x + dstW, y + dstH};
        return placement;
    }
    int x = (canvas.cx - size.cx) / 2;
    int y = (canvas.cy - size.cy) / 2;
    if (alignTop)
        AlignTop(x, y, startRight, scrollX, scrollY);
    x += scrollX;
    y += scrollY;
    placement.unclipped = RECT{x, y, x + size.cx, y + size.cy};
    int srcX = 0, srcY = 0, w = size.cx, h = size.cy;
    if (w <= 0 || h <= 0 ||
        !XBitmap::ClipCopyRects(srcX, srcY, x, y, w, h, view, canvas.cx, canvas.cy))
        return placement;
    placement.drawn = 1;
    placement.source = RECT{srcX, srcY, srcX + w, srcY + h};
    placement.dest = RECT{x, y, x + w, y + h};
    return placement;
}

bool ScrollRange(int image, int canvas, int* low, int* high)
{
    // An odd excess gives its extra pixel to the low end: 201 gives -101 to 100. When the image
    // fits, the outputs are not written.
    const int excess = image - canvas;
    if (excess <= 0)
        return false;
    *low = -((excess + 1) / 2);
    *high = excess / 2;
    return true;
}

bool ClampScroll(int image, int canvas, bool centre, int& scroll)
{
    int low = 0, high = 0;
    if (!ScrollRange(image, canvas, &low, &high)) {
        scroll = 0;
        return false;
    }
    scroll = centre ? 0 : (scroll < low ? low : (scroll > high ? high : scroll));
    return true;
}

int NextZoomPercent(int old, int step)
{
    int value = old;
    int lower = 5;
    if (step == 1 || step == -1) {
        value = old + step;
        lower = 1;
    } else if (step > 1) {
        // The stride grows with the zoom and the sum is cut to a multiple of step: 95 with step 10
        // gives 105, then 100. Upwards 300 already takes the stride of 20, downwards still 10, so
        // 300 to 320 and back meet.
        value = old + (old < 300 ? 10 : (old < 500 ? 20 : 50));
        value = value / step * step;
    } else if (step < -1) {
        value = old - (old <= 300 ? 10 : (old <= 500 ? 20 : 50));
        value = value / step * step;
    }
    if (value < lower)
        value = lower;
    return value > 2000 ? 2000 : value;
}

int FirstZoomPercent(int base, int step)
{
    int value;
    // Goes to the next multiple of ten: 87 becomes 90 or 80, and 90 becomes 100 or 80.
    if (step == 10)
        value = (base + 10) / 10 * 10;
    else if (step == -10)
        value = base - (base % 10 != 0 ? base % 10 : 10);
    else
        value = base + step;
    if (value < 5)
        value = 5;
    return value > 2000 ? 2000 : value;
}

int PageSliderWidth(int count)
{
    const int width = count * 3;
    return width < 120 ? 120 : (width > 500 ? 500 : width);
}

CStringW MakeTitleTrail(const wchar_t* text)
{
    CStringW trail = text ? text : L"";
    // The ">" also ends the hex escape, as it is no hex digit.
    trail.Replace(L"\\", L" \x2029> ");
    return trail;
}
