// CImageMan: an image cache with its own decoding thread.
//
// The engine thread owns two: the full-size cache and the preview cache (isPreview), which
// decodes reduced images (EXIF thumbnails and embedded previews where a file has them)
// within a fixed 100 MiB. A cache keeps up to 200 decoded pages in buckets used as a ring,
// within a memory limit in whole MiB. Its thread takes numbered commands through the XThread
// channel: it decodes a page on request, applies in this order the EXIF orientation, the
// monitor colour profile, the flattening of transparency (every cached frame has 32 bits per
// pixel), the rotation (every frame), then negative, gamma, flip and mirror (first frame),
// and stores the result with its facts (CBucketInfo) in the next slot of the ring. A file
// that cannot be decoded, and a load without a source, is cached as a 640 x 480 placeholder
// that shows the page path.
//
// Keys: a page is found by its path and its key (MakeCacheKey) together, both compared
// exactly. The key holds the archive password, the file's size and last-write time and the
// eight load options that change the pixels (not requireFullSize, not the reduced-size
// request, not the colour settings or the monitor profile), so a changed file, password or
// option makes an old bucket unreachable until the ring or eviction reaches it. The key
// holds the password: never trace or show it.
//
// Ownership (the contract the engine relies on):
// - Every image a lookup or load returns is a CImageRef (CSharedImage.h): one reference of
//   the caller's, released when the caller lets go. The cache releases its own reference
//   when it evicts, replaces or clears a slot; an image the engine still holds lives on
//   until the engine releases it. So `currentImage` and the pre-rendered view's sources stay
//   valid while a load that timed out still runs on the cache thread and frees slots.
// - The cache never changes an image once it is stored; holders only read it.
// - The memory limit counts the images in the slots and, for the full-size cache, the blocks
//   the bitmap pool keeps; an evicted image that the engine still holds is not counted (the
//   engine holds few: its current pages and its rendered view). Eviction first gives the
//   pool's blocks back, then frees the oldest images until the images alone fit; the blocks
//   those images leave in the pool serve the decode that follows, and the next eviction
//   gives back what it did not take.
// - Each load works on copies taken when it was asked for (CImageLoadRequest): the nine load
//   options, the reduced-size request and the settings that steer the decode. New options
//   the engine writes while a timed-out load runs on do not reach it.
//
// Threads and locks:
// - The engine thread calls every public operation; the commands run on the cache thread.
//   The two caches decode in parallel, each one image at a time.
// - `lock` guards the buckets, ringIndex, cachedBytes and the load options. Lock order: the
//   engine may hold the view-state lock when it calls in here (the cache lock is taken
//   second); the cache thread never takes the view-state lock, and no operation here calls
//   out while it holds `lock`. The decode itself runs without the lock.
// - useReducedSize, reducedWidth and reducedHeight are written and read by the engine thread
//   only (a request copies them), so they need no lock. isPreview is set once, right after
//   the thread starts and before the first load.
// - Shutdown: Stop (or the destructor) sets `quit` and waits for the thread; a load in
//   progress finishes first.
//
// Giving a load up: with a stop flag set (SetStopFlag), a decode that reports progress (PNG,
// JPEG) ends at its next report once the flag is raised. Such a load stores nothing: no
// bucket, no placeholder, so the page is decoded again when it is next asked for. A caller
// that waited for it finds no image.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "atl/XAtl.h"
#include "engine/CBucketInfo.h"
#include "engine/CSharedImage.h"
#include "foundation/XStream.h"
#include "foundation/XThread.h"
#include "image/XBitmap.h"
#include "image/XColorTransform.h"

class XBitmapStream;
class XCmykConverter;

// Command numbers of a cache thread. Each is answered with 0; any other number is
// acknowledged with 0 and does nothing.
enum ImageManCommand
{
    IMAGEMAN_CMD_LOAD = 1,         // data: CImageLoadRequest*, owned by the thread once taken
    IMAGEMAN_CMD_QUIT = 2,         // sets quit
    IMAGEMAN_CMD_DROP_REDUCED = 3, // empties every slot whose first frame is reduced
    IMAGEMAN_CMD_CLEAR = 4,        // empties every slot
};

