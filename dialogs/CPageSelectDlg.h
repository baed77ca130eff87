// CPageSelectDlg: the page chooser. A resizable dialog that lists every page of the open
// folder or archive (file, date, size) below a thumbnail strip of the pages, re-sorts the
// list (the sort button's menu or a click on a column header), deletes the selected file
// (the Delete key; never inside an archive) and on OK makes the chosen page the viewer's
// current page. Its size, column widths, strip height and strip switch are kept in the
// settings for the caller to save.
//
// The caller sets pMainWnd, pViewState and pWorkerHost and runs the dialog modally. IDOK:
// the shared list's current index is the chosen page. IDCANCEL: the current index is the
// one before, unless a deletion moved it; a re-sort or a deletion made in the dialog stays.
//
// Calling thread: the user-interface thread. The shared list is read and its current index
// written under the view state's lock; the main window's calls are made without holding it.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CThumbNavWindow.h"
#include "dialogs/IPageSelectHost.h"
#include "skin/XAlignDlg.h"

class CViewState;
class CWorkerHost;
struct CFileItem;

// The list view of the chooser, subclassed: Left and Right select the row before and after
// the selected one, Delete sends the dialog its delete command (1386). Every key goes on to
// the list view's own processing.
class XFileList : public ATL::CWindowImpl<XFileList>
{
public:
    BEGIN_MSG_MAP(XFileList)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    END_MSG_MAP()

    HWND hDialog = nullptr; // the parent dialog

private:
    LRESULT OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& bHandled);
};

class CPageSelectDlg : public ATL::CAxDialogImpl<CPageSelectDlg>, public XAlignDlg
{
public:
    enum { IDD = IDD_PAGESELECT };

    // All pointers null, no row selected, the name column sorted.
    CPageSelectDlg();
    // Lowers the main window's chooser flag.
    ~CPageSelectDlg() override;

    BEGIN_MSG_MAP(CPageSelectDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        NOTIFY_HANDLER(IDC_LIST_PAGESELECT, NM_DBLCLK, OnDoubleClick)
        NOTIFY_HANDLER(IDC_LIST_PAGESELECT, LVN_ITEMCHANGED, OnItemChanged)
        NOTIFY_HANDLER(IDC_LIST_PAGESELECT, LVN_COLUMNCLICK, OnColumnClick)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        COMMAND_ID_HANDLER(IDC_BTN_SORT_METHOD, OnSortButton)
        COMMAND_ID_HANDLER(IDC_CHECK_SHOW_THUMBNAIL, OnThumbnailCheck)
        COMMAND_ID_HANDLER(IDC_BTN_DEL, OnDelete)
        CHAIN_MSG_MAP(XAlignDlg)
    END_MSG_MAP()

    // Rebuilds the rows from the shared list and sets the sort mark of the header.
    void FillList();
    // Selects, focuses and shows the row with up to 20 neighbours on each side.
    void SelectRow(int index);
    // nSelected and sSelectedText from the list view's first selected row.
    void GetSelection();
    // Names the method on the sort button; unless forced, a method and order already in
    // force change nothing more. Otherwise the main window re-sorts and the rows, the
    // selection (by its first-column text) and the strip follow.
    void SetSortMethod(int method, int descending, bool forced);

    IPageSelectHost* pMainWnd;
    HWND hList;
    int nSelected;
    CStringW sSelectedText;
    CViewState* pViewState;
    CWorkerHost* pWorkerHost;
    CThumbNavWindow thumbStrip;
    XAlignNode* pStripNode;
    XAlignNode* pStripSplitter;
    int nSortColumn; // the column with the sort mark: 0 name, 1 date, 2 size, -1 none
    XFileList fileList;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDoubleClick(int, LPNMHDR, BOOL&);
    LRESULT OnItemChanged(int, LPNMHDR header, BOOL&);
    LRESULT OnColumnClick(int, LPNMHDR header, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnSortButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnThumbnailCheck(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);

    // The method's text on the sort button and its column as nSortColumn.
    void ShowSortMethod(int method);
    // The main window re-sorts; the rows, the selection and the strip follow.
    void Resort(int method, int descending);
    // The shared list's current index := the row (clamped to the list).
    void SetCurrentPage(int row);
    void RememberSize();
    void StoreColumnWidths();
};

// ---- the rules of the chooser, without a window ----

// The first-column text of a page: the name of the folder that holds it (for an archive
// entry the archive's file name), "\" and the page's name: "pics\a.jpg", "b.zip\c.png".
CStringW PageSelectNameText(const CFileItem& item);
// The date column: the local time of a time value as the run-time's "%c" writes it; empty
// for 0 or a time that cannot be converted.
CStringW PageSelectDateText(INT64 time);
// The size column: the shell's short size text; empty for a size of 0 or an unknown one.
CStringW PageSelectSizeText(INT64 size);
// The sort a click on a column header asks for: date (1) and size (2) columns their own
// method, any other the name (0); descending exactly when that method is the current one,
// ascending.
void SortForColumnClick(int column, int method, int descending, int& newMethod,
                        int& newDescending);
// The column that shows the sort mark of a method: 0, 1, 2, or -1 for the extension.
int SortColumnOfMethod(int method);
// The row Left (-1) or Right (+1) moves the selection to from the selected row among count
// rows; -1 when there is no selection or no row that way.
int NeighbourRow(int selected, int step, int count);
