// The update dialog against the loopback test server (tests/foundation/http_server.py
// serves the folder test-tmp/http_files) with the setups signed at test time
// (tests/support/SetupFixtures.h): only the right setup ends the dialog with IDOK; every
// other outcome shows the error box, which the test answers, and leaves no file behind.
#include "dialogs/CUpdateDlg.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XCrc32.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"

#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestServer.h"
#include "tests/support/SetupFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace dialogtest;

namespace {

// Copies a fixture into the folder the test server serves, under the name given.
void ServeFixture(const wchar_t* fixture, const std::wstring& name)
{
    ASSERT_TRUE(CopyFileW(setupfixtures::Path(fixture).c_str(), TestServerFile(name).c_str(), FALSE))
        << fixture;
}

CStringW CrcOf(const std::wstring& path)
{
    UINT crc = 0;
    CStringW text;
    if (GetFileCrc32(path.c_str(), &crc))
        text.Format(L"%x", crc);
    return text;
}

bool Exists(const CStringW& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// The program's error box over the dialog, or null.
HWND ErrorBox()
{
    return FindDialog(Text(L"TEXT_APP_NAME").c_str());
}

// Sets the portable flag and the home page for one test and puts the old ones back.
class PortableConfig
{
public:
    PortableConfig(int portable, const std::wstring& homePage)
        : m_portable(g_appConfig.is_portable), m_homePage(g_appConfig.URL_HOMEPAGE)
    {
        g_appConfig.is_portable = portable;
        g_appConfig.URL_HOMEPAGE = homePage.c_str();
    }
    ~PortableConfig()
    {
        g_appConfig.is_portable = m_portable;
        g_appConfig.URL_HOMEPAGE = m_homePage;
    }

private:
    int m_portable;
    CStringW m_homePage;
};

// Runs the dialog for the offer and presses OK. With expectOk the dialog must end by
// itself; otherwise the error box must come (no setup left by then), which is answered.
// The dialog's result.
INT_PTR RunAndPressOk(CUpdateDlg& dlg, bool expectOk, const char* what)
{
    Script script;
    script.Then([&] { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); })
        .Do([&] { Click(dlg.GetDlgItem(IDOK)); });
    if (!expectOk) {
        script.Then([&] { return ErrorBox() != nullptr; }).Do([&] {
            EXPECT_FALSE(dlg.GetSetupPath().IsEmpty()) << what;
            EXPECT_FALSE(Exists(dlg.GetSetupPath())) << what << ": a refused setup stays";
            PostMessageW(ErrorBox(), WM_COMMAND, IDOK, 0);
        });
    }
    INT_PTR result = 0;
    script.Run([&] { result = dlg.DoModal(nullptr); }, 30000);
    return result;
}

class UpdateDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = TestServerBase();
        if (base.empty())
            GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
        if (!setupfixtures::Ready())
            GTEST_SKIP() << "no signed setups (ctest fixture setup_files)";
        LoadLanguage();
        portable.reset(new PortableConfig(0, L""));
    }
    void TearDown() override { portable.reset(); }

    CUpdateInfo Offer(const std::wstring& path, const CStringW& crc, const wchar_t* fileName)
    {
        CUpdateInfo info;
        info.sUrl = (base + path).c_str();
        info.sCrc32 = crc;
        info.sFileName = fileName;
        return info;
    }

    std::wstring base;
    std::unique_ptr<PortableConfig> portable;
};

} // namespace

