// XLibPnm: the decoder of the portable any-map family: bitmaps (P1 text, P4 binary),
// grey maps (P2, P5) and pixel maps (P3, P6), with maxvals up to 65,535. Always writes
// 4 bytes per pixel (alpha 255). One object serves one load on the caller's thread.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

class XLibPnm : public XBitmapDecoder
{
public:
    XLibPnm();
    ~XLibPnm() override;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel must be 4 (else XBITMAP_ERR_PIXEL_SIZE).
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress;
    XBitmapStream* stream;
    uint8_t magic[2];
    int maxval;
    int maxvalBits; // significant bits of maxval; 0 for 0
    int kind;       // 0 pixel map, 1 grey map, 2 bitmap
    int binary;     // P4, P5, P6

private:
    bool ReadContent(uint8_t* c);
    bool ReadToken(int* value);
    bool SkipWhitespace();
    bool ReadSample(int* value);
    // One pixel of a plain bitmap: the next "0" or "1" after whitespace and comments
    // (the digits need no separators). False at the end of the data or on another
    // character.
    bool ReadBit(int* value);
    int width;
    int height;
};

XBitmapDecoder* CreatePnmDecoder();
// Registers {CreatePnmDecoder, null, XBFT_PNM}.
void RegisterPnmCodec(XBitmapCodecRegistry& registry);
