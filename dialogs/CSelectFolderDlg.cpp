/*
 * Keeps a path field and a shell folder tree in step until the user accepts a folder. OnInitDialog
 * sizes the window, creates the skin panel and builds the layout, then starts a timer whose single
 * tick lets OnTimer attach the tree and the completion. From then on typed text moves the tree
 * through OnAutoCompleteMessage, and a choice in the tree rewrites the text through OnPathChanged.
 * bSelecting blocks that second path while the dialog moves the tree for the start path or typed
 * text. OnOK takes its result from the field, not from the tree.
 */
#include "dialogs/CSelectFolderDlg.h"

#include "dialogs/CDialogFonts.h"
#include "dialogs/XShellTreeCtrl.h"
#include "engine/CSettings.h"
#include "foundation/XAppPaths.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XWindowsVersion.h"
#include "skin/XSkinValues.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace {

const UINT_PTR kAttachTimer = 1;

struct ShortcutName
{
    const wchar_t* name;
    UINT id;
};
// A number added here must lie in the message map's range from CMD_SELECT_FOLDER_DESKTOP to
// CMD_SELECT_FOLDER_PICTURE, or OnShortcut is not called for it.
const ShortcutName kShortcuts[] = {
    {L"CMD_SELECT_FOLDER_DESKTOP", CMD_SELECT_FOLDER_DESKTOP},
    {L"CMD_SELECT_FOLDER_COMPUTER", CMD_SELECT_FOLDER_COMPUTER},
    {L"CMD_SELECT_FOLDER_DOCUMENT", CMD_SELECT_FOLDER_DOCUMENT},
    {L"CMD_SELECT_FOLDER_PICTURE", CMD_SELECT_FOLDER_PICTURE},
};

} // namespace

CSelectFolderDlg::CSelectFolderDlg() : sSkinSource(GetSkinPath()) {}

LRESULT CSelectFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Sized before centring, so that CenterWindow works with the final size. A WM_SIZE sent by
    // this call finds no layout yet, and OnSize then leaves the settings alone.
    if (g_settings.wndSF_w > 0 && g_settings.wndSF_h > 0)
        SetWindowPos(nullptr, 0, 0, g_settings.wndSF_w, g_settings.wndSF_h,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    CenterWindow(GetParent());
    SetDialogIcons(m_hWnd);
    g_language.LocalizeDialog(m_hWnd, IDD);

    HDC screen = ::GetDC(nullptr);
    g_nSkinDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);

    XSkinRoot& root = skinPanel.GetRoot();
    root.Reset();
    root.m_language = &g_language;
    root.m_rightToLeft = g_language.m_bRightToLeft;
    for (const ShortcutName& s : kShortcuts)
        root.AddId(s.name, s.id);

    RECT panel = {};
    ::GetWindowRect(GetDlgItem(IDC_STATIC_SKINPANEL), &panel);
    MapWindowPoints(nullptr, m_hWnd, (POINT*)&panel, 2);
    skinPanel.Create(m_hWnd, panel, sSkinSource,
                     GetWindowsVersion() >= 17 ? L"skin_select_folder_10.xml"
                                               : L"skin_select_folder.xml");
    BuildLayout();
    SetTimer(kAttachTimer, 100);
    return FALSE; // the focus is set once the tree is attached
}