TEST(UpdateDlgAddress, ReleaseNotesAskInTheUsersLanguage)
{
    struct Case
    {
        const wchar_t* base;
        const wchar_t* language;
        const wchar_t* url;
    } cases[] = {
        {L"http://notes.example/update", L"English.ini", L"http://notes.example/update?english"},
        {L"http://notes.example/update", L"langs\\Korean.INI", L"http://notes.example/update?korean"},
        {L"http://notes.example/update", L"", L"http://notes.example/update?"},
        {L"", L"x.y.ini", L"?x.y"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.url, CUpdateDlg::ReleaseNotesUrl(c.base, c.language)) << c.language;
}

// Every setup and every failure of the download: only the right signer ends with IDOK,
// with the setup held locked in the caller's file.
TEST_F(UpdateDlg, OnlyTheRightSetupEndsWithOk)
{
    ServeFixture(L"good.exe", L"upd_good.exe");
    ServeFixture(L"evil.exe", L"upd_evil.exe");
    ServeFixture(L"selfsigned.exe", L"upd_self.exe");
    ServeFixture(L"unsigned.exe", L"upd_unsigned.exe");
    ServeFixture(L"tampered.exe", L"upd_tampered.exe");
    const CStringW goodCrc = CrcOf(setupfixtures::Path(L"good.exe"));
    struct Case
    {
        const char* what;
        std::wstring url; // below the server's address, or a whole address
        CStringW crc;
        const wchar_t* fileName;
        bool ok;
    } cases[] = {
        {"right signer", L"/files/upd_good.exe", goodCrc, L"PnTestSetup.exe", true},
        {"other leaf", L"/files/upd_evil.exe", CrcOf(setupfixtures::Path(L"evil.exe")),
         L"PnTestSetup.exe", false},
        {"self-signed", L"/files/upd_self.exe", CrcOf(setupfixtures::Path(L"selfsigned.exe")),
         L"PnTestSetup.exe", false},
        {"unsigned", L"/files/upd_unsigned.exe", CrcOf(setupfixtures::Path(L"unsigned.exe")),
         L"PnTestSetup.exe", false},
        {"altered after signing", L"/files/upd_tampered.exe",
         CrcOf(setupfixtures::Path(L"tampered.exe")), L"PnTestSetup.exe", false},
        {"CRC mismatch", L"/files/upd_good.exe", L"1234", L"PnTestSetup.exe", false},
        {"no CRC", L"/files/upd_good.exe", L"", L"PnTestSetup.exe", false},
        {"truncated body", L"/truncated/upd_good.exe", goodCrc, L"PnTestSetup.exe", false},
        {"404", L"/files/no_such_setup.exe", goodCrc, L"PnTestSetup.exe", false},
        {"closed port", L"http://127.0.0.1:1/setup.exe", goodCrc, L"PnTestSetup.exe", false},
        {"oversized", L"/declared/104857601", goodCrc, L"PnTestSetup.exe", false},
        // a name that would leave the temporary folder: the fixed name of ours
        {"escaping name", L"/files/upd_good.exe", goodCrc, L"..\\..\\Startup\\x.exe", true},
    };
    for (Case& c : cases) {
        const std::wstring url = c.url.compare(0, 4, L"http") == 0 ? c.url : base + c.url;
        CUpdateInfo info = Offer(L"", c.crc, c.fileName);
        info.sUrl = url.c_str();
        const CStringW expectedPath = CUpdateCheck::SetupPath(c.fileName);
        DeleteFileW(expectedPath);
        XLockedFile setup;
        INT_PTR result = 0;
        {
            CUpdateDlg dlg(info, setupfixtures::kSigner, setup);
            result = RunAndPressOk(dlg, c.ok, c.what);
            EXPECT_STREQ(expectedPath, dlg.GetSetupPath()) << c.what;
        }
        EXPECT_EQ(c.ok ? IDOK : IDCANCEL, result) << c.what;
        EXPECT_EQ(c.ok, setup.IsOpen()) << c.what;
        if (c.ok) {
            EXPECT_STREQ(expectedPath, setup.GetPath()) << c.what;
            EXPECT_EQ(0, GetTempFolder().CompareNoCase(GetParentFolder(setup.GetPath())));
            EXPECT_FALSE(DeleteFileW(expectedPath)) << "the checked setup is held";
            setup.Close();
        }
        EXPECT_EQ(c.ok, DeleteFileW(expectedPath) != FALSE) << c.what;
    }
}

// The same dialog with the build's own signer, empty in developer builds: the right setup
// is refused too.
TEST_F(UpdateDlg, NoSignerRefusesEverySetup)
{
    ServeFixture(L"good.exe", L"upd_good.exe");
    const CUpdateInfo info =
        Offer(L"/files/upd_good.exe", CrcOf(setupfixtures::Path(L"good.exe")), L"PnTestSetup.exe");
    XLockedFile setup;
    CUpdateDlg dlg(info, CUpdateCheck::ExpectedSigner(), setup);
    EXPECT_EQ(IDCANCEL, RunAndPressOk(dlg, false, "no signer"));
    EXPECT_FALSE(setup.IsOpen());
}

// A setup already in the temporary folder that passes every check ends the dialog without
// a download (the address is a closed port); one that fails is fetched again.
TEST_F(UpdateDlg, ASetupAlreadyThereIsUsedOnlyWhenItPasses)
{
    ServeFixture(L"good.exe", L"upd_good.exe");
    const CStringW goodCrc = CrcOf(setupfixtures::Path(L"good.exe"));
    const CStringW path = CUpdateCheck::SetupPath(L"PnTestSetup.exe");
    struct Case
    {
        const wchar_t* present;
        const wchar_t* url;
    } cases[] = {
        {L"good.exe", L"http://127.0.0.1:1/setup.exe"},
        {L"evil.exe", L""}, // fetched again from the server
        {L"tampered.exe", L""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CopyFileW(setupfixtures::Path(c.present).c_str(), path, FALSE));
        CUpdateInfo info = Offer(L"/files/upd_good.exe", goodCrc, L"PnTestSetup.exe");
        if (*c.url)
            info.sUrl = c.url;
        XLockedFile setup;
        {
            CUpdateDlg dlg(info, setupfixtures::kSigner, setup);
            EXPECT_EQ(IDOK, RunAndPressOk(dlg, true, "present")) << c.present;
        }
        ASSERT_TRUE(setup.IsOpen()) << c.present;
        setup.Close();
        EXPECT_EQ(goodCrc, CrcOf(std::wstring(path))) << c.present;
        EXPECT_TRUE(DeleteFileW(path));
    }
}

// Cancel while the setup downloads: the download stops and its partial file goes.
TEST_F(UpdateDlg, CancelStopsTheDownload)
{
    const CUpdateInfo info = Offer(L"/slow", L"1", L"PnTestSlow.exe");
    const CStringW path = CUpdateCheck::SetupPath(L"PnTestSlow.exe");
    DeleteFileW(path);
    XLockedFile setup;
    CUpdateDlg dlg(info, setupfixtures::kSigner, setup);
    Script script;
    script.Then([&] { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); })
        .Do([&] { Click(dlg.GetDlgItem(IDOK)); })
        .Then([&] { return Exists(path) && WindowText(dlg.GetDlgItem(IDOK)) != L"0%"; })
        .Do([&] {
            EXPECT_FALSE(IsWindowEnabled(dlg.GetDlgItem(IDOK)));
            Click(dlg.GetDlgItem(IDCANCEL));
        });
    INT_PTR result = 0;
    script.Run([&] { result = dlg.DoModal(nullptr); });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(Exists(path));
}

