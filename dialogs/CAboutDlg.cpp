/*
 * Runs the about box: a timer-driven licence panel on one tab, a rich-edit view on the other, and
 * an update state machine behind one button. OnInitDialog measures the tab page, fills the panel
 * and starts the version check. From then on each timer tick draws a frame into a back buffer,
 * which WM_PAINT only copies. Download messages arrive through OnHttpMessage, and the member state
 * decides whether a finished download was the version file or the setup.
 */
#include "dialogs/CAboutDlg.h"

#include "dialogs/CUpdateCheck.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppVersion.h"
#include "foundation/XIniFile.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XWindowMessages.h"
#include "skin/XHtmlText.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>

namespace {

const UINT_PTR kFrameTimer = 1;
// A COLORREF is 0x00BBGGRR, so this is full green plus full red: yellow on the black panel.
const COLORREF kTextColor = 0x00FFFF;

// The licence texts of the panel: one markup line each; lines beginning with ";" are notes.
const wchar_t kLicenceText[] =
    L"; The about box's panel: one line of markup per line.\n"
    L"<b>Pixelnest</b>\n"
    L"\n"
    L"A fast image viewer for Windows.\n"
    L"\n"
    L"This program is free for personal and business use.\n"
    L"You may copy and pass it on unchanged, without charge.\n"
    L"You may not sell it, change it or pass it on as part of another product\n"
    L"without the written consent of its authors.\n"
    L"\n"
    L"The program comes as it is, without any warranty.\n"
    L"The authors are not liable for any damage or loss of data\n"
    L"that comes from using it.\n"
    L"\n"
    L"The open-source parts it contains keep their own licences:\n"
    L"see the second tab of this box.\n";

const wchar_t kLicenceTextKorean[] =
    L"; 정보 상자의 패널: 한 줄에 마크업 한 줄.\n"
    L"<b>Pixelnest</b>\n"
    L"\n"
    L"Windows용 빠른 이미지 뷰어입니다.\n"
    L"\n"
    L"개인과 기업 모두 무료로 사용할 수 있습니다.\n"
    L"변경하지 않은 상태로 무료로 복사하고 배포할 수 있습니다.\n"
    L"저작자의 서면 동의 없이 판매하거나 수정하거나\n"
    L"다른 제품의 일부로 배포할 수 없습니다.\n"
    L"\n"
    L"이 프로그램은 어떠한 보증도 없이 있는 그대로 제공됩니다.\n"
    L"저작자는 사용으로 인한 어떠한 손해나 데이터 손실에도\n"
    L"책임을 지지 않습니다.\n"
    L"\n"
    L"포함된 오픈 소스 부분은 각자의 라이선스를 따릅니다:\n"
    L"이 상자의 두 번째 탭을 보십시오.\n";

CStringW LanguageText(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

} // namespace

// The library registers the window class of the rich-edit control, so it has to be loaded before
// OnInitDialog creates textView.
CAboutDlg::CAboutDlg() : signer(CUpdateCheck::ExpectedSigner())
{
    XRichEditCtrl::LoadRichEditLibrary();
}

CAboutDlg::~CAboutDlg()
{
    // The downloads write into files of this dialog and report to its window.
    XHttp::CancelAllDownloads();
    if (panelFont)
        DeleteObject(panelFont);
}

// Blank lines are kept, since the panel shows them as gaps, and a line feed at the very end adds
// no extra line. Example: "a\r\n;note\n\nb" gives "a", "" and "b". A null text gives an empty
// list.
void CAboutDlg::SplitLicenceLines(const wchar_t* text, CAtlArray<CStringW>& out)
{
    out.RemoveAll();
    const wchar_t* p = text ? text : L"";
    while (*p) {
        const wchar_t* end = wcschr(p, L'\n');
        const int length = end ? static_cast<int>(end - p) : static_cast<int>(wcslen(p));
        CStringW line(p, length);
        if (!line.IsEmpty() && line[line.GetLength() - 1] == L'\r')
            line.Truncate(line.GetLength() - 1);
        if (line.IsEmpty() || line[0] != L';')
            out.Add(line);
        if (!end)
            break;
        p = end + 1;
    }
}

// The comparison ignores case; a null name or another language file gets the English text.
const wchar_t* CAboutDlg::LicenceText(const wchar_t* langFileName)
{
    return langFileName && _wcsicmp(langFileName, L"korean.ini") == 0 ? kLicenceTextKorean
                                                                       : kLicenceText;
}

LRESULT CAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(::GetParent(m_hWnd));
    g_language.LocalizeDialog(m_hWnd, IDD_ABOUT);

