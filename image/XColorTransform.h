// XColorTransform: one colour transform between two ICC profiles (Little CMS), applied
// in place to pixel rows or to a whole bitmap.
//
// Pixel formats are Little CMS format codes: TYPE_BGR_8 (B, G, R), TYPE_BGRA_8 (B, G, R,
// A; the alpha byte is left as it is) and TYPE_CMYK_8_REV (C, M, Y, K stored inverted,
// 255 = no ink). The intent is always perceptual.
//
// Ownership: the object owns its transform; Destroy (or the destructor, or the next
// Create) deletes it. No locks: an object is used by one thread at a time; separate
// objects may run on separate threads.
#pragma once

#include <cstdint>

#include <lcms2.h>

class XBitmap;

class XColorTransform
{
public:
    XColorTransform() : transform(nullptr) {}
    ~XColorTransform() { Destroy(); }
    XColorTransform(const XColorTransform&) = delete;
    XColorTransform& operator=(const XColorTransform&) = delete;

    // Deletes the current transform, opens both profiles from memory and, when both
    // opened, makes the transform source -> target. 1 when a transform was made; 0
    // (and no transform) when a profile cannot be opened or the formats do not fit the
    // profiles' colour spaces.
    int Create(const void* srcData, int srcSize, cmsUInt32Number inFormat, const void* dstData,
               int dstSize, cmsUInt32Number outFormat);
    // As Create, with the source profile read from a file: inverted 8-bit CMYK in,
    // B, G, R out. 0 when the file cannot be read.
    int CreateFromFile(const wchar_t* path, const void* dstData, int dstSize);
    void Destroy();

    // Transforms every row of the bitmap in place (its depth must match the formats).
    // 0 without a transform or without a bitmap with pixels.
    int ApplyToBitmap(XBitmap* bitmap) const;
    // Transforms rowCount rows of width pixels in place, row r at bits + r * stride;
    // nothing without a transform.
    void ApplyToRows(int rowCount, uint8_t* bits, int width, int stride) const;
    // Transforms pixels from src to dst (which may be the same row).
    void ApplyToRow(const void* src, void* dst, int pixels) const;

    cmsHTRANSFORM transform; // null = none
};
