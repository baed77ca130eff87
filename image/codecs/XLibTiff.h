// XLibTiff: the TIFF decoder over libtiff 4, reading through the program's XBitmapStream
// with client procedures.
//
// Most images go through the library's RGBA reader, asked for top-left rows so that the
// file's Orientation tag is honoured as the library honours it (flips; the transposed
// orientations 5 to 8 as their flipped counterparts). Separated (CMYK) images of 8 or 16
// bits per sample are read by this decoder itself as inverted CMYK bytes (255 - C,
// 255 - M, 255 - Y, 255 - K; the high byte of 16-bit samples), with the same flips, and
// converted through the load context's XCmykConverter or the plain inverted-CMYK
// formula. Palette, deep grey, floating-point RGB and CIE L*a*b* images are decoded from
// strips or tiles here. An embedded ICC profile (tag 34675) is applied afterwards.
//
// A directory whose declared pixel data cannot come from the bytes the file holds (by a
// generous bound on each compression's ratio) is refused before anything is allocated
// for it. The library's warnings and errors are switched off for the process; its
// failures show only as failed calls. One object serves one load on the caller's thread.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;
struct tiff;
typedef struct tiff TIFF;

class XLibTiff : public XBitmapDecoder
{
public:
    XLibTiff();
    ~XLibTiff() override;
    XLibTiff(const XLibTiff&) = delete;
    XLibTiff& operator=(const XLibTiff&) = delete;

    // Opens the file and reports the first directory: size (narrowed by the pixel
    // aspect when ctx->correctAspect), nativeBpp (32 for 4-sample non-CMYK images),
    // anyDepth, the pixel format and, with readIcc, the profile. 0 with
    // XBITMAP_ERR_BAD_HEADER when the library cannot open it, or the code of
    // CheckTiffDirectory.
    int ReadHeader(XBitmapLoadContext* ctx) override;
    // DecodeAndManageColor of the open file into the context's size.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    void Close() override;
    int GetError() override { return error; }

    // DecodeImage, then, with ctx->applyIcc and a profile in ctx->icc, the conversion
    // from that profile to the target (or sRGB); a profile that gives no RGB transform
    // (CMYK, grey) converts nothing. Also used for every page of a multi-page file.
    static int DecodeAndManageColor(int* error, int bytesPerPixel, TIFF* tiff, int width,
                                    int height, uint8_t* bits, int stride,
                                    XBitmapLoadContext* ctx);
    // Decodes the current directory into top-down rows of width x height pixels of 3 or
    // 4 bytes. A width below the image's (the aspect correction) stretches the rows of
    // the RGBA reader and of CMYK images; the strip path shows the first width pixels.
    // 1, or 0 with the error set; a read that breaks off keeps the rows decoded so far.
    static int DecodeImage(TIFF* tiff, int width, int height, uint8_t* bits, int stride,
                           int bytesPerPixel, int* error, XBitmapLoadContext* ctx);

    int error;
    XBitmapProgress* progress; // the context's during Decode (the row paths call it)
    TIFF* tiff;                // owned; null when nothing is open
};

// Opens a TIFF over the stream (not owned; it must outlive the file) with the client
// procedures, the library's messages off. Null when the library cannot open it. Close
// with TIFFClose.
TIFF* OpenTiffStream(XBitmapStream* stream);

// Checks the current directory before anything is allocated for it: a size of at least
// 1 x 1 that an int holds, and declared pixel data that the bytes of its strips or
// tiles can yield. 0, or XBITMAP_ERR_BAD_HEADER / XBITMAP_ERR_READ.
int CheckTiffDirectory(TIFF* tiff);

// The photometric interpretation's pixel format, or old when none applies.
XBitmapPixelFormat TiffPixelFormat(TIFF* tiff, XBitmapPixelFormat old);

// Narrows *width by YResolution / XResolution when both exist, are positive and differ
// and the ratio is below 1 (never below 1 pixel).
void TiffCorrectAspect(TIFF* tiff, int* width);

// Stretches RGBA raster rows (bytes R, G, B, A) of rasterWidth pixels linearly to rows
// of width pixels of B, G, R (and A for 4 bytes per pixel).
void TiffStretchRgbaRows(const uint32_t* raster, int rasterWidth, int rows, int rasterStride,
                         uint8_t* bits, int width, int stride, int bytesPerPixel);

// Copies count bytes of each of rows rows.
void TiffCopyTileRows(uint8_t* destination, const uint8_t* source, int rows, int64_t count,
                      int64_t destinationStep, int64_t sourceStep);

XBitmapDecoder* CreateTiffDecoder();
// Registers {CreateTiffDecoder, null, XBFT_TIFF}.
void RegisterTiffCodec(XBitmapCodecRegistry& registry);
