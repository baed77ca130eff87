#include "dialogs/XShellTreeCtrl.h"

#include "dialogs/XShellBrowser.h"

LRESULT XShellTreeCtrl::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    NMHDR* header = (NMHDR*)lParam;
    switch (header->code) {
    case TVN_ITEMEXPANDINGW:
        return pBrowser->OnItemExpanding((NMTREEVIEWW*)lParam);
    case TVN_SELCHANGEDW:
        pBrowser->OnSelChanged((NMTREEVIEWW*)lParam);
        return 0;
    case TVN_BEGINLABELEDITW:
        return pBrowser->OnBeginLabelEdit((NMTVDISPINFOW*)lParam);
    case TVN_ENDLABELEDITW:
        return pBrowser->OnEndLabelEdit((NMTVDISPINFOW*)lParam);
    default:
        bHandled = FALSE;
        return 0;
    }
}

// F2 and Delete are the browser's whether or not they do anything.
LRESULT XShellTreeCtrl::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == VK_F2)
        pBrowser->OnKeyF2();
    else if (wParam == VK_DELETE)
        pBrowser->OnKeyDelete();
    else
        bHandled = FALSE;
    return 0;
}
