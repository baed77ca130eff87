// CWorkerThread: the engine thread between the main window and the image caches.
//
// The main window and its dialogs hand it numbered commands (WorkerCommand) through the
// XThread channel and wait for the reply. It owns the two image caches (full-size images,
// and reduced previews and thumbnails), the engine's archive access with its extraction
// stream, and the view rendered ahead for the next page. It renders the view the main window
// draws into the shared CViewState. Between commands it works on its own (idle steps).
//
// Ownership (one rule for every image the engine draws from): each is a CImageRef
// (CSharedImage.h). currentImage, secondImage and the rendered view's sources hold their own
// references to cache entries, so an entry the cache evicts or replaces meanwhile (a load
// that timed out runs on in the cache thread and frees slots to stay within its budget)
// stays whole until the engine lets go of it. The engine's own images (backgroundImage,
// previewImage1/2, a page's placeholder) are CSharedImages too. The engine only reads
// cached images; what it shows it renders into bitmaps of its own.
//
// Threads and locks: every member below runs on the engine thread, except the constructor,
// the destructor and Stop (the owner's thread). The engine takes the view-state lock around
// everything it reads or writes there, and a cache's lock only inside the cache's operations,
// so the order is always view-state lock, then cache lock. It sends commands only to its two
// cache threads, never to its own channel, and it never sends a window message: whatever it
// has to tell a window is posted.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "atl/XAtl.h"
#include "engine/CArchiveManager.h"
#include "engine/CImageMan.h"
#include "engine/CMemVorOutStrea.h"
#include "engine/CSharedImage.h"
#include "engine/CViewState.h"
#include "foundation/XThread.h"
#include "image/XBitmap.h"

// The command numbers of the engine's channel. Numbers it does not serve (3-6, 10, 21 and
// above) are answered with 0.
enum WorkerCommand
{
    WORKER_CMD_NONE = 0,              // nothing (a sender polls until the engine is idle)
    WORKER_CMD_SET_BACKGROUND = 1,    // data: image path; param: fill colour, -1 clrBkgnd
    WORKER_CMD_QUIT = 2,              // the loop ends after this command
    WORKER_CMD_SHOW_CURRENT = 7,      // data: full-size flag; param: wait-for-full flag (the
                                      // view state's options are taken first)
    WORKER_CMD_RENDER_SCALED = 8,     // data: path of a BMP file (wallpaper)
    WORKER_CMD_SET_VIEW_OPTION = 9,   // take the view state's options
    WORKER_CMD_CLOSE_ARCHIVE = 11,
    WORKER_CMD_SET_PASSWORD = 12,     // data: password text
    WORKER_CMD_SET_BLOCK = 13,        // data: 1,028 bytes for the archive library
    WORKER_CMD_STORE_FILE = 14,       // data: CStoreFileRequest*
    WORKER_CMD_GET_THUMBNAIL = 15,    // data: CThumbnailRequest*
    WORKER_CMD_OPEN_EXTERNAL = 16,    // data: program path
    WORKER_CMD_COPY_TO_CLIPBOARD = 17, // data: frame index; param: whole-view flag
    WORKER_CMD_GET_IMAGE = 18,        // data: XBitmap* that receives the first frame
    WORKER_CMD_CLEAR_CACHE = 19,
    WORKER_CMD_GET_ARCHIVE_VOLUMES = 20, // data: CAtlArray<CStringW>*
};

// The thumbnail strip's request, an entry of the engine's posted queue (XThread::PostCommand):
// wParam the page index, lParam the window to notify. Not a window message.
constexpr UINT WM_THUMBNAIL_REQUEST = WM_USER + 1;
// Posted to that window when the page's thumbnail is in the preview cache: wParam the page
// index, lParam 0. The window copies it out with a cache-only WORKER_CMD_GET_THUMBNAIL.
constexpr UINT WM_THUMBNAIL_READY = 0x1401;
static_assert(WM_THUMBNAIL_REQUEST == XThread::POSTED_MESSAGE, "the queue's message number");
// Posted to the window set with SetShowDoneWindow after every WORKER_CMD_SHOW_CURRENT has
// been answered (wParam, lParam 0), so that a sender that stopped waiting learns when the
// page is ready. It may also come for a show whose sender had its reply.
constexpr UINT WM_SHOW_DONE = 0x1402;

