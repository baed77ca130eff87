// Monitors and work areas: placing rectangles and windows on the work area of a monitor.
// Rectangles are in screen coordinates. User-interface thread (the window functions);
// the rectangle functions may be called from any thread.
#pragma once

#include <windows.h>

// The work area and the rectangle of the monitor nearest to rect (either out pointer may
// be null). When the monitor cannot be asked, the work area is SPI_GETWORKAREA and the
// monitor (0, 0, SM_CXFULLSCREEN, SM_CYFULLSCREEN).
void GetMonitorRects(const RECT& rect, RECT* workArea, RECT* monitorRect);

// The work area of the monitor nearest to the point (SPI_GETWORKAREA when the monitor
// cannot be asked).
void GetWorkAreaAtPoint(POINT point, RECT* workArea);

// out = rect moved inside area, taking the area's width or height where rect is wider or
// taller. A null area means the work area of the monitor nearest to rect.
void FitRectToWorkArea(const RECT& rect, const RECT* area, RECT* out);

// Moves the window (without repainting) into the work area of its monitor when it sticks
// out; nothing when it already fits or its rectangle cannot be read.
void FitWindowToWorkArea(HWND window);
