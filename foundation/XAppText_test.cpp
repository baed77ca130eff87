#include "foundation/XAppText.h"
#include "foundation/XLanguage.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IsBlankString, NullEmptyAndBlanksOnly)
{
    EXPECT_TRUE(IsBlankString(nullptr));
    EXPECT_TRUE(IsBlankString(""));
    EXPECT_TRUE(IsBlankString("    "));
    EXPECT_FALSE(IsBlankString(" a "));
    EXPECT_FALSE(IsBlankString("\t")); // only the blank counts
    EXPECT_FALSE(IsBlankString("  \n"));
}

TEST(EscapeXml, EveryMarkupCharacterOnce)
{
    const struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"", L""},
        {L"plain", L"plain"},
        {L"a<b>&\"c'", L"a&lt;b&gt;&amp;&quot;c&apos;"},
        // An entity already in the text is escaped as text, never twice over.
        {L"&lt;", L"&amp;lt;"},
        {L"&&", L"&amp;&amp;"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(EscapeXml(c.in).GetString(), c.out) << c.in;
    EXPECT_STREQ(EscapeXml(nullptr).GetString(), L"");
}

TEST(GetTextWithParam, ReplacesEveryPlaceholder)
{
    ScratchFolder dir;
    std::wstring text = L"\xFEFF[TEXT]\r\nTEXT_OPEN = Open ${str1} and ${str1}?\r\n";
    const std::wstring path =
        dir.WriteFile(L"Lang.ini", std::string(reinterpret_cast<const char*>(text.data()),
                                               text.size() * sizeof(wchar_t)));
    ASSERT_TRUE(g_language.Load(path.c_str(), path.c_str(), L"", false));
    EXPECT_STREQ(GetTextWithParam(L"TEXT_OPEN", L"a.jpg").GetString(), L"Open a.jpg and a.jpg?");
    // A parameter that holds the placeholder itself is not expanded again.
    EXPECT_STREQ(GetTextWithParam(L"TEXT_OPEN", L"${str1}").GetString(),
                 L"Open ${str1} and ${str1}?");
    EXPECT_STREQ(GetTextWithParam(L"TEXT_OPEN", nullptr).GetString(), L"Open  and ?");
    EXPECT_STREQ(GetTextWithParam(L"TEXT_MISSING", L"x").GetString(), L"");
    g_language.Unload();
}

} // namespace
