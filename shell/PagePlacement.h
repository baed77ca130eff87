// Pure geometry of the main window's page display: where a still page of the rendered view
// goes on the canvas (zoom, scroll, top alignment, clipping), the scroll range of an image
// larger than the canvas, the zoom steps, and the page slider's width.
#pragma once

#include <windows.h>

#include "atl/XAtl.h"

class XBitmap;

struct StillPagePlacement
{
    int drawn = 0;    // something of the page lies on the canvas
    RECT source = {}; // the visible part of the view, in view pixels
    RECT dest = {};   // where it goes on the canvas (canvas coordinates, no margins)
    RECT unclipped = {}; // the destination before clipping
};

// The page is the view's size x size pixels at its top-left corner; zoomPercent 0 draws it
// at its size. alignTop: a page taller than the canvas shows its top edge (scrollY set),
// one wider its left edge, or its right edge with startRight (scrollX set).
StillPagePlacement PlaceStillPage(const XBitmap& view, SIZE size, SIZE canvas, int zoomPercent,
                                  int alignTop, int startRight, int& scrollX, int& scrollY);

// The scroll range of one direction: an image `image` pixels long on a canvas `canvas`
// long. false (offset 0) when it fits; otherwise [*low, *high].
bool ScrollRange(int image, int canvas, int* low, int* high);

// One direction's scroll offset clamped to ScrollRange (0 when the image fits, or with
// centre); true when the image does not fit.
bool ClampScroll(int image, int canvas, bool centre, int& scroll);

// The zoom percentage after a step from old (a zoom already applies); see ZoomBy.
int NextZoomPercent(int old, int step);
// The first zoom percentage from the effective size base (no zoom applied yet).
int FirstZoomPercent(int base, int step);
// The page slider's width for a list of count pages: 3 pixels a page within 120 .. 500.
int PageSliderWidth(int count);
// The title-bar form of a title: each "\" becomes " \x2029> " (a trail of folders).
CStringW MakeTitleTrail(const wchar_t* text);
