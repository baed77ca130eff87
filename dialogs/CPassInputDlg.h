// CPassInputDlg: the modal password question for an encrypted archive. The caller sets
// sPassword (empty, or the last password), runs the dialog and reads sPassword after
// IDOK; Cancel leaves it as it was. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"

class CPassInputDlg : public ATL::CAxDialogImpl<CPassInputDlg>
{
public:
    enum { IDD = IDD_PASSINPUT };
    // The longest password the dialog returns, in characters.
    static constexpr int kMaxPassword = 1023;

    BEGIN_MSG_MAP(CPassInputDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDOK, BN_CLICKED, OnOK)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnCancel)
    END_MSG_MAP()

    CStringW sPassword;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
};
