// The pictures of the BPG writer (BpgPicture, dlls/bpg/IBpgLib.h): a bitmap converted to
// full-range BT.601 YCbCr 4:4:4 with a separate alpha plane, the chroma reduced to 4:2:0
// (centred), the planes padded to whole 8 x 8 blocks and narrowed to 8-bit samples, as
// the library's encoder takes them.
//
// A picture and its planes are plain heap memory owned by whoever made it: planes are
// allocated with room for rows and sample counts rounded up to 16, so that padding to 8
// never needs a new block. One thread.
#pragma once

#include <cstdint>

#include "dlls/bpg/IBpgLib.h"

class XBitmap;

// A 4:4:4 picture of the bitmap's size, 16-bit samples (sampleShift 1), chromaPhase 1,
// and an alpha plane for a 32-bit bitmap (even a fully opaque one). Null when the
// memory cannot be had.
BpgPicture* BpgPictureFromBitmap(const XBitmap& bitmap);
// A new picture record of the size and format with its planes (uninitialised) for
// `planes` planes of 1 << sampleShift bytes a sample. Null without memory.
BpgPicture* CreateBpgPicture(int width, int height, int format, int sampleShift, int planes);
// Frees the planes and the record (null is ignored).
void FreeBpgPicture(BpgPicture* picture);

// The fixed-point BT.601 conversion of one pixel, as BpgPictureFromBitmap does it.
void BpgPixelToYCbCr(int r, int g, int b, int* y, int* cb, int* cr);

// Reduces a 4:4:4 picture of 16-bit samples to 4:2:0 with centred chroma (filtered with
// the taps 57, 17, -8, -4, 2 in each direction). False, the picture unchanged, for any
// other picture.
bool DownsampleChroma420(BpgPicture* picture);
// Pads width and height to multiples of 8 by repeating each plane's last sample of a row
// and its last row.
void PadBpgPicture(BpgPicture* picture);
// Replaces 16-bit samples of depth 8 by 8-bit samples (rows of the plane's width).
// False, nothing changed, when the memory cannot be had.
bool NarrowBpgPicture(BpgPicture* picture);
