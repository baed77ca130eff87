// Wide formatting against the outputs the Windows run-time gives for the same formats.
#include "atl/XAtl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Checks formatted wide text against fixed expected strings. Most cases go through Fmt, which
// formats into a fresh CStringW and returns it, so cases share no state; the tables hold each
// result beside its expected text and a loop compares the pairs. Tests about what the target held
// before, such as refusal, aliasing and appending, call Format and AppendFormat on a named string
// instead. WrapV reaches XFormatV through a real va_list, because its return value is checked
// there.
template <typename... Args> CStringW Fmt(const wchar_t* fmt, const Args&... args)
{
    CStringW s;
    s.Format(fmt, args...);
    return s;
}

TEST(XFormat, StringsAndCharacters)
{
    const char* narrow = "narrow";
    const wchar_t* wide = L"wide";
    // Typed as a wide pointer so that Fmt deduces a pointer argument; a bare nullptr would deduce
    // nullptr_t.
    const wchar_t* nullWide = nullptr;
    struct Case
    {
        CStringW got;
        // A negative * width acts as the - flag with the positive width: -5 with "wide" gives
        // "[wide ]". For strings the precision cuts before the width pads, so 5 and 3 give "wid"
        // behind two spaces.
        const wchar_t* want;
    } cases[] = {
        {Fmt(L"%s", wide), L"wide"},
        {Fmt(L"%ls|%ws", wide, wide), L"wide|wide"},
        {Fmt(L"%S", narrow), L"narrow"},
        {Fmt(L"%hs", narrow), L"narrow"},
        {Fmt(L"%lS", wide), L"wide"},
        {Fmt(L"[%6s]", wide), L"[  wide]"},
        {Fmt(L"[%-6s]", wide), L"[wide  ]"},
        {Fmt(L"[%.2s]", wide), L"[wi]"},
        {Fmt(L"[%*.*s]", 5, 3, wide), L"[  wid]"},
        {Fmt(L"[%-*s]", 5, wide), L"[wide ]"},
        {Fmt(L"[%*s]", -5, wide), L"[wide ]"},
        {Fmt(L"[%.3S]", narrow), L"[nar]"},
        {Fmt(L"%s", nullWide), L"(null)"},
        {Fmt(L"%c%C%lc%hc", L'W', 'n', L'x', 'y'), L"Wnxy"},
        {Fmt(L"[%3c]", L'z'), L"[  z]"},
        {Fmt(L"100%%"), L"100%"},
        {Fmt(L"%s", CStringW(L"a CStringW")), L"a CStringW"},
        {Fmt(L"\u00e9\u4e2d%s", L"\u00fc"), L"\u00e9\u4e2d\u00fc"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.want, c.got.GetString());
}

TEST(XFormat, Integers)
{
    struct Case
    {
        CStringW got;
        // Short sizes keep only the low bits: 70000 - 65536 = 4464 for %hd, and 300 - 256 = 44 for
        // %hhd. A precision turns off the 0 flag for integers, so %08.4d of 7 pads with spaces to
        // "    0007", and precision 0 prints nothing for the value 0.
        const wchar_t* want;
    } cases[] = {
        {Fmt(L"%d", 42), L"42"},
        {Fmt(L"%d", -42), L"-42"},
        {Fmt(L"%i", INT_MIN), L"-2147483648"},
        {Fmt(L"%u", 4294967295u), L"4294967295"},
        {Fmt(L"%u", -1), L"4294967295"},
        {Fmt(L"%I64d", INT64_MIN), L"-9223372036854775808"},
        {Fmt(L"%I64u", UINT64_MAX), L"18446744073709551615"},
        {Fmt(L"%lld|%llx", -5LL, 0xABCDEF0123LL), L"-5|abcdef0123"},
        {Fmt(L"%I32d", -7), L"-7"},
        {Fmt(L"%ld", -8L), L"-8"},
        {Fmt(L"%hd", 70000), L"4464"},
        {Fmt(L"%hhd", 300), L"44"},
        {Fmt(L"%hu", -1), L"65535"},
        {Fmt(L"%02X", 10), L"0A"},
        {Fmt(L"%02x", 255), L"ff"},
        {Fmt(L"%x|%X", 0xBEEFu, 0xBEEFu), L"beef|BEEF"},
        {Fmt(L"%#x|%#X|%#x", 255, 255, 0), L"0xff|0XFF|0"},
        {Fmt(L"%o|%#o|%#o", 8, 8, 0), L"10|010|0"},
        {Fmt(L"[%5d]", 42), L"[   42]"},
        {Fmt(L"[%-5d]", 42), L"[42   ]"},
        {Fmt(L"[%05d]", -42), L"[-0042]"},
        {Fmt(L"[%+d|%+d]", 5, -5), L"[+5|-5]"},
        {Fmt(L"[% d|% d]", 5, -5), L"[ 5|-5]"},
        {Fmt(L"[%.4d]", 7), L"[0007]"},
        {Fmt(L"[%8.4d]", -7), L"[   -0007]"},
        {Fmt(L"[%08.4d]", 7), L"[    0007]"},
        {Fmt(L"[%.0d]", 0), L"[]"},
        {Fmt(L"[%-05d]", 3), L"[3    ]"},
        {Fmt(L"%04d/%02d/%02d", 2024, 3, 9), L"2024/03/09"},
        {Fmt(L"%d.%0d", 5, 0), L"5.0"},
        {Fmt(L"%01d", 7), L"7"},
        {Fmt(L"%zu|%Iu", static_cast<size_t>(123), static_cast<size_t>(456)), L"123|456"},
        {Fmt(L"%Id", static_cast<INT_PTR>(-9)), L"-9"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.want, c.got.GetString());
}

TEST(XFormat, PointerSizedArgumentsDoNotShiftTheRest)
{
    // A 64-bit value read with the wrong size would misplace every later argument.
    EXPECT_STREQ(L"1 9223372036854775807 3",
                 Fmt(L"%d %I64d %d", 1, static_cast<long long>(INT64_MAX), 3).GetString());
    // The value is 2^64 - 1 or 2^32 - 1 depending on the pointer size. The trailing "x" appears
    // only if the formatter consumed exactly that many bytes before reading the next argument.
    const wchar_t* want = sizeof(void*) == 8 ? L"18446744073709551615 x" : L"4294967295 x";
    EXPECT_STREQ(want, Fmt(L"%Iu %s", static_cast<UINT_PTR>(-1), L"x").GetString());
}

TEST(XFormat, Pointers)
{
    void* p = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x12AB));
    // Two digits per byte, so 0x12AB is padded to 16 or 8 digits, without a 0x prefix.
    CStringW want = sizeof(void*) == 8 ? L"00000000000012AB" : L"000012AB";
    EXPECT_STREQ(want, Fmt(L"%p", p).GetString());
}

