#pragma once
// A small XML reader: elements with attributes, text, CDATA sections, processing
// instructions, comments and the five predefined entity references. No DOCTYPE,
// no namespaces, no numeric character references. The skin toolkit parses its
// files with it and shows a failed parse with the error code, line and column.
//
// Not thread-safe: one thread parses one document; a finished tree may be read
// from any thread as long as nobody parses into it again.
#include <stddef.h>
#include "atl/XAtl.h"
#include "foundation/XStringPair.h"

// Error codes of the reader. The skin toolkit holds their display texts.
enum XXML_ERR
{
    XXML_ERR_NONE = 0,
    XXML_ERR_GENERAL = 1,           // not raised by the reader
    XXML_ERR_CANT_OPEN_FILE = 2,    // for callers that read the file
    XXML_ERR_NO_MEMORY = 3,         // the copy of the data cannot be allocated
    XXML_ERR_CANT_READ_FILE = 4,    // for callers that read the file
    XXML_ERR_CODEPAGE = 5,          // 8-bit text could not be converted to UTF-16
    XXML_ERR_TAG_NOT_CLOSED = 256,  // the text ends inside a tag
    XXML_ERR_PI_END_EXPECTED = 257, // not raised by the reader
    XXML_ERR_UNEXPECTED_END = 258,  // a token is needed at the end of the text
    XXML_ERR_END_TAG_MISSING = 259, // '>' missing after an end tag's name or a '/'
    XXML_ERR_WRONG_TOKEN = 260,     // inside a tag: not a name, '/' or '>'
    XXML_ERR_EQUAL_EXPECTED = 261,  // attribute name not followed by '='
    XXML_ERR_VALUE_EXPECTED = 262,  // '=' not followed by a quoted value
    XXML_ERR_DUPLICATE_ATTRIBUTE = 263,
    XXML_ERR_TOKENS_AFTER_ROOT = 264,
    XXML_ERR_TAG_MISMATCH = 265,       // end tag names another element
    XXML_ERR_NON_TAG_AT_ROOT = 266,    // the first node is not an element
    XXML_ERR_END_TAG_NAME = 267,       // "</" without a name
    XXML_ERR_SPACE_EXPECTED = 268,     // after an attribute value
    XXML_ERR_COMMENT_NOT_CLOSED = 269, // comment or CDATA section
    XXML_ERR_RESERVED = 270,           // not raised by the reader
    XXML_ERR_BAD_DECLARATION = 271,    // "<!" not followed by "--" or "[CDATA["
    XXML_ERR_PI_NOT_CLOSED = 272,
    XXML_ERR_UNKNOWN_TOKEN = 513, // not reachable
    XXML_ERR_TOKEN_PARSE = 514,   // quoted value not closed before '<' or the end
    XXML_ERR_TOO_DEEP = 515,      // elements nested deeper than XXML_MAX_DEPTH
};

// Deepest element depth the reader accepts (the root element is at depth 0);
// deeper documents fail with XXML_ERR_TOO_DEEP instead of exhausting the stack.
const int XXML_MAX_DEPTH = 256;

enum XXmlNodeType
{
    XXML_NODE_NONE = 0,
    XXML_NODE_ELEMENT = 1,
    XXML_NODE_CDATA = 2,
    XXML_NODE_PI = 3, // processing instruction
    XXML_NODE_TEXT = 4,
};

class XXmlNode
{
public:
    XXmlNode();
    virtual ~XXmlNode(); // deletes the children
    XXmlNode(const XXmlNode&) = delete;
    XXmlNode& operator=(const XXmlNode&) = delete;

    // Type 0, empty name and text, attributes and children removed, line and column 0.
    void Clear();

