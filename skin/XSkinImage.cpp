#include "skin/XSkinImage.h"

#include "skin/XSkinError.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <vector>

namespace {

int Width(const RECT* r)
{
    return r->right - r->left;
}
int Height(const RECT* r)
{
    return r->bottom - r->top;
}

// The whole image at (x, y) of the target, clipped to the w x h area at the target's
// origin as well as to both bitmaps.
void PlaceImage(const XBitmap* image, XBitmap* target, int x, int y, int w, int h)
{
    int srcX = 0, srcY = 0, width = image->width, height = image->height;
    if (x < 0) {
        srcX = -x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        srcY = -y;
        height += y;
        y = 0;
    }
    width = std::min(width, w - x);
    height = std::min(height, h - y);
    if (width > 0 && height > 0)
        target->Blit(*image, x, y, srcX, srcY, width, height, false);
}

void TileArea(const XBitmap* image, XBitmap* target, int cellW, int cellH, int left, int top,
              int right, int bottom, int srcX, int srcY, bool blend)
{
    RECT area = {left, top, right, bottom};
    XBitmap::Tile(cellW, cellH, *image, *target, &area, srcX, srcY, blend);
}

} // namespace

int XSkinCheckImageSize(const XBitmap* image, int imageType)
{
    if (!image)
        return 0;
    const bool widthOk = image->width % 3 == 0;
    const bool heightOk = image->height % 3 == 0;
    switch (imageType) {
    case XSKIN_IMAGE_FRAME:
    case XSKIN_IMAGE_FILLFRAME:
        return widthOk && heightOk ? 0 : XSKIN_ERR_IMAGE_SIZE_3;
    case XSKIN_IMAGE_HFRAME:
        return widthOk ? 0 : XSKIN_ERR_IMAGE_SIZE_3;
    case XSKIN_IMAGE_VFRAME:
        return heightOk ? 0 : XSKIN_ERR_IMAGE_SIZE_3;
    default:
        return 0;
    }
}

// By type, w x h being the rectangle's size and W x H the image's:
// center: the image at ((w - W) / 2, (h - H) / 2); left_center: at (0, (h - H) / 2);
// tile: copies from (0, 0), the last row and column cut; stretch: scaled to w x h
// (bilinear, edge-aligned); frame: nine parts without the centre; hframe: three parts
// min(H, h) high; vframe: three parts min(W, w) wide; fillframe: three parts when H equals
// h, else nine parts with the centre; default and any other value: the image at (0, 0).
int XSkinDrawImage(int imageType, const RECT* rect, const XBitmap* image, XBitmap* target)
{
    if (!rect || !image || !target || !image->bits || !target->bits)
        return 1;
    const int w = Width(rect), h = Height(rect);
    const int W = image->width, H = image->height;
    const RECT whole = {0, 0, W, H};
    switch (imageType) {
    case XSKIN_IMAGE_CENTER:
        PlaceImage(image, target, (w - W) / 2, (h - H) / 2, w, h);
        break;
    case XSKIN_IMAGE_TILE:
        TileArea(image, target, W, H, 0, 0, w, h, 0, 0, false);
        break;
    case XSKIN_IMAGE_STRETCH:
        XBitmap::StretchBilinearEdgeAligned(*image, *target, 0, w, h, 0, W, H);
        break;
    case XSKIN_IMAGE_FRAME: {
        const RECT dest = {0, 0, w, h};
        XSkinDrawFrame(image, target, &whole, &dest, false, false);
        break;
    }
    case XSKIN_IMAGE_HFRAME: {
        const RECT dest = {0, 0, w, std::min(H, h)};
        if (Height(&dest) > 0)
            XSkinDrawHFrame(image, target, &whole, &dest, false);
        break;
    }
    case XSKIN_IMAGE_VFRAME: {
        const RECT dest = {0, 0, std::min(W, w), h};
        if (Width(&dest) > 0)
            XSkinDrawVFrame(image, target, &whole, &dest, false);
        break;
    }
    case XSKIN_IMAGE_FILLFRAME: {
        const RECT dest = {0, 0, w, h};
        if (H == h)
            XSkinDrawHFrame(image, target, &whole, &dest, false);
        else
            XSkinDrawFrame(image, target, &whole, &dest, true, false);
        break;
    }
    case XSKIN_IMAGE_LEFT_CENTER:
        PlaceImage(image, target, 0, (h - H) / 2, w, h);
        break;
    default:
        PlaceImage(image, target, 0, 0, w, h);
        break;
    }
    return 1;
}

