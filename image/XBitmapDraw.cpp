// Drawing to GDI and the copies and compositing between bitmaps.
//
// Blending arithmetic is integer, 8 bits per channel, with >> 8 as the division by 256.
// Every copy works row by row on raw memory and allocates nothing (Draw alone makes a
// temporary DC when the bitmap has no memory DC).

#include "image/XBitmap.h"

#include <algorithm>
#include <cstring>

#include "image/XBitmapRowConverter.h"

namespace {

bool IsDepth24or32(int bpp)
{
    return bpp == 24 || bpp == 32;
}

// Calls fn(dstRow, srcRow) for each of the h rows of an already clipped copy. When a
// bitmap is copied onto itself further down, the rows run bottom-up so that no source
// row is overwritten before it is read.
template <typename RowFn>
void ForEachRow(XBitmap& dst, const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int h,
                RowFn fn)
{
    // Settles the vertical direction only; overlap within one row is left to fn. With srcY 0, dstY
    // 2 and h 10 the first row moved is 9, since writing row 0 first would replace row 2 before it
    // is read.
    const bool bottomUp = &dst == &src && dstY > srcY;
    for (int i = 0; i < h; i++) {
        const int r = bottomUp ? h - 1 - i : i;
        // The row number is widened before the multiplication, so the byte offset into a large
        // bitmap is not computed in int.
        uint8_t* d = dst.bits + size_t(dstY + r) * dst.stride + size_t(dstX) * dst.bytesPerPixel;
        const uint8_t* s =
            src.bits + size_t(srcY + r) * src.stride + size_t(srcX) * src.bytesPerPixel;
        fn(d, s);
    }
}

// Weighs s by a and d by 255 - a. For a in 0-255 the sum is at most 255 * 255 = 65025, so the
// result fits a byte without a clamp. The weights add up to 255 but the shift divides by 256: s =
// 255 with a = 255 gives 254.
inline uint8_t Mix(int s, int d, int a)
{
    return static_cast<uint8_t>((s * a + d * (255 - a)) >> 8);
}

// Composites w pixels of B, G, R, A onto DstBytes-byte pixels by the source alpha:
// 255 copies B, G, R, 0 leaves the destination; a destination alpha byte stays.
template <int DstBytes> void CompositeRow(uint8_t* d, const uint8_t* s, int w)
{
    for (int x = 0; x < w; x++, d += DstBytes, s += 4) {
        const int a = s[3];
        // Opaque pixels are copied because Mix would darken them slightly, and clear ones are
        // skipped for the same reason: d = 200 with a = 0 would become 199.
        if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else if (a != 0) {
            d[0] = Mix(s[0], d[0], a);
            d[1] = Mix(s[1], d[1], a);
            d[2] = Mix(s[2], d[2], a);
        }
    }
}

// The common start of the copies: both bitmaps hold pixels of the wanted depths, a
// zero size is done at once (result 1), and the rectangle is clipped to the
// destination and its clip rectangle. Returns -1 when the copy is to go on.
int PrepareCopy(const XBitmap& dst, const XBitmap& src, int srcBpp, int dstBpp, int& dstX,
                int& dstY, int& srcX, int& srcY, int& w, int& h)
{
    // The depths are checked before the size, so an empty copy between unsuitable bitmaps still
    // gives 0.
    if (!dst.bits || !src.bits || src.bitsPerPixel != srcBpp || dst.bitsPerPixel != dstBpp)
        return 0;
    if (w == 0 || h == 0)
        return 1;
    // Rewrites the caller's coordinates and size through the references. The row loops do no
    // bounds checks and depend on these values.
    if (!XBitmap::ClipToDestination(dst, src, dstX, dstY, srcX, srcY, w, h))
        return 0;
    return -1;
}

} // namespace

// ---- drawing to GDI ----

