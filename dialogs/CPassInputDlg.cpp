/*
 * Asks for a password, starting from the text in sPassword and replacing it only on OK, cut to
 * kMaxPassword characters.
 */
#include "dialogs/CPassInputDlg.h"

#include "foundation/XLanguage.h"

LRESULT CPassInputDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetDlgItemTextW(m_hWnd, IDC_EDIT_PASSWORD, sPassword);
    return TRUE;
}

LRESULT CPassInputDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    wchar_t buffer[kMaxPassword + 1] = {};
    GetDlgItemTextW(m_hWnd, IDC_EDIT_PASSWORD, buffer, kMaxPassword + 1);
    sPassword = buffer;
    // A plain memset could be optimised away here, as the buffer is not read again.
    SecureZeroMemory(buffer, sizeof(buffer));
    EndDialog(IDOK);
    return 0;
}

LRESULT CPassInputDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