constexpr int IMAGEMAN_BUCKET_COUNT = 200;
constexpr int IMAGEMAN_PREVIEW_LIMIT_MB = 100; // the preview cache's fixed limit
constexpr int IMAGEMAN_PLACEHOLDER_WIDTH = 640;
constexpr int IMAGEMAN_PLACEHOLDER_HEIGHT = 480;

// The nine load options, in the order the engine fills them from its view options
// (CWorkerThread::ApplyLoadOptions). All but requireFullSize are in the cache key.
struct CImageLoadOptions
{
    int exifRotation = 0;     // apply the EXIF orientation
    int negative = 0;         // invert the first frame
    int gamma = 0;            // gamma-correct the first frame
    int flip = 0;             // flip the first frame vertically
    int mirror = 0;           // mirror the first frame horizontally
    int requireFullSize = 0;  // lookups skip reduced images
    int gifTransOption = 0;   // transparency of GIF images: 0 colour key, 1 white, 2 checker
    int imageTransOption = 2; // transparency of other images, the same values
    int rotation = 0;         // every frame: 1 quarter turn left, 2 right, 3 half turn
};

// One load, handed to the cache thread as the data of IMAGEMAN_CMD_LOAD. Owns its stream.
// The copies below are taken on the engine thread when the load is asked for.
struct CImageLoadRequest
{
    CImageLoadRequest() = default;
    // Deletes the stream.
    ~CImageLoadRequest();
    CImageLoadRequest(const CImageLoadRequest&) = delete;
    CImageLoadRequest& operator=(const CImageLoadRequest&) = delete;

    XBitmapStream* stream = nullptr; // null: the load yields the placeholder
    CStringW path;                   // the page path
    CStringW key;                    // its cache key
    CImageLoadOptions options;
    int useReducedSize = 0;
    int reducedWidth = 0;
    int reducedHeight = 0;
    int isPreview = 0;
    // The sender looked the page up and did not find it: an image of the page that an
    // earlier load (one that ran on after its sender's time-out) stored since then is taken
    // instead of a second decode, when it serves this request.
    int reuseStored = 0;
    // The settings that steer the decode, as they stood.
    int settingExifRotation = 0;       // bExifRotation
    int settingApplyIcc = 0;           // bApplyICC
    int settingApplyMonitorIcc = 0;    // bApplyMonitorICC
    int settingReadRawThumbnail = 0;   // bReadThumbnailWhenLoadRaw
};

// One slot of the ring. A free slot holds no image and an empty path and key; its info is
// left as it was until the slot is filled again.
struct CImageBucket
{
    CImageRef image;        // the cache's reference; null when the slot is free
    CStringW path;          // the page path (an archive entry: archive path, "|", entry)
    CStringW key;           // the cache key
    CBucketInfo info;       // the facts kept with the image
    int64_t frameBytes = 0; // height x stride summed over the image's frames
};

class CImageMan : public XThread
{
public:
    // Builds the buckets, the checker tile and the CMYK converter from "data\cmyk.icc" in the
    // program's folder, and reads the monitor profile. The thread is started by the owner
    // (XThread::Start).
    CImageMan();
    // Stops the thread (a running load finishes first), then frees every image the cache
    // still holds (images the engine holds live on until it releases them).
    ~CImageMan() override;

    // Sets quit and waits for the thread to end. Caller: the owner.
    void Stop();
    // The flag whose raising gives up the decode under way (null: none). Set by the owner
    // before the thread starts; the flag must outlive the thread. Read on the cache thread.
    void SetStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

    // ---- engine thread: lookups ----