struct CStoreFileRequest;

// The size of the block of WORKER_CMD_SET_BLOCK.
constexpr int WORKER_BLOCK_BYTES = 1028;

// What WORKER_CMD_GET_THUMBNAIL (and a page's preview) asks for. The target belongs to the
// sender, which waits for the reply.
struct CThumbnailRequest
{
    int pageIndex = 0;         // index in the view state's file list
    XBitmap* target = nullptr; // receives a copy of the thumbnail
    int width = 100;           // wanted size
    int height = 100;
    int cacheOnly = 0;         // 1: only what the preview cache holds; 0: decode when missing
    int animated = 0;          // out: the thumbnail's image has more than one frame
};

// The view rendered ahead for the next page (idle steps), taken over by the next
// WORKER_CMD_SHOW_CURRENT of that page (its bitmap trades memory with the display bitmap)
// instead of rendered again.
struct CRenderedView
{
    CRenderedView() { Invalidate(); }
    // No page: pageIndex -99, both sources released, bTwoPages 0, path empty. The bitmap
    // keeps its memory for the next rendering.
    void Invalidate()
    {
        pageIndex = -99;
        firstImage.Reset();
        secondImage.Reset();
        bTwoPages = 0;
        path.Empty();
    }

    XBitmap bitmap;        // the rendered view with its clip rectangle
    int pageIndex;         // the page it shows first; -99 none
    CImageRef firstImage;  // the cache entries it was rendered from
    CImageRef secondImage;
    int bTwoPages;         // it shows two pages
    CStringW path;         // the path of its first page
};

class CWorkerThread : public XThread
{
public:
    // Both caches (threads not started), the archive manager from the program's
    // "dll\Vor32.dll", default view options, the two preview images.
    CWorkerThread();
    // Makes every archive object through the factory instead of the DLL (tests).
    explicit CWorkerThread(PFN_CreateVor archiveFactory);
    // Stops the thread when the owner has not (Stop), then deletes this process's folder of
    // extracted archive files.
    ~CWorkerThread() override;

    // Sends WORKER_CMD_QUIT and waits for the thread, which has then stopped both cache
    // threads. The work under way is given up first (AbandonWork), so that a long archive
    // extraction does not hold the end. With a time limit, a thread still busy after it
    // (a decode cannot be given up) is left running: false, and the caller must end the
    // process without destroying this object. Nothing happens when no thread runs (true).
    // Caller: the owner.
    bool Stop(DWORD timeoutMs = INFINITE);
    // Makes the engine give up what it is doing now as soon as it can: an archive
    // extraction under way (a page being shown or read ahead) stops at its next block, a
    // decode in the full-size cache (PNG, JPEG, TIFF rows) at its next progress report, and
    // the page gives no image (it is not kept as broken, nor marked as failed to read
    // ahead). Holds until the engine takes its next command. Any thread.
    void AbandonWork() { abandon.store(true); }
    // Whether the work under way has been given up (AbandonWork) and no command has been
    // taken since. Any thread.
    bool IsAbandoning() const { return abandon.load(); }
    // The window that gets WM_SHOW_DONE (null: none). Any thread.
    void SetShowDoneWindow(HWND window) { showDoneWindow.store(window); }

    // The thread body; param: the CViewState (which must outlive the thread).
    int Run(INT_PTR param) override;

    // ---- the channel (engine thread) ----

    // Waits up to timeoutMs for one command, runs it and replies; false when none came.
    bool DispatchCommand(DWORD timeoutMs);
    // Clears both caches (IMAGEMAN_CMD_CLEAR, waiting without limit).
    void ClearCache();

    // ---- page images (CWorkerThreadImages.cpp; the view-state lock need not be held) ----

