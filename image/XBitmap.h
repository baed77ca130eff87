// XBitmap: the one pixel container of the program.
//
// A top-down DIB section of 24 or 32 bits per pixel: the same memory is drawn with GDI
// and processed directly. Rows top first, row y at bits + y * stride; pixel x at
// x * bytesPerPixel; bytes B, G, R (, A). Alpha is straight (not premultiplied), 255
// opaque. Colours passed in and out are COLORREF values 0x00BBGGRR, with alpha in the
// top byte where an alpha is meant.
//
// Ownership: the bitmap owns its DIB section, its memory DC and its name; copies are
// deep. No locks: a bitmap is used by one thread at a time.
//
// Results are ints, 1 success and 0 failure; only Create sets `error` itself (the load,
// save and codec operations keep their XBITMAP_ERR there too). Every operation that
// needs pixels does nothing and returns 0 on an empty bitmap.
#pragma once

#include <windows.h>

#include <cstdint>

#include "atl/XAtl.h"
#include "image/XBitmapFileType.h"

// <windowsx.h> defines DeleteBitmap as a macro; ours is a function.
#ifdef DeleteBitmap
#undef DeleteBitmap
#endif

class XBitmapStream;
struct XBitmapLoadContext;
struct XBitmapSaveOptions;

// Error codes of every image operation. The same values are thrown as exceptions
// inside the multi-frame loaders and the BPG writer, never out of a public operation.
enum XBITMAP_ERR
{
    XBITMAP_ERR_NONE = 0,
    XBITMAP_ERR_FAILED = 1,           // a codec library failed to open, decode or encode
    XBITMAP_ERR_BAD_DEPTH = 2,        // depth or output format not supported
    XBITMAP_ERR_CREATE = 3,           // the target bitmap cannot be created
    XBITMAP_ERR_DECODE = 4,           // the BPG decoder or its start step failed
    XBITMAP_ERR_TRUNCATED = 6,        // a frame failed (the frames so far stay), or the data
                                      // cannot hold the image the header claims
    XBITMAP_ERR_CANCELLED = 7,        // the progress sink asked to stop
    XBITMAP_ERR_UNKNOWN_TYPE = 9,     // type detection found no known type
    XBITMAP_ERR_NOT_SUPPORTED = 10,   // no codec for the type, or a mode not handled
    XBITMAP_ERR_NOT_OPEN = 11,        // decode without an open decoder
    XBITMAP_ERR_ALREADY_OPEN = 12,    // the load context already holds a decoder
    XBITMAP_ERR_BAD_ORIENTATION = 13, // rotation on another depth, orientation above 8
    XBITMAP_ERR_UNSUPPORTED_VARIANT = 14,
    XBITMAP_ERR_BAD_HEADER = 15, // bad signature or header read failure
    XBITMAP_ERR_READ = 16,       // short or corrupt data
    XBITMAP_ERR_PIXEL_SIZE = 17, // the asked bytes per pixel is not written
    XBITMAP_ERR_NO_MEMORY = 18,  // out of memory; also an XAnimBitmap over budget
    XBITMAP_ERR_WRITE = 19,      // writing to the stream failed
    XBITMAP_ERR_LIBRARY = 999,   // any other error of the JPEG library (header or data)
};

class XBitmap
{
public:
    // The largest pixel block a bitmap holds: stride * height stays below 2 GiB, so
    // row offsets and sizes fit an int. Sizes taken from file headers are checked
    // against it before a bitmap is made.
    static constexpr int64_t MAX_BYTES = 0x7FFFFFFF - 64;

    // ---- construction, destruction and state (this file's .cpp) ----

    XBitmap();
    // A deep copy; throws the int 1 when the copy cannot be made. The throw stays
    // inside the image library: its callers there catch it.
    XBitmap(const XBitmap& src);
    ~XBitmap();
    XBitmap& operator=(const XBitmap&) = delete;

