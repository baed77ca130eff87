/*
 * Checks the update decisions with tables of cases, and the setup checks with real files.
 * MakeCheck gives the decision tests fixed build numbers and a random source read from
 * g_randomValue, so results do not depend on the running build or on chance. The setup tests
 * write, copy or download a file into a ScratchFolder, pass it to VerifySetup, and then look at
 * what is left: the return value, the lock and the file itself. The tests that need signed setups
 * or the test server skip themselves when these are not there.
 */
#include "dialogs/CUpdateCheck.h"

#include "engine/CSettings.h"
#include "foundation/XCrc32.h"
#include "foundation/XPath.h"
#include "foundation/XWindowMessages.h"

#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestServer.h"
#include "tests/support/SetupFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The random source of the tests: returns the value the case sets.
int g_randomValue = 0;
// pfnRandom is a plain function pointer that can carry no state, so the value has to come from a
// global.
int TestRandom()
{
    return g_randomValue;
}

// Replaces what the constructor took from the running program. Build 0 leaves the text empty, the
// pair that stands for an unknown build, so no must-update list can match it.
CUpdateCheck MakeCheck(int ownBuild, int beta)
{
    CUpdateCheck check;
    check.nOwnBuild = ownBuild;
    check.sOwnBuildText.Empty();
    if (ownBuild)
        check.sOwnBuildText.Format(L"%d", ownBuild);
    check.nBeta = beta;
    check.pfnRandom = TestRandom;
    return check;
}

} // namespace

