// XLibDng: the decoder of Digital Negative files, over LibRaw linked into the program
// (a missing "libraw32.dll" does not touch it).
//
// ReadHeader opens the file in LibRaw through an XLibRawDatastream over the context's
// stream, requires a DNG version, reads the JPEG preview when asked (XDngPreview) and
// unpacks the raw data. The reported size is the developed size: the DNG default crop
// (its origin rounded to the colour filter's period, as LibRaw crops) and the default
// scale's aspect applied, and the file's orientation when applyOrientation is set
// (unrotated otherwise). Decode develops with the camera's white balance into sRGB at 8
// bits and copies the rows as B, G, R (and alpha 255 for 4 bytes per pixel).
//
// Failures carry codes: XBITMAP_ERR_BAD_HEADER for a file that is not a DNG, TRUNCATED
// for raw data the file's bytes cannot hold, NO_MEMORY for memory (and the decode memory
// limit), PIXEL_SIZE for a pixel size other than 3 or 4 bytes, FAILED for the rest.
// ReadHeader builds the state that Decode consumes and closes. One object serves one load
// on the caller's thread; objects on other threads are independent.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"
#include "image/codecs/XLibRaw.h"

class LibRaw;
class XBitmapCodecRegistry;
class XLibRawDatastream;

class XLibDng : public XBitmapDecoder
{
public:
    XLibDng();
    ~XLibDng() override;
    XLibDng(const XLibDng&) = delete;
    XLibDng& operator=(const XLibDng&) = delete;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Deletes the LibRaw object and its datastream; done by Decode too.
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress; // copied from the context; not called
    LibRaw* raw;               // the open file; owned
    XLibRawDatastream* datastream; // owned; reads through streamAdapter
    CMyLibRawStream streamAdapter;  // over the context's stream

private:
    int Fail(int code);
};

// The raw processing options XLibDng gives LibRaw: LibRaw's defaults and the DNG default
// crop (what dcraw_emu's "-R" takes to develop as this decoder does).
unsigned DngRawProcessingOptions();

XBitmapDecoder* CreateDngDecoder();
// Registers {CreateDngDecoder, null, XBFT_DNG}.
void RegisterDngCodec(XBitmapCodecRegistry& registry);