    CStringW caption;
    caption.Format(L"%s %s", LanguageText(L"TEXT_APP_NAME").GetString(),
                   GetFullVersionText().GetString());
    ::SetWindowTextW(m_hWnd, caption);

    SplitLicenceLines(LicenceText(g_settings.langFileName), lines);

    LOGFONTW lf = {};
    SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
    // The factor truncates toward zero and keeps the sign that marks a character height: -12
    // becomes -15.6, stored as -15.
    lf.lfHeight = static_cast<LONG>(lf.lfHeight * 1.3);
    panelFont = CreateFontIndirectW(&lf);
    fontFace = lf.lfFaceName;
    fontHeight = lf.lfHeight;

    HWND tab = GetDlgItem(IDC_TAB_ABOUT);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    CStringW tab1 = LanguageText(L"TEXT_ABOUTBOX_TAB1");
    item.pszText = tab1.GetBuffer();
    ::SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    tab1.ReleaseBuffer();
    wchar_t tab2[] = L"Open Source License";
    item.pszText = tab2;
    ::SendMessageW(tab, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));

    RECT tabRect = {};
    ::GetWindowRect(tab, &tabRect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tabRect), 2);
    // The item rectangle is relative to the tab control, so its bottom is the height of the tab
    // strip. With the control at (10,50)-(410,350) and an item bottom of 21, the page becomes
    // (18,79)-(402,342), a panel of 384 by 263.
    RECT itemRect = {};
    ::SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&itemRect));
    pageRect.left = tabRect.left + 8;
    pageRect.right = tabRect.right - 8;
    pageRect.bottom = tabRect.bottom - 8;
    pageRect.top = tabRect.top + itemRect.bottom + 8;
    // At least 1 each, because AddStar takes rand() modulo both sizes and would otherwise divide
    // by zero.
    panelWidth = std::max(1L, pageRect.right - pageRect.left);
    panelHeight = std::max(1L, pageRect.bottom - pageRect.top);

    if (textView.Create(pageRect.left, pageRect.top, panelWidth, panelHeight, m_hWnd,
                        GetModuleHandleW(nullptr))) {
        ::ShowWindow(textView.hwnd, SW_HIDE);
        textView.SetFixedFont();
        textView.LoadFile(GetAppFolder() + L"dll\\OpenSourceLicense.txt");
    }

    backBuffer.Create(panelWidth, panelHeight, 32);
    for (int i = 0; i < kStarCount; ++i)
        AddStar();
    DrawFrame();
    SetTimer(kFrameTimer, 100);

    StartVersionCheck();
    return 1;
}

void CAboutDlg::AddStar()
{
    Star star;
    star.x = rand() % panelWidth;
    star.y = rand() % panelHeight;
    star.color = RGB(rand() % 128, rand() % 128, rand() % 128);
    stars.push_back(star);
}

void CAboutDlg::DrawFrame()
{
    if (panelStopped)
        return;
    HDC dc = backBuffer.GetDC();
    if (!dc)
        return;
    RECT all = {0, 0, panelWidth, panelHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, panelFont);
    SetTextColor(dc, kTextColor);
    SetBkMode(dc, TRANSPARENT);

    // The oldest star leaves as a new one joins, so the count stays at kStarCount and a new star
    // lives for 100 frames, falling one pixel in each.
    if (!stars.empty())
        stars.pop_front();
    AddStar();
    for (Star& star : stars) {
        SetPixelV(dc, star.x, star.y, star.color);
        star.y++;
    }

    // Measured on the first frame, because it needs the panel font selected in a DC. Fifteen lines
    // of 20 pixels give 300.
    if (totalHeight == 0) {
        TEXTMETRICW tm = {};
        GetTextMetricsW(dc, &tm);
        lineHeight = tm.tmHeight + tm.tmExternalLeading + 4;
        totalHeight = lineHeight * static_cast<int>(lines.GetCount());
    }

    XHtmlText text;
    text.SetDefaultFont(fontFace, fontHeight, 0, 0, 0, 0);
    text.defaultColor = kTextColor;
    for (size_t i = 0; i < lines.GetCount(); ++i) {
        const int top = scrollOffset + static_cast<int>(i) * lineHeight;
        if (top > panelHeight)
            break;
        if (top + lineHeight <= 0)
            continue;
        text.SetText(lines[i]);
        text.Draw(panelWidth - 40, top, dc, 40, lineHeight, 0);
    }
    SelectObject(dc, oldFont);
    backBuffer.ReleaseDC();
    if (m_hWnd)
        backBuffer.DrawToWindow(m_hWnd, pageRect.left, pageRect.top);

    // The text climbs one pixel per frame. With a totalHeight of 300 the last offset drawn is
    // -299; at -300 the sum is -1, the text has left the panel, and it starts again at the lower
    // edge.
    scrollOffset--;
    if (scrollOffset + totalHeight - 1 < 0)
        scrollOffset = panelHeight;
}

