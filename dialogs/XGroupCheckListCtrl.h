// XGroupCheckListCtrl: a dialog's list view made into a check list in group view, its
// content drawn 8 pixels to the right of the control's left edge (and the left-button
// mouse messages shifted back by the same amount, so that a click meets what is drawn under
// it). A member of its dialog, attached in WM_INITDIALOG; lets go of the list view when
// that is destroyed. User-interface thread.
//
// The group messages need version 6 of the common controls; without it the list shows the
// same items with their check boxes, ungrouped.
#pragma once

#include "atl/XAtlWin.h"

#include <commctrl.h>

class XGroupCheckListCtrl : public ATL::CWindowImpl<XGroupCheckListCtrl>
{
public:
    // How far the content is drawn to the right, in pixels.
    static constexpr int kContentShift = 8;

    BEGIN_MSG_MAP(XGroupCheckListCtrl)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnMouse)
    END_MSG_MAP()

    // Group view, check boxes, small-icon view; drops LVS_ALIGNLEFT.
    void Init();
    // Adds a group with the next group id (0, 1, 2, ... in the order added).
    void AddGroup(const wchar_t* header);

    int GetGroupCount() const { return m_groupCount; }

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

    int m_forwarding = 0; // 1 while a shifted mouse message goes to the list view
    int m_groupCount = 0;
};
