#include "foundation/XCommandLine.h"

namespace {

bool IsBlank(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// One argument starting at p (after the blanks before it). Sets begin/length of its
// text and returns where scanning goes on, or null for an unclosed quote.
const wchar_t* ScanArgument(const wchar_t* p, const wchar_t*& begin, int& length)
{
    if (*p == L'"') {
        begin = ++p;
        while (*p && *p != L'"')
            ++p;
        if (!*p)
            return nullptr;
        length = static_cast<int>(p - begin);
        return p + 1;
    }
    begin = p;
    while (*p && !IsBlank(*p))
        ++p;
    length = static_cast<int>(p - begin);
    return p;
}

// Calls emit(begin, length) for each argument; false for an unclosed quote.
template <typename Emit> bool Scan(const wchar_t* text, Emit emit)
{
    if (!text || !*text)
        return true;
    const wchar_t* p = SkipBlanks(text);
    if (!*p) {
        emit(p, 0); // only white space: one empty argument
        return true;
    }
    while (*p) {
        const wchar_t* begin = nullptr;
        int length = 0;
        p = ScanArgument(p, begin, length);
        if (!p)
            return false;
        emit(begin, length);
        p = SkipBlanks(p);
    }
    return true;
}

} // namespace

int ParseCommandLine(const wchar_t* text, CAtlArray<CStringW>& args)
{
    // first pass: validate and count, so that a bad text leaves nothing behind
    size_t count = 0;
    if (!Scan(text, [&count](const wchar_t*, int) { ++count; })) {
        args.RemoveAll();
        return -1;
    }
    args.RemoveAll();
    if (!args.SetCount(count))
        AtlThrow(E_OUTOFMEMORY);
    size_t i = 0;
    Scan(text,
         [&args, &i](const wchar_t* begin, int length) { args[i++].SetString(begin, length); });
    return static_cast<int>(count);
}

int SplitCommandLine(const wchar_t* text, CAtlArray<CStringW>& args)
{
    args.RemoveAll();
    return ParseCommandLine(text, args);
}
