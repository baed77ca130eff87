// XBitmapLoadContext: what a caller asks of one load and what the decoder reports.
//
// A context lives for one load on one thread. It is constructed zeroed; the caller
// fills what it wants and hands it to XBitmap::Load (or XAnimBitmap::Load). The
// context owns its decoder, its EXIF reader and the blocks icc, trailer and preview:
// the caller takes what it needs after the load and then calls Free (the destructor
// frees whatever is left). The stream, the progress sink, the CMYK converter and the
// target profile belong to the caller.
#pragma once

#include <cstdint>

#include "image/XBitmapBuffer.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapFileType.h"

class XBitmapStream;
class XCmykConverter;
class XExifReader;

struct XBitmapLoadContext
{
    XBitmapLoadContext() = default;
    ~XBitmapLoadContext() { Free(); }
    XBitmapLoadContext(const XBitmapLoadContext&) = delete;
    XBitmapLoadContext& operator=(const XBitmapLoadContext&) = delete;

    // Close, delete and forget the decoder.
    void CloseDecoder();
    // Frees trailer.
    void FreeTrailer();
    // Closes and deletes the decoder, frees the EXIF reader's info and deletes the
    // reader, frees icc, trailer and preview and clears colorConverted. Safe to call
    // more than once.
    void Free();

    // ---- set by XBitmap::Decode ----
    int denom = 0; // downscale factor used (1, 2, 4, 8); scaling decoders read it

    // ---- what the caller asks ----
    int wantWidth = 0;                       // wanted width for the downscale choice; 0 = none
    int wantHeight = 0;                      // wanted height; 0 = none
    int wantBpp = 0;                         // target depth: 0 = the decoder's own, else 24 or 32
    XCmykConverter* cmykConverter = nullptr; // ICC converter for CMYK data; not owned
    int applyOrientation = 0;         // a decoder that orients while decoding applies the file's
    int readIcc = 0;                  // read the embedded profile into icc
    int applyIcc = 0;                 // convert the pixels from the embedded profile
    int useTargetProfile = 0;         // with applyIcc: convert to targetProfile when it has data
    int keepTrailer = 0;              // JPEG: keep a "RIFF" block after the image data
    XBitmapBuffer targetProfile = {}; // the monitor's profile; not owned
    int wantPreview = 0;           // RAW/DNG: extract the embedded preview while reading the header
    const wchar_t* path = nullptr; // the file's path (helps detection); may be null
    XBitmapStream* stream = nullptr;     // the source; not owned
    XBitmapProgress* progress = nullptr; // progress sink; null = none
    int useExifThumbnail = 0;            // decode the EXIF thumbnail instead when there is one
    int useEmbeddedPreview = 0;          // decode preview instead when it has 65,536 bytes or more
    int correctAspect = 0;               // PNG/TIFF: adjust width for non-square pixels

    // ---- set by the loader ----
    XBitmapFileType fileType = XBFT_UNKNOWN; // the detected type
    XBitmapDecoder* decoder = nullptr;       // the open decoder; owned
    XExifReader* exifReader = nullptr;       // allocated by the caller, owned by the context

    // ---- reported by the decoder ----
    int width = 0;  // full image width
    int height = 0; // full image height
    double pixelAspect = 0.0;
    int nativeBpp = 0; // 24 or 32: the depth the decoder writes by itself; 0 = none
    XBitmapPixelFormat pixelFormat = XBPF_UNKNOWN;
    int canScale = 0;           // decodes at 1/denom of the size
    XBitmapBuffer icc = {};     // embedded ICC profile; owned
    int colorConverted = 0;     // the decoder already applied a colour transform
    XBitmapBuffer trailer = {}; // JPEG: the "RIFF" block after the image data; owned
    XBitmapBuffer preview = {}; // RAW/DNG: the embedded preview image; owned
    int anyDepth = 0;           // writes 3 or 4 bytes per pixel as asked
    // Decode writes every pixel of the rows it is given, and on a failure part way
    // clears the rows it did not reach: the target may then come uncleared from the
    // bitmap pool. Cleared by OpenDecoder before each header.
    int fillsTarget = 0;

    // ---- caller ----
    // Byte budget of an XAnimBitmap's frames (0 keeps its own); when set, also the
    // largest bitmap XBitmap::Decode makes and the memory limit of decoders that keep
    // whole-image arrays (DecodeMemoryLimit).
    int64_t frameBudget = 0;
};
