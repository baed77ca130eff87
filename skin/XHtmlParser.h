// XHtmlParser: the forgiving reader of the small HTML-like markup of skin texts, the
// information panel and the about box. It turns a text into a tree of XHtmlElement nodes;
// errors are recorded (the last one wins) and reading goes on, so every text gives a tree
// and nothing is thrown out of it. A tag that cannot be read stays as the text "<".
//
// The parser reads the caller's text in place: it must live during Parse. One thread at a
// time (the user-interface thread).
#pragma once

#include "atl/XAtl.h"

// The errors the parser records.
enum XHTML_ERR
{
    XHTML_ERR_NONE = 0,
    XHTML_ERR_PI_NOT_CLOSED = 257,      // "<?" not closed by "?>" before ">" or the end
    XHTML_ERR_UNEXPECTED_END = 258,     // a token was asked for at the end (an element open)
    XHTML_ERR_GT_EXPECTED = 259,        // "/" or "?" in a tag not followed by ">"
    XHTML_ERR_WRONG_TOKEN = 260,        // an unexpected token in a tag
    XHTML_ERR_EQUAL_EXPECTED = 261,     // an attribute name not followed by "=" (tag abandoned)
    XHTML_ERR_VALUE_EXPECTED = 262,     // an attribute without a value
    XHTML_ERR_DUPLICATE_ATTRIBUTE = 263,
    XHTML_ERR_TAG_MISMATCH = 265,       // an end tag that does not close the open element
    XHTML_ERR_END_TAG_NAME = 267,       // "</" not followed by a name
    XHTML_ERR_BLANK_AFTER_VALUE = 268,  // a quoted value followed by another character
    XHTML_ERR_COMMENT_NOT_CLOSED = 269, // a comment not closed by "-->"
    XHTML_ERR_WHITESPACE = 513,
    XHTML_ERR_VALUE_BROKEN = 514, // "<", ">" or the end inside a quoted value
};

struct XHtmlAttribute
{
    CStringW name;
    CStringW value;
};

// One node: an element (type 1) with its attributes and children, or a text (type 0).
class XHtmlElement
{
public:
    XHtmlElement() : type(0), line(0), column(0) {}
    ~XHtmlElement();
    XHtmlElement(const XHtmlElement&) = delete;
    XHtmlElement& operator=(const XHtmlElement&) = delete;

    // The first attribute of that name, case ignored; null when there is none.
    const XHtmlAttribute* FindAttribute(const wchar_t* attributeName) const;
    // 1 and its value, or 0.
    int GetAttribute(const wchar_t* attributeName, CStringW& value) const;

    int type;                              // 0 text, 1 element
    CStringW name;                         // the tag name as written, or the text
    CAtlArray<XHtmlAttribute> attributes;  // in source order; a repeated name stays twice
    CAtlArray<XHtmlElement*> children;     // owned, in source order
    int line;                              // where the node started
    int column;
};

class XHtmlParser
{
public:
    XHtmlParser();
    ~XHtmlParser() { Reset(0); }
    XHtmlParser(const XHtmlParser&) = delete;
    XHtmlParser& operator=(const XHtmlParser&) = delete;

    // Frees the nodes and starts over (line 1 at the first character, no error); with
    // keepWhitespace each whitespace character of a text becomes a blank instead of each
    // run of them.
    void Reset(int keepWhitespace);
    // Appends the nodes of the text to the top-level list (the owner resets first): text
    // nodes, elements, and end tags that close nothing (as childless elements). 1 when a
    // node was appended; 0 for a null or empty text or when nothing could be read.
    int Parse(const wchar_t* text);

    int GetError() const { return m_error; }
    const CAtlArray<XHtmlElement*>& GetElements() const { return m_elements; }

    // "&amp;", "&gt;", "&lt;", "&quot;", "&apos;", "&nbsp;" replaced in this order, each
    // over the whole text (so "&amp;lt;" ends as "<"; "&nbsp;" is a plain blank).
    static void DecodeEntities(CStringW& text);

private:
    enum Token
    {
        TOKEN_ERROR = 0,
        TOKEN_LT = 1,
        TOKEN_GT = 2,
        TOKEN_QUESTION = 3,
        TOKEN_EQUAL = 4,
        TOKEN_SLASH = 5,
        TOKEN_NAME = 6,
        TOKEN_VALUE = 7,
        TOKEN_TEXT = 8,
        TOKEN_COMMENT = 9,
        TOKEN_END = 10,
    };
    enum TagResult
    {
        TAG_ABANDONED,
        TAG_END,         // "</name>"
        TAG_INSTRUCTION, // "<? ... ?>", skipped
        TAG_CLOSED,      // "<name ... />"
        TAG_OPEN,        // "<name ...>"
    };
    struct Mark
    {
        const wchar_t* position;
        int newlinePending;
        int line;
        int column;
        int end;
    };

    wchar_t Peek(int ahead = 0) const;
    wchar_t Read();
    Mark Save() const;
    void Restore(const Mark& mark);
    Token NextToken(bool inTag, CStringW& text);
    // 0 element with children, 1 text, 2 end tag, 3 element without children, 4 end.
    int ParseElement(XHtmlElement* node);
    TagResult ReadTag(XHtmlElement* node);

    int m_line;
    int m_column;
    int m_newlinePending;
    int m_tabWidth;
    const wchar_t* m_position;
    int m_error;
    int m_end;
    CAtlArray<XHtmlElement*> m_elements;
    int m_keepWhitespace;
};
