// The print layout: where the image lands on a sheet of paper, drawn into a bitmap that
// stands for the whole sheet (the preview's miniature) or for one horizontal band of it
// (printing renders a page band by band, so that no full-sheet bitmap is needed at high
// resolutions). Pure functions of their arguments.
#pragma once

#include <windows.h>

class XBitmap;

struct XPrintLayout
{
    // The sheet's physical size in millimetres (not the printable area): margins and the
    // zoom box are measured from the paper's edges. 0 width: nothing is placed.
    double sheetWidthMM = 210.0;
    double sheetHeightMM = 297.0;
    int marginL = 15; // millimetres
    int marginT = 15;
    int marginR = 15;
    int marginB = 15;
    int rotate = 0;       // the image is turned 90 degrees clockwise first
    int fitIn = 0;        // 1: the image covers the zoom box; 0: it fits inside it
    int zoomPercent = 100;
};

// The sheet's size in millimetres from a printer's physical size in device pixels and its
// resolution in dots per inch (the A4 default for a zero resolution).
double SheetMillimetres(int physicalPixels, int dotsPerInch, double fallback);

// Draws image (32 bits, may be rotated first) onto target, which holds rows bandTop ..
// bandTop + target height - 1 of a white sheet sheetWidth x sheetHeight pixels (target
// filled white first): the image scaled into the zoom box inside the margins, the margin
// bands painted white again when the image covers the box, and with preview grey margin
// guide lines. false when nothing could be drawn for lack of memory (the rotated copy);
// true also when the layout places nothing (no sheet width, no box).
bool RenderPage(const XBitmap& image, XBitmap& target, const XPrintLayout& layout, bool preview,
                int sheetWidth, int sheetHeight, int bandTop);

// The size of the preview's sheet in a client area of w x h pixels, in the sheet's shape: a
// sheet at least as wide as high is w - 10 wide, any other h - 10 high. Empty for a sheet
// without a height.
SIZE PreviewSheetSize(const XPrintLayout& layout, int w, int h);
