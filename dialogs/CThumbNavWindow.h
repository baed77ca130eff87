// CThumbNavWindow: the thumbnail strip of the page chooser. A child window that shows the
// pages of the shared file list as square cells as high as the window: the current page
// flat in the middle with an orange frame, its neighbours on both sides drawn in
// perspective, turned further away the farther they are from the middle.
//
// The thumbnails come from the engine thread. The strip fills itself in the background, one
// page at a time from the current page outwards: timer 1 queues one request on the engine
// (WM_THUMBNAIL_REQUEST) and stops; the engine makes the page's thumbnail into its preview
// cache and posts WM_THUMBNAIL_READY; the strip copies it out of the cache (cache only, no
// decoding on this thread), redraws, and 20 ms later asks for the next one. Pages farther
// than five times the number of drawn neighbours are never asked for in the background.
//
// The owner sets pWorkerHost, calls AttachFileList before the window is made and after each
// re-sort, writes nCurrent and then calls UpdateThumbnail, and calls RemoveItem after a
// deletion.
//
// Calling thread: the user-interface thread, for every member. The shared list's current
// index and count are read under the view state's lock; the host's calls are made without
// holding it.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "engine/CWorkerThread.h"
#include "image/XBitmap.h"

#include <memory>
#include <vector>

class CViewState;
class CWorkerHost;

// The strip's colours (COLORREF).
constexpr COLORREF THUMBNAV_BACKGROUND = 0x000000;
constexpr COLORREF THUMBNAV_CELL = 0x323232;
constexpr COLORREF THUMBNAV_THUMB_BACKGROUND = 0x282828;
constexpr COLORREF THUMBNAV_NO_THUMBNAIL = 0x0000FF; // red: the page has no thumbnail
constexpr COLORREF THUMBNAV_FRAME = 0x51AFFF;        // orange frame of the current page

class CThumbNavWindow
    : public ATL::CWindowImpl<CThumbNavWindow, ATL::CWindow, ATL::CControlWinTraits>
{
public:
    DECLARE_WND_CLASS_EX(L"PixelnestThumbNav", 0, -1)

    // The timer that requests missing thumbnails.
    static constexpr UINT_PTR kFillTimer = 1;

    // No window, no list; cells 100 x 100 until the first WM_SIZE, five neighbours.
    CThumbNavWindow();
    ~CThumbNavWindow() override;
    CThumbNavWindow(const CThumbNavWindow&) = delete;
    CThumbNavWindow& operator=(const CThumbNavWindow&) = delete;

    // Takes the shared list: every entry empty again, nCurrent and the page count from the
    // list (under its lock). Nothing is redrawn.
    void AttachFileList(CViewState* viewState);
    // Copies the page's thumbnail out of the engine's cache when the page has none yet (a
    // negative answer marks it red, for good), redraws the strip and arms timer 1 (100 ms).
    void UpdateThumbnail(int index);
    // Removes a deleted page's entry; the current page stays, or becomes the new last one.
    void RemoveItem(int index);

    // The page the background filling asks for next: the current page, then +1, -1, +2,
    // -2 ... up to five times nNeighbours away; -1 when none is missing.
    int NextMissingThumbnail() const;
    // Queues the request for NextMissingThumbnail on the engine (a full queue drops it).
    void RequestMissingThumbnail();
    // Draws the whole strip into its bitmap and onto the window at once.
    void RenderStrip();

    // ---- state read by the owner and the tests ----

    int GetPageCount() const { return nPageCount; }
    int GetNeighbours() const { return nNeighbours; }
    int GetCellSize() const { return nCellWidth; }
    // The page's entry: holds pixels once it has a thumbnail (or the red marker); null for
    // an index outside the list.
    const XBitmap* GetEntry(int index) const;
    bool HasThumbnail(int index) const;
    const XBitmap& GetStripBitmap() const { return strip; }

    BEGIN_MSG_MAP(CThumbNavWindow)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_THUMBNAIL_READY, OnThumbnailReady)
        MESSAGE_HANDLER(WM_ACTIVATE, OnNothing)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnNothing)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnNothing)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnNothing)
    END_MSG_MAP()

    CViewState* pViewState; // the shared list (not owned)
    CWorkerHost* pWorkerHost; // where thumbnails are fetched and requested (not owned)
    int nCurrent;           // the page in the middle; -1 none

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnThumbnailReady(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNothing(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

    // The cell of a page into the work bitmap: the cell colour and the thumbnail (when the
    // page has one) stretched inside a 3-pixel margin.
    void DrawCell(XBitmap& work, int index) const;

    int nPageCount;
    std::vector<std::unique_ptr<XBitmap>> thumbs; // one entry per page
    XBitmap strip;          // the strip as drawn, 32 bits, the client size
    int nCellWidth;
    int nCellHeight;
    int nNeighbours;        // pages drawn on each side of the current one
    int bFillInBackground;  // timer 1 requests missing thumbnails (always 1)
};

// The place of a thumbnail of tw x th in a cell of cw x ch: scaled to fit (enlarged when
// smaller), centred (halves truncated). Empty for an empty thumbnail or cell.
RECT FitThumbnailInCell(int tw, int th, int cw, int ch);
