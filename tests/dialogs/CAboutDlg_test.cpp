// The about box: its licence lines, the panel's frames and tabs, and the update button's
// version check against the loopback test server (tests/foundation/http_server.py serves
// the folder test-tmp/http_files).
#include "dialogs/CAboutDlg.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"

#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestServer.h"
#include "tests/support/SetupFixtures.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace dialogtest;

namespace {

bool Shown(HWND window)
{
    return window && IsWindowVisible(window);
}

// Puts a file into the folder the test server serves.
void ServeFile(const char* name, const std::string& bytes)
{
    ASSERT_TRUE(ServeTestFile(std::wstring(name, name + strlen(name)), bytes)) << name;
}

// Sets the version-info address for one test and puts the old one back.
class VersionInfoAddress
{
public:
    explicit VersionInfoAddress(const std::wstring& url) : m_old(g_appConfig.URL_VERSIONINFO)
    {
        g_appConfig.URL_VERSIONINFO = url.c_str();
    }
    ~VersionInfoAddress() { g_appConfig.URL_VERSIONINFO = m_old; }

private:
    CStringW m_old;
};

std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

bool Exists(const CStringW& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(AboutDlg, LicenceLinesDropNotesAndFollowTheLanguage)
{
    CAtlArray<CStringW> lines;
    CAboutDlg::SplitLicenceLines(L"; note\r\nfirst\r\n\r\n;another note\nsecond ; kept", lines);
    ASSERT_EQ(3u, lines.GetCount());
    EXPECT_STREQ(L"first", lines[0]);
    EXPECT_STREQ(L"", lines[1]);
    EXPECT_STREQ(L"second ; kept", lines[2]);

    EXPECT_EQ(CAboutDlg::LicenceText(L"Korean.INI"), CAboutDlg::LicenceText(L"korean.ini"));
    EXPECT_NE(CAboutDlg::LicenceText(L"korean.ini"), CAboutDlg::LicenceText(L"English.ini"));
    for (const wchar_t* language : {L"korean.ini", L"English.ini"}) {
        CAboutDlg::SplitLicenceLines(CAboutDlg::LicenceText(language), lines);
        EXPECT_GT(lines.GetCount(), 5u);
        for (size_t i = 0; i < lines.GetCount(); ++i)
            EXPECT_TRUE(lines[i].IsEmpty() || lines[i][0] != L';') << lines[i].GetString();
    }
}

// The box opens on the panel: 100 stars, the text moving up one pixel a frame; the second
// tab stops the panel and shows the licence view; Esc closes the box.
TEST(AboutDlg, PanelFramesTabsAndEscape)
{
    LoadLanguage();
    VersionInfoAddress address(L"http://127.0.0.1:1/none");
    CAboutDlg dlg;
    int offsetBefore = 0;
    Script script;
    script.Then([&] { return Shown(dlg.m_hWnd); })
        .Do([&] {
            EXPECT_EQ(0, WindowText(dlg.m_hWnd).find(L"Pixelnest "));
            EXPECT_EQ(size_t(CAboutDlg::kStarCount), dlg.GetStarCount());
            EXPECT_GT(dlg.GetLineCount(), 5u);
            offsetBefore = dlg.GetScrollOffset();
            dlg.DrawFrame();
            EXPECT_EQ(offsetBefore - 1, dlg.GetScrollOffset());
            EXPECT_EQ(size_t(CAboutDlg::kStarCount), dlg.GetStarCount());
            // the second tab: the panel stands still
            HWND tab = dlg.GetDlgItem(IDC_TAB_ABOUT);
            TabCtrl_SetCurSel(tab, 1);
            NMHDR hdr = {tab, IDC_TAB_ABOUT, static_cast<UINT>(TCN_SELCHANGE)};
            SendMessageW(dlg.m_hWnd, WM_NOTIFY, IDC_TAB_ABOUT, reinterpret_cast<LPARAM>(&hdr));
            offsetBefore = dlg.GetScrollOffset();
            dlg.DrawFrame();
            EXPECT_EQ(offsetBefore, dlg.GetScrollOffset());
            PressKey(dlg.GetDlgItem(IDOK), VK_ESCAPE);
        });
    INT_PTR result = 0;
    script.Run([&] { result = dlg.DoModal(nullptr); });
    EXPECT_EQ(IDCANCEL, result);
}

// The update button's states after the version check, by the server's answer.
TEST(AboutDlg, VersionCheckStates)
{
    const std::wstring base = TestServerBase();
    if (base.empty())
        GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
    LoadLanguage();
    ServeFile("about_same.ini", "[Version]\nBuildNo=505\nBuildNoCur=505\n");
    ServeFile("about_nocur.ini", "[Version]\nBuildNo=600\n");
    ServeFile("about_newer.ini", "[Version]\nBuildNo=505\nBuildNoCur=510\n");
    struct Case
    {
        const wchar_t* file;
        int ownBuild;
        int state;
        const wchar_t* text;
    } cases[] = {
        {L"about_same.ini", 505, CAboutDlg::STATE_LATEST, L"TEXT_UPDATE_LATEST_VERSION"},
        {L"about_nocur.ini", 505, CAboutDlg::STATE_FAILED, L"TEXT_UPDATE_VERSION_CHECK_FAILED"},
        {L"about_newer.ini", 0, CAboutDlg::STATE_FAILED, L"TEXT_UPDATE_VERSION_CHECK_FAILED"},
        {L"about_newer.ini", 505, CAboutDlg::STATE_AVAILABLE, L"TEXT_UPDATE_DO_DOWNLOAD"},
        {L"missing.ini", 505, CAboutDlg::STATE_IDLE, L"TEXT_UPDATE_VERSION_CHECK_FAILED"},
    };
    for (const Case& c : cases) {
        VersionInfoAddress address(base + L"/files/" + c.file);
        CAboutDlg dlg;
        dlg.check.nOwnBuild = c.ownBuild;
        Script script;
        script.Then([&] { return Shown(dlg.m_hWnd); })
            .Then([&] { return dlg.GetState() != CAboutDlg::STATE_CHECKING; })
            .Do([&] {
                EXPECT_EQ(c.state, dlg.GetState()) << c.file;
                EXPECT_EQ(Text(c.text), WindowText(dlg.GetDlgItem(IDC_BTN_UPDATE))) << c.file;
                Click(dlg.GetDlgItem(IDOK));
            });
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); });
        EXPECT_EQ(IDOK, result);
    }
}

