// The main window's update check in this process: the daily gate and the forced check
// against the loopback test server (tests/foundation/http_server.py serves the folder
// test-tmp/http_files), the update button of the skin, the usage page's address, and the
// update command with recorded dialogs and with the real update dialog and the setups
// signed at test time (tests/support/SetupFixtures.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppVersion.h"
#include "foundation/XCrc32.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "skin/XSkinControl.h"
#include "tests/foundation/TestServer.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/ProgramDriver.h"
#include "tests/shell/RecordingServices.h"
#include "tests/support/SetupFixtures.h"

// after the window headers: the ATL message map defines what the browser headers also do
#include "foundation/XWebBrowser.h"

using namespace shelltest;

namespace {

void Serve(const std::wstring& name, const std::string& bytes)
{
    ASSERT_TRUE(ServeTestFile(name, bytes));
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

CStringW FixedToday()
{
    return L"20261217";
}

std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// The addresses of one test, put back afterwards.
class UpdateAddresses
{
public:
    UpdateAddresses(const std::wstring& versionInfo, const std::wstring& counter)
        : m_versionInfo(g_appConfig.URL_VERSIONINFO), m_counter(g_appConfig.URL_COUNTER)
    {
        g_appConfig.URL_VERSIONINFO = versionInfo.c_str();
        g_appConfig.URL_COUNTER = counter.c_str();
    }
    ~UpdateAddresses()
    {
        g_appConfig.URL_VERSIONINFO = m_versionInfo;
        g_appConfig.URL_COUNTER = m_counter;
    }

private:
    CStringW m_versionInfo;
    CStringW m_counter;
};

using dialogtest::DialogWith;

class MainWindowUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = TestServerBase();
        if (base.empty())
            GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
        live.window.SetTodaySource(FixedToday);
        live.window.GetUpdateCheck().nOwnBuild = 505;
        live.window.GetUpdateCheck().sOwnBuildText = L"505";
    }

    bool ButtonShown()
    {
        XSkinControl* button = live.window.GetSkinRoot().GetControl(CMD_UPDATE);
        return button && button->IsShown();
    }

    std::wstring base;
    LiveWindow live;
};

} // namespace

TEST(MainWindowUpdateAddress, UsagePageCarriesTheVersion)
{
    EXPECT_STREQ(L"http://count.example/c?v=1.02", UsagePageUrl(L"http://count.example/c", L"1.02"));
    EXPECT_STREQ(L"?v=", UsagePageUrl(nullptr, nullptr));
    EXPECT_STREQ(UsagePageUrl(L"http://count.example/c", GetUrlVersionText()),
                 CStringW(L"http://count.example/c?v=") + GetUrlVersionText());
}

// The start-up check runs once a day: an offer shows the skin's update button; the same
// day it neither downloads nor opens the usage page, but an earlier offer still shows the
// button; the forced check ignores the day and the switch.
TEST_F(MainWindowUpdate, DailyAndForcedChecks)
{
    Serve(L"main_offer.ini", "[Version]\nBuildNo=600\nBuildNoCur=600\n[DOWNLOAD]\n"
                             "URL1=http://127.0.0.1:1/s.exe\nCRC32=1a\nFILENAME=S.exe\n");
    UpdateAddresses addresses(base + L"/files/main_offer.ini", L"http://127.0.0.1:1/count");
    g_settings.bCheckUpdate = 1;
    g_settings.sLastCheckDay = L"20261216";
    ASSERT_TRUE(live.Open());
    EXPECT_STREQ(L"20261217", g_settings.sLastCheckDay);
    ASSERT_TRUE(dialogtest::PumpUntil([&] { return !live.window.GetUpdateInfo().sUrl.IsEmpty(); }))
        << "the day's check";
    EXPECT_TRUE(ButtonShown());
    EXPECT_EQ(600, g_settings.serverBuildNo);
    EXPECT_STREQ(L"1a", live.window.GetUpdateInfo().sCrc32);
    // the usage page, where this system can make a browser: hidden and disabled
    if (XWebBrowser* page = live.window.GetUsageBrowser()) {
        EXPECT_FALSE(IsWindowVisible(page->GetWindow()));
        EXPECT_FALSE(IsWindowEnabled(page->GetWindow()));
    }
    {
        // a second window the same day: no check, hence no usage page
        LiveWindow second;
        second.window.SetTodaySource(FixedToday);
        g_settings.sLastCheckDay = L"20261217";
        ASSERT_TRUE(second.Open());
        EXPECT_EQ(nullptr, second.window.GetUsageBrowser());
        EXPECT_TRUE(second.window.GetUpdateInfo().sUrl.IsEmpty());
    }
    // (the second window's end put the settings back to their defaults)
    g_settings.bCheckUpdate = 1;
    g_settings.sLastCheckDay = L"20261217";
    g_settings.serverBuildNo = 600;

    // the same day: nothing starts, the stored offer shows the button of a new skin
    live.window.ReloadSkin();
    EXPECT_FALSE(ButtonShown());
    EXPECT_EQ(0, live.window.CheckUpdate(0));
    EXPECT_TRUE(ButtonShown());
    g_settings.serverBuildNo = 505;
    live.window.ReloadSkin();
    EXPECT_EQ(0, live.window.CheckUpdate(0));
    EXPECT_FALSE(ButtonShown()) << "no newer build stored";

    // switched off: nothing on a new day either; the forced check runs all the same
    g_settings.bCheckUpdate = 0;
    g_settings.sLastCheckDay = L"20261216";
    EXPECT_EQ(0, live.window.CheckUpdate(0));
    EXPECT_STREQ(L"20261216", g_settings.sLastCheckDay);
    g_settings.serverBuildNo = 0;
    EXPECT_EQ(1, live.window.CheckUpdate(1));
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return ButtonShown(); }));
    EXPECT_EQ(600, g_settings.serverBuildNo);
}

