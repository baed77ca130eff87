// The image cache's bookkeeping: keys, the ring, eviction within the budget, the busy and
// timed-out paths of a load, and the images a lookup hands out staying valid while the
// cache thread evicts (also under two threads at once).
#include "engine/CImageMan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "image/XBitmapPool.h"
#include "tests/engine/ImageCacheTestSupport.h"

using namespace cachetest;

namespace {

const int64_t kMiB = 1024 * 1024;

std::wstring PageName(int i)
{
    return L"page" + std::to_wstring(i);
}

uint32_t PageColour(int i)
{
    return 0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFFu);
}

} // namespace

TEST(CImageMan, KeyHoldsPasswordFileFactsAndTheEightOptions)
{
    RunningCache c;
    imagetest::ScratchDir dir;
    const std::wstring file =
        dir.Write(L"a.bmp", imagetest::MakeBmp24(4, 3, [](int, int) { return 0x102030u; }));
    FILETIME written = {};
    DWORD size = 0;
    {
        HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        size = GetFileSize(h, nullptr);
        GetFileTime(h, nullptr, nullptr, &written);
        CloseHandle(h);
    }
    CImageLoadOptions o;
    o.exifRotation = 1;
    o.rotation = 3;
    o.negative = 0;
    o.gamma = 1;
    o.flip = 0;
    o.mirror = 1;
    o.gifTransOption = 0;
    o.imageTransOption = 2;
    o.requireFullSize = 1; // not in the key
    c->SetLoadOptions(o);
    const std::wstring times =
        std::to_wstring(written.dwHighDateTime) + std::to_wstring(written.dwLowDateTime);
    EXPECT_EQ(L"secret," + std::to_wstring(size) + L"," + times + L",1,3,0,1,0,1,0,2",
              std::wstring(MakeCacheKey(c.cache, file.c_str(), L"secret")));
    // An archive entry's path does not open as a file: size 0 and the time text "00".
    EXPECT_EQ(L",0,00,1,3,0,1,0,1,0,2",
              std::wstring(MakeCacheKey(c.cache, (file + L"|dir\\x.jpg").c_str(), nullptr)));
}

TEST(CImageMan, AChangedOptionOrPasswordMissesTheCachedPage)
{
    RunningCache c;
    imagetest::ScratchDir dir;
    const std::wstring file =
        dir.Write(L"a.bmp", imagetest::MakeBmp24(4, 3, [](int, int) { return 0x102030u; }));
    const CStringW key = MakeCacheKey(c.cache, file.c_str(), L"pw");
    ASSERT_TRUE(c->LoadFromFile(file.c_str(), key, file.c_str(), INFINITE, nullptr, false));
    ASSERT_TRUE(c->IsCached(file.c_str(), key));

    const struct
    {
        const char* what;
        std::function<void(CImageLoadOptions&)> change;
    } cases[] = {
        {"exifRotation", [](CImageLoadOptions& o) { o.exifRotation = 1; }},
        {"rotation", [](CImageLoadOptions& o) { o.rotation = 1; }},
        {"negative", [](CImageLoadOptions& o) { o.negative = 1; }},
        {"gamma", [](CImageLoadOptions& o) { o.gamma = 1; }},
        {"flip", [](CImageLoadOptions& o) { o.flip = 1; }},
        {"mirror", [](CImageLoadOptions& o) { o.mirror = 1; }},
        {"gifTransOption", [](CImageLoadOptions& o) { o.gifTransOption = 2; }},
        {"imageTransOption", [](CImageLoadOptions& o) { o.imageTransOption = 1; }},
    };
    for (const auto& c0 : cases) {
        CImageLoadOptions o;
        c0.change(o);
        c->SetLoadOptions(o);
        const CStringW changed = MakeCacheKey(c.cache, file.c_str(), L"pw");
        EXPECT_NE(std::wstring(key), std::wstring(changed)) << c0.what;
        EXPECT_FALSE(c->FindBucket(file.c_str(), changed, nullptr)) << c0.what;
        EXPECT_TRUE(c->IsCached(file.c_str(), key)) << c0.what << ": the old bucket stays";
    }
    c->SetLoadOptions(CImageLoadOptions());
    EXPECT_FALSE(c->IsCached(file.c_str(), MakeCacheKey(c.cache, file.c_str(), L"pX")));
    EXPECT_FALSE(c->IsCached(file.c_str(), MakeCacheKey(c.cache, file.c_str(), L"")));
    EXPECT_FALSE(c->IsCached((file + L"x").c_str(), key)) << "the path is compared too";
    EXPECT_FALSE(c->IsCached(CStringW(file.c_str()).MakeUpper(), key)) << "exactly";

    // A rewritten file has another size: its key misses the old bucket.
    dir.Write(L"a.bmp", imagetest::MakeBmp24(5, 3, [](int, int) { return 0x102030u; }));
    EXPECT_FALSE(c->IsCached(file.c_str(), MakeCacheKey(c.cache, file.c_str(), L"pw")));
}

