// The image cache's engine side: construction, the command loop, lookups, load requests,
// eviction and the cache key. The decode and the steps after it are in CImageManLoad.cpp.
#include "engine/CImageMan.h"

#include <memory>
#include <new>

#include "engine/CSettings.h"
#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"
#include "foundation/XTrace.h"
#include "image/XBitmapFileStream.h"
#include "image/XBitmapMemoryStream.h"
#include "image/XBitmapPool.h"
#include "image/XCmykConverter.h"

namespace {

const int64_t kMiB = 1024 * 1024;

bool SameText(const CStringW& a, const wchar_t* b)
{
    return a == (b ? b : L"");
}

// Opens a page for reading: shared reading first; a path that is not found is retried with
// the "\\?\" prefix and a file another program holds with other share modes, as
// OpenFileForRead does. INVALID_HANDLE_VALUE when every try fails.
HANDLE OpenPageFile(const wchar_t* path)
{
    if (!path || !*path)
        return INVALID_HANDLE_VALUE;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        return h;
    const DWORD err = GetLastError();
    if (err != ERROR_PATH_NOT_FOUND && err != ERROR_SHARING_VIOLATION &&
        err != ERROR_LOCK_VIOLATION)
        return INVALID_HANDLE_VALUE;
    return OpenFileForRead(path, FILE_ATTRIBUTE_NORMAL);
}

} // namespace

CImageLoadRequest::~CImageLoadRequest()
{
    delete stream;
}

CImageMan::CImageMan()
    : ringIndex(0), cmykConverter(nullptr), useReducedSize(0), reducedWidth(0), reducedHeight(0),
      cachedBytes(0), quit(0), isPreview(0)
{
    cmykConverter = new (std::nothrow) XCmykConverter();
    if (cmykConverter) // the transform is made by the first CMYK image
        cmykConverter->CreateOnFirstUse(GetAppFolder() + L"data\\cmyk.icc");
    if (checkerTile.Create(32, 32, 24)) {
        checkerTile.Fill(RGB(255, 255, 255));
        const RECT topLeft = {0, 0, 16, 16};
        const RECT bottomRight = {16, 16, 32, 32};
        checkerTile.FillRect(&topLeft, RGB(200, 200, 200));
        checkerTile.FillRect(&bottomRight, RGB(200, 200, 200));
    }
    LoadMonitorProfile();
}

CImageMan::~CImageMan()
{
    // The buckets must outlive the thread: stop it before any member goes.
    Stop();
    delete cmykConverter;
}

void CImageMan::Stop()
{
    InterlockedExchange(&quit, 1);
    Join();
}

int CImageMan::Run(INT_PTR)
{
    for (;;) {
        if (DispatchCommand(1)) {
            while (DispatchCommand(0)) {
            }
        }
        if (quit)
            return 0;
    }
}

bool CImageMan::DispatchCommand(DWORD timeoutMs)
{
    if (!WaitCommand(timeoutMs))
        return false;
    bool handled = true;
    switch (m_nCommand) {
    case IMAGEMAN_CMD_LOAD: {
        // Ours from now on, also when the sender has stopped waiting.
        std::unique_ptr<CImageLoadRequest> request(
            static_cast<CImageLoadRequest*>(m_pCommandData));
        if (request) {
            {
                XAutoLock hold(lock);
                runningPath = request->path;
                runningKey = request->key;
            }
            LoadImage(request.get());
            XAutoLock hold(lock);
            runningPath.Empty();
            runningKey.Empty();
        }
        break;
    }
    case IMAGEMAN_CMD_QUIT:
        InterlockedExchange(&quit, 1);
        handled = false;
        break;
    case IMAGEMAN_CMD_DROP_REDUCED:
        DropReduced();
        break;
    case IMAGEMAN_CMD_CLEAR:
        ClearAll();
        break;
    default:
        break;
    }
    Reply(0);
    return handled;
}

// ---- lookups ----

CImageRef CImageMan::FindBucket(const wchar_t* path, const wchar_t* key, CBucketInfo* info)
{
    XAutoLock hold(lock);
    for (CImageBucket& b : buckets) {
        if (!b.image || b.image->GetFrameCount() == 0)
            continue;
        if (!SameText(b.path, path) || !SameText(b.key, key))
            continue;
        const XBitmap* first = b.image->frames[0].bitmap;
        if (first && first->reduced && options.requireFullSize)
            continue;
        if (info)
            info->CopyFrom(b.info);
        return b.image; // the caller's reference, taken under the lock
    }
    return CImageRef();
}

bool CImageMan::IsCached(const wchar_t* path, const wchar_t* key)
{
    return static_cast<bool>(FindBucket(path, key, nullptr));
}