// Edge parts are added before the client part, which takes the space they leave. Nodes without a
// window serve as containers or gaps, and each PushNode needs its PopNode.
void CSelectFolderDlg::BuildLayout()
{
    AttachDialog(m_hWnd);
    XAlignNode* panel = AddPanel(nullptr, 5, 5, 5);
    PushNode(panel);

    XAlignNode* top = AddWindow(panel, XALIGN_TOP, nullptr, 0, 25);
    AddWindow(top, XALIGN_LEFT, GetDlgItem(IDC_STATIC_FOLDER), 100, 0);
    AddWindow(top, XALIGN_CLIENT, GetDlgItem(IDC_COMBO_FOLDER), 0, 0);

    XAlignNode* bottom = AddWindow(panel, XALIGN_BOTTOM, nullptr, 0, 100);
    PushNode(bottom);
    XAlignNode* bar = AddWindow(bottom, XALIGN_TOP, nullptr, 0, 40);
    AddWindow(bar, XALIGN_RIGHT, nullptr, 10, 0);
    AddWindow(bar, XALIGN_RIGHT, GetDlgItem(IDC_BTN_NEWFOLDER), 95, 0);
    AddWindow(bottom, XALIGN_TOP, GetDlgItem(IDC_STATIC_LINE), 0, 2);
    XAlignNode* buttons = AddWindow(bottom, XALIGN_CLIENT, nullptr, 0, 0);
    AddWindow(buttons, XALIGN_RIGHT, nullptr, 10, 0);
    AddWindow(buttons, XALIGN_RIGHT, GetDlgItem(IDCANCEL), 80, 0);
    AddWindow(buttons, XALIGN_RIGHT, GetDlgItem(IDOK), 80, 0);
    // Room for the check mark, two edges and 6 pixels more: a 15-pixel mark and 2-pixel edges give
    // 15 + 4 + 6 = 25.
    const int checkExtra = GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE) + 1 + 5;
    AddWindow(buttons, XALIGN_LEFT, GetDlgItem(IDC_CHK_OPEN_SUBFOLDER), -checkExtra, 0);
    PopNode();

    XAlignNode* rest = AddWindow(panel, XALIGN_CLIENT, nullptr, 0, 0);
    AddWindow(rest, XALIGN_LEFT, skinPanel.m_hWnd, 100, 0);
    AddWindow(rest, XALIGN_CLIENT, GetDlgItem(IDC_TREE_FOLDER), 0, 0);
    PopNode();
    UpdateLayout();
}

LRESULT CSelectFolderDlg::OnTimerMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Stopped first, since the timer would otherwise repeat every 100 ms and OnTimer must attach
    // the tree only once.
    KillTimer(wParam);
    if (wParam == kAttachTimer)
        OnTimer();
    return 0;
}

void CSelectFolderDlg::OnTimer()
{
    shellBrowser.SetOptions(XShellListOptions());
    shellBrowser.AttachTree(m_hWnd, GetDlgItem(IDC_TREE_FOLDER));

    hCombo = GetDlgItem(IDC_COMBO_FOLDER);
    ::SendMessageW(hCombo, CB_ADDSTRING, 0, (LPARAM)sStartPath.GetString());
    for (POSITION pos = g_settings.recentFolderList.GetHeadPosition(); pos;)
        ::SendMessageW(hCombo, CB_ADDSTRING, 0,
                       (LPARAM)g_settings.recentFolderList.GetNext(pos).GetString());

    HWND edit = ::GetWindow(hCombo, GW_CHILD);
    if (edit && pathEdit.SubclassWindow(m_hWnd, edit))
        pathEdit.notifyId = IDC_COMBO_FOLDER;

    if (!sStartPath.IsEmpty()) {
        bSelecting = 1;
        SelectFolder(sStartPath);
        bSelecting = 0;
    }
    ::SetFocus(hCombo);
}

void CSelectFolderDlg::SetPathText(const wchar_t* text)
{
    const bool wasSetting = pathEdit.bSettingText;
    pathEdit.bSettingText = true;
    if (pathEdit.m_hWnd)
        ::SetWindowTextW(pathEdit.m_hWnd, text);
    else
        ::SetWindowTextW(GetDlgItem(IDC_COMBO_FOLDER), text);
    pathEdit.bSettingText = wasSetting;
}

void CSelectFolderDlg::SelectFolder(CStringW path)
{
    const int length = path.GetLength();
    if (length > 0 && (path[length - 1] == L'\\' || path[length - 1] == L'/'))
        path.Truncate(length - 1);
    // For a file D:\Photos\a.jpg the tree goes to D:\Photos while the field shows the whole path.
    // The text is set last, so it replaces what OnPathChanged may have written during SelectPath.
    const CStringW folder = PathIsDirectoryW(path) ? path : GetParentFolder(path);
    shellBrowser.SelectPath(folder);
    SetPathText(path);
}

