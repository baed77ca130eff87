#include "dialogs/XGroupCheckListCtrl.h"

void XGroupCheckListCtrl::Init()
{
    SendMessageW(LVM_ENABLEGROUPVIEW, TRUE, 0);
    SendMessageW(LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_BORDERSELECT | LVS_EX_SNAPTOGRID);
    SendMessageW(LVM_SETVIEW, LV_VIEW_SMALLICON, 0);
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    if (style & LVS_ALIGNLEFT)
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(LVS_ALIGNLEFT));
}

void XGroupCheckListCtrl::AddGroup(const wchar_t* header)
{
    // The build's own layout: the 32-bit size would be refused by a 64-bit list view.
    LVGROUP group = {};
    group.cbSize = sizeof(group);
    group.mask = LVGF_HEADER | LVGF_GROUPID;
    CStringW text = header;
    group.pszHeader = text.GetBuffer();
    group.cchHeader = text.GetLength();
    group.iGroupId = m_groupCount;
    SendMessageW(LVM_INSERTGROUP, static_cast<WPARAM>(m_groupCount),
                 reinterpret_cast<LPARAM>(&group));
    text.ReleaseBuffer();
    ++m_groupCount;
}

LRESULT XGroupCheckListCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    OffsetWindowOrgEx(dc, -kContentShift, 0, nullptr);
    SendMessageW(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT XGroupCheckListCtrl::OnMouse(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (m_forwarding) {
        handled = FALSE; // the shifted message itself: on to the list view
        return 0;
    }
    // x in the low word, wrapping in 16 bits like the message's own coordinates
    const WORD x = static_cast<WORD>(LOWORD(lParam) - kContentShift);
    const LPARAM shifted = MAKELPARAM(x, HIWORD(lParam));
    m_forwarding = 1;
    const LRESULT result = SendMessageW(message, wParam, shifted);
    m_forwarding = 0;
    return result;
}
