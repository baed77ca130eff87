// Row converters shared by the decoders whose libraries hand back rows in another
// layout than the bitmap's B, G, R (, A) bytes.
//
// Each converter takes the pixel count of the row, the source row and the destination
// row (and the palette, bits per sample and invert flag where they apply), writes
// exactly count pixels and allocates nothing. Destination rows hold 3 bytes B, G, R or
// 4 bytes B, G, R, A per pixel. Packed indices and samples are read most significant
// bit first; the source row must hold ceil(count * bits / 8) bytes.
//
// A palette is an array of RGBQUAD entries (B, G, R, reserved) and must hold an entry
// for every index the bits can form (2^bitsPerIndex entries); the converters do not
// check indices against a shorter palette.
#pragma once

#include <windows.h>

#include <cstdint>

// One index byte per pixel. dstBytesPerPixel 3 or 4 (alpha 255).
void ExpandPalette8Row(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int dstBytesPerPixel);
// 4-bit indices, high nibble first.
void ExpandPalette4Row(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int dstBytesPerPixel);
// 2-bit indices, highest bits first.
void ExpandPalette2Row(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int dstBytesPerPixel);
// n-bit indices (1 to 16 bits) packed across bytes, each assembled most significant
// bit first.
void ExpandPaletteBitsRow(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                          int bitsPerIndex, int dstBytesPerPixel);

// Dispatch on the bits per index: 1, 6, 16 -> ExpandPaletteBitsRow; 2, 4, 8 -> the
// matching converter. 1, or 0 (nothing written) for any other depth.
int ExpandPaletteRow24(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int bitsPerIndex);
int ExpandPaletteRow32(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int bitsPerIndex);

// n-bit grey samples (n 1 to 32): g = value * 255 / (2^n - 1), truncated; with invert
// (min-is-white) 255 - g. 1, or 0 (nothing written) for n outside 1..32.
int ExpandGrayRow24(int count, const uint8_t* src, uint8_t* dst, int bitsPerSample, bool invert);
int ExpandGrayRow32(int count, const uint8_t* src, uint8_t* dst, int bitsPerSample, bool invert);

// B, G, R -> B, G, R, 255 and back.
void CopyRow24To32(int count, const uint8_t* src, uint8_t* dst);
void CopyRow32To24(int count, const uint8_t* src, uint8_t* dst);

// Plain CMYK formula for 4-byte C, M, Y, K pixels stored inverted (255 = no ink), as
// Adobe JPEG and inverted CMYK TIFF data hold them: B = Y*K >> 8, G = M*K >> 8,
// R = C*K >> 8 (and A = 255).
void CmykRowToBgr24(int count, const uint8_t* src, uint8_t* dst);
void CmykRowToBgra32(int count, const uint8_t* src, uint8_t* dst);
