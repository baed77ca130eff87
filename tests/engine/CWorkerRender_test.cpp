// Rendering the view: one table of cases (page sizes, canvas, show mode, enlarging small
// pages, full size, filters, two pages in either order with portrait, landscape and not yet
// known page sizes), each shown through the engine thread and checked on the pixels, the
// clip rectangle and the file list's two-page flags of the composed view.
#include "engine/CWorkerThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// A and B carry an opaque alpha byte because they are also the colours the pages are written with.
// Pixels read back from the view are compared without that byte, so Expected strips it first.
const uint32_t A = 0xFFC01010; // the current page
const uint32_t B = 0xFF10C010; // the next page
const COLORREF kBackground = RGB(1, 2, 3);
// A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) is 0x030201 as a number. The pixel
// checks need the opposite byte order, hence this second constant, and the two must be changed
// together.
const uint32_t BK = 0x010203; // kBackground as 0xRRGGBB
// Both are greys with equal channels, which lets CheckPalette judge a pixel by its lowest byte
// alone. Other shades here must stay grey, with kDark above zero so that there is room for an
// overshoot.
const uint32_t kDark = 0x404040, kLight = 0x808080;

// A solid page takes its colour from argb. Zero is taken as the marker for the two-tone page, so
// it cannot also be used as a solid colour.
struct Page
{
    int w, h;
    uint32_t argb; // 0: a BMP whose left half is kDark and right half kLight
};

struct Probe
{
    int x, y;
    uint32_t rgb; // A or B stand for their colours
};

// What the pixels inside the clip rectangle may be.
enum Palette
{
    kAny,
    kOnlyEdgeColours, // kDark and kLight only: unscaled, or nearest neighbour
    kBlends,          // some pixel strictly between them: smooth scaling
    kOvershoots,      // some pixel darker than kDark: sharpened
};

// The table fills this struct by position, so a field added or moved here shifts the values of
// each row in Cases.
struct Case
{
    const char* name;
    std::vector<Page> pages; // the current page first
    int mode;
    int stretchSmall;
    int canvasW, canvasH;
    // Handed to ShowCurrent as its first argument, not set through the view options like the mode,
    // canvas and filter.
    int fullSize;
    int filter;
    bool recordNext; // the next page was shown once before, so its size is known
    // Right and bottom are exclusive, and the rectangle may be larger than the canvas: a 400 x
    // 1000 page fitted to a width of 800 is 2000 high on a canvas of 600.
    RECT clip;
    // Differs from twoPageMode when a landscape page is involved: the mode stays 1 while only one
    // page is shown, so this is 0.
    int showingTwoPages;
    int twoPageMode;
    // Points may lie outside the clip rectangle, to check the filled rest. The list may be empty,
    // as in the sharpened case, which is judged by its palette alone.
    std::vector<Probe> probes;
    Palette palette;
};

// A, 0xFFC01010, becomes 0xC01010. The background and the two greys have no alpha byte and pass
// through unchanged.
uint32_t Expected(uint32_t c)
{
    return c == A || c == B ? c & 0xFFFFFF : c;
}