// Both edges of a hit are covered: 505 in "1505" fails on the digit before it, 5 in "50 51" on the
// digit after it. "5050 505" passes only because the search goes on after the first rejected hit.
TEST(CUpdateCheck, ListHasWholeNumberMatchesWholeNumbersOnly)
{
    struct Case
    {
        const wchar_t* list;
        const wchar_t* number;
        bool found;
    } cases[] = {
        {L"480,505,510", L"505", true},
        {L"505", L"505", true},
        {L"1505", L"50", false},
        {L"1505", L"505", false},
        {L"5050 505", L"505", true},
        {L"50 51", L"5", false},
        {L"505", L"", false},
        {L"", L"505", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, ListHasWholeNumber(c.list, c.number)) << c.list << " / " << c.number;
}

// Own build 505 lies between release 500 and newest build 510, so the first row offers nothing,
// and the next two differ from it only by the minor switch and the beta number. The row that lists
// 505 with DIVISION 4 draws 4, which leaves 0, and so shows that a must-update build can be
// withheld as well.
TEST(CUpdateCheck, ParseVersionInfoDecidesFromBuildsMustUpdateAndDivision)
{
    struct Case
    {
        const char* text;
        int ownBuild;
        int minor;
        int beta;
        int random;
        bool offer;
    } cases[] = {
        // BuildNo 500, BuildNoCur 510: own 505 is offered only minor builds
        {"[Version]\nBuildNo=500\nBuildNoCur=510\n", 505, 0, 0, 1, false},
        {"[Version]\nBuildNo=500\nBuildNoCur=510\n", 505, 1, 0, 1, true},
        {"[Version]\nBuildNo=500\nBuildNoCur=510\n", 505, 0, 2, 1, true},
        {"[Version]\nBuildNo=510\nBuildNoCur=510\n", 505, 0, 0, 1, true},
        {"[Version]\nBuildNo=505\nBuildNoCur=505\n", 505, 1, 1, 1, false},
        // must-update lists, whole numbers only
        {"[Version]\nBuildNo=505\n[MustUpdate]\nMustUpdateVersions=480,505,507\n", 505, 0, 0, 1,
         true},
        {"[Version]\nBuildNo=40\n[MustUpdate]\nMustUpdateVersions=1505\n", 50, 0, 0, 1, false},
        // staged roll-out: DIVISION 4 withholds when rand() % 4 is 0; 0 and 1 always offer
        {"[Version]\nBuildNo=600\n[DOWNLOAD]\nDIVISION=4\n", 505, 0, 0, 5, true},
        {"[Version]\nBuildNo=600\n[DOWNLOAD]\nDIVISION=4\n", 505, 0, 0, 8, false},
        {"[Version]\nBuildNo=600\n[DOWNLOAD]\nDIVISION=1\n", 505, 0, 0, 0, true},
        {"[Version]\nBuildNo=600\n[DOWNLOAD]\nDIVISION=0\n", 505, 0, 0, 0, true},
        {"[Version]\nBuildNo=505\n[MustUpdate]\nMustUpdateVersions=505\n[DOWNLOAD]\nDIVISION=4\n",
         505, 0, 0, 4, false},
        // no VersionNo.ini (own build 0, no text): an HTML page or garbage offers nothing
        {"<html><body>Not found</body></html>", 0, 1, 0, 1, false},
        {"\x01\x02garbage\xff", 0, 1, 0, 1, false},
        {"[Version]\nBuildNo=600\n", 0, 0, 0, 1, true},
        // UTF-8 with a byte-order mark
        {"\xEF\xBB\xBF[Version]\r\nBuildNo=600\r\n", 505, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        CSettings settings;
        settings.bCheckUpdateMinor = c.minor;
        CUpdateInfo info;
        // Must be set before the call, which draws through TestRandom. Rows without a DIVISION key
        // fall back to 1 and never draw, so their value has no effect.
        g_randomValue = c.random;
        const CUpdateCheck check = MakeCheck(c.ownBuild, c.beta);
        EXPECT_EQ(c.offer, check.ParseVersionInfo(c.text, strlen(c.text), settings, info))
            << c.text << " own " << c.ownBuild;
    }
}

TEST(CUpdateCheck, ParseVersionInfoStoresBuildsAndDownload)
{
    // UTF-16 with a byte-order mark, where the table above uses byte texts.
    const wchar_t text[] = L"\xFEFF[Version]\r\nBuildNo=600\r\nBuildNoCur=612\r\n[DOWNLOAD]\r\n"
                           L"FILENAME=PnSetup612.exe\r\nURL1=http://example.invalid/s.exe\r\n"
                           L"CRC32=1a2b3c\r\n";
    CSettings settings;
    CUpdateInfo info;
    const CUpdateCheck check = MakeCheck(505, 0);
    // The length is in bytes and leaves out the terminator, hence the array size less one wchar_t.
    EXPECT_TRUE(check.ParseVersionInfo(text, sizeof(text) - sizeof(wchar_t), settings, info));
    EXPECT_EQ(600, settings.serverBuildNo);
    EXPECT_EQ(612, settings.serverBuildNoCur);
    EXPECT_STREQ(L"http://example.invalid/s.exe", info.sUrl);
    EXPECT_STREQ(L"1a2b3c", info.sCrc32);
    EXPECT_STREQ(L"PnSetup612.exe", info.sFileName);

    // nothing to read changes nothing
    settings.serverBuildNo = 77;
    // The 77 differs from the 600 stored before, so any write by these calls would show. The null
    // pointer comes with a length of 10 to prove that the pointer is tested and not just the
    // length.
    EXPECT_FALSE(check.ParseVersionInfo("", 0, settings, info));
    EXPECT_FALSE(check.ParseVersionInfo(nullptr, 10, settings, info));
    EXPECT_EQ(77, settings.serverBuildNo);
    EXPECT_STREQ(L"1a2b3c", info.sCrc32);
}

// Running and showing the button are separate answers: with today already used, release 510 over
// own build 505 gives no run but still shows the button. An unknown own build or a switched-off
// check hides it.
TEST(CUpdateCheck, DailyGateRunsOncePerDayAndShowsAStoredOffer)
{
    struct Case
    {
        int checkUpdate;
        const wchar_t* lastDay;
        int serverBuild;
        int ownBuild;
        bool runs;
        bool showButton;
    } cases[] = {
        {1, L"20261216", 0, 505, true, false},
        {1, L"20261217", 0, 505, false, false},   // already checked today
        {1, L"20261217", 510, 505, false, true},  // an earlier result still offers
        {1, L"20261216", 505, 505, true, false},  // same build: nothing to show
        {1, L"20261217", 510, 0, false, false},   // own build unknown
        {0, L"20261216", 510, 505, false, false}, // switched off
    };
    for (const Case& c : cases) {
        CSettings settings;
        settings.bCheckUpdate = c.checkUpdate;
        settings.sLastCheckDay = c.lastDay;
        settings.serverBuildNo = c.serverBuild;
        // Starts as true, so a row that expects false proves that the gate clears the flag itself.
        bool show = true;
        const CUpdateCheck check = MakeCheck(c.ownBuild, 0);
        EXPECT_EQ(c.runs, check.PassDailyGate(settings, L"20261217", &show)) << c.lastDay;
        EXPECT_EQ(c.showButton, show) << c.lastDay << " " << c.serverBuild;
        // A refused run must leave the stored day as it was, also when the check is switched off.
        EXPECT_STREQ(c.runs ? L"20261217" : c.lastDay, settings.sLastCheckDay);
    }
}

// Each refused name must give the same fixed name. "x.exe." and "x.exe " fail because their last
// four characters are not ".exe", and "nul.x.exe" because the part before its first dot is a
// device. "com1.exe" shows that the device comparison ignores case.
TEST(CUpdateCheck, SetupFileNameStaysInsideTheTemporaryFolder)
{
    struct Case
    {
        const wchar_t* server;
        const wchar_t* local;
    } cases[] = {
        {L"PnSetup612.exe", L"PnSetup612.exe"},
        {L"Setup 6.12.EXE", L"Setup 6.12.EXE"},
        {L"..\\x.exe", L"PN-SETUP__.EXE"},
        {L"..\\..\\Startup\\x.exe", L"PN-SETUP__.EXE"},
        {L"C:\\x.exe", L"PN-SETUP__.EXE"},
        {L"C:x.exe", L"PN-SETUP__.EXE"},
        {L"a/b.exe", L"PN-SETUP__.EXE"},
        {L"CON.exe", L"PN-SETUP__.EXE"},
        {L"com1.exe", L"PN-SETUP__.EXE"},
        {L"nul.x.exe", L"PN-SETUP__.EXE"},
        {L"x.bat", L"PN-SETUP__.EXE"},
        {L"x.exe.", L"PN-SETUP__.EXE"},
        {L"x.exe ", L"PN-SETUP__.EXE"},
        {L".exe", L"PN-SETUP__.EXE"},
        {L"x.exe:stream", L"PN-SETUP__.EXE"},
        {L"", L"PN-SETUP__.EXE"},
    };
    const CStringW temp = GetTempFolder();
    for (const Case& c : cases) {
        EXPECT_STREQ(c.local, CUpdateCheck::SafeSetupFileName(c.server)) << c.server;
        const CStringW path = CUpdateCheck::SetupPath(c.server);
        // The expected path adds no separator of its own, so this holds only while GetTempFolder
        // returns a path that ends in one.
        EXPECT_STREQ(temp + c.local, path) << c.server;
    }
}

TEST(CUpdateCheck, DownloadsAreCappedAndCarryTheAgent)
{
    const XHttpOptions options = CUpdateCheck::DownloadOptions();
    EXPECT_EQ(104857600, options.nMaxResponseSize);
    EXPECT_EQ(0, options.sUserAgent.Find(L"Pixelnest"));
    // "Pixelnest" has 9 characters, so a longer text means that a version follows the name.
    EXPECT_GT(options.sUserAgent.GetLength(), 9);
}

namespace {

// A folder counts as existing too, and a query that fails for whatever reason reads as absent.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Must format the sum just as VerifySetup does, since the two texts are compared exactly. The last
// argument, 0, starts a new sum.
CStringW CrcText(const std::string& bytes)
{
    CStringW text;
    text.Format(L"%x", UpdateCrc32(bytes.data(), static_cast<UINT>(bytes.size()), 0));
    return text;
}

} // namespace

// The rows fail at different steps: a wrong or shortened CRC text ends the check before the signer
// is looked at, while the rows with the right CRC or none get as far as the signer.
TEST(CUpdateCheck, SetupsFailingACheckAreDeleted)
{
    // A program this test program itself is: unsigned, so no signer can match.
    const std::string body = "MZ not really a program, but any bytes serve for the CRC";
    ScratchFolder folder;
    const CStringW crc = CrcText(body);
    struct Case
    {
        const wchar_t* crc; // null: no CRC check
        const wchar_t* signer;
    } cases[] = {
        {crc, L"Pixelnest Test Signer"}, // right CRC, unsigned
        {L"0", L"Pixelnest Test Signer"}, // wrong CRC
        {crc.Left(crc.GetLength() - 1), L"Pixelnest Test Signer"}, // CRC text not whole
        {crc, L""},                       // no signer configured: refused
        {nullptr, L"Pixelnest Test Signer"},
    };
    for (const Case& c : cases) {
        // Written anew for each row, because the call in the row before must have deleted it.
        const std::wstring path = folder.WriteFile(L"PnSetup.exe", body);
        XLockedFile locked;
        EXPECT_FALSE(CUpdateCheck::VerifySetup(path.c_str(), c.crc, c.signer, locked))
            << (c.crc ? c.crc : L"(none)");
        EXPECT_FALSE(locked.IsOpen());
        EXPECT_FALSE(Exists(path)) << "a setup that fails a check stays behind";
    }
    // a missing file fails without harm
    XLockedFile locked;
    EXPECT_FALSE(CUpdateCheck::VerifySetup((folder / L"none.exe").c_str(), crc,
                                           L"Pixelnest Test Signer", locked));
    EXPECT_FALSE(CUpdateCheck::VerifySetup(L"", nullptr, L"x", locked));
}

// The setups signed at test time (a leaf of a test root this program trusts while it runs):
// only the exact signer passes, and the file stays locked for the caller.
TEST(CUpdateCheck, OnlyTheExactSignerOfATrustedRootPasses)
{
    if (!setupfixtures::Ready())
        GTEST_SKIP() << "no signed setups (ctest fixture setup_files)";
    // The second evil.exe row passes with that file's full signer name, which shows that its
    // signature is valid and that the first evil.exe row fails by the name alone.
    struct Case
    {
        const wchar_t* fixture;
        const wchar_t* signer;
        bool passes;
    } cases[] = {
        {L"good.exe", setupfixtures::kSigner, true},
        {L"good.exe", L"Pixelnest Test", false},         // a prefix of the name
        {L"good.exe", L"pixelnest test signer", false},  // case counts
        {L"good.exe", L"", false},                       // no signer configured
        {L"evil.exe", setupfixtures::kSigner, false},    // the name plus more
        {L"evil.exe", L"Pixelnest Test Signer Evil Corp", true},
        {L"selfsigned.exe", setupfixtures::kSigner, false},
        {L"unsigned.exe", setupfixtures::kSigner, false},
        {L"tampered.exe", setupfixtures::kSigner, false},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        const std::wstring path = folder / L"PnSetup.exe";
        // A copy is used because VerifySetup deletes what it refuses, and the fixtures serve
        // several rows. FALSE lets the copy replace a file left at the path.
        ASSERT_TRUE(CopyFileW(setupfixtures::Path(c.fixture).c_str(), path.c_str(), FALSE));
        UINT crc = 0;
        // Taken from the copy itself, so the CRC is right in every row, even for tampered.exe, and
        // the signer check alone decides.
        ASSERT_TRUE(GetFileCrc32(path.c_str(), &crc));
        CStringW crcText;
        crcText.Format(L"%x", crc);
        XLockedFile locked;
        EXPECT_EQ(c.passes, CUpdateCheck::VerifySetup(path.c_str(), crcText, c.signer, locked))
            << c.fixture << " / " << c.signer;
        EXPECT_EQ(c.passes, locked.IsOpen());
        EXPECT_EQ(c.passes, Exists(path)) << c.fixture << ": a refused setup is deleted";
        if (c.passes) {
            // Deleting must fail while locked holds the file. After Close it succeeds, which shows
            // that the lock was the cause.
            EXPECT_FALSE(DeleteFileW(path.c_str())) << "held while locked";
            locked.Close();
            EXPECT_TRUE(DeleteFileW(path.c_str()));
        }
    }
}

TEST(CUpdateCheck, DevelopmentBuildsExpectNoSigner)
{
    // Release builds set the name with -DPN_SETUP_SIGNER; the test build leaves it empty,
    // which refuses every setup (see above).
    EXPECT_STREQ(L"", CUpdateCheck::ExpectedSigner());
}

namespace {

// Runs the messages of this thread until the window gets WM_XHTTP_COMPLETE; its success
// flag, or -1 when nothing came within the time.
int WaitForComplete(HWND hWnd, DWORD timeoutMs)
{
    // The unsigned difference stays right even when the tick count wraps round to 0 during the
    // wait.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The awaited message is taken here and not dispatched. PeekMessageW returns posted
            // messages only, so the notice has to be posted to the window, not sent.
            if (msg.hwnd == hWnd && msg.message == WM_XHTTP_COMPLETE)
                return static_cast<int>(msg.lParam);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Sleeps until a message arrives, but for 50 ms at most, so the time limit is looked at
        // again even when the queue stays empty.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return -1;
}

} // namespace

TEST(CUpdateCheck, SetupDownloadFromTheServerIsCheckedAndDeleted)
{
    const std::wstring base = TestServerBase();
    if (base.empty())
        GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";
    // 70000 bytes take 18 reads of the 4096-byte buffer in LockedFileCrc32 (17 full ones and 368
    // bytes), so the sum carried from block to block is tested too.
    const std::string body(70000, 'p');
    ASSERT_TRUE(ServeTestFile(L"PnSetupServed.exe", body));

    // A message-only window is enough: it is never shown and serves only as the address for the
    // completion notice.
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(nullptr, hWnd);
    ScratchFolder folder;
    const std::wstring path = folder / L"PnSetupServed.exe";

    // the whole body arrives and its CRC matches, but it carries no signer: deleted
    ASSERT_TRUE(CUpdateCheck::StartSetupDownload((base + L"/files/PnSetupServed.exe").c_str(),
                                                 path.c_str(), hWnd));
    // The file may be read only after this wait, since the download writes it in the background.
    EXPECT_EQ(1, WaitForComplete(hWnd, 20000));
    UINT crc = 0;
    ASSERT_TRUE(GetFileCrc32(path.c_str(), &crc));
    // Proves that the whole body arrived with the right CRC, so the refusal below can only come
    // from the signer check.
    EXPECT_EQ(UpdateCrc32(body.data(), static_cast<UINT>(body.size()), 0), crc);
    XLockedFile locked;
    EXPECT_FALSE(CUpdateCheck::VerifySetup(path.c_str(), CrcText(body), L"Pixelnest", locked));
    EXPECT_FALSE(Exists(path));

    // a missing file on the server completes without success
    ASSERT_TRUE(CUpdateCheck::StartSetupDownload((base + L"/files/NoSuchSetup.exe").c_str(),
                                                 path.c_str(), hWnd));
    // Starting succeeds even for a file the server does not have. The failure shows only in the
    // flag 0, which differs from the -1 of a wait that ran out.
    EXPECT_EQ(0, WaitForComplete(hWnd, 20000));
    DestroyWindow(hWnd);
}
