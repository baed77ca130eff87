/*
 * Feeds small documents to XXml and compares the outcome with what the reader is expected to
 * produce. ParseBytes hands byte strings to XXml::Parse, and Dump turns the finished tree into one
 * line of text, so a whole document is checked with one string comparison. Two tables hold good
 * documents and broken ones; the other tests cover node positions, encodings, input lengths,
 * lookups, the depth cap, reuse of a parser and the string pair helpers. The tests share no state,
 * so they can run in any order.
 */
#include "foundation/XXml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A compact picture of a tree: element name[attr=value,...](child|child),
// text 'text', CDATA C'content', processing instruction ?target'content'.
std::wstring Dump(const XXmlNode& node)
{
    // The recursion starts at the XXml object, which is itself the root element, and goes one call
    // deeper for each element level. Names and values are copied without escaping, so a text that
    // holds ' or | looks like structure in the result.
    std::wstring out;
    switch (node.GetType()) {
    case XXML_NODE_ELEMENT:
        out = node.GetName().GetString();
        if (node.GetAttributeCount()) {
            out += L"[";
            for (int i = 0; i < node.GetAttributeCount(); i++) {
                if (i)
                    out += L",";
                out += node.GetAttributeAt(i).sFirst.GetString();
                out += L"=";
                out += node.GetAttributeAt(i).sSecond.GetString();
            }
            out += L"]";
        }
        if (node.GetChildCount()) {
            out += L"(";
            for (int i = 0; i < node.GetChildCount(); i++) {
                if (i)
                    out += L"|";
                out += Dump(*node.GetChild(i));
            }
            out += L")";
        }
        break;
    case XXML_NODE_TEXT:
        // GetName is empty for anything but an element, so text, CDATA and processing instructions
        // are read through GetRawName.
        out = L"'" + std::wstring(node.GetRawName().GetString()) + L"'";
        break;
    case XXML_NODE_CDATA:
        out = L"C'" + std::wstring(node.GetRawName().GetString()) + L"'";
        break;
    case XXML_NODE_PI:
        out = L"?" + std::wstring(node.GetRawName().GetString()) + L"'" +
              node.GetText().GetString() + L"'";
        break;
    default:
        out = L"<none>";
    }
    return out;
}

// The length travels with the pointer, so zero bytes inside the string reach Parse. A plain
// literal converted to std::string ends at its first zero byte; input that holds zeros has to be
// built with an explicit length.
bool ParseBytes(XXml& xml, const std::string& bytes)
{
    return xml.Parse(bytes.data(), bytes.size());
}

struct TreeCase
{
    const char* doc;
    const wchar_t* tree;
};

