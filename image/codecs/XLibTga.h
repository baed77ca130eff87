// XLibTga: the decoder of Truevision TGA files: colour-mapped, true-colour and greyscale
// images, uncompressed or run-length encoded. Writes 4 bytes per pixel for 32-bit files
// (alpha 255) and 3 for every other depth. One object serves one load on the caller's
// thread.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

class XLibTga : public XBitmapDecoder
{
public:
    XLibTga();
    ~XLibTga() override;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel must be the decoder's own (4 for 32-bit files, else 3).
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress;
    uint8_t header[18]; // the file header as read
    int bytesPerPixel;  // 4 for depth 32, else 3

private:
    int ReadColorMap(XBitmapStream* stream, uint8_t table[256 * 3]);
};

XBitmapDecoder* CreateTgaDecoder();
// Registers {CreateTgaDecoder, null, XBFT_TGA}.
void RegisterTgaCodec(XBitmapCodecRegistry& registry);
