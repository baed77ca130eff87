#include "dialogs/CBookmarkDlg.h"

#include "dialogs/CDialogFonts.h"
#include "dialogs/XBookmarkFile.h"
#include "engine/CSettings.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"

#include <commctrl.h>
#include <commdlg.h>

int g_lastBookmarkIndex = 0;

LRESULT BookmarkList::OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (key == VK_DELETE) {
        ::PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(IDC_BTN_DEL, BN_CLICKED), 0);
        bHandled = TRUE;
    } else if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
        SendMessageW(WM_SETREDRAW, FALSE, 0);
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        const int count = (int)SendMessageW(LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < count; i++)
            SendMessageW(LVM_SETITEMSTATE, (WPARAM)i, (LPARAM)&item);
        SendMessageW(WM_SETREDRAW, TRUE, 0);
        Invalidate();
    }
    return 0;
}

LRESULT CBookmarkDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    if (g_settings.nBookmarkEditDlgW != 0 && g_settings.nBookmarkEditDlgH != 0)
        SetWindowPos(nullptr, 0, 0, g_settings.nBookmarkEditDlgW, g_settings.nBookmarkEditDlgH,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    CenterWindow(GetParent());
    SetDialogIcons(m_hWnd);

    hList = GetDlgItem(IDC_LIST_BOOKMARK);
    listCtrl.hDialog = m_hWnd;
    listCtrl.SubclassWindow(hList);
    ::SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                   LVS_EX_FULLROWSELECT);

    AttachDialog(m_hWnd);
    XAlignNode* panel = AddPanel(nullptr, 5, 5, 5);
    PushNode(panel);
    XAlignNode* bar = AddWindow(panel, XALIGN_BOTTOM, nullptr, 0, 40);
    AddWindow(bar, XALIGN_RIGHT, nullptr, 10, 0);
    AddWindow(bar, XALIGN_RIGHT, GetDlgItem(IDOK), 100, 0);
    AddWindow(bar, XALIGN_LEFT, GetDlgItem(IDC_BTN_DEL), -30, 0);
    AddWindow(bar, XALIGN_LEFT, GetDlgItem(IDC_BTN_IMPORT), -30, 0);
    AddWindow(bar, XALIGN_LEFT, GetDlgItem(IDC_BTN_EXPORT), -30, 0);
    AddWindow(panel, XALIGN_CLIENT, hList, 0, 0);
    PopNode();
    UpdateLayout();

    RECT list;
    ::GetWindowRect(hList, &list);
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = (list.right - list.left) - GetSystemMetrics(SM_CXHSCROLL) - 5;
    column.pszText = const_cast<wchar_t*>(g_language.GetText(L"TEXT_BOOKMARKEDITDLG_PATH", L"TEXT"));
    ::SendMessageW(hList, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);

    FillList();
    UpdateDeleteButton();
    const int count = (int)::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0);
    if (g_lastBookmarkIndex >= 0 && g_lastBookmarkIndex < count) {
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(hList, LVM_SETITEMSTATE, (WPARAM)g_lastBookmarkIndex, (LPARAM)&item);
        ::SendMessageW(hList, LVM_ENSUREVISIBLE, (WPARAM)g_lastBookmarkIndex, FALSE);
    }
    return TRUE;
}

void CBookmarkDlg::FillList()
{
    ::SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < g_settings.bookmarkList.GetCount(); i++) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = (int)i;
        item.pszText = const_cast<wchar_t*>(g_settings.bookmarkList[i].GetString());
        ::SendMessageW(hList, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }
}

void CBookmarkDlg::UpdateDeleteButton()
{
    const int selected = (int)::SendMessageW(hList, LVM_GETSELECTEDCOUNT, 0, 0);
    ::EnableWindow(GetDlgItem(IDC_BTN_DEL), selected > 0);
}