// Portable: OK opens the home page (here the marker program) and the dialog stays open.
TEST_F(UpdateDlg, PortableOkOpensTheHomePageAndStays)
{
    ScratchFolder folder;
    const std::wstring program = folder / L"homepage.exe";
    ASSERT_TRUE(CopyFileW(setupfixtures::Path(L"unsigned.exe").c_str(), program.c_str(), FALSE));
    PortableConfig config(1, program);
    const CUpdateInfo info = Offer(L"/files/upd_good.exe", L"1", L"PnTestPortable.exe");
    XLockedFile setup;
    CUpdateDlg dlg(info, setupfixtures::kSigner, setup);
    Script script;
    script.Then([&] { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); })
        .Do([&] { Click(dlg.GetDlgItem(IDOK)); })
        .Then([&] { return Exists(setupfixtures::MarkerOf(program).c_str()); })
        .Do([&] {
            EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
            EXPECT_TRUE(IsWindowEnabled(dlg.GetDlgItem(IDOK)));
            EXPECT_TRUE(dlg.GetSetupPath().IsEmpty()) << "nothing is downloaded";
            Click(dlg.GetDlgItem(IDCANCEL));
        });
    INT_PTR result = 0;
    script.Run([&] { result = dlg.DoModal(nullptr); });
    EXPECT_EQ(IDCANCEL, result);
    // the marker program may still be ending: its folder goes once it has
    EXPECT_TRUE(PumpUntil([&] { return DeleteFileW(program.c_str()) != FALSE; }));
}