    // Hands the nine load options of the engine's view options to a cache.
    void ApplyLoadOptions(CImageMan& cache, int requireFull);
    // The size the full-size cache's next decode is made for: the canvas when the page
    // will be shown fitted (the decoder may scale it down to that), else the whole picture.
    void SetFullCacheDecodeSize(bool fitted);
    // The decoded image of one page from the full-size cache, at reduced size when it will
    // be shown fitted, or a 100 x 100 preview in `preview` (when given) while a JPEG or
    // JPEG XR decode takes longer than 150 ms. Null when the page gives no image.
    CImageRef GetImage(const CImageRef& preview, int index, const CFileItem& item,
                       int* archiveFormat, int fullSize, int* previewShown, int waitForFull,
                       int* animated);
    // The cache key of a page: MakeCacheKey of its path, and for an archive entry its
    // position, so that entries of the same name are different pages.
    CStringW PageKey(CImageMan& cache, const CFileItem& item);
    // Loads a page into a cache, from a plain file or an archive entry.
    CImageRef LoadIntoCache(CImageMan& cache, const wchar_t* key, const CFileItem& item,
                            int* archiveFormat, int* busy, DWORD timeoutMs, bool skipLookup);
    // A reduced image of the page from the preview cache (decoded when missing unless
    // cacheOnly).
    CImageRef MakeThumbnail(int width, int height, int cacheOnly, const CFileItem& item);
    // Copies a page's thumbnail into request->target: 0 copied, 1 no thumbnail, E_FAIL no
    // such page, no image or no memory for the copy.
    int GetThumbnail(CThumbnailRequest* request);

    // ---- rendering (CWorkerThreadRender.cpp; view-state lock held) ----

    // WORKER_CMD_SHOW_CURRENT: takes the view state's options (SetViewOption), loads the
    // current page(s) and renders the view.
    void ShowCurrent(int fullSize, int waitForFull);
    // Fills currentImage / secondImage and the view state's bAnimated and bPreviewShown;
    // false when the list is empty, the index negative or the first page gives no image.
    // The pages are loaded without the view-state lock (call it without holding it).
    bool LoadCurrentPages(int fullSize, int waitForFull);
    // Makes the view state's display image from currentImage / secondImage.
    void ComposeView(int showMode, int fullSize);
    // Renders one or two pages (first frames) into the target.
    void RenderView(const CImageRef& second, const CImageRef& first, XBitmap& target,
                    int prerender, int showMode, int fullSize);
    // WORKER_CMD_RENDER_SCALED: 0, or E_FAIL.
    int RenderScaled(const wchar_t* bmpPath);

    // ---- services around the current page (CWorkerThreadServices.cpp) ----

    // Takes one posted WM_THUMBNAIL_REQUEST and makes that page's thumbnail, posting
    // WM_THUMBNAIL_READY when there is one. True when the queue was empty or the request was
    // served; false when it was dropped (another message, an index outside the list).
    bool ServeThumbnailRequest();
    // WORKER_CMD_GET_IMAGE: the current page's first frame (full size) copied into target;
    // 0, or E_FAIL (no page, no image, no memory for the copy).
    int CopyCurrentImage(XBitmap* target);
    // WORKER_CMD_COPY_TO_CLIPBOARD: with wholeView the part of the rendered view that holds
    // the page(s); otherwise the frame (clamped) of the current page's full-size image.
    // 0, or E_FAIL.
    int CopyToClipboard(int frameIndex, int wholeView);
    // WORKER_CMD_STORE_FILE: 0 stored, or the question is to be asked (bTargetExists set);
    // 1 source and target are the same file; E_FAIL failed.
    int StoreFile(CStoreFileRequest* request);
    // WORKER_CMD_OPEN_EXTERNAL: starts the program with the page's file (an archive entry
    // through a copy in the temporary folder) and does not wait; 0, or E_FAIL.
    int OpenInExternalProgram(const wchar_t* program);

    // ---- the start page and idle steps (CWorkerThreadPrefetch.cpp) ----

