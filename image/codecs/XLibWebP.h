// XLibWebP: the WebP decoder over libwebp and its demultiplexer.
//
// ReadHeader reads the whole file into memory and demuxes it; Decode writes the first
// frame (for an animation at the canvas's top left, without its offset and blending).
// The animation loader (XAnimBitmap::LoadWebP, in this file's .cpp) uses ReadHeader and
// DecodeFrame to compose every frame on a canvas. The library decodes with threads of
// its own. One object serves one load on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;
struct WebPDecoderConfig;
struct WebPDemuxer;

class XLibWebP : public XBitmapDecoder
{
public:
    XLibWebP();
    ~XLibWebP() override;
    XLibWebP(const XLibWebP&) = delete;
    XLibWebP& operator=(const XLibWebP&) = delete;

    // Reads the whole stream, queries the features and demuxes it; reports the canvas
    // size, nativeBpp (32 with alpha) and the lossy/lossless format. A file carrying the
    // old fragments flag fails with XBITMAP_ERR_UNSUPPORTED_VARIANT.
    int ReadHeader(XBitmapLoadContext* ctx) override;
    // The first frame into canvas-sized rows of 3 or 4 bytes per pixel.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Frees the file, the demuxer and the configuration.
    void Close() override;
    int GetError() override { return error; }

    // Decodes one frame's bitstream into caller rows (B, G, R or B, G, R, A, not
    // premultiplied) of `height` rows of `stride` bytes; the bitstream must fit them.
    // decoder must have read a header. 1, or 0 with XBITMAP_ERR_READ in the decoder.
    static int DecodeFrame(XBitmapLoadContext* ctx, int stride, XLibWebP* decoder,
                           uint8_t* bits, int bytesPerPixel, const uint8_t* frameData,
                           size_t frameSize, int height);

    int error;
    XBitmapProgress* progress; // copied from the context by DecodeFrame; not used
    uint8_t* fileData;         // the whole file; owned
    size_t fileSize;
    WebPDecoderConfig* config; // owned
    WebPDemuxer* demuxer;      // over fileData; owned; may be null
};

XBitmapDecoder* CreateWebPDecoder();
// Registers {CreateWebPDecoder, null, XBFT_WEBP}.
void RegisterWebPCodec(XBitmapCodecRegistry& registry);