LRESULT CAboutDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // BeginPaint and EndPaint run even while the panel is stopped, because they validate the
    // update region; without that Windows would keep sending WM_PAINT.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!panelStopped)
        backBuffer.Draw(dc, pageRect.left, pageRect.top, -1, -1, 0, 0);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CAboutDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kFrameTimer) {
        handled = FALSE;
        return 0;
    }
    const bool fast = ((GetKeyState(VK_CONTROL) & 0x8000) &&
                       ((GetKeyState(VK_LSHIFT) & 0x8000) || (GetKeyState(VK_RSHIFT) & 0x8000))) ||
                      mouseHeld;
    // Setting a timer with the same id replaces it, so each tick chooses the next delay.
    // Ctrl+Shift or a held mouse button asks for 1 ms, which Windows raises to its 10 ms minimum.
    SetTimer(kFrameTimer, fast ? 1 : 100);
    DrawFrame();
    return 0;
}

LRESULT CAboutDlg::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    // The capture brings the button-up message here even when the pointer has left the dialog;
    // otherwise the fast scrolling would go on.
    mouseHeld = 1;
    ::SetCapture(m_hWnd);
    return 0;
}

LRESULT CAboutDlg::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    mouseHeld = 0;
    ::ReleaseCapture();
    return 0;
}

LRESULT CAboutDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    KillTimer(kFrameTimer);
    // A download still running would report to a window that is gone.
    XHttp::CancelAllDownloads();
    handled = FALSE;
    return 0;
}

LRESULT CAboutDlg::OnClose(WORD, WORD id, HWND, BOOL&)
{
    EndDialog(id);
    return 0;
}

LRESULT CAboutDlg::OnHomePage(WORD, WORD, HWND, BOOL&)
{
    ShellExecuteW(m_hWnd, L"open", g_appConfig.URL_HOMEPAGE, nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
}

LRESULT CAboutDlg::OnTabChange(int, LPNMHDR, BOOL&)
{
    // The tab index doubles as the stop flag. Any value but 0 makes DrawFrame return before it
    // moves anything, so the text later resumes where it stood.
    panelStopped = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_TAB_ABOUT, TCM_GETCURSEL, 0, 0));
    if (textView.hwnd)
        ::ShowWindow(textView.hwnd, panelStopped == 0 ? SW_HIDE : SW_SHOW);
    if (panelStopped == 0)
        DrawFrame();
    return 0;
}

void CAboutDlg::SetButtonText(const wchar_t* languageKey)
{
    ::SetDlgItemTextW(m_hWnd, IDC_BTN_UPDATE, LanguageText(languageKey).GetString());
}

// The outcome arrives later as WM_XHTTP_COMPLETE. A download that can't be started leaves
// STATE_IDLE, so the next click tries again.
void CAboutDlg::StartVersionCheck()
{
    versionInfoPath = GetTempFolder() + L"PNVersionInfo.ini";
    const XHttpOptions options = CUpdateCheck::DownloadOptions();
    if (HttpGetFile(g_appConfig.URL_VERSIONINFO, versionInfoPath, m_hWnd, options.sUserAgent,
                    &options, nullptr)) {
        state = STATE_CHECKING;
        SetButtonText(L"TEXT_UPDATE_VERSION_CHECKING");
    } else {
        state = STATE_IDLE;
        SetButtonText(L"TEXT_UPDATE_VERSION_CHECK_FAILED");
    }
}

void CAboutDlg::DownloadSetup()
{
    setupPath = CUpdateCheck::SetupPath(nullptr); // the fixed name
    if (CUpdateCheck::StartSetupDownload(setupUrl, setupPath, m_hWnd)) {
        state = STATE_DOWNLOADING;
        // -1 marks the size as unknown: progress messages leave the button text alone until
        // WM_XHTTP_START has delivered a size.
        totalSize = -1;
        ::SetDlgItemTextW(m_hWnd, IDC_BTN_UPDATE, L"-");
    } else {
        state = STATE_IDLE;
        SetButtonText(L"TEXT_UPDATE_DOWNLOAD_FAILED");
    }
}

