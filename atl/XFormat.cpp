#include "atl/XFormat.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace ATL {

namespace {

enum class SizeMod
{
    None,
    Char,     // hh
    Short,    // h
    Long,     // l, w
    LongLong, // ll
    LongDbl,  // L
    Int32,    // I32
    Int64,    // I64, j
    Ptr,      // I, z, t
};

struct Conversion
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1; // -1: none
    SizeMod size = SizeMod::None;
    wchar_t type = 0;
};

// Width and precision beyond this are refused rather than attempted.
const int kMaxField = 0x1000000;

void Pad(CStringW& out, wchar_t ch, int count)
{
    for (; count > 0; --count)
        out.AppendChar(ch);
}

// Appends body padded to the field width; zero padding goes between prefix and body.
void EmitField(CStringW& out, const Conversion& s, const wchar_t* prefix, int nPrefix,
               const wchar_t* body, int nBody, bool zeroPad)
{
    int pad = s.width - nPrefix - nBody;
    if (!s.left && !zeroPad)
        Pad(out, L' ', pad);
    out.Append(prefix, nPrefix);
    if (!s.left && zeroPad)
        Pad(out, L'0', pad);
    out.Append(body, nBody);
    if (s.left)
        Pad(out, L' ', pad);
}

long long FetchSigned(const Conversion& s, va_list& ap)
{
    switch (s.size) {
    case SizeMod::Char:
        return static_cast<signed char>(va_arg(ap, int));
    case SizeMod::Short:
        return static_cast<short>(va_arg(ap, int));
    case SizeMod::LongLong:
    case SizeMod::Int64:
        return va_arg(ap, long long);
    case SizeMod::Ptr:
        return va_arg(ap, INT_PTR);
    default:
        return va_arg(ap, int);
    }
}

unsigned long long FetchUnsigned(const Conversion& s, va_list& ap)
{
    switch (s.size) {
    case SizeMod::Char:
        return static_cast<unsigned char>(va_arg(ap, unsigned int));
    case SizeMod::Short:
        return static_cast<unsigned short>(va_arg(ap, unsigned int));
    case SizeMod::LongLong:
    case SizeMod::Int64:
        return va_arg(ap, unsigned long long);
    case SizeMod::Ptr:
        return va_arg(ap, UINT_PTR);
    default:
        return va_arg(ap, unsigned int);
    }
}

void EmitInteger(CStringW& out, Conversion s, va_list& ap)
{
    bool negative = false;
    unsigned long long v;
    unsigned base = 10;
    bool upper = false;
    switch (s.type) {
    case L'd':
    case L'i': {
        long long sv = FetchSigned(s, ap);
        negative = sv < 0;
        v = negative ? 0ULL - static_cast<unsigned long long>(sv)
                     : static_cast<unsigned long long>(sv);
        break;
    }
    case L'p':
        v = reinterpret_cast<UINT_PTR>(va_arg(ap, void*));
        base = 16;
        upper = true;
        s.precision = 2 * static_cast<int>(sizeof(void*));
        s.alt = false;
        break;
    default:
        v = FetchUnsigned(s, ap);
        base = s.type == L'o' ? 8 : s.type == L'u' ? 10 : 16;
        upper = s.type == L'X';
        break;
    }

    wchar_t digits[32];
    int nDigits = 0;
    const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    for (unsigned long long t = v; t != 0; t /= base)
        digits[nDigits++] = set[t % base];

    wchar_t prefix[3];
    int nPrefix = 0;
    if (s.type == L'd' || s.type == L'i') {
        if (negative)
            prefix[nPrefix++] = L'-';
        else if (s.plus)
            prefix[nPrefix++] = L'+';
        else if (s.space)
            prefix[nPrefix++] = L' ';
    } else if (s.alt && base == 16 && v != 0) {
        prefix[nPrefix++] = L'0';
        prefix[nPrefix++] = upper ? L'X' : L'x';
    }

    int minDigits = s.precision < 0 ? 1 : s.precision;
    if (s.alt && base == 8 && minDigits <= nDigits)
        minDigits = nDigits + 1; // "#o" always starts with a 0
    int nZeros = minDigits > nDigits ? minDigits - nDigits : 0;

    CStringW body;
    Pad(body, L'0', nZeros);
    for (int i = nDigits - 1; i >= 0; --i)
        body.AppendChar(digits[i]);
    EmitField(out, s, prefix, nPrefix, body.GetString(), body.GetLength(),
              s.zero && s.precision < 0);
}

