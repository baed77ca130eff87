#include "foundation/XUtilPure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

TEST(GetRandom, StaysBelowTheBound)
{
    srand(12345);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(0, GetRandom(0));
        EXPECT_EQ(0, GetRandom(1));
    }
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int r = GetRandom(3);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);
        seen.insert(r);
    }
    EXPECT_EQ(3u, seen.size()); // every value comes up
    for (UINT n : {2u, 7u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (int i = 0; i < 2000; ++i)
            ASSERT_LT(static_cast<UINT>(GetRandom(n)), n) << n;
    }
}

TEST(DuplicateString, CopiesACountOrTheWholeText)
{
    const struct
    {
        int count;
        const wchar_t* text;
        const wchar_t* copy;
    } cases[] = {{-1, L"whole text", L"whole text"}, {5, L"whole text", L"whole"},
                 {0, L"abc", L""}, {-7, L"", L""}};
    for (const auto& c : cases) {
        wchar_t* copy = DuplicateString(c.count, c.text);
        ASSERT_NE(nullptr, copy);
        EXPECT_STREQ(c.copy, copy);
        free(copy);
    }
    EXPECT_EQ(nullptr, DuplicateString(-1, nullptr));
}

TEST(ParseMonthName, FirstThreeCharactersCaseSensitive)
{
    const struct
    {
        const char* text;
        int month;
    } cases[] = {
        {"Jan", 0},  {"Feb", 1},  {"Mar 9 2024", 2}, {"Sept", 8}, {"Dec", 11},
        {"sep", -1}, {"JAN", -1}, {"Ju", -1},        {"", -1},    {nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.month, ParseMonthName(c.text)) << (c.text ? c.text : "(null)");
}

TEST(ParseBuildTime, ReadsCompilerDateAndTimeTexts)
{
    __time64_t t = ParseBuildTime("Mar  9 2024", "13:05:59");
    ASSERT_NE(-1, t);
    struct tm local;
    ASSERT_EQ(0, _localtime64_s(&local, &t));
    EXPECT_EQ(2024, local.tm_year + 1900);
    EXPECT_EQ(2, local.tm_mon);
    EXPECT_EQ(9, local.tm_mday);
    EXPECT_EQ(59, local.tm_sec);
    EXPECT_EQ(5, local.tm_min);

    EXPECT_EQ(-1, ParseBuildTime("Foo  9 2024", "13:05:59"));
    EXPECT_EQ(-1, ParseBuildTime("Mar 2024", "13:05:59"));
    EXPECT_EQ(-1, ParseBuildTime("Mar  9 2024", "13-05"));
    EXPECT_EQ(-1, ParseBuildTime(nullptr, "13:05:59"));
}

TEST(BuildTime, DateTextMatchesTheBuildTime)
{
    __time64_t t = GetBuildTime();
    ASSERT_NE(-1, t);
    struct tm local;
    ASSERT_EQ(0, _localtime64_s(&local, &t));
    CStringW want;
    want.Format(L"%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    EXPECT_STREQ(want, GetBuildDateText());
    EXPECT_GE(local.tm_year + 1900, 2024);
}

TEST(GetTodayText, EightDigitsOfTheLocalDate)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    CStringW want;
    want.Format(L"%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    CStringW today = GetTodayText();
    if (today != want) { // the day may have turned between the two reads
        GetLocalTime(&now);
        want.Format(L"%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    }
    EXPECT_STREQ(want, today);
}

FILETIME FromUnix(long long seconds)
{
    ULARGE_INTEGER u;
    u.QuadPart = static_cast<ULONGLONG>(seconds + 11644473600LL) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    return ft;
}

TEST(FileTimeToTime, GivesSecondsSince1970Utc)
{
    for (long long seconds : {86400LL, 1592222400LL, 1700000000LL, 4102444800LL}) {
        EXPECT_EQ(seconds, FileTimeToTime(FromUnix(seconds))) << seconds;
    }
    FILETIME bad;
    bad.dwLowDateTime = 0xFFFFFFFF;
    bad.dwHighDateTime = 0xFFFFFFFF; // beyond what FileTimeToSystemTime accepts
    EXPECT_EQ(-1, FileTimeToTime(bad));
}

} // namespace