TEST(CImageMan, RingReusesSlotZeroAfter200LoadsAndKeepsTheCountRight)
{
    RunningCache c;
    for (int i = 0; i < IMAGEMAN_BUCKET_COUNT; i++)
        ASSERT_TRUE(LoadBytes(c.cache, PageName(i), MakeTestImage(2, 1, PageColour(i)))) << i;
    EXPECT_EQ(0, c->ringIndex);
    EXPECT_EQ(IMAGEMAN_BUCKET_COUNT * 8, c->cachedBytes); // 2 x 1 pixels, 32 bits
    for (int i = 0; i < IMAGEMAN_BUCKET_COUNT; i++)
        ASSERT_TRUE(Find(c.cache, PageName(i))) << i;

    CImageRef held = Find(c.cache, PageName(0));
    ASSERT_TRUE(LoadBytes(c.cache, L"next", MakeTestImage(3, 1, PageColour(999))));
    EXPECT_EQ(1, c->ringIndex);
    EXPECT_FALSE(Find(c.cache, PageName(0))) << "slot 0 was reused far below the limit";
    EXPECT_TRUE(Find(c.cache, PageName(1)));
    {
        XAutoLock hold(c->lock);
        EXPECT_EQ(L"next", std::wstring(c->buckets[0].path));
    }
    EXPECT_EQ((IMAGEMAN_BUCKET_COUNT - 1) * 8 + 12, c->cachedBytes);
    // The replaced image lives on for its holder, and only the holder keeps it.
    EXPECT_TRUE(IsSolid(*held, PageColour(0)));
    EXPECT_EQ(1, held->GetRefCount());
}

TEST(CImageMan, EvictionFreesTheOldestFirstWithinTheBudget)
{
    RunningCache c;
    g_settings.nCacheMemorySizeMB = 2;
    XBitmapPool::Instance().Empty(); // what earlier tests freed
    // 512 x 512 pixels at 32 bits: 1 MiB each.
    auto load = [&](int i) { return LoadBytes(c.cache, PageName(i), MakeTestImage(512, 512, PageColour(i))); };
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(load(i));
    EXPECT_EQ(2 * kMiB, c->cachedBytes) << "room is made before a decoded image is stored";
    EXPECT_FALSE(Find(c.cache, PageName(0)));
    EXPECT_FALSE(c->IsOverLimit());
    CStringW path, key;
    ASSERT_TRUE(c->FindEvictable(&path, &key));
    EXPECT_EQ(PageName(1), std::wstring(path));
    EXPECT_EQ(std::wstring(MakeCacheKey(c.cache, PageName(1).c_str(), L"")), std::wstring(key));

    CImageRef held = Find(c.cache, PageName(1));
    ASSERT_TRUE(load(3));
    EXPECT_FALSE(Find(c.cache, PageName(1)));
    for (int i = 2; i <= 3; i++)
        EXPECT_TRUE(Find(c.cache, PageName(i))) << i;
    EXPECT_EQ(2 * kMiB, c->cachedBytes) << "the evicted image is no longer counted";
    EXPECT_TRUE(IsSolid(*held, PageColour(1))) << "an evicted image lives on for its holder";
    ASSERT_TRUE(c->FindEvictable(&path, &key));
    EXPECT_EQ(PageName(2), std::wstring(path));

    EXPECT_TRUE(c->RemoveBucketByKey(PageName(2).c_str(), MakeCacheKey(c.cache, PageName(2).c_str(), L"")));
    EXPECT_FALSE(c->RemoveBucketByKey(PageName(2).c_str(), MakeCacheKey(c.cache, PageName(2).c_str(), L"")));
    EXPECT_EQ(1 * kMiB, c->cachedBytes);
    EXPECT_GE(XBitmapPool::Instance().GetPooledBytes(), kMiB)
        << "the removed image's pixel block waits in the pool";
    XBitmapPool::Instance().Empty();
    EXPECT_FALSE(c->IsOverLimit());

    // With caching off every load frees all it may, sparing only the newest load.
    g_settings.bCacheImage = 0;
    EXPECT_TRUE(c->IsOverLimit());
    ASSERT_TRUE(load(4));
    ASSERT_TRUE(load(5));
    EXPECT_FALSE(Find(c.cache, PageName(3)));
    EXPECT_TRUE(Find(c.cache, PageName(4))) << "the slot before the ring index is spared";
    EXPECT_TRUE(Find(c.cache, PageName(5)));
    EXPECT_EQ(2 * kMiB, c->cachedBytes);
}

