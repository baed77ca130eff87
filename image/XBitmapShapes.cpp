// One-pixel lines, rectangles, rounded rectangles and the matching corner cut-out.
// Colours are COLORREF values; at 32 bits the alpha byte is the colour's top byte.
// Only 24- and 32-bit bitmaps are drawn on; pixels outside the bitmap are skipped.

#include "image/XBitmap.h"

#include <algorithm>

namespace {

struct Offset
{
    int dx;
    int dy;
};

// Extra outline pixels of the top-left corner per style, as offsets from
// (left, top); the other corners mirror them.
const Offset kRound2[] = {{1, 1}};
const Offset kRound3[] = {{2, 1}, {1, 2}};
const Offset kRound4[] = {{2, 1}, {3, 1}, {1, 2}, {1, 3}};
const Offset kRound8[] = {{5, 0}, {6, 0}, {7, 0}, {0, 5}, {0, 6}, {0, 7},
                          {4, 1}, {2, 2}, {3, 2}, {2, 3}, {1, 4}};

// Pixels of the top-left corner that lie outside the rounded outline.
const Offset kCut1[] = {{0, 0}};
const Offset kCut2[] = {{0, 0}, {1, 0}, {0, 1}};
const Offset kCut3[] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}};
const Offset kCut4[] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {3, 0}, {0, 3}, {1, 1}};
const Offset kCut8[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {0, 2},
                        {0, 3}, {0, 4}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}};

struct OffsetList
{
    const Offset* items;
    int count;
};

template <size_t N> OffsetList List(const Offset (&a)[N])
{
    return {a, static_cast<int>(N)};
}

OffsetList RoundExtras(int style)
{
    switch (style) {
    case 2:
        return List(kRound2);
    case 3:
        return List(kRound3);
    case 4:
        return List(kRound4);
    case 8:
        return List(kRound8);
    default:
        return {nullptr, 0};
    }
}

OffsetList CutPixels(int style)
{
    switch (style) {
    case 1:
        return List(kCut1);
    case 2:
        return List(kCut2);
    case 3:
        return List(kCut3);
    case 4:
        return List(kCut4);
    case 8:
        return List(kCut8);
    default:
        return {nullptr, 0};
    }
}

bool CanDraw(const XBitmap& b)
{
    return b.bits && (b.bitsPerPixel == 24 || b.bitsPerPixel == 32);
}

// Sets every byte of the pixel to the colour's bytes; skips pixels outside.
void PutPixel(XBitmap& b, int64_t x, int64_t y, COLORREF colour)
{
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return;
    b.SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
}

// Calls fn(x, y) for each listed offset in each of the four corners.
template <typename Fn> void ForEachCorner(const RECT& r, OffsetList list, Fn fn)
{
    for (int i = 0; i < list.count; i++) {
        const int64_t dx = list.items[i].dx;
        const int64_t dy = list.items[i].dy;
        fn(int64_t(r.left) + dx, int64_t(r.top) + dy);
        fn(int64_t(r.right) - dx, int64_t(r.top) + dy);
        fn(int64_t(r.left) + dx, int64_t(r.bottom) - dy);
        fn(int64_t(r.right) - dx, int64_t(r.bottom) - dy);
    }
}

int NormaliseStyle(int style)
{
    return (style >= 5 && style <= 7) ? 4 : style;
}

bool SmallerThanCorners(const RECT& r, int style)
{
    return int64_t(r.right) - r.left < 2 * int64_t(style) ||
           int64_t(r.bottom) - r.top < 2 * int64_t(style);
}

} // namespace

void XBitmap::DrawHorizontalLine(COLORREF colour, int x0, int y, int x1)
{
    if (!CanDraw(*this) || y < 0 || y >= height)
        return;
    // A line that lies wholly beside the bitmap draws nothing (clamping it would put
    // a pixel on the edge).
    if (x1 < x0 || x1 < 0 || x0 >= width)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    for (int x = x0; x <= x1; x++)
        SetPixel(x, y, colour);
}

void XBitmap::DrawVerticalLine(int y1, COLORREF colour, int x, int y0)
{
    if (!CanDraw(*this) || x < 0 || x >= width)
        return;
    if (y1 < y0 || y1 < 0 || y0 >= height)
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height - 1);
    for (int y = y0; y <= y1; y++)
        SetPixel(x, y, colour);
}

void XBitmap::DrawRect(const RECT* r, COLORREF colour)
{
    if (!r)
        return;
    DrawHorizontalLine(colour, r->left, r->top, r->right);
    DrawHorizontalLine(colour, r->left, r->bottom, r->right);
    DrawVerticalLine(r->bottom, colour, r->left, r->top);
    DrawVerticalLine(r->bottom, colour, r->right, r->top);
}

void XBitmap::DrawRoundRect(int style, const RECT* r, COLORREF colour)
{
    if (!r || !CanDraw(*this))
        return;
    style = NormaliseStyle(style);
    if (style == 0 || SmallerThanCorners(*r, style)) {
        DrawRect(r, colour);
        return;
    }
    const int64_t left = r->left, top = r->top, right = r->right, bottom = r->bottom;
    const auto clampInt = [](int64_t v) {
        return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(v, INT32_MAX)));
    };
    DrawHorizontalLine(colour, clampInt(left + style), r->top, clampInt(right - style));
    DrawHorizontalLine(colour, clampInt(left + style), r->bottom, clampInt(right - style));
    DrawVerticalLine(clampInt(bottom - style), colour, r->left, clampInt(top + style));
    DrawVerticalLine(clampInt(bottom - style), colour, r->right, clampInt(top + style));
    ForEachCorner(*r, RoundExtras(style),
                  [this, colour](int64_t x, int64_t y) { PutPixel(*this, x, y, colour); });
}

void XBitmap::CutRoundCorners(int style, const RECT* r)
{
    if (!r || !CanDraw(*this))
        return;
    style = NormaliseStyle(style);
    if (style <= 0 || SmallerThanCorners(*r, style))
        return;
    const int bpp = bytesPerPixel;
    ForEachCorner(*r, CutPixels(style), [this, bpp](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = bits + size_t(y) * stride + size_t(x) * bpp;
        for (int i = 0; i < bpp; i++)
            p[i] = 0;
    });
}
