// CSettingCustomKeyDlg: the settings page of the eleven custom keys: per row a check box, a
// hot-key control (the key as CCustomKey::nKey encodes it), a "^" button offering keys the
// hot-key control cannot take, and the command list (g_customCommandTable order). The page
// fills its controls the first time it is shown; Apply changes nothing before that.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

// The control ids of one custom-key row.
struct CCustomKeyRow
{
    int check;
    int hotKey;
    int specialButton;
    int combo;
};
extern const CCustomKeyRow g_customKeyRowTable[11];

// A key of the "^" menu: its shown name and virtual-key code.
struct CSpecialKey
{
    const wchar_t* name;
    UINT vk;
};
constexpr int SPECIAL_KEY_COUNT = 6;
extern const CSpecialKey g_specialKeyTable[SPECIAL_KEY_COUNT];

// Appends the 31 command captions (g_customCommandTable order) to the combo.
void FillCustomCommandCombo(HWND dialog, int comboId);
// Selects the first command row named exactly name; no selection when none is.
void SelectCustomCommandInCombo(int comboId, HWND dialog, const wchar_t* name);
// The name of the combo's command row; null with no selection.
const wchar_t* GetSelectedCustomCommand(int comboId, HWND dialog);

class CSettingCustomKeyDlg : public ATL::CAxDialogImpl<CSettingCustomKeyDlg>
{
public:
    enum { IDD = IDD_SETTING_CUSTOMKEY };

    BEGIN_MSG_MAP(CSettingCustomKeyDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        XMSGMAP_COMMAND(HIWORD(wParam) == BN_CLICKED && RowOfCheck(LOWORD(wParam)) >= 0,
                        OnRowCheck)
        XMSGMAP_COMMAND(HIWORD(wParam) == BN_CLICKED && RowOfSpecialButton(LOWORD(wParam)) >= 0,
                        OnSpecialKeyButton)
    END_MSG_MAP()

    // The rows into g_settings.customKey once the page was shown; nothing before.
    void Apply();

    int m_loaded = 0;

    static int RowOfCheck(UINT id);
    static int RowOfSpecialButton(UINT id);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRowCheck(WORD, WORD, HWND, BOOL&);
    LRESULT OnSpecialKeyButton(WORD, WORD id, HWND button, BOOL&);
    void LoadSettings();
    // Each row's key, "^" button and command are enabled while its check box is checked.
    void UpdateRowStates();

    CDialogFonts m_fonts;
};