LRESULT CSelectFolderDlg::OnShortcut(WORD, WORD id, HWND, BOOL&)
{
    int csidl = -1;
    switch (id) {
    case CMD_SELECT_FOLDER_DESKTOP:
        csidl = CSIDL_DESKTOP;
        break;
    case CMD_SELECT_FOLDER_DOCUMENT:
        csidl = CSIDL_PERSONAL;
        break;
    case CMD_SELECT_FOLDER_PICTURE:
        csidl = CSIDL_MYPICTURES;
        break;
    // Computer is a virtual folder without a file system path, so it is selected by its item list.
    // bSelecting is not set here, which lets OnPathChanged fill in the text.
    case CMD_SELECT_FOLDER_COMPUTER: {
        LPITEMIDLIST computer = nullptr;
        if (SUCCEEDED(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &computer)) &&
            computer) {
            shellBrowser.SelectPidlItem(computer);
            ILFree(computer);
        }
        return 0;
    }
    default:
        return 0; // a number between the four commands
    }
    wchar_t path[MAX_PATH] = {};
    if (SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE))
        SelectFolder(path);
    return 0;
}

LRESULT CSelectFolderDlg::OnNewFolder(WORD, WORD, HWND, BOOL&)
{
    shellBrowser.CreateNewFolder(g_language.GetText(L"TEXT_NEW_FOLDER", L"TEXT"));
    return 0;
}

LRESULT CSelectFolderDlg::OnComboCommand(WORD code, WORD id, HWND, BOOL& bHandled)
{
    // The parameter is rebuilt as WM_COMMAND carries it, number low and code high. A notification
    // that pathEdit does not take goes on through the message map.
    if (!pathEdit.OnEditNotify(MAKEWPARAM(id, code)))
        bHandled = FALSE;
    return 0;
}

LRESULT CSelectFolderDlg::OnAutoCompleteMessage(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (lParam != IDC_COMBO_FOLDER)
        return 0;
    const CStringW text = pathEdit.GetText();
    // A half-typed name is no folder and leaves the tree where it is. The flag keeps the tree's
    // path change from rewriting the text while the user types.
    if (!text.IsEmpty() && PathIsDirectoryW(text)) {
        bSelecting = 1;
        shellBrowser.SelectPath(text);
        bSelecting = 0;
    }
    return 0;
}

LRESULT CSelectFolderDlg::OnPathChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    if (bSelecting)
        return 0;
    CStringW current;
    if (pathEdit.m_hWnd)
        current = pathEdit.GetText();
    else
        GetDlgItemString(IDC_COMBO_FOLDER, m_hWnd, current);
    if (!(shellBrowser.sPath == current))
        SetPathText(shellBrowser.sPath);
    return 0;
}

LRESULT CSelectFolderDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    HWND tree = GetDlgItem(IDC_TREE_FOLDER);
    // During a rename in the tree, Enter or OK belongs to the label: Return is passed to its edit
    // field and the dialog stays open.
    if (shellBrowser.pTree && shellBrowser.pTree->bEditing) {
        HWND labelEdit = (HWND)::SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0);
        if (labelEdit) {
            ::SendMessageW(labelEdit, WM_KEYDOWN, VK_RETURN, 0);
            return 0;
        }
    }
    GetDlgItemString(IDC_COMBO_FOLDER, m_hWnd, sResultPath);
    if (sResultPath.IsEmpty())
        return 0;
    bOpenSubfolders = (int)::SendMessageW(GetDlgItem(IDC_CHK_OPEN_SUBFOLDER), BM_GETCHECK, 0, 0);
    // Expanded before it is stored, so the recent list gets the real folder and not a name such as
    // %USERPROFILE%.
    ExpandPathVariables(sResultPath);
    g_settings.AddRecentFolder(sResultPath);
    EndDialog(IDOK);
    return 0;
}

LRESULT CSelectFolderDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CSelectFolderDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (!m_dialog)
        return 0; // before the layout exists
    UpdateLayout();
    RECT window;
    GetWindowRect(&window);
    // The outer size is kept because OnInitDialog hands it to SetWindowPos, which takes outer
    // sizes.
    g_settings.wndSF_w = window.right - window.left;
    g_settings.wndSF_h = window.bottom - window.top;
    return 0;
}

LRESULT CSelectFolderDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    MINMAXINFO* info = (MINMAXINFO*)lParam;
    info->ptMinTrackSize.x = kMinWidth;
    info->ptMinTrackSize.y = kMinHeight;
    return 0;
}
