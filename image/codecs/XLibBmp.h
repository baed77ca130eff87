// XLibBmp: the reader of Windows and OS/2 bitmap files and the writer of 24-bit ones.
//
// The decoder reads the 12-, 40-, 52-, 56-, 64-, 108- and 124-byte info headers, 1-,
// 4-, 8-, 16-, 24- and 32-bit pixels, RLE8, RLE4 and bit fields, and always writes 4
// bytes per pixel (B, G, R, A). The encoder writes uncompressed bottom-up 24-bit files
// from 24-bit bitmaps only. One object serves one load or one save on the caller's
// thread.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

class XLibBmp : public XBitmapDecoder, public XBitmapEncoder
{
public:
    XLibBmp();
    ~XLibBmp() override;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel must be 4 (else XBITMAP_ERR_PIXEL_SIZE).
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int Save(const XBitmap* bitmap, XBitmapStream* stream,
             const XBitmapSaveOptions* options) override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress;
    // Which info header the file has: 1 for 12, 40, 64 bytes and other sizes, 2 for
    // 52, 3 for 56, 4 for 108, 5 for 124.
    int headerKind;
    // The info header as read, in the 124-byte layout (shorter headers fill its start).
    uint8_t infoHeader[124];
    uint8_t fileHeader[14];
    // The colour table as B, G, R, 0 entries; only during Decode.
    uint8_t* palette;
    int paletteCount;
    // The 12-byte header, whose colour-table entries have 3 bytes.
    int coreHeader;

private:
    struct Target;
    int DecodeUncompressed(XBitmapStream* stream, const Target& t);
    int DecodeBitFields(XBitmapStream* stream, const Target& t);
    int DecodeRle(XBitmapStream* stream, const Target& t, bool rle4);
    void ReadPalette(XBitmapStream* stream, int length);
    bool Lookup(uint32_t index, int bitCount, uint8_t* px) const;
};

XBitmapDecoder* CreateBmpDecoder();
XBitmapEncoder* CreateBmpEncoder();
// Registers {CreateBmpDecoder, CreateBmpEncoder, XBFT_BMP}.
void RegisterBmpCodec(XBitmapCodecRegistry& registry);
