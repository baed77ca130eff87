#include "foundation/XAppVersion.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XUtilPure.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VersionTexts, MadeFromTheirParts)
{
    const struct
    {
        int major, minor, beta;
        bool portable;
        const wchar_t* text;
        const wchar_t* url;
    } cases[] = {
        {5, 30, 0, false, L"5.30", L"5.30"},
        {5, 3, 0, false, L"5.03", L"5.03"},
        {5, 0, 0, false, L"5.0", L"5.0"},
        {5, 30, 2, true, L"5.30 Beta 2 (Portable)", L"5.30b2"},
        {5, 3, 2, false, L"5.03 Beta 2", L"5.03b2"},
        {1, 0, 0, true, L"1.0 (Portable)", L"1.0"},
        {12, 100, 0, false, L"12.100", L"12.100"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(
            MakeVersionText(c.major, c.minor, c.beta, c.portable, L"Beta", L"Portable").GetString(),
            c.text);
        EXPECT_STREQ(MakeUrlVersionText(c.major, c.minor, c.beta).GetString(), c.url);
    }
}

TEST(VersionTexts, FullTextWithBuildAndDate)
{
    EXPECT_STREQ(
        MakeFullVersionText(5, 30, 2, L"Beta", L"Build No.", 123, L"2024/01/02").GetString(),
        L"5.30 Beta 2 (Build No.123, 2024/01/02, x86)");
    EXPECT_STREQ(MakeFullVersionText(5, 3, 0, L"Beta", L"Build No.", 0, L"2024/01/02").GetString(),
                 L"5.03 (Build No.0, 2024/01/02, x86)");
}

std::string Utf16File(const std::wstring& text)
{
    const std::wstring withBom = L"\xFEFF" + text;
    return std::string(reinterpret_cast<const char*>(withBom.data()),
                       withBom.size() * sizeof(wchar_t));
}

TEST(ReadBuildNumber, FromVersionIni)
{
    ScratchFolder dir;
    int build = -1;
    EXPECT_TRUE(
        ReadBuildNumber(dir.WriteFile(L"a.ini", "[Version]\r\nBuildNo = 1234\r\n").c_str(), build));
    EXPECT_EQ(build, 1234);
    EXPECT_TRUE(ReadBuildNumber(
        dir.WriteFile(L"b.ini", Utf16File(L"[version]\r\nbuildno=77\r\n")).c_str(), build));
    EXPECT_EQ(build, 77);
    // Present but not a number reads as 0, like any other ini number.
    EXPECT_TRUE(
        ReadBuildNumber(dir.WriteFile(L"c.ini", "[Version]\r\nBuildNo = x\r\n").c_str(), build));
    EXPECT_EQ(build, 0);

    build = -1;
    EXPECT_FALSE(
        ReadBuildNumber(dir.WriteFile(L"d.ini", "[Other]\r\nBuildNo = 5\r\n").c_str(), build));
    EXPECT_EQ(build, 0);
    build = -1;
    EXPECT_FALSE(ReadBuildNumber((dir / L"missing.ini").c_str(), build));
    EXPECT_EQ(build, 0);
    EXPECT_FALSE(ReadBuildNumber(nullptr, build));
}

// The test program carries no version resource and no VersionNo.ini: version 0.0, build 0.
TEST(VersionTexts, ComputedOnceFromTheProgramConfigAndLanguage)
{
    if (FileExists(GetAppFolder() + L"VersionNo.ini"))
        GTEST_SKIP() << "a VersionNo.ini lies beside the test program";
    EXPECT_EQ(GetBuildNumber(), 0);
    EXPECT_STREQ(GetBuildNumberText().GetString(), L"");

    const std::wstring path = WinePath(PN_SOURCE_DIR) + L"\\langs\\English.ini";
    ASSERT_TRUE(g_language.Load(path.c_str(), path.c_str(), L"", false));
    g_appState.sVersionText.Empty();
    g_appState.sFullVersionText.Empty();
    g_appConfig.beta_version = 2;
    g_appConfig.is_portable = 1;

    EXPECT_STREQ(GetVersionText().GetString(), L"0.0 Beta 2 (Portable)");
    EXPECT_STREQ(
        GetFullVersionText().GetString(),
        (L"0.0 Beta 2 (Build No.0, " + CStringW(GetBuildDateText()) + L", x86)").GetString());
    EXPECT_STREQ(GetUrlVersionText().GetString(), L"0.0b2");
    EXPECT_STREQ(g_appState.sVersionText.GetString(), L"0.0 Beta 2 (Portable)");

    // Kept: later changes of the configuration or the language do not reach them.
    g_appConfig.beta_version = 0;
    g_appConfig.is_portable = 0;
    g_language.Unload();
    EXPECT_STREQ(GetVersionText().GetString(), L"0.0 Beta 2 (Portable)");
    EXPECT_NE(GetFullVersionText().Find(L"Beta 2"), -1);
    EXPECT_STREQ(GetUrlVersionText().GetString(), L"0.0"); // not cached

    g_appState.sVersionText.Empty();
    g_appState.sFullVersionText.Empty();
}

// The program's version resource and the VersionNo.ini beside it agree: the build number
// is the third number of the file version.
TEST(VersionTexts, ReleaseFolderCarriesVersionAndBuildNumber)
{
    const CStringW exe = GetAppFolder() + L"release\\Pixelnest.exe";
    if (!FileExists(exe))
        GTEST_SKIP() << "the program is not built beside the tests";
    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(GetFileVersion(exe, ms, ls));
    EXPECT_GE(HIWORD(ms), 1);
    int build = 0;
    ASSERT_TRUE(ReadBuildNumber(GetAppFolder() + L"release\\VersionNo.ini", build));
    EXPECT_EQ(build, static_cast<int>(HIWORD(ls)));
    EXPECT_GT(build, 0);
}

} // namespace