// The command: the offer known from the check goes to the dialog with the window's signer;
// a setup the dialog accepted is started and the window closes; nothing is started after
// a cancel.
TEST_F(MainWindowUpdate, UpdateCommandStartsOnlyAnAcceptedSetup)
{
    ScratchFolder folder;
    const std::wstring setup = folder / L"PnRecorded.exe";
    if (setupfixtures::Ready()) {
        ASSERT_TRUE(CopyFileW(setupfixtures::Path(L"unsigned.exe").c_str(), setup.c_str(), FALSE));
    }
    Serve(L"main_cmd.ini", "[Version]\nBuildNo=600\n[DOWNLOAD]\nURL1=http://127.0.0.1:1/s.exe\n"
                           "CRC32=77\nFILENAME=S.exe\n");
    UpdateAddresses addresses(base + L"/files/main_cmd.ini", L"");
    g_settings.bCheckUpdate = 0;
    RecordingServices services;
    live.window.SetDialogServices(&services);
    live.window.SetSetupSigner(L"Some Signer");
    ASSERT_TRUE(live.Open());

    // cancelled: the synchronous fetch found the offer; nothing runs
    bool modal = false;
    services.whileOpen = [&] { modal = live.window.IsModalDialogOpen(); };
    live.window.OnCommand(CMD_UPDATE);
    EXPECT_EQ(std::vector<std::wstring>{L"update"}, services.calls);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(live.window.IsModalDialogOpen());
    EXPECT_STREQ(L"http://127.0.0.1:1/s.exe", services.updateInfo.sUrl);
    EXPECT_STREQ(L"77", services.updateInfo.sCrc32);
    EXPECT_EQ(L"Some Signer", services.updateSigner);
    EXPECT_TRUE(IsWindow(live.window.m_hWnd));

    if (!setupfixtures::Ready())
        GTEST_SKIP() << "no marker program (ctest fixture setup_files)";
    // accepted: the setup the dialog left locked runs, and the window closes
    services.result = IDOK;
    services.updateSetup = setup;
    HWND window = live.window.m_hWnd;
    live.window.OnCommand(CMD_UPDATE);
    EXPECT_TRUE(dialogtest::PumpUntil([&] {
        return GetFileAttributesW(setupfixtures::MarkerOf(setup).c_str()) != INVALID_FILE_ATTRIBUTES;
    }, 20000));
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return DeleteFileW(setup.c_str()) != FALSE; }));
}

// A beta build goes from an offer straight on to the update dialog.
TEST_F(MainWindowUpdate, BetaBuildGoesStraightToTheUpdate)
{
    Serve(L"main_beta.ini", "[Version]\nBuildNo=505\nBuildNoCur=506\n[DOWNLOAD]\n"
                            "URL1=http://127.0.0.1:1/b.exe\nCRC32=5\nFILENAME=B.exe\n");
    UpdateAddresses addresses(base + L"/files/main_beta.ini", L"");
    RecordingServices services;
    live.window.SetDialogServices(&services);
    g_settings.bCheckUpdate = 0;
    ASSERT_TRUE(live.Open());
    const int beta = g_appConfig.beta_version;
    g_appConfig.beta_version = 3;
    live.window.GetUpdateCheck().nBeta = 3;
    EXPECT_EQ(1, live.window.CheckUpdate(1));
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return !services.calls.empty(); }));
    g_appConfig.beta_version = beta;
    EXPECT_EQ(std::vector<std::wstring>{L"update"}, services.calls);
    EXPECT_STREQ(L"http://127.0.0.1:1/b.exe", services.updateInfo.sUrl);
    EXPECT_TRUE(ButtonShown());
}