bool CImageMan::GetBucketInfo(const wchar_t* path, const wchar_t* key, CBucketInfo* info)
{
    XAutoLock hold(lock);
    for (CImageBucket& b : buckets) {
        if (b.image && SameText(b.path, path) && SameText(b.key, key)) {
            if (info)
                info->CopyFrom(b.info);
            return true;
        }
    }
    return false;
}

bool CImageMan::RemoveBucketByKey(const wchar_t* path, const wchar_t* key)
{
    CImageRef freed; // released after the lock is left
    XAutoLock hold(lock);
    for (int i = 0; i < IMAGEMAN_BUCKET_COUNT; i++) {
        CImageBucket& b = buckets[i];
        if (b.image && SameText(b.path, path) && SameText(b.key, key)) {
            TakeSlot(i, &freed);
            return true;
        }
    }
    return false;
}

bool CImageMan::FindEvictable(CStringW* path, CStringW* key)
{
    XAutoLock hold(lock);
    int order[IMAGEMAN_BUCKET_COUNT];
    const int count = EvictionOrder(order);
    for (int i = 0; i < count; i++) {
        const CImageBucket& b = buckets[order[i]];
        if (b.image && b.image->GetFrameCount() > 0) {
            if (path)
                *path = b.path;
            if (key)
                *key = b.key;
            return true;
        }
    }
    return false;
}

int CImageMan::LimitMegabytes() const
{
    if (!g_settings.bCacheImage)
        return 0;
    return isPreview ? IMAGEMAN_PREVIEW_LIMIT_MB : g_settings.nCacheMemorySizeMB;
}

int64_t CImageMan::PooledBytes() const
{
    // The pool is shared by the process; the full-size cache, whose evictions fill it,
    // counts it once.
    return isPreview ? 0 : XBitmapPool::Instance().GetPooledBytes();
}

bool CImageMan::IsOverLimitLocked() const
{
    return (cachedBytes + PooledBytes()) / kMiB > LimitMegabytes();
}

bool CImageMan::ImagesOverLimit()
{
    XAutoLock hold(lock);
    return cachedBytes / kMiB > LimitMegabytes();
}

bool CImageMan::IsOverLimit()
{
    XAutoLock hold(lock);
    return IsOverLimitLocked();
}

bool CImageMan::HasRoomFor(int64_t bytes)
{
    XAutoLock hold(lock);
    return cachedBytes + bytes <= int64_t(LimitMegabytes()) * kMiB;
}

void CImageMan::SetLoadOptions(const CImageLoadOptions& value)
{
    XAutoLock hold(lock);
    options = value;
}

CImageLoadOptions CImageMan::GetLoadOptions()
{
    XAutoLock hold(lock);
    return options;
}

// ---- loads ----

CImageRef CImageMan::LoadFromFile(const wchar_t* path, const wchar_t* key,
                                  const wchar_t* fileToOpen, DWORD timeoutMs, int* busy,
                                  bool skipLookup)
{
    if (!skipLookup) {
        CImageRef hit = FindBucket(path, key, nullptr);
        if (hit)
            return hit;
    }
    const HANDLE file = OpenPageFile(fileToOpen);
    if (file == INVALID_HANDLE_VALUE)
        return CImageRef();
    XBitmapFileStream* stream = new (std::nothrow) XBitmapFileStream();
    if (!stream) {
        CloseHandle(file);
        return CImageRef();
    }
    stream->handle = file;
    stream->ownsHandle = true; // the stream closes it, also when it cannot be used
    if (!stream->buffer) {
        delete stream;
        return CImageRef();
    }
    return RequestLoad(stream, path, key, timeoutMs, busy, !skipLookup);
}

CImageRef CImageMan::LoadFromMemory(const wchar_t* path, const wchar_t* key, const void* data,
                                    int size, DWORD timeoutMs, int* busy, bool skipLookup)
{
    if (!skipLookup) {
        CImageRef hit = FindBucket(path, key, nullptr);
        if (hit)
            return hit;
    }
    if (size < 0 || (size > 0 && !data))
        size = 0;
    std::shared_ptr<BYTE> copy;
    try {
        copy.reset(new BYTE[static_cast<size_t>(size) + 1], std::default_delete<BYTE[]>());
    } catch (const std::bad_alloc&) {
        return CImageRef();
    }
    if (size > 0)
        memcpy(copy.get(), data, static_cast<size_t>(size));
    return LoadFromSharedMemory(path, key, std::move(copy), size, timeoutMs, busy, true);
}

