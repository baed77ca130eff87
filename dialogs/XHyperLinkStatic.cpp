/*
 * Turns a static control into a clickable link and widens dialog buttons to their texts. Attach
 * subclasses the window, copies its caption into sText and prepares a normal and an underlined
 * font; painting and measuring then read sText, not the window's caption. Mouse movement sets
 * bHover and the leave message clears it, and that flag picks colour and font at the next paint. A
 * press sets bPressed and captures the mouse, and the release decides whether it was a click.
 */
#include "dialogs/XHyperLinkStatic.h"

#include "foundation/XWindowMessages.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

const COLORREF kLinkColor = 0xFF0000;  // blue
const COLORREF kHoverColor = 0x0000FF; // red

SIZE MeasureText(HWND window, HFONT font, const wchar_t* text, int length)
{
    SIZE size = {};
    HDC dc = GetDC(window);
    if (!dc)
        return size;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32W(dc, text, length, &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

// Reads the button's caption, measures it in the button's own font and changes only the width;
// position and height stay.
void FitButtonToText(HWND dialog, HWND button)
{
    RECT rect = {};
    GetWindowRect(button, &rect);
    MapWindowPoints(nullptr, dialog, (POINT*)&rect, 2);
    wchar_t buffer[1025] = L"";
    GetWindowTextW(button, buffer, 1025);
    CStringW text = buffer;
    text.Replace(L"&&", L"#");
    text.Remove(L'&');
    const SIZE extent = MeasureText(button, (HFONT)SendMessageW(button, WM_GETFONT, 0, 0), text,
                                    text.GetLength());
    // The text height serves as the allowance for the check mark, so a text of 80 x 13 gives a
    // width of 103.
    MoveWindow(button, rect.left, rect.top, extent.cx + extent.cy + 10, rect.bottom - rect.top,
               TRUE);
}

} // namespace

XHyperLinkStatic::XHyperLinkStatic()
    : hCursor(LoadCursorW(nullptr, IDC_HAND)), clrBack(GetSysColor(COLOR_BTNFACE))
{
}

XHyperLinkStatic::~XHyperLinkStatic()
{
    if (hUnderlineFont)
        DeleteObject(hUnderlineFont);
}

// The given font is only borrowed, while the underlined copy made from it belongs to this object.
// The previous copy is deleted here, so fonts can be set repeatedly without piling up handles.
void XHyperLinkStatic::SetFonts(HFONT font)
{
    hFont = font;
    if (hUnderlineFont) {
        DeleteObject(hUnderlineFont);
        hUnderlineFont = nullptr;
    }
    LOGFONTW lf = {};
    if (font && GetObjectW(font, sizeof(lf), &lf)) {
        lf.lfUnderline = TRUE;
        hUnderlineFont = CreateFontIndirectW(&lf);
    }
}

SIZE XHyperLinkStatic::TextExtent()
{
    return MeasureText(m_hWnd, (HFONT)::SendMessageW(m_hWnd, WM_GETFONT, 0, 0), sText, sText.GetLength());
}

bool XHyperLinkStatic::Attach(HWND staticWindow, HWND parent, HFONT font, const wchar_t* target,
                              bool fit)
{
    if (!target || !*target)
        return true;
    if (!SubclassWindow(staticWindow))
        return false;
    hParent = parent;
    sUrl = target;
    const int length = ::GetWindowTextLengthW(staticWindow);
    wchar_t* buffer = sText.GetBuffer(length + 1);
    const int read = ::GetWindowTextW(staticWindow, buffer, length + 1);
    sText.ReleaseBufferSetLength(read > 0 ? read : 0);
    if (font)
        SetFonts(font);
    else if (!hFont)
        SetFonts((HFONT)::SendMessageW(parent, WM_GETFONT, 0, 0));

    if (fit) {
        const SIZE size = TextExtent();
        RECT rect = {};
        ::GetWindowRect(m_hWnd, &rect);
        ::MapWindowPoints(nullptr, parent, (POINT*)&rect, 2);
        const LONG style = (LONG)GetStyle();
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        // The control shrinks to its text, so its corner has to move to keep the text where the
        // alignment put it. With a width of 200 and a text of 80, centred text moves left by 60
        // and right-aligned text by 120.
        int left = rect.left, top = rect.top, cx = size.cx;
        if (style & SS_CENTERIMAGE)
            top += (height - size.cy) / 2;
        const int type = style & SS_TYPEMASK;
        if (type == SS_CENTER)
            left += (width - size.cx) / 2;
        else if (type == SS_RIGHT)
            left = rect.right - size.cx;
        if ((style & SS_PATHELLIPSIS) && cx > width)
            cx = width;
        ::SetWindowPos(m_hWnd, nullptr, left, top, cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

void XHyperLinkStatic::FitToText()
{
    if (!m_hWnd)
        return;
    RECT rect = {};
    ::GetWindowRect(m_hWnd, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (POINT*)&rect, 2);
    MoveWindow(rect.left, rect.top, TextExtent().cx, rect.bottom - rect.top, TRUE);
}

LRESULT XHyperLinkStatic::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rect = {};
    ::GetClientRect(m_hWnd, &rect);
    const LONG style = (LONG)GetStyle();
    UINT format = 0;
    if (style & SS_CENTERIMAGE)
        format = DT_SINGLELINE | DT_VCENTER;
    else if (style & 0x0C)
        format = DT_SINGLELINE;
    else
        format = DT_WORDBREAK;
    const int type = style & SS_TYPEMASK;
    if (type == SS_CENTER)
        format |= DT_CENTER;
    else if (type == SS_RIGHT)
        format |= DT_RIGHT;
    if ((style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    else if ((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS)
        format |= DT_PATH_ELLIPSIS | DT_SINGLELINE;

    SetBkColor(dc, clrBack);
    SetTextColor(dc, bHover ? kHoverColor : kLinkColor);
    HGDIOBJ old = nullptr;
    // The font is selected only if there is one; the previous object goes back into the device
    // context before painting ends, because the fonts outlive this call.
    if (HFONT font = bHover ? hUnderlineFont : hFont)
        old = SelectObject(dc, font);
    DrawTextW(dc, sText, sText.GetLength(), &rect, format);
    if (old)
        SelectObject(dc, old);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT XHyperLinkStatic::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT rect = {};
    ::GetClientRect(m_hWnd, &rect);
    HBRUSH brush = CreateSolidBrush(clrBack);
    FillRect((HDC)wParam, &rect, brush);
    DeleteObject(brush);
    return 0;
}

LRESULT XHyperLinkStatic::OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&)
{
    // A static without SS_NOTIFY answers HTTRANSPARENT, which would send the mouse messages to the
    // window beneath; claiming the client area brings them here.
    return HTCLIENT;
}

LRESULT XHyperLinkStatic::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& handled)
{
    SetCursor(hCursor);
    // bHover also records that leave tracking is armed. Tracking ends with one leave message, so
    // it is requested again on each entry, and if the request fails the flag stays 0 and the next
    // move tries again. The repaint asked for first is only queued, so it sees the new flag.
    if (!bHover) {
        Invalidate();
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE | TME_HOVER;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 1;
        bHover = _TrackMouseEvent(&track) ? 1 : 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT XHyperLinkStatic::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& handled)
{
    bHover = 0;
    Invalidate();
    handled = FALSE;
    return 0;
}

LRESULT XHyperLinkStatic::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    // Capture makes the release arrive here even when the button is let go outside the control.
    bPressed = 1;
    ::SetCapture(m_hWnd);
    return 0;
}

LRESULT XHyperLinkStatic::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!bPressed)
        return 0;
    bPressed = 0;
    ReleaseCapture();
    POINT cursor = {};
    RECT rect = {};
    GetCursorPos(&cursor);
    ::GetWindowRect(m_hWnd, &rect);
    // Both the cursor and the rectangle are in screen coordinates. Dragging off the link before
    // releasing cancels the click, with neither a notification nor an opened target.
    if (!PtInRect(&rect, cursor))
        return 0;
    ::PostMessageW(hParent, WM_HYPERLINK_STATIC_NOTIFY, (WPARAM)this, 0);
    if (!sUrl.IsEmpty() && sUrl != L"URL_NULL")
        ShellExecuteW(nullptr, L"open", sUrl, nullptr, nullptr, SW_SHOW);
    return 0;
}

void FitButtonsToText(HWND dialog)
{
    for (HWND child = FindWindowExW(dialog, nullptr, L"Button", nullptr); child;
         child = FindWindowExW(dialog, child, L"Button", nullptr)) {
        // Tests bits of the button type: BS_PUSHBUTTON (0) and BS_RADIOBUTTON (4) give zero and
        // keep their width, while BS_DEFPUSHBUTTON (1) and BS_AUTOCHECKBOX (3) are fitted.
        if (GetWindowLongW(child, GWL_STYLE) & 0xB)
            FitButtonToText(dialog, child);
    }
}