// No offer (the server's build is not newer): the failure box, the stored build cleared,
// no dialog.
TEST_F(MainWindowUpdate, UpdateCommandWithoutAnOfferSaysSo)
{
    Serve(L"main_none.ini", "[Version]\nBuildNo=505\nBuildNoCur=505\n");
    RecordingServices services;
    live.window.SetDialogServices(&services);
    g_settings.bCheckUpdate = 0;
    ASSERT_TRUE(live.Open());
    for (const std::wstring& url : {base + L"/files/main_none.ini", base + L"/files/missing.ini",
                                    std::wstring(L"http://127.0.0.1:1/x.ini")}) {
        UpdateAddresses addresses(url, L"");
        g_settings.serverBuildNo = 600;
        // the program's box (it draws its text itself: the caption is what can be read)
        std::wstring caption;
        dialogtest::Script script;
        script.Then([] { return DialogWith(XMessageBox::ID_BUTTON1) != nullptr; }).Do([&] {
            HWND box = DialogWith(XMessageBox::ID_BUTTON1);
            caption = WindowText(box);
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, XMessageBox::ID_BUTTON2))) << "OK alone";
            PostMessageW(GetDlgItem(box, XMessageBox::ID_BUTTON1), BM_CLICK, 0, 0);
        });
        script.Run([&] { live.window.OnCommand(CMD_UPDATE); });
        EXPECT_EQ(Text(L"TEXT_APP_NAME"), caption) << Narrow(url);
        EXPECT_EQ(0, g_settings.serverBuildNo) << Narrow(url);
        EXPECT_TRUE(services.calls.empty()) << Narrow(url);
        EXPECT_TRUE(live.window.GetUpdateInfo().sUrl.IsEmpty());
    }
}

// The program's own dialog through the main window: the right setup is downloaded, checked,
// started (it writes its marker) and the window closes; a setup of another signer shows
// the error box, leaves nothing behind, and the window stays.
TEST_F(MainWindowUpdate, TheRealDialogStartsOnlyTheRightSetup)
{
    if (!setupfixtures::Ready())
        GTEST_SKIP() << "no signed setups (ctest fixture setup_files)";
    const int portable = g_appConfig.is_portable;
    g_appConfig.is_portable = 0;
    struct Case
    {
        const wchar_t* fixture;
        bool runs;
    } cases[] = {{L"evil.exe", false}, {L"good.exe", true}};
    for (const Case& c : cases) {
        const std::wstring served = std::wstring(L"main_") + c.fixture;
        ASSERT_TRUE(CopyFileW(setupfixtures::Path(c.fixture).c_str(), TestServerFile(served).c_str(), FALSE));
        UINT crc = 0;
        ASSERT_TRUE(GetFileCrc32(TestServerFile(served).c_str(), &crc));
        char info[512];
        snprintf(info, sizeof(info),
                 "[Version]\nBuildNo=600\n[DOWNLOAD]\nURL1=%s/files/%s\nCRC32=%x\n"
                 "FILENAME=PnMainSetup.exe\n",
                 Narrow(base).c_str(), Narrow(served).c_str(), crc);
        Serve(L"main_real.ini", info);
        UpdateAddresses addresses(base + L"/files/main_real.ini", L"");
        const std::wstring setup = std::wstring(CUpdateCheck::SetupPath(L"PnMainSetup.exe"));
        const std::wstring marker = setupfixtures::MarkerOf(setup);
        DeleteFileW(setup.c_str());
        DeleteFileW(marker.c_str());
        // a window of its own: the offer it fetches is its own
        LiveWindow own;
        own.window.SetSetupSigner(setupfixtures::kSigner);
        own.window.GetUpdateCheck().nOwnBuild = 505;
        g_settings.bCheckUpdate = 0;
        ASSERT_TRUE(own.Open());
        HWND window = own.window.m_hWnd;

        dialogtest::Script script;
        script.Then([] { return DialogWith(IDC_STATIC_UPDATE_BROWSER) != nullptr; }).Do([] {
            dialogtest::Click(GetDlgItem(DialogWith(IDC_STATIC_UPDATE_BROWSER), IDOK));
        });
        if (!c.runs) {
            script.Then([] { return dialogtest::FindDialog(Text(L"TEXT_APP_NAME").c_str()) != nullptr; })
                .Do([&] {
                    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(setup.c_str()));
                    PostMessageW(dialogtest::FindDialog(Text(L"TEXT_APP_NAME").c_str()), WM_COMMAND,
                                 IDOK, 0);
                });
        }
        script.Run([&] { own.window.OnCommand(CMD_UPDATE); }, 30000);
        if (c.runs) {
            EXPECT_TRUE(dialogtest::PumpUntil([&] {
                return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
            }, 20000)) << "the checked setup ran";
            EXPECT_TRUE(dialogtest::PumpUntil([&] { return !IsWindow(window); }));
            EXPECT_TRUE(dialogtest::PumpUntil([&] { return DeleteFileW(setup.c_str()) != FALSE; }));
            DeleteFileW(marker.c_str());
        } else {
            EXPECT_TRUE(IsWindow(window));
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(marker.c_str()));
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(setup.c_str()));
        }
    }
    g_appConfig.is_portable = portable;
}