    // Appends a copy of the pair; XXML_ERR_DUPLICATE_ATTRIBUTE when an attribute of
    // exactly that name exists (nothing added), else 0.
    int AddAttribute(const XStringPair& attribute);
    // The attribute whose name equals name exactly, or null.
    const XStringPair* FindAttribute(const wchar_t* name) const;
    // true with the value copied out when the attribute exists; false, out untouched.
    bool GetAttribute(const wchar_t* name, CStringW& value) const;
    // The tag name of an element; empty for every other type.
    CStringW GetName() const;
    // The first child element whose name equals name exactly, or null.
    XXmlNode* FindChild(const wchar_t* name) const;

    int GetType() const { return m_nType; }
    // Element: tag name; text: the text; CDATA: its content; processing
    // instruction: its target.
    const CStringW& GetRawName() const { return m_sName; }
    // The content of a processing instruction.
    const CStringW& GetText() const { return m_sText; }
    int GetLine() const { return m_nLine; }
    int GetColumn() const { return m_nColumn; }
    int GetAttributeCount() const { return (int)m_attributes.GetCount(); }
    const XStringPair& GetAttributeAt(int index) const { return *m_attributes[index]; }
    int GetChildCount() const { return (int)m_children.GetCount(); }
    XXmlNode* GetChild(int index) const { return m_children[index]; }

protected:
    friend class XXml;
    int m_nType;
    CStringW m_sName;
    CStringW m_sText;
    CAtlArray<XStringPair*> m_attributes; // owned, document order
    CAtlArray<XXmlNode*> m_children;      // owned, document order
    int m_nLine;
    int m_nColumn;
};

// A parsed document. The object itself is the root element.
class XXml : public XXmlNode
{
public:
    XXml();
    ~XXml() override;

    // Copies the bytes, detects the encoding (UTF-16LE with FF FE, UTF-8 with
    // EF BB BF or an "<?xml" declaration naming UTF-8, else the ANSI code page)
    // and parses them. true on success; on failure the error code, line and
    // column say where parsing stopped.
    bool Parse(const void* data, size_t length);
    // Parses a UTF-16 text that stays owned by the caller. true on success.
    bool ParseText(const wchar_t* text);

    int GetErrorCode() const { return m_nError; }
    // Where the reader stood when parsing ended (1-based; a tab counts 4 columns).
    int GetErrorLine() const { return m_nReadLine; }
    int GetErrorColumn() const { return m_nReadColumn; }

private:
    enum TokenType
    {
        TOKEN_END,
        TOKEN_TAG_OPEN,
        TOKEN_TAG_CLOSE,
        TOKEN_SLASH,
        TOKEN_EQUAL,
        TOKEN_NAME,
        TOKEN_VALUE,
        TOKEN_TEXT,
        TOKEN_COMMENT,
        TOKEN_CDATA,
        TOKEN_PI,
    };
    struct Token
    {
        TokenType type = TOKEN_END;
        CStringW sText;  // name, value, text, CDATA content, PI target
        CStringW sExtra; // PI content
    };
    struct Position
    {
        const wchar_t* pCursor;
        bool bNewLine;
        int nLine;
        int nColumn;
    };

    void ResetReader(const wchar_t* text);
    [[noreturn]] void Fail(XXML_ERR code);
    wchar_t Peek();
    wchar_t Next();
    bool Match(const wchar_t* literal);
    void SkipWhite();
    Position SavePosition() const;
    void RestorePosition(const Position& pos);
    void GetToken(bool tagMode, Token& token);
    void ReadDelimited(const wchar_t* terminator, XXML_ERR errorAtEnd, CStringW& out);
    bool ParseDocument();
    bool ParseNode(XXmlNode& node, int depth);
    bool ParseTag(XXmlNode& node, int depth);
    void MarkNode(XXmlNode& node) const;

    int m_nReadLine;
    int m_nReadColumn;
    bool m_bNewLine;
    const wchar_t* m_pCursor;
    int m_nError;
    unsigned char* m_pData; // owned copy of the bytes given to Parse
    bool m_bAtEnd;
    Position m_saved;
};
