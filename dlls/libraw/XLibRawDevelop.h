// What the camera-RAW library (dlls/libraw) and the DNG decoder (image/codecs/XLibDng)
// both do with a LibRaw object: make one that develops as both want it, bound the raw
// data a file may claim, and read the developed image out as B, G, R rows.
//
// Development: the camera's white balance (colour images only), sRGB, 8 bits per
// sample, LibRaw's default interpolation; LibRaw's messages are off (its failures show
// only as results). Each object is used by one thread; two objects may work at once
// (LibRaw is built with its state per object).
#pragma once

#include <windows.h> // before LibRaw, whose Windows parts use its types

#include <cstdint>

#include <libraw/libraw.h>

// A new LibRaw object set up to develop as above; null when memory runs out. The caller
// deletes it.
LibRaw* CreateDevelopingLibRaw();

// Once the file is open: an image of one colour is developed without the camera's white
// balance. Balance means nothing for one colour, but LibRaw scales the channel by the
// first of the as-shot neutral's values against the others when a file gives three
// (a monochrome file written with a colour camera's tags), which brightens the image
// and clips its highlights before the brightness is measured.
void SetWhiteBalanceForColours(LibRaw& raw);

// The bytes the open file's raw data needs at the densest coding LibRaw reads (one bit
// per sample): the claim that the file's size is measured against.
uint64_t RawDensestBytes(const LibRaw& raw);

// The bytes LibRaw keeps while it develops the open file: the raw data (2 bytes per
// sample) and the image of four 16-bit samples per pixel.
uint64_t RawWorkingBytes(const LibRaw& raw);

// The developed size of the open file as it would be made now (get_mem_image_format).
void DevelopedSize(LibRaw& raw, int* width, int* height);

// After dcraw_process: writes the developed image into height rows of width pixels of
// bytesPerPixel 3 (B, G, R) or 4 (B, G, R, 255), row y at bits + y * stride. Fails
// (false) without writing when the developed image is not width x height of 8-bit
// samples in 1 or 3 colours, or a row step cannot hold a row.
bool CopyDevelopedRows(LibRaw& raw, int width, int height, uint8_t* bits, int stride,
                       int bytesPerPixel);