TEST(XXml, DocumentsParseToTheExpectedTree)
{
    // White space and comments leave no node, before, inside or after the root. The "<?xml"
    // declaration is accepted ahead of the root and leaves none either, while any other processing
    // instruction becomes a node and is only valid inside the root; the table of broken documents
    // has the opposite cases.
    const TreeCase cases[] = {
        {"<a/>", L"a"},
        {"<a></a>", L"a"},
        {"<a />", L"a"},
        {"<a x=\"1\" y='2'/>", L"a[x=1,y=2]"},
        {"<a  x = \"1\"\ty\n=\n'2' />", L"a[x=1,y=2]"},
        // single quotes may hold double quotes and the reverse
        {"<a x='say \"hi\"' y=\"it's\"/>", L"a[x=say \"hi\",y=it's]"},
        // leading white space of a text is dropped, trailing kept
        {"<a>  hello world  <b/></a>", L"a('hello world  '|b)"},
        {"<a>   <b/>   </a>", L"a(b)"},
        {"<a>\r\n<b>x</b>\r\n</a>", L"a(b('x'))"},
        {"<a>x\r\ny</a>", L"a('x\ny')"},
        // each reference once, left to right; unknown ones stay
        {"<a>&amp;lt;</a>", L"a('&lt;')"},
        {"<a>&unknown; &lt;&gt;&quot;&apos;&amp;</a>", L"a('&unknown; <>\"'&')"},
        {"<a x=\"&lt;&amp;amp;\"/>", L"a[x=<&amp;]"},
        {"<a><![CDATA[<b>&amp;</b>]]></a>", L"a(C'<b>&amp;</b>')"},
        {"<a><?pi some content ?></a>", L"a(?pi'some content ')"},
        {"<a><?pi?></a>", L"a(?pi'')"},
        {"<?xml version=\"1.0\"?><!-- c --><a/><!-- after -->\n", L"a"},
        {"<a><!-- x --><b><c/><c k='v'/></b>tail</a>", L"a(b(c|c[k=v])|'tail')"},
        // a stray '>' between nodes starts no node
        {"<a>> x</a>", L"a('x')"},
        // names end at white space, '/', '<', '=', '>'
        {"<ns:a-b.c x:y='1'/>", L"ns:a-b.c[x:y=1]"},
    };
    for (const TreeCase& c : cases) {
        XXml xml;
        // The assertion ends the test at the first document that does not parse, because a partial
        // tree would only add a misleading mismatch.
        ASSERT_TRUE(ParseBytes(xml, c.doc)) << c.doc << " error " << xml.GetErrorCode();
        EXPECT_EQ(XXML_ERR_NONE, xml.GetErrorCode()) << c.doc;
        EXPECT_EQ(std::wstring(c.tree), Dump(xml)) << c.doc;
    }
}

struct ErrorCase
{
    const char* doc;
    int code;
    int line; // 0: not checked
    int column;
};

TEST(XXml, BrokenDocumentsFailWithCodeAndPosition)
{
    const ErrorCase cases[] = {
        {"", XXML_ERR_UNEXPECTED_END, 0, 0},
        {"  \n ", XXML_ERR_UNEXPECTED_END, 0, 0},
        {"<a>", XXML_ERR_UNEXPECTED_END, 1, 3},
        {"<a>\n<b/>\n", XXML_ERR_UNEXPECTED_END, 2, 5},
        {"hello", XXML_ERR_NON_TAG_AT_ROOT, 1, 5},
        {"<?pi x?><a/>", XXML_ERR_NON_TAG_AT_ROOT, 0, 0},
        {"</a>", XXML_ERR_NON_TAG_AT_ROOT, 1, 4},
        {"<a", XXML_ERR_TAG_NOT_CLOSED, 1, 2},
        {"<a x=\"1\"", XXML_ERR_TAG_NOT_CLOSED, 1, 8},
        {"<a></a", XXML_ERR_TAG_NOT_CLOSED, 0, 0},
        {"<a x>", XXML_ERR_EQUAL_EXPECTED, 1, 5},
        {"<a x=>", XXML_ERR_VALUE_EXPECTED, 1, 6},
        {"<a x=1>", XXML_ERR_VALUE_EXPECTED, 1, 6},
        {"<a x=\"1\" x=\"2\"/>", XXML_ERR_DUPLICATE_ATTRIBUTE, 1, 14},
        {"<a>\r\n\t<b x=\"1\" x=\"2\"/>\r\n</a>", XXML_ERR_DUPLICATE_ATTRIBUTE, 2, 18},
        {"<a/><b/>", XXML_ERR_TOKENS_AFTER_ROOT, 1, 5},
        {"<a/>text", XXML_ERR_TOKENS_AFTER_ROOT, 0, 0},
        {"<a/><?pi?>", XXML_ERR_TOKENS_AFTER_ROOT, 0, 0},
        {"<a></A>", XXML_ERR_TAG_MISMATCH, 1, 7},
        {"<a>\n  <b></c>\n</a>", XXML_ERR_TAG_MISMATCH, 2, 9},
        {"<a></>", XXML_ERR_END_TAG_NAME, 1, 6},
        {"<a></a x>", XXML_ERR_END_TAG_MISSING, 1, 8},
        {"<a/x>", XXML_ERR_END_TAG_MISSING, 1, 4},
        {"<a x=\"1\"y=\"2\"/>", XXML_ERR_SPACE_EXPECTED, 1, 8},
        {"<a><!-- open", XXML_ERR_COMMENT_NOT_CLOSED, 0, 0},
        {"<a><![CDATA[ open ]]", XXML_ERR_COMMENT_NOT_CLOSED, 0, 0},
        {"<a><!DOCTYPE x></a>", XXML_ERR_BAD_DECLARATION, 1, 4},
        {"<a><!- x --></a>", XXML_ERR_BAD_DECLARATION, 0, 0},
        {"<a><?pi open", XXML_ERR_PI_NOT_CLOSED, 0, 0},
        {"<a x=\"1<\"/>", XXML_ERR_TOKEN_PARSE, 1, 7},
        {"<a x=\"open", XXML_ERR_TOKEN_PARSE, 0, 0},
        {"<a =>", XXML_ERR_WRONG_TOKEN, 0, 0},
        {"<>", XXML_ERR_WRONG_TOKEN, 0, 0},
        {"<a <b>", XXML_ERR_WRONG_TOKEN, 1, 4},
    };
    for (const ErrorCase& c : cases) {
        XXml xml;
        EXPECT_FALSE(ParseBytes(xml, c.doc)) << c.doc;
        EXPECT_EQ(c.code, xml.GetErrorCode()) << c.doc;
        if (c.line) {
            EXPECT_EQ(c.line, xml.GetErrorLine()) << c.doc;
            EXPECT_EQ(c.column, xml.GetErrorColumn()) << c.doc;
        }
    }
}

