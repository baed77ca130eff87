#include "atl/XAtl.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CStringW, ConstructionAndConversion)
{
    EXPECT_TRUE(CStringW().IsEmpty());
    EXPECT_TRUE(CStringW(static_cast<const wchar_t*>(nullptr)).IsEmpty());
    EXPECT_STREQ(L"abc", CStringW("abc").GetString()); // narrow, ANSI code page
    EXPECT_STREQ(L"ab", CStringW("abc", 2).GetString());
    EXPECT_STREQ(L"ab", CStringW(L"abc", 2).GetString());
    EXPECT_STREQ(L"xxx", CStringW(L'x', 3).GetString());
    EXPECT_STREQ(L"yy", CStringW('y', 2).GetString());
    EXPECT_THROW(CStringW(L"abc", -1), CAtlException);

    CStringW s = L"wide";
    s += "+narrow";
    s += L'!';
    EXPECT_STREQ(L"wide+narrow!", s.GetString());
    EXPECT_STREQ(L"a-b", (CStringW(L"a") + L'-' + CStringW(L"b")).GetString());
    EXPECT_STREQ(L"[a]", (L"[" + CStringW(L"a") + L"]").GetString());

    // a string with an embedded NUL keeps its length
    CStringW nul(L"a\0b", 3);
    EXPECT_EQ(3, nul.GetLength());
    EXPECT_EQ(L'b', nul[2]);
}

TEST(CStringW, ComparisonOperators)
{
    CStringW a(L"apple"), b(L"banana");
    EXPECT_TRUE(a == L"apple");
    EXPECT_TRUE(L"apple" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b && b > a && a <= a && a >= a);
    EXPECT_TRUE(L"a" < a);
    EXPECT_EQ(0, a.CompareNoCase(L"APPLE"));
    EXPECT_LT(a.Compare(L"apples"), 0);
    EXPECT_GT(a.Compare(nullptr), 0);
}

TEST(CStringW, CopiesShareUntilWritten)
{
    CStringW a(L"shared");
    CStringW b(a);
    EXPECT_EQ(a.GetString(), b.GetString()); // same characters, not copied
    b.SetAt(0, L'S');
    EXPECT_STREQ(L"shared", a.GetString());
    EXPECT_STREQ(L"Shared", b.GetString());

    CStringW c(a);
    wchar_t* p = c.GetBuffer();
    p[0] = L'X';
    c.ReleaseBuffer();
    EXPECT_STREQ(L"shared", a.GetString());
    EXPECT_STREQ(L"Xhared", c.GetString());

    CStringW d(a);
    d.MakeUpper();
    d.Replace(L'S', L'Z');
    EXPECT_STREQ(L"shared", a.GetString());
    EXPECT_STREQ(L"ZHARED", d.GetString());
}

