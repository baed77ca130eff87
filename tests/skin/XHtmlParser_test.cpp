#include "skin/XHtmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The top-level nodes as text: a text node as its text in quotes, an element as its name
// with its children in brackets, e.g. "x" B["y"].
std::wstring Describe(const XHtmlElement* node)
{
    if (node->type == 0)
        return L"\"" + std::wstring(node->name.GetString()) + L"\"";
    std::wstring text = node->name.GetString();
    if (!node->children.IsEmpty()) {
        text += L"[";
        for (size_t i = 0; i < node->children.GetCount(); i++)
            text += (i ? L" " : L"") + Describe(node->children[i]);
        text += L"]";
    }
    return text;
}

std::wstring Parse(const wchar_t* markup, int* error = nullptr, int keepWhitespace = 0)
{
    XHtmlParser parser;
    parser.Reset(keepWhitespace);
    parser.Parse(markup);
    if (error)
        *error = parser.GetError();
    std::wstring text;
    for (size_t i = 0; i < parser.GetElements().GetCount(); i++)
        text += (i ? L" " : L"") + Describe(parser.GetElements()[i]);
    return text;
}

TEST(XHtmlParserTest, TreesAndErrors)
{
    struct Case
    {
        const wchar_t* markup;
        const wchar_t* tree;
        int error;
    } cases[] = {
        {L"plain", L"\"plain\"", 0},
        {L"<b>bold</b> and <i>it</i>", L"b[\"bold\"] \" and \" i[\"it\"]", 0},
        // a stray end tag closes the open element; the real one stays as an empty element
        {L"<b>x</i>y</b>", L"b[\"x\"] \"y\" b", 265},
        // the tag starting at "<" reaches the end and is abandoned: the text is unchanged
        {L"1 < 2", L"\"1 \" \"<\" \" 2\"", 258},
        {L"a<br>b", L"\"a\" br \"b\"", 0},
        {L"a<BR/>b", L"\"a\" BR \"b\"", 0},
        {L"a<Br >b<br/>", L"\"a\" Br \"b\" br", 0},
        {L"  hello   world  ", L"\" hello world \"", 0},
        {L"<b>x</b>  <i>y</i>", L"b[\"x\"] \" \" i[\"y\"]", 0},
        {L"a<!-- <b>not</b> -->b", L"\"a\" \"b\"", 0},
        {L"a<!-- open", L"\"a\"", 269},
        {L"a<!b>", L"\"a\" !b", 258}, // "<!" without "--" is a plain tag start
        {L"<?xml version=\"1.0\"?>text", L"\"text\"", 0},
        {L"<font size>x</font>", L"\"<\" \"font size>x\" font", 261},
        {L"<font size=>x</font>", L"font[\"x\"]", 262},
        {L"<b>open", L"b[\"open\"]", 258},
        {L"</>x", L"\"<\" \"/>x\"", 267},
        {L"x > y", L"\"x > y\"", 0},
        {L">y", L"\">\" \"y\"", 0},
        {L"a &amp;lt; b &nbsp;c &quot;d&apos;", L"\"a < b  c \"d'\"", 0},
    };
    for (const Case& c : cases) {
        int error = -1;
        EXPECT_EQ(std::wstring(c.tree), Parse(c.markup, &error)) << std::wstring(c.markup).size();
        EXPECT_EQ(c.error, error) << std::wstring(c.markup).size();
    }
}

TEST(XHtmlParserTest, AttributesKeepTheirOrderAndRepeats)
{
    XHtmlParser parser;
    ASSERT_EQ(1, parser.Parse(L"<font size=3 COLOR=\"#FF0000\" face='Arial Black' size=\"5\">x</font>"));
    EXPECT_EQ(XHTML_ERR_DUPLICATE_ATTRIBUTE, parser.GetError());
    ASSERT_EQ(1u, parser.GetElements().GetCount());
    const XHtmlElement* font = parser.GetElements()[0];
    ASSERT_EQ(4u, font->attributes.GetCount());
    EXPECT_STREQ(L"size", font->attributes[0].name);
    EXPECT_STREQ(L"3", font->attributes[0].value);
    EXPECT_STREQ(L"Arial Black", font->attributes[2].value);
    CStringW value;
    ASSERT_EQ(1, font->GetAttribute(L"color", value));
    EXPECT_STREQ(L"#FF0000", value);
    ASSERT_EQ(1, font->GetAttribute(L"SIZE", value));
    EXPECT_STREQ(L"3", value) << "the first of a repeated name";
    EXPECT_EQ(0, font->GetAttribute(L"weight", value));

    XHtmlParser quoted;
    quoted.Parse(L"<font a=\"1\"b=\"2\">y</font>");
    EXPECT_EQ(XHTML_ERR_BLANK_AFTER_VALUE, quoted.GetError());
    XHtmlParser broken;
    broken.Parse(L"<font color=\"red>y</font>");
    EXPECT_EQ(XHTML_ERR_VALUE_BROKEN, broken.GetError());
}

TEST(XHtmlParserTest, EmptyTextsGiveNothing)
{
    XHtmlParser parser;
    EXPECT_EQ(0, parser.Parse(nullptr));
    EXPECT_EQ(0, parser.Parse(L""));
    EXPECT_EQ(0, parser.Parse(L"<!-- only a comment -->"));
    EXPECT_EQ(0u, parser.GetElements().GetCount());
}

TEST(XHtmlParserTest, KeptWhitespaceBecomesBlanksOneByOne)
{
    EXPECT_EQ(L"\"a b c\"", Parse(L"a   b\tc"));
    EXPECT_EQ(L"\"a   b c\"", Parse(L"a   b\tc", nullptr, 1));
}

TEST(XHtmlParserTest, EntitiesAreReplacedOneAfterAnother)
{
    CStringW text = L"&amp;lt;&amp;amp;&nbsp;&gt;";
    XHtmlParser::DecodeEntities(text);
    EXPECT_STREQ(L"<&amp; >", text) << "each entity once, in its turn";
}

} // namespace