TEST(XXml, NodesKnowWhereTheyStart)
{
    // The white space before <b/> makes no node, so the root has two children: the element and the
    // text.
    XXml xml;
    ASSERT_TRUE(ParseBytes(xml, "<a>\r\n\t<b/>\n  text\n</a>"));
    EXPECT_EQ(1, xml.GetLine());
    EXPECT_EQ(1, xml.GetColumn());
    ASSERT_EQ(2, xml.GetChildCount());
    EXPECT_EQ(2, xml.GetChild(0)->GetLine()); // the '<' after a tab: column 5
    EXPECT_EQ(5, xml.GetChild(0)->GetColumn());
    EXPECT_EQ(XXML_NODE_TEXT, xml.GetChild(1)->GetType());
    EXPECT_EQ(3, xml.GetChild(1)->GetLine());
}

TEST(XXml, EncodingsGiveTheSameTree)
{
    // The body is plain ASCII, whose bytes read the same as UTF-8 and in the usual ANSI code
    // pages. The four byte forms therefore have to give one tree whichever conversion is chosen.
    const std::string body = "<skin v='1'><b name=\"x\">t</b></skin>";
    const std::string docs[] = {
        body,
        "\xEF\xBB\xBF" + body,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body,
        "<?xml version='1.0' encoding='utf8'?>\r\n" + body,
    };
    for (const std::string& doc : docs) {
        XXml xml;
        ASSERT_TRUE(ParseBytes(xml, doc)) << doc;
        EXPECT_EQ(L"skin[v=1](b[name=x]('t'))", Dump(xml)) << doc;
    }
    // On Windows wchar_t has two bytes, low byte first, so U+FEFF lies in memory as FF FE, the
    // mark for UTF-16LE. Parse takes a length in bytes, hence the multiplication by
    // sizeof(wchar_t).
    std::wstring wide = L"\xFEFF<skin v='1'><b name=\"x\">t</b></skin>";
    XXml xml;
    ASSERT_TRUE(xml.Parse(wide.data(), wide.size() * sizeof(wchar_t)));
    EXPECT_EQ(L"skin[v=1](b[name=x]('t'))", Dump(xml));
}

