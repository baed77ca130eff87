// The start page decoded before any command, without holding the channel up, and shown
// without a second decode. The idle steps: the order in which pages are loaded ahead, the refusal to free a page
// that matters more when the cache is full (also when the next page would fill it), a
// failing page tried once, and the view rendered ahead only when the next page and the one
// after it are cached.
#include "engine/CWorkerThread.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/XBitmapPool.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/foundation/ZipBuilder.h"

using namespace enginetest;

namespace {

std::vector<int> Order(int current, int count, size_t first = 1000)
{
    std::vector<CPrefetchCandidate> order;
    MakePrefetchOrder(current, count, order);
    std::vector<int> pages;
    for (size_t i = 0; i < order.size() && i < first; i++) {
        EXPECT_EQ(order[i].index, current + order[i].distance);
        pages.push_back(order[i].index);
    }
    return pages;
}

// Waits until the idle steps have recorded the page's decoded size in the list.
bool WaitDecoded(RunningEngine& e, int page)
{
    for (int i = 0; i < 2000; i++) {
        {
            XAutoLock hold(e.state.lock);
            const CFileItem* item = e.state.fileList.GetItem(page);
            if (item && item->width != 0)
                return true;
        }
        Sleep(10);
    }
    return false;
}

} // namespace

TEST(PrefetchOrder, NearestFirstMostlyAhead)
{
    EXPECT_EQ(Order(0, 5), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Order(10, 200, 12), (std::vector<int>{11, 12, 13, 9, 14, 15, 16, 8, 17, 18, 19, 7}));
    EXPECT_EQ(Order(2, 3), (std::vector<int>{1, 0}));
    EXPECT_TRUE(Order(0, 1).empty());
    EXPECT_TRUE(Order(0, 0).empty());

    // The far ends: 99 ahead and 33 behind at most.
    const std::vector<int> all = Order(100, 1000);
    ASSERT_EQ(132u, all.size());
    EXPECT_EQ(199, all[all.size() - 2]);
    EXPECT_EQ(67, all.back());
    // Near the end of a list only the pages behind remain.
    EXPECT_EQ(Order(4, 5), (std::vector<int>{3, 2, 1, 0}));
}

TEST(PrefetchOrder, AFullCacheNeverFreesTheCurrentPageOrANearerOne)
{
    std::vector<CPrefetchCandidate> order;
    MakePrefetchOrder(10, 200, order); // 11, 12, 13, 9, 14, 15, 16, 8 ...
    struct Case
    {
        size_t chosen;
        int evict;
        bool allowed;
    } const cases[] = {
        {0, 10, false}, // the current page
        {3, 10, false},
        {3, 11, false}, // a nearer candidate
        {3, 9, false},  // the chosen one itself
        {3, 14, true},  // a farther one
        {0, 12, true},
        {3, 150, true}, // far ahead
        {3, -1, true},  // a page no longer in the list
        {7, 8, false},
        {7, 17, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, MayEvictForPrefetch(order, c.chosen, 10, c.evict))
            << "chosen " << c.chosen << " evict " << c.evict;
}

// A page whose file is gone fails once; the idle steps then load the pages after it.
TEST(CWorkerPrefetch, AFailingPageIsTriedOnce)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    e.SetPages({WritePage(dir, L"p0.hcs", 20, 10, 0xFF102030),
                WritePage(dir, L"p1.hcs", 20, 10, 0xFF102030),
                WritePage(dir, L"p2.hcs", 20, 10, 0xFF102030),
                WritePage(dir, L"p3.hcs", 20, 10, 0xFF102030)});
    ASSERT_TRUE(DeleteFileW(dir.Path(L"p1.hcs").c_str()));
    ASSERT_EQ(0, e.ShowCurrent());
    ASSERT_TRUE(WaitDecoded(e, 3));
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(1, e.state.fileList.GetItem(1)->prefetchFailed);
        EXPECT_EQ(0, e.state.fileList.GetItem(2)->prefetchFailed);
    }
    // Marked: the page counts as done for the idle steps, so it is not tried again.
    WritePage(dir, L"p1.hcs", 20, 10, 0xFF102030);
    EXPECT_TRUE(e.engine.IsPageCached(1));
}

TEST(CWorkerPrefetch, TheLastPageIsNeverRenderedAhead)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    e.SetOptions([](CViewOption& o) {
        o.nCanvasWidth = 100;
        o.nCanvasHeight = 100;
        o.nStretchMode = SHOWMODE_FIT;
    });
    e.SetPages({WritePage(dir, L"p0.hcs", 20, 10, 0xFF102030),
                WritePage(dir, L"p1.hcs", 20, 10, 0xFF405060),
                WritePage(dir, L"p2.hcs", 20, 10, 0xFF708090)});
    ASSERT_EQ(0, e.ShowCurrent());
    // Page 1 is rendered ahead once it and page 2 are cached.
    for (int i = 0; i < 2000 && *static_cast<volatile int*>(&e.engine.renderedView.pageIndex) != 1; i++)
        Sleep(10);
    ASSERT_EQ(1, *static_cast<volatile int*>(&e.engine.renderedView.pageIndex));

    // From page 1 the next is the last page: it has no page after it and is never rendered
    // ahead, however many idle steps run (each 100 ms; here about 15 of them).
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    Sleep(2500);
    EXPECT_EQ(-99, *static_cast<volatile int*>(&e.engine.renderedView.pageIndex));
}

