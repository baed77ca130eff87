#include "skin/XHtmlParser.h"

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

} // namespace

// ---- XHtmlElement ----

XHtmlElement::~XHtmlElement()
{
    for (size_t i = 0; i < children.GetCount(); i++)
        delete children[i];
}

const XHtmlAttribute* XHtmlElement::FindAttribute(const wchar_t* attributeName) const
{
    for (size_t i = 0; i < attributes.GetCount(); i++) {
        if (attributes[i].name.CompareNoCase(attributeName) == 0)
            return &attributes[i];
    }
    return nullptr;
}

int XHtmlElement::GetAttribute(const wchar_t* attributeName, CStringW& value) const
{
    const XHtmlAttribute* attribute = FindAttribute(attributeName);
    if (!attribute)
        return 0;
    value = attribute->value;
    return 1;
}

// ---- XHtmlParser ----

XHtmlParser::XHtmlParser() : m_position(nullptr), m_keepWhitespace(0)
{
    Reset(0);
}

void XHtmlParser::Reset(int keepWhitespace)
{
    // line 0 with a pending line feed: the first character is on line 1
    m_line = 0;
    m_column = 0;
    m_newlinePending = 1;
    m_tabWidth = 4;
    m_position = nullptr;
    m_error = XHTML_ERR_NONE;
    m_end = 0;
    for (size_t i = 0; i < m_elements.GetCount(); i++)
        delete m_elements[i];
    m_elements.RemoveAll();
    m_keepWhitespace = keepWhitespace;
}

wchar_t XHtmlParser::Peek(int ahead) const
{
    const wchar_t* p = m_position;
    for (;;) {
        while (*p == L'\r')
            p++;
        if (!*p || ahead == 0)
            return *p;
        p++;
        ahead--;
    }
}

wchar_t XHtmlParser::Read()
{
    while (*m_position == L'\r')
        m_position++;
    const wchar_t c = *m_position;
    if (!c) {
        m_end = 1;
        return c;
    }
    m_position++;
    if (m_newlinePending) {
        m_line++;
        m_column = 0;
        m_newlinePending = 0;
    }
    if (c == L'\n')
        m_newlinePending = 1;
    else
        m_column += c == L'\t' ? m_tabWidth : 1;
    if (!Peek())
        m_end = 1;
    return c;
}

XHtmlParser::Mark XHtmlParser::Save() const
{
    return Mark{m_position, m_newlinePending, m_line, m_column, m_end};
}

void XHtmlParser::Restore(const Mark& mark)
{
    m_position = mark.position;
    m_newlinePending = mark.newlinePending;
    m_line = mark.line;
    m_column = mark.column;
    m_end = mark.end;
}

void XHtmlParser::DecodeEntities(CStringW& text)
{
    text.Replace(L"&amp;", L"&");
    text.Replace(L"&gt;", L">");
    text.Replace(L"&lt;", L"<");
    text.Replace(L"&quot;", L"\"");
    text.Replace(L"&apos;", L"'");
    text.Replace(L"&nbsp;", L" ");
}

XHtmlParser::Token XHtmlParser::NextToken(bool inTag, CStringW& text)
{
    text.Empty();
    if (!Peek()) {
        m_error = XHTML_ERR_UNEXPECTED_END;
        m_end = 1;
        return TOKEN_END;
    }
    bool skipped = false;
    while (IsSpace(Peek())) {
        Read();
        skipped = true;
    }
    // whitespace between two tags (or before the end) survives as one blank
    if (skipped && (m_end || Peek() == L'<')) {
        text = L" ";
        return TOKEN_TEXT;
    }

    const wchar_t c = Read();
    if (!c)
        return TOKEN_END;
    if (c == L'<') {
        if (!inTag && Peek() == L'!') {
            const Mark afterLt = Save();
            Read();
            if (Peek() == L'-' && Peek(1) == L'-') {
                Read();
                Read();
                for (;;) {
                    if (!Peek()) {
                        m_error = XHTML_ERR_COMMENT_NOT_CLOSED;
                        m_end = 1;
                        return TOKEN_END;
                    }
                    if (Read() == L'-' && Peek() == L'-' && Peek(1) == L'>') {
                        Read();
                        Read();
                        return TOKEN_COMMENT;
                    }
                }
            }
            Restore(afterLt); // "<!" without "--" is a plain "<"
        }
        text = L"<";
        return TOKEN_LT;
    }
    if (c == L'>') {
        text = L">";
        return TOKEN_GT;
    }

    if (inTag) {
        switch (c) {
        case L'?':
            text = L"?";
            return TOKEN_QUESTION;
        case L'/':
            text = L"/";
            return TOKEN_SLASH;
        case L'=':
            text = L"=";
            return TOKEN_EQUAL;
        case L'"':
        case L'\'':
            for (;;) {
                const wchar_t next = Peek();
                if (next == c) {
                    Read();
                    const wchar_t after = Peek();
                    if (after && !IsSpace(after) && after != L'>' && after != L'/' &&
                        after != L'?')
                        m_error = XHTML_ERR_BLANK_AFTER_VALUE;
                    break;
                }
                if (!next || next == L'<' || next == L'>') {
                    m_error = XHTML_ERR_VALUE_BROKEN;
                    break;
                }
                text += Read();
            }
            if (text.Find(L'&') >= 0)
                DecodeEntities(text);
            return TOKEN_VALUE;
        default:
            text += c;
            for (;;) {
                const wchar_t next = Peek();
                if (!next || next == L'<' || next == L'=' || next == L'>' || next == L'/' ||
                    IsSpace(next))
                    break;
                text += Read();
            }
            return TOKEN_NAME;
        }
    }

    // a text up to the next "<" or the end
    if (skipped)
        text = L" ";
    text += c;
    while (Peek() && Peek() != L'<') {
        const wchar_t next = Read();
        if (!IsSpace(next)) {
            text += next;
            continue;
        }
        text += L' ';
        if (!m_keepWhitespace) {
            while (IsSpace(Peek()))
                Read();
        }
    }
    if (text.Find(L'&') >= 0)
        DecodeEntities(text);
    return TOKEN_TEXT;
}

