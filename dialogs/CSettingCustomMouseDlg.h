// CSettingCustomMouseDlg: the settings page of the custom mouse actions: five buttons and
// the two wheel directions, each with a check box and a command list, and the two left-
// button options (double click maximises, click turns the page). The page fills its
// controls the first time it is shown; Apply changes nothing before that.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

class CSettingCustomMouseDlg : public ATL::CAxDialogImpl<CSettingCustomMouseDlg>
{
public:
    enum { IDD = IDD_SETTING_CUSTOMMOUSE };

    BEGIN_MSG_MAP(CSettingCustomMouseDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_LBUTTON, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CLICK2PAGETURN, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_MBUTTON, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_RBUTTON, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_XBUTTON, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_YBUTTON, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_WHEELUP, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_CHK_CUSTOM_WHEELDN, BN_CLICKED, OnStateChange)
        COMMAND_HANDLER(IDC_COMBO_CUSTOM_LBUTTON, CBN_SELCHANGE, OnStateChange)
    END_MSG_MAP()

    // The rows and the two options into g_settings once the page was shown.
    void Apply();

    int m_loaded = 0;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStateChange(WORD, WORD, HWND, BOOL&);
    void LoadSettings();
    // A custom left button excludes both left-button options; click-turns-page excludes
    // double-click-maximises; each command list is enabled with its check box.
    void UpdateStates();

    CDialogFonts m_fonts;
};
