// The page chooser (see CPageSelectDlg.h).
#include "dialogs/CPageSelectDlg.h"

#include "dialogs/CDialogFonts.h"
#include "engine/CSettings.h"
#include "engine/CViewState.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"

#include <commctrl.h>

#include <algorithm>
#include <ctime>
#include <cwchar>

namespace {

// Characters read of a row's first-column text and written of a date.
constexpr int kTextChars = 1024;
// Rows made visible on each side of a selected row.
constexpr int kVisibleNeighbours = 20;
// The height range of the thumbnail strip (96-DPI pixels), as its splitter keeps it.
constexpr int kStripMinHeight = 50;
constexpr int kStripMaxHeight = 300;

// Both tables are indexed by the method number (0 name, 1 date, 2 size, 3 extension), so their
// entries must stay in the same order.
const wchar_t* const kSortMethodKeys[4] = {L"TEXT_SORT_METHOD_FILENAME", L"TEXT_SORT_METHOD_DATE",
                                           L"TEXT_SORT_METHOD_SIZE", L"TEXT_SORT_METHOD_EXT"};
const UINT kSortMethodCommands[4] = {CMD_SORT_METHOD_FILENAME, CMD_SORT_METHOD_DATE,
                                     CMD_SORT_METHOD_SIZE, CMD_SORT_METHOD_EXT};

// The mask covers both bits, so a state of 0 clears selection and focus together, while the row's
// other state bits stay untouched.
void SetRowState(HWND list, int row, UINT state)
{
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = state;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void EnsureVisible(HWND list, int row)
{
    ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

int RowCount(HWND list)
{
    return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

CStringW RowText(HWND list, int row)
{
    // The buffer starts empty, so a row that cannot be read gives an empty text. A text longer
    // than 1023 characters is cut.
    wchar_t text[kTextChars] = L"";
    LVITEMW item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = kTextChars;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

int ColumnWidth(HWND list, int column)
{
    return static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

} // namespace

// ---- the rules ----

CStringW PageSelectNameText(const CFileItem& item)
{
    // An archive entry stands in the archive as a file in a folder.
    CStringW path = item.path;
    // Everything from the first bar on gives way to a backslash, so "d:\b.zip|in\c.png" becomes
    // "d:\b.zip\" and the archive's file name stands where the parent folder's name would.
    const int bar = path.Find(L'|');
    if (bar >= 0)
        path = path.Left(bar) + L"\\";
    CStringW text;
    text.Format(L"%s\\%s", GetParentFolderName(path).GetString(), item.name);
    return text;
}

CStringW PageSelectDateText(INT64 time)
{
    if (time == 0)
        return CStringW();
    const __time64_t value = static_cast<__time64_t>(time);
    struct tm local;
    if (_localtime64_s(&local, &value) != 0)
        return CStringW();
    wchar_t text[kTextChars];
    // wcsftime returns 0 when the text does not fit, and the result is then empty.
    const size_t length = wcsftime(text, kTextChars, L"%c", &local);
    return CStringW(text, static_cast<int>(length));
}

CStringW PageSelectSizeText(INT64 size)
{
    // -1 is an unknown size: no text rather than a negative one.
    return size > 0 ? FormatByteSizeShort(size) : CStringW();
}

void SortForColumnClick(int column, int method, int descending, int& newMethod, int& newDescending)
{
    // With the date ascending (method 1, descending 0), a click on column 1 gives date descending,
    // and the next click ascending again. Coming from the extension method (3), a click on column
    // 0 gives name ascending.
    newMethod = column == 1 ? 1 : column == 2 ? 2 : 0;
    newDescending = newMethod == method && !descending ? 1 : 0;
}

int SortColumnOfMethod(int method)
{
    return method >= 0 && method <= 2 ? method : -1;
}

int NeighbourRow(int selected, int step, int count)
{
    // The selection is checked before the step is added: from -1, a step of +1 would otherwise
    // land on row 0. With 10 rows, row 9 and +1 reach 10 and give -1.
    if (selected < 0 || selected >= count)
        return -1;
    const int row = selected + step;
    return row >= 0 && row < count ? row : -1;
}

// ---- XFileList ----

LRESULT XFileList::OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE; // the list view sees every key too
    // Selecting the neighbour makes the list view send LVN_ITEMCHANGED, through which the dialog's
    // OnItemChanged moves the strip along. Delete is posted instead of sent, so the deletion
    // starts only after this key message has been dealt with.
    if (key == VK_LEFT || key == VK_RIGHT) {
        const int selected = static_cast<int>(SendMessageW(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        const int row = NeighbourRow(selected, key == VK_LEFT ? -1 : 1,
                                     static_cast<int>(SendMessageW(LVM_GETITEMCOUNT, 0, 0)));
        if (row >= 0) {
            SetRowState(m_hWnd, row, LVIS_SELECTED | LVIS_FOCUSED);
            EnsureVisible(m_hWnd, row);
        }
    } else if (key == VK_DELETE) {
        ::PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(IDC_BTN_DEL, BN_CLICKED), 0);
    }
    return 0;
}

// ---- CPageSelectDlg ----

CPageSelectDlg::CPageSelectDlg()
    : pMainWnd(nullptr), hList(nullptr), nSelected(-1), pViewState(nullptr),
      pWorkerHost(nullptr), pStripNode(nullptr), pStripSplitter(nullptr), nSortColumn(0)
{
}

CPageSelectDlg::~CPageSelectDlg()
{
    // The host is called from here, so it must outlive the dialog object and not only the dialog's
    // window.
    if (pMainWnd)
        pMainWnd->SetPageSelectOpen(0);
}

// The order matters: the strip's window and the list's columns come first, then the layout that
// places them, then the first OnSize, and last the forced sort that fills the rows and the
// selection that needs them.
LRESULT CPageSelectDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (pMainWnd)
        pMainWnd->SetPageSelectOpen(1);
    CenterWindow(GetParent());
    SetDialogIcons(m_hWnd);
    g_language.LocalizeDialog(m_hWnd, IDD);

    thumbStrip.pWorkerHost = pWorkerHost;
    thumbStrip.AttachFileList(pViewState);
    // An empty rectangle will do, because the layout gives the strip its place. The window must
    // exist before AddWindow is handed its handle below.
    RECT none = {0, 0, 0, 0};
    thumbStrip.Create(m_hWnd, none, nullptr, WS_CHILD | WS_VISIBLE);

    hList = GetDlgItem(IDC_LIST_PAGESELECT);
    ::SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const wchar_t* const titles[3] = {L"TEXT_SELECTFILEDLG_FILELIST", L"TEXT_SELECTFILEDLG_DATE",
                                      L"TEXT_SELECTFILEDLG_SIZE"};
    // The name column's 100 is only a start: OnSize gives it whatever width the other two columns
    // leave.
    const int widths[3] = {100, g_settings.nPageSelectColW1, g_settings.nPageSelectColW2};
    for (int i = 0; i < 3; i++) {
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = std::max(widths[i], 0);
        column.pszText = const_cast<wchar_t*>(g_language.GetText(titles[i], L"TEXT"));
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    // (the rows come with the forced sort below)

    if (g_settings.nPageSelectDlgW != 0 && g_settings.nPageSelectDlgH != 0) {
        // A stored 0 means there is no size to restore, and the template's size stays. OnSize
        // passes over the WM_SIZE sent here, since the layout is not attached yet.
        SetWindowPos(nullptr, 0, 0, g_settings.nPageSelectDlgW, g_settings.nPageSelectDlgH,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
        // SWP_NOMOVE kept the top left corner in place, so the resized window has to be centred
        // again.
        CenterWindow(GetParent());
    }

    m_windowMargins = {6, 3, 6, 3};
    AttachDialog(m_hWnd);
    const int checkWidth =
        GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE) + 1;
    XAlignNode* panel = AddPanel(nullptr, 5, 5, 5);
    PushNode(panel);
    // A height from a hand-edited settings file is kept within the splitter's range.
    const int stripHeight = std::min(std::max(g_settings.pageSelectDlgPrevImgHeight, kStripMinHeight),
                                     kStripMaxHeight);
    // This node has no window of its own; the strip fills it as its client child. Height, splitter
    // and show flag therefore belong to the node, and OnDestroy and OnThumbnailCheck work on the
    // node too.
    pStripNode = AddWindow(panel, XALIGN_TOP, nullptr, 0, stripHeight);
    pStripSplitter = AddSplitter(pStripNode);
    AddWindow(pStripNode, XALIGN_CLIENT, thumbStrip.m_hWnd, 0, 0);
    XAlignNode* bar = AddWindow(panel, XALIGN_BOTTOM, nullptr, 0, 35);
    AddWindow(bar, XALIGN_RIGHT, nullptr, 10, 0);
    AddWindow(bar, XALIGN_RIGHT, GetDlgItem(IDOK), 100, 0);
    AddWindow(bar, XALIGN_LEFT, GetDlgItem(IDC_BTN_SORT_METHOD), 200, 0);
    AddWindow(bar, XALIGN_LEFT, GetDlgItem(IDC_CHECK_SHOW_THUMBNAIL), -checkWidth, 0);
    AddWindow(panel, XALIGN_CLIENT, hList, 0, 0);
    PopNode();

    // The key handler posts to hDialog, so it is set before the subclassing lets keys through.
    // OnDestroy undoes the subclassing.
    fileList.hDialog = m_hWnd;
    fileList.SubclassWindow(hList);

    // The box is checked while the strip is hidden.
    ::CheckDlgButton(m_hWnd, IDC_CHECK_SHOW_THUMBNAIL,
                   g_settings.bShowThumbnailImage ? BST_UNCHECKED : BST_CHECKED);
    // Set before the first layout, so that a hidden strip takes no part in it.
    pStripNode->info.show = g_settings.bShowThumbnailImage ? 1 : 0;
    BOOL handled = TRUE;
    OnSize(WM_SIZE, 0, 0, handled);

    // The method passed is the one already in the settings. Without the force, SetSortMethod would
    // see no change and return, leaving the list without rows.
    SetSortMethod(g_settings.nSortMethod, g_settings.bSortDescending, true);

    int current = -1;
    // The lock covers only the reading of the index. It is released before SelectRow, whose
    // messages run this dialog's own handlers.
    if (pViewState) {
        XAutoLock hold(pViewState->lock);
        current = pViewState->fileList.GetCurrentIndex();
    }
    if (current >= 0 && current < RowCount(hList))
        SelectRow(current);
    ::SetFocus(hList);
    return FALSE; // the focus is set
}

void CPageSelectDlg::FillList()
{
    ::SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    // Redrawing is off while the rows go in, so the list is painted once at the end and not for
    // each row.
    if (pViewState) {
        XAutoLock hold(pViewState->lock);
        const CFileList& list = pViewState->fileList;
        const int count = list.GetCount();
        for (int i = 0; i < count; i++) {
            const CFileItem* page = list.GetItem(i);
            if (!page)
                continue;
            // The array keeps the three strings alive while the list view reads them through the
            // bare pointers below.
            const CStringW texts[3] = {PageSelectNameText(*page), PageSelectDateText(page->time),
                                       PageSelectSizeText(page->size)};
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(texts[0].GetString());
            // The list view puts an index beyond its end at the end, so its reply, and not i,
            // tells which row the date and size texts belong to.
            const LRESULT row = ::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (row < 0)
                continue;
            for (int column = 1; column < 3; column++) {
                LVITEMW sub = {};
                sub.iSubItem = column;
                sub.pszText = const_cast<wchar_t*>(texts[column].GetString());
                ::SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
            }
        }
    }
    ::SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hList, nullptr, TRUE);

    // The sort mark: up for descending, down for ascending.
    HWND header = reinterpret_cast<HWND>(::SendMessageW(hList, LVM_GETHEADER, 0, 0));
    // Without a header the loop does not run. With nSortColumn at -1 no column is marked.
    for (int column = 0; column < 3 && header; column++) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        if (!::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)))
            continue;
        // Both marks are cleared on each column first, so the one that was sorted before loses its
        // arrow.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == nSortColumn)
            item.fmt |= g_settings.bSortDescending ? HDF_SORTUP : HDF_SORTDOWN;
        ::SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    }
}

void CPageSelectDlg::SelectRow(int index)
{
    // The index is kept even when the check below finds no such row.
    nSelected = index;
    const int count = RowCount(hList);
    // (a negative row would address every row)
    if (index < 0 || index >= count)
        return;
    SetRowState(hList, index, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(hList, index);
    // The calls work from the outside in: for row 50 of 100 they show 70, 30, 69, 31 and so on to
    // 51 and 49. Near an end the neighbours that do not exist are skipped.
    for (int n = kVisibleNeighbours; n >= 1; n--) {
        if (index + n < count)
            EnsureVisible(hList, index + n);
        if (index - n >= 0)
            EnsureVisible(hList, index - n);
    }
    // The last word goes to the row itself, which may have scrolled out again if the list shows
    // fewer rows than the neighbours need.
    EnsureVisible(hList, index);
}

void CPageSelectDlg::GetSelection()
{
    nSelected = static_cast<int>(::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // With no selection the text is emptied too, which makes Resort skip its search.
    sSelectedText = nSelected >= 0 ? RowText(hList, nSelected) : CStringW();
}

void CPageSelectDlg::ShowSortMethod(int method)
{
    // Keeps the index within the four button texts; an unknown method is shown as the name method.
    if (method < 0 || method > 3)
        method = 0;
    ::SetWindowTextW(GetDlgItem(IDC_BTN_SORT_METHOD), g_language.GetText(kSortMethodKeys[method], L"TEXT"));
    nSortColumn = SortColumnOfMethod(method);
}

void CPageSelectDlg::SetSortMethod(int method, int descending, bool forced)
{
    // The button is labelled even when the early return below leaves the order alone. That test
    // compares with g_settings, so a caller must not store the new method there beforehand.
    ShowSortMethod(method);
    if (!forced && method == g_settings.nSortMethod && descending == g_settings.bSortDescending)
        return;
    Resort(method, descending);
}

void CPageSelectDlg::Resort(int method, int descending)
{
    // The main window has to go first: FillList takes the row order from the shared list and the
    // direction of the mark from the settings.
    if (pMainWnd)
        pMainWnd->SetSortMethod(method, descending);
    FillList();
    // The strip takes the new order first, so that it follows the selection made below.
    thumbStrip.AttachFileList(pViewState);
    const int count = RowCount(hList);
    // Row numbers change with the order, so the page is found again by its first-column text; of
    // several equal texts the first row wins. In the first fill the text is still empty and
    // nothing is searched.
    for (int row = 0; row < count && !sSelectedText.IsEmpty(); row++) {
        if (RowText(hList, row) == sSelectedText) {
            SelectRow(row);
            break;
        }
    }
    if (thumbStrip.m_hWnd)
        thumbStrip.UpdateThumbnail(thumbStrip.nCurrent);
}

void CPageSelectDlg::SetCurrentPage(int row)
{
    if (!pViewState)
        return;
    XAutoLock hold(pViewState->lock);
    pViewState->fileList.SetCurrent(row);
}

void CPageSelectDlg::RememberSize()
{
    // The outer size, frame included, which is what SetWindowPos takes when the dialog opens
    // again.
    RECT window;
    GetWindowRect(&window);
    g_settings.nPageSelectDlgW = window.right - window.left;
    g_settings.nPageSelectDlgH = window.bottom - window.top;
}

void CPageSelectDlg::StoreColumnWidths()
{
    g_settings.nPageSelectColW1 = ColumnWidth(hList, 1);
    g_settings.nPageSelectColW2 = ColumnWidth(hList, 2);
}

LRESULT CPageSelectDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (!m_dialog)
        return 0; // before the layout exists
    // The layout runs first, so that the client width read below is the new one. A client width of
    // 600 with columns of 120 and 80 leaves 400 for the name; when the two are wider than the
    // list, the name gets 0.
    UpdateLayout();
    StoreColumnWidths();
    RECT client = {};
    ::GetClientRect(hList, &client);
    // (a negative width would ask the list view to size the column itself)
    const int nameWidth =
        std::max(0, static_cast<int>(client.right) - g_settings.nPageSelectColW1 - g_settings.nPageSelectColW2);
    ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, 0, nameWidth);
    return 0;
}

LRESULT CPageSelectDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    // The height goes back to 96-DPI pixels: 150 at 144 DPI is stored as 100.
    if (pStripNode)
        g_settings.pageSelectDlgPrevImgHeight = MulDiv(pStripNode->info.height, 96, m_dpi);
    if (hList) {
        // WM_DESTROY reaches a parent before its children are destroyed, so the list can still be
        // asked for its widths here.
        StoreColumnWidths();
        fileList.UnsubclassWindow();
    }
    if (thumbStrip.m_hWnd)
        thumbStrip.DestroyWindow();
    return 0;
}

