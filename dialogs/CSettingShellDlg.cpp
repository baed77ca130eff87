/*
 * Shows check boxes for shell options and stores them through one table of control and setting
 * pairs. Some options depend on others in a chain, and UpdateStates works out from the boxes which
 * ones can be used. It runs once after loading and again on each click that can change the chain.
 */
#include "dialogs/CSettingShellDlg.h"

#include "dialogs/SettingPageControls.h"
#include "foundation/XLanguage.h"

namespace {

const CSettingCheck kChecks[] = {
    {IDC_CHK_SHELL_USE_SHELL_MENU, &CSettings::shell_useShellMenu},
    {IDC_CHK_SHELL_TRANSFORM_DLG, &CSettings::shell_transformDlg},
    {IDC_CHK_SHELL_SHOW_WITH_PIXELNEST, &CSettings::shell_showWithPixelnest},
    {IDC_CHK_SHELL_PREVIEW_IMAGE, &CSettings::shell_previewImage},
    {IDC_CHK_SHELL_SHOW_IMAGE_INFO, &CSettings::shell_showImageInfo},
    {IDC_CHK_SHELL_SHOW_ICON, &CSettings::shell_showIcon},
    {IDC_CHK_SHELL_THUMB_WEBP, &CSettings::shell_thumbWebp},
    {IDC_CHK_SHELL_THUMB_PSD, &CSettings::shell_thumbPSD},
    {IDC_CHK_SHELL_THUMB_PSB, &CSettings::shell_thumbPSB},
};

} // namespace

LRESULT CSettingShellDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_SHELL_TITLE), m_fonts, FW_BOLD, 0);
    SetControlFont(GetDlgItem(IDC_STATIC_SHELL_THUMB_PREVIEW), m_fonts, FW_BOLD, 0);
    LoadChecks(m_hWnd, kChecks);
    // This reads the check boxes, not g_settings, so it has to come after LoadChecks.
    UpdateStates();
    return TRUE;
}

LRESULT CSettingShellDlg::OnStateClicked(WORD, WORD, HWND, BOOL&)
{
    UpdateStates();
    return 0;
}

void CSettingShellDlg::UpdateStates()
{
    // Each level includes the one above it. With the menu box checked, the "show with" box clear
    // and the preview box checked, showWith and preview are both false, so the preview and image
    // info boxes are disabled. Disabling does not clear a check mark, so the earlier choice
    // returns when the parent box is checked again. The thumbnail boxes depend on nothing and are
    // not touched here.
    const bool menu = IsChecked(m_hWnd, IDC_CHK_SHELL_USE_SHELL_MENU);
    const bool showWith = menu && IsChecked(m_hWnd, IDC_CHK_SHELL_SHOW_WITH_PIXELNEST);
    const bool preview = showWith && IsChecked(m_hWnd, IDC_CHK_SHELL_PREVIEW_IMAGE);
    ::EnableWindow(GetDlgItem(IDC_CHK_SHELL_TRANSFORM_DLG), menu);
    ::EnableWindow(GetDlgItem(IDC_CHK_SHELL_SHOW_WITH_PIXELNEST), menu);
    ::EnableWindow(GetDlgItem(IDC_CHK_SHELL_SHOW_ICON), menu);
    ::EnableWindow(GetDlgItem(IDC_CHK_SHELL_PREVIEW_IMAGE), showWith);
    ::EnableWindow(GetDlgItem(IDC_CHK_SHELL_SHOW_IMAGE_INFO), preview);
}

void CSettingShellDlg::Apply()
{
    if (m_hWnd)
        ApplyChecks(m_hWnd, kChecks);
}
