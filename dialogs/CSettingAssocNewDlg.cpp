/*
 * Runs the association page that leaves the choice of default programs to Windows. Initialisation
 * localises the dialog first and then, from Windows 10 on, puts other wording into the four
 * description texts. The launch button opens the Settings app on those systems and the older
 * association interface on earlier ones, where a failure is shown with its HRESULT. The other
 * button works through the owning settings dialog: it clears the dialog's flag and posts it the
 * tab's own command, so that the dialog itself brings up the classic page.
 */
#include "dialogs/CSettingAssocNewDlg.h"

#include "dialogs/CFileTypeInfo.h"
#include "dialogs/CSettingDlg.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XWindowsVersion.h"

#include <shobjidl.h>

namespace {

// GetWindowsVersion codes: 17 Windows 10, 18 any later version.
constexpr int kWindows10 = 17;

} // namespace

LRESULT CSettingAssocNewDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_ASSOC_IMAGE), m_fonts, FW_BOLD, 0);
    if (GetWindowsVersion() >= kWindows10) {
        const struct
        {
            int id;
            const wchar_t* key;
        } texts[] = {{IDC_STATIC_ASSOC_DESC1, L"IDC_STATIC_ASSOC_DESC1_10"},
                     {IDC_STATIC_ASSOC_DESC2, L"IDC_STATIC_ASSOC_DESC2_10"},
                     {IDC_STATIC_ASSOC_DESC3, L"IDC_STATIC_ASSOC_DESC3_10"},
                     {IDC_STATIC_ASSOC_DESC4, L"IDC_STATIC_ASSOC_DESC4_10"}};
        // These go in after LocalizeDialog so that they have the last word on the four controls.
        for (const auto& t : texts)
            ::SetDlgItemTextW(m_hWnd, t.id, g_language.GetText(t.key, L"IDD_SETTING_ASSOC_NEW"));
    }
    return TRUE;
}

LRESULT CSettingAssocNewDlg::OnLaunchAssocUI(WORD, WORD, HWND, BOOL&)
{
    if (GetWindowsVersion() >= kWindows10) {
        // a failure on Windows 10 is silent
        LaunchDefaultAppsSettings();
        return 0;
    }
    HRESULT hr = S_OK;
    if (!LaunchAdvancedAssociationUI(FILE_ASSOC_PREFIX, &hr)) {
        CStringW text;
        text.Format(L"Failed to launch ApplicationAssociationRegistrationUI (0x%x)",
                    static_cast<unsigned>(hr));
        XMessageBox::Show(m_hWnd, text, g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), 0);
    }
    return 0;
}

LRESULT CSettingAssocNewDlg::OnShowClassicUI(WORD, WORD, HWND, BOOL&)
{
    if (!m_owner)
        return 0;
    // From here on OK also applies the classic page, which CSettingDlg::OnOK skips while the flag
    // is 1.
    m_owner->m_useNewAssocPage = 0;
    // The page has to hide itself: with the flag at 0, PageWindow returns the classic page for
    // this tab, so ShowPage no longer reaches this window.
    ShowWindow(SW_HIDE);
    ::PostMessageW(m_owner->m_hWnd, WM_COMMAND, CMD_SETTINGTAB_ASSOC, 0);
    return 0;
}

// Needs COM initialised on the calling thread; otherwise CoCreateInstance fails and the result is
// false.
bool LaunchDefaultAppsSettings()
{
    // {45BA127D-10A8-46EA-8AB7-56EA9078943C}
    static const CLSID clsid = {0x45ba127d, 0x10a8, 0x46ea,
                                {0x8a, 0xb7, 0x56, 0xea, 0x90, 0x78, 0x94, 0x3c}};
    IApplicationActivationManager* manager = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                __uuidof(IApplicationActivationManager),
                                reinterpret_cast<void**>(&manager))))
        return false;
    // Passes on this process's right to set the foreground window, so that Settings can come to
    // the front. The activation is tried whatever this returns.
    CoAllowSetForegroundWindow(manager, nullptr);
    DWORD processId = 0;
    const HRESULT hr = manager->ActivateApplication(
        L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel",
        L"page=SettingsPageAppsDefaults", AO_NONE, &processId);
    manager->Release();
    return SUCCEEDED(hr);
}