bool IsWideString(const Conversion& s)
{
    // in a wide format the plain %s / %c are wide and %S / %C narrow; h forces narrow,
    // l and w force wide
    if (s.size == SizeMod::Short || s.size == SizeMod::Char)
        return false;
    if (s.size == SizeMod::Long)
        return true;
    return s.type == L's' || s.type == L'c';
}

void EmitString(CStringW& out, const Conversion& s, va_list& ap)
{
    CStringW text;
    if (IsWideString(s)) {
        const wchar_t* p = va_arg(ap, const wchar_t*);
        if (!p)
            p = L"(null)";
        size_t n = s.precision < 0 ? wcslen(p) : wcsnlen(p, static_cast<size_t>(s.precision));
        if (n > static_cast<size_t>(0x3FFFFFF0))
            AtlThrow(E_OUTOFMEMORY);
        text.SetString(p, static_cast<int>(n));
    } else {
        const char* p = va_arg(ap, const char*);
        if (!p)
            p = "(null)";
        size_t n = s.precision < 0 ? strlen(p) : strnlen(p, static_cast<size_t>(s.precision));
        if (n > static_cast<size_t>(0x3FFFFFF0))
            AtlThrow(E_OUTOFMEMORY);
        text = CStringW(p, static_cast<int>(n));
    }
    EmitField(out, s, nullptr, 0, text.GetString(), text.GetLength(), s.zero);
}

void EmitChar(CStringW& out, const Conversion& s, va_list& ap)
{
    int value = va_arg(ap, int);
    wchar_t ch;
    if (IsWideString(s)) {
        ch = static_cast<wchar_t>(value);
    } else {
        char narrow = static_cast<char>(value);
        ch = 0;
        if (narrow != 0 && MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &ch, 1) != 1)
            ch = L'?';
    }
    EmitField(out, s, nullptr, 0, &ch, 1, s.zero);
}

void EmitFloat(CStringW& out, const Conversion& s, va_list& ap)
{
    // The digits come from mingw's C99 printf (two-digit exponents, as the current
    // Windows run-time prints them); only ASCII comes back.
    char narrowFormat[48];
    int n = 0;
    narrowFormat[n++] = '%';
    if (s.left)
        narrowFormat[n++] = '-';
    if (s.plus)
        narrowFormat[n++] = '+';
    if (s.space)
        narrowFormat[n++] = ' ';
    if (s.alt)
        narrowFormat[n++] = '#';
    if (s.zero)
        narrowFormat[n++] = '0';
    if (s.width > 0)
        n += snprintf(narrowFormat + n, sizeof(narrowFormat) - static_cast<size_t>(n), "%d",
                      s.width);
    if (s.precision >= 0)
        n += snprintf(narrowFormat + n, sizeof(narrowFormat) - static_cast<size_t>(n), ".%d",
                      s.precision);
    narrowFormat[n++] = 'L';
    narrowFormat[n++] = static_cast<char>(s.type);
    narrowFormat[n] = 0;

    long double value = s.size == SizeMod::LongDbl ? va_arg(ap, long double)
                                                   : static_cast<long double>(va_arg(ap, double));
    char small[128];
    int len = __mingw_snprintf(small, sizeof(small), narrowFormat, value);
    if (len < 0)
        return;
    if (static_cast<size_t>(len) < sizeof(small)) {
        out += CStringW(small, len);
        return;
    }
    char* big = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
    if (!big)
        AtlThrow(E_OUTOFMEMORY);
    __mingw_snprintf(big, static_cast<size_t>(len) + 1, narrowFormat, value);
    try {
        out += CStringW(big, len);
    } catch (...) {
        free(big);
        throw;
    }
    free(big);
}

