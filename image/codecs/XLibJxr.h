// XLibJxr: the JPEG XR (HD Photo) decoder over jxrlib, reading through the program's
// XBitmapStream. The library's format converter turns the file's pixel layout into
// 24-bit BGR, 32-bit BGRA, 8-bit grey or 48-bit RGB fixed point, and the decoder's sink
// writes the converted rows into the caller's B, G, R (, A) rows. Decodes at 1/1, 1/2,
// 1/4 or 1/8 of the size (the library's thumbnail decoding), band by band, so memory
// beyond the caller's rows stays a few rows of the image; a file whose header turns or
// flips the picture is decoded as stored into a block of its own and then placed as
// the header says (the band decoding cannot turn).
//
// Runs on the caller's thread; one object serves one load. jxrlib is reached only
// through XJxrGlue (its headers must not meet <windows.h>).
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"
#include "image/codecs/XJxrGlue.h"

class XBitmapCodecRegistry;

class XLibJxr : public XBitmapDecoder
{
public:
    XLibJxr();
    ~XLibJxr() override;
    XLibJxr(const XLibJxr&) = delete;
    XLibJxr& operator=(const XLibJxr&) = delete;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel 3 or 4 (else XBITMAP_ERR_PIXEL_SIZE); ceil(width / denom) x
    // ceil(height / denom) pixels for denom 1, 2, 4 or 8. Ends with Close.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int GetError() override { return error; }

    // Writes rows decoded in the delivered layout into the caller's rows, never past
    // the target's width and rows. 0, or the library's error -104 when the source
    // stride is too small.
    int JxrPixelSink(int firstRow, int rows, const uint8_t* source, int sourceStride);
    // Places w x h packed stored pixels into the target as the file's orientation
    // (XJxrObjects::orientation) shows them.
    static void Orient(const uint8_t* stored, int w, int h, uint8_t* target, int targetStride,
                       int bpp, int orientation);

    int error;
    XBitmapProgress* progress; // the context's during Decode; not called
    XJxrObjects library;       // factories and image decoder (owned)
    XJxrFormat outputFormat;   // what ReadHeader chose for the file
    XJxrFormat delivered;      // what the converter delivers during Decode
    uint8_t* bits;             // the caller's rows during Decode
    int stride;
    int bytesPerPixel;
    int targetWidth; // pixels and rows the sink writes (as stored)
    int targetHeight;
};

XBitmapDecoder* CreateJxrDecoder();
// Registers {CreateJxrDecoder, null, XBFT_JXR}.
void RegisterJxrCodec(XBitmapCodecRegistry& registry);
