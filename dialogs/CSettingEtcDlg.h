// CSettingEtcDlg: the settings page "Miscellaneous": the two photo folders, the external
// editor (with a menu of editors found on the disk), page-turn sound, RAW files, window
// fitting and the screen saver. The page fills its controls the first time it is shown;
// Apply changes nothing before that. User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

// An image editor the "SET FAST" menu looks for: its menu name and its path below a
// program folder.
struct CKnownEditor
{
    const wchar_t* name;
    const wchar_t* path;
};
constexpr int KNOWN_EDITOR_COUNT = 17;
extern const CKnownEditor g_knownEditorTable[KNOWN_EDITOR_COUNT];

// One editor found: its name and full path.
struct CFoundEditor
{
    CStringW name;
    CStringW path;
};

// For each row of g_knownEditorTable in order, the first base folder under which the
// row's file exists gives one entry.
void FindKnownEditors(const CAtlArray<CStringW>& baseFolders, CAtlArray<CFoundEditor>& found);
// The program files folder, the same with " Files (x86)" and the system folder.
void GetEditorBaseFolders(CAtlArray<CStringW>& baseFolders);

class CSettingEtcDlg : public ATL::CAxDialogImpl<CSettingEtcDlg>
{
public:
    enum { IDD = IDD_SETTING_ETC };

    BEGIN_MSG_MAP(CSettingEtcDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        COMMAND_HANDLER(IDC_BTN_PHOTOFOLDER_SET, BN_CLICKED, OnSetPhotoFolder)
        COMMAND_HANDLER(IDC_BTN_PHOTOFOLDER2_SET, BN_CLICKED, OnSetPhotoFolder)
        COMMAND_HANDLER(IDC_BTN_PHOTOFOLDER_OPEN, BN_CLICKED, OnOpenPhotoFolder)
        COMMAND_HANDLER(IDC_BTN_PHOTOFOLDER2_OPEN, BN_CLICKED, OnOpenPhotoFolder)
        COMMAND_HANDLER(IDC_BTN_EXTPROGRAM_SET, BN_CLICKED, OnBrowseEditor)
        COMMAND_HANDLER(IDC_BTN_EXTPROGRAM_SET_FAST, BN_CLICKED, OnKnownEditorsMenu)
        COMMAND_HANDLER(IDC_CHK_DO_NOT_LOAD_RAW_IMAGE_FILE, BN_CLICKED, OnRawClicked)
    END_MSG_MAP()

    // The controls into g_settings once the page was shown; nothing before.
    void Apply();

    int m_loaded = 0;
    // Where "SET FAST" looks for editors; GetEditorBaseFolders when empty.
    CAtlArray<CStringW> m_editorBaseFolders;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetPhotoFolder(WORD, WORD id, HWND, BOOL&);
    LRESULT OnOpenPhotoFolder(WORD, WORD id, HWND, BOOL&);
    LRESULT OnBrowseEditor(WORD, WORD, HWND, BOOL&);
    LRESULT OnKnownEditorsMenu(WORD, WORD, HWND, BOOL&);
    LRESULT OnRawClicked(WORD, WORD, HWND, BOOL&);
    void LoadSettings();
    void UpdateStates();

    CDialogFonts m_fonts;
};