    // Sets the empty state (every field zero, name emptied) without freeing anything.
    void Init();
    // Frees the memory DC and gives the DIB section to the pool (XBitmapPool.h), which
    // keeps it for the next bitmap of the same size or deletes it; then Init. A caller
    // that selected `handle` into a DC of its own selects it out first, as before a
    // DeleteObject.
    void Destroy();
    // Makes the DIB section (pixels zero). 0 and nothing changed for a width or
    // height of 0 or less; 0 with the bitmap empty and error XBITMAP_ERR_NO_MEMORY when
    // the section cannot be made or would exceed MAX_BYTES. The properties are kept.
    // A section of the same size that an earlier bitmap freed is taken from the pool
    // (XBitmapPool.h) and cleared; when no new section can be made, the pool is
    // emptied and the section tried once more.
    int Create(int width, int height, int bitsPerPixel);
    // Create for a caller that writes every pixel itself: a block from the pool keeps
    // the pixels of its former bitmap (only the row padding is cleared), which saves
    // clearing memory that is written anyway. A new section is zero as ever.
    int CreateUncleared(int width, int height, int bitsPerPixel);
    // Destroy, then Create.
    int Recreate(int width, int height, int bitsPerPixel);

    // Memory DC with the DIB selected, made on first use; null without pixels. Every
    // GetDC is paired with a ReleaseDC; the DC is freed when its last user releases
    // it. FreeDC frees it at once whatever the count.
    HDC GetDC();
    void ReleaseDC();
    void FreeDC();

    // ---- copying and conversion ----

    // Makes this a copy of src (recreated when size or depth differ): pixels,
    // properties and name. 0 when the bitmap cannot be made.
    int CopyFrom(const XBitmap& src);
    // Copies the thirteen properties (reduced .. clipRect) and the name.
    void CopyProperties(const XBitmap& src);
    // Exchanges pixels, geometry, error, DC fields, the properties up to
    // transparentColor and the names; the clip rectangles only when withClipRect.
    void Swap(XBitmap& other, bool withClipRect);
    // Converts between 24 and 32 bits in place (alpha 255 when widening, dropped when
    // narrowing), keeping properties and name. 1 at once when already at that depth;
    // 0 for an empty bitmap, another depth, or when the new section cannot be made
    // (the bitmap then keeps its pixels).
    int ConvertBpp(int newBitsPerPixel);

    // ---- fills and pixels ----

    int Fill(COLORREF colour);
    void FillWithAlpha(COLORREF colour, uint8_t alpha);
    // Fills the rectangle clipped to the bitmap; 0 when nothing is left.
    int FillRect(const RECT* rect, COLORREF colour);
    void FillRectWithAlpha(const RECT* rect, COLORREF colour, uint8_t alpha);
    // Transparency background: 8 x 8 squares, the top-left one grey 230, its
    // neighbours white; alpha 0 at 32 bits.
    void FillChecker();
    int SetPixel(int x, int y, COLORREF colour);
    // R | G << 8 | B << 16; 0xFFFFFFFF outside the bitmap.
    COLORREF GetPixel(int x, int y) const;
    // A << 24 | B << 16 | G << 8 | R; 0 when not 32 bits; 0xFFFFFFFF outside.
    uint32_t GetPixelWithAlpha(int x, int y) const;
    // 0 when there is no clip rectangle.
    int GetClipRect(RECT* out) const;

    // ---- rectangle clipping shared by the copy operations ----

    // Clips a same-size copy of w x h pixels from src at (srcX, srcY) to a destination
    // of dstWidth x dstHeight at (dstX, dstY); w or h -1 mean the source's size.
    // 1 when something is left (all values then inside both bitmaps).
    static int ClipCopyRects(int& srcX, int& srcY, int& dstX, int& dstY, int& w, int& h,
                             const XBitmap& src, int dstWidth, int dstHeight);
    // ClipCopyRects against dst's size, then against dst's clip rectangle when it has one.
    static int ClipToDestination(const XBitmap& dst, const XBitmap& src, int& dstX, int& dstY,
                                 int& srcX, int& srcY, int& w, int& h);
    // Clips a scaled copy of the source rectangle into the destination rectangle of a
    // dstWidth x dstHeight destination, keeping the scale; srcW or srcH -1 mean the
    // source's size. 1 when something is left inside both bitmaps.
    static int ClipStretchRects(const XBitmap& src, int dstWidth, int dstHeight, int& dstX,
                                int& dstY, int& dstW, int& dstH, int& srcX, int& srcY, int& srcW,
                                int& srcH);