int XBitmap::Draw(HDC hdc, int x, int y, int w, int h, int srcX, int srcY) const
{
    if (!bits || !handle)
        return 0;
    // -1 stands for the full width or height of the bitmap, whatever srcX and srcY are.
    if (w == -1)
        w = width;
    if (h == -1)
        h = height;
    if (w <= 0 || h <= 0)
        return 0;
    // GDI allows a bitmap to be selected into only one DC at a time, so the memory DC has to serve
    // as the source when there is one.
    if (memDC) {
        BitBlt(hdc, x, y, w, h, memDC, srcX, srcY, SRCCOPY);
        return 1;
    }
    HDC temp = CreateCompatibleDC(hdc);
    if (!temp)
        return 0;
    HGDIOBJ old = SelectObject(temp, handle);
    BitBlt(hdc, x, y, w, h, temp, srcX, srcY, SRCCOPY);
    // Takes the bitmap out of the temporary DC before that is deleted, which leaves it free to be
    // selected again by the next call.
    SelectObject(temp, old);
    DeleteDC(temp);
    return 1;
}

int XBitmap::DrawToWindow(HWND hwnd, int x, int y) const
{
    HDC hdc = ::GetDC(hwnd);
    if (!hdc)
        return 0;
    RECT client = {0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    // The area runs from x, y to the far edges of the client area: 800 pixels wide with x = 100
    // asks for 700. The result is kept in a variable so that the DC is released on success and
    // failure alike.
    const int result =
        Draw(hdc, x, y, client.right - client.left - x, client.bottom - client.top - y, 0, 0);
    ::ReleaseDC(hwnd, hdc);
    return result;
}

// ---- copies between bitmaps ----

int XBitmap::Blit(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h,
                  bool alphaBlend)
{
    if (!bits || !src.bits || !IsDepth24or32(src.bitsPerPixel) || !IsDepth24or32(bitsPerPixel))
        return 0;
    // Must come before PrepareCopy, as AlphaBlendMerge does its own clipping and expects the
    // caller's original rectangle.
    if (src.bitsPerPixel == 32 && bitsPerPixel == 32 && alphaBlend)
        return AlphaBlendMerge(src, dstX, dstY, srcX, srcY, w, h);
    const int r =
        PrepareCopy(*this, src, src.bitsPerPixel, bitsPerPixel, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;

    // This pair of depths is composited by the source alpha even when alphaBlend is false;
    // BlitDropAlpha is the alternative that bypasses CompositeRow.
    if (src.bitsPerPixel == 32 && bitsPerPixel == 24) {
        ForEachRow(*this, src, dstX, dstY, srcX, srcY, h,
                   [w](uint8_t* d, const uint8_t* s) { CompositeRow<3>(d, s, w); });
    } else if (src.bitsPerPixel == 24 && bitsPerPixel == 32) {
        ForEachRow(*this, src, dstX, dstY, srcX, srcY, h,
                   [w](uint8_t* d, const uint8_t* s) { CopyRow24To32(w, s, d); });
    } else {
        // Both depths are equal here and w is already clipped. The copy uses memmove because a
        // bitmap shifted sideways onto itself has source and destination overlapping in the same
        // row.
        const size_t rowBytes = size_t(w) * bytesPerPixel;
        ForEachRow(*this, src, dstX, dstY, srcX, srcY, h,
                   [rowBytes](uint8_t* d, const uint8_t* s) { memmove(d, s, rowBytes); });
    }
    return 1;
}

int XBitmap::BlitDropAlpha(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h)
{
    const int r = PrepareCopy(*this, src, 32, 24, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;
    ForEachRow(*this, src, dstX, dstY, srcX, srcY, h,
               [w](uint8_t* d, const uint8_t* s) { CopyRow32To24(w, s, d); });
    return 1;
}

int XBitmap::BlitKeepAlpha(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h)
{
    const int r = PrepareCopy(*this, src, 24, 32, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;
    // d[3] is not written, so each destination pixel takes the new colour under its old alpha.
    ForEachRow(*this, src, dstX, dstY, srcX, srcY, h, [w](uint8_t* d, const uint8_t* s) {
        for (int x = 0; x < w; x++, d += 4, s += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
    return 1;
}

int XBitmap::AlphaBlend(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h)
{
    const int r = PrepareCopy(*this, src, 32, 32, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;
    ForEachRow(*this, src, dstX, dstY, srcX, srcY, h,
               [w](uint8_t* d, const uint8_t* s) { CompositeRow<4>(d, s, w); });
    return 1;
}

int XBitmap::AlphaBlendOver(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w,
                            int h)
{
    const int r = PrepareCopy(*this, src, 32, 32, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;
    ForEachRow(*this, src, dstX, dstY, srcX, srcY, h, [w](uint8_t* d, const uint8_t* s) {
        for (int x = 0; x < w; x++, d += 4, s += 4) {
            const int a = s[3];
            const int da = d[3];
            for (int c = 0; c < 3; c++) {
                // The destination counts by its own alpha as well as by what the source lets
                // through. With s = 200, a = 128, d = 100 and da = 255, the inner term is 12700 *
                // 255 >> 8 = 12650, and (25600 + 12650) >> 8 gives 149.
                const int v = (s[c] * a + (((d[c] * (255 - a)) * da) >> 8)) >> 8;
                d[c] = static_cast<uint8_t>(std::min(v, 255));
            }
            // The source alpha is added to the part of the old alpha that shows through: da = 255
            // and a = 128 give 126 + 128 = 254.
            d[3] = static_cast<uint8_t>(std::min(((da * (255 - a)) >> 8) + a, 255));
        }
    });
    return 1;
}

int XBitmap::AlphaBlendWithOpacity(const XBitmap& src, int dstX, int dstY, int srcX, int srcY,
                                   int w, int h, int opacity)
{
    const int r = PrepareCopy(*this, src, 32, 32, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;
    // Opacity is 0-255; a value outside would push the mix weights out of range.
    opacity = std::max(0, std::min(opacity, 255));
    ForEachRow(*this, src, dstX, dstY, srcX, srcY, h, [w, opacity](uint8_t* d, const uint8_t* s) {
        for (int x = 0; x < w; x++, d += 4, s += 4) {
            // Scales the pixel's alpha by the opacity: 128 at opacity 128 gives 64. The product
            // tops out at 255 * 255 >> 8 = 254, so the weights for Mix stay in range. The
            // destination alpha is left as it was.
            const int a = (s[3] * opacity) >> 8;
            d[0] = Mix(s[0], d[0], a);
            d[1] = Mix(s[1], d[1], a);
            d[2] = Mix(s[2], d[2], a);
        }
    });
    return 1;
}

int XBitmap::AlphaBlendMerge(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w,
                             int h)
{
    const int r = PrepareCopy(*this, src, 32, 32, dstX, dstY, srcX, srcY, w, h);
    if (r >= 0)
        return r;
    ForEachRow(*this, src, dstX, dstY, srcX, srcY, h, [w](uint8_t* d, const uint8_t* s) {
        for (int x = 0; x < w; x++, d += 4, s += 4) {
            const int a = s[3];
            // An opaque pixel replaces all four bytes, alpha included, while a clear one leaves
            // the destination untouched.
            if (a == 255) {
                memcpy(d, s, 4);
            } else if (a != 0) {
                d[0] = Mix(s[0], d[0], a);
                d[1] = Mix(s[1], d[1], a);
                d[2] = Mix(s[2], d[2], a);
                // The alphas are added and capped, so coverage only grows: 100 onto 200 gives 255,
                // where the bare sum of 300 would wrap to 44 in a byte.
                d[3] = static_cast<uint8_t>(std::min(a + d[3], 255));
            }
        }
    });
    return 1;
}

int XBitmap::MergeOntoBackground(const XBitmap* tile, COLORREF colour, uint8_t alpha)
{
    // A tile is optional, but one that is given must have a positive size, because its width and
    // height are divisors in the loops below.
    if (!bits || bitsPerPixel != 32 ||
        (tile &&
         (!tile->bits || tile->bitsPerPixel != 24 || tile->width <= 0 || tile->height <= 0)))
        return 0;
    // COLORREF keeps red in its lowest byte, so the channels are picked out one by one into the B,
    // G, R, A order of the pixels.
    const uint8_t plain[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), alpha};
    for (int y = 0; y < height; y++) {
        uint8_t* p = bits + size_t(y) * stride;
        // The tile pattern is anchored at the top left corner of the bitmap and repeats by
        // remainder: with a tile 10 rows high, row 23 uses tile row 3.
        const uint8_t* tileRow =
            tile ? tile->bits + size_t(y % tile->height) * tile->stride : nullptr;
        for (int x = 0; x < width; x++, p += 4) {
            const int a = p[3];
            if (a == 255)
                continue; // the merge copies the pixel as it is
            uint8_t back[4];
            if (tileRow) {
                const uint8_t* t = tileRow + size_t(x % tile->width) * 3;
                back[0] = t[0];
                back[1] = t[1];
                back[2] = t[2];
                // Tile pixels count as opaque, so pixels merged with a tile end with alpha 255;
                // with a plain colour the result depends on the alpha passed in.
                back[3] = 255;
            } else {
                memcpy(back, plain, 4);
            }
            // The bitmap's own pixel is the source and goes over the background, built up in back
            // before p is overwritten. A fully clear pixel skips this and becomes the background
            // itself.
            if (a != 0) {
                back[0] = Mix(p[0], back[0], a);
                back[1] = Mix(p[1], back[1], a);
                back[2] = Mix(p[2], back[2], a);
                back[3] = static_cast<uint8_t>(std::min(a + back[3], 255));
            }
            memcpy(p, back, 4);
        }
    }
    return 1;
}

int XBitmap::Tile(int tileW, int tileH, const XBitmap& src, XBitmap& dst, const RECT* area,
                  int srcX, int srcY, bool alphaBlend)
{
    if (tileW == -1)
        tileW = src.width;
    if (tileH == -1)
        tileH = src.height;
    // An empty tile counts as done, even without an area. Stopping here also keeps the loops
    // finite, since their steps must be positive.
    if (tileW <= 0 || tileH <= 0)
        return 1;
    if (!area)
        return 0;
    if (srcX == -1)
        srcX = 0;
    if (srcY == -1)
        srcY = 0;
    // The counters are 64-bit so that adding a tile size near the top of the int range cannot
    // overflow and keep the loop running.
    for (int64_t x = area->left; x < area->right; x += tileW) {
        // Cuts the last column to the area: a width of 250 with 100-pixel tiles is drawn as 100,
        // 100 and 50. The rows are cut the same way.
        const int w = static_cast<int>(std::min<int64_t>(tileW, area->right - x));
        for (int64_t y = area->top; y < area->bottom; y += tileH) {
            const int h = static_cast<int>(std::min<int64_t>(tileH, area->bottom - y));
            dst.Blit(src, static_cast<int>(x), static_cast<int>(y), srcX, srcY, w, h, alphaBlend);
        }
    }
    return 1;
}

int XBitmap::BlitDoubleSize(XBitmap& dst) const
{
    if (!bits || !dst.bits || bitsPerPixel != dst.bitsPerPixel || !IsDepth24or32(bitsPerPixel))
        return 0;
    int dstX = 0, dstY = 0, dstW = width * 2, dstH = height * 2;
    int srcX = 0, srcY = 0, srcW = width, srcH = height;
    // Adjusts both rectangles together, so the loops below start from the clipped origins and run
    // over the clipped destination size.
    if (!ClipStretchRects(*this, dst.width, dst.height, dstX, dstY, dstW, dstH, srcX, srcY, srcW,
                          srcH))
        return 0;
    const int bpp = bytesPerPixel;
    for (int j = 0; j < dstH; j++) {
        // Halving the row counter repeats each source row twice: j = 0 and 1 read srcY, j = 2 and
        // 3 the next one. The cap keeps the read inside the last row; columns work alike.
        const int sy = std::min(srcY + j / 2, height - 1);
        const uint8_t* s = bits + size_t(sy) * stride;
        uint8_t* d = dst.bits + size_t(dstY + j) * dst.stride + size_t(dstX) * bpp;
        for (int i = 0; i < dstW; i++, d += bpp) {
            const int sx = std::min(srcX + i / 2, width - 1);
            memcpy(d, s + size_t(sx) * bpp, bpp);
        }
    }
    return 1;
}