    // The first slot, from 0 to 199, with this path and key whose image has frames and whose
    // first frame is not reduced while requireFullSize is set; copies its info out when info
    // is given. Null when no slot qualifies.
    CImageRef FindBucket(const wchar_t* path, const wchar_t* key, CBucketInfo* info);
    // FindBucket without the info, as a bool.
    bool IsCached(const wchar_t* path, const wchar_t* key);
    // Copies the info of the first slot with this path and key, whatever its image holds.
    bool GetBucketInfo(const wchar_t* path, const wchar_t* key, CBucketInfo* info);
    // Empties the first slot with this path and key; false when there is none.
    bool RemoveBucketByKey(const wchar_t* path, const wchar_t* key);
    // The slot the next eviction would free first (in FreeCache's order, the first that holds
    // an image): its path and key. False when the cache holds nothing it would free.
    bool FindEvictable(CStringW* path, CStringW* key);
    // Whether the cached bytes in whole MiB exceed the limit: 0 with bCacheImage off, else
    // 100 for the preview cache and nCacheMemorySizeMB for the full-size cache. The
    // full-size cache also counts the pixel blocks that the bitmap pool keeps for reuse
    // (XBitmapPool): freed image memory the process still holds.
    bool IsOverLimit();
    // Whether an image of `bytes` more still fits the limit beside the cached images (the
    // pool's blocks are given back before a store anyway): a load that does not fit frees
    // the oldest images to make room.
    bool HasRoomFor(int64_t bytes);

    // ---- engine thread: options ----

    // Stores the nine load options together (under the lock); a load takes a copy when it is
    // asked for.
    void SetLoadOptions(const CImageLoadOptions& value);
    CImageLoadOptions GetLoadOptions();

    // ---- engine thread: loads ----
    // timeoutMs: INFINITE waits for the load; otherwise a load that has not finished in time
    // returns null with *busy 1 and goes on in the background (a later lookup finds it). A
    // thread still busy with an earlier load also returns null with *busy 1. busy may be null.

    // Looks up first (unless skipLookup); otherwise opens fileToOpen (the page itself for a
    // plain file) and decodes it as the page path. Null, nothing asked, when the file does
    // not open.
    CImageRef LoadFromFile(const wchar_t* path, const wchar_t* key, const wchar_t* fileToOpen,
                           DWORD timeoutMs, int* busy, bool skipLookup);
    // The same for a copy of size bytes in memory.
    CImageRef LoadFromMemory(const wchar_t* path, const wchar_t* key, const void* data, int size,
                             DWORD timeoutMs, int* busy, bool skipLookup);
    // The same for the first size bytes of a block shared with its writer (an archive entry
    // extracted into memory, CMemVorOutStrea::Share): decoded where it is, not copied; the
    // load holds the block until it has ended, also when it runs on after a time-out.
    CImageRef LoadFromSharedMemory(const wchar_t* path, const wchar_t* key,
                                   std::shared_ptr<const BYTE> data, int size, DWORD timeoutMs,
                                   int* busy, bool skipLookup);
    // A load without a source: the page's placeholder (after a lookup), waiting for it.
    CImageRef LoadByPath(const wchar_t* path, const wchar_t* key);
    // Whether the thread is decoding this page (path and key) now, for a sender that would
    // otherwise read its source again only to be told it is busy: waits up to timeoutMs for
    // that load to end. LOAD_NONE: no load of it runs; LOAD_ENDED: it ended meanwhile (a
    // lookup finds its image unless it was given up); LOAD_RUNNING: it still runs.
    enum RunningLoad
    {
        LOAD_NONE,
        LOAD_ENDED,
        LOAD_RUNNING,
    };
    RunningLoad WaitForRunningLoad(const wchar_t* path, const wchar_t* key, DWORD timeoutMs);

    // Appends the 640 x 480, 24-bit placeholder of a page that yields no image: white, both
    // diagonals, the path drawn in the middle (shortened with an ellipsis). Adds nothing when
    // memory runs out. Any thread (it draws into a bitmap of its own).
    static void MakePlaceholder(XAnimBitmap* image, const wchar_t* path);

    // ---- state (see the lock rules above) ----