void XSkinDrawFrame(const XBitmap* image, XBitmap* target, const RECT* source, const RECT* dest,
                    bool fillCenter, bool blend)
{
    if (!image || !target || !source || !dest)
        return;
    const int W = Width(source), H = Height(source);
    const int w = Width(dest), h = Height(dest);
    const int cw = std::min(w, W) / 3;
    const int ch = std::min(h, H) / 3;
    if (cw <= 0 || ch <= 0)
        return;
    // the image's cells: columns left, middle, right; rows top, middle, bottom
    const int sx[3] = {source->left, source->left + cw, source->left + W - cw};
    const int sy[3] = {source->top, source->top + ch, source->top + H - ch};
    const int l = dest->left, t = dest->top, r = dest->right, b = dest->bottom;

    TileArea(image, target, cw, ch, l + cw, t, r - cw, t + ch, sx[1], sy[0], blend);
    TileArea(image, target, cw, ch, l + cw, b - ch, r - cw, b, sx[1], sy[2], blend);
    TileArea(image, target, cw, ch, l, t + ch, l + cw, b - ch, sx[0], sy[1], blend);
    TileArea(image, target, cw, ch, r - cw, t + ch, r, b - ch, sx[2], sy[1], blend);
    target->Blit(*image, l, t, sx[0], sy[0], cw, ch, blend);
    target->Blit(*image, r - cw, t, sx[2], sy[0], cw, ch, blend);
    target->Blit(*image, l, b - ch, sx[0], sy[2], cw, ch, blend);
    target->Blit(*image, r - cw, b - ch, sx[2], sy[2], cw, ch, blend);
    if (fillCenter)
        TileArea(image, target, cw, ch, l + cw, t + ch, r - cw, b - ch, sx[1], sy[1], blend);
}

void XSkinDrawHFrame(const XBitmap* image, XBitmap* target, const RECT* source, const RECT* dest,
                     bool blend)
{
    if (!image || !target || !source || !dest)
        return;
    const int W = Width(source);
    const int w = Width(dest), hh = Height(dest);
    if (w <= 0 || hh <= 0)
        return;
    const int x = dest->left, y = dest->top, sx = source->left, sy = source->top;
    if (W / 2 >= w) {
        // the target is at most half as wide as the image: the two ends only
        const int l = w / 2 + 1;
        target->Blit(*image, x, y, sx, sy, l, hh, blend);
        target->Blit(*image, x + w - l, y, sx + W - l, sy, l, hh, blend);
        return;
    }
    const int l = (W + 1) / 3;
    target->Blit(*image, x, y, sx, sy, l, hh, blend);
    target->Blit(*image, x + w - l, y, sx + W - l, sy, l, hh, blend);
    TileArea(image, target, l, hh, x + l, y, x + w - l, y + hh, sx + l, sy, blend);
}

void XSkinDrawVFrame(const XBitmap* image, XBitmap* target, const RECT* source, const RECT* dest,
                     bool blend)
{
    if (!image || !target || !source || !dest)
        return;
    const int H = Height(source);
    const int ww = Width(dest), h = Height(dest);
    if (ww <= 0 || h <= 0)
        return;
    const int x = dest->left, y = dest->top, sx = source->left, sy = source->top;
    if (H / 2 >= h) {
        const int l = h / 2 + 1;
        target->Blit(*image, x, y, sx, sy, ww, l, blend);
        target->Blit(*image, x, y + h - l, sx, sy + H - l, ww, l, blend);
        return;
    }
    const int l = H / 3;
    target->Blit(*image, x, y, sx, sy, ww, l, blend);
    target->Blit(*image, x, y + h - l, sx, sy + H - l, ww, l, blend);
    TileArea(image, target, ww, l, x, y + l, x + ww, y + h - l, sx, sy + l, blend);
}

