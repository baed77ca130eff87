/*
 * Keeps a scroll bar and a window's children in step. Both public methods limit the wanted
 * position, store it in nPos and pass it to ScrollChildren, which moves the children by the
 * difference from nScrolled.
 */
#include "dialogs/MyScrollDlg.h"

void MyScrollDlg::ScrollChildren(HWND window, int pos)
{
    // Going from 30 to 50 moves the children by -20, that is up. An unchanged position moves
    // nothing.
    if (pos != nScrolled)
        ScrollWindowEx(window, 0, nScrolled - pos, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    nScrolled = pos;
}

void MyScrollDlg::UpdateScrollInfo(int contentHeight, HWND window, int clientHeight)
{
    // Showing or hiding the bar can resize the client area and send WM_SIZE, which leads back
    // here; the nested call must do nothing.
    if (m_updating)
        return;
    m_updating = 1;
    // Content of 900 in a client height of 600 gives 350. Less the page of 50, the last position
    // is 300, exactly the hidden part.
    const int maximum = contentHeight - clientHeight + 50;
    if (maximum <= 50) {
        ShowScrollBar(window, SB_VERT, FALSE);
        ScrollChildren(window, 0);
        nPos = 0;
        bScrollable = 0;
        m_updating = 0;
        return;
    }
    const bool wasHidden = !bScrollable;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = 50;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    ShowScrollBar(window, SB_VERT, TRUE);

    int pos = wasHidden ? 0 : nPos;
    if (pos > maximum - 50)
        pos = maximum - 50;
    if (pos < 0)
        pos = 0;
    nPos = pos;
    SetScrollPos(window, SB_VERT, pos, TRUE);
    ScrollChildren(window, pos);
    bScrollable = 1;
    m_updating = 0;
}

void MyScrollDlg::OnVScroll(int code, HWND window)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_VERT, &info);
    int pos = nPos;
    switch (code) {
    case SB_LINEUP:
        pos -= 10;
        break;
    case SB_LINEDOWN:
        pos += 10;
        break;
    case SB_PAGEUP:
        pos -= 50;
        break;
    case SB_PAGEDOWN:
        pos += 50;
        break;
    case SB_THUMBTRACK:
        pos = info.nTrackPos;
        break;
    default:
        break;
    }
    // While the bar is hidden the only valid position is 0, whatever range Windows still reports.
    const int last = bScrollable ? info.nMax - 50 : 0;
    if (pos > last)
        pos = last;
    if (pos < 0)
        pos = 0;
    if (pos == nPos)
        return;
    nPos = pos;
    SetScrollPos(window, SB_VERT, pos, TRUE);
    ScrollChildren(window, pos);
}
