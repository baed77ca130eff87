#include "foundation/XTokenizer.h"

#include <cstdlib>
#include <cwchar>

XTokenizer::~XTokenizer()
{
    Clear();
}

void XTokenizer::Clear()
{
    free(m_text);
    m_text = nullptr;
    m_current = nullptr;
    m_next = nullptr;
}

void XTokenizer::SetText(const wchar_t* text)
{
    Clear();
    m_separator = L' ';
    if (!text)
        return;
    size_t n = wcslen(text);
    auto* copy = static_cast<wchar_t*>(malloc((n + 1) * sizeof(wchar_t)));
    if (!copy)
        return;
    wmemcpy(copy, text, n + 1);
    m_text = copy;
    m_next = CutToken(m_text, *this);
}

wchar_t* XTokenizer::GetNext()
{
    if (!m_text)
        return nullptr;
    if (!m_current) {
        m_current = m_text;
        return m_current;
    }
    if (!m_next)
        return nullptr;
    m_current = m_next;
    m_next = CutToken(m_next, *this);
    return m_current;
}

wchar_t* XTokenizer::CutToken(wchar_t* position, const XTokenizer& tokenizer)
{
    return CutToken(position, tokenizer.m_separator);
}

wchar_t* XTokenizer::CutToken(wchar_t* position, wchar_t separator)
{
    if (!position || separator == 0)
        return nullptr;
    wchar_t* p = wcschr(position, separator);
    if (!p)
        return nullptr;
    while (*p == separator)
        *p++ = 0;
    return *p ? p : nullptr;
}
