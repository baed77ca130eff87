// CBookmarkDlg: the bookmark editor. Shows the bookmark list of the settings, deletes
// entries (the Delete button or key; Ctrl+A selects every row), exports the list to a
// bookmark file and imports one, and returns the bookmark the user chose. Resizable; its
// size is kept in the settings (nBookmarkEditDlgW, nBookmarkEditDlgH) for the caller to
// save.
//
// The caller runs the dialog modally and on IDOK reads nSelectedIndex. Deletions and
// imports change g_settings.bookmarkList at once (Cancel does not undo them); only an
// import saves the settings itself. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "skin/XAlignDlg.h"

// The subclassed list of the editor: Delete sends the editor its Delete command, Ctrl+A
// selects every row.
class BookmarkList : public ATL::CWindowImpl<BookmarkList>
{
public:
    BEGIN_MSG_MAP(BookmarkList)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    END_MSG_MAP()

    HWND hDialog = nullptr; // receives the Delete command

private:
    LRESULT OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& bHandled);
};

class CBookmarkDlg : public ATL::CAxDialogImpl<CBookmarkDlg>, public XAlignDlg
{
public:
    enum { IDD = IDD_BOOKMARKEDIT };

    BEGIN_MSG_MAP(CBookmarkDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        NOTIFY_HANDLER(IDC_LIST_BOOKMARK, LVN_ITEMCHANGED, OnItemChanged)
        NOTIFY_HANDLER(IDC_LIST_BOOKMARK, NM_DBLCLK, OnDoubleClick)
        COMMAND_HANDLER(IDOK, BN_CLICKED, OnOK)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnCancel)
        COMMAND_HANDLER(IDC_BTN_DEL, BN_CLICKED, OnDelete)
        COMMAND_HANDLER(IDC_BTN_EXPORT, BN_CLICKED, OnExport)
        COMMAND_HANDLER(IDC_BTN_IMPORT, BN_CLICKED, OnImport)
        CHAIN_MSG_MAP(XAlignDlg)
    END_MSG_MAP()

    // Writes the list to the file and reports the result in a message box.
    void ExportTo(const wchar_t* path);
    // Appends the file's bookmarks to the list (an equal entry moves to the end), refills
    // the rows and saves the settings; reports the result in a message box. A file that
    // cannot be read or holds no bookmark changes nothing.
    void ImportFrom(const wchar_t* path);

    int nSelectedIndex = -1; // output: the chosen bookmark, -1 for none
    HWND hList = nullptr;
    BookmarkList listCtrl;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnItemChanged(int, LPNMHDR, BOOL&);
    LRESULT OnDoubleClick(int, LPNMHDR, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnExport(WORD, WORD, HWND, BOOL&);
    LRESULT OnImport(WORD, WORD, HWND, BOOL&);
    void FillList();
    void UpdateDeleteButton();
    void RememberSize();
    void ShowMessage(const wchar_t* key);
    // The bookmark file chosen in the system's file dialog; false when cancelled.
    bool ChooseFile(bool save, CStringW& path);
};

// The row chosen the last time the editor closed with Close (-1: none then); the next
// opening selects it again. 0 at the start of the process.
extern int g_lastBookmarkIndex;