// A newer build is offered; the setup it downloads carries no signer this build accepts,
// so it fails for good and is deleted rather than started.
TEST(AboutDlg, UnsignedSetupIsDeletedNotStarted)
{
    const std::wstring base = TestServerBase();
    if (base.empty())
        GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
    LoadLanguage();
    ServeFile("PnAboutSetup.exe", std::string(50000, 'x'));
    std::string info = "[Version]\nBuildNoCur=510\n[DOWNLOAD]\nURL1=";
    info += std::string(base.begin(), base.end()) + "/files/PnAboutSetup.exe\n";
    ServeFile("about_setup.ini", info);
    VersionInfoAddress address(base + L"/files/about_setup.ini");
    const int portable = g_appConfig.is_portable;
    g_appConfig.is_portable = 0;
    const CStringW setupPath = CUpdateCheck::SetupPath(nullptr);
    CAboutDlg dlg;
    dlg.check.nOwnBuild = 505;
    Script script;
    script.Then([&] { return Shown(dlg.m_hWnd); })
        .Then([&] { return dlg.GetState() == CAboutDlg::STATE_AVAILABLE; })
        .Do([&] { Click(dlg.GetDlgItem(IDC_BTN_UPDATE)); })
        .Then([&] { return dlg.GetState() == CAboutDlg::STATE_FAILED; })
        .Do([&] {
            EXPECT_EQ(Text(L"TEXT_UPDATE_DOWNLOAD_FAILED"),
                      WindowText(dlg.GetDlgItem(IDC_BTN_UPDATE)));
            EXPECT_FALSE(Exists(setupPath));
            PressKey(dlg.GetDlgItem(IDOK), VK_ESCAPE);
        });
    script.Run([&] { dlg.DoModal(nullptr); }, 30000);
    g_appConfig.is_portable = portable;
    EXPECT_FALSE(Exists(setupPath));
}