// The cache makes room before it stores, so it is never over its budget: the idle steps
// must stop when the next page would free one that matters more (here the current page),
// not free and load pages for ever. Room for four pages of ten: pages 0 to 3 stay, and the
// view of page 1 is rendered ahead.
TEST(CWorkerPrefetch, ABudgetFullOfNearerPagesEndsTheLoading)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    g_settings.nCacheMemorySizeMB = 1;
    XBitmapPool::Instance().Empty(); // what earlier tests freed counts in the budget
    e.SetOptions([](CViewOption& o) {
        o.nCanvasWidth = 100;
        o.nCanvasHeight = 100;
        o.nStretchMode = SHOWMODE_FIT;
    });
    // 250 x 250 at 32 bits: 250,000 bytes each, four fit into 1 MiB.
    std::vector<std::wstring> pages;
    for (int i = 0; i < 10; i++)
        pages.push_back(WritePage(dir, (L"p" + std::to_wstring(i) + L".hcs").c_str(), 250, 250,
                                  0xFF000000u | static_cast<uint32_t>(i * 20)));
    e.SetPages(pages);
    ASSERT_EQ(0, e.ShowCurrent());
    for (int i = 0; i < 2000 && *static_cast<volatile int*>(&e.engine.renderedView.pageIndex) != 1; i++)
        Sleep(10);
    ASSERT_EQ(1, *static_cast<volatile int*>(&e.engine.renderedView.pageIndex));
    Sleep(500); // more idle steps: nothing is freed or loaded any more
    for (int page = 0; page < 4; page++)
        EXPECT_TRUE(e.engine.IsPageCached(page)) << page;
    EXPECT_FALSE(e.engine.IsPageCached(4));
}

// The engine starts decoding its start path's first page (a folder's first in name order,
// an archive's first entry) before any command and before the list is filled; a command
// meanwhile is answered at once; the show of that page, once the window has filled the
// list, waits for that decode and shows its page: no second decode, and no preview of it
// while it runs (the page is neither read nor extracted again to find the cache busy).
TEST(CWorkerPrefetch, TheStartPageIsDecodedOnceBeforeTheWindowAsks)
{
    // (image extensions, which a listing takes; the content is the test codec's; only
    // full-size decodes stop at the gate: the idle steps may make the page's preview)
    const Bytes first = MakeTestImage(40, 30, 0xFF3060C0, 0, cachetest::kSlowFullOnly);
    const Bytes second = MakeTestImage(40, 30, 0xFF102030);
    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive ? "archive" : "folder");
        imagetest::ScratchDir dir;
        std::wstring start;
        if (archive) {
            ZipBuilder zip;
            for (const auto& entry : {std::make_pair("a.png", &first), std::make_pair("b.png", &second)}) {
                ZipItem item;
                item.name = entry.first;
                item.method = 0;
                item.data = *entry.second;
                zip.Add(item);
            }
            start = dir.Write(L"pages.cbz", zip.Build());
        } else {
            dir.Write(L"a.png", first);
            dir.Write(L"b.png", second); // the second in name order
            start = dir.ScratchFolder::Path();
        }
        cachetest::GateScope gate;
        RunningEngine e(start.c_str(), [](CViewOption& o) {
            o.nCanvasWidth = 100;
            o.nCanvasHeight = 100;
            o.nStretchMode = SHOWMODE_FIT;
        });
        ASSERT_TRUE(gate.WaitReached()) << "the decode began without a command";
        ASSERT_EQ(0, e.engine.SendCommand(WORKER_CMD_NONE, nullptr, 0, 5000, nullptr))
            << "the engine answers while the page decodes";

        if (archive) {
            e.AddArchivePage(start, "a.png", 0);
            e.AddArchivePage(start, "b.png", 1);
            e.SetCurrent(0);
        } else {
            e.SetPages({dir.Path(L"a.png"), dir.Path(L"b.png")});
        }
        int status = XThread::SEND_NOT_RUNNING;
        e.engine.SendCommand(WORKER_CMD_SHOW_CURRENT, nullptr, 0, 0, &status);
        ASSERT_EQ(XThread::SEND_TIMED_OUT, status) << "the show waits for the decode";
        // The show has reached the page while it still decodes and waits for that decode.
        for (int i = 0; i < 1000 && e.engine.fullCache.runningLoadWaits.load() == 0; i++)
            Sleep(10);
        ASSERT_EQ(1, e.engine.fullCache.runningLoadWaits.load())
            << "the show waits for the page's decode under way";
        gate.Open();
        for (int i = 0; i < 2000 && !e.engine.IsReady(); i++)
            Sleep(10);
        ASSERT_TRUE(e.engine.IsReady());
        XBitmap view;
        e.CopyView(view);
        ASSERT_TRUE(view.bits);
        EXPECT_EQ(0x3060C0u, At(view, 10, 10)); // the page at its size, top left
        {
            XAutoLock hold(e.state.lock);
            EXPECT_EQ(0, e.state.bPreviewShown) << "the decoded page, not a preview of it";
        }
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(cachetest::Gate().reached, 0))
            << "no second decode of the page";
    }
}
