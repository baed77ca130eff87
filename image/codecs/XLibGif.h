// XLibGif: the GIF decoder over giflib 5, reading through the program's XBitmapStream.
//
// The decoder writes the first image of a file as 32-bit B, G, R, A rows on a zeroed
// canvas of the logical screen's size (pixels it does not cover, and transparent ones,
// stay transparent black). DecodeGifFrame draws one image descriptor onto a canvas and
// also serves the animation loader (XAnimBitmap::LoadGif, in this file's .cpp), which
// composes every frame of an animated GIF.
//
// giflib reports failures by its return values; nothing is thrown. One object serves one
// load on the caller's thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "image/XBitmapCodec.h"

class XBitmap;
class XBitmapCodecRegistry;
struct ColorMapObject;
struct GifFileType;

class XLibGif : public XBitmapDecoder
{
public:
    XLibGif();
    ~XLibGif() override;
    XLibGif(const XLibGif&) = delete;
    XLibGif& operator=(const XLibGif&) = delete;

    // Opens the file (the library checks the signature and the screen descriptor) and
    // reports the screen size, nativeBpp 32 and the palette format of the colour
    // resolution. 0 with XBITMAP_ERR_FAILED when the library cannot open it.
    int ReadHeader(XBitmapLoadContext* ctx) override;
    // Reads records up to and including the first image and draws it. bytesPerPixel
    // must be 4 (else XBITMAP_ERR_PIXEL_SIZE: the loader then converts). A file with
    // only extensions and a terminator gives 1 with nothing drawn.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Closes the library file.
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress; // the context's during Decode; kept, not called
    GifFileType* gifFile;      // owned; null when nothing is open
};

// Opens a GIF over the stream with the library (the stream stays the caller's); null on
// failure. Close it with CloseGif.
GifFileType* OpenGif(XBitmapStream* stream);
void CloseGif(GifFileType* gif);

// The palette format of the screen's colour resolution (1..8 -> XBPF_PAL1..XBPF_PAL8),
// or old for any other value.
XBitmapPixelFormat GifPixelFormat(const GifFileType* gif, XBitmapPixelFormat old);

// Reads the next image descriptor and its pixels and draws them onto the B, G, R, A
// canvas of canvasWidth x canvasHeight given as rows (bits, stride). Pixels of
// transparentIndex (-1: none) and indices past the colour map leave the canvas as it
// is. With a colour-key target and a transparent index that the map holds, the target's
// transparentColor becomes that entry. 0 when the descriptor is unreadable, empty or
// outside the canvas, or a line of an interlaced image cannot be read; a non-interlaced
// image whose data breaks off keeps the lines drawn so far and gives 1.
int DecodeGifFrame(GifFileType* gif, int canvasWidth, int canvasHeight, int transparentIndex,
                   uint8_t* bits, int stride, XBitmap* colourKeyTarget);

// One row of palette indices onto B, G, R, A pixels: the transparent index and indices
// the map does not hold leave the pixel as it is; with no map nothing is drawn.
void GifIndexRowToBgra(uint8_t* dst, const ColorMapObject* map, const uint8_t* indices,
                       int count, int transparentIndex);

XBitmapDecoder* CreateGifDecoder();
// Registers {CreateGifDecoder, null, XBFT_GIF}.
void RegisterGifCodec(XBitmapCodecRegistry& registry);
