/*
 * Shows how far an opening has come and records a cancel request. Cancelling only sets a flag,
 * which SetProgress hands back to its caller on the next call; the window itself stays up.
 */
#include "dialogs/COpenProgressDlg.h"

#include "foundation/XLanguage.h"

#include <commctrl.h>

int COpenProgressDlg::SetProgress(float percent)
{
    // Before WM_INITDIALOG there is no bar, but the flag is still returned. 37.56 percent sets
    // position 375.
    if (hProgress)
        ::SendMessageW(hProgress, PBM_SETPOS, (WPARAM)(int)(percent * 1000.0f / 100.0f), 0);
    return bCancelled;
}

LRESULT COpenProgressDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    g_language.LocalizeDialog(m_hWnd, IDD);
    hProgress = GetDlgItem(IDC_PROGRESS_OPEN);
    ::SendMessageW(hProgress, PBM_SETRANGE32, 0, 1000);
    return TRUE;
}

// Minimising the window minimises its owner too (it is what the user sees of the program
// meanwhile); restoring it restores the owner.
LRESULT COpenProgressDlg::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    HWND owner = GetParent();
    if (wParam == SIZE_MINIMIZED) {
        if (owner)
            ::ShowWindow(owner, SW_MINIMIZE);
        bOwnerMinimized = 1;
    } else if (wParam == SIZE_RESTORED) {
        if (owner && bOwnerMinimized)
            ::ShowWindow(owner, SW_RESTORE);
        bOwnerMinimized = 0;
    }
    return 0;
}

LRESULT COpenProgressDlg::OnActivateApp(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Restoring this window is enough: its own SIZE_RESTORED then brings the owner back through
    // OnSize.
    if (wParam && bOwnerMinimized)
        ShowWindow(SW_RESTORE);
    return 0;
}

LRESULT COpenProgressDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    bCancelled = 1;
    return 0;
}
