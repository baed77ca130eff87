// CSelectFolderDlg: the program's modal folder chooser. A path combo box with folder
// completion and the recently chosen folders, a shell folder tree, a skinned side panel
// with four shortcuts (Desktop, Computer, Documents, Pictures), a New-folder button and a
// check box asking to open the sub-folders too. Resizable (at least 510 x 510 pixels); its
// size is kept in the settings (wndSF_w, wndSF_h) for the caller to save.
//
// The caller sets sStartPath, runs the dialog modally and on IDOK reads sResultPath (with
// environment variables expanded) and bOpenSubfolders; OK also puts the folder at the head
// of the recent folders. The tree and the completion are attached 100 ms after the dialog
// opens, once it is visible. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CAutoCompleteDirEdit.h"
#include "dialogs/XShellBrowser.h"
#include "skin/CSkinWindow.h"
#include "skin/XAlignDlg.h"

class CSelectFolderDlg : public ATL::CAxDialogImpl<CSelectFolderDlg>, public XAlignDlg
{
public:
    enum { IDD = IDD_SELECT_FOLDER };
    // The smallest outer size the user can give the dialog, in pixels.
    static constexpr int kMinWidth = 510;
    static constexpr int kMinHeight = 510;

    CSelectFolderDlg();

    BEGIN_MSG_MAP(CSelectFolderDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDOK, BN_CLICKED, OnOK)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnCancel)
        MESSAGE_HANDLER(WM_AUTOCOMPLETE_UPDATE, OnAutoCompleteMessage)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        COMMAND_ID_HANDLER(IDC_COMBO_FOLDER, OnComboCommand)
        COMMAND_HANDLER(IDC_BTN_NEWFOLDER, BN_CLICKED, OnNewFolder)
        COMMAND_RANGE_HANDLER(CMD_SELECT_FOLDER_DESKTOP, CMD_SELECT_FOLDER_PICTURE, OnShortcut)
        MESSAGE_HANDLER(WM_TIMER, OnTimerMessage)
        MESSAGE_HANDLER(WM_XSHELL_NOTIFY_PATHCHANGED, OnPathChanged)
        CHAIN_MSG_MAP(XAlignDlg)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // Selects the path's folder in the tree (its parent folder when the path names no
    // folder) and shows the path, without one trailing separator, in the combo box.
    void SelectFolder(CStringW path);

    CStringW sStartPath;  // input: the folder shown first (may be empty)
    CStringW sResultPath; // output: the chosen folder
    int bOpenSubfolders = 0;
    XShellBrowser shellBrowser;
    HWND hCombo = nullptr;
    CAutoCompleteDirEdit pathEdit;
    CSkinWindow skinPanel;
    int bSelecting = 0; // the dialog itself selects: the tree's path change is not the user's
    // The skin source of the side panel: the program's skin folder unless changed before
    // the dialog opens.
    CStringW sSkinSource;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    void OnTimer();
    LRESULT OnTimerMessage(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnAutoCompleteMessage(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnComboCommand(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnNewFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnShortcut(WORD, WORD id, HWND, BOOL&);
    LRESULT OnPathChanged(UINT, WPARAM, LPARAM, BOOL&);
    void BuildLayout();
    // The path field's text set by the dialog: the completion does not react to it.
    void SetPathText(const wchar_t* text);
};
