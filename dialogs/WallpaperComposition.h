// The wallpaper composer's drawing: an image placed on a background at a zoom and an
// offset, rendered into a bitmap of the screen's shape (the dialog's miniature, or the
// wallpaper itself at the screen's size). Pure functions of their arguments.
#pragma once

#include <windows.h>

class XBitmap;

// Background of a composition.
enum XWallpaperColorMode
{
    WALLPAPER_BACK_BLACK = 0,
    WALLPAPER_BACK_CORNERS = 1, // the average of the image's four corner pixels
    WALLPAPER_BACK_CHOSEN = 2,  // backColor
};

struct XWallpaperLayout
{
    int colorMode = WALLPAPER_BACK_BLACK;
    COLORREF backColor = RGB(255, 255, 255);
    double zoom = 100.0;     // percent, 10 .. 500
    int offsetX = 0;         // from the centred place, in miniature pixels
    int offsetY = 0;
    int imageWider = 0;      // the image's width / height exceeds the screen's
    double screenScale = 1.0; // screen width / miniature width
};

constexpr double kWallpaperMinZoom = 10.0;
constexpr double kWallpaperMaxZoom = 500.0;

// The largest rectangle with outer's aspect ratio inside an area of the size, centred in
// it (area coordinates). An empty outer or area gives an empty rectangle.
RECT FitRect(const RECT& outer, int areaWidth, int areaHeight);

// 1 when the image's width / height exceeds the screen's (0 for an empty size).
int IsImageWider(int screenWidth, int screenHeight, int imageWidth, int imageHeight);

// The per-channel average (truncated) of the four corner pixels; black for an empty image.
COLORREF CornerAverage(const XBitmap& image);

// The zoom after a wheel turn of delta (120 a notch): 2 percent a notch, truncated towards
// zero, kept within 10 .. 500.
double ZoomAfterWheel(double zoom, int delta);

// Fills target (32 bits) with the background and draws the image (32 bits; may be empty,
// then only the background is drawn) fitted to it, zoomed about its centre and moved by
// the offset: in miniature pixels (miniature), or scaled by screenScale (the wallpaper at
// the screen's size). finalQuality scales cubically, otherwise bilinearly; what falls
// outside the target is clipped. false when target has no pixels.
bool RenderComposition(const XBitmap& image, XBitmap& target, const XWallpaperLayout& layout,
                       bool miniature, bool finalQuality);
