// XLibBpg: the BPG decoder, over the BPG codec library "libbpg32.dll" of the "dll"
// folder (contract: dlls/bpg/IBpgLib.h).
//
// ReadHeader reads the whole file into memory and asks the library for its facts;
// Decode opens a library decoder over the file and copies the first frame's rows into
// the caller's bitmap. The animation loader (XAnimBitmap::LoadBpg, in this file's .cpp)
// takes every frame through DecodeFrame. The library module is loaded once per process
// (XBitmapGlobals::GetBpgDll); its object is the process's one and is never released.
// Without the library every BPG file fails at ReadHeader with XBITMAP_ERR_FAILED. One
// object serves one load on the caller's thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dlls/bpg/IBpgLib.h"
#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

// The library object of a loaded "libbpg32.dll": "CreateBpgLib" called with 3. Null
// without a module or without the export.
IBpgLib* GetBpgLibrary(HMODULE library);

class XLibBpg : public XBitmapDecoder
{
public:
    // A decoder over the process's library (loaded on the first use).
    XLibBpg();
    // A decoder over this library object (null: none, every load fails).
    explicit XLibBpg(IBpgLib* library);
    ~XLibBpg() override;
    XLibBpg(const XLibBpg&) = delete;
    XLibBpg& operator=(const XLibBpg&) = delete;

    // Reads the whole stream and reports the size, anyDepth, nativeBpp (32 with an
    // alpha plane) and the pixel format of the colour space. XBITMAP_ERR_FAILED without
    // the library; XBITMAP_ERR_READ when the stream cannot be read or the library does
    // not take the header; XBITMAP_ERR_TRUNCATED when the file is far too small for the
    // size it claims, XBITMAP_ERR_NO_MEMORY when decoding it would pass the memory limit.
    int ReadHeader(XBitmapLoadContext* ctx) override;
    // The first frame into rows of 3 or 4 bytes per pixel. XBITMAP_ERR_DECODE when the
    // library cannot decode it; the rows not written are then cleared.
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Frees the file.
    void Close() override;
    int GetError() override { return error; }

    // Writes the next frame of an open library decoder into ctx->height caller rows of
    // at least ctx->width pixels and gives its display time in seconds (0 when the
    // library's denominator is 0). 1, or 0 with XBITMAP_ERR_BAD_DEPTH for a pixel size
    // other than 3 and 4, XBITMAP_ERR_DECODE when no frame can be started (also the
    // normal end of an animation).
    int DecodeFrame(BpgDecoderHandle handle, XBitmapLoadContext* ctx, uint8_t* bits, int stride,
                    double* duration, int bytesPerPixel);
    // DecodeFrame in two steps, so that the animation loader knows a next frame is there
    // before it makes its bitmap: StartFrame starts the next frame (its codes as
    // DecodeFrame's), ReadStartedFrame writes its rows and gives its display time.
    int StartFrame(BpgDecoderHandle handle, int bytesPerPixel);
    int ReadStartedFrame(BpgDecoderHandle handle, XBitmapLoadContext* ctx, uint8_t* bits,
                         int stride, double* duration);

    int error;
    int reserved;       // cleared with error
    uint8_t* fileData;  // the whole file; owned
    int fileSize;
    IBpgLib* bpgLib;    // the library's object; not released
};

XBitmapDecoder* CreateBpgDecoder();
// Registers {CreateBpgDecoder, null, XBFT_BPG}.
void RegisterBpgCodec(XBitmapCodecRegistry& registry);
