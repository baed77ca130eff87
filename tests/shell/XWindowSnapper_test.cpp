// Window snapping: the snap of a proposed rectangle as a table of plain data, the window
// procedure's move loop on a real window, and the snapper's place in the window's
// subclass chain (attach and detach in any order with other subclassers).
#include "shell/XWindowSnapper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "atl/XWindowSubclass.h"
#include "tests/foundation/TestWindows.h"

namespace {

const RECT kWorkArea = {0, 0, 1000, 800};
const RECT kNoBorders = {0, 0, 0, 0};

std::string Show(const RECT& r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

struct SnapCase
{
    const char* what;
    RECT proposed;
    RECT current;
    RECT borders;
    std::vector<RECT> windows; // top of the Z order first; the work area follows them
    int sizing;
    bool snaps;
    RECT expected; // when it snaps
    bool withWorkArea = true;
};

} // namespace

TEST(SnapRect, Table)
{
    const SnapCase cases[] = {
        {"right edge 12 px from a window's left edge snaps onto it",
         {388, 150, 488, 250}, {300, 150, 400, 250}, kNoBorders, {{500, 100, 700, 300}}, 0,
         true, {400, 150, 500, 250}},
        {"13 px does not snap",
         {387, 150, 487, 250}, {300, 150, 400, 250}, kNoBorders, {{500, 100, 700, 300}}, 0,
         false, {}},
        {"left edge onto a window's left edge, top onto its bottom",
         {5, 305, 105, 405}, {50, 350, 150, 450}, kNoBorders, {{0, 100, 300, 300}}, 0, true,
         {0, 300, 100, 400}},
        {"a window far below is no target for the horizontal edges",
         {388, 500, 488, 600}, {300, 500, 400, 600}, kNoBorders, {{500, 100, 700, 300}}, 0,
         false, {}},
        {"equal distances: the window higher in the Z order wins",
         {395, 150, 495, 250}, {300, 150, 400, 250}, kNoBorders,
         {{500, 100, 700, 300}, {490, 100, 700, 300}}, 0, true, {400, 150, 500, 250}},
        {"equal distances, the other order",
         {395, 150, 495, 250}, {300, 150, 400, 250}, kNoBorders,
         {{490, 100, 700, 300}, {500, 100, 700, 300}}, 0, true, {390, 150, 490, 250}},
        {"equal distances: a window wins over the work area",
         {5, 150, 105, 250}, {50, 150, 150, 250}, kNoBorders, {{-200, 100, 10, 300}}, 0, true,
         {10, 150, 110, 250}},
        {"nearest edge wins over an earlier farther one",
         {395, 150, 495, 250}, {300, 150, 400, 250}, kNoBorders,
         {{505, 100, 700, 300}, {497, 100, 700, 300}}, 0, true, {397, 150, 497, 250}},
        {"dragging the right edge stops at a window's left edge, the left edge stays",
         {100, 100, 390, 300}, {100, 100, 300, 300}, kNoBorders, {{400, 50, 600, 350}}, 1,
         true, {100, 100, 400, 300}},
        {"dragging the left edge changes the width, the right edge stays",
         {410, 100, 700, 300}, {500, 100, 700, 300}, kNoBorders, {{200, 50, 400, 350}}, 1,
         true, {400, 100, 700, 300}},
        {"dragging the bottom edge onto the work area's bottom",
         {100, 100, 300, 792}, {100, 100, 300, 600}, kNoBorders, {}, 1, true,
         {100, 100, 300, 800}},
        {"a snapped size under 10 px is not applied",
         {100, 100, 112, 300}, {100, 100, 300, 300}, kNoBorders, {{108, 50, 300, 350}}, 1,
         false, {}},
        {"a result outside every work area is not applied",
         {1305, 100, 1405, 200}, {1400, 100, 1500, 200}, kNoBorders, {{1100, 100, 1300, 300}},
         0, false, {}},
        {"no work area at all: nothing snaps",
         {388, 150, 488, 250}, {300, 150, 400, 250}, kNoBorders, {{500, 100, 700, 300}}, 0,
         false, {}, false},
        {"an unchanged rectangle is left alone",
         {395, 150, 495, 250}, {395, 150, 495, 250}, kNoBorders, {{500, 100, 700, 300}}, 0,
         false, {}},
        // Window A shows {100,100,400,400}; with 7 px invisible frames left, right and at the
        // bottom its window rectangle is {93,100,407,407}. B's visible left edge at 405
        // snaps onto A's visible right edge: B's window rectangle starts 7 px left of it.
        {"7 px invisible borders: the visible frames touch",
         {398, 100, 698, 407}, {500, 100, 800, 407}, {7, 0, 7, 7}, {{100, 100, 400, 400}}, 0,
         true, {393, 100, 693, 407}},
    };
    for (const SnapCase& c : cases) {
        CAtlArray<RECT> targets;
        CAtlArray<RECT> workAreas;
        for (const RECT& r : c.windows)
            targets.Add(r);
        if (c.withWorkArea) {
            targets.Add(kWorkArea);
            workAreas.Add(kWorkArea);
        }
        RECT snapped = {-1, -1, -1, -1};
        const bool result = SnapRect(c.proposed, c.current, c.borders, targets, workAreas,
                                     c.sizing, 12, &snapped);
        EXPECT_EQ(c.snaps, result) << c.what << ": " << Show(snapped);
        if (c.snaps && result) {
            EXPECT_TRUE(EqualRect(&snapped, &c.expected))
                << c.what << ": " << Show(snapped) << " expected " << Show(c.expected);
        }
        if (!c.snaps) {
            EXPECT_EQ(-1, snapped.left) << c.what << ": left untouched";
        }
    }
}

namespace {

// A visible test window (never activated) with the snapper's messages sent by hand.
struct SnapWindow
{
    explicit SnapWindow(int x = 200, int y = 200, int w = 300, int h = 200)
        : holder(CreateTestWindow(x, y, w, h, nullptr, WS_POPUP))
    {
        ShowWindow(holder.get(), SW_SHOWNOACTIVATE);
    }
    HWND get() const { return holder.get(); }
    RECT Rect() const
    {
        RECT r = {};
        GetWindowRect(holder.get(), &r);
        return r;
    }
    WindowHolder holder;
};

// A second subclasser that counts the messages it sees.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR, DWORD_PTR ref)
{
    ++*reinterpret_cast<int*>(ref);
    if (message == WM_NCDESTROY)
        ATL::XUnsubclassWindow(window, CountingProc, 1);
    return ATL::XCallNextSubclassProc(window, message, wParam, lParam);
}

} // namespace

// The move loop of a normal window snaps the proposed rectangle, rebuilt from where the
// drag began; a maximised window starts no loop and its rectangles pass unchanged.
TEST(XWindowSnapper, MoveLoopSnapsAndAMaximisedWindowStartsNone)
{
    SnapWindow window(200, 200, 300, 200);
    ASSERT_TRUE(window.get());
    XWindowSnapper snapper;
    ASSERT_EQ(1, snapper.Attach(window.get()));
    EXPECT_EQ(&snapper, XWindowSnapper::FromWindow(window.get()));
    SendMessageW(window.get(), WM_ENTERSIZEMOVE, 0, 0);
    // The cursor has not moved since the loop began: the rectangle comes back as the start
    // rectangle, whatever the system proposed.
    RECT proposed = {240, 230, 540, 430};
    SendMessageW(window.get(), WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(200, proposed.left);
    EXPECT_EQ(200, proposed.top);
    SendMessageW(window.get(), WM_EXITSIZEMOVE, 0, 0);
    // Outside a loop a move of the program's own snaps against the last loop's targets:
    // 5 px from the work area's left edge.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window.get(), nullptr, work.left + 5, 200, 300, 200,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(work.left, window.Rect().left);
    SetWindowPos(window.get(), nullptr, work.left + 40, 200, 300, 200,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(work.left + 40, window.Rect().left);

    ShowWindow(window.get(), SW_SHOWMAXIMIZED);
    SendMessageW(window.get(), WM_ENTERSIZEMOVE, 0, 0);
    RECT moving = {33, 44, 333, 244};
    SendMessageW(window.get(), WM_MOVING, 0, reinterpret_cast<LPARAM>(&moving));
    EXPECT_EQ(33, moving.left) << "a maximised window's rectangles pass unchanged";
    EXPECT_EQ(44, moving.top);
    SendMessageW(window.get(), WM_EXITSIZEMOVE, 0, 0);
    ShowWindow(window.get(), SW_SHOWNOACTIVATE);
}

// One snapper per window; the snapper and another subclasser leave in either order and the
// window keeps answering; a destroyed window lets go of its snapper.
TEST(XWindowSnapper, AttachAndDetachInAnyOrder)
{
    SnapWindow window;
    ASSERT_TRUE(window.get());
    XWindowSnapper first;
    XWindowSnapper second;
    ASSERT_EQ(1, first.Attach(window.get()));
    EXPECT_EQ(0, second.Attach(window.get())) << "the window has its snapper";
    EXPECT_EQ(nullptr, second.GetWindow());
    EXPECT_EQ(12, second.snapDistance);
    EXPECT_EQ(1, second.snapWhileSizing);

    for (int order = 0; order < 2; order++) {
        int seen = 0;
        ASSERT_TRUE(ATL::XSubclassWindow(window.get(), CountingProc, 1,
                                         reinterpret_cast<DWORD_PTR>(&seen)));
        if (order == 0) {
            EXPECT_EQ(1, first.Detach());
            EXPECT_TRUE(ATL::XUnsubclassWindow(window.get(), CountingProc, 1));
        } else {
            EXPECT_TRUE(ATL::XUnsubclassWindow(window.get(), CountingProc, 1));
            EXPECT_EQ(1, first.Detach());
        }
        EXPECT_EQ(0, first.Detach()) << "nothing hooked any more";
        EXPECT_EQ(nullptr, XWindowSnapper::FromWindow(window.get()));
        // The window's own procedure answers.
        EXPECT_EQ(HTCLIENT, SendMessageW(window.get(), WM_NCHITTEST, 0, MAKELPARAM(250, 250)));
        ASSERT_EQ(1, first.Attach(window.get()));
    }

    int seen = 0;
    ASSERT_TRUE(ATL::XSubclassWindow(window.get(), CountingProc, 1,
                                     reinterpret_cast<DWORD_PTR>(&seen)));
    EXPECT_EQ(1, first.Detach());
    EXPECT_EQ(1, second.Attach(window.get())) << "another snapper takes a window its snapper left";
    EXPECT_EQ(&second, XWindowSnapper::FromWindow(window.get()));
    DestroyWindow(window.holder.get());
    EXPECT_EQ(nullptr, XWindowSnapper::FromWindow(window.get()));
    EXPECT_EQ(nullptr, second.GetWindow());
    EXPECT_EQ(0, second.Detach());
    EXPECT_GT(seen, 0);
}
