// CSettingShellDlg: the settings page "Shell": the Explorer integration options. The
// program only shows and stores them. Filled in OnInitDialog; Apply stores every control.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

class CSettingShellDlg : public ATL::CAxDialogImpl<CSettingShellDlg>
{
public:
    enum { IDD = IDD_SETTING_SHELL };

    BEGIN_MSG_MAP(CSettingShellDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_CHK_SHELL_USE_SHELL_MENU, BN_CLICKED, OnStateClicked)
        COMMAND_HANDLER(IDC_CHK_SHELL_PREVIEW_IMAGE, BN_CLICKED, OnStateClicked)
        COMMAND_HANDLER(IDC_CHK_SHELL_SHOW_WITH_PIXELNEST, BN_CLICKED, OnStateClicked)
    END_MSG_MAP()

    void Apply();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStateClicked(WORD, WORD, HWND, BOOL&);
    // Each option is enabled while the options it depends on are checked.
    void UpdateStates();

    CDialogFonts m_fonts;
};