namespace {

// A memory stream over a shared block, holding it for as long as the stream lives. The
// decoders only read it.
class XSharedBlockStream final : public XBitmapMemoryStream
{
public:
    XSharedBlockStream(std::shared_ptr<const BYTE> block, int size)
        : XBitmapMemoryStream(const_cast<BYTE*>(block.get()), size, false), held(std::move(block))
    {
    }

private:
    std::shared_ptr<const BYTE> held;
};

} // namespace

CImageRef CImageMan::LoadFromSharedMemory(const wchar_t* path, const wchar_t* key,
                                          std::shared_ptr<const BYTE> data, int size,
                                          DWORD timeoutMs, int* busy, bool skipLookup)
{
    if (!skipLookup) {
        CImageRef hit = FindBucket(path, key, nullptr);
        if (hit)
            return hit;
    }
    if (size < 0 || !data)
        size = 0;
    XBitmapMemoryStream* stream = nullptr;
    try {
        stream = new XSharedBlockStream(std::move(data), size);
    } catch (const std::bad_alloc&) {
        return CImageRef();
    }
    return RequestLoad(stream, path, key, timeoutMs, busy, !skipLookup);
}

CImageRef CImageMan::LoadByPath(const wchar_t* path, const wchar_t* key)
{
    CImageRef hit = FindBucket(path, key, nullptr);
    if (hit)
        return hit;
    return RequestLoad(nullptr, path, key, INFINITE, nullptr, false);
}

CImageMan::RunningLoad CImageMan::WaitForRunningLoad(const wchar_t* path, const wchar_t* key,
                                                     DWORD timeoutMs)
{
    {
        XAutoLock hold(lock);
        if (runningPath.IsEmpty() || runningPath.Compare(path) != 0 ||
            runningKey.Compare(key) != 0)
            return LOAD_NONE;
    }
    runningLoadWaits++;
    // The load is answered (the channel idle again) only after it has stored its image.
    return WaitForSingleObject(m_hReadyEvent, timeoutMs) == WAIT_OBJECT_0 ? LOAD_ENDED
                                                                           : LOAD_RUNNING;
}

CImageRef CImageMan::RequestLoad(XBitmapStream* stream, const wchar_t* path, const wchar_t* key,
                                 DWORD timeoutMs, int* busy, bool reuseStored)
{
    std::unique_ptr<XBitmapStream> ownedStream(stream);
    if (!IsReady()) {
        if (busy)
            *busy = 1;
        return CImageRef();
    }
    std::unique_ptr<CImageLoadRequest> request(new (std::nothrow) CImageLoadRequest());
    if (!request)
        return CImageRef();
    request->stream = ownedStream.release();
    request->path = path ? path : L"";
    request->key = key ? key : L"";
    request->options = GetLoadOptions();
    request->useReducedSize = useReducedSize;
    request->reducedWidth = reducedWidth;
    request->reducedHeight = reducedHeight;
    request->reuseStored = reuseStored ? 1 : 0;
    request->settingExifRotation = g_settings.bExifRotation;
    request->settingApplyIcc = g_settings.bApplyICC;
    request->settingApplyMonitorIcc = g_settings.bApplyMonitorICC;
    request->settingReadRawThumbnail = g_settings.bReadThumbnailWhenLoadRaw;

    int status = SEND_NOT_RUNNING;
    const int result = SendCommand(IMAGEMAN_CMD_LOAD, request.get(), 0, timeoutMs, &status);
    if (result < 0) {
        if (status == SEND_BUSY) {
            // Not handed over: the request and its stream go here.
            if (busy)
                *busy = 1;
            return CImageRef();
        }
        if (status == SEND_TIMED_OUT) {
            // The load goes on and frees the request; a later lookup finds its image.
            request.release();
            XTrace(L"@@b\uC774\uBBF8\uC9C0 \uB85C\uB4DC \uD0C0\uC784\uC544\uC6C3"); // 이미지 로드 타임아웃
            if (busy)
                *busy = 1;
            return CImageRef();
        }
        // No thread took it (none runs): the request is still ours.
    } else {
        request.release(); // freed by the thread before it answered
    }
    CImageRef image = FindBucket(path, key, nullptr);
    if (!image)
        XTrace(L"FindBucket fail - %s", path ? path : L"");
    return image;
}

// ---- eviction ----

void CImageMan::TakeSlot(int slot, CImageRef* out)
{
    CImageBucket& b = buckets[slot];
    b.path.Empty();
    b.key.Empty();
    cachedBytes -= b.frameBytes;
    b.frameBytes = 0;
    *out = static_cast<CImageRef&&>(b.image);
}

