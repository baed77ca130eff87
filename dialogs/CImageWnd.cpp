/*
 * Draws a bitmap over a checkerboard into a back buffer and copies that buffer to the window.
 * UpdateScrollBars measures the client area and limits the scroll positions, and Render composes
 * the buffer from those values, so they must run in that order before the copy. WM_PAINT only
 * copies the buffer and relies on an earlier Render.
 */
#include "dialogs/CImageWnd.h"

HWND CImageWnd::CreatePreview(HWND parent, const RECT& rect)
{
    ATL::CWndClassInfo& info = GetWndClassInfo();
    // The class information is shared by all instances and read when Create registers the class,
    // so the icon must be set before that.
    if (!info.m_wc.hIcon)
        info.m_wc.hIcon = LoadIconW(ATL::AtlGetModuleInstance(), MAKEINTRESOURCEW(129));
    RECT r = rect;
    return Create(parent, &r, L"ImageWnd", WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_VSCROLL | WS_HSCROLL);
}

void CImageWnd::Refresh()
{
    cxImage = bmpImage.width;
    cyImage = bmpImage.height;
    UpdateScrollBars();
    Render();
    bmpBuffer.DrawToWindow(m_hWnd, 0, 0);
}

void CImageWnd::UpdateScrollBars()
{
    if (!m_hWnd || m_updating)
        return;
    // Showing or hiding a bar can send WM_SIZE straight back into OnSize; the flag keeps that
    // nested call from restarting the calculation.
    m_updating = 1;
    RECT client;
    GetClientRect(&client);
    cxClient = client.right;
    cyClient = client.bottom;
    // One bar can take the room the other needed: the second pass sees the final client.
    for (int pass = 0; pass < 2; pass++) {
        xRange = cxImage - cxClient;
        yRange = cyImage - cyClient;
        const int ranges[2] = {xRange, yRange};
        const int bars[2] = {SB_HORZ, SB_VERT};
        for (int i = 0; i < 2; i++) {
            if (ranges[i] <= 0) {
                ::ShowScrollBar(m_hWnd, bars[i], FALSE);
                continue;
            }
            SCROLLINFO info = {};
            info.cbSize = sizeof(info);
            info.fMask = SIF_RANGE | SIF_PAGE;
            // Windows lets the thumb reach nMax - nPage + 1: a range of 300 gives nMax 350 and a
            // last position of 301, which OnScroll limits to 300.
            info.nMax = ranges[i] + 50;
            info.nPage = 50;
            ::SetScrollInfo(m_hWnd, bars[i], &info, TRUE);
            ::ShowScrollBar(m_hWnd, bars[i], TRUE);
        }
        GetClientRect(&client);
        cxClient = client.right;
        cyClient = client.bottom;
    }
    xRange = cxImage - cxClient;
    yRange = cyImage - cyClient;
    // A smaller image or larger window can leave the old position beyond the new range.
    xScroll = xRange < 0 ? 0 : xScroll > xRange ? xRange : xScroll < 0 ? 0 : xScroll;
    yScroll = yRange < 0 ? 0 : yScroll > yRange ? yRange : yScroll < 0 ? 0 : yScroll;
    m_updating = 0;
}

void CImageWnd::Render()
{
    if (cxClient <= 0 || cyClient <= 0)
        return;
    // The buffer grows but does not shrink, so it may be larger than the client area.
    if (bmpBuffer.width < cxClient || bmpBuffer.height < cyClient)
        bmpBuffer.Recreate(cxClient, cyClient, 24);
    bmpBuffer.FillChecker();
    if (!bmpImage.bits)
        return;
    // A client width of 400 centres a 300-pixel image at 50. A 700-pixel image scrolled by 120
    // gets -120, so the copy starts at source column 120.
    const int x = cxClient - cxImage >= 1 ? (cxClient - cxImage) / 2 : -xScroll;
    const int y = cyClient - cyImage >= 1 ? (cyClient - cyImage) / 2 : -yScroll;
    // Negative positions are clipped by the copy: the source starts further in.
    bmpBuffer.Blit(bmpImage, x < 0 ? 0 : x, y < 0 ? 0 : y, x < 0 ? -x : 0, y < 0 ? -y : 0, -1, -1,
                   true);
}

LRESULT CImageWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    UpdateScrollBars();
    Render();
    return 0;
}

LRESULT CImageWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT& r = ps.rcPaint;
    bmpBuffer.Draw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left, r.top);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CImageWnd::OnScroll(UINT message, WPARAM wParam, LPARAM, BOOL&)
{
    const bool horizontal = message == WM_HSCROLL;
    int& pos = horizontal ? xScroll : yScroll;
    const int range = horizontal ? xRange : yRange;
    int next = pos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        next -= 10;
        break;
    case SB_LINEDOWN:
        next += 10;
        break;
    case SB_PAGEUP:
        next -= 50;
        break;
    case SB_PAGEDOWN:
        next += 50;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = HIWORD(wParam);
        break;
    default:
        break;
    }
    if (next > range)
        next = range;
    if (next < 0)
        next = 0;
    pos = next;
    ::SetScrollPos(m_hWnd, horizontal ? SB_HORZ : SB_VERT, pos, TRUE);
    Render();
    bmpBuffer.DrawToWindow(m_hWnd, 0, 0);
    return 0;
}
