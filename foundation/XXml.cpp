/*
 * Parses XML text into a tree of nodes by recursive descent. Parse turns bytes into wide
 * characters and hands them to ParseText, which resets the reader and runs ParseDocument; from
 * there ParseNode and ParseTag call each other, one level deeper for each nested element, and take
 * tokens from GetToken, which reads through Peek, Next and Match. The document object is itself
 * the root element, so the root is parsed into *this. A syntax error leaves through Fail, which
 * stores the code and throws it, and ParseDocument turns it into false.
 */
#include "foundation/XXml.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <new>

namespace {

const int kTabWidth = 4;

bool IsXmlSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Replaces &amp; &gt; &lt; &quot; &apos; from left to right, each reference once:
// the '&' that "&amp;" produces never starts another reference. Other references
// stay as written.
void DecodeEntities(CStringW& text)
{
    if (text.Find(L'&') < 0)
        return;
    static const struct
    {
        const wchar_t* name;
        int length;
        wchar_t ch;
    } kEntities[] = {
        {L"&amp;", 5, L'&'},  {L"&gt;", 4, L'>'},    {L"&lt;", 4, L'<'},
        {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''},
    };
    CStringW out;
    const wchar_t* p = text.GetString();
    // For "&amp;lt;" the match appends '&' and moves p five characters on, to "lt;", which is then
    // copied as it stands; the result is "&lt;".
    while (*p) {
        bool replaced = false;
        if (*p == L'&') {
            for (const auto& e : kEntities) {
                if (wcsncmp(p, e.name, e.length) == 0) {
                    out.AppendChar(e.ch);
                    p += e.length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.AppendChar(*p++);
    }
    text = out;
}

} // namespace

// ---------------------------------------------------------------------------
// XXmlNode

XXmlNode::XXmlNode() : m_nType(XXML_NODE_NONE), m_nLine(0), m_nColumn(0) {}

XXmlNode::~XXmlNode()
{
    Clear();
}

// The node owns its attribute and child objects, so pointers got from FindAttribute or FindChild
// are dead after this call. The destructor relies on it to free them.
void XXmlNode::Clear()
{
    m_nType = XXML_NODE_NONE;
    m_sName.Empty();
    m_sText.Empty();
    for (size_t i = 0; i < m_attributes.GetCount(); i++)
        delete m_attributes[i];
    m_attributes.RemoveAll();
    // Children are at most XXML_MAX_DEPTH levels deep (the reader refuses more),
    // so this recursion is bounded.
    for (size_t i = 0; i < m_children.GetCount(); i++)
        delete m_children[i];
    m_children.RemoveAll();
    m_nLine = 0;
    m_nColumn = 0;
}

int XXmlNode::AddAttribute(const XStringPair& attribute)
{
    if (FindAttribute(attribute.sFirst))
        return XXML_ERR_DUPLICATE_ATTRIBUTE;
    XStringPair* copy = new XStringPair;
    CopyStringPair(*copy, attribute);
    copy->nValue = attribute.nValue;
    m_attributes.Add(copy);
    return 0;
}

const XStringPair* XXmlNode::FindAttribute(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < m_attributes.GetCount(); i++) {
        if (wcscmp(m_attributes[i]->sFirst, name) == 0)
            return m_attributes[i];
    }
    return nullptr;
}

bool XXmlNode::GetAttribute(const wchar_t* name, CStringW& value) const
{
    const XStringPair* attribute = FindAttribute(name);
    if (!attribute)
        return false;
    value = attribute->sSecond;
    return true;
}

CStringW XXmlNode::GetName() const
{
    if (m_nType != XXML_NODE_ELEMENT)
        return CStringW();
    return m_sName;
}

XXmlNode* XXmlNode::FindChild(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < m_children.GetCount(); i++) {
        XXmlNode* child = m_children[i];
        // The type test matters because a text node keeps its text in m_sName: when the text "b"
        // stands before an element named b, the text is passed over and the element is found.
        if (child->m_nType == XXML_NODE_ELEMENT && wcscmp(child->m_sName, name) == 0)
            return child;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// XXml: reading characters

XXml::XXml() : m_pCursor(nullptr), m_nError(XXML_ERR_NONE), m_pData(nullptr)
{
    ResetReader(nullptr);
}

XXml::~XXml()
{
    free(m_pData);
}

// A null text only resets the state; nothing may be read until a real text is set, because Peek
// dereferences the cursor. SavePosition merely copies it.
void XXml::ResetReader(const wchar_t* text)
{
    // Line 0 with a new line pending: the first character is line 1, column 1.
    m_nReadLine = 0;
    m_nReadColumn = 0;
    m_bNewLine = true;
    m_pCursor = text;
    m_nError = XXML_ERR_NONE;
    m_bAtEnd = false;
    m_saved = SavePosition();
}

void XXml::Fail(XXML_ERR code)
{
    // The code is stored before the throw, so the handler in ParseDocument only has to return
    // false; Fail may be called only below that handler.
    m_nError = code;
    throw code;
}

// The character at the read position; carriage returns are skipped wherever
// they stand.
wchar_t XXml::Peek()
{
    while (*m_pCursor == L'\r')
        m_pCursor++;
    return *m_pCursor;
}

// Reads one character and moves the line and column to it; 0 at the end.
wchar_t XXml::Next()
{
    wchar_t c = Peek();
    if (!c)
        return 0;
    m_pCursor++;
    // The line advances with the first character after a line feed, so the line feed still counts
    // on the line it ends. For "a\nb" the positions are 1:1, 1:2 and 2:1.
    if (m_bNewLine) {
        m_nReadLine++;
        m_nReadColumn = 0;
        m_bNewLine = false;
    }
    if (c == L'\t')
        m_nReadColumn += kTabWidth;
    else
        m_nReadColumn++;
    if (c == L'\n')
        m_bNewLine = true;
    m_bAtEnd = Peek() == 0;
    return c;
}

// Consumes the literal when the text continues with it; otherwise reads nothing.
bool XXml::Match(const wchar_t* literal)
{
    // Next moves the line and column too, so a partial match has to restore the whole position and
    // not just the cursor. The end of the text is 0, which no literal character equals, so the
    // loop cannot run past it.
    Position start = SavePosition();
    for (const wchar_t* p = literal; *p; p++) {
        if (Peek() != *p) {
            RestorePosition(start);
            return false;
        }
        Next();
    }
    return true;
}

void XXml::SkipWhite()
{
    while (IsXmlSpace(Peek()))
        Next();
}

XXml::Position XXml::SavePosition() const
{
    return Position{m_pCursor, m_bNewLine, m_nReadLine, m_nReadColumn};
}

void XXml::RestorePosition(const Position& pos)
{
    m_pCursor = pos.pCursor;
    m_bNewLine = pos.bNewLine;
    m_nReadLine = pos.nLine;
    m_nReadColumn = pos.nColumn;
    m_bAtEnd = Peek() == 0;
}

// Reads up to the terminator (consumed, not stored); the end of the text first
// fails with errorAtEnd.
void XXml::ReadDelimited(const wchar_t* terminator, XXML_ERR errorAtEnd, CStringW& out)
{
    out.Empty();
    for (;;) {
        if (Peek() == 0)
            Fail(errorAtEnd);
        // The terminator is tried afresh at each character, so overlapping runs work: for "]]]>"
        // and the terminator "]]>" the first try fails at the third bracket, one bracket is
        // stored, and the second try succeeds.
        if (Match(terminator))
            return;
        out.AppendChar(Next());
    }
}

// ---------------------------------------------------------------------------
// XXml: tokens

void XXml::GetToken(bool tagMode, Token& token)
{
    // tagMode is true between '<' and '>', where names, '=', '/' and quoted values are tokens;
    // outside it the same characters are plain text. White space before a token is dropped in both
    // modes, so white space alone between two tags makes no text token.
    token.type = TOKEN_END;
    token.sText.Empty();
    token.sExtra.Empty();
    SkipWhite();
    wchar_t c = Peek();
    if (c == 0)
        return;

    if (c == L'<') {
        Next();
        if (!tagMode && Peek() == L'!') {
            // The saved line and column are those of the '<', the last character read; going back
            // to them leaves the read position there when the declaration is refused.
            m_saved = SavePosition();
            Next();
            if (Match(L"--")) {
                token.type = TOKEN_COMMENT;
                ReadDelimited(L"-->", XXML_ERR_COMMENT_NOT_CLOSED, token.sText);
                return;
            }
            if (Match(L"[CDATA[")) {
                token.type = TOKEN_CDATA;
                ReadDelimited(L"]]>", XXML_ERR_COMMENT_NOT_CLOSED, token.sText);
                return;
            }
            RestorePosition(m_saved);
            Fail(XXML_ERR_BAD_DECLARATION);
        }
        if (!tagMode && Peek() == L'?') {
            Next();
            token.type = TOKEN_PI;
            // target up to the first white space or "?>"; content from after that
            // white space up to "?>"
            for (;;) {
                wchar_t t = Peek();
                if (t == 0)
                    Fail(XXML_ERR_PI_NOT_CLOSED);
                if (Match(L"?>"))
                    return;
                Next();
                if (IsXmlSpace(t))
                    break;
                token.sText.AppendChar(t);
            }
            ReadDelimited(L"?>", XXML_ERR_PI_NOT_CLOSED, token.sExtra);
            return;
        }
        token.type = TOKEN_TAG_OPEN;
        return;
    }
    if (c == L'>') {
        Next();
        token.type = TOKEN_TAG_CLOSE;
        return;
    }

    if (!tagMode) {
        // text up to the next '<' or the end; trailing white space is kept
        token.type = TOKEN_TEXT;
        while (Peek() != 0 && Peek() != L'<')
            token.sText.AppendChar(Next());
        DecodeEntities(token.sText);
        return;
    }

    if (c == L'/' || c == L'=') {
        Next();
        token.type = c == L'/' ? TOKEN_SLASH : TOKEN_EQUAL;
        return;
    }
    if (c == L'"' || c == L'\'') {
        Next();
        token.type = TOKEN_VALUE;
        for (;;) {
            wchar_t v = Peek();
            // A raw '<' is refused inside a value; it has to be written as a reference. References
            // are decoded only after the closing quote is found, so a decoded quote cannot end the
            // value.
            if (v == 0 || v == L'<')
                Fail(XXML_ERR_TOKEN_PARSE);
            Next();
            if (v == c)
                break;
            token.sText.AppendChar(v);
        }
        // The end of the text passes here, and ParseTag then reports it as an unclosed tag.
        wchar_t after = Peek();
        if (after != 0 && !IsXmlSpace(after) && after != L'/' && after != L'>' && after != L'?')
            Fail(XXML_ERR_SPACE_EXPECTED);
        DecodeEntities(token.sText);
        return;
    }
    // The characters that end a name were all handled above, so at least one character is read and
    // a name is never empty.
    token.type = TOKEN_NAME;
    for (;;) {
        wchar_t n = Peek();
        if (n == 0 || IsXmlSpace(n) || n == L'/' || n == L'<' || n == L'=' || n == L'>')
            break;
        token.sText.AppendChar(Next());
    }
}

// ---------------------------------------------------------------------------
// XXml: nodes

void XXml::MarkNode(XXmlNode& node) const
{
    // This is the position of the last character read: the '<' for a tag, the end of the text for
    // a text node.
    node.m_nLine = m_nReadLine;
    node.m_nColumn = m_nReadColumn;
}

// Reads one node into node. Returns true when it was an end tag (its name in
// node.m_sName, its type left 0), false for any other node.
bool XXml::ParseNode(XXmlNode& node, int depth)
{
    Token token;
    for (;;) {
        GetToken(false, token);
        switch (token.type) {
        case TOKEN_END:
            Fail(XXML_ERR_UNEXPECTED_END);
        case TOKEN_TEXT:
            MarkNode(node);
            node.m_nType = XXML_NODE_TEXT;
            node.m_sName = token.sText;
            return false;
        case TOKEN_CDATA:
            MarkNode(node);
            node.m_nType = XXML_NODE_CDATA;
            node.m_sName = token.sText;
            return false;
        case TOKEN_PI:
            // The XML declaration makes no node; continue goes on with the loop around the switch.
            if (token.sText == L"xml")
                continue;
            MarkNode(node);
            node.m_nType = XXML_NODE_PI;
            node.m_sName = token.sText;
            node.m_sText = token.sExtra;
            return false;
        case TOKEN_TAG_OPEN:
            MarkNode(node);
            return ParseTag(node, depth);
        default:
            continue; // comments and stray '>' start no node
        }
    }
}

bool XXml::ParseTag(XXmlNode& node, int depth)
{
    Token token;
    GetToken(true, token);
    if (token.type == TOKEN_END)
        Fail(XXML_ERR_TAG_NOT_CLOSED);
    // End tags are handled before the depth check, so the end tag of an element at depth
    // XXML_MAX_DEPTH, read at one level more, is still accepted.
    if (token.type == TOKEN_SLASH) {
        GetToken(true, token);
        if (token.type == TOKEN_END)
            Fail(XXML_ERR_TAG_NOT_CLOSED);
        if (token.type != TOKEN_NAME)
            Fail(XXML_ERR_END_TAG_NAME);
        CStringW name = token.sText;
        GetToken(true, token);
        if (token.type == TOKEN_END)
            Fail(XXML_ERR_TAG_NOT_CLOSED);
        if (token.type != TOKEN_TAG_CLOSE)
            Fail(XXML_ERR_END_TAG_MISSING);
        node.m_sName = name;
        return true;
    }
    if (token.type != TOKEN_NAME)
        Fail(XXML_ERR_WRONG_TOKEN);
    // Each level of elements is one level of recursion: refuse what the stack
    // could not hold.
    if (depth > XXML_MAX_DEPTH)
        Fail(XXML_ERR_TOO_DEEP);
    node.m_nType = XXML_NODE_ELEMENT;
    node.m_sName = token.sText;

    for (;;) {
        GetToken(true, token);
        if (token.type == TOKEN_END)
            Fail(XXML_ERR_TAG_NOT_CLOSED);
        if (token.type == TOKEN_TAG_CLOSE)
            break;
        if (token.type == TOKEN_SLASH) {
            GetToken(true, token);
            if (token.type == TOKEN_END)
                Fail(XXML_ERR_TAG_NOT_CLOSED);
            if (token.type != TOKEN_TAG_CLOSE)
                Fail(XXML_ERR_END_TAG_MISSING);
            return false; // empty element
        }
        if (token.type != TOKEN_NAME)
            Fail(XXML_ERR_WRONG_TOKEN);
        XStringPair attribute;
        attribute.sFirst = token.sText;
        GetToken(true, token);
        if (token.type == TOKEN_END)
            Fail(XXML_ERR_TAG_NOT_CLOSED);
        if (token.type != TOKEN_EQUAL)
            Fail(XXML_ERR_EQUAL_EXPECTED);
        GetToken(true, token);
        if (token.type == TOKEN_END)
            Fail(XXML_ERR_TAG_NOT_CLOSED);
        if (token.type != TOKEN_VALUE)
            Fail(XXML_ERR_VALUE_EXPECTED);
        attribute.sSecond = token.sText;
        if (node.AddAttribute(attribute) != 0)
            Fail(XXML_ERR_DUPLICATE_ATTRIBUTE);
    }

    // children until the matching end tag
    for (;;) {
        std::unique_ptr<XXmlNode> child(new XXmlNode);
        if (ParseNode(*child, depth + 1)) {
            if (child->m_sName != node.m_sName)
                Fail(XXML_ERR_TAG_MISMATCH);
            return false;
        }
        // If Add throws, child still deletes the node; ownership moves only once the array holds
        // it.
        node.m_children.Add(child.get());
        child.release();
    }
}

bool XXml::ParseText(const wchar_t* text)
{
    Clear();
    ResetReader(text ? text : L"");
    bool ok = ParseDocument();
    // The text may belong to the caller: keep no pointer into it.
    m_pCursor = nullptr;
    return ok;
}

bool XXml::ParseDocument()
{
    try {
        // Comments and the XML declaration before the root are skipped inside ParseNode; an end
        // tag, text, CDATA or another processing instruction here is an error.
        if (ParseNode(*this, 0) || m_nType != XXML_NODE_ELEMENT)
            Fail(XXML_ERR_NON_TAG_AT_ROOT);
        Token token;
        for (;;) {
            GetToken(false, token);
            if (token.type == TOKEN_END)
                break;
            if (token.type != TOKEN_COMMENT)
                Fail(XXML_ERR_TOKENS_AFTER_ROOT);
        }
    } catch (XXML_ERR) {
        return false;
    } catch (const CAtlException&) {
        // Failed allocations are thrown by ATL or by new and do not pass through Fail, so the code
        // is set here.
        m_nError = XXML_ERR_NO_MEMORY;
        return false;
    } catch (const std::bad_alloc&) {
        m_nError = XXML_ERR_NO_MEMORY;
        return false;
    }
    return true;
}

bool XXml::Parse(const void* data, size_t length)
{
    Clear();
    ResetReader(nullptr);
    free(m_pData);
    // The length test below can skip calloc, and the destructor must not free the old block again.
    m_pData = nullptr;
    if (!data)
        length = 0;

    // Four zero bytes after the copy: a UTF-16 text of odd length still ends in
    // a whole zero character.
    if (length > (size_t)-1 - 4 || !(m_pData = (unsigned char*)calloc(length + 4, 1))) {
        m_nError = XXML_ERR_NO_MEMORY;
        return false;
    }
    if (length)
        memcpy(m_pData, data, length);

    const unsigned char* bytes = m_pData;
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // The copy is read in place and lives in m_pData until the next Parse or the destructor.
        // For the bytes FF FE 41 00 42 the text is "AB": the added zeros complete the second
        // character and end the string.
        return ParseText((const wchar_t*)(m_pData + 2));
    }

    UINT codePage = CP_ACP;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        codePage = CP_UTF8;
        bytes += 3;
        length -= 3;
    } else if (length >= 5 && memcmp(bytes, "<?xml", 5) == 0) {
        // The declaration names UTF-8 somewhere before its first '>'.
        static const char* const kUtf8Names[] = {
            "\"utf-8\"", "\"UTF-8\"", "\"utf8\"", "\"UTF8\"",
            "'utf-8'",   "'UTF-8'",   "'utf8'",   "'UTF8'",
        };
        size_t end = 5;
        while (end < length && bytes[end] != '>')
            end++;
        // The quotes belong to the names, so only a whole quoted value matches, all in upper or
        // all in lower case; "Utf-8" leaves CP_ACP. The test against end keeps the match before
        // the '>'.
        for (size_t i = 5; i < end && codePage != CP_UTF8; i++) {
            for (const char* name : kUtf8Names) {
                size_t n = strlen(name);
                if (i + n <= end && memcmp(bytes + i, name, n) == 0) {
                    codePage = CP_UTF8;
                    break;
                }
            }
        }
    }

    // 8-bit text is converted up to its first zero byte.
    size_t count = 0;
    while (count < length && bytes[count] != 0)
        count++;
    // The limit keeps count within int for MultiByteToWideChar and the (count + 1) * 2 bytes of
    // the buffer within a 32-bit size_t.
    if (count > 0x3FFFFFFF) {
        m_nError = XXML_ERR_NO_MEMORY;
        return false;
    }
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[count + 1]);
    if (!wide) {
        m_nError = XXML_ERR_NO_MEMORY;
        return false;
    }
    int chars = 0;
    // MultiByteToWideChar fails for a length of 0, so empty input skips it and ends in ParseText
    // with XXML_ERR_UNEXPECTED_END.
    if (count) {
        // One wide character per byte is room enough: a four-byte UTF-8 sequence gives two.
        chars = MultiByteToWideChar(codePage, 0, (const char*)bytes, (int)count, wide.get(),
                                    (int)count);
        if (chars <= 0) {
            m_nError = XXML_ERR_CODEPAGE;
            return false;
        }
    }
    wide[chars] = 0;
    return ParseText(wide.get());
}
