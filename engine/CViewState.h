// CViewState: the record the main window and the engine thread share, and CViewOption, the
// sixteen ints that say how a page is shown.
//
// Threads and locks: every access to a CViewState field, from either thread, holds `lock`
// (re-entrant for its owner). Lock order: `lock` first, then an image cache's lock; a cache
// thread never takes `lock`. The engine holds `lock` for whole commands, except while it
// loads the page(s) of a show (the window may draw and move in the list then), so the
// main window must not send to the engine while it holds `lock`.
//
// Ownership: the record owns its file list, its display image and the bucket info. The
// display image is the engine's own rendering or its own copies of an animation's frames,
// never an image of a cache: the main window may draw it for as long as it holds `lock`.
#pragma once

#include <windows.h>

#include "engine/CBucketInfo.h"
#include "engine/CFileList.h"
#include "foundation/XThread.h"
#include "image/XAnimBitmap.h"

// Show modes (CViewOption::nStretchMode).
enum
{
    SHOWMODE_ACTUAL_SIZE = 0, // the page at its full size
    SHOWMODE_FIT = 1,         // fitted into the canvas
    SHOWMODE_FIT_WIDTH = 2,   // fitted to the canvas width
    SHOWMODE_TWO_L2R = 3,     // two pages side by side, the current one on the left
    SHOWMODE_TWO_R2L = 4,     // two pages side by side, the current one on the right
};

// How a page is shown. Sixteen 32-bit ints in this order (CompareViewOptions compares them
// field by field); the defaults are the ones of a new record.
struct CViewOption
{
    int nStretchMode = SHOWMODE_TWO_R2L;
    int nFilterMode = 0;       // 0 nearest neighbour, 1 smooth (nInterpolateMode), 2 smooth + sharpen
    int nInterpolateMode = 0;  // 0 bilinear, 1 bicubic, 2 Lanczos
    int nRotation = 0;         // 0 none, 1 quarter turn left, 2 quarter turn right, 3 half turn
    int bStretchWhenSmall = 0; // enlarge pages smaller than the canvas
    int bExifRotation = 1;
    int bNegative = 0;
    int bGamma = 0;
    int bMirror = 0;
    int bFlip = 0;
    int nGifTransOption = 0;   // transparency of GIF images (the image cache's options)
    int nImageTransOption = 2; // transparency of other images
    int bUseStrongSharpen = 0; // filter 2 sharpens with the strong filter
    int nCanvasWidth = 0;      // the main window's picture area
    int nCanvasHeight = 0;
    COLORREF clrBkgnd = 0x202020;
};
static_assert(sizeof(CViewOption) == 16 * 4, "sixteen 32-bit fields");

// 0 when the sixteen fields of both records are equal, else non-zero.
int CompareViewOptions(const CViewOption& a, const CViewOption& b);

class CViewState
{
public:
    // An empty list, default options, both flags 0, a display image of one empty frame that
    // is also displayBitmap, an empty bucket info. Throws when memory runs out.
    CViewState();
    ~CViewState();
    CViewState(const CViewState&) = delete;
    CViewState& operator=(const CViewState&) = delete;

    CFileList fileList;     // the pages; its two-page flags are written by the engine
    CViewOption viewOption; // written by the main window, taken over by the engine on command
    int bAnimated;          // the shown page has frames: displayImage holds copies of them
    int bPreviewShown;      // a shown page is a reduced preview while its decode goes on
    XAnimBitmap displayImage; // what the main window draws (the rendered view, or the frames)
    // The one frame of displayImage while a still page is shown (owned by displayImage),
    // with its clip rectangle marking the part that holds the page(s); null while an
    // animation is shown.
    XBitmap* displayBitmap;
    CBucketInfo bucketInfo; // the cache's facts about the shown page
    XCriticalSection lock;  // guards every field above
};
