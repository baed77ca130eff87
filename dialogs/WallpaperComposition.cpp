/*
 * Works out where an image lies on a wallpaper and draws it there. RenderComposition fills the
 * background first, fits the image to the target by the side that layout.imageWider names, then
 * applies zoom and offset in that order. The flag is taken as given and not recomputed from the
 * bitmaps, so it has to match the image and the target's shape.
 */
#include "dialogs/WallpaperComposition.h"

#include "image/XBitmap.h"

RECT FitRect(const RECT& outer, int areaWidth, int areaHeight)
{
    RECT fitted = {0, 0, 0, 0};
    const int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
    if (outerWidth <= 0 || outerHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return fitted;
    const double ratio = (double)outerWidth / outerHeight;
    int width, height;
    // An area narrower in shape than outer limits the width, otherwise the height limits. A 1920 x
    // 1080 outer in a 200 x 200 area gives width 200, height 112 (112.5 truncated) and top 44.
    if ((double)areaWidth / areaHeight < ratio) {
        width = areaWidth;
        height = (int)(areaWidth / ratio);
    } else {
        width = (int)(ratio * areaHeight);
        height = areaHeight;
    }
    fitted.left = (areaWidth - width) / 2;
    fitted.top = (areaHeight - height) / 2;
    fitted.right = fitted.left + width;
    fitted.bottom = fitted.top + height;
    return fitted;
}

int IsImageWider(int screenWidth, int screenHeight, int imageWidth, int imageHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return 0;
    return (double)screenWidth / screenHeight < (double)imageWidth / imageHeight ? 1 : 0;
}

COLORREF CornerAverage(const XBitmap& image)
{
    if (!image.bits || image.width <= 0 || image.height <= 0)
        return RGB(0, 0, 0);
    const COLORREF corners[4] = {
        image.GetPixel(0, 0), image.GetPixel(image.width - 1, 0),
        image.GetPixel(0, image.height - 1), image.GetPixel(image.width - 1, image.height - 1)};
    int r = 0, g = 0, b = 0;
    for (COLORREF c : corners) {
        r += GetRValue(c);
        g += GetGValue(c);
        b += GetBValue(c);
    }
    return RGB(r / 4, g / 4, b / 4);
}

double ZoomAfterWheel(double zoom, int delta)
{
    // The division is done in integers before it reaches the double: a delta of 120 adds 2, 60
    // adds 1, and 59 gives 118 / 120 = 0.
    zoom += (2 * delta) / 120;
    if (zoom < kWallpaperMinZoom)
        return kWallpaperMinZoom;
    if (zoom > kWallpaperMaxZoom)
        return kWallpaperMaxZoom;
    return zoom;
}

bool RenderComposition(const XBitmap& image, XBitmap& target, const XWallpaperLayout& layout,
                       bool miniature, bool finalQuality)
{
    if (!target.bits)
        return false;
    switch (layout.colorMode) {
    case WALLPAPER_BACK_CORNERS:
        target.Fill(CornerAverage(image));
        break;
    case WALLPAPER_BACK_CHOSEN:
        target.Fill(layout.backColor);
        break;
    default:
        target.Fill(RGB(0, 0, 0));
        break;
    }
    // Without an image (or with one of no height) there is nothing to place.
    if (!image.bits || image.width <= 0 || image.height <= 0)
        return true;

    const int tw = target.width, th = target.height;
    const double iw = image.width, ih = image.height;
    int x, y, width, height;
    // The whole image is kept visible at 100 percent. A 2000 x 1000 image on a 1920 x 1080 target
    // becomes 1920 x 960 with y = 60.
    if (layout.imageWider) {
        width = tw;
        height = (int)(tw / (iw / ih));
        x = 0;
        y = (th - height) / 2;
    } else {
        height = th;
        width = (int)(th / (ih / iw));
        x = (tw - width) / 2;
        y = 0;
    }
    const int zw = (int)(width * layout.zoom / 100.0);
    const int zh = (int)(height * layout.zoom / 100.0);
    // Half the size change goes to each side, which keeps the centre in place: at 50 percent a
    // width of 1920 becomes 960 and x moves right by 480; at 200 percent x moves left by 960.
    x += (width - zw) / 2;
    y += (height - zh) / 2;
    if (miniature) {
        x += layout.offsetX;
        y += layout.offsetY;
    } else {
        // Offsets are stored in miniature pixels, so an offset of 10 at a screenScale of 6.0 moves
        // the full-size image by 60.
        x += (int)(layout.offsetX * layout.screenScale);
        y += (int)(layout.offsetY * layout.screenScale);
    }
    if (zw <= 0 || zh <= 0)
        return true;
    // The scalers clip to the target; an image that falls wholly outside draws nothing.
    if (finalQuality)
        image.StretchTo(target, 4, x, y, zw, zh, 0, 0, image.width, image.height, false);
    else if (!image.StretchBilinear(target, x, y, zw, zh, image.width, image.height))
        image.StretchTo(target, 2, x, y, zw, zh, 0, 0, image.width, image.height, false);
    return true;
}
