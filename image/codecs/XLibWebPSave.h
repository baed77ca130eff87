// XLibWebPSave: the WebP encoder over libwebp, writing through the program's
// XBitmapStream.
//
// quality (0-100) and method (0-6) go to the library as they are; lossless selects the
// lossless coder. The encoder uses the library's sharper RGB-to-YUV conversion and one
// extra thread. Stateless between calls; any thread.
#pragma once

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

class XLibWebPSave : public XBitmapEncoder
{
public:
    XLibWebPSave() : error(0) {}

    // A 32-bit bitmap is encoded as it is; a 24-bit one through a 32-bit copy with alpha
    // 255. 0 with XBITMAP_ERR_FAILED when the library refuses (sizes above 16383 pixels,
    // a failed stream write), XBITMAP_ERR_NO_MEMORY or XBITMAP_ERR_BAD_DEPTH when the
    // copy cannot be made. The bitmap is never changed.
    int Save(const XBitmap* bitmap, XBitmapStream* stream,
             const XBitmapSaveOptions* options) override;
    int GetError() override { return error; }

    int error;
};

// The encoding step of Save for a 32-bit bitmap. The lossless coder rewrites the colour
// of fully transparent pixels in the rows it is given, so it is given a copy. 1 on
// success, else 0 with the error written through the last argument.
int EncodeWebP32(const XBitmap* bitmap, XBitmapStream* stream, int quality, int method,
                 int lossless, int* error);

XBitmapEncoder* CreateWebPEncoder();
// Registers {null, CreateWebPEncoder, XBFT_WEBP}.
void RegisterWebPEncoder(XBitmapCodecRegistry& registry);
