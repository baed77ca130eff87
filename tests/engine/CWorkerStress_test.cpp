// The engine under two threads for a fixed number of rounds: the main window's role shows
// pages whose full decodes time out (so previews are shown and loads run on in the cache
// thread, evicting within a small budget what the engine still draws from), while a second
// thread changes the view options and reads the view as the main window paints it. Every
// view shows the colour of its page, never one read from a freed or reused image.
#include "engine/CWorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

const int kPages = 8;
const int kRounds = 60;

uint32_t PageColour(int i)
{
    static const uint32_t colours[kPages] = {0xFFC01010, 0xFF10C010, 0xFF1010C0, 0xFFC0C010,
                                             0xFF10C0C0, 0xFFC010C0, 0xFF604020, 0xFF206040};
    return colours[i];
}

// The colour of page i as a view shows it: as decoded, or inverted by the negative option.
bool IsPageColour(int i, uint32_t rgb)
{
    const uint32_t c = PageColour(i) & 0xFFFFFF;
    return rgb == c || rgb == (~c & 0xFFFFFF);
}

// The colour in the middle of the view's clip rectangle; false when there is no still view.
bool ViewCentre(CViewState& state, uint32_t* rgb)
{
    XAutoLock hold(state.lock);
    const XBitmap* view = state.displayBitmap;
    RECT clip;
    if (!view || !view->bits || !view->GetClipRect(&clip) || clip.right <= clip.left ||
        clip.bottom <= clip.top)
        return false;
    *rgb = At(*view, (clip.left + clip.right) / 2, (clip.top + clip.bottom) / 2);
    return true;
}

} // namespace

TEST(CWorkerThreadStress, ShowingPagesAndChangingOptionsWhileLoadsTimeOut)
{
    imagetest::ScratchDir dir;
    std::vector<std::wstring> paths;
    for (int i = 0; i < kPages; i++) {
        // Full decodes of 0 to 350 ms (previews at once): many time out and run on.
        const std::wstring name = L"page" + std::to_wstring(i) + L".jpg";
        paths.push_back(WritePage(dir, name.c_str(), 300, 400, PageColour(i), (i * 50) % 400,
                                  cachetest::kSlowFullOnly));
    }
    RunningEngine e;
    g_settings.bUsePreviewMode = 1;
    g_settings.nCacheMemorySizeMB = 1; // two pages: loads evict what the engine shows
    e.SetOptions([](CViewOption& o) {
        o.nStretchMode = SHOWMODE_FIT;
        o.nCanvasWidth = 400;
        o.nCanvasHeight = 300;
    });
    e.SetPages(paths);

    std::atomic<bool> done(false);
    std::atomic<int> optionRounds(0), badReads(0);
    std::thread options([&] {
        unsigned seed = 12345;
        auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        while (!done) {
            e.SetOptions([&](CViewOption& o) {
                o.nStretchMode = static_cast<int>(next(3)); // single-page modes
                o.nFilterMode = static_cast<int>(next(3));
                o.nInterpolateMode = static_cast<int>(next(3));
                o.bStretchWhenSmall = static_cast<int>(next(2));
                o.bNegative = static_cast<int>(next(2));
                o.nRotation = static_cast<int>(next(4));
                o.nCanvasWidth = 100 + static_cast<int>(next(500));
                o.nCanvasHeight = 100 + static_cast<int>(next(500));
            });
            // read the view as the main window paints it
            uint32_t rgb;
            if (ViewCentre(e.state, &rgb)) {
                bool known = false;
                for (int i = 0; i < kPages; i++)
                    known = known || IsPageColour(i, rgb);
                if (!known)
                    badReads++;
            }
            optionRounds++;
        }
    });

    int shown = 0;
    for (int round = 0; round < kRounds; round++) {
        const int page = (round * 3) % kPages;
        e.SetCurrent(page);
        // Mostly without waiting for the full image, as while paging quickly.
        if (e.ShowCurrent(0, round % 4 == 3 ? 1 : 0) != 0)
            continue; // the other sender held the channel: nothing was shown
        shown++;
        uint32_t rgb = 0;
        ASSERT_TRUE(ViewCentre(e.state, &rgb)) << "round " << round;
        EXPECT_TRUE(IsPageColour(page, rgb))
            << "round " << round << ": page " << page << " shows " << std::hex << rgb;
    }
    done = true;
    options.join();

    EXPECT_EQ(0, badReads.load());
    EXPECT_GT(shown, kRounds / 2);
    EXPECT_GT(optionRounds.load(), 0);
}
