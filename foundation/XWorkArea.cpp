/*
 * Looks up monitor work areas and fits rectangles and windows into them. FitWindowToWorkArea takes
 * the window's rectangle through FitRectToWorkArea, which asks GetMonitorRects for the area when
 * the caller gives none. The two queries fall back to system-wide values when the monitor cannot
 * be asked, so a requested rectangle is filled in either way.
 */
#include "foundation/XWorkArea.h"

namespace {

void GetSystemWorkArea(RECT* workArea)
{
    // The last resort is the whole primary screen, taskbar included.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, workArea, 0))
        SetRect(workArea, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

} // namespace

void GetMonitorRects(const RECT& rect, RECT* workArea, RECT* monitorRect)
{
    MONITORINFO info;
    // GetMonitorInfoW fails unless cbSize is set before the call.
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        if (workArea)
            *workArea = info.rcWork;
        if (monitorRect)
            *monitorRect = info.rcMonitor;
        return;
    }
    if (workArea)
        GetSystemWorkArea(workArea);
    if (monitorRect)
        SetRect(monitorRect, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
                GetSystemMetrics(SM_CYFULLSCREEN));
}

void GetWorkAreaAtPoint(POINT point, RECT* workArea)
{
    if (!workArea)
        return;
    MONITORINFO info;
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info))
        *workArea = info.rcWork;
    else
        GetSystemWorkArea(workArea);
}

void FitRectToWorkArea(const RECT& rect, const RECT* area, RECT* out)
{
    if (!out)
        return;
    RECT workArea;
    if (area)
        workArea = *area;
    else
        GetMonitorRects(rect, &workArea, nullptr);

    // Working on a copy lets out point at rect itself.
    RECT fitted = rect;
    // The size test comes first: once the rectangle is known to be no wider than the area, one
    // shift to an edge cannot push the other side out. In an area from 100 to 1100, a rectangle
    // from 1000 to 1200 moves by -100 and ends at 900 to 1100.
    if (fitted.right - fitted.left > workArea.right - workArea.left) {
        fitted.left = workArea.left;
        fitted.right = workArea.right;
    } else if (fitted.right > workArea.right) {
        OffsetRect(&fitted, workArea.right - fitted.right, 0);
    } else if (fitted.left < workArea.left) {
        OffsetRect(&fitted, workArea.left - fitted.left, 0);
    }
    if (fitted.bottom - fitted.top > workArea.bottom - workArea.top) {
        fitted.top = workArea.top;
        fitted.bottom = workArea.bottom;
    } else if (fitted.bottom > workArea.bottom) {
        OffsetRect(&fitted, 0, workArea.bottom - fitted.bottom);
    } else if (fitted.top < workArea.top) {
        OffsetRect(&fitted, 0, workArea.top - fitted.top);
    }
    *out = fitted;
}

void FitWindowToWorkArea(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    RECT fitted;
    FitRectToWorkArea(rect, nullptr, &fitted);
    if (!EqualRect(&rect, &fitted)) {
        MoveWindow(window, fitted.left, fitted.top, fitted.right - fitted.left,
                   fitted.bottom - fitted.top, FALSE);
    }
}
