// Free helpers of the filter operations of XBitmap (the members themselves are
// declared in XBitmap.h).
#pragma once

#include <cstdint>

class XBitmap;

// Reverses the byte order of a 32-bit value in place.
void ByteSwap32(uint32_t* value);

// The strong sharpen of a 24-bit bitmap with its interior rows split over `threads`
// (clamped to 1..4) bands: the body of XBitmap::SharpenStrong for 24 bits, which takes
// the thread count from the image library's process-wide values. 0 for another depth,
// a bitmap under 3 x 3 or exhausted memory. Calls from any thread; waits for its bands.
int SharpenStrong24(XBitmap& bmp, int threads);

// The strong sharpen of a 32-bit bitmap (alpha kept), single-threaded.
int SharpenStrong32(XBitmap& bmp);
