// The natural-order comparison and its case-insensitive fallback.
#include "engine/NaturalCompare.h"

#include <gtest/gtest.h>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

TEST(NaturalCompare, NumbersByValue)
{
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {L"2", L"10", -1},
        {L"page2.jpg", L"page10.jpg", -1},
        {L"page10.jpg", L"page9.jpg", 1},
        {L"ABC.jpg", L"abc.jpg", 0},
        {L"a", L"B", -1},
        {nullptr, L"", 0},
        {L"", L"a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Sign(NaturalCompare(c.a, c.b)))
            << (c.a ? c.a : L"(null)") << " / " << c.b;
}

TEST(NaturalCompare, CaseInsensitiveFallback)
{
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {L"a", L"B", -1},  {L"b", L"A", 1},   {L"abc", L"ABC", 0},
        {L"10", L"2", -1}, {nullptr, L"", 0}, {L"x", nullptr, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CompareTextIgnoreCase(c.a, c.b));
}

} // namespace