TEST(XFormat, FloatingPoint)
{
    struct Case
    {
        CStringW got;
        // Exact ties round to the even digit: 2.5 gives 2, 3.5 gives 4 and 0.25 gives 0.2. The
        // double nearest 1.005 lies just below it, hence 1.00. With the 0 flag the sign comes
        // first and counts towards the width, so -3.5 in width 8 is "-0003.50".
        const wchar_t* want;
    } cases[] = {
        {Fmt(L"%.2f", 3.14159), L"3.14"},
        {Fmt(L"%.0f", 2.5), L"2"},
        {Fmt(L"%.0f", 3.5), L"4"},
        {Fmt(L"%.02f", 1.005), L"1.00"},
        {Fmt(L"%f", 1.5), L"1.500000"},
        {Fmt(L"%.1f", 1.0f), L"1.0"},
        {Fmt(L"%6.3f|%-8.2f|", 3.14159, 2.5), L" 3.142|2.50    |"},
        {Fmt(L"%3.1f", 123.456), L"123.5"},
        {Fmt(L"%08.2f", -3.5), L"-0003.50"},
        {Fmt(L"%+.1f", 2.0), L"+2.0"},
        {Fmt(L"%e", 12345.678), L"1.234568e+04"},
        {Fmt(L"%E", 0.00012), L"1.200000E-04"},
        {Fmt(L"%g|%g|%G", 0.0001, 1e20, 1e-10), L"0.0001|1e+20|1E-10"},
        {Fmt(L"%g", 100.0), L"100"},
        {Fmt(L"%#g", 100.0), L"100.000"},
        {Fmt(L"%*.*f", 7, 2, 9.999), L"  10.00"},
        {Fmt(L"%s %.1f %s", L"a", 0.25, L"b"), L"a 0.2 b"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.want, c.got.GetString());
}

TEST(XFormat, RefusedFormatsLeaveNoText)
{
    int count = 0;
    CStringW s(L"before");
    // The text before the refused conversion must vanish too, and count must stay 0, which shows
    // that nothing was stored through the pointer.
    s.Format(L"abc%n", &count);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(0, count);

    // These end before a conversion letter, name an unknown one, or pair L with an integer
    // conversion.
    const wchar_t* bad[] = {L"%", L"trailing %", L"%y", L"%5", L"%.2", L"%I64", L"%Lx"};
    for (const wchar_t* f : bad) {
        // The non-empty starting texts matter: Format has to clear "x", while AppendFormat has to
        // keep "keep".
        CStringW t(L"x");
        t.Format(f, 1);
        EXPECT_TRUE(t.IsEmpty()) << f;
        CStringW u(L"keep");
        u.AppendFormat(f, 1);
        EXPECT_STREQ(L"keep", u.GetString()) << f;
    }
}

TEST(XFormat, ArgumentsMayAliasTheTarget)
{
    CStringW s(L"abc");
    // Both arguments refer to the text of s, so the result must be complete before that text is
    // replaced.
    s.Format(L"[%s|%s]", s, s.GetString());
    EXPECT_STREQ(L"[abc|abc]", s.GetString());
    s.AppendFormat(L"%s", s);
    EXPECT_STREQ(L"[abc|abc][abc|abc]", s.GetString());
}

TEST(XFormat, LongOutputAndAppendFormat)
{
    CStringW s;
    s.Format(L"%5000d|", 1);
    EXPECT_EQ(5001, s.GetLength());
    // The width fills indexes 0 to 4999 with the digit last, and the bar makes the length 5001.
    EXPECT_EQ(L'1', s[4999]);
    CStringW t(L"n=");
    for (int i = 0; i < 3; ++i)
        t.AppendFormat(L"%d,", i);
    EXPECT_STREQ(L"n=0,1,2,", t.GetString());
    CStringW big;
    big.Format(L"%.300f", 1e300); // more digits than the small buffer holds
    // 1e300 has 301 digits before the point; the point and 300 decimals make the other 301.
    EXPECT_EQ(301 + 301, big.GetLength());
}

// XFormatV is the entry for C-style variadic wrappers.
int WrapV(CStringW& out, const wchar_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = XFormatV(out, fmt, args);
    va_end(args);
    return n;
}

TEST(XFormat, FormatVReportsLengthOrFailure)
{
    CStringW s;
    EXPECT_EQ(5, WrapV(s, L"%s-%d", L"ab", 12));
    EXPECT_STREQ(L"ab-12", s.GetString());
    // s still holds "ab-12" here, so the check after this call proves that a refusal clears
    // earlier text.
    EXPECT_EQ(-1, WrapV(s, L"%n", nullptr));
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
