// The pixel loop behind XBitmap::Rotate (the operation itself is a member of XBitmap,
// defined in XBitmapRotate.cpp with FlipVertical and MirrorHorizontal), and the two
// mirrored quarter turns of EXIF orientations 5 and 7.
#pragma once

class XBitmap;

// Writes src rotated by kind into dst, which must have the rotated size and src's depth
// (24 or 32 bits). Source pixel (x, y) of a W x H source goes to: kind 0 (90 degrees
// clockwise) (H - 1 - y, x); kind 1 (90 degrees counter-clockwise) (y, W - 1 - x); kind 2
// (180 degrees) (W - 1 - x, H - 1 - y); kind 3 (transpose: mirrored, then 90 degrees
// counter-clockwise) (y, x); kind 4 (transverse: mirrored, then 90 degrees clockwise)
// (H - 1 - y, W - 1 - x). Quarter turns and transposes run in cache-sized tiles, on the
// worker pool of ipp/XIppParallel.h for a large bitmap.
void RotateBits(XBitmap& dst, const XBitmap& src, int kind);

// MirrorHorizontal followed by Rotate(1) (transverse: by Rotate(0)) in one pass, as
// XBitmap::Rotate does it: a new bitmap of the turned size takes the pixels and the old
// properties (originalWidth and originalHeight exchanged). 0 with the bitmap unchanged
// and its error set (XBITMAP_ERR_BAD_ORIENTATION for another depth, XBITMAP_ERR_NO_MEMORY
// when the new bitmap cannot be made); 0 for a null bitmap.
int TransposeBitmap(XBitmap* bitmap, bool transverse);