    // ---- clipboard ----

    // Puts the pixels on the clipboard as CF_DIB (bottom-up, as the clipboard wants).
    int CopyToClipboard() const;

    // ---- drawing and compositing (XBitmapDraw.cpp, XBitmapShapes.cpp) ----
    // this is the destination of every copy; every copy clips with ClipToDestination
    // (honouring this bitmap's clip rectangle); nothing left gives 0, a zero width or
    // height 1; sizes of -1 mean the whole source.

    // BitBlt SRCCOPY to a device context; w or h -1 mean the bitmap's size.
    int Draw(HDC hdc, int x, int y, int w, int h, int srcX, int srcY) const;
    // Draws the bitmap from (0, 0) at (x, y) of the window's client area.
    int DrawToWindow(HWND hwnd, int x, int y) const;
    // 32 onto 24: composited by the source alpha; 24 onto 32: alpha 255; 32 onto 32
    // with alphaBlend: AlphaBlendMerge; equal depths: bytes copied; else 0.
    int Blit(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h,
             bool alphaBlend);
    // 32-bit source onto 24-bit destination, alpha ignored.
    int BlitDropAlpha(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h);
    // 24-bit source onto 32-bit destination, the destination's alpha kept.
    int BlitKeepAlpha(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h);
    // 32 onto 32 by the source alpha; destination alpha kept.
    int AlphaBlend(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h);
    // 32 onto 32, source-over with both alphas.
    int AlphaBlendOver(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h);
    // 32 onto 32 with the source alpha scaled by opacity (0-255); destination alpha kept.
    int AlphaBlendWithOpacity(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w,
                              int h, int opacity);
    // 32 onto 32; destination alpha becomes min(255, a + destination alpha).
    int AlphaBlendMerge(const XBitmap& src, int dstX, int dstY, int srcX, int srcY, int w, int h);
    // A 32-bit bitmap put in place onto a background, with the pixels a canvas of that
    // background would hold after AlphaBlendMerge of this bitmap onto it: the 24-bit
    // tile repeated from the top left (alpha 255), or without a tile the colour with
    // the alpha. No second bitmap is made. 0 when this bitmap is not 32-bit or the tile
    // is not 24-bit.
    int MergeOntoBackground(const XBitmap* tile, COLORREF colour, uint8_t alpha);
    // Repeats the source rectangle (srcX, srcY, tileW, tileH) over area of dst with Blit.
    static int Tile(int tileW, int tileH, const XBitmap& src, XBitmap& dst, const RECT* area,
                    int srcX, int srcY, bool alphaBlend);
    // Copies this bitmap at twice its size into dst at (0, 0), clipped to dst.
    int BlitDoubleSize(XBitmap& dst) const;

    // One-pixel lines and outlines in a colour (alpha from its top byte at 32 bits),
    // clipped to the bitmap; right and bottom coordinates are drawn inclusive.
    void DrawHorizontalLine(COLORREF colour, int x0, int y, int x1);
    void DrawVerticalLine(int y1, COLORREF colour, int x, int y0);
    void DrawRect(const RECT* r, COLORREF colour);
    // style 0 square; 1-4 and 8 rounder corners; 5-7 drawn as 4.
    void DrawRoundRect(int style, const RECT* r, COLORREF colour);
    // Clears (to transparent black) the pixels outside the rounded outline of a style.
    void CutRoundCorners(int style, const RECT* r);

    // ---- loading and saving (defined with the codec registry, XBitmapLoad.cpp) ----

