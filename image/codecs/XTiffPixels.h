// The pixel decoding of the TIFF decoder (XLibTiff.cpp), kept in XTiffPixels.cpp: the
// tags it works from and its three ways to rows. Used by the TIFF decoder only; every
// function runs on the loading thread over a TIFF whose current directory is decoded.
#pragma once

#include <cstdint>

#include <tiffio.h>

class XBitmapProgress;
struct XBitmapLoadContext;

// The tags of the current directory that the decode needs, with the library's defaults
// (the photometric interpretation 0 when absent).
struct TiffTags
{
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t inkSet = INKSET_CMYK, compression = COMPRESSION_NONE;

    explicit TiffTags(TIFF* tif)
    {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    }
};

// A separated image that this decoder reads itself as inverted CMYK bytes: InkSet CMYK,
// at least 4 samples of 8 or 16 bits, contiguous or in planes.
bool IsInvertedCmykImage(const TiffTags& t);

// The raster path: the library's RGBA reader (asked for top-left rows) or, for inverted
// CMYK images, ReadInvertedCmyk, into a W x H raster; then rows of width pixels
// (stretched when width is below the image's), CMYK converted through the context's
// converter or the plain formula, colours straightened from the library's premultiplied
// alpha. A read that breaks off keeps the rows so far: 0 with XBITMAP_ERR_READ.
int DecodeTiffRaster(TIFF* tif, const TiffTags& t, bool cmyk, int width, int height,
                     uint8_t* bits, int stride, int bytesPerPixel, int* error,
                     XBitmapLoadContext* ctx);

// The rows decoded between two calls of the load's progress sink on the row paths below.
constexpr int kTiffProgressRows = 64;

// 8-bit contiguous RGB at the image's width: rows straight from the strips or tiles into
// the caller's rows, with the orientation's flips. progress (may be null) is asked every
// kTiffProgressRows rows; a cancel ends the decode with XBITMAP_ERR_CANCELLED.
int DecodeTiffRgb8(TIFF* tif, const TiffTags& t, int height, uint8_t* bits, int stride,
                   int bytesPerPixel, int* error, XBitmapProgress* progress);

// The strip path: palette and low-depth grey through a palette, grey of 9 to 32 bits,
// 32-bit floating-point RGB and 8-bit CIE L*a*b*; anything else is
// XBITMAP_ERR_UNSUPPORTED_VARIANT. A strip that cannot be read leaves its rows black and
// the decode goes on; a tile that cannot be read ends it with XBITMAP_ERR_READ. progress as
// for DecodeTiffRgb8.
int DecodeTiffStrips(TIFF* tif, const TiffTags& t, int width, int height, uint8_t* bits,
                     int stride, int bytesPerPixel, int* error, XBitmapProgress* progress);