TEST(CImageMan, ADecodedImageNeverTakesTheCacheAndPoolPastTheLimit)
{
    // The limit is met before the decode (1.5 of 2 MiB) but not with the decoded image
    // beside it: the oldest image goes, and the block it leaves in the pool too.
    RunningCache c;
    g_settings.nCacheMemorySizeMB = 2;
    XBitmapPool& pool = XBitmapPool::Instance();
    pool.Empty();
    const struct
    {
        const wchar_t* name;
        int height; // 512 pixels wide at 32 bits: 2 KiB a row
        int64_t cached;
    } loads[] = {{L"a", 512, kMiB}, {L"b", 256, kMiB + kMiB / 2}, {L"c", 512, kMiB + kMiB / 2}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        ASSERT_TRUE(LoadBytes(c.cache, l.name, MakeTestImage(512, l.height, PageColour(l.height))));
        EXPECT_EQ(l.cached, c->cachedBytes);
        EXPECT_LE(c->cachedBytes + pool.GetPooledBytes(), 2 * kMiB);
    }
    EXPECT_FALSE(Find(c.cache, L"a"));
    EXPECT_TRUE(Find(c.cache, L"b"));
    EXPECT_TRUE(Find(c.cache, L"c"));
}

TEST(CImageMan, EvictionWithTheRingAtZeroRunsThroughTheNewestSlot)
{
    RunningCache c;
    g_settings.nCacheMemorySizeMB = 4; // room for all while the ring fills
    // Fill the ring so that it wraps to 0 with the two big pages in the last slots.
    for (int i = 0; i < IMAGEMAN_BUCKET_COUNT - 2; i++)
        ASSERT_TRUE(LoadBytes(c.cache, PageName(i), MakeTestImage(1, 1, PageColour(i))));
    ASSERT_TRUE(LoadBytes(c.cache, L"big198", MakeTestImage(512, 512, PageColour(198))));
    ASSERT_TRUE(LoadBytes(c.cache, L"big199", MakeTestImage(1024, 512, PageColour(199))));
    ASSERT_EQ(0, c->ringIndex);
    g_settings.nCacheMemorySizeMB = 1;
    CStringW path;
    ASSERT_TRUE(c->FindEvictable(&path, nullptr));
    EXPECT_EQ(PageName(0), std::wstring(path));
    // From slot 0 on nothing but big199 (2 MiB, the newest, in slot 199) brings the cache
    // under its limit: with the ring at 0 the run reaches it.
    ASSERT_TRUE(LoadBytes(c.cache, L"new", MakeTestImage(1, 1, PageColour(500))));
    EXPECT_FALSE(Find(c.cache, PageName(197)));
    EXPECT_FALSE(Find(c.cache, L"big198"));
    EXPECT_FALSE(Find(c.cache, L"big199"));
    EXPECT_TRUE(Find(c.cache, L"new"));
    EXPECT_EQ(4, c->cachedBytes);
}

