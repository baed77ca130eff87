// The pixel loop behind XBitmap::Rotate (the operation itself is a member of XBitmap,
// defined in XBitmapRotate.cpp with FlipVertical and MirrorHorizontal).
#pragma once

class XBitmap;

// Writes src rotated by kind (0 = 90 degrees clockwise, 1 = 90 degrees counter-
// clockwise, 2 = 180 degrees) into dst, which must have the rotated size and src's
// depth (24 or 32 bits). Source pixel (x, y) of a W x H source goes to (H - 1 - y, x),
// (y, W - 1 - x) or (W - 1 - x, H - 1 - y).
void RotateBits(XBitmap& dst, const XBitmap& src, int kind);
