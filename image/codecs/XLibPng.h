// XLibPng: the PNG decoder and encoder (libpng 1.6) over the program's XBitmapStream.
//
// The decoder asks the library for 8-bit B, G, R (, A) rows whatever the file's colour
// type and depth, stretches images with non-square pixels (pHYs) when the context asks
// for it, keeps an embedded iCCP profile and converts the pixels from it. Unknown
// ancillary chunks before the image data are kept (the animated-PNG reader finds its
// "acTL" and "fcTL" there), and the same object decodes the frames of an animated PNG
// (OpenFrame). The encoder writes 8-bit RGB or RGBA files with no other chunk.
//
// Library errors and failed stream reads or writes are thrown from the library's
// call-backs and caught inside the operation that called the library. One object serves
// one thread at a time.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;
class XColorTransform;
struct XApngFrameSource;

class XLibPng : public XBitmapDecoder, public XBitmapEncoder
{
public:
    XLibPng();
    ~XLibPng() override;
    XLibPng(const XLibPng&) = delete;
    XLibPng& operator=(const XLibPng&) = delete;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Destroys the read state, clears error, outputColorType 2.
    void Close() override;
    int Save(const XBitmap* bitmap, XBitmapStream* stream,
             const XBitmapSaveOptions* options) override;
    int GetError() override { return error; }

    // Decodes the open image (all passes of an interlaced one) into rows of width
    // pixels; a width other than the decoded one stretches each row linearly. 1 on
    // success, else 0 with XBITMAP_ERR_READ.
    int DecodeRows(XBitmapLoadContext* ctx, int width, int height, uint8_t* bits, int stride,
                   int padding, int bytesPerPixel);
    // Converts the context's height rows of width pixels from the context's profile to
    // its target (or sRGB), and sets colorConverted; nothing without a profile.
    void ApplyColorManagement(int bytesPerPixel, XBitmapLoadContext* ctx, uint8_t* bits,
                              int stride);
    // The same for a region of width x height pixels (an animation frame). The transform
    // is made once and kept until Close, so the frames of one file share it.
    void ApplyColorManagementRows(int bytesPerPixel, XBitmapLoadContext* ctx, uint8_t* bits,
                                  int stride, int width, int height);

    // Animated PNG: points the decoder at one frame. The caller has read the first fdAT
    // chunk's header and its sequence number (seq, 4 bytes) from the context's stream;
    // dataLength is that chunk's length less the 4 bytes. The decoder reads the frame
    // through a PNG of the file's header with the frame's size whose image data are the
    // fdAT data (continued by further fdAT or IDAT chunks as the image needs them), with
    // the same transformations as the default image. Afterwards DecodeRows decodes the
    // region; the stream then stands after the last chunk it consumed. 0 when the frame
    // cannot be set up.
    int OpenFrame(XBitmapLoadContext* ctx, int width, int height, uint32_t dataLength,
                  const uint8_t seq[4]);

    // The most that deflate compresses: 1032 bytes of image data from one byte.
    static constexpr uint64_t kDeflateRatio = 1032;
    // Rows decoded between two calls of the load's progress sink (per pass of an
    // interlaced image).
    static constexpr int kProgressRows = 64;
    // Bits per pixel of the file's own rows (before the transformations).
    int fileBitsPerPixel() const;

    int error;           // XBITMAP_ERR of the last failure (both sides)
    void* readStruct;    // png_structp; null when no header is open
    void* info;          // png_infop
    void* endInfo;       // png_infop
    int outputColorType; // colour type of the delivered rows (2 RGB, 6 RGBA, ...)

    // What the frames of an animated PNG need of the file's header.
    int wantBpp; // the context's wantBpp at ReadHeader
    int fileBitDepth;
    int fileColorType;
    int fileInterlace;
    uint8_t palette[768];
    int paletteBytes;
    uint8_t transparency[256 * 2 + 6];
    int transparencyBytes;

private:
    void DestroyRead();
    // Creates the read and info structures reading through the given call-back and
    // sets the transformations. False when the library cannot be set up.
    bool CreateRead(void* ioPtr, bool fromFrame);
    XApngFrameSource* frameSource;   // owned while a frame is open
    XColorTransform* frameTransform; // made by ApplyColorManagementRows; owned
    int frameTransformMade;          // 1 once a transform was tried
};

XBitmapDecoder* CreatePngDecoder();
XBitmapEncoder* CreatePngEncoder();
// Registers {CreatePngDecoder, CreatePngEncoder, XBFT_PNG}.
void RegisterPngCodec(XBitmapCodecRegistry& registry);
