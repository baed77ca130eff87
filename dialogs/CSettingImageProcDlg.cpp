/*
 * Moves image options between g_settings and the controls of a settings page. Check boxes are
 * handled by a table, the four combo boxes by the index of the chosen text, and the cache size by
 * a number field that is brought into range when stored. The field is enabled only while caching
 * is checked, first from the setting and afterwards from the check box itself.
 */
#include "dialogs/CSettingImageProcDlg.h"

#include "dialogs/SettingPageControls.h"
#include "foundation/XLanguage.h"

namespace {

const CSettingCheck kChecks[] = {
    {IDC_CHK_EXIFROTATION, &CSettings::bExifRotation},
    {IDC_CHK_STRONG_SHARPEN, &CSettings::bUseStrongSharpen},
    {IDC_CHK_CACHE_IMAGE, &CSettings::bCacheImage},
    {IDC_CHK_ALIGN_TOP_WHEN_LARGE, &CSettings::bAlignTopWhenLargeImage},
    {IDC_CHK_USE_PREVIEW_MODE, &CSettings::bUsePreviewMode},
    {IDC_CHK_USE_IMAGE_ICC, &CSettings::bApplyICC},
    {IDC_CHK_USE_MONITOR_ICC, &CSettings::bApplyMonitorICC},
};

// For this list and the three below, the index of a row is the value stored in g_settings, so new
// rows belong at the end. The counts passed to FillTextCombo must match the row counts.
const wchar_t* const kGifTransparency[] = {L"TEXT_COMBO_GIF_TRANS_OPTION_0",
                                           L"TEXT_COMBO_GIF_TRANS_OPTION_1",
                                           L"TEXT_COMBO_GIF_TRANS_OPTION_2"};
// Differs from the GIF list only in its first row; choices 1 and 2 share their texts with it.
const wchar_t* const kImageTransparency[] = {L"TEXT_COMBO_GIF_TRANS_OPTION_3",
                                             L"TEXT_COMBO_GIF_TRANS_OPTION_1",
                                             L"TEXT_COMBO_GIF_TRANS_OPTION_2"};
const wchar_t* const kInterpolation[] = {L"MENUSTR_INTERPOLATEMODE_BILINEAR",
                                         L"MENUSTR_INTERPOLATEMODE_BICUBIC",
                                         L"MENUSTR_INTERPOLATEMODE_LANCZOS"};
const wchar_t* const kPageTurnEffects[] = {L"TEXT_PAGETURNFX_NONE", L"TEXT_PAGETURNFX_PN2",
                                           L"TEXT_PAGETURNFX_ALPHA", L"TEXT_PAGETURNFX_SLIDE"};

const UINT kMinCacheMB = 30;
const UINT kMaxCacheMB = 1000;

} // namespace

LRESULT CSettingImageProcDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_IMAGEPROCESSING), m_fonts, FW_BOLD, 0);
    LoadChecks(m_hWnd, kChecks);
    ::SetDlgItemInt(m_hWnd, IDC_EDIT_CACHE_MEMORY_SIZE, (UINT)g_settings.nCacheMemorySizeMB, FALSE);
    ::EnableWindow(GetDlgItem(IDC_EDIT_CACHE_MEMORY_SIZE), g_settings.bCacheImage != 0);
    FillTextCombo(m_hWnd, IDC_COMBO_GIF_TRANS_OPTION, kGifTransparency, 3, L"TEXT",
                  g_settings.nGifTransOption);
    FillTextCombo(m_hWnd, IDC_COMBO_IMAGE_TRANS_OPTION, kImageTransparency, 3, L"TEXT",
                  g_settings.nImageTransOption);
    // These texts are looked up in the "MENU" section, unlike those of the other combo boxes,
    // which come from "TEXT".
    FillTextCombo(m_hWnd, IDC_COMBO_INTERPOLATE_OPTION, kInterpolation, 3, L"MENU",
                  g_settings.nInterpolateMode);
    FillTextCombo(m_hWnd, IDC_COMBO_PAGETURNFX, kPageTurnEffects, 4, L"TEXT",
                  g_settings.nPageTurnEffect);
    return TRUE;
}

// Only enables or disables the size field. Its number stays in place, and Apply stores it even
// when caching is switched off.
LRESULT CSettingImageProcDlg::OnCacheClicked(WORD, WORD, HWND, BOOL&)
{
    ::EnableWindow(GetDlgItem(IDC_EDIT_CACHE_MEMORY_SIZE), IsChecked(m_hWnd, IDC_CHK_CACHE_IMAGE));
    return 0;
}

void CSettingImageProcDlg::Apply()
{
    if (!m_hWnd)
        return;
    ApplyChecks(m_hWnd, kChecks);
    // an empty or unreadable size reads as 0 and becomes the minimum
    UINT size = ::GetDlgItemInt(m_hWnd, IDC_EDIT_CACHE_MEMORY_SIZE, nullptr, FALSE);
    // Out-of-range sizes are moved to the nearer bound instead of being rejected: 12 becomes 30,
    // 500 stays 500 and 2000 becomes 1000. The field itself is not rewritten, so it can still show
    // the number that was typed.
    if (size <= kMinCacheMB)
        size = kMinCacheMB;
    else if (size >= kMaxCacheMB)
        size = kMaxCacheMB;
    g_settings.nCacheMemorySizeMB = (int)size;
    ApplyComboIndex(m_hWnd, IDC_COMBO_GIF_TRANS_OPTION, g_settings.nGifTransOption);
    ApplyComboIndex(m_hWnd, IDC_COMBO_IMAGE_TRANS_OPTION, g_settings.nImageTransOption);
    ApplyComboIndex(m_hWnd, IDC_COMBO_INTERPOLATE_OPTION, g_settings.nInterpolateMode);
    ApplyComboIndex(m_hWnd, IDC_COMBO_PAGETURNFX, g_settings.nPageTurnEffect);
}
