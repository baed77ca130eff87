/*
 * Drives one setup download through window messages. OnOK arms a timer, OnTimer stops it and calls
 * StartDownload, and the transfer then reports through OnHttpMessage to the progress and
 * completion methods. setupPath is fixed when the download starts and serves again to check or
 * delete the file, while downloadStarted marks the time in which a completion message counts.
 * Success closes the dialog with IDOK, and failures go through Fail.
 */
#include "dialogs/CUpdateDlg.h"

#include "dialogs/CSettingDlg.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XTrace.h"
#include "foundation/XWindowMessages.h"

#include <shellapi.h>

namespace {

CStringW LanguageText(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

} // namespace

CUpdateDlg::CUpdateDlg(const CUpdateInfo& info, const wchar_t* expectedSigner,
                       XLockedFile& setup)
    : url(info.sUrl), crc32(info.sCrc32), fileName(info.sFileName),
      signer(expectedSigner ? expectedSigner : L""), lockedSetup(setup)
{
}

CUpdateDlg::~CUpdateDlg()
{
    // The download writes into a file of this dialog and reports to its window.
    XHttp::CancelAllDownloads();
}

CStringW CUpdateDlg::ReleaseNotesUrl(const wchar_t* base, const wchar_t* langFileName)
{
    CStringW language = GetFileBaseName(langFileName ? langFileName : L"");
    language.MakeLower();
    return CStringW(base ? base : L"") + L"?" + language;
}

LRESULT CUpdateDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(::GetParent(m_hWnd));
    SetDialogIcons(m_hWnd);
    g_language.LocalizeDialog(m_hWnd, IDD_UPDATE);
    SetControlFont(GetDlgItem(IDC_STATIC_UPDATE_MSG1), fonts, FW_BOLD, 0);
    SetControlFont(GetDlgItem(IDC_STATIC_UPDATE_MSG2), fonts, FW_BOLD, 0);

    // The static control only marks the browser's place. Its rectangle arrives in screen
    // coordinates and is mapped as two points, because the browser is placed in client
    // coordinates.
    RECT place = {};
    HWND marker = GetDlgItem(IDC_STATIC_UPDATE_BROWSER);
    ::GetWindowRect(marker, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    // Stored before the browser is tried, so GetNotesUrl has the address even when Create fails.
    notesUrl = ReleaseNotesUrl(g_appConfig.URL_UPDATEINFO, g_settings.langFileName);
    // Without a browser engine the dialog works all the same, without its notes.
    if (browser.Create(m_hWnd, place.left, place.top, place.right - place.left,
                       place.bottom - place.top)) {
        browser.openNewWindowsExternally = 1;
        browser.advertisingRedirect = 1;
        // Silent mode suppresses the control's own dialogs, such as script errors; it is set
        // before navigating so that it covers the first page.
        if (IWebBrowser2* control = browser.GetControl())
            control->put_Silent(VARIANT_TRUE);
        browser.Navigate(notesUrl);
    }
    if (g_appConfig.beta_version)
        ::ShowWindow(GetDlgItem(IDC_BTN_UPDATE_SETTING), SW_HIDE);
    return 1;
}

LRESULT CUpdateDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The timer goes first, so that it cannot start a new download after the cancel.
    KillTimer(kStartTimer);
    XHttp::CancelAllDownloads();
    browser.Destroy();
    // Left unhandled so that WM_DESTROY goes on to further processing.
    handled = FALSE;
    return 0;
}

LRESULT CUpdateDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    if (g_appConfig.is_portable) {
        // Portable installations are updated by hand from the home page.
        ShellExecuteW(m_hWnd, L"open", g_appConfig.URL_HOMEPAGE, nullptr, nullptr,
                      SW_SHOWNORMAL);
        return 0;
    }
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    ::SetDlgItemTextW(m_hWnd, IDOK, L"0%");
    // The delay returns control to the message loop, which can paint the disabled button with its
    // 0% before StartDownload checks an existing file on this thread.
    SetTimer(kStartTimer, 100);
    return 0;
}

LRESULT CUpdateDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CUpdateDlg::OnSettings(WORD, WORD, HWND, BOOL&)
{
    CSettingDlg dialog;
    if (dialog.DoModal(::GetActiveWindow()) == IDOK)
        g_settings.Save();
    return 0;
}

LRESULT CUpdateDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kStartTimer) {
        handled = FALSE;
        return 0;
    }
    // A window timer repeats until it is killed. Fail opens a message box with its own message
    // loop, where another tick would enter StartDownload again, so the timer stops first.
    KillTimer(kStartTimer);
    StartDownload();
    return 0;
}

void CUpdateDlg::StartDownload()
{
    if (downloadStarted)
        return;
    setupPath = CUpdateCheck::SetupPath(fileName);
    // A setup fetched before that still passes every check is used as it is; one that
    // fails is deleted by the check and fetched again.
    if (::GetFileAttributesW(setupPath) != INVALID_FILE_ATTRIBUTES &&
        CUpdateCheck::VerifySetup(setupPath, crc32, signer, lockedSetup)) {
        XTrace(L"update: the setup %s is already here\n", setupPath.GetString());
        EndDialog(IDOK);
        return;
    }
    if (!CUpdateCheck::StartSetupDownload(url, setupPath, m_hWnd)) {
        Fail();
        return;
    }
    // Set only after a successful start; until then OnDownloadComplete ignores completion
    // messages.
    downloadStarted = 1;
}

bool CUpdateDlg::OnHttpMessage(UINT uMsg, LPARAM lParam)
{
    // Zero is WM_NULL. Turning it away first keeps it from matching a message id that is zero
    // because its registration failed.
    if (uMsg == 0)
        return false;
    if (uMsg == WM_XHTTP_START) {
        totalSize = static_cast<int>(lParam);
        return true;
    }
    if (uMsg == WM_XHTTP_PROGRESS) {
        OnDownloadProgress(lParam);
        return true;
    }
    if (uMsg == WM_XHTTP_COMPLETE) {
        OnDownloadComplete(lParam != 0);
        return true;
    }
    return false;
}

void CUpdateDlg::OnDownloadProgress(LPARAM bytes)
{
    // MulDiv keeps a 64-bit intermediate: 30,000,000 of 60,000,000 bytes gives 50, although
    // 30,000,000 * 100 would overflow an int.
    const int percent = totalSize > 0 ? MulDiv(static_cast<int>(bytes), 100, totalSize) : -1;
    CStringW text;
    text.Format(L"%d%%", percent);
    ::SetDlgItemTextW(m_hWnd, IDOK, text);
}

void CUpdateDlg::OnDownloadComplete(bool success)
{
    if (!downloadStarted)
        return;
    // Cleared before anything else, because the message box in Fail dispatches messages and a
    // second completion arriving there must be ignored.
    downloadStarted = 0;
    if (!success) {
        // A partial or refused body is no program to keep.
        ::DeleteFileW(setupPath);
        Fail();
        return;
    }
    if (!CUpdateCheck::VerifySetup(setupPath, crc32, signer, lockedSetup)) {
        Fail();
        return;
    }
    EndDialog(IDOK);
}

void CUpdateDlg::Fail()
{
    ::MessageBoxW(m_hWnd, LanguageText(L"TEXT_UPDATE_DOWNLOAD_ERROR_MSG"),
                  LanguageText(L"TEXT_APP_NAME"), MB_OK);
    EndDialog(IDCANCEL);
}
