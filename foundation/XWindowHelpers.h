// Small window, font and text helpers of the skin toolkit, the main window and the
// dialogs. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The showCmd of GetWindowPlacement (SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
// ...); 0 when the placement cannot be read.
int GetWindowShowState(HWND window);

// (line feeds in the text + 1) * (tmHeight + tmExternalLeading) of the context's font;
// an empty or null text is one line.
int GetTextHeight(const wchar_t* text, HDC dc);

// The width of the widest line of the text (lines end at "\n"; a "\r" before it stays
// part of its line), measured with GetTextExtentPoint32W; 0 for an empty text.
int GetTextWidth(const wchar_t* text, HDC dc);

// Face name and lfHeight of the stock DEFAULT_GUI_FONT (SYSTEM_FONT when that is
// missing); "System" and 0 when neither can be described. height may be null.
CStringW GetGuiFontName(int* height);

// Face name and lfHeight of the icon-title font (SPI_GETICONTITLELOGFONT); "System" and
// 0 when it cannot be read. height may be null.
CStringW GetIconTitleFontName(int* height);

// Fills the rectangle with the colour (ExtTextOutW, ETO_OPAQUE) and restores the
// context's background colour; nothing when the context or the rectangle is null.
void FillSolidRect(COLORREF color, HDC dc, const RECT* rect);

// Draws the text centred in the rectangle (measured with DT_CALCRECT; a text larger than
// the rectangle starts at its top or left and is clipped to it); nothing when the
// context or the rectangle is null.
void DrawCenteredText(const RECT* rect, HDC dc, const wchar_t* text);

// The WM_NCHITTEST answer of a resizable popup list: HTBOTTOMRIGHT when the screen point
// lies in the bottom-right square of the window's rectangle (SM_CYVSCROLL wide,
// SM_CXVSCROLL high, its right and bottom edges outside), else HTCLIENT.
LRESULT HitTestSizeGrip(HWND window, POINT screenPoint);
