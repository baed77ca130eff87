/*
 * Edits the custom keys as rows of controls and shares its command-list helpers with the mouse
 * page. Filling waits for the first WM_SHOWWINDOW that shows the page; from then on the controls
 * hold the edited state until Apply copies them to g_settings. Three orders tie the code together:
 * row i of the control table belongs to customKey[i], item i of a combo to row i of
 * g_customCommandTable, and item i + 1 of the special-key menu to g_specialKeyTable[i].
 */
#include "dialogs/CSettingCustomKeyDlg.h"

#include "dialogs/SettingPageControls.h"
#include "engine/CCustomCommand.h"
#include "foundation/XLanguage.h"

#include <commctrl.h>

// LoadSettings and Apply use one index for this table and for g_settings.customKey, so moving a
// row here would show and store its key in another slot.
const CCustomKeyRow g_customKeyRowTable[11] = {
    {IDC_CHK_CUSTOMKEY_00, IDC_HOTKEY_CUSTOMKEY_00, IDC_BTN_CUSTOMKEY_SPECIAL_00, IDC_COMBO_CUSTOMKEY_00},
    {IDC_CHK_CUSTOMKEY_01, IDC_HOTKEY_CUSTOMKEY_01, IDC_BTN_CUSTOMKEY_SPECIAL_01, IDC_COMBO_CUSTOMKEY_01},
    {IDC_CHK_CUSTOMKEY_02, IDC_HOTKEY_CUSTOMKEY_02, IDC_BTN_CUSTOMKEY_SPECIAL_02, IDC_COMBO_CUSTOMKEY_02},
    {IDC_CHK_CUSTOMKEY_03, IDC_HOTKEY_CUSTOMKEY_03, IDC_BTN_CUSTOMKEY_SPECIAL_03, IDC_COMBO_CUSTOMKEY_03},
    {IDC_CHK_CUSTOMKEY_04, IDC_HOTKEY_CUSTOMKEY_04, IDC_BTN_CUSTOMKEY_SPECIAL_04, IDC_COMBO_CUSTOMKEY_04},
    {IDC_CHK_CUSTOMKEY_05, IDC_HOTKEY_CUSTOMKEY_05, IDC_BTN_CUSTOMKEY_SPECIAL_05, IDC_COMBO_CUSTOMKEY_05},
    {IDC_CHK_CUSTOMKEY_06, IDC_HOTKEY_CUSTOMKEY_06, IDC_BTN_CUSTOMKEY_SPECIAL_06, IDC_COMBO_CUSTOMKEY_06},
    {IDC_CHK_CUSTOMKEY_07, IDC_HOTKEY_CUSTOMKEY_07, IDC_BTN_CUSTOMKEY_SPECIAL_07, IDC_COMBO_CUSTOMKEY_07},
    {IDC_CHK_CUSTOMKEY_08, IDC_HOTKEY_CUSTOMKEY_08, IDC_BTN_CUSTOMKEY_SPECIAL_08, IDC_COMBO_CUSTOMKEY_08},
    {IDC_CHK_CUSTOMKEY_09, IDC_HOTKEY_CUSTOMKEY_09, IDC_BTN_CUSTOMKEY_SPECIAL_09, IDC_COMBO_CUSTOMKEY_09},
    {IDC_CHK_CUSTOMKEY_10, IDC_HOTKEY_CUSTOMKEY_10, IDC_BTN_CUSTOMKEY_SPECIAL_10, IDC_COMBO_CUSTOMKEY_10},
};
static_assert(sizeof(g_customKeyRowTable) / sizeof(g_customKeyRowTable[0]) ==
                  SETTINGS_CUSTOMKEY_COUNT,
              "one page row per custom key");

const CSpecialKey g_specialKeyTable[SPECIAL_KEY_COUNT] = {
    {L"Enter", VK_RETURN}, {L"Space", VK_SPACE},    {L"ESC", VK_ESCAPE},
    {L"Tab", VK_TAB},      {L"Backspace", VK_BACK}, {L"Delete", VK_DELETE},
};

// Appends without clearing, so the combo must be empty before the call. The combo must also keep
// the order of insertion, because the two functions below take an item's index as the row in
// g_customCommandTable.
void FillCustomCommandCombo(HWND dialog, int comboId)
{
    for (const CCustomCommand& row : g_customCommandTable)
        SendDlgItemMessageW(dialog, comboId, CB_ADDSTRING, 0,
                            (LPARAM)g_language.GetText(row.szCaptionKey, L"TEXT"));
}

// The comparison is exact, including case. An unknown name leaves the index at -1, which
// CB_SETCURSEL takes as an order to clear the selection; a later Apply then keeps the stored name.
void SelectCustomCommandInCombo(int comboId, HWND dialog, const wchar_t* name)
{
    int index = -1;
    for (int i = 0; i < CUSTOM_COMMAND_COUNT && index < 0; i++)
        if (wcscmp(g_customCommandTable[i].szCmdName, name) == 0)
            index = i;
    SendDlgItemMessageW(dialog, comboId, CB_SETCURSEL, (WPARAM)index, 0);
}

