#include "foundation/XCommandLine.h"
#include "foundation/XTokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CStringW> Split(const wchar_t* text, int* result)
{
    CAtlArray<CStringW> args;
    args.Add(L"left over from before");
    *result = SplitCommandLine(text, args);
    std::vector<CStringW> out;
    for (size_t i = 0; i < args.GetCount(); ++i)
        out.push_back(args[i]);
    return out;
}

TEST(SplitCommandLine, Table)
{
    struct Case
    {
        const wchar_t* text;
        int result;
        std::vector<const wchar_t*> tokens;
    } cases[] = {
        {L"/transform \"C:\\My Files\\a.jpg\" b.png",
         3,
         {L"/transform", L"C:\\My Files\\a.jpg", L"b.png"}},
        {L"\"C:\\folder\\\"", 1, {L"C:\\folder\\"}}, // no escape: the backslash stays
        {L"\"C:\\a b\\\" next", 2, {L"C:\\a b\\", L"next"}},
        {L"\"one\"\"two\"", 2, {L"one", L"two"}}, // adjacent quoted tokens
        {L"\"x\"y", 2, {L"x", L"y"}},
        {L"a\"b c\"", 2, {L"a\"b", L"c\""}}, // a quote inside a token is ordinary
        {L"\"\"", 1, {L""}},
        {L" \t a\r\nb", 2, {L"a", L"b"}},
        {L"a   ", 1, {L"a"}},
        {L"", 0, {}},
        {nullptr, 0, {}},
        {L"   ", 1, {L""}}, // only white space: one empty token
        {L"\r\n\t", 1, {L""}},
        {L"\"open", -1, {}},
        {L"ok \"C:\\no end", -1, {}},
        {L"\"a\" \"b\" \"", -1, {}},
    };
    for (const Case& c : cases) {
        int result = 0;
        std::vector<CStringW> got = Split(c.text, &result);
        SCOPED_TRACE(c.text ? c.text : L"(null)");
        EXPECT_EQ(c.result, result);
        ASSERT_EQ(c.tokens.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_STREQ(c.tokens[i], got[i].GetString());
    }
}

TEST(SplitCommandLine, ParseReplacesTheArray)
{
    CAtlArray<CStringW> args;
    for (int i = 0; i < 5; ++i)
        args.Add(L"old");
    EXPECT_EQ(2, ParseCommandLine(L"x y", args));
    ASSERT_EQ(2u, args.GetCount());
    EXPECT_STREQ(L"y", args[1].GetString());
    EXPECT_EQ(-1, ParseCommandLine(L"\"x", args));
    EXPECT_TRUE(args.IsEmpty());
}

std::vector<CStringW> Walk(const wchar_t* text)
{
    XTokenizer tok;
    tok.SetText(text);
    std::vector<CStringW> out;
    while (const wchar_t* t = tok.GetNext())
        out.push_back(t);
    EXPECT_EQ(nullptr, tok.GetNext()); // stays at the end
    return out;
}

TEST(XTokenizer, WalksBlankSeparatedWords)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<const wchar_t*> tokens;
    } cases[] = {
        {L"first  second", {L"first", L"second"}},
        {L" lead", {L"", L"lead"}},
        {L"end ", {L"end"}},
        {L"/usemmf name", {L"/usemmf", L"name"}},
        {L"one", {L"one"}},
        {L"", {L""}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : L"(null)");
        std::vector<CStringW> got = Walk(c.text);
        ASSERT_EQ(c.tokens.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_STREQ(c.tokens[i], got[i].GetString());
    }
}

TEST(XTokenizer, SetTextStartsOverAndKeepsNoLinkToTheSource)
{
    XTokenizer tok;
    wchar_t source[] = L"a b";
    tok.SetText(source);
    source[0] = L'z';
    EXPECT_STREQ(L"a", tok.GetNext());
    tok.SetText(L"c d");
    EXPECT_STREQ(L"c", tok.GetNext());
    EXPECT_STREQ(L"d", tok.GetNext());
    EXPECT_EQ(nullptr, tok.GetNext());
    EXPECT_STREQ(L"z b", source);
}

TEST(XTokenizer, CutTokenWithOwnSeparator)
{
    wchar_t text[] = L"red,,green,blue,";
    wchar_t* p = text;
    std::vector<CStringW> pieces;
    while (p) {
        wchar_t* next = XTokenizer::CutToken(p, L',');
        pieces.push_back(p);
        p = next;
    }
    ASSERT_EQ(3u, pieces.size());
    EXPECT_STREQ(L"red", pieces[0].GetString());
    EXPECT_STREQ(L"green", pieces[1].GetString());
    EXPECT_STREQ(L"blue", pieces[2].GetString());
    wchar_t none[] = L"no separator";
    EXPECT_EQ(nullptr, XTokenizer::CutToken(none, L','));
    EXPECT_STREQ(L"no separator", none);
    EXPECT_EQ(nullptr, XTokenizer::CutToken(nullptr, L','));
}

} // namespace
