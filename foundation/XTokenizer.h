// XTokenizer: walks the words of a text, cutting an owned copy of it in place.
//
// SetText copies the text and sets the separator to ' '; each GetNext returns the next
// token (a pointer into the copy, valid until the next SetText or the destruction) or
// null when none is left. A run of separators counts as one; a text that begins with a
// separator gives an empty first token; a separator at the end gives no empty last token.
// One object belongs to one thread at a time.
#pragma once

#include <cstddef>

class XTokenizer
{
public:
    XTokenizer() = default;
    XTokenizer(const XTokenizer&) = delete;
    XTokenizer& operator=(const XTokenizer&) = delete;
    ~XTokenizer();

    // A copy that cannot be made (or a null text) leaves the tokenizer empty.
    void SetText(const wchar_t* text);
    wchar_t* GetNext();

    // From position, finds the next separator, overwrites it and every separator right
    // after it with NUL and returns the start of the following token; null when there
    // is no separator or the text ends after the separators.
    static wchar_t* CutToken(wchar_t* position, const XTokenizer& tokenizer);
    static wchar_t* CutToken(wchar_t* position, wchar_t separator);

private:
    void Clear();

    wchar_t* m_text = nullptr;    // owned copy, cut in place
    wchar_t* m_current = nullptr; // null before the first GetNext
    wchar_t* m_next = nullptr;    // null when no token follows
    wchar_t m_separator = L' ';
};
