#include "foundation/XAppText.h"

#include "foundation/XLanguage.h"

CStringW GetTextWithParam(const wchar_t* pszKey, const wchar_t* pszParam)
{
    CStringW text = g_language.GetText(pszKey, L"TEXT");
    text.Replace(L"${str1}", pszParam ? pszParam : L"");
    return text;
}

bool IsBlankString(const char* psz)
{
    if (!psz)
        return true;
    for (; *psz; psz++) {
        if (*psz != ' ')
            return false;
    }
    return true;
}

CStringW EscapeXml(const wchar_t* pszText)
{
    CStringW text(pszText ? pszText : L"");
    text.Replace(L"&", L"&amp;");
    text.Replace(L">", L"&gt;");
    text.Replace(L"<", L"&lt;");
    text.Replace(L"\"", L"&quot;");
    text.Replace(L"'", L"&apos;");
    return text;
}
