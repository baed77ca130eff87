#include "atl/XWindow.h"

namespace ATL {

CStringW CWindow::GetWindowText() const
{
    CStringW text;
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (length <= 0)
        return text;
    const int copied = ::GetWindowTextW(m_hWnd, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer(copied > 0 ? copied : 0);
    return text;
}

BOOL CWindow::ModifyLong(int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    const DWORD old = static_cast<DWORD>(::GetWindowLongW(m_hWnd, index));
    const DWORD value = (old & ~dwRemove) | dwAdd;
    if (value == old)
        return FALSE;
    ::SetWindowLongW(m_hWnd, index, static_cast<LONG>(value));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWindow::CenterWindow(HWND hWndCenter)
{
    const DWORD style = GetStyle();
    const bool child = (style & WS_CHILD) != 0;
    if (!hWndCenter)
        hWndCenter = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

    RECT dialog;
    ::GetWindowRect(m_hWnd, &dialog);
    RECT area;
    RECT center;
    if (!child) {
        // inside the work area of the monitor of the window centred on (or of this one)
        if (hWndCenter && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter)))
            hWndCenter = nullptr;
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        ::GetMonitorInfoW(::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd,
                                              MONITOR_DEFAULTTONEAREST),
                          &mi);
        area = mi.rcWork;
        if (hWndCenter)
            ::GetWindowRect(hWndCenter, &center);
        else
            center = area;
    } else {
        // inside the parent's client area, in its coordinates
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        ::GetClientRect(hWndCenter, &center);
        ::MapWindowPoints(hWndCenter, parent, reinterpret_cast<POINT*>(&center), 2);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&dialog), 2);
    }

    const int width = dialog.right - dialog.left;
    const int height = dialog.bottom - dialog.top;
    int left = (center.left + center.right) / 2 - width / 2;
    int top = (center.top + center.bottom) / 2 - height / 2;
    if (left + width > area.right)
        left = area.right - width;
    if (left < area.left)
        left = area.left;
    if (top + height > area.bottom)
        top = area.bottom - height;
    if (top < area.top)
        top = area.top;
    return ::SetWindowPos(m_hWnd, nullptr, left, top, -1, -1,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace ATL
