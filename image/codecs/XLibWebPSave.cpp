#include "image/codecs/XLibWebPSave.h"

#include <climits>
#include <new>

#include <webp/encode.h>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapStream.h"

namespace {

const XBitmapCodecEntry kWebPSaveEntry = {nullptr, CreateWebPEncoder, XBFT_WEBP};

int WriteToStream(const uint8_t* data, size_t size, const WebPPicture* picture)
{
    XBitmapStream* stream = static_cast<XBitmapStream*>(picture->custom_ptr);
    return size <= static_cast<size_t>(INT_MAX) &&
           (size == 0 || stream->Write(data, static_cast<int>(size)));
}

// Encodes a 32-bit bitmap whose rows the library may change (see EncodeWebP32).
int EncodeRows(XBitmap* bitmap, XBitmapStream* stream, int quality, int method, int lossless,
               int* error)
{
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 75.0f)) {
        *error = XBITMAP_ERR_FAILED;
        return 0;
    }
    config.quality = static_cast<float>(quality);
    config.method = method;
    config.lossless = lossless;
    config.thread_level = 1;
    config.preprocessing = 4; // the sharper RGB-to-YUV conversion
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        *error = XBITMAP_ERR_FAILED;
        return 0;
    }
    picture.use_argb = 1;
    picture.width = bitmap->width;
    picture.height = bitmap->height;
    picture.argb = reinterpret_cast<uint32_t*>(bitmap->bits);
    picture.argb_stride = bitmap->stride / bitmap->bytesPerPixel;
    picture.writer = WriteToStream;
    picture.custom_ptr = stream;
    const int ok = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    if (!ok) {
        *error = XBITMAP_ERR_FAILED;
        return 0;
    }
    return 1;
}

} // namespace

XBitmapEncoder* CreateWebPEncoder()
{
    return new (std::nothrow) XLibWebPSave();
}

void RegisterWebPEncoder(XBitmapCodecRegistry& registry)
{
    registry.Add(kWebPSaveEntry);
}

int EncodeWebP32(const XBitmap* bitmap, XBitmapStream* stream, int quality, int method,
                 int lossless, int* error)
{
    if (!bitmap || !bitmap->bits || bitmap->bitsPerPixel != 32 || !stream)
        return 0;
    // The lossy coder only reads the rows (it converts them to YUV first).
    if (!lossless)
        return EncodeRows(const_cast<XBitmap*>(bitmap), stream, quality, method, 0, error);
    // The lossless coder clears the colour under alpha 0 in place: it works on a copy so
    // that the caller's bitmap stays as it is.
    XBitmap copy;
    if (!copy.CopyFrom(*bitmap)) {
        *error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    return EncodeRows(&copy, stream, quality, method, lossless, error);
}

int XLibWebPSave::Save(const XBitmap* bitmap, XBitmapStream* stream,
                       const XBitmapSaveOptions* options)
{
    if (!bitmap || !bitmap->bits || !stream || !options)
        return 0;
    error = 0;
    if (bitmap->bitsPerPixel == 32)
        return EncodeWebP32(bitmap, stream, options->quality, options->method,
                            options->lossless, &error);
    XBitmap wide;
    if (!wide.Create(bitmap->width, bitmap->height, 32)) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    if (!wide.Blit(*bitmap, 0, 0, 0, 0, -1, -1, false)) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    return EncodeRows(&wide, stream, options->quality, options->method, options->lossless,
                      &error);
}