XHtmlParser::TagResult XHtmlParser::ReadTag(XHtmlElement* node)
{
    node->type = 1;
    CStringW text;
    Token token = NextToken(true, text);
    if (token == TOKEN_SLASH) {
        if (NextToken(true, text) != TOKEN_NAME) {
            m_error = XHTML_ERR_END_TAG_NAME;
            return TAG_ABANDONED;
        }
        node->name = text;
        if (NextToken(true, text) != TOKEN_GT) {
            m_error = XHTML_ERR_GT_EXPECTED;
            return TAG_ABANDONED;
        }
        return TAG_END;
    }

    bool named = false;
    for (;;) {
        bool readNext = true;
        switch (token) {
        case TOKEN_END:
            return TAG_ABANDONED;
        case TOKEN_GT:
            return TAG_OPEN;
        case TOKEN_NAME: {
            if (!named) {
                node->name = text;
                named = true;
                break;
            }
            XHtmlAttribute attribute;
            attribute.name = text;
            if (NextToken(true, text) != TOKEN_EQUAL) {
                m_error = XHTML_ERR_EQUAL_EXPECTED;
                return TAG_ABANDONED;
            }
            token = NextToken(true, text);
            if (token != TOKEN_VALUE && token != TOKEN_NAME) {
                m_error = XHTML_ERR_VALUE_EXPECTED;
                readNext = false; // the tag goes on with this token
                break;
            }
            if (node->FindAttribute(attribute.name))
                m_error = XHTML_ERR_DUPLICATE_ATTRIBUTE;
            attribute.value = text;
            node->attributes.Add(attribute);
            break;
        }
        case TOKEN_SLASH:
            token = NextToken(true, text);
            if (token == TOKEN_GT)
                return TAG_CLOSED;
            m_error = XHTML_ERR_GT_EXPECTED;
            readNext = false;
            break;
        case TOKEN_QUESTION:
            // a processing instruction: skipped up to "?>"
            for (;;) {
                token = NextToken(true, text);
                while (token == TOKEN_QUESTION) {
                    token = NextToken(true, text);
                    if (token == TOKEN_GT)
                        return TAG_INSTRUCTION;
                    m_error = XHTML_ERR_GT_EXPECTED;
                }
                if (token == TOKEN_GT || token == TOKEN_END) {
                    m_error = XHTML_ERR_PI_NOT_CLOSED;
                    return TAG_ABANDONED;
                }
            }
        default:
            m_error = XHTML_ERR_WRONG_TOKEN;
            break;
        }
        if (readNext)
            token = NextToken(true, text);
    }
}

int XHtmlParser::ParseElement(XHtmlElement* node)
{
    node->line = m_line;
    node->column = m_column;
    for (;;) {
        CStringW text;
        const Token token = NextToken(false, text);
        if (token == TOKEN_COMMENT)
            continue;
        if (token == TOKEN_END)
            return 4;
        if (token != TOKEN_LT) {
            node->type = 0;
            node->name = text;
            return 1;
        }

        const Mark afterLt = Save();
        switch (ReadTag(node)) {
        case TAG_ABANDONED:
            Restore(afterLt);
            node->type = 0;
            node->name = L"<";
            node->attributes.RemoveAll();
            return 1;
        case TAG_END:
            return 2;
        case TAG_INSTRUCTION:
            node->attributes.RemoveAll();
            node->name.Empty();
            continue;
        case TAG_CLOSED:
            return 3;
        case TAG_OPEN:
            break;
        }
        if (node->name.CompareNoCase(L"br") == 0)
            return 3;

        for (;;) {
            XHtmlElement* child = new XHtmlElement();
            const int result = ParseElement(child);
            if (result == 2 || result == 4) {
                if (result == 2 && child->name.CompareNoCase(node->name) != 0)
                    m_error = XHTML_ERR_TAG_MISMATCH; // closed all the same
                delete child;
                return 0;
            }
            node->children.Add(child);
        }
    }
}

int XHtmlParser::Parse(const wchar_t* text)
{
    if (!text || !*text)
        return 0;
    m_position = text;
    int appended = 0;
    while (!m_end) {
        XHtmlElement* node = new XHtmlElement();
        if (ParseElement(node) == 4) {
            delete node;
            break;
        }
        m_elements.Add(node);
        appended = 1;
    }
    m_position = nullptr;
    return appended;
}