// Sorts the pixels that are neither of the two page colours into three kinds, then lets the
// palette decide which kinds must or must not occur. Grey 0x60 is a blend, 0x30 an overshoot and
// 0x90 falls under other.
void CheckPalette(const XBitmap& view, const RECT& clip, Palette palette)
{
    bool blend = false, overshoot = false, other = false;
    // Only the clip rectangle is scanned. The filled rest would spoil the result: the lowest byte
    // of BK is 3, below that of kDark, and would count as an overshoot.
    for (int y = clip.top; y < clip.bottom; y++) {
        for (int x = clip.left; x < clip.right; x++) {
            const uint32_t c = At(view, x, y);
            const uint32_t g = c & 0xFF;
            // The whole colour is compared here, so a tinted pixel that merely shares its lowest
            // byte with kDark or kLight is not accepted and ends up as other.
            if (c == kDark || c == kLight)
                continue;
            if (g > (kDark & 0xFF) && g < (kLight & 0xFF))
                blend = true;
            else if (g < (kDark & 0xFF))
                overshoot = true;
            else
                other = true;
        }
    }
    switch (palette) {
    case kOnlyEdgeColours:
        EXPECT_FALSE(blend || overshoot || other) << "only the page's two colours";
        break;
    case kBlends:
        EXPECT_TRUE(blend) << "smooth scaling blends at the edge";
        EXPECT_FALSE(overshoot);
        break;
    // Blends are not checked here, since the page is scaled smoothly before it is sharpened and
    // may well contain them.
    case kOvershoots:
        EXPECT_TRUE(overshoot) << "sharpening darkens the dark side of the edge";
        break;
    case kAny:
        break;
    }
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"fit: a small page at its natural size, the rest filled",
         {{400, 300, A}}, SHOWMODE_FIT, 0, 1000, 800, 0, 0, false, {0, 0, 400, 300}, 0, 0,
         {{0, 0, A}, {399, 299, A}, {400, 0, BK}, {0, 300, BK}, {999, 799, BK}}, kAny},
        {"fit: a small page enlarged when stretching small pages",
         {{400, 300, A}}, SHOWMODE_FIT, 1, 1000, 800, 0, 0, false, {0, 0, 1000, 750}, 0, 0,
         {{0, 0, A}, {999, 749, A}}, kAny},
        {"fit: a large page fitted at the top left",
         {{2000, 1000, A}}, SHOWMODE_FIT, 0, 1000, 800, 0, 0, false, {0, 0, 1000, 500}, 0, 0,
         {{0, 0, A}, {999, 499, A}}, kAny},
        {"fit width: a tall page as high as the width makes it",
         {{400, 1000, A}}, SHOWMODE_FIT_WIDTH, 1, 800, 600, 0, 0, false, {0, 0, 800, 2000}, 0,
         0, {{0, 0, A}, {799, 1999, A}}, kAny},
        {"fit width: a narrow page at its natural size",
         {{400, 1000, A}}, SHOWMODE_FIT_WIDTH, 0, 800, 600, 0, 0, false, {0, 0, 400, 1000}, 0,
         0, {{399, 999, A}, {400, 0, BK}, {799, 999, BK}}, kAny},
        {"actual size: a page larger than the canvas",
         {{1200, 900, A}}, SHOWMODE_ACTUAL_SIZE, 0, 1000, 800, 0, 0, false, {0, 0, 1200, 900},
         0, 0, {{1199, 899, A}}, kAny},
        {"actual size: a page smaller than the canvas, the rest filled",
         {{100, 50, A}}, SHOWMODE_ACTUAL_SIZE, 1, 300, 200, 0, 0, false, {0, 0, 100, 50}, 0, 0,
         {{99, 49, A}, {100, 49, BK}, {299, 199, BK}}, kAny},
        {"two pages left to right: the current page on the left",
         {{300, 400, A}, {300, 400, B}}, SHOWMODE_TWO_L2R, 1, 1200, 800, 0, 0, false,
         {0, 0, 1200, 800}, 1, 1, {{10, 400, A}, {599, 400, A}, {600, 400, B}, {1190, 400, B}},
         kAny},
        {"two pages right to left: the current page on the right",
         {{300, 400, A}, {300, 400, B}}, SHOWMODE_TWO_R2L, 1, 1200, 800, 0, 0, false,
         {0, 0, 1200, 800}, 1, 1, {{10, 400, B}, {600, 400, A}, {1190, 400, A}}, kAny},
        {"two pages at their natural size when both fit twice over",
         {{300, 400, A}, {300, 400, B}}, SHOWMODE_TWO_R2L, 0, 1200, 900, 0, 0, false,
         {0, 0, 600, 400}, 1, 1, {{10, 10, B}, {299, 399, B}, {300, 0, A}, {599, 399, A}},
         kAny},
        {"two pages of different sizes meet in the middle, centred vertically",
         {{300, 400, A}, {300, 300, B}}, SHOWMODE_TWO_L2R, 1, 1200, 800, 0, 0, false,
         {0, 0, 1200, 800}, 1, 1,
         {{10, 400, A}, {900, 50, BK}, {900, 150, B}, {900, 750, BK}}, kAny},
        {"two pages whose next size is known portrait",
         {{300, 400, A}, {300, 400, B}}, SHOWMODE_TWO_L2R, 1, 1200, 800, 0, 0, true,
         {0, 0, 1200, 800}, 1, 1, {{10, 400, A}, {1190, 400, B}}, kAny},
        {"two-page mode with a landscape current page shows one page",
         {{800, 600, A}, {300, 400, B}}, SHOWMODE_TWO_L2R, 0, 1000, 800, 0, 0, false,
         {0, 0, 800, 600}, 0, 1, {{799, 599, A}, {900, 700, BK}}, kAny},
        {"two-page mode with a landscape next page not yet known shows one page",
         {{300, 400, A}, {800, 600, B}}, SHOWMODE_TWO_R2L, 0, 1000, 800, 0, 0, false,
         {0, 0, 300, 400}, 0, 1, {{299, 399, A}, {300, 0, BK}}, kAny},
        {"two-page mode with a landscape next page known shows one page",
         {{300, 400, A}, {800, 600, B}}, SHOWMODE_TWO_R2L, 0, 1000, 800, 0, 0, true,
         {0, 0, 300, 400}, 0, 1, {{299, 399, A}, {300, 0, BK}}, kAny},
        {"full size: actual size whatever the mode asks",
         {{2000, 1500, A}}, SHOWMODE_FIT, 0, 1000, 800, 1, 2, false, {0, 0, 2000, 1500}, 0, 0,
         {{1999, 1499, A}}, kAny},
        {"full size: no filter, no sharpening",
         {{64, 64, 0}}, SHOWMODE_FIT, 1, 200, 200, 1, 2, false, {0, 0, 64, 64}, 0, 0,
         {{0, 0, kDark}, {63, 0, kLight}}, kOnlyEdgeColours},
        {"filter 0: nearest neighbour",
         {{64, 64, 0}}, SHOWMODE_FIT, 1, 200, 200, 0, 0, false, {0, 0, 200, 200}, 0, 0,
         {{0, 0, kDark}, {199, 199, kLight}}, kOnlyEdgeColours},
        {"filter 1: smooth scaling",
         {{64, 64, 0}}, SHOWMODE_FIT, 1, 200, 200, 0, 1, false, {0, 0, 200, 200}, 0, 0,
         {{0, 0, kDark}, {199, 199, kLight}}, kBlends},
        {"filter 2: smooth scaling, then sharpened",
         {{64, 64, 0}}, SHOWMODE_FIT, 1, 200, 200, 0, 2, false, {0, 0, 200, 200}, 0, 0, {},
         kOvershoots},
    };
    return cases;
}

} // namespace

