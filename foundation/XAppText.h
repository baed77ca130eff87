// Small text helpers of the viewer: a language text with a parameter, the blank-text
// test of EXIF values and XML escaping of texts shown as markup.
#pragma once

#include "atl/XAtl.h"

// The language text of the key in section "TEXT" with every "${str1}" replaced by the
// parameter (a null parameter counts as empty). Any thread that may read the language.
CStringW GetTextWithParam(const wchar_t* pszKey, const wchar_t* pszParam);

// true for a null text, the empty text and a text of blanks (' ') only.
bool IsBlankString(const char* psz);

// A copy with "&", ">", "<", '"' and "'" replaced by "&amp;", "&gt;", "&lt;", "&quot;"
// and "&apos;" (the ampersand first, so that no entity is escaped twice).
CStringW EscapeXml(const wchar_t* pszText);
