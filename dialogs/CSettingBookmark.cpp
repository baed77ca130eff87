/*
 * Carries the bookmark options from g_settings into the page when it is created and back when
 * Apply is called. Both directions go through kChecks, so a check box added to that table is
 * loaded and stored alike.
 */
#include "dialogs/CSettingBookmark.h"

#include "dialogs/SettingPageControls.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"

namespace {

const CSettingCheck kChecks[] = {
    {IDC_CHK_AUTOBOOKMARK, &CSettings::bAutoBookmark},
    {IDC_CHK_SHARE_SETTING, &CSettings::bShareSetting},
    {IDC_CHK_REMEMBER_FILEPOS_IN_ARCHIVE, &CSettings::bRememberFilePosInArchive},
};

} // namespace

LRESULT CSettingBookmark::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_BOOKMARK), m_fonts, FW_BOLD, 0);
    LoadChecks(m_hWnd, kChecks);

    HWND combo = GetDlgItem(IDC_COMBO_MAX_BOOKMARK);
    CStringW item;
    // The search for the stored count below matches by prefix, so the shorter number has to come
    // first: 10 meets "10" before "100", and 50 meets "50" before "500". A stored 200 matches
    // nothing and leaves the combo without a selection.
    for (int count = 10; count <= 100; count += 10) {
        item.Format(L"%d", count);
        ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)(const wchar_t*)item);
    }
    ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"500");
    // the first item that begins with the stored count
    item.Format(L"%d", g_settings.nMaxBookmark);
    ::SendMessageW(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const wchar_t*)item);
    return TRUE;
}

LRESULT CSettingBookmark::OnClearPositions(WORD, WORD, HWND, BOOL&)
{
    g_settings.ClearArchivePositions();
    XMessageBox::ShowTimed(m_hWnd, g_language.GetText(L"TEXT_MSG_DELETED", L"TEXT"),
                           g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), 2000);
    return 0;
}

void CSettingBookmark::Apply()
{
    // The settings dialog calls Apply without checking that the page's window was created.
    if (!m_hWnd)
        return;
    ApplyChecks(m_hWnd, kChecks);
    wchar_t text[1024] = L"";
    ::GetDlgItemTextW(m_hWnd, IDC_COMBO_MAX_BOOKMARK, text, 1024);
    if (SendDlgItemMessageW(m_hWnd, IDC_COMBO_MAX_BOOKMARK, CB_GETCURSEL, 0, 0) >= 0)
        g_settings.nMaxBookmark = _wtoi(text);
}
