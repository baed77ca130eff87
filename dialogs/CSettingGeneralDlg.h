// CSettingGeneralDlg: the settings page "General" (snapping, recent folder, single
// instance, delete question, messages, always on top, Esc, update check, what happens after
// the last page). Filled in OnInitDialog; Apply stores every control. User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

class CSettingGeneralDlg : public ATL::CAxDialogImpl<CSettingGeneralDlg>
{
public:
    enum { IDD = IDD_SETTING_GENERAL };

    BEGIN_MSG_MAP(CSettingGeneralDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_CHK_CHECK_UPDATE, BN_CLICKED, OnCheckUpdateClicked)
    END_MSG_MAP()

    // The controls into g_settings.
    void Apply();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCheckUpdateClicked(WORD, WORD, HWND, BOOL&);

    CDialogFonts m_fonts;
};
