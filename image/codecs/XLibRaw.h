// XLibRaw: the decoder of camera raw files (CR2 to MRW, eighteen types) through the
// camera-RAW library "libraw32.dll" of the "dll" folder (contract: dlls/libraw/ILibRaw.h).
//
// The library reads the file through CMyLibRawStream, an IMyLibRawStream over the load
// context's XBitmapStream, and writes developed B, G, R rows straight into the target
// bitmap. A library whose pixels are half as tall as wide (aspect 0.5) has each developed
// row shown twice. The developed size must be the one the header reported, whatever the
// aspect, or the decode fails before the library writes a row.
//
// The library module is loaded once per process (XBitmapGlobals::GetRawDll); each
// decoder has its own library object, so two threads may decode at once. Every failure
// of the library is XBITMAP_ERR_FAILED; a missing library fails every raw file at
// ReadHeader. One object serves one load on the caller's thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dlls/libraw/ILibRaw.h"
#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;
class XBitmapStream;

// The program's side of the library's stream: each operation forwards to the operation
// of the same name of the current file's stream (a null stream fails them all). Owned
// by its decoder, never by the library.
class CMyLibRawStream : public IMyLibRawStream
{
public:
    CMyLibRawStream() : stream(nullptr) {}
    int Read(void* dst, int n) override;
    int Write(const void* src, int n) override;
    int Seek(int offset, int origin) override;
    int Tell() override;
    int GetSize() override;

    XBitmapStream* stream; // the current file's; not owned
};

class XLibRaw : public XBitmapDecoder
{
public:
    // A decoder over the process's "libraw32.dll" (loaded on the first use).
    XLibRaw();
    // A decoder over the library of this module (null: none, every load fails).
    explicit XLibRaw(HMODULE library);
    ~XLibRaw() override;
    XLibRaw(const XLibRaw&) = delete;
    XLibRaw& operator=(const XLibRaw&) = delete;

    // Opens the file in the library and reports its size (twice the library's height
    // for aspect 0.5), nativeBpp 24, pixelAspect and, with wantPreview, a copy of the
    // embedded thumbnail in ctx->preview. XBITMAP_ERR_FAILED without a library or when
    // the library does not take the file; XBITMAP_ERR_TRUNCATED when the file's bytes
    // cannot hold that many pixels; XBITMAP_ERR_NO_MEMORY beyond the decode memory limit.
    int ReadHeader(XBitmapLoadContext* ctx) override;
    // Unpacks and develops into 3-byte pixels (XBITMAP_ERR_PIXEL_SIZE for any other
    // size); XBITMAP_ERR_FAILED when the library fails or its size is no longer the
    // reported one.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Forgets the stream.
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress;          // copied from the context; not called
    XBitmapStream* stream;              // the context's during Decode
    ILibRaw* raw;                       // the library object; owned (Release)
    CMyLibRawStream* streamAdapter;     // owned
    CreateLibRawFn createLibRaw;        // the library's export; null without a library
};

// A new XLibRaw over the process's library.
XBitmapDecoder* CreateRawDecoder();
// Registers {CreateRawDecoder, null, type} for each of the eighteen raw types, from
// XBFT_CR2 to XBFT_MRW in type order.
void RegisterRawCodecs(XBitmapCodecRegistry& registry);