// Each row gets its own folder and engine, so no cached page, recorded size or earlier view
// carries over from one case to the next.
TEST(CWorkerThreadRender, TableOfShowModes)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        imagetest::ScratchDir dir;
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < c.pages.size(); i++) {
            const Page& p = c.pages[i];
            const std::wstring name = L"page" + std::to_wstring(i);
            if (p.argb) {
                paths.push_back(WritePage(dir, (name + L".hcs").c_str(), p.w, p.h, p.argb));
            } else {
                const int half = p.w / 2;
                paths.push_back(dir.Write((name + L".bmp").c_str(),
                                          imagetest::MakeBmp24(p.w, p.h, [half](int x, int) {
                                              return x < half ? kDark : kLight;
                                          })));
            }
        }
        // Declared after the folder, so it is destroyed before it at the end of each round.
        RunningEngine e;
        e.SetOptions([&](CViewOption& o) {
            o.nStretchMode = c.mode;
            o.bStretchWhenSmall = c.stretchSmall;
            o.nCanvasWidth = c.canvasW;
            o.nCanvasHeight = c.canvasH;
            o.nFilterMode = c.filter;
            o.nInterpolateMode = 0;
            // The background matches none of the page colours, so a probe can tell filled space
            // from page pixels.
            o.clrBkgnd = kBackground;
        });
        e.SetPages(paths, 0);
        // Showing page 1 first gets its size recorded, so the two-page decision for page 0 is made
        // with the next size known. Rows that set this need a second page.
        if (c.recordNext) {
            e.SetCurrent(1);
            ASSERT_EQ(0, e.ShowCurrent(0, 1));
            e.SetCurrent(0);
        }
        ASSERT_EQ(0, e.ShowCurrent(c.fullSize, 1));

        XBitmap view;
        int showing, twoPageMode, animated;
        {
            // The flags are copied to locals under the lock, which is released again before
            // CopyView is called.
            XAutoLock hold(e.state.lock);
            showing = e.state.fileList.showingTwoPages;
            twoPageMode = e.state.fileList.twoPageMode;
            animated = e.state.bAnimated;
        }
        e.CopyView(view);
        ASSERT_TRUE(view.bits);
        EXPECT_EQ(0, animated);
        RECT clip = {};
        ASSERT_TRUE(view.GetClipRect(&clip));
        EXPECT_EQ(c.clip.left, clip.left);
        EXPECT_EQ(c.clip.top, clip.top);
        EXPECT_EQ(c.clip.right, clip.right);
        EXPECT_EQ(c.clip.bottom, clip.bottom);
        // The view can be larger than the page, as with 400 x 300 on a 1000 x 800 canvas, but the
        // clip rectangle must lie within it, since CheckPalette reads every pixel of that
        // rectangle.
        EXPECT_GE(view.width, clip.right);
        EXPECT_GE(view.height, clip.bottom);
        EXPECT_EQ(c.showingTwoPages, showing);
        EXPECT_EQ(c.twoPageMode, twoPageMode);
        for (const Probe& p : c.probes)
            EXPECT_EQ(Expected(p.rgb), At(view, p.x, p.y)) << "at " << p.x << "," << p.y;
        CheckPalette(view, clip, c.palette);
    }
}