    // The path the program was started with (a folder, an image file or an archive; empty
    // for none). As soon as the engine runs, before its first command, it finds the page the
    // window will show first the way the window's open does (for an archive by listing it
    // with the engine's own archive manager, which the show then uses) and starts its decode
    // in the full-size cache without waiting for it, so that the decode goes on while the
    // window and its skin are made; the show finds the page in the cache. The view options
    // the owner put into the view state before Start steer it (the canvas size may be an
    // estimate no smaller than the real one). Nothing is asked: an archive that needs a
    // password, or any failure, leaves the page to the window's open. Caller: the owner,
    // before Start.
    void SetStartPath(const wchar_t* path) { startPath = path ? path : L""; }
    // Loads the start page (above). Engine thread, at its start.
    void LoadStartPage();

    // One idle step of loading; true when it did its work or has nothing it may do.
    bool Prefetch();
    // Whether the page needs no prefetch.
    bool IsPageCached(int index);
    // Loads page current + distance into the full-size cache.
    bool PrefetchPage(int current, int distance);
    // Renders the view of the next page into renderedView.
    void PrerenderNextPages();

    // ---- state ----

    CImageRef currentImage;    // the current page's image (a cache entry, a preview, the
                               // background or a placeholder)
    CImageRef secondImage;     // the following page of a two-page view; null otherwise
    CImageRef backgroundImage; // shown while the list is empty
    CRenderedView renderedView;
    CViewState* viewState;     // the shared record: the start parameter
    CImageMan fullCache;
    CImageMan previewCache;    // isPreview
    CImageRef previewImage1;   // one bitmap: a preview of the current page is copied into it
    CImageRef previewImage2;   // the same for the second page of a two-page view
    int bQuit;
    std::atomic<bool> abandon; // AbandonWork; the archive manager's stop flag
    std::atomic<HWND> showDoneWindow; // SetShowDoneWindow
    CViewOption viewOption;    // the engine's copy, taken on WORKER_CMD_SET_VIEW_OPTION
    CArchiveManager archiveManager;
    CMemVorOutStrea extractStream;
    CStringW extractedPath;    // the page whose whole entry extractStream holds; empty
                               // while it holds none (a failed or partial extraction)
    CStringW password;
    int bFastBrowse;           // pages are shown as previews because decodes were slow
    CStringW lastPath1;        // the two pages last asked of the full-size cache, older first
    CStringW lastPath2;
    CStringW startPath;        // SetStartPath; emptied when the engine has taken it

private:
    void Init();
    // The current item copied, and its index; false when there is none. Lock held.
    bool CurrentItem(CFileItem* item, int* index);
    // The page's image at full size, waited for.
    CImageRef GetFullImage(int index, const CFileItem& item, int* archiveFormat);
    // The archive entry extracted anew into extractStream (the full-size cache emptied
    // first) with its decoded image; null when it gives no image or its bytes are not all
    // in the stream.
    CImageRef ExtractCurrentEntry(int index, const CFileItem& item, int* archiveFormat);
    void SetBackground(const wchar_t* path, INT_PTR colour);
    void SetViewOption();
    // Replies to the command in the channel.
    void Serve();
};

// One page the idle steps may load: its index and its signed distance from the current page.
struct CPrefetchCandidate
{
    int index;
    int distance;
};

// The order in which the idle steps load the pages around `current` of a list of `count`
// pages: +1, +2, +3, -1, +4, +5, +6, -2 and so on up to +99 and -33, pages outside the list
// left out. Replaces the contents of order. Throws when memory runs out.
void MakePrefetchOrder(int current, int count, std::vector<CPrefetchCandidate>& order);

// Whether loading order[chosen] may make the full-size cache free the page at evictIndex
// (the entry it would free first; -1 for a page not in the list): never the current page,
// nor a page that stands at or before the chosen one in the order.
bool MayEvictForPrefetch(const std::vector<CPrefetchCandidate>& order, size_t chosen,
                         int current, int evictIndex);

// Whether the extension of the file name (from its last ".", lower-cased) contains ".jpg",
// ".jpeg", ".jpe", ".hdp", ".jxr" or ".wmp": the formats that decode quickly at reduced size.
bool IsScalableDecodeExtension(const wchar_t* fileName);
// A show mode that fits the page (or two) into the canvas, so that it may be decoded smaller.
bool IsFittedMode(int mode);
