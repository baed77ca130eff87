// XLibDDS: the decoder of DirectDraw Surface files. It shows the first (top-level)
// image: DXT1, DXT3 and DXT5 blocks through libsquish, and uncompressed images
// described by bit masks, luminance, palettes, alpha only and the floating-point
// FourCC formats by its own code. Mipmaps, cube faces, volume slices and the extended
// header of newer files are not read.
//
// Always writes 4 bytes per pixel (B, G, R, A). The header says how many bytes the
// image needs; a file that holds fewer is refused before any pixel is allocated. One
// object serves one load on the caller's thread.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

class XLibDDS : public XBitmapDecoder
{
public:
    XLibDDS();
    ~XLibDDS() override;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel must be 4 (else XBITMAP_ERR_PIXEL_SIZE).
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress; // the context's; not otherwise used
    uint8_t header[124];       // the header after the "DDS " magic, as read
    int headerRead;            // header holds a header that passed ReadHeader
};

// Decompresses DXT blocks (rows of ceil(width / 4) blocks of 8 bytes for method 1,
// 16 for methods 2 and 4) into B, G, R, A rows stride bytes apart, storing only the
// pixels inside width x height. data must hold every block.
void DdsDecompressImage(uint8_t* bits, int stride, const uint8_t* data, int width, int height,
                        int method);

XBitmapDecoder* CreateDdsDecoder();
// Registers {CreateDdsDecoder, null, XBFT_DDS}.
void RegisterDdsCodec(XBitmapCodecRegistry& registry);
