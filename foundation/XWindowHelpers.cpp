/*
 * Wraps GDI and window queries for measuring text, finding system fonts, painting and hit-testing.
 * The functions keep no state between calls and work on the window or device context passed in.
 * Text is measured with whatever font is selected in the context, so the caller must select it
 * first.
 */
#include "foundation/XWindowHelpers.h"

#include <cwchar>

int GetWindowShowState(HWND window)
{
    WINDOWPLACEMENT placement;
    // GetWindowPlacement requires the structure size to be set beforehand.
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement))
        return 0;
    return static_cast<int>(placement.showCmd);
}

int GetTextHeight(const wchar_t* text, HDC dc)
{
    // Counts separators plus one, so "a\nb\n" is three lines: 48 pixels with a tmHeight of 16 and
    // no external leading.
    int lines = 1;
    if (text) {
        for (const wchar_t* p = text; *p; ++p) {
            if (*p == L'\n')
                ++lines;
        }
    }
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(dc, &metrics))
        return 0;
    return lines * (metrics.tmHeight + metrics.tmExternalLeading);
}

int GetTextWidth(const wchar_t* text, HDC dc)
{
    if (!text)
        return 0;
    int widest = 0;
    const wchar_t* line = text;
    for (;;) {
        const wchar_t* end = wcschr(line, L'\n');
        // The last line has no line feed and runs to the terminator; after a trailing "\n" its
        // length is 0 and it adds nothing.
        const size_t length = end ? static_cast<size_t>(end - line) : wcslen(line);
        if (length > 0) {
            SIZE size = {0, 0};
            if (GetTextExtentPoint32W(dc, line, static_cast<int>(length), &size) &&
                size.cx > widest)
                widest = size.cx;
        }
        if (!end)
            break;
        line = end + 1;
    }
    return widest;
}

CStringW GetGuiFontName(int* height)
{
    if (height)
        *height = 0;
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    if (!font)
        font = GetStockObject(SYSTEM_FONT);
    LOGFONTW logFont;
    if (!font || GetObjectW(font, sizeof(logFont), &logFont) == 0)
        return CStringW(L"System");
    // The sign is passed on: a negative lfHeight is a character height, a positive one a cell
    // height.
    if (height)
        *height = logFont.lfHeight;
    return CStringW(logFont.lfFaceName);
}

CStringW GetIconTitleFontName(int* height)
{
    if (height)
        *height = 0;
    LOGFONTW logFont;
    if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0))
        return CStringW(L"System");
    if (height)
        *height = logFont.lfHeight;
    return CStringW(logFont.lfFaceName);
}

void FillSolidRect(COLORREF color, HDC dc, const RECT* rect)
{
    if (!dc || !rect)
        return;
    // ETO_OPAQUE fills with the context's background colour, so no brush has to be created or
    // freed.
    const COLORREF oldColor = SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    SetBkColor(dc, oldColor);
}

void DrawCenteredText(const RECT* rect, HDC dc, const wchar_t* text)
{
    if (!dc || !rect || !text)
        return;
    RECT measured = *rect;
    DrawTextW(dc, text, -1, &measured, DT_CALCRECT);
    // A 100 by 20 rectangle with text measuring 60 by 16 gets margins of 20 and 2. Negative
    // margins become 0, since InflateRect would otherwise enlarge the target beyond the rectangle.
    int marginY = ((rect->bottom - rect->top) - (measured.bottom - measured.top)) / 2;
    int marginX = ((rect->right - rect->left) - (measured.right - measured.left)) / 2;
    if (marginY < 0)
        marginY = 0;
    if (marginX < 0)
        marginX = 0;
    RECT target = *rect;
    InflateRect(&target, -marginX, -marginY);
    DrawTextW(dc, text, -1, &target, 0);
}

LRESULT HitTestSizeGrip(HWND window, POINT screenPoint)
{
    RECT windowRect;
    // GetWindowRect reports screen coordinates, so the point is compared without conversion.
    if (!GetWindowRect(window, &windowRect))
        return HTCLIENT;
    RECT grip;
    grip.left = windowRect.right - GetSystemMetrics(SM_CYVSCROLL);
    grip.right = windowRect.right;
    grip.top = windowRect.bottom - GetSystemMetrics(SM_CXVSCROLL);
    grip.bottom = windowRect.bottom;
    return PtInRect(&grip, screenPoint) ? HTBOTTOMRIGHT : HTCLIENT;
}