LRESULT CAboutDlg::OnUpdateButton(WORD, WORD, HWND, BOOL&)
{
    if (state == STATE_IDLE) {
        StartVersionCheck();
    } else if (state == STATE_AVAILABLE) {
        // A portable copy doesn't run the setup. The state stays STATE_AVAILABLE, so a further
        // click opens the page again.
        if (g_appConfig.is_portable) {
            ShellExecuteW(m_hWnd, L"open", g_appConfig.URL_HOMEPAGE, nullptr, nullptr,
                          SW_SHOWNORMAL);
        } else {
            DownloadSetup();
            ::EnableWindow(GetDlgItem(IDC_BTN_UPDATE), FALSE);
        }
    }
    return 0;
}

bool CAboutDlg::OnHttpMessage(UINT uMsg, LPARAM lParam)
{
    if (uMsg == 0)
        return false;
    if (uMsg == WM_XHTTP_START) {
        if (state == STATE_DOWNLOADING)
            totalSize = static_cast<int>(lParam);
        return true;
    }
    if (uMsg == WM_XHTTP_PROGRESS) {
        if (state == STATE_DOWNLOADING && totalSize >= 0) {
            CStringW text;
            // MulDiv works with a 64-bit intermediate: 30,000,000 of 40,000,000 gives 75 %,
            // although 30,000,000 times 100 exceeds an int.
            text.Format(L"%d %%", MulDiv(static_cast<int>(lParam), 100, totalSize));
            ::SetDlgItemTextW(m_hWnd, IDC_BTN_UPDATE, text);
        }
        return true;
    }
    if (uMsg == WM_XHTTP_COMPLETE) {
        OnDownloadComplete(lParam != 0);
        return true;
    }
    return false;
}

void CAboutDlg::OnDownloadComplete(bool success)
{
    if (!success) {
        // The state still tells which download failed, so the text and the file clean-up must use
        // it before it goes back to STATE_IDLE.
        SetButtonText(state == STATE_CHECKING ? L"TEXT_UPDATE_VERSION_CHECK_FAILED"
                                              : L"TEXT_UPDATE_DOWNLOAD_FAILED");
        if (state == STATE_DOWNLOADING)
            DeleteFileW(setupPath);
        state = STATE_IDLE;
        ::EnableWindow(GetDlgItem(IDC_BTN_UPDATE), TRUE);
        return;
    }
    if (state == STATE_CHECKING)
        OnVersionInfo();
    else if (state == STATE_DOWNLOADING)
        OnSetupDownloaded();
}

void CAboutDlg::OnVersionInfo()
{
    XIniFile ini;
    if (!ini.Load(versionInfoPath)) {
        SetButtonText(L"TEXT_UPDATE_VERSION_CHECK_FAILED");
        state = STATE_FAILED;
        return;
    }
    // Both build numbers must be known; a missing BuildNoCur reads as 0 and counts as a failed
    // check. Example: 120 on the server against 118 here offers the download, while 118 against
    // 118 reports the latest version.
    const int serverBuild = ini.GetInt(L"Version", L"BuildNoCur", 0);
    const int ownBuild = check.nOwnBuild;
    if (serverBuild == 0 || ownBuild == 0) {
        SetButtonText(L"TEXT_UPDATE_VERSION_CHECK_FAILED");
        state = STATE_FAILED;
    } else if (serverBuild > ownBuild) {
        SetButtonText(L"TEXT_UPDATE_DO_DOWNLOAD");
        state = STATE_AVAILABLE;
        setupUrl = ini.GetString(L"DOWNLOAD", L"URL1", L"");
    } else {
        SetButtonText(L"TEXT_UPDATE_LATEST_VERSION");
        state = STATE_LATEST;
    }
}

void CAboutDlg::OnSetupDownloaded()
{
    // No CRC text here: the signer alone decides. A setup that fails is deleted.
    if (!CUpdateCheck::VerifySetup(setupPath, nullptr, signer, lockedSetup)) {
        SetButtonText(L"TEXT_UPDATE_DOWNLOAD_FAILED");
        state = STATE_FAILED;
        return;
    }
    SetButtonText(L"TEXT_UPDATE_DOWNLOAD_COMPLETED");
    state = STATE_STARTED;
    // ShellExecuteW reports success with a value above 32. The lock is released only after the
    // call returns, so it spans both the check and the start.
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(m_hWnd, L"open", setupPath, nullptr, nullptr, SW_SHOW));
    lockedSetup.Close();
    // Posted, not sent, so that this handler finishes before the main window acts on the close.
    if (result > 32)
        ::PostMessageW(::GetParent(m_hWnd), WM_CLOSE, 0, 0);
}