// With no canvas width the show still reports success but composes nothing new, so the picture of
// the earlier page remains.
TEST(CWorkerThreadRender, EmptyCanvasKeepsTheLastView)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    const std::wstring a = WritePage(dir, L"a.hcs", 20, 20, A);
    const std::wstring b = WritePage(dir, L"b.hcs", 20, 20, B);
    e.SetOptions([](CViewOption& o) {
        o.nStretchMode = SHOWMODE_FIT;
        o.nCanvasWidth = 100;
        o.nCanvasHeight = 100;
    });
    e.SetPages({a, b});
    ASSERT_EQ(0, e.ShowCurrent());
    e.SetOptions([](CViewOption& o) { o.nCanvasWidth = 0; });
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    XBitmap view;
    e.CopyView(view);
    // Point 5,5 lies inside the 20 x 20 page. Had the second page been drawn, it would read
    // 0x10C010.
    EXPECT_EQ(A & 0xFFFFFF, At(view, 5, 5));
}

// A fitted page leaves the rest of the view as the page before left it (the fit mode does
// not fill the target). Whatever the filter, the page's own pixels, its edge rows and
// columns among them, are those of the page scaled (and sharpened) on its own.
TEST(CWorkerThreadRender, FiltersKeepThePageEdgesWhateverTheViewHeldBefore)
{
    imagetest::ScratchDir dir;
    // At 400 x 300 this page covers the whole canvas, so white lies under each pixel of the next
    // page. Any mixing with old content at the edges would brighten them.
    const std::wstring white = WritePage(dir, L"white.hcs", 400, 300, 0xFFFFFFFF);
    const std::wstring halves =
        dir.Write(L"halves.bmp", imagetest::MakeBmp24(64, 64, [](int x, int) {
                      return x < 32 ? kDark : kLight;
                  }));
    // 64 x 64 scales by the smaller of 6.25 and 4.6875, and 64 times 4.6875 is 300.
    const RECT page = {0, 0, 300, 300}; // the square page fitted into 400 x 300
    const struct
    {
        const char* name;
        int filter;
        int strong;
    } cases[] = {{"nearest", 0, 0}, {"smooth", 1, 0}, {"sharpen", 2, 0}, {"strong sharpen", 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto options = [&](int filter) {
            // The filter is captured by value because the parameter is gone once the outer lambda
            // returns. The case is captured by reference and lives for the whole round.
            return [&c, filter](CViewOption& o) {
                o.nStretchMode = SHOWMODE_FIT;
                o.bStretchWhenSmall = 1;
                o.nCanvasWidth = 400;
                o.nCanvasHeight = 300;
                o.nFilterMode = filter;
                o.nInterpolateMode = 0;
                o.bUseStrongSharpen = c.strong;
                o.clrBkgnd = kBackground;
            };
        };
        // the reference: the page scaled alone (smoothly for the sharpened cases), then
        // sharpened as a bitmap of its own
        XBitmap reference;
        {
            RunningEngine e;
            // Filter 2 would sharpen inside the engine, so the reference asks for filter 1 and is
            // sharpened separately below.
            e.SetOptions(options(c.filter == 2 ? 1 : c.filter));
            e.SetPages({halves});
            ASSERT_EQ(0, e.ShowCurrent(0, 1));
            XBitmap view;
            e.CopyView(view);
            ASSERT_TRUE(view.bits);
            // Exactly the size of the fitted page, so its borders are real bitmap borders and
            // sharpening finds no neighbours beyond them.
            ASSERT_TRUE(reference.Create(300, 300, view.bitsPerPixel));
            view.hasClipRect = 0;
            reference.Blit(view, 0, 0, 0, 0, 300, 300, false);
            if (c.filter == 2) {
                ASSERT_EQ(1, c.strong ? reference.SharpenStrong() : reference.Sharpen());
            }
        }
        // the white page first, then the page over what it left
        RunningEngine e;
        e.SetOptions(options(c.filter));
        // The order matters: white must be shown first so that the two-tone page is drawn over its
        // remains.
        e.SetPages({white, halves});
        ASSERT_EQ(0, e.ShowCurrent(0, 1));
        e.SetCurrent(1);
        ASSERT_EQ(0, e.ShowCurrent(0, 1));
        XBitmap view;
        e.CopyView(view);
        ASSERT_TRUE(view.bits);
        RECT clip = {};
        ASSERT_TRUE(view.GetClipRect(&clip));
        // Checked before the pixels because the loops below use a fixed 300 x 300 area from the
        // top left.
        ASSERT_TRUE(EqualRect(&clip, &page));
        int wrong = 0;
        for (int y = 0; y < 300; y++)
            for (int x = 0; x < 300; x++)
                if (At(view, x, y) != At(reference, x, y) && wrong++ < 5) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex
                                  << At(view, x, y) << " instead of " << At(reference, x, y);
                }
        EXPECT_EQ(0, wrong);
    }
}