int CImageMan::EvictionOrder(int* order)
{
    // From the oldest slot (the next to be overwritten) on; the newest load, just before
    // ringIndex, is spared except when ringIndex is 0.
    int count = 0;
    for (int i = ringIndex; i < IMAGEMAN_BUCKET_COUNT; i++)
        order[count++] = i;
    for (int i = 0; i <= ringIndex - 2; i++)
        order[count++] = i;
    return count;
}

bool CImageMan::RemoveBucket(int slot)
{
    if (slot < 0 || slot >= IMAGEMAN_BUCKET_COUNT)
        return false;
    CImageRef freed;
    int64_t bytes = 0;
    int64_t after = 0;
    {
        XAutoLock hold(lock);
        CImageBucket& b = buckets[slot];
        if (!b.image || b.image->GetFrameCount() == 0)
            return false;
        bytes = b.frameBytes;
        TakeSlot(slot, &freed);
        after = cachedBytes;
    }
    if (bytes != 0)
        XTrace(L"@@<RemoveBucket:%d, %dMB(-%dMB)", slot, static_cast<int>(after / kMiB),
               static_cast<int>(bytes / kMiB));
    return true;
}

bool CImageMan::FreeCache()
{
    XTrace(L"@@bFreeCache-----------");
    // First the pixel blocks the pool kept since the last run (the decode that followed it
    // did not take them): they hold memory and no page.
    if (PooledBytes() > 0) {
        XBitmapPool::Instance().Empty();
        if (!IsOverLimit())
            return true;
    }
    int order[IMAGEMAN_BUCKET_COUNT];
    int count = 0;
    {
        XAutoLock hold(lock);
        count = EvictionOrder(order);
    }
    // Then the oldest images until the images alone fit: the blocks they give to the pool
    // are left for the coming decode, and a later run counts what it did not take.
    for (int i = 0; i < count; i++) {
        RemoveBucket(order[i]);
        if (!ImagesOverLimit())
            return true;
    }
    return false;
}

bool CImageMan::MakeRoomFor(int64_t bytes)
{
    const int64_t limit = int64_t(LimitMegabytes()) * kMiB;
    auto imagesFit = [&] {
        XAutoLock hold(lock);
        return cachedBytes + bytes <= limit;
    };
    bool fits = imagesFit();
    if (!fits) {
        int order[IMAGEMAN_BUCKET_COUNT];
        int count = 0;
        {
            XAutoLock hold(lock);
            count = EvictionOrder(order);
        }
        for (int i = 0; i < count && !fits; i++) {
            RemoveBucket(order[i]);
            fits = imagesFit();
        }
    }
    // The blocks of the images freed here (and of the slot the store replaces) wait in
    // the pool: the decode that could have taken them is done.
    bool emptyPool = false;
    if (PooledBytes() > 0) {
        XAutoLock hold(lock);
        emptyPool = cachedBytes + PooledBytes() + bytes > limit;
    }
    if (emptyPool)
        XBitmapPool::Instance().Empty();
    return fits;
}

void CImageMan::DropReduced()
{
    CImageRef freed[IMAGEMAN_BUCKET_COUNT];
    XAutoLock hold(lock);
    for (int i = 0; i < IMAGEMAN_BUCKET_COUNT; i++) {
        const CImageBucket& b = buckets[i];
        if (b.image && b.image->GetFrameCount() > 0 && b.image->frames[0].bitmap &&
            b.image->frames[0].bitmap->reduced)
            TakeSlot(i, &freed[i]);
    }
}

void CImageMan::ClearAll()
{
    CImageRef freed[IMAGEMAN_BUCKET_COUNT];
    XAutoLock hold(lock);
    for (int i = 0; i < IMAGEMAN_BUCKET_COUNT; i++)
        TakeSlot(i, &freed[i]);
}

// ---- the key ----

CStringW MakeCacheKey(CImageMan& cache, const wchar_t* filePath, const wchar_t* password)
{
    DWORD size = 0;
    FILETIME written = {};
    {
        XAutoFileHandle file(OpenFileForRead(filePath, FILE_ATTRIBUTE_NORMAL));
        if (file.IsValid()) {
            size = GetFileSize(file.Get(), nullptr);
            GetFileTime(file.Get(), nullptr, nullptr, &written);
        }
    }
    CStringW key;
    XAutoLock hold(cache.lock);
    const CImageLoadOptions& o = cache.options;
    key.Format(L"%s,%d,%u%u,%d,%d,%d,%d,%d,%d,%d,%d", password ? password : L"",
               static_cast<int>(size), static_cast<unsigned>(written.dwHighDateTime),
               static_cast<unsigned>(written.dwLowDateTime), o.exifRotation, o.rotation,
               o.negative, o.gamma, o.flip, o.mirror, o.gifTransOption, o.imageTransOption);
    return key;
}
