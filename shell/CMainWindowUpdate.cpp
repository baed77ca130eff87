// The main window's part of the update check: the daily and the forced check of the
// version-info file, the usage page of the day's check, the update button and the update
// command (see CMainWindow.h; the decisions themselves are CUpdateCheck's).
// Calling thread: the user-interface thread; the version-info download runs on the HTTP
// client's thread and reports with WM_XHTTP_COMPLETE.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppVersion.h"
#include "foundation/XHttp.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XNetworkApi.h"
#include "foundation/XSignature.h"
#include "foundation/XTrace.h"
#include "foundation/XUtilPure.h"
#include "foundation/XWebBrowser.h"
#include "shell/IDialogServices.h"
#include "skin/XSkinControl.h"

#include <shellapi.h>

#include <cstdlib>

CStringW UsagePageUrl(const wchar_t* counter, const wchar_t* versionText)
{
    CStringW url;
    url.Format(L"%s?v=%s", counter ? counter : L"", versionText ? versionText : L"");
    return url;
}

namespace {

// Empties the download buffer and frees its memory.
void ResetStream(XMemoryWriteStream& stream)
{
    if (stream.m_bOwnsData)
        free(stream.m_pData);
    stream.m_pData = nullptr;
    stream.m_bOwnsData = false;
    stream.m_nCapacity = stream.m_nSize = stream.m_nPosition = 0;
}

} // namespace

int CMainWindow::CheckUpdate(int force)
{
    if (!force) {
        // Without an address (a build that names no update server) there is nothing to
        // check, and the day is not used up.
        if (g_appConfig.URL_VERSIONINFO.IsEmpty() || !IsNetworkConnected() ||
            !g_settings.bCheckUpdate)
            return 0;
        bool showButton = false;
        const CStringW today = todayText ? todayText() : GetTodayText();
        const bool due = updateCheck.PassDailyGate(g_settings, today, &showButton);
        if (showButton)
            ShowUpdateButton();
        if (!due)
            return 0;
        g_settings.Save();
    }
    // One download at a time: its sink belongs to the download thread until COMPLETE.
    if (versionInfoPending)
        return 1;
    ResetStream(versionInfoStream);
    versionInfoStream.m_nLimit = CUpdateCheck::kMaxDownloadSize;
    const XHttpOptions options = CUpdateCheck::DownloadOptions();
    if (XHttp::DownloadToStream(g_appConfig.URL_VERSIONINFO, &versionInfoStream, m_hWnd,
                                options.sUserAgent, nullptr, &options))
        versionInfoPending = 1;
    return 1;
}

LRESULT CMainWindow::OnVersionInfoDownloaded(int success)
{
    if (!versionInfoPending)
        return 0; // no download of ours: nothing was written
    versionInfoPending = 0;
    if (success &&
        updateCheck.ParseVersionInfo(versionInfoStream.m_pData,
                                     static_cast<size_t>(versionInfoStream.m_nSize), g_settings,
                                     updateInfo)) {
        ShowUpdateButton();
        if (g_appConfig.beta_version)
            RunUpdate();
    }
    ResetStream(versionInfoStream);
    return 0;
}

void CMainWindow::ShowUpdateButton()
{
    XSkinControl* button = skinRoot.GetControl(CMD_UPDATE);
    if (button && !button->IsShown())
        button->SetVisible(1);
}

void CMainWindow::RunUpdate()
{
    if (updateInfo.sUrl.IsEmpty()) {
        XMemoryWriteStream body;
        body.m_nLimit = CUpdateCheck::kMaxDownloadSize;
        const XHttpOptions options = CUpdateCheck::DownloadOptions();
        const bool fetched = XHttp::Get(g_appConfig.URL_VERSIONINFO, &body, options.sUserAgent,
                                        nullptr, &options);
        if (!fetched || !updateCheck.ParseVersionInfo(body.m_pData,
                                                      static_cast<size_t>(body.m_nSize),
                                                      g_settings, updateInfo)) {
            g_settings.serverBuildNo = 0;
            XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_UPDATE_DOWNLOAD_FAILED", L"TEXT"),
                              g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                              XMessageBox::SET_OK);
            return;
        }
    }

    ShowCursorNow();
    XLockedFile setup;
    modalDialog = 1;
    const INT_PTR result =
        dialogServices->RunUpdateDialog(GetActiveWindow(), updateInfo, setupSigner, setup);
    modalDialog = 0;
    if (result != IDOK || !setup.IsOpen())
        return;
    // The setup was checked through this handle: it is started while the handle still
    // keeps anyone from changing it.
    const INT_PTR started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(m_hWnd, L"open", setup.GetPath(), nullptr, nullptr, SW_SHOW));
    setup.Close();
    if (started > 32)
        PostClose();
    else
        XTrace(L"update: the setup could not be started (%d)\n", static_cast<int>(started));
}

void CMainWindow::OpenUsagePage()
{
    if (hiddenBrowser || g_appConfig.URL_COUNTER.IsEmpty())
        return;
    XWebBrowser* browser = new XWebBrowser;
    if (!browser->Create(m_hWnd, 0, 0, 0, 0)) {
        browser->Destroy();
        delete browser;
        return;
    }
    if (IWebBrowser2* control = browser->GetControl())
        control->put_Silent(VARIANT_TRUE);
    browser->Navigate(UsagePageUrl(g_appConfig.URL_COUNTER, GetUrlVersionText()));
    if (HWND window = browser->GetWindow()) {
        ::EnableWindow(window, FALSE);
        ::ShowWindow(window, SW_HIDE);
    }
    hiddenBrowser = browser;
}
