// Helpers shared by the skin toolkit's tests: a scope that sets the skin DPI, and bitmaps
// whose pixels name their own coordinates, so a drawn pixel tells where it came from.
#pragma once

#include <windows.h>

#include <functional>

#include "image/XBitmap.h"
#include "skin/XSkinValues.h"

namespace skintest {

// Sets g_nSkinDpi for a scope and puts back what it was.
class DpiScope
{
public:
    explicit DpiScope(int dpi) : m_saved(g_nSkinDpi) { g_nSkinDpi = dpi; }
    ~DpiScope() { g_nSkinDpi = m_saved; }
    DpiScope(const DpiScope&) = delete;
    DpiScope& operator=(const DpiScope&) = delete;

private:
    int m_saved;
};

// The colour a coordinate bitmap has at (x, y): red x, green y, blue the tag.
inline COLORREF At(int x, int y, int tag = 0x40)
{
    return RGB(x, y, tag);
}

// A bitmap of the depth whose pixel (x, y) is colour(x, y), alpha 255 (at 32 bits).
inline bool MakeBitmap(XBitmap& bitmap, int width, int height, int bpp,
                       const std::function<COLORREF(int, int)>& colour)
{
    if (!bitmap.Create(width, height, bpp))
        return false;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const COLORREF c = colour(x, y);
            uint8_t* p = bitmap.bits + static_cast<size_t>(y) * bitmap.stride +
                         static_cast<size_t>(x) * bitmap.bytesPerPixel;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            if (bpp == 32)
                p[3] = 255;
        }
    }
    return true;
}

// A 32-bit bitmap whose pixel (x, y) is At(x, y, tag).
inline bool MakeCoordinateBitmap(XBitmap& bitmap, int width, int height, int tag = 0x40)
{
    return MakeBitmap(bitmap, width, height, 32, [tag](int x, int y) { return At(x, y, tag); });
}

// A 32-bit bitmap filled with one colour.
inline bool MakeFilledBitmap(XBitmap& bitmap, int width, int height, COLORREF colour)
{
    return MakeBitmap(bitmap, width, height, 32, [colour](int, int) { return colour; });
}

} // namespace skintest
