// The two codec interfaces of the image library and what passes through them.
//
// Each format is one class derived from XBitmapDecoder and/or XBitmapEncoder, created
// by the factories of its XBitmapCodecEntry (XBitmapCodecRegistry.h). A decoder or
// encoder object serves one load or one save on the caller's thread; it holds no
// locks and shares nothing. Errors are XBITMAP_ERR codes (XBitmap.h) kept in the
// object for GetError.
#pragma once

#include <cstdint>

#include "image/XBitmapFileType.h"

class XBitmap;
class XBitmapStream;
struct XBitmapLoadContext;

// Progress sink of a load. Decoders that support it call OnProgress while they write
// rows; a non-zero value stored through cancel ends the decode with
// XBITMAP_ERR_CANCELLED. Called on the loading thread.
class XBitmapProgress
{
public:
    virtual ~XBitmapProgress() {}
    virtual void OnProgress(int row, int rowCount, int* cancel) = 0;
};

// A decoder's report of its progress to the sink (none when null): true when the sink asks
// the decode to end (the decoder then ends with XBITMAP_ERR_CANCELLED).
inline bool ProgressAsksCancel(XBitmapProgress* progress, int row, int rowCount)
{
    int cancel = 0;
    if (progress)
        progress->OnProgress(row, rowCount, &cancel);
    return cancel != 0;
}

class XBitmapDecoder
{
public:
    virtual ~XBitmapDecoder() {}

    // Releases what an earlier header left, reads the header from ctx->stream and fills
    // width, height, nativeBpp, pixelFormat and, where they apply, anyDepth, canScale,
    // icc, preview and pixelAspect. 1 on success, else 0 with the error kept.
    virtual int ReadHeader(XBitmapLoadContext* ctx) = 0;

    // Writes the image (scaled by 1/ctx->denom when the decoder set canScale) top row
    // first: row y at bits + y * stride, pixels B, G, R for bytesPerPixel 3 and B, G, R,
    // A for 4; padding = stride - width * bytesPerPixel. A decoder that cannot write the
    // asked bytesPerPixel fails with XBITMAP_ERR_PIXEL_SIZE.
    virtual int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                       int bytesPerPixel) = 0;

    // Frees what ReadHeader kept; called after a successful decode and before delete.
    virtual void Close() = 0;

    virtual int GetError() = 0;
};

// What an encoder is asked for. Each encoder says how it reads quality (0-100),
// lossless and method.
struct XBitmapSaveOptions
{
    int quality;
    int lossless;
    int method;
    XBitmapFileType fileType;
};

class XBitmapEncoder
{
public:
    virtual ~XBitmapEncoder() {}
    // Writes the bitmap to the stream; non-zero on success.
    virtual int Save(const XBitmap* bitmap, XBitmapStream* stream,
                     const XBitmapSaveOptions* options) = 0;
    virtual int GetError() = 0;
};