// The bitmap pool keeps the pixel blocks of freed bitmaps for reuse: memory the process
// still holds. The full-size cache counts it in its budget and gives it back before it
// evicts an image; the preview cache does not count it.
TEST(CImageMan, TheFullSizeCacheCountsThePoolAndEmptiesItBeforeEvicting)
{
    RunningCache c;
    RunningCache preview(true);
    XBitmapPool& pool = XBitmapPool::Instance();
    pool.Empty();
    g_settings.nCacheMemorySizeMB = 2;
    ASSERT_TRUE(LoadBytes(c.cache, L"kept", MakeTestImage(512, 512, PageColour(1)))); // 1 MiB
    ASSERT_TRUE(LoadBytes(c.cache, L"newer", MakeTestImage(1, 1, PageColour(2))));
    EXPECT_FALSE(c->IsOverLimit());
    {
        XBitmap freed; // 2 MiB, kept by the pool when it goes
        ASSERT_TRUE(freed.Create(1024, 512, 32));
    }
    ASSERT_GE(pool.GetPooledBytes(), 2 * kMiB) << "the pool keeps the freed block";
    EXPECT_TRUE(c->IsOverLimit()) << "1 MiB of images and 2 MiB in the pool";
    EXPECT_FALSE(preview->IsOverLimit());

    ASSERT_TRUE(LoadBytes(c.cache, L"third", MakeTestImage(1, 1, PageColour(3))));
    EXPECT_EQ(0, pool.GetPooledBytes()) << "the pool went first";
    EXPECT_TRUE(Find(c.cache, L"kept")) << "so no image had to";
    EXPECT_FALSE(c->IsOverLimit());
}

TEST(CImageMan, AFileThatDoesNotOpenAsksNothing)
{
    RunningCache c;
    int busy = 0;
    EXPECT_FALSE(c->LoadFromFile(L"C:\\no such folder\\x.jpg", L"k", L"C:\\no such folder\\x.jpg",
                                 INFINITE, &busy, false));
    EXPECT_EQ(0, busy);
    EXPECT_EQ(0, c->ringIndex);
    EXPECT_EQ(0, c->cachedBytes);
}

TEST(CImageMan, ATimedOutLoadGoesOnAndABusyThreadTakesNoOther)
{
    RunningCache c;
    // A page whose image the engine shows while the slow load runs (1 MiB), and a newer one.
    CImageRef shown = LoadBytes(c.cache, L"shown", MakeTestImage(512, 512, 0xFF112233));
    ASSERT_TRUE(shown);
    ASSERT_TRUE(LoadBytes(c.cache, L"newer", MakeTestImage(1, 1, 0xFF000000)));
    g_settings.nCacheMemorySizeMB = 0; // the next load frees the older slots first

    GateScope gate;
    int busy = 0;
    EXPECT_FALSE(LoadBytes(c.cache, L"slow", MakeTestImage(8, 8, 0xFF445566, 0, true), 50, &busy));
    EXPECT_EQ(1, busy) << "status 1: no reply in time";
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_FALSE(Find(c.cache, L"shown")) << "the running load has evicted it";
    EXPECT_TRUE(IsSolid(*shown, 0xFF112233)) << "the engine's image is still whole";

    // While the thread decodes, another load is refused at once, with its stream freed.
    busy = 0;
    EXPECT_FALSE(LoadBytes(c.cache, L"other", MakeTestImage(4, 4, 0xFF000000), 50, &busy));
    EXPECT_EQ(1, busy);
    busy = 0;
    EXPECT_FALSE(LoadBytes(c.cache, L"other", MakeTestImage(4, 4, 0xFF000000), INFINITE, &busy));
    EXPECT_EQ(1, busy) << "a busy thread is never waited for";
    EXPECT_FALSE(Find(c.cache, L"slow"));

    // The load works with the options it started with, whatever the engine sets meanwhile.
    const CStringW startKey = MakeCacheKey(c.cache, L"slow", L"");
    CImageLoadOptions changed;
    changed.negative = 1;
    changed.rotation = 2;
    c->SetLoadOptions(changed);
    gate.Open();
    ASSERT_TRUE(WaitIdle(c.cache));
    CImageRef slow = c->FindBucket(L"slow", startKey, nullptr);
    ASSERT_TRUE(slow) << "a later lookup finds what the timed-out load stored";
    EXPECT_TRUE(IsSolid(*slow, 0xFF445566)) << "neither inverted nor turned";
    EXPECT_FALSE(c->IsCached(L"other", MakeCacheKey(c.cache, L"other", L"")));
}

TEST(CImageMan, ATimedOutLoadIsFinishedAndFreedWhenTheCacheEnds)
{
    CImageRef kept;
    {
        RunningCache c;
        kept = LoadBytes(c.cache, L"kept", MakeTestImage(16, 16, 0xFF808080));
        GateScope gate;
        int busy = 0;
        EXPECT_FALSE(LoadBytes(c.cache, L"slow", MakeTestImage(8, 8, 0xFF445566, 0, true), 10, &busy));
        ASSERT_TRUE(gate.WaitReached());
        gate.Open();
        // The cache ends here: its thread finishes the load before the buckets go.
    }
    ASSERT_TRUE(kept);
    EXPECT_TRUE(IsSolid(*kept, 0xFF808080)) << "an image the engine holds outlives the cache";
    EXPECT_EQ(1, kept->GetRefCount());
}

