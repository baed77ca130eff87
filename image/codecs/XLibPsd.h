// XLibPsd: the decoder of Photoshop documents (PSD, version 1, and the large-document
// PSB layout, version 2). It shows the merged image that such files store after their
// layers; layers, masks and image resources are not interpreted.
//
// Bitmap, greyscale, indexed, RGB, CMYK and Lab documents at 1, 8, 16 and 32 bits per
// sample, raw or PackBits, written as 3 or 4 bytes per pixel as asked. CMYK goes
// through the context's CMYK converter when there is one, else the inverted-CMYK
// formula. One object serves one load on the caller's thread; the CMYK converter
// belongs to the caller and must not be used elsewhere during the decode.
//
// Memory and work follow the file: every section length and the planes the header
// asks for are checked against the bytes the stream holds before anything is
// allocated (raw planes must be there; PackBits planes within the best packing ratio),
// and the planes Decode keeps must stay within the load's memory limit
// (DecodeMemoryLimit: XBITMAP_ERR_NO_MEMORY from ReadHeader).
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;
class XCmykConverter;

// The 26-byte file header with its multi-byte fields in host order.
struct XPsdHeader
{
    char signature[4]; // "8BPS"
    uint16_t version;  // 1 PSD, 2 PSB
    uint8_t reserved[6];
    uint16_t channels;
    uint32_t rows;    // height
    uint32_t columns; // width
    uint16_t depth;   // bits per sample: 1, 8, 16 or 32
    uint16_t mode;    // 0 bitmap, 1 greyscale, 2 indexed, 3 RGB, 4 CMYK, 9 Lab
};

class XLibPsd : public XBitmapDecoder
{
public:
    XLibPsd();
    ~XLibPsd() override;
    XLibPsd(const XLibPsd&) = delete;
    XLibPsd& operator=(const XLibPsd&) = delete;

    // Reads the header and walks the sections up to the image data, checking each
    // length and the planes against the bytes left.
    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel 3 or 4 (else XBITMAP_ERR_PIXEL_SIZE).
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress; // the context's; not otherwise used
    XPsdHeader header;
    uint8_t* bits; // target rows of the current Decode
    int stride;
    XCmykConverter* cmykConverter; // the context's; not owned
    int isPsb;
    int paletteCount;     // colour mode data length / 3
    uint8_t* paletteData; // owned: the colour mode data
    const uint8_t* reds;
    const uint8_t* greens;
    const uint8_t* blues;

    // Found by ReadHeader: where the colour mode data and the image data start, the
    // colour mode data length and the compression field.
    int64_t paletteOffset;
    int64_t paletteLength;
    int64_t dataOffset;
    int compression;

private:
    int ReadPalette(XBitmapStream* stream);
    int ReadPlanes(XBitmapStream* stream, uint8_t* planes, int64_t planeSize, int count);
    int Convert(const uint8_t* planes, int64_t planeSize, int bytesPerPixel);
    void FreePalette();
};

XBitmapDecoder* CreatePsdDecoder();
// Registers {CreatePsdDecoder, null, XBFT_PSD}.
void RegisterPsdCodec(XBitmapCodecRegistry& registry);