// The returned name belongs to g_customCommandTable and is not the caller's to free.
const wchar_t* GetSelectedCustomCommand(int comboId, HWND dialog)
{
    const LRESULT selection = SendDlgItemMessageW(dialog, comboId, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, a negative value, when nothing is selected.
    if (selection < 0 || selection >= CUSTOM_COMMAND_COUNT)
        return nullptr;
    return g_customCommandTable[selection].szCmdName;
}

// The message map uses this as its filter: a click is sent to OnRowCheck when the result is 0 or
// more, so an id outside the table must give -1.
int CSettingCustomKeyDlg::RowOfCheck(UINT id)
{
    for (int i = 0; i < SETTINGS_CUSTOMKEY_COUNT; i++)
        if ((UINT)g_customKeyRowTable[i].check == id)
            return i;
    return -1;
}

int CSettingCustomKeyDlg::RowOfSpecialButton(UINT id)
{
    for (int i = 0; i < SETTINGS_CUSTOMKEY_COUNT; i++)
        if ((UINT)g_customKeyRowTable[i].specialButton == id)
            return i;
    return -1;
}

LRESULT CSettingCustomKeyDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    m_loaded = 0;
    SetControlFont(GetDlgItem(IDC_STATIC_CUSTOMKEYDESC_ENABLE), m_fonts, FW_BOLD, 0);
    SetControlFont(GetDlgItem(IDC_STATIC_CUSTOMKEYDESC_KEY), m_fonts, FW_BOLD, 0);
    SetControlFont(GetDlgItem(IDC_STATIC_CUSTOMKEYDESC_ACTION), m_fonts, FW_BOLD, 0);
    return TRUE;
}

LRESULT CSettingCustomKeyDlg::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // A nonzero wParam means the window is being shown, zero that it is being hidden.
    if (wParam && !m_loaded)
        LoadSettings();
    // Left unhandled so that the default processing of the message still takes place.
    handled = FALSE;
    return 0;
}

void CSettingCustomKeyDlg::LoadSettings()
{
    // With the flag set, later showings skip the load, which would append the commands to each
    // combo again and overwrite what the user has changed meanwhile.
    m_loaded = 1;
    for (int i = 0; i < SETTINGS_CUSTOMKEY_COUNT; i++) {
        const CCustomKeyRow& row = g_customKeyRowTable[i];
        const CCustomKey& key = g_settings.customKey[i];
        FillCustomCommandCombo(m_hWnd, row.combo);
        SetChecked(m_hWnd, row.check, key.bEnable);
        SendDlgItemMessageW(m_hWnd, row.hotKey, HKM_SETHOTKEY, (WPARAM)key.nKey, 0);
        SelectCustomCommandInCombo(row.combo, m_hWnd, key.sCmd);
    }
    UpdateRowStates();
}

void CSettingCustomKeyDlg::UpdateRowStates()
{
    // Reads the check boxes and not g_settings, so it serves both after loading and after a click
    // that is not applied yet.
    for (const CCustomKeyRow& row : g_customKeyRowTable) {
        const BOOL enabled = IsChecked(m_hWnd, row.check);
        ::EnableWindow(GetDlgItem(row.combo), enabled);
        ::EnableWindow(GetDlgItem(row.hotKey), enabled);
        ::EnableWindow(GetDlgItem(row.specialButton), enabled);
    }
}

LRESULT CSettingCustomKeyDlg::OnRowCheck(WORD, WORD, HWND, BOOL&)
{
    UpdateRowStates();
    return 0;
}

LRESULT CSettingCustomKeyDlg::OnSpecialKeyButton(WORD, WORD id, HWND button, BOOL&)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    // Item ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
    // dismissed without a choice.
    for (int i = 0; i < SPECIAL_KEY_COUNT; i++)
        AppendMenuW(menu, MF_STRING, (UINT_PTR)(i + 1), g_specialKeyTable[i].name);
    RECT rect = {};
    ::GetWindowRect(button, &rect);
    // Bottom alignment at the button's upper edge makes the menu open above the button.
    const int chosen = (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN, rect.left,
                                           rect.top, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    const int row = RowOfSpecialButton(id);
    // The third item returns 3 and so picks entry 2, ESC. Only the virtual-key code is sent, so
    // modifiers held in the hot-key control before are dropped.
    if (chosen > 0 && chosen <= SPECIAL_KEY_COUNT && row >= 0)
        SendDlgItemMessageW(m_hWnd, g_customKeyRowTable[row].hotKey, HKM_SETHOTKEY,
                            g_specialKeyTable[chosen - 1].vk, 0);
    return 0;
}

void CSettingCustomKeyDlg::Apply()
{
    // Before the first showing the controls are still unfilled, and storing them would wipe the
    // user's custom keys.
    if (!m_hWnd || !m_loaded)
        return;
    for (int i = 0; i < SETTINGS_CUSTOMKEY_COUNT; i++) {
        const CCustomKeyRow& row = g_customKeyRowTable[i];
        CCustomKey& key = g_settings.customKey[i];
        key.bEnable = IsChecked(m_hWnd, row.check) ? 1 : 0;
        // The low word holds the virtual-key code in its low byte and the HOTKEYF_ modifiers in
        // its high byte: Ctrl+A is 0x41 with HOTKEYF_CONTROL (0x02), stored as 0x0241.
        key.nKey = (int)(SendDlgItemMessageW(m_hWnd, row.hotKey, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
        // Without a selection the stored command stays, even though the row's check and key are
        // replaced.
        if (const wchar_t* name = GetSelectedCustomCommand(row.combo, m_hWnd))
            key.sCmd = name;
    }
}