TEST(XXml, EightBitTextFollowsTheDeclaration)
{
    // UTF-8 named by the declaration, in single quotes
    XXml utf8;
    // C3 A9 is one character in UTF-8: the low 5 bits of C3 (3) shifted left by 6 give C0, and the
    // low 6 bits of A9 add 29, which makes U+00E9.
    ASSERT_TRUE(ParseBytes(utf8, "<?xml version='1.0' encoding='UTF-8'?><a t='\xC3\xA9'/>"));
    CStringW value;
    ASSERT_TRUE(utf8.GetAttribute(L"t", value));
    // One side has to be a std::wstring: two bare wchar_t pointers would be compared by address
    // and not by content.
    EXPECT_EQ(std::wstring(L"\u00E9"), value.GetString());

    // anything else is the ANSI code page
    const char ansi[] = "<?xml version='1.0' encoding='ISO-8859-1'?><a t='\xC3\xA9'/>";
    // The expected text is computed at run time because the ANSI code page differs between
    // machines. The conversion gets a length of 2 and so writes no terminator; at most 3 of the 4
    // zeroed elements are filled, which keeps the string terminated.
    wchar_t expected[4] = {};
    MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9", 2, expected, 3);
    XXml other;
    ASSERT_TRUE(ParseBytes(other, ansi));
    ASSERT_TRUE(other.GetAttribute(L"t", value));
    EXPECT_EQ(std::wstring(expected), value.GetString());
}

TEST(XXml, ReadsOnlyTheGivenBytes)
{
    const char text[] = "<a/>JUNK";
    XXml xml;
    // The 4 bytes cover just "<a/>". A reader that went on into JUNK would fail with
    // XXML_ERR_TOKENS_AFTER_ROOT.
    EXPECT_TRUE(xml.Parse(text, 4));
    // UTF-16 of odd length: the half character at the end reads as one more
    // character, never past the copy
    std::string odd("\xFF\xFE<\0a\0/\0>\0 ", 11);
    // The 11 bytes are the two of the mark, eight for the four characters of "<a/>" and a single
    // blank as the odd one. The parse has to succeed in spite of it.
    EXPECT_TRUE(ParseBytes(xml, odd));
    EXPECT_EQ(L"a", Dump(xml));
    // 8-bit text ends at its first zero byte
    EXPECT_TRUE(ParseBytes(xml, std::string("<a/>\0<b/>", 9)));
}

TEST(XXml, LookupsAreExactAndCaseSensitive)
{
    XXml xml;
    ASSERT_TRUE(
        ParseBytes(xml, "<root Name='n'><Item id='1'/>text<item id='2'/><item id='3'/></root>"));
    // The preset text shows that a failed lookup leaves the output alone.
    CStringW value = L"untouched";
    EXPECT_FALSE(xml.GetAttribute(L"name", value));
    EXPECT_EQ(std::wstring(L"untouched"), value.GetString());
    EXPECT_TRUE(xml.GetAttribute(L"Name", value));
    EXPECT_EQ(std::wstring(L"n"), value.GetString());
    EXPECT_EQ(nullptr, xml.FindAttribute(L"missing"));

    // The children are Item, a text, item 2 and item 3. The search has to pass over Item, which
    // differs only in case, and stop at id 2.
    XXmlNode* item = xml.FindChild(L"item");
    ASSERT_NE(nullptr, item);
    ASSERT_TRUE(item->GetAttribute(L"id", value));
    EXPECT_EQ(std::wstring(L"2"), value.GetString()); // the first of that exact name
    EXPECT_NE(nullptr, xml.FindChild(L"Item"));
    EXPECT_EQ(nullptr, xml.FindChild(L"ITEM"));
    // a text node is no element and has no name
    EXPECT_EQ(nullptr, xml.FindChild(L"text"));
    EXPECT_TRUE(xml.GetChild(1)->GetName().IsEmpty());
}