bool ReadNumber(const wchar_t*& p, int& value)
{
    value = 0;
    while (*p >= L'0' && *p <= L'9') {
        value = value * 10 + (*p - L'0');
        if (value > kMaxField)
            return false;
        ++p;
    }
    return true;
}

// Formats into out (appending); false for a refused format.
bool FormatInto(CStringW& out, const wchar_t* fmt, va_list& ap)
{
    if (!fmt)
        return false;
    const wchar_t* p = fmt;
    while (*p) {
        if (*p != L'%') {
            const wchar_t* run = p;
            while (*p && *p != L'%')
                ++p;
            out.Append(run, static_cast<int>(p - run));
            continue;
        }
        ++p;
        if (*p == L'%') {
            out.AppendChar(L'%');
            ++p;
            continue;
        }
        Conversion s;
        for (;; ++p) {
            if (*p == L'-')
                s.left = true;
            else if (*p == L'+')
                s.plus = true;
            else if (*p == L' ')
                s.space = true;
            else if (*p == L'#')
                s.alt = true;
            else if (*p == L'0')
                s.zero = true;
            else
                break;
        }
        if (*p == L'*') {
            ++p;
            int w = va_arg(ap, int);
            if (w < 0) {
                s.left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            if (w > kMaxField)
                return false;
            s.width = w;
        } else if (!ReadNumber(p, s.width)) {
            return false;
        }
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                ++p;
                int prec = va_arg(ap, int);
                if (prec > kMaxField)
                    return false;
                s.precision = prec < 0 ? -1 : prec;
            } else if (!ReadNumber(p, s.precision)) {
                return false;
            }
        }
        switch (*p) {
        case L'h':
            ++p;
            s.size = SizeMod::Short;
            if (*p == L'h') {
                ++p;
                s.size = SizeMod::Char;
            }
            break;
        case L'l':
            ++p;
            s.size = SizeMod::Long;
            if (*p == L'l') {
                ++p;
                s.size = SizeMod::LongLong;
            }
            break;
        case L'w':
            ++p;
            s.size = SizeMod::Long;
            break;
        case L'L':
            ++p;
            s.size = SizeMod::LongDbl;
            break;
        case L'j':
            ++p;
            s.size = SizeMod::Int64;
            break;
        case L'z':
        case L't':
            ++p;
            s.size = SizeMod::Ptr;
            break;
        case L'I':
            ++p;
            if (p[0] == L'6' && p[1] == L'4') {
                p += 2;
                s.size = SizeMod::Int64;
            } else if (p[0] == L'3' && p[1] == L'2') {
                p += 2;
                s.size = SizeMod::Int32;
            } else {
                s.size = SizeMod::Ptr;
            }
            break;
        default:
            break;
        }
        s.type = *p;
        if (!s.type)
            return false; // the format ends inside a conversion
        ++p;
        switch (s.type) {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X':
            if (s.size == SizeMod::LongDbl)
                return false;
            EmitInteger(out, s, ap);
            break;
        case L'p':
            EmitInteger(out, s, ap);
            break;
        case L's':
        case L'S':
            EmitString(out, s, ap);
            break;
        case L'c':
        case L'C':
            EmitChar(out, s, ap);
            break;
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            EmitFloat(out, s, ap);
            break;
        default:
            // %n (writing through a pointer) and everything unknown
            return false;
        }
    }
    return true;
}

} // namespace

int XFormatV(CStringW& out, const wchar_t* fmt, va_list args)
{
    CStringW text; // the arguments may point into out
    va_list ap;
    va_copy(ap, args);
    bool ok = FormatInto(text, fmt, ap);
    va_end(ap);
    if (!ok) {
        out.Empty();
        return -1;
    }
    out = text;
    return out.GetLength();
}

int XAppendFormatV(CStringW& out, const wchar_t* fmt, va_list args)
{
    CStringW text;
    va_list ap;
    va_copy(ap, args);
    bool ok = FormatInto(text, fmt, ap);
    va_end(ap);
    if (!ok)
        return -1;
    out += text;
    return text.GetLength();
}

} // namespace ATL
