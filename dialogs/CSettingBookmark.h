// CSettingBookmark: the settings page "Bookmark": automatic bookmarks, shared settings, the
// number of bookmark slots and the remembered pages of archives. Its button that forgets
// the remembered pages acts (and saves) at once. User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

class CSettingBookmark : public ATL::CAxDialogImpl<CSettingBookmark>
{
public:
    enum { IDD = IDD_SETTING_BOOKMARK };

    BEGIN_MSG_MAP(CSettingBookmark)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_BTN_CLEAR_FILE_POS_IN_ARCHIVE, BN_CLICKED, OnClearPositions)
    END_MSG_MAP()

    // The controls into g_settings. A bookmark count the list does not select keeps the
    // stored count (an empty one would make the next save blank every bookmark slot).
    void Apply();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClearPositions(WORD, WORD, HWND, BOOL&);

    CDialogFonts m_fonts;
};
