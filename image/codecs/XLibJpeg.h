// XLibJpeg: the JPEG decoder and encoder (libjpeg-turbo, libjpeg 8 interface) over the
// program's XBitmapStream.
//
// The decoder decodes at 1/1, 1/2, 1/4 or 1/8 of the size straight into the caller's
// B, G, R (, A) rows, converts CMYK and YCCK files (through the context's CMYK
// converter, else the inverted-CMYK formula), converts colours from an embedded ICC
// profile or an Adobe RGB EXIF colour space, hands the EXIF block and the comment to the
// context's EXIF reader, and keeps a "RIFF" sound block that follows the image. The
// encoder writes baseline JPEG without metadata.
//
// Library errors are thrown (as the library's message code) from the error manager and
// caught inside the operation that called the library; nothing leaves the object. One
// object serves one thread at a time; objects on different threads share nothing.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

struct jpeg_decompress_struct;
struct jpeg_error_mgr;
class XBitmapCodecRegistry;
struct XJpegSource;

class XLibJpeg : public XBitmapDecoder, public XBitmapEncoder
{
public:
    XLibJpeg();
    ~XLibJpeg() override;
    XLibJpeg(const XLibJpeg&) = delete;
    XLibJpeg& operator=(const XLibJpeg&) = delete;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel 3 or 4 (else XBITMAP_ERR_PIXEL_SIZE); ceil(height / denom) rows of
    // ceil(width / denom) pixels.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int Save(const XBitmap* bitmap, XBitmapStream* stream,
             const XBitmapSaveOptions* options) override;
    int GetError() override { return error; }

    // Keeps the "RIFF" block that starts right after the consumed JPEG data and runs to
    // the end of the stream (64 bytes at least) in the context's trailer. 1 when kept.
    int CaptureTrailer(XBitmapLoadContext* ctx);

    int error;                            // XBITMAP_ERR of the last failure (both sides)
    XBitmapLoadContext* context;          // of the last ReadHeader; not owned
    jpeg_decompress_struct* decompressor; // owned
    int unreadAtEnd;              // bytes left unread in the source buffer when it was closed
    XBitmapProgress* progress;    // the context's, during Decode
    jpeg_error_mgr* errorManager; // owned

    // Internal state shared with the library's call-backs.
    XJpegSource* source; // open source record; null once closed
    int active;          // the library's decompression state exists
    int headerRead;      // jpeg_read_header has completed
    int exifAccepted;    // an EXIF block was parsed: later ones are skipped

private:
    void CloseSource();
};

XBitmapDecoder* CreateJpegDecoder();
XBitmapEncoder* CreateJpegEncoder();
// Registers {CreateJpegDecoder, CreateJpegEncoder, XBFT_JPEG}.
void RegisterJpegCodec(XBitmapCodecRegistry& registry);
