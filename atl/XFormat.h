// Wide printf-style formatting with the meaning the Windows run-time library gives to
// wide formats (mingw's own wide printf family reads "%s" as a narrow string, so the
// project formats through these functions only, mostly via CStringW::Format).
//
//   %s %ls %ws    wide string          %S %hs        narrow string (ANSI code page)
//   %c %lc %wc    wide character       %C %hc        narrow character
//   %d %i         signed integer       %u %o %x %X   unsigned integer
//   %e %E %f %F %g %G %a %A  floating point      %p  pointer (upper-case hex, full width)
//   %%            a percent sign
// Flags - + space # 0, width and precision (also *), size prefixes hh h l ll L w j z t
// I (pointer-sized) I32 I64; "l" is 32 bits as on Windows. A null string pointer prints
// "(null)"; the precision of a string limits how far it is read.
// %n is refused, as is any unknown or incomplete conversion: the result is then -1 and
// the output text empty (XFormatV) or unchanged (XAppendFormatV).
#pragma once

#include "atl/XString.h"

#include <cstdarg>

namespace ATL {

// Replaces out with the formatted text; returns its length, or -1 for a refused format.
// The arguments may point into out itself.
int XFormatV(CStringW& out, const wchar_t* fmt, va_list args);

// Appends the formatted text to out; returns the number of characters appended, or -1.
int XAppendFormatV(CStringW& out, const wchar_t* fmt, va_list args);

} // namespace ATL
