/*
 * Edits the mouse actions and the two left-button options, using the command-list helpers of the
 * custom-key page so that both pages offer the same commands in the same order. The controls are
 * filled when the page is first shown, UpdateStates then keeps the conflicting choices disabled
 * after each change, and Apply writes the rows back.
 */
#include "dialogs/CSettingCustomMouseDlg.h"

#include "dialogs/CSettingCustomKeyDlg.h"
#include "dialogs/SettingPageControls.h"
#include "foundation/XLanguage.h"

namespace {

// The controls of the mouse rows, in CMouseCustom::Row order.
struct MouseRow
{
    int check;
    int combo;
};
// Row i is used together with g_settings.mouseCustom.Row(i), so the order here decides which
// action a check box and its combo edit.
const MouseRow kRows[SETTINGS_MOUSECOMMAND_COUNT] = {
    {IDC_CHK_CUSTOM_LBUTTON, IDC_COMBO_CUSTOM_LBUTTON},
    {IDC_CHK_CUSTOM_MBUTTON, IDC_COMBO_CUSTOM_MBUTTON},
    {IDC_CHK_CUSTOM_RBUTTON, IDC_COMBO_CUSTOM_RBUTTON},
    {IDC_CHK_CUSTOM_XBUTTON, IDC_COMBO_CUSTOM_XBUTTON},
    {IDC_CHK_CUSTOM_YBUTTON, IDC_COMBO_CUSTOM_YBUTTON},
    {IDC_CHK_CUSTOM_WHEELUP, IDC_COMBO_CUSTOM_WHEELUP},
    {IDC_CHK_CUSTOM_WHEELDN, IDC_COMBO_CUSTOM_WHEELDN},
};

const CSettingCheck kOptions[] = {
    {IDC_CHK_DBLCLICK2MAXIMIZE, &CSettings::bDblClick2Maximize},
    {IDC_CHK_CLICK2PAGETURN, &CSettings::bLeftClick2PageTurn},
};

} // namespace

LRESULT CSettingCustomMouseDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    m_loaded = 0;
    SetControlFont(GetDlgItem(IDC_STATIC_CUSTOMMOUSE_ENABLE), m_fonts, FW_BOLD, 0);
    SetControlFont(GetDlgItem(IDC_STATIC_CUSTOMMOUSE_ACTION), m_fonts, FW_BOLD, 0);
    return TRUE;
}

LRESULT CSettingCustomMouseDlg::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam && !m_loaded)
        LoadSettings();
    handled = FALSE;
    return 0;
}

void CSettingCustomMouseDlg::LoadSettings()
{
    // Keeps a later showing from filling the combos twice and from undoing changes that are not
    // applied yet.
    m_loaded = 1;
    for (int i = 0; i < SETTINGS_MOUSECOMMAND_COUNT; i++) {
        const CMouseCommand& command = *g_settings.mouseCustom.Row(i);
        SetChecked(m_hWnd, kRows[i].check, command.bEnable);
        // The list has to be filled before the selection is made; an empty combo has no item to
        // select.
        FillCustomCommandCombo(m_hWnd, kRows[i].combo);
        SelectCustomCommandInCombo(kRows[i].combo, m_hWnd, command.sCmd);
    }
    LoadChecks(m_hWnd, kOptions);
    UpdateStates();
}

void CSettingCustomMouseDlg::UpdateStates()
{
    // Only the enabled state changes, the checks stay. If the left button and click-turns-page are
    // both checked, both options are disabled; clearing the left button enables click-turns-page
    // again, while double-click-maximises stays disabled because of it.
    const bool left = IsChecked(m_hWnd, IDC_CHK_CUSTOM_LBUTTON);
    const bool pageTurn = IsChecked(m_hWnd, IDC_CHK_CLICK2PAGETURN);
    ::EnableWindow(GetDlgItem(IDC_CHK_DBLCLICK2MAXIMIZE), !left && !pageTurn);
    ::EnableWindow(GetDlgItem(IDC_CHK_CLICK2PAGETURN), !left);
    for (const MouseRow& row : kRows)
        ::EnableWindow(GetDlgItem(row.combo), IsChecked(m_hWnd, row.check));
}

LRESULT CSettingCustomMouseDlg::OnStateChange(WORD, WORD, HWND, BOOL&)
{
    UpdateStates();
    return 0;
}

void CSettingCustomMouseDlg::Apply()
{
    // Without this test a page that was never shown would store its unfilled controls over the
    // user's mouse actions.
    if (!m_hWnd || !m_loaded)
        return;
    for (int i = 0; i < SETTINGS_MOUSECOMMAND_COUNT; i++) {
        CMouseCommand& command = *g_settings.mouseCustom.Row(i);
        command.bEnable = IsChecked(m_hWnd, kRows[i].check) ? 1 : 0;
        if (const wchar_t* name = GetSelectedCustomCommand(kRows[i].combo, m_hWnd))
            command.sCmd = name;
    }
    ApplyChecks(m_hWnd, kOptions);
}