TEST(XXml, AddAttributeRefusesADuplicateName)
{
    // One pair object serves for all the calls, which works because AddAttribute stores a copy.
    XXmlNode node;
    XStringPair pair;
    pair.sFirst = L"k";
    pair.sSecond = L"1";
    EXPECT_EQ(0, node.AddAttribute(pair));
    pair.sSecond = L"2";
    EXPECT_EQ(XXML_ERR_DUPLICATE_ATTRIBUTE, node.AddAttribute(pair));
    // K and k are different names, so this pair is accepted. The count of 2 below also proves that
    // the refused pair was not added.
    pair.sFirst = L"K";
    EXPECT_EQ(0, node.AddAttribute(pair));
    EXPECT_EQ(2, node.GetAttributeCount());
    node.Clear();
    EXPECT_EQ(0, node.GetAttributeCount());
    EXPECT_EQ(XXML_NODE_NONE, node.GetType());
}

TEST(XXml, NestingIsCappedInsteadOfExhaustingTheStack)
{
    // Builds depth elements, one inside the other. The root is at depth 0, so the innermost one is
    // at depth - 1: 257 elements reach depth 256 and pass, 258 reach depth 257 and fail.
    auto nested = [](int depth) {
        std::string doc;
        for (int i = 0; i < depth; i++)
            doc += "<e>";
        for (int i = 0; i < depth; i++)
            doc += "</e>";
        return doc;
    };
    XXml xml;
    EXPECT_TRUE(ParseBytes(xml, nested(XXML_MAX_DEPTH + 1))); // depths 0 .. XXML_MAX_DEPTH
    EXPECT_FALSE(ParseBytes(xml, nested(XXML_MAX_DEPTH + 2)));
    EXPECT_EQ(XXML_ERR_TOO_DEEP, xml.GetErrorCode());

    // a hostile file: a million open tags, never closed
    std::string hostile;
    for (int i = 0; i < 1000000; i++)
        hostile += "<e>";
    EXPECT_FALSE(ParseBytes(xml, hostile));
    // The code tells where the reader gave up: at the depth limit, not at the end of the text,
    // which would give XXML_ERR_UNEXPECTED_END.
    EXPECT_EQ(XXML_ERR_TOO_DEEP, xml.GetErrorCode());
}

TEST(XXml, ParseStartsAfreshAndParseTextTakesWideText)
{
    XXml xml;
    // Fails with a and b already begun, so the next parse into the same object shows that neither
    // the old nodes nor the old error remain.
    EXPECT_FALSE(ParseBytes(xml, "<a><b>"));
    EXPECT_EQ(XXML_ERR_UNEXPECTED_END, xml.GetErrorCode());
    ASSERT_TRUE(ParseBytes(xml, "<c k='v'/>"));
    EXPECT_EQ(XXML_ERR_NONE, xml.GetErrorCode());
    EXPECT_EQ(L"c[k=v]", Dump(xml));

    EXPECT_TRUE(xml.ParseText(L"<tip><b>bold</b> text</tip>"));
    EXPECT_EQ(L"tip(b('bold')|'text')", Dump(xml));
    // A null text counts as an empty one and gives the same error as "".
    EXPECT_FALSE(xml.ParseText(nullptr));
    EXPECT_EQ(XXML_ERR_UNEXPECTED_END, xml.GetErrorCode());
    EXPECT_FALSE(xml.Parse(nullptr, 10));
}

TEST(XXml, StringPairHelpers)
{
    XStringPair a;
    a.sFirst = L"k";
    a.sSecond = L"v";
    a.nValue = 7;
    XStringPair b;
    CopyStringPair(b, a);
    EXPECT_EQ(std::wstring(L"k"), b.sFirst.GetString());
    EXPECT_EQ(std::wstring(L"v"), b.sSecond.GetString());
    // CopyStringPair carries over the two strings but not nValue: the source holds 7 and the copy
    // stays at 0.
    EXPECT_EQ(0, b.nValue);
    ConstructStringPair(a);
    EXPECT_TRUE(a.sFirst.IsEmpty());
    EXPECT_EQ(0, a.nValue);
    DestroyStringPair(b);
    EXPECT_TRUE(b.sSecond.IsEmpty());
}

} // namespace
