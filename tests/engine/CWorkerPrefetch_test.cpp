// The idle steps: the order in which pages are loaded ahead, the refusal to free a page
// that matters more when the cache is full, a failing page tried once, and the view
// rendered ahead only when the next page and the one after it are cached.
#include "engine/CWorkerThread.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/EngineTestSupport.h"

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
