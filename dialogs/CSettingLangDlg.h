// CSettingLangDlg: the settings page "Language": the language files under "langs" by the
// names they declare, their translators in a read-only box, a link to the page with more
// language files and one to the local folder. Choosing another file stores its name in
// g_settings.langFileName on OK and asks for a restart (g_appState.bRestart); the list is
// built the first time the page is shown, and Apply changes nothing before that.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"
#include "dialogs/XHyperLinkStatic.h"

// One language file of the list.
struct CLangFileInfo
{
    CStringW fileName;    // the name under "langs"
    CStringW displayName; // its "NAME"
    CStringW translator;  // its "TRANSLATOR" ("[br]" between lines)
};

class CSettingLangDlg : public ATL::CAxDialogImpl<CSettingLangDlg>
{
public:
    enum { IDD = IDD_SETTING_LANG };

    BEGIN_MSG_MAP(CSettingLangDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
    END_MSG_MAP()

    void Apply();

    // The folder of the language files ("langs\" beside the settings store).
    static CStringW GetLangFolder();

    CAtlArray<CLangFileInfo> m_langFiles;
    XHyperLinkStatic m_downloadLink;
    XHyperLinkStatic m_folderLink;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    void LoadLanguageList();

    HWND m_combo = nullptr;
    CDialogFonts m_fonts;
};