TEST(CStringW, CopiesOnManyThreads)
{
    // Each thread owns its objects; all share one buffer whose count must stay exact.
    CStringW source(L"a text shared by every thread");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&source, t] {
            CStringW mine(source); // copied before the others start writing their own
            for (int i = 0; i < 20000; ++i) {
                CStringW copy(mine);
                CStringW other = copy;
                if (i % 1000 == t)
                    other.AppendChar(L'!');
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_STREQ(L"a text shared by every thread", source.GetString());
    CStringW last(source);
    last.Empty();
    EXPECT_STREQ(L"a text shared by every thread", source.GetString());
}

TEST(CStringW, IndexOutOfRangeThrows)
{
    CStringW s(L"ab");
    EXPECT_EQ(L'\0', s.GetAt(2)); // the terminator may be read
    EXPECT_THROW(s.GetAt(3), CAtlException);
    EXPECT_THROW(s.GetAt(-1), CAtlException);
    EXPECT_THROW(s.SetAt(2, L'x'), CAtlException);
    try {
        s.SetAt(-1, L'x');
        FAIL();
    } catch (const CAtlException& e) {
        EXPECT_EQ(E_INVALIDARG, static_cast<HRESULT>(e));
    }
    EXPECT_THROW(s.GetBuffer(-1), CAtlException);
    EXPECT_THROW(s.Truncate(3), CAtlException);
}

TEST(CStringW, Extraction)
{
    CStringW s(L"Hello");
    struct Case
    {
        CStringW got;
        const wchar_t* want;
    } cases[] = {
        {s.Mid(1), L"ello"},
        {s.Mid(1, 3), L"ell"},
        {s.Mid(-2, 2), L"He"},
        {s.Mid(3, 100), L"lo"},
        {s.Mid(5), L""},
        {s.Mid(9, 1), L""},
        {s.Mid(1, -1), L""},
        {s.Left(2), L"He"},
        {s.Left(99), L"Hello"},
        {s.Left(-1), L""},
        {s.Right(3), L"llo"},
        {s.Right(99), L"Hello"},
        {s.Right(0), L""},
        {s.SpanIncluding(L"eH"), L"He"},
        {s.SpanExcluding(L"l"), L"He"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.want, c.got.GetString());
}

TEST(CStringW, Searching)
{
    CStringW s(L"a.b.c");
    EXPECT_EQ(1, s.Find(L'.'));
    EXPECT_EQ(3, s.Find(L'.', 2));
    EXPECT_EQ(-1, s.Find(L'.', 5));
    EXPECT_EQ(-1, s.Find(L'.', -1));
    EXPECT_EQ(2, s.Find(L"b.c"));
    EXPECT_EQ(-1, s.Find(L"b.c", 3));
    EXPECT_EQ(-1, s.Find(L"zz"));
    EXPECT_EQ(3, s.ReverseFind(L'.'));
    EXPECT_EQ(-1, s.ReverseFind(L'x'));
    EXPECT_EQ(1, s.FindOneOf(L"x.b"));
    EXPECT_EQ(-1, s.FindOneOf(L"xyz"));
}

TEST(CStringW, Tokenize)
{
    CStringW s(L",,one,,two;three,");
    std::vector<CStringW> tokens;
    int pos = 0;
    for (CStringW t = s.Tokenize(L",;", pos); pos != -1; t = s.Tokenize(L",;", pos))
        tokens.push_back(t);
    ASSERT_EQ(3u, tokens.size());
    EXPECT_STREQ(L"one", tokens[0].GetString());
    EXPECT_STREQ(L"two", tokens[1].GetString());
    EXPECT_STREQ(L"three", tokens[2].GetString());

    pos = 0;
    EXPECT_TRUE(CStringW(L",,,").Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(-1, pos);
    pos = -1;
    EXPECT_THROW(s.Tokenize(L",", pos), CAtlException);
}

TEST(CStringW, EditingOperations)
{
    CStringW s(L"abcdef");
    EXPECT_EQ(8, s.Insert(2, L"XY"));
    EXPECT_STREQ(L"abXYcdef", s.GetString());
    EXPECT_EQ(9, s.Insert(99, L'!'));
    EXPECT_EQ(10, s.Insert(-5, L'<'));
    EXPECT_STREQ(L"<abXYcdef!", s.GetString());
    EXPECT_EQ(8, s.Delete(3, 2));
    EXPECT_STREQ(L"<abcdef!", s.GetString());
    EXPECT_EQ(6, s.Delete(6, 50));
    EXPECT_EQ(6, s.Delete(10));
    EXPECT_STREQ(L"<abcde", s.GetString());

    CStringW r(L"a-b-c");
    EXPECT_EQ(2, r.Remove(L'-'));
    EXPECT_STREQ(L"abc", r.GetString());

    CStringW p(L"one two one");
    EXPECT_EQ(2, p.Replace(L"one", L"three"));
    EXPECT_STREQ(L"three two three", p.GetString());
    EXPECT_EQ(2, p.Replace(L"three", L""));
    EXPECT_STREQ(L" two ", p.GetString());
    EXPECT_EQ(0, p.Replace(L"", L"x"));
    EXPECT_EQ(0, p.Replace(L"zz", L"x"));
    CStringW q(L"aaa");
    EXPECT_EQ(1, q.Replace(L"aa", L"b")); // matches do not overlap
    EXPECT_STREQ(L"ba", q.GetString());
    EXPECT_EQ(1, q.Replace(q.GetString(), q.GetString())); // the arguments alias the string
    EXPECT_STREQ(L"ba", q.GetString());

    CStringW t(L" \t padded \r\n");
    EXPECT_STREQ(L"padded", t.Trim().GetString());
    CStringW u(L"xxpadxx");
    EXPECT_STREQ(L"padxx", u.TrimLeft(L'x').GetString());
    EXPECT_STREQ(L"pad", u.TrimRight(L"yx").GetString());
    CStringW w(L"--=a=--");
    EXPECT_STREQ(L"a", w.Trim(L"-=").GetString());

    CStringW m(L"MiXeD");
    EXPECT_STREQ(L"mixed", m.MakeLower().GetString());
    EXPECT_STREQ(L"MIXED", m.MakeUpper().GetString());
    EXPECT_STREQ(L"DEXIM", m.MakeReverse().GetString());
}

TEST(CStringW, BufferAccess)
{
    CStringW s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"filled");
    s.ReleaseBuffer();
    EXPECT_EQ(6, s.GetLength());

    p = s.GetBufferSetLength(3);
    EXPECT_EQ(3, s.GetLength());
    p[0] = L'F';
    s.ReleaseBuffer(3);
    EXPECT_STREQ(L"Fil", s.GetString());

    s.Preallocate(100);
    EXPECT_GE(s.GetAllocLength(), 100);
    EXPECT_STREQ(L"Fil", s.GetString());
    s.FreeExtra();
    EXPECT_EQ(3, s.GetAllocLength());
    s.Truncate(1);
    EXPECT_STREQ(L"F", s.GetString());

    // an API that fills the buffer and reports no length: the text ends at the first NUL
    CStringW dir;
    DWORD n = GetWindowsDirectoryW(dir.GetBuffer(MAX_PATH), MAX_PATH);
    dir.ReleaseBuffer();
    EXPECT_EQ(static_cast<int>(n), dir.GetLength());
}

TEST(CStringW, AppendingItselfAndGrowing)
{
    CStringW s(L"ab");
    s += s;
    s.Append(s.GetString() + 1);
    EXPECT_STREQ(L"ababbab", s.GetString());
    CStringW big;
    for (int i = 0; i < 10000; ++i)
        big.AppendChar(static_cast<wchar_t>(L'a' + i % 26));
    EXPECT_EQ(10000, big.GetLength());
    EXPECT_EQ(L'a' + 9999 % 26, big[9999]);
}

TEST(CStringW, HugeRequestsRaiseOutOfMemory)
{
    CStringW s;
    try {
        s.GetBuffer(0x7FFFFFFF);
        FAIL();
    } catch (const CAtlException& e) {
        EXPECT_EQ(E_OUTOFMEMORY, static_cast<HRESULT>(e));
    }
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace

namespace {

TEST(CStringW, MissingStringResource)
{
    CStringW s(L"old");
    EXPECT_FALSE(s.LoadString(65000)); // this program has no string table
    EXPECT_TRUE(s.IsEmpty());
    CStringW r(MAKEINTRESOURCEW(65001)); // a resource id, not a text to read
    EXPECT_TRUE(r.IsEmpty());
}

} // namespace