// The signed setups through the box's own download: only the right signer is started (it
// writes its marker); every other one fails for good and is deleted.
TEST(AboutDlg, OnlyTheRightSetupIsStarted)
{
    const std::wstring base = TestServerBase();
    if (base.empty())
        GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
    if (!setupfixtures::Ready())
        GTEST_SKIP() << "no signed setups (ctest fixture setup_files)";
    LoadLanguage();
    const int portable = g_appConfig.is_portable;
    g_appConfig.is_portable = 0;
    const CStringW setupPath = CUpdateCheck::SetupPath(nullptr);
    const std::wstring marker = setupfixtures::MarkerOf(std::wstring(setupPath));
    struct Case
    {
        const wchar_t* fixture;
        bool runs;
    } cases[] = {{L"good.exe", true},      {L"evil.exe", false},     {L"selfsigned.exe", false},
                 {L"unsigned.exe", false}, {L"tampered.exe", false}};
    for (const Case& c : cases) {
        const std::wstring served = TestServerFile(std::wstring(L"about_") + c.fixture);
        ASSERT_TRUE(CopyFileW(setupfixtures::Path(c.fixture).c_str(), served.c_str(), FALSE));
        std::string info = "[Version]\nBuildNoCur=510\n[DOWNLOAD]\nURL1=";
        info += std::string(base.begin(), base.end()) + "/files/about_";
        const std::wstring name = c.fixture;
        info += std::string(name.begin(), name.end()) + "\n";
        ServeFile("about_signed.ini", info);
        VersionInfoAddress address(base + L"/files/about_signed.ini");
        DeleteFileW(setupPath);
        DeleteFileW(marker.c_str());
        CAboutDlg dlg;
        dlg.check.nOwnBuild = 505;
        dlg.signer = setupfixtures::kSigner;
        const int endState = c.runs ? CAboutDlg::STATE_STARTED : CAboutDlg::STATE_FAILED;
        Script script;
        script.Then([&] { return Shown(dlg.m_hWnd); })
            .Then([&] { return dlg.GetState() == CAboutDlg::STATE_AVAILABLE; })
            .Do([&] { Click(dlg.GetDlgItem(IDC_BTN_UPDATE)); })
            .Then([&] { return dlg.GetState() == endState; })
            .Do([&] { PressKey(dlg.GetDlgItem(IDOK), VK_ESCAPE); });
        script.Run([&] { dlg.DoModal(nullptr); }, 30000);
        if (c.runs) {
            EXPECT_TRUE(PumpUntil([&] { return Exists(marker.c_str()); }, 20000)) << "started";
            EXPECT_TRUE(PumpUntil([&] { return DeleteFileW(setupPath) != FALSE; }));
            DeleteFileW(marker.c_str());
        } else {
            EXPECT_FALSE(Exists(setupPath)) << c.fixture;
            EXPECT_FALSE(Exists(marker.c_str())) << c.fixture;
        }
    }
    g_appConfig.is_portable = portable;
}

// Closing the box while its check still downloads stops the download: its file goes.
TEST(AboutDlg, ClosingMidDownloadCancelsIt)
{
    const std::wstring base = TestServerBase();
    if (base.empty())
        GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
    LoadLanguage();
    VersionInfoAddress address(base + L"/slow");
    const CStringW infoPath = GetTempFolder() + L"PNVersionInfo.ini";
    CAboutDlg dlg;
    Script script;
    script.Then([&] { return Shown(dlg.m_hWnd); })
        .Then([&] { return dlg.GetState() == CAboutDlg::STATE_CHECKING && Exists(infoPath); })
        .Do([&] { PressKey(dlg.GetDlgItem(IDOK), VK_ESCAPE); });
    const ULONGLONG start = GetTickCount64();
    script.Run([&] { dlg.DoModal(nullptr); });
    EXPECT_LT(GetTickCount64() - start, 15000u);
    EXPECT_FALSE(Exists(infoPath));
}
