// COpenProgressDlg: the modeless progress window shown while an archive opens slowly, with
// a cancel command. Its owner (the main window) creates it, disables itself while it
// exists, asks SetProgress from its progress callback and destroys it when the opening
// ends; the window never closes itself. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"

class COpenProgressDlg : public ATL::CAxDialogImpl<COpenProgressDlg>
{
public:
    enum { IDD = IDD_OPEN_PROGRESS };

    // Puts the bar at trunc(percent * 1000 / 100) of 1000 (percent from 0 to 100); returns
    // bCancelled.
    int SetProgress(float percent);

    BEGIN_MSG_MAP(COpenProgressDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_ACTIVATEAPP, OnActivateApp)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnCancel)
        COMMAND_ID_HANDLER(IDOK, OnOK)
    END_MSG_MAP()

    HWND hProgress = nullptr;
    int bCancelled = 0;
    int bOwnerMinimized = 0; // the dialog minimised its owner along with itself

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnActivateApp(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&) { return 0; }
};
