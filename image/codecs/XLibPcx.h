// XLibPcx: the decoder of ZSoft PCX images: monochrome, 16-colour planar, 256-colour
// and 24-bit planar files, run-length encoded or raw. Writes 3 or 4 bytes per pixel as
// asked. One object serves one load on the caller's thread.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

class XLibPcx : public XBitmapDecoder
{
public:
    XLibPcx();
    ~XLibPcx() override;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Forgets the stream.
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress;
    uint8_t header[128];
    XBitmapStream* stream; // the context's stream during Decode
};

XBitmapDecoder* CreatePcxDecoder();
// Registers {CreatePcxDecoder, null, XBFT_PCX}.
void RegisterPcxCodec(XBitmapCodecRegistry& registry);
