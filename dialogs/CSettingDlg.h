// CSettingDlg: the settings dialog. A skinned column of tabs ("SettingTab.xml" in a
// CSkinWindow) on the left, one child page per tab on the right, "OK" that applies every
// page to g_settings and "INIT" that asks to reset all settings (g_appState.bResetSettings).
// There is no Cancel button: Esc and the close box end the dialog with IDCANCEL and apply
// nothing (what a page does at once says so in its header).
//
// The caller constructs the dialog, may set g_lastSettingsPage to the wanted tab, sets
// g_settingsMainWindow, runs it with DoModal and, after IDOK, saves and applies the
// settings itself. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CSettingAssocDlg.h"
#include "dialogs/CSettingAssocNewDlg.h"
#include "dialogs/CSettingBookmark.h"
#include "dialogs/CSettingCustomKeyDlg.h"
#include "dialogs/CSettingCustomMouseDlg.h"
#include "dialogs/CSettingEtcDlg.h"
#include "dialogs/CSettingGeneralDlg.h"
#include "dialogs/CSettingImageProcDlg.h"
#include "dialogs/CSettingLangDlg.h"
#include "dialogs/CSettingShellDlg.h"
#include "dialogs/CSettingViewDlg.h"
#include "skin/CSkinWindow.h"

// The tab indexes of the dialog (what ShowPage and g_lastSettingsPage take).
enum SettingTab
{
    SETTINGTAB_GENERAL = 0,
    SETTINGTAB_VIEW = 1,
    SETTINGTAB_IMAGEPROCESS = 2,
    SETTINGTAB_ASSOC = 3,
    SETTINGTAB_KEYBOARD = 4,
    SETTINGTAB_MOUSE = 5,
    SETTINGTAB_BOOKMARK = 6,
    SETTINGTAB_SHELL = 7,
    SETTINGTAB_ETC = 8,
    SETTINGTAB_LANG = 9,
    SETTINGTAB_COUNT = 10
};

// The tab shown last; 0 at process start, kept for the process, never stored.
extern int g_lastSettingsPage;
// The main window: the View page previews its colours there (may be null).
extern HWND g_settingsMainWindow;

class CSettingDlg : public ATL::CAxDialogImpl<CSettingDlg>
{
public:
    enum { IDD = IDD_SETTING };

    CSettingDlg();
    ~CSettingDlg() override;

    BEGIN_MSG_MAP(CSettingDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDOK, 0, OnOK)
        COMMAND_HANDLER(IDCANCEL, 0, OnCancel)
        COMMAND_HANDLER(IDC_BTN_INIT, 0, OnResetSettings)
        XMSGMAP_COMMAND(TabIndexOfCommand(LOWORD(wParam)) >= 0, OnTabCommand)
    END_MSG_MAP()

    // Shows page i, hides the others, marks its tab; g_lastSettingsPage = i.
    void ShowPage(int index);
    // The tab index of a tab command (CMD_SETTINGTAB_...); -1 for any other id.
    static int TabIndexOfCommand(UINT id);
    // The page window of a tab; null for a tab without a page.
    HWND PageWindow(int index) const;

    // Where the tab skin is read; GetSkinPath() unless the owner sets it before DoModal.
    CStringW sSkinSource;
    // 1 when the Windows 8 association page serves the association tab (Windows 8 or later
    // and not portable).
    int m_useNewAssocPage;

    CSettingGeneralDlg m_generalPage;
    CSettingViewDlg m_viewPage;
    CSettingBookmark m_bookmarkPage;
    CSettingAssocNewDlg m_assocNewPage;
    CSettingAssocDlg m_assocPage;
    CSettingImageProcDlg m_imageProcPage;
    CSettingCustomKeyDlg m_customKeyPage;
    CSettingCustomMouseDlg m_customMousePage;
    CSettingShellDlg m_shellPage;
    CSettingEtcDlg m_etcPage;
    CSettingLangDlg m_langPage;
    CSkinWindow m_tabStrip;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnResetSettings(WORD, WORD, HWND, BOOL&);
    LRESULT OnTabCommand(WORD, WORD id, HWND, BOOL&);
    void CreatePages();
};