    CImageBucket buckets[IMAGEMAN_BUCKET_COUNT];
    int ringIndex;       // the slot the next finished load is stored into
    XBitmap checkerTile; // 32 x 32, 24 bpp: white with grey (200) squares top left and bottom right
    XCmykConverter* cmykConverter; // owned; its transform made by the first CMYK image
    int useReducedSize;  // the next load asks for a decode of at least reducedWidth x reducedHeight
    int reducedWidth;
    int reducedHeight;
    int64_t cachedBytes; // frameBytes summed over the slots
    volatile LONG quit;  // ends the thread's loop
    XCriticalSection lock;
    CImageLoadOptions options;
    XByteBuffer monitorProfile;           // the monitor's ICC profile file; empty when none
    XColorTransform monitorTransform24;   // sRGB -> monitor, made on first use (cache thread)
    XColorTransform monitorTransform32;
    int isPreview; // the preview cache; set by the engine right after it starts the thread
    const std::atomic<bool>* stopFlag = nullptr; // SetStopFlag
    CStringW runningPath; // the page the thread decodes now (under `lock`); empty between loads
    CStringW runningKey;
    std::atomic<int> runningLoadWaits{0}; // WaitForRunningLoad calls that found their page

protected:
    int Run(INT_PTR param) override;

private:
    // Waits up to timeoutMs for a command and runs it; false when none came and after
    // IMAGEMAN_CMD_QUIT.
    bool DispatchCommand(DWORD timeoutMs);
    // Hands one load to the thread (RequestLoad in the header's terms); takes the stream.
    CImageRef RequestLoad(XBitmapStream* stream, const wchar_t* path, const wchar_t* key,
                          DWORD timeoutMs, int* busy, bool reuseStored);

    // ---- cache thread (CImageManLoad.cpp) ----
    void LoadImage(CImageLoadRequest* request);
    // Whether a slot already holds the request's page (path and key) in a form that serves
    // it: full size, or reduced and still larger than the reduced size asked for.
    bool IsStoredFor(const CImageLoadRequest& request);
    void FlattenTransparency(XAnimBitmap* image, const CImageLoadOptions& opts);
    void ApplyMonitorProfile(XBitmap* frame);
    void BuildMonitorTransform();
    void LoadMonitorProfile();

    // ---- eviction (cache thread, also used by the engine's removals) ----
    // Empties the bitmap pool (full-size cache), then runs RemoveBucket from the oldest slot
    // on until the images fit the limit; false when the order is used up first.
    bool FreeCache();
    // Before a decoded image of `bytes` is stored: runs RemoveBucket in FreeCache's order
    // until the images and `bytes` fit the limit, then empties the bitmap pool (full-size
    // cache) when the images, the pool and `bytes` together would not, so that storing it
    // never takes the cache past its limit. False when the order is used up first (the
    // image is stored all the same).
    bool MakeRoomFor(int64_t bytes);
    // Empties one filled slot; false for a slot number of 200 or more or a free slot.
    bool RemoveBucket(int slot);
    void DropReduced();
    void ClearAll();
    // Under `lock`: empties the slot and hands its image reference to `out`, so that the
    // image is freed after the lock is left.
    void TakeSlot(int slot, CImageRef* out);
    // Under `lock`: the slot order of FreeCache for the current ringIndex (count entries).
    int EvictionOrder(int* order);
    bool IsOverLimitLocked() const;
    // cachedBytes alone over the limit, without the pool's blocks.
    bool ImagesOverLimit();
    // The bytes of the bitmap pool that count in this cache's budget: all of them for the
    // full-size cache, none for the preview cache. Takes the pool's lock (after `lock`
    // when that is held; the pool calls nothing back).
    int64_t PooledBytes() const;
    int LimitMegabytes() const;
};

// The cache key of a page: "%s,%d,%u%u,%d,%d,%d,%d,%d,%d,%d,%d" of the password, the file's
// size (low 32 bits) and the high and low halves of its last-write time (0 when filePath
// does not open as a file, as for an archive entry), then the options exifRotation,
// rotation, negative, gamma, flip, mirror, gifTransOption and imageTransOption. Engine
// thread.
CStringW MakeCacheKey(CImageMan& cache, const wchar_t* filePath, const wchar_t* password);

// The frame budget of a page's decode: 0.4 of the physical memory (0 when it is unknown: the
// decoders' own default then applies). Any thread.
int64_t LoadFrameBudget();
// The memory one page's load may take: the decode's memory limit under LoadFrameBudget. An
// archive entry larger than this is refused before it is extracted. Any thread.
int64_t LoadMemoryLimit();

// The monitor profile path of a device context (GetICMProfileW); empty when it has none.
CStringW GetMonitorProfilePath(HDC hdc);