int XSkinScaleImage(const XBitmap* source, XBitmap* out, int frameCode)
{
    if (!source || !out || !source->bits)
        return 0;
    const int w = source->width, h = source->height;
    int W = MulDiv(w, g_nSkinDpi, 96);
    int H = MulDiv(h, g_nSkinDpi, 96);
    switch (frameCode) {
    case XSKIN_FRAME_STRIP4:
        if (w % 4 == 0)
            W -= W % 4;
        break;
    case XSKIN_FRAME_NINE:
        if (w % 3 == 0 && h % 3 == 0) {
            W -= W % 3;
            H -= H % 3;
        }
        break;
    case XSKIN_FRAME_H3:
        if (w % 3 == 0)
            W -= W % 3;
        break;
    case XSKIN_FRAME_V3:
        if (h % 3 == 0)
            H -= H % 3;
        break;
    default:
        break;
    }
    if (W <= 0 || H <= 0 || !out->Create(W, H, source->bitsPerPixel))
        return 0;
    if (g_nSkinDpi == 192)
        return source->BlitDoubleSize(*out);
    if (frameCode == XSKIN_FRAME_STRIP4) {
        // each state cell on its own, so that neighbouring states do not bleed into it
        for (int n = 0; n < 4; n++) {
            if (!XBitmap::StretchBilinearEdgeAligned(*source, *out, n * (W / 4), W / 4, H,
                                                     n * (w / 4), w / 4, h))
                return 0;
        }
        return 1;
    }
    return XBitmap::StretchBilinearEdgeAligned(*source, *out, 0, W, H, 0, w, h);
}

HRGN XSkinImageToRegion(const XBitmap* image)
{
    if (!image || !image->bits || image->width <= 0 || image->height <= 0)
        return nullptr;
    // Any depth but 32 is 24 in this image library: its cut-out colour is magenta.
    const bool alpha = image->bitsPerPixel == 32;
    const int bpp = image->bytesPerPixel;
    const int kBatch = 1000; // rectangles turned into a region at a time

    HRGN result = CreateRectRgn(0, 0, 0, 0);
    if (!result)
        return nullptr;
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + sizeof(RECT) * kBatch);
    RGNDATA* region = reinterpret_cast<RGNDATA*>(data.data());
    RECT* rects = reinterpret_cast<RECT*>(region->Buffer);
    int pending = 0;
    auto flush = [&]() -> bool {
        if (pending == 0)
            return true;
        region->rdh.dwSize = sizeof(RGNDATAHEADER);
        region->rdh.iType = RDH_RECTANGLES;
        region->rdh.nCount = static_cast<DWORD>(pending);
        region->rdh.nRgnSize = static_cast<DWORD>(sizeof(RECT) * pending);
        SetRect(&region->rdh.rcBound, 0, 0, image->width, image->height);
        HRGN part = ExtCreateRegion(nullptr,
                                    static_cast<DWORD>(sizeof(RGNDATAHEADER) + sizeof(RECT) * pending),
                                    region);
        pending = 0;
        if (!part)
            return false;
        const int combined = CombineRgn(result, result, part, RGN_OR);
        DeleteObject(part);
        return combined != ERROR;
    };

    for (int y = 0; y < image->height; y++) {
        const BYTE* row = image->bits + static_cast<size_t>(y) * image->stride;
        int x = 0;
        while (x < image->width) {
            auto cut = [&](int i) {
                const BYTE* p = row + static_cast<size_t>(i) * bpp;
                return alpha ? p[3] == 0 : (p[0] == 255 && p[1] == 0 && p[2] == 255);
            };
            if (!cut(x)) {
                x++;
                continue;
            }
            const int start = x;
            while (x < image->width && cut(x))
                x++;
            SetRect(&rects[pending++], start, y, x, y + 1);
            if (pending == kBatch && !flush()) {
                DeleteObject(result);
                return nullptr;
            }
        }
    }
    if (!flush()) {
        DeleteObject(result);
        return nullptr;
    }
    return result;
}
