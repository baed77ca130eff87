/*
 * Checks rectangle fitting with fixed numbers first, then with the monitors and a window of the
 * running system. The table passes its own area, so its results do not depend on the screen; the
 * other tests ask GetMonitorRects for the work area and compute what they expect from it.
 */
#include "foundation/XWorkArea.h"

#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult RectIs(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    if (r.left == left && r.top == top && r.right == right && r.bottom == bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

// Shared edges count as inside, since a work area may equal its monitor.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST(FitRectToWorkArea, MovesOrShrinksIntoTheArea)
{
    const RECT area = {100, 50, 1100, 850}; // 1000 x 800
    struct Case
    {
        const char* what;
        RECT in;
        RECT out;
    } cases[] = {
        {"inside stays", {200, 100, 400, 300}, {200, 100, 400, 300}},
        {"exactly the area", {100, 50, 1100, 850}, {100, 50, 1100, 850}},
        {"wider takes the area's sides", {0, 100, 1500, 300}, {100, 100, 1100, 300}},
        {"taller takes the area's top and bottom", {200, 0, 400, 900}, {200, 50, 400, 850}},
        {"larger both ways", {-50, -50, 2000, 2000}, {100, 50, 1100, 850}},
        {"right overhang moves left", {1000, 100, 1200, 300}, {900, 100, 1100, 300}},
        {"left overhang moves right", {50, 100, 250, 300}, {100, 100, 300, 300}},
        {"bottom overhang moves up, height kept", {200, 800, 400, 900}, {200, 750, 400, 850}},
        {"top overhang moves down", {200, 0, 400, 100}, {200, 50, 400, 150}},
        {"corner overhang both ways", {1050, 800, 1250, 1000}, {900, 650, 1100, 850}},
        {"wider and below", {0, 900, 1200, 1000}, {100, 750, 1100, 850}},
    };
    for (const Case& c : cases) {
        // No row expects this value, so an out rectangle left unwritten fails.
        RECT out = {-1, -1, -1, -1};
        // The last row needs both axes: 1200 is wider than 1000, so x becomes 100 to 1100, and the
        // bottom at 1000 lies 150 below 850, so y moves to 750 to 850.
        FitRectToWorkArea(c.in, &area, &out);
        EXPECT_TRUE(RectIs(out, c.out.left, c.out.top, c.out.right, c.out.bottom)) << c.what;
    }
}

TEST(FitRectToWorkArea, WithoutAreaUsesTheNearestMonitor)
{
    RECT work, monitor;
    const RECT probe = {10, 10, 20, 20};
    GetMonitorRects(probe, &work, &monitor);
    EXPECT_TRUE(Inside(work, monitor));
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_GT(work.bottom - work.top, 0);
    GetMonitorRects(probe, nullptr, nullptr); // both out values optional

    RECT atPoint;
    GetWorkAreaAtPoint(POINT{15, 15}, &atPoint);
    EXPECT_TRUE(EqualRect(&atPoint, &work));

    const RECT farRight = {work.right + 500, work.top + 10, work.right + 600, work.top + 60};
    RECT out;
    // The rectangle is 100 wide and its right side is 600 past the work area, so it moves left by
    // 600 and keeps its top; the probed monitor has to be the nearest one for this.
    FitRectToWorkArea(farRight, nullptr, &out);
    EXPECT_TRUE(RectIs(out, work.right - 100, work.top + 10, work.right, work.top + 60));
}

TEST(FitWindowToWorkArea, MovesAWindowThatSticksOut)
{
    RECT work;
    GetMonitorRects(RECT{0, 0, 10, 10}, &work, nullptr);
    WindowHolder window(CreateTestWindow(work.right - 50, work.top + 20, 200, 100));
    ASSERT_NE(window.get(), nullptr);
    // Of the 200 pixels of width 150 lie past the right edge, so the window moves left by 150 and
    // keeps its size.
    FitWindowToWorkArea(window.get());
    RECT placed;
    ASSERT_TRUE(GetWindowRect(window.get(), &placed));
    EXPECT_TRUE(RectIs(placed, work.right - 200, work.top + 20, work.right, work.top + 120));

    FitWindowToWorkArea(nullptr); // no window: nothing happens
}

} // namespace