TEST(CImageMan, LoadByPathCachesThePlaceholderAndACacheThatDoesNotRunGivesNothing)
{
    RunningCache c;
    CImageRef placeholder = c->LoadByPath(L"a.zip|broken.jpg", L"k");
    ASSERT_TRUE(placeholder);
    ASSERT_EQ(1u, placeholder->GetFrameCount());
    EXPECT_EQ(IMAGEMAN_PLACEHOLDER_WIDTH, placeholder->frames[0].bitmap->width);
    EXPECT_TRUE(c->LoadByPath(L"a.zip|broken.jpg", L"k") == placeholder) << "found, not loaded again";
    CBucketInfo info;
    info.fileSize = 77;
    ASSERT_TRUE(c->GetBucketInfo(L"a.zip|broken.jpg", L"k", &info));
    EXPECT_EQ(0, info.fileSize) << "no source: the info stays reset";
    EXPECT_EQ(0, info.width);

    CacheSettingsScope settings;
    CImageMan stopped; // never started
    int busy = 0;
    EXPECT_FALSE(LoadBytes(stopped, L"x", MakeTestImage(2, 2, 0xFF000000), 100, &busy));
    EXPECT_FALSE(stopped.LoadByPath(L"x", L"k"));
}

TEST(CImageMan, CommandsClearDropReducedAndUnknownNumbers)
{
    RunningCache c;
    CImageRef a = LoadBytes(c.cache, L"a", MakeTestImage(4, 4, 0xFF010203));
    ASSERT_TRUE(a);
    int status = -1;
    EXPECT_EQ(0, c->SendCommand(25, nullptr, 0, INFINITE, &status)) << "acknowledged";
    EXPECT_TRUE(Find(c.cache, L"a"));
    EXPECT_EQ(0, c->SendCommand(IMAGEMAN_CMD_DROP_REDUCED, nullptr, 0, INFINITE, &status));
    EXPECT_TRUE(Find(c.cache, L"a")) << "a full-size image is not dropped";
    EXPECT_EQ(0, c->SendCommand(IMAGEMAN_CMD_CLEAR, nullptr, 0, INFINITE, &status));
    EXPECT_FALSE(Find(c.cache, L"a"));
    EXPECT_EQ(0, c->cachedBytes);
    EXPECT_FALSE(c->FindEvictable(nullptr, nullptr));
    EXPECT_TRUE(IsSolid(*a, 0xFF010203));
    EXPECT_EQ(0, c->SendCommand(IMAGEMAN_CMD_QUIT, nullptr, 0, INFINITE, &status));
    c->Join();
    EXPECT_FALSE(c->IsRunning());
}

// A second sender that slips commands in between the cache's readiness test and its hand-over
// makes the send itself find the thread busy (status 2): the request was not handed over and
// is freed by the sender, while a load that was handed over and timed out (status 1) is
// freed by the thread. Either way the caller gets busy and no image, and nothing is freed
// twice (the heap checks of the test run) or lost: every load that ran stored its page.
TEST(CImageMan, RacingSendersGiveBusyAndFreeEachRequestOnce)
{
    RunningCache c;
    std::atomic<bool> stop(false);
    std::thread other([&] {
        while (!stop)
            c->SendCommand(25, nullptr, 0, INFINITE, nullptr); // acknowledged, does nothing
    });
    int images = 0;
    for (int n = 0; n < 400; n++) {
        int busy = 0;
        CImageRef image = LoadBytes(c.cache, PageName(n), MakeTestImage(8, 8, PageColour(n)),
                                    static_cast<DWORD>(n % 3), &busy);
        if (image) {
            EXPECT_EQ(0, busy);
            EXPECT_TRUE(IsSolid(*image, PageColour(n)));
            images++;
        } else {
            EXPECT_EQ(1, busy) << n;
        }
    }
    stop = true;
    other.join();
    ASSERT_TRUE(WaitIdle(c.cache));
    // Every page is either cached with its own pixels or was never handed over; each page
    // was asked for once, so the cache holds every page stored, or 200 once the ring wrapped.
    int cached = 0;
    for (int n = 0; n < 400; n++) {
        CImageRef image = Find(c.cache, PageName(n));
        if (image) {
            EXPECT_TRUE(IsSolid(*image, PageColour(n))) << n;
            cached++;
        }
    }
    EXPECT_GE(cached, std::min(images, IMAGEMAN_BUCKET_COUNT));
}

