// CSettingAssocDlg: the classic page of the settings dialog's association tab: the
// program's file types in a check list of four groups, each checked when it is the current
// user's registration of the program. Apply (the apply-now button, or the settings
// dialog's OK while this page serves the tab) registers the checked types for the current
// user and unregisters the others. The registry is read once, when the page is created.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"
#include "dialogs/CFileTypeInfo.h"
#include "dialogs/XGroupCheckListCtrl.h"

class CSettingAssocDlg : public ATL::CAxDialogImpl<CSettingAssocDlg>
{
public:
    enum { IDD = IDD_SETTING_ASSOC };

    CSettingAssocDlg() : m_info(false) {}

    BEGIN_MSG_MAP(CSettingAssocDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_BTN_IMAGE_SELECT, 0, OnSelectAll)
        COMMAND_HANDLER(IDC_BTN_IMAGE_DESELECT, 0, OnDeselectAll)
        COMMAND_HANDLER(IDC_BTN_APPLY_NOW, 0, OnApplyNow)
        NOTIFY_HANDLER(IDC_LIST_ASSOC, LVN_ITEMCHANGED, OnItemChanged)
    END_MSG_MAP()

    // Registers every checked type and unregisters every unchecked one, for the current
    // user; nothing while no check changed since the page was filled or last applied.
    void Apply();

    // 1 when a check changed since the page was filled or applied now.
    int m_dirty = 0;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSelectAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnDeselectAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnApplyNow(WORD, WORD, HWND, BOOL&);
    LRESULT OnItemChanged(int, LPNMHDR, BOOL&);
    void SetAllChecks(UINT state);

    CFileTypeInfo m_info;
    XGroupCheckListCtrl m_list;
    CDialogFonts m_fonts;
};
