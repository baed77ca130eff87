// The value parsers of skin files: numbers and rectangles scaled by the skin DPI,
// booleans, colours, cursors, hit-test codes, image types and window styles, and the
// default names of controls without a "Name".
//
// Names and keywords are compared exactly (case included) except colour names. Numbers
// are read as decimal integers up to the first character that is not a digit (wcstol);
// an empty or unreadable number is 0. User-interface thread (g_nSkinDpi and the name
// counter are process-wide and unguarded).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The one skin DPI, initially 96. Skin pixel values are written for 96 DPI and scaled with
// MulDiv(value, g_nSkinDpi, 96). Each skin host sets it before it loads a skin; all roots
// share it.
extern int g_nSkinDpi;

// The image types of skin images ("ImageType" and the like).
enum XSkinImageType
{
    XSKIN_IMAGE_DEFAULT = 0,
    XSKIN_IMAGE_CENTER = 1,
    XSKIN_IMAGE_TILE = 2,
    XSKIN_IMAGE_STRETCH = 3,
    XSKIN_IMAGE_FRAME = 4,
    XSKIN_IMAGE_HFRAME = 5,
    XSKIN_IMAGE_VFRAME = 6,
    XSKIN_IMAGE_FILLFRAME = 7,
    XSKIN_IMAGE_LEFT_CENTER = 8,
};

// One row of the named-colour table.
struct XSkinNamedColor
{
    const wchar_t* name; // lower case
    COLORREF color;
};

// The 138 named colours of skin files in table order; the last row is "transparent"
// (0xFFFFFFFF). The markup text uses the first 137.
extern const XSkinNamedColor g_skinNamedColors[];
extern const int g_skinNamedColorCount;

// The number x g_nSkinDpi / 96 (MulDiv).
int XSkinParseInt(const wchar_t* value);
// Reads "%d,%d,%d,%d" into a, b, c, d in that order and scales each number read by the
// skin DPI; targets whose number is missing keep their value.
void XSkinParseRect(const wchar_t* value, int& a, int& b, int& c, int& d);
// 1 for "true" or "1", 0 for anything else.
int XSkinParseBool(const wchar_t* value);
// The screen's LOGPIXELSX; 96 when it cannot be read.
int XSkinScreenDpi();
// "NonameControl-%d" with the process's running number (from 1), which then grows by 1.
CStringW XSkinMakeDefaultName();
// "#RRGGBB" (two hex digits each, missing parts 0) or a name of the first namedColors rows
// of the named-colour table, any case: 1 and the colour; 0 otherwise.
int XSkinParseRgbOrName(const wchar_t* value, int namedColors, COLORREF& color);
// A colour: "#RRGGBB" (two hex digits each, missing parts 0), a colour name of the table
// (any case), or a system-colour name "COLOR_BACKGROUND" ... "COLOR_BTNHIGHLIGHT" (any
// case), which gives the negated system-colour index (-1 ... -20; users draw a negative
// value with GetSysColor of its negation); anything else 0.
COLORREF XSkinParseColor(const wchar_t* value);
// The system cursor of the name ("IDC_HAND", "IDC_ARROW" ...), or null for another value.
// System cursors are shared: never destroy them.
HCURSOR XSkinParseCursor(const wchar_t* value);
// The WM_NCHITTEST value of a hit-test name ("HTCAPTION" ...), or -2 when there is none.
int XSkinParseNcHitTest(const wchar_t* value);
// 1 and the image type for one of the nine keywords ("default", "center", "tile",
// "stretch", "frame", "hframe", "vframe", "fillframe", "left_center"); 0 with the out
// value unchanged for any other value (the caller reports error 771).
int XSkinParseImageType(const wchar_t* value, int& out);
// The SDK value of one WS_ or ES_ style name; 0 for any other name.
DWORD XSkinParseWindowStyle(const wchar_t* name);
// The OR of the styles of a comma-separated list (runs of commas count as one; blanks are
// part of the names, so "WS_CHILD, WS_VISIBLE" gives WS_CHILD only).
DWORD XSkinParseWindowStyles(const wchar_t* value);
