/*
 * Fills the controls of one settings page from g_settings and writes them back when Apply runs.
 * The check boxes go through a single table that pairs each control with a settings member, so
 * loading and storing use the same pairs. The two combo boxes share one list of texts and keep
 * their choice as an index. Between filling and Apply, a click handler changes only what is
 * visible, not the settings.
 */
#include "dialogs/CSettingGeneralDlg.h"

#include "dialogs/SettingPageControls.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"

namespace {

const CSettingCheck kChecks[] = {
    {IDC_CHK_USESNAP, &CSettings::bUseSnap},
    {IDC_CHK_DONOTREMEMBERFOLDER, &CSettings::bDoNotRemeberRecentFolder},
    {IDC_CHK_ONE_INSTANCE, &CSettings::bOnlyOneInstance},
    {IDC_CHK_ASK_DELETE, &CSettings::bAskDelete},
    {IDC_CHK_NO_CENTER_MESSAGE, &CSettings::bNoCenterMessage2},
    {IDC_CHK_ALWAYS_ON_TOP, &CSettings::bAlwaysOnTop},
    {IDC_CHK_ESC_TO_EXIT, &CSettings::bESC2Exit},
    {IDC_CHK_CHECK_UPDATE, &CSettings::bCheckUpdate},
    {IDC_CHK_CHECK_UPDATE_MINOR, &CSettings::bCheckUpdateMinor},
};

// The position in this list is the number kept in the settings, so reordering the rows would
// change the meaning of values already saved. The count of 4 passed to FillTextCombo has to follow
// the length of the list.
const wchar_t* const kLastFileActions[] = {
    L"TEXT_COMBO_LASTFILE_ACTION_NONE", L"TEXT_COMBO_LASTFILE_ACTION_ASK",
    L"TEXT_COMBO_LASTFILE_ACTION_LOOP", L"TEXT_COMBO_LASTFILE_ACTION_NEXTPATH"};

} // namespace

LRESULT CSettingGeneralDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_SETTING), m_fonts, FW_BOLD, 0);
    LoadChecks(m_hWnd, kChecks);
    ShowDlgItem(m_hWnd, IDC_CHK_CHECK_UPDATE_MINOR, g_settings.bCheckUpdate != 0);
    FillTextCombo(m_hWnd, IDC_COMBO_LASTFILEACTION_IMAGE, kLastFileActions, 4, L"TEXT",
                  g_settings.nLastFileActionImage);
    FillTextCombo(m_hWnd, IDC_COMBO_LASTFILEACTION_ARCHIVE, kLastFileActions, 4, L"TEXT",
                  g_settings.nLastFileActionArchive);
    if (g_appConfig.beta_version != 0) {
        // a beta always checks for updates
        ::EnableWindow(GetDlgItem(IDC_CHK_CHECK_UPDATE), FALSE);
        ::EnableWindow(GetDlgItem(IDC_CHK_CHECK_UPDATE_MINOR), FALSE);
    }
    return TRUE;
}

LRESULT CSettingGeneralDlg::OnCheckUpdateClicked(WORD, WORD, HWND, BOOL&)
{
    // The check box is read here rather than g_settings, because the setting still holds the old
    // value until Apply.
    ShowDlgItem(m_hWnd, IDC_CHK_CHECK_UPDATE_MINOR, IsChecked(m_hWnd, IDC_CHK_CHECK_UPDATE));
    return 0;
}

void CSettingGeneralDlg::Apply()
{
    // Without a window there are no controls to read, so the settings stay as they are.
    if (!m_hWnd)
        return;
    ApplyChecks(m_hWnd, kChecks);
    ApplyComboIndex(m_hWnd, IDC_COMBO_LASTFILEACTION_IMAGE, g_settings.nLastFileActionImage);
    ApplyComboIndex(m_hWnd, IDC_COMBO_LASTFILEACTION_ARCHIVE, g_settings.nLastFileActionArchive);
}