    int Load(XBitmapLoadContext* ctx);
    int LoadFromFile(XBitmapLoadContext* ctx, const wchar_t* path);
    int LoadFromHandle(XBitmapLoadContext* ctx, HANDLE file);
    int LoadFromMemory(XBitmapLoadContext* ctx, const void* data, int size);
    int OpenDecoder(XBitmapLoadContext* ctx);
    int Decode(XBitmapLoadContext* ctx);
    int LoadPreview(XBitmapLoadContext* ctx, const void* data, int size);
    int Save(XBitmapStream* stream, const XBitmapSaveOptions* options);
    int SaveToHandle(HANDLE file, const XBitmapSaveOptions* options);
    int SaveToFile(const wchar_t* path, const XBitmapSaveOptions* options);
    // As SaveToFile, but never over an existing file: 0 when a file of that name exists
    // (GetLastError ERROR_FILE_EXISTS) or appears before the file is created.
    int SaveToNewFile(const wchar_t* path, const XBitmapSaveOptions* options);
    int SaveAsBmp(const wchar_t* path);

    // ---- rotation and flips (defined with the EXIF orientation code) ----

    // kind 0 = 90 degrees clockwise, 1 = 90 degrees counter-clockwise, 2 = 180 degrees.
    int Rotate(int kind);
    int FlipVertical();
    int MirrorHorizontal();

    // ---- resampling and filters (defined with the resampling code) ----

    int StretchBilinear(XBitmap& dst, int dstX, int dstY, int dstW, int dstH, int srcW,
                        int srcH) const;
    static int StretchBilinearEdgeAligned(const XBitmap& src, XBitmap& dst, int dstX, int dstW,
                                          int dstH, int srcX, int srcW, int srcH);
    int BlurRect(int size, int x, int y, int w, int h);
    int Negative();
    int SharpenStrong();
    int StretchTo(XBitmap& dst, int mode, int dstX, int dstY, int dstW, int dstH, int srcX,
                  int srcY, int srcW, int srcH, bool allowSuper) const;
    int Sharpen();
    int Blur(int size);
    int Gamma();
    int DrawWarped(const XBitmap& src, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
                   int y3);
    int StretchToFit(XBitmap& dst) const;

    // ---- fields ----

    HBITMAP handle; // the DIB section; null for an empty bitmap
    int stride;     // bytes per row, a multiple of 4
    int padding;    // stride - width * bytesPerPixel
    int width;
    int height;
    int bitsPerPixel;  // 24 or 32
    int bytesPerPixel; // bitsPerPixel / 8
    uint8_t* bits;     // first byte of the top row, owned by the DIB section
    int error;         // XBITMAP_ERR of the last operation that keeps one
    HDC memDC;         // memory DC with the DIB selected, made on first use
    HGDIOBJ oldObject; // what the DIB displaced from memDC
    int dcUseCount;    // users currently holding memDC

    // The properties: they travel with the pixels when a bitmap is copied,
    // converted or swapped.
    int reduced;        // the pixels are a reduced image
    int originalWidth;  // full width when reduced
    int originalHeight; // full height when reduced
    int imageWidth;     // full width as the file states it
    int imageHeight;    // full height as the file states it
    XBitmapPixelFormat pixelFormat;
    XBitmapFileType fileType;
    COLORREF transparentColor;
    int hasClipRect; // clipRect is valid
    RECT clipRect;   // honoured by the copy operations

    CStringW name; // copied and swapped with the pixels; no other use

private:
    void FreeSection();
    int MakeSection(int width, int height, int bitsPerPixel, bool clear);
};

// Destroys and deletes a heap bitmap (null allowed).
void DeleteBitmap(XBitmap* bitmap);

// Exchanges the contents of two strings.
void SwapStrings(CStringW& a, CStringW& b);

// Makes bmp at least w x h (its old depth, 32 bits when it had none); on failure
// retries at 32 bits with halved sizes until w * h falls below 1000. The pixels and
// properties of a bitmap that has to grow are not kept.
int EnsureBitmapSize(int w, int h, XBitmap& bmp);

// True when height is not 0 and width / height <= 1 (a square counts as portrait).
bool IsPortraitBitmap(const XBitmap& bmp);