LRESULT CBookmarkDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (!m_dialog)
        return 0; // before the layout exists
    UpdateLayout();
    RECT client;
    ::GetClientRect(hList, &client);
    ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, 0, client.right);
    return 0;
}

LRESULT CBookmarkDlg::OnItemChanged(int, LPNMHDR, BOOL&)
{
    UpdateDeleteButton();
    return 0;
}

LRESULT CBookmarkDlg::OnDoubleClick(int, LPNMHDR, BOOL&)
{
    PostMessageW(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

void CBookmarkDlg::RememberSize()
{
    RECT window;
    GetWindowRect(&window);
    g_settings.nBookmarkEditDlgW = window.right - window.left;
    g_settings.nBookmarkEditDlgH = window.bottom - window.top;
}

LRESULT CBookmarkDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    nSelectedIndex = (int)::SendMessageW(hList, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    g_lastBookmarkIndex = nSelectedIndex;
    RememberSize();
    EndDialog(IDOK);
    return 0;
}

LRESULT CBookmarkDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    RememberSize();
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CBookmarkDlg::OnDelete(WORD, WORD, HWND, BOOL&)
{
    if (::GetFocus() == GetDlgItem(IDC_BTN_DEL))
        ::SetFocus(hList);
    // From the last row down, so that the indexes still to visit stay valid.
    for (int i = (int)::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0) - 1; i >= 0; i--) {
        if (!(::SendMessageW(hList, LVM_GETITEMSTATE, (WPARAM)i, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        if ((size_t)i < g_settings.bookmarkList.GetCount())
            g_settings.bookmarkList.RemoveAt((size_t)i);
        ::SendMessageW(hList, LVM_DELETEITEM, (WPARAM)i, 0);
    }
    UpdateDeleteButton();
    return 0;
}

void CBookmarkDlg::ShowMessage(const wchar_t* key)
{
    XMessageBox::Show(m_hWnd, g_language.GetText(key, L"TEXT"),
                      g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
}

bool CBookmarkDlg::ChooseFile(bool save, CStringW& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const CStringW title = g_language.GetText(L"TEXT_APP_NAME", L"TEXT");
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = L"Bookmark File\0*.bookmark;\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"bookmark";
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_DONTADDTORECENT;
    // Replacing an existing file is asked first.
    ofn.Flags |= save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)))
        return false;
    path = buffer;
    return true;
}

LRESULT CBookmarkDlg::OnExport(WORD, WORD, HWND, BOOL&)
{
    CStringW path;
    if (ChooseFile(true, path))
        ExportTo(path);
    return 0;
}

LRESULT CBookmarkDlg::OnImport(WORD, WORD, HWND, BOOL&)
{
    CStringW path;
    if (ChooseFile(false, path))
        ImportFrom(path);
    return 0;
}

void CBookmarkDlg::ExportTo(const wchar_t* path)
{
    ShowMessage(WriteBookmarkFile(path, g_settings.bookmarkList) ? L"TEXT_MSG_BOOKMARK_EXPORTED"
                                                                 : L"TEXT_MSG_BOOKMARK_EXPORT_FAILED");
}

void CBookmarkDlg::ImportFrom(const wchar_t* path)
{
    CAtlArray<CStringW> paths;
    const XBookmarkReadResult result = ReadBookmarkFile(path, paths);
    if (result == BOOKMARK_READ_UNREADABLE) {
        ShowMessage(L"TEXT_MSG_BOOKMARK_OPEN_FAILED");
        return;
    }
    if (result == BOOKMARK_READ_EMPTY) {
        ShowMessage(L"TEXT_MSG_BOOKMARK_IMPORT_FAILED");
        return;
    }
    for (size_t i = 0; i < paths.GetCount(); i++)
        g_settings.AddBookmark(paths[i], FALSE);
    FillList();
    UpdateDeleteButton();
    g_settings.Save();
    ShowMessage(L"TEXT_MSG_BOOKMARK_IMPORTED");
}
