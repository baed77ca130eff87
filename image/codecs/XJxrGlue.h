// The JPEG XR decoder's calls into jxrlib, kept in a file of their own: jxrlib ships
// its own guiddef.h and is built for its portable paths, so its headers must never meet
// <windows.h>. This header names no jxrlib or Windows type; XLibJxr uses it.
//
// Everything runs on the caller's thread; the objects belong to the XJxrObjects record
// that opened them.
#pragma once

#include <cstdint>

class XBitmapStream;
struct tagPKCodecFactory;
struct tagPKFactory;
struct tagPKImageDecode;

// Pixel layouts that rows reach the program in.
enum XJxrFormat
{
    XJXR_FORMAT_OTHER = 0, // any layout not named below (only a file's)
    XJXR_FORMAT_BGR24,     // B, G, R
    XJXR_FORMAT_RGB24,     // R, G, B
    XJXR_FORMAT_BGRA32,    // B, G, R, A
    XJXR_FORMAT_RGBA32,    // R, G, B, A
    XJXR_FORMAT_GRAY8,     // one grey byte
    XJXR_FORMAT_RGB48FIXED // R, G, B: signed 16-bit samples, 13 fraction bits
};

// Bytes per pixel of a named layout (0 for XJXR_FORMAT_OTHER).
int JxrFormatBytes(XJxrFormat format);

// The library's objects of one open file (all null when nothing is open).
struct XJxrObjects
{
    tagPKCodecFactory* codecFactory;
    tagPKFactory* factory;
    tagPKImageDecode* imageDecoder; // owns its stream record
    // The file's orientation, set by JxrOpen: 0 as stored; bit 2 a quarter turn
    // clockwise, done first; then bit 1 a horizontal and bit 0 a vertical flip.
    int orientation;
};

// Creates both factories and an image decoder reading the stream from its current
// position (the stream stays the caller's and must outlive the decoder). The file's
// orientation is ignored (the image is decoded as stored). 0, or the library's error
// code with nothing left open.
int JxrOpen(XBitmapStream* stream, XJxrObjects* objects);

// The stored size and pixel layout of the open image.
void JxrGetInfo(const XJxrObjects* objects, int* width, int* height, XJxrFormat* format);

// Releases the image decoder (and with it its stream record) and both factories.
void JxrClose(XJxrObjects* objects);

// Receives decoded rows: rows rows starting at image row firstRow, each sourceStride
// bytes apart, in the layout Decode delivers. Returns 0, or an error that ends the
// decode.
typedef int (*XJxrRowSink)(void* user, int firstRow, int rows, const uint8_t* source,
                           int sourceStride);

// Decodes the whole image at 1/scale of its size (scale 1, 2, 4 or 8; the library's
// thumbnail decoding: ceil(width / scale) x ceil(height / scale) pixels) in bands,
// converting each band to `wanted` when the library has a conversion to it, else to
// the first of the fallbacks 24-bit RGB, 32-bit RGBA and 8-bit grey that it has.
// *delivered tells which layout the sink receives. 0, or the library's error code
// (or the sink's).
int JxrDecode(XJxrObjects* objects, XJxrFormat wanted, int scale, XJxrRowSink sink, void* user,
              XJxrFormat* delivered);
