// XShellTreeCtrl: the subclass the shell browser installs on its tree-view control. It
// receives the tree's notifications that the owner dialog reflects back (OCM_NOTIFY) and
// the keys F2 and Delete, and hands them to its browser. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"

#include <commctrl.h>

class XShellBrowser;

class XShellTreeCtrl : public ATL::CWindowImpl<XShellTreeCtrl>
{
public:
    explicit XShellTreeCtrl(XShellBrowser* browser) : pBrowser(browser) {}

    BEGIN_MSG_MAP(XShellTreeCtrl)
        MESSAGE_HANDLER(OCM_NOTIFY, OnReflectedNotify)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    END_MSG_MAP()

    XShellBrowser* pBrowser; // not owned
    int bEditing = 0;        // an allowed label edit is open

private:
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
};
