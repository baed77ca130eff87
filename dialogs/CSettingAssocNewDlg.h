// CSettingAssocNewDlg: the association tab's page for Windows 8 and later: four texts that
// explain how the system chooses default programs, a button that opens the system's own
// interface for that, and a button that switches the tab to the classic page for as long
// as the settings dialog stays open. It changes no setting and has no Apply.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

class CSettingDlg;

class CSettingAssocNewDlg : public ATL::CAxDialogImpl<CSettingAssocNewDlg>
{
public:
    enum { IDD = IDD_SETTING_ASSOC_NEW };

    BEGIN_MSG_MAP(CSettingAssocNewDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_BTN_LAUNCH_ASSOC_REG_UI, 0, OnLaunchAssocUI)
        COMMAND_HANDLER(IDC_BTN_SHOW_CLASSIC_ASSOC_UI, 0, OnShowClassicUI)
    END_MSG_MAP()

    // The settings dialog that owns the page (set before the page is created; not owned).
    CSettingDlg* m_owner = nullptr;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLaunchAssocUI(WORD, WORD, HWND, BOOL&);
    LRESULT OnShowClassicUI(WORD, WORD, HWND, BOOL&);

    CDialogFonts m_fonts;
};

// Opens the "Default apps" page of the Windows 10 settings; false when it could not.
bool LaunchDefaultAppsSettings();