LRESULT CPageSelectDlg::OnDoubleClick(int, LPNMHDR, BOOL&)
{
    // Posted, so that the list view finishes its double-click processing before OnOK ends the
    // dialog.
    PostMessageW(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

LRESULT CPageSelectDlg::OnItemChanged(int, LPNMHDR header, BOOL&)
{
    const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only a row that gains the selection counts. Rows that lose it are passed over, so
    // sSelectedText survives while FillList empties the list, and Resort can still look for it.
    if (!(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED))
        return 0;
    GetSelection();
    // A page the strip already shows as current is not updated again, and a row beyond the strip's
    // pages is left alone.
    if (nSelected >= 0 && nSelected < thumbStrip.GetPageCount() && nSelected != thumbStrip.nCurrent) {
        thumbStrip.nCurrent = nSelected;
        thumbStrip.UpdateThumbnail(nSelected);
    }
    return 0;
}

LRESULT CPageSelectDlg::OnColumnClick(int, LPNMHDR header, BOOL&)
{
    const NMLISTVIEW* click = reinterpret_cast<const NMLISTVIEW*>(header);
    int method = 0;
    int descending = 0;
    SortForColumnClick(click->iSubItem, g_settings.nSortMethod, g_settings.bSortDescending, method,
                       descending);
    SetSortMethod(method, descending, false);
    return 0;
}

LRESULT CPageSelectDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    // The list view is asked afresh. With no row selected the shared current index stays as it is.
    GetSelection();
    if (nSelected >= 0)
        SetCurrentPage(nSelected);
    RememberSize();
    EndDialog(IDOK);
    return 0;
}

LRESULT CPageSelectDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    RememberSize();
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CPageSelectDlg::OnSortButton(WORD, WORD, HWND button, BOOL&)
{
    HMENU menu = LoadMenuW(ATL::AtlGetModuleInstance(), MAKEINTRESOURCEW(ID_POPUPMENU_SORT));
    if (!menu)
        return 0;
    HMENU popup = GetSubMenu(menu, 0);
    UINT chosen = 0;
    if (popup) {
        g_language.LocalizeMenu(popup);
        for (int method = 0; method < 4; method++)
            CheckMenuItem(popup, kSortMethodCommands[method],
                          MF_BYCOMMAND | (method == g_settings.nSortMethod ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(popup, CMD_SORT_DESCENDING,
                      MF_BYCOMMAND | (g_settings.bSortDescending ? MF_CHECKED : MF_UNCHECKED));
        RECT rect = {};
        ::GetWindowRect(button ? button : GetDlgItem(IDC_BTN_SORT_METHOD), &rect);
        // TPM_RETURNCMD makes the call return the chosen command instead of posting it; a
        // dismissed menu gives 0.
        chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, rect.left,
                                                  rect.bottom, 0, m_hWnd, nullptr));
    }
    // This frees the popup as well, since it is a submenu of the loaded menu.
    DestroyMenu(menu);

    if (chosen == CMD_SORT_DESCENDING) {
        // Turns the direction round and keeps the method.
        SetSortMethod(g_settings.nSortMethod, g_settings.bSortDescending ? 0 : 1, false);
        return 0;
    }
    for (int method = 0; method < 4; method++) {
        if (chosen != kSortMethodCommands[method])
            continue;
        // Choosing the method already in force only labels the button again. A new method keeps
        // the present direction, unlike a click on another column, which starts ascending.
        ShowSortMethod(method);
        if (method != g_settings.nSortMethod)
            Resort(method, g_settings.bSortDescending);
    }
    return 0;
}

LRESULT CPageSelectDlg::OnThumbnailCheck(WORD, WORD, HWND, BOOL&)
{
    g_settings.bShowThumbnailImage = ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_SHOW_THUMBNAIL) == BST_CHECKED ? 0 : 1;
    if (pStripNode)
        pStripNode->info.show = g_settings.bShowThumbnailImage;
    // The dialog's own size does not change, so no WM_SIZE would come; the layout is run by hand.
    BOOL handled = TRUE;
    OnSize(WM_SIZE, 0, 0, handled);
    return 0;
}

LRESULT CPageSelectDlg::OnDelete(WORD, WORD, HWND, BOOL&)
{
    // Inside an archive a deletion would take the whole archive: the chooser leaves it.
    if (g_appState.bArchiveSource)
        return 0;
    GetSelection();
    if (nSelected < 0 || !pMainWnd)
        return 0;
    // The deletion call names no page, so the shared current index is first moved to the selected
    // one. It stays there when the call returns 0.
    SetCurrentPage(nSelected);
    if (!pMainWnd->DeleteFileOrArchive(0, m_hWnd))
        return 0;
    ::SendMessageW(hList, LVM_DELETEITEM, static_cast<WPARAM>(nSelected), 0);
    // Row and thumbnail are taken out singly, without a refill. The strip's nCurrent after the
    // removal decides which row is selected next; if it lies outside the remaining rows, none is.
    thumbStrip.RemoveItem(nSelected);
    nSelected = thumbStrip.nCurrent;
    if (nSelected >= 0 && nSelected < RowCount(hList)) {
        SetRowState(hList, nSelected, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(hList, nSelected);
    }
    return 0;
}
