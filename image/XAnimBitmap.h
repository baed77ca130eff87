// XAnimBitmap: an image as the viewer keeps it, a list of frames in display order, each
// an owned XBitmap with a display time. A still image is one frame.
//
// Loading dispatches on the detected file type; every frame that a multi-frame loader
// adds counts against a byte budget, and passing it ends the load early with the
// frames decoded so far (AddFrameChecked throws XBITMAP_ERR_NO_MEMORY, which Load
// catches). Filled on one thread (an image-cache thread), then handed to others under
// the owner's lock; it has no lock of its own.
#pragma once

#include <windows.h>

#include <cstdint>

#include "atl/XAtl.h"
#include "image/XBitmap.h"
#include "image/XBitmapFileType.h"

class XBitmapStream;
struct XBitmapLoadContext;

struct XAnimBitmapFrame
{
    XBitmap* bitmap; // owned by the XAnimBitmap
    int delay;       // display time in milliseconds
};

class XAnimBitmap
{
public:
    XAnimBitmap();
    virtual ~XAnimBitmap();
    XAnimBitmap(const XAnimBitmap&) = delete;
    XAnimBitmap& operator=(const XAnimBitmap&) = delete;

    // Deletes every frame bitmap and empties the list; error, loopCount and byteTotal
    // become 0, fileType stays. The frames' pixel blocks go to the bitmap pool
    // (XBitmapPool.h), where the next frames of their size are taken from: loading an
    // animation again, or another of its size, touches no fresh pages.
    void Clear();
    // Appends the frame and adds its height * stride to byteTotal. The list takes the
    // bitmap in every case: when the list cannot grow, the bitmap is deleted and the
    // container's out-of-memory exception (CAtlException) passes on.
    void AddFrame(XBitmap* bitmap, int delay);
    // AddFrame, then, when checkBudget is set and byteTotal > budget, throws
    // XBITMAP_ERR_NO_MEMORY; the frame that passed the budget stays in the list.
    void AddFrameChecked(XBitmap* bitmap, int delay, bool checkBudget);
    // Called by the multi-frame loaders before they make a bitmap: throws
    // XBITMAP_ERR_NO_MEMORY when byteTotal plus `bytes` (the new bitmaps and the working
    // blocks the loader keeps besides its frames, such as its canvas) passes budget, so
    // that an animation ends with the frames so far before its memory passes the budget.
    void CheckBudget(uint64_t bytes) const;
    // The sum of height * stride over the frames, for the caches' memory accounting;
    // 0xFFFFFFFF when the sum does not fit 32 bits.
    uint32_t GetFrameBytes() const;
    // Converts every frame to 32 bits per pixel and recounts byteTotal. 0 when a frame
    // could not be converted (it keeps its depth); 1 otherwise.
    int ConvertTo32Bpp();

    // Loads every frame through the context: ctx->frameBudget, when non-zero, becomes
    // the budget. 0 when the load failed or was cut short (by the budget, or by memory
    // running out while the list grows); the frames added so far stay and error says
    // why it stopped.
    int Load(XBitmapLoadContext* ctx);
    // Opens the file for reading (shared read) and loads it with a context of its own.
    // 0 when the file cannot be opened.
    int LoadFromFile(const wchar_t* path);
    // Detects the type (also stored in ctx->fileType) and dispatches to its loader; any
    // type without a multi-frame loader becomes one frame through XBitmap::Load, whose
    // size is checked against the budget before it is made (XBITMAP_ERR_NO_MEMORY). 0
    // without a stream.
    int LoadFrames(XBitmapLoadContext* ctx);
    // A PNG file: a still one as one frame, an animated one as its composed frames with
    // their delays and the loop count (image/codecs/XLibApng.cpp). 1 when at least one
    // frame was added; error tells what stopped the chunk walk.
    int LoadPng(XBitmapLoadContext* ctx);
    // A GIF file: every image composed on the logical screen (image/codecs/XLibGif.cpp).
    // A frame whose pixels fail stays with error XBITMAP_ERR_TRUNCATED; a broken record or
    // a missing terminator gives 0 with the frames kept.
    int LoadGif(XBitmapStream* stream, XBitmapLoadContext* ctx);
    // A TIFF file: every page one 32-bit frame (image/codecs/XLibTiff.cpp). A page that
    // fails ends the list; 1 when at least one page was decoded.
    int LoadTiff(XBitmapStream* stream, XBitmapLoadContext* ctx);
    // A WebP file: its frames composed on the canvas (image/codecs/XLibWebP.cpp). A frame
    // that fails ends the list; 1 when at least one frame was added.
    int LoadWebP(XBitmapLoadContext* ctx);
    // A BPG file: every frame with its display time, 100 ms for a time of 0
    // (image/codecs/XLibBpg.cpp). A frame that fails ends the list; 1 when at least one
    // frame was added.
    int LoadBpg(XBitmapLoadContext* ctx);
    // A Ugoira archive: the frames that its "animation.json" lists, or every entry
    // (image/codecs/XLibUgoira.cpp). 1 when it loaded to the end.
    int LoadUgoira(XBitmapStream* stream);

    size_t GetFrameCount() const { return frames.GetCount(); }

    CAtlArray<XAnimBitmapFrame> frames; // display order
    XBitmapFileType fileType;           // of the loaded file
    int error;                          // XBITMAP_ERR of the last loader failure
    int loopCount;                      // plays of an animation; 0 unless the file says
    uint64_t budget; // byte budget of the frames' pixel memory; DefaultFrameBudget() at first
    uint64_t byteTotal;                 // sum of height * stride over the frames
};

// IsPortraitBitmap of the first frame; for an image that has frames.
bool IsPortraitFrame(const XAnimBitmap& anim);
