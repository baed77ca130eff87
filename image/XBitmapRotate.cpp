// Rotation and flips of XBitmap: the EXIF orientation and the user's rotation, flip and
// mirror of the image caches and the batch conversion.
#include "image/XBitmapRotate.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"

void RotateBits(XBitmap& dst, const XBitmap& src, int kind)
{
    const int bpp = src.bytesPerPixel;
    const int w = src.width;
    const int h = src.height;
    for (int y = 0; y < h; y++) {
        const uint8_t* s = src.bits + static_cast<size_t>(y) * src.stride;
        for (int x = 0; x < w; x++, s += bpp) {
            int dx, dy;
            if (kind == 0) {
                dx = h - 1 - y;
                dy = x;
            } else if (kind == 1) {
                dx = y;
                dy = w - 1 - x;
            } else {
                dx = w - 1 - x;
                dy = h - 1 - y;
            }
            memcpy(dst.bits + static_cast<size_t>(dy) * dst.stride + static_cast<size_t>(dx) * bpp,
                   s, bpp);
        }
    }
}

int XBitmap::Rotate(int kind)
{
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || kind < 0 || kind > 2) {
        error = XBITMAP_ERR_BAD_ORIENTATION;
        return 0;
    }
    const bool quarter = kind != 2;
    XBitmap rotated;
    if (!rotated.Create(quarter ? height : width, quarter ? width : height, bitsPerPixel)) {
        // The bitmap keeps its pixels.
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    // rotated takes the old pixels and everything that describes them; this bitmap
    // takes the new pixels and the old properties back.
    Swap(rotated, true);
    CopyProperties(rotated);
    if (quarter)
        std::swap(originalWidth, originalHeight);
    RotateBits(*this, rotated, kind);
    return 1; // rotated frees the old pixels, its DC and its name
}

int XBitmap::FlipVertical()
{
    if (!bits || height < 2)
        return 1;
    XBitmapAutoByte row(stride);
    if (!row.data)
        return 0;
    for (int i = 0; i < height / 2; i++) {
        uint8_t* a = bits + static_cast<size_t>(i) * stride;
        uint8_t* b = bits + static_cast<size_t>(height - 1 - i) * stride;
        memcpy(row.data, a, stride);
        memcpy(a, b, stride);
        memcpy(b, row.data, stride);
    }
    return 1;
}

int XBitmap::MirrorHorizontal()
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return 0;
    XBitmapAutoByte row(stride);
    if (!row.data)
        return 0;
    const int bpp = bytesPerPixel;
    for (int y = 0; y < height; y++) {
        uint8_t* line = bits + static_cast<size_t>(y) * stride;
        memcpy(row.data, line, stride);
        for (int x = 0; x < width; x++)
            memcpy(line + static_cast<size_t>(x) * bpp,
                   row.data + static_cast<size_t>(width - 1 - x) * bpp, bpp);
    }
    return 1;
}