// The engine role (loads with short time-outs that leave loads running on the cache
// thread, removals and clears) and a reader (lookups whose images it checks while it holds
// them) run at once against a budget that makes every load evict. Every image a thread
// holds must keep its pixels until it lets go; a freed or reused image shows other pixels
// or faults, and the heap checks of the test run see a freed block touched.
TEST(CImageMan, StressLoadsEvictionsAndReadsFromTwoThreads)
{
    RunningCache c;
    g_settings.nCacheMemorySizeMB = 1;
    const int pages = 12;
    std::vector<Bytes> files;
    for (int i = 0; i < pages; i++)
        files.push_back(MakeTestImage(256 + 32 * i, 512, PageColour(i), i % 3)); // 0.5-1.2 MiB
    std::vector<CStringW> keys;
    for (int i = 0; i < pages; i++)
        keys.push_back(MakeCacheKey(c.cache, PageName(i).c_str(), L""));

    std::atomic<bool> stop(false);
    std::atomic<int> readerChecks(0), readerFaults(0);
    std::thread reader([&] {
        uint32_t seed = 7;
        std::vector<std::pair<int, CImageRef>> held;
        while (!stop) {
            seed = seed * 1103515245u + 12345u;
            const int i = static_cast<int>((seed >> 8) % pages);
            CImageRef image = c->FindBucket(PageName(i).c_str(), keys[i], nullptr);
            if (image)
                held.emplace_back(i, image);
            if (held.size() > 4 || (!image && !held.empty())) {
                for (auto& h : held) {
                    if (!IsSolid(*h.second, PageColour(h.first)))
                        readerFaults++;
                    readerChecks++;
                }
                held.clear();
            }
        }
    });

    int engineFaults = 0, loaded = 0, noImage = 0;
    std::pair<int, CImageRef> current, second; // page and image, as the engine holds them
    for (int n = 0; n < 1500; n++) {
        const int i = n * 7 % pages;
        int busy = 0;
        const DWORD timeout = n % 4 == 0 ? INFINITE : static_cast<DWORD>(n % 3);
        CImageRef image = c->LoadFromMemory(PageName(i).c_str(), keys[i], files[i].data(),
                                            static_cast<int>(files[i].size()), timeout, &busy,
                                            n % 5 == 0);
        if (!image && !busy)
            noImage++; // a load that ran (or was found) must give its image
        if (image && busy)
            noImage++;
        if (image) {
            loaded++;
            second = current;
            current = {i, image};
        }
        if (n % 11 == 0)
            c->RemoveBucketByKey(PageName((i + 1) % pages).c_str(), keys[(i + 1) % pages]);
        if (n % 97 == 0)
            c->SendCommand(IMAGEMAN_CMD_CLEAR, nullptr, 0, INFINITE, nullptr);
        if (n % 53 == 0)
            c->SendCommand(IMAGEMAN_CMD_DROP_REDUCED, nullptr, 0, 5, nullptr);
        for (const auto* h : {&current, &second}) {
            if (h->second && !IsSolid(*h->second, PageColour(h->first)))
                engineFaults++;
        }
    }
    // The reader goes on until it has checked images (the cache holds some now).
    for (int i = 0; i < 20000 && readerChecks < 10; i++)
        Sleep(1);
    stop = true;
    reader.join();
    ASSERT_TRUE(WaitIdle(c.cache));
    EXPECT_EQ(0, engineFaults);
    EXPECT_EQ(0, readerFaults.load());
    EXPECT_EQ(0, noImage) << "every call gives either its image or busy";
    EXPECT_GT(loaded, 0);
    EXPECT_GE(readerChecks.load(), 10);
    // The count matches what the slots hold.
    XAutoLock hold(c->lock);
    int64_t sum = 0;
    for (const CImageBucket& b : c->buckets)
        sum += b.image ? b.frameBytes : 0;
    EXPECT_EQ(sum, c->cachedBytes);
}
