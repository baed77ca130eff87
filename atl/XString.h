// CStringW: the reference-counted wide string of our ATL layer.
//
// One pointer wide (sizeof(CStringW) == sizeof(void*)): it points at the characters, which
// follow a small header with the reference count, the length and the allocated length.
// Copies share the characters until one of them is changed (copy on write); the count is
// changed with interlocked operations, so copies of one string may live on different
// threads as long as each CStringW object is used by one thread at a time.
//
// Lengths and indexes are ints, as in ATL. Out of memory raises CAtlException
// (E_OUTOFMEMORY); an index out of range in GetAt/SetAt/operator[] and a negative length
// raise E_INVALIDARG. A null character pointer is taken as an empty text.
#pragma once

#include "atl/XAtlBase.h"

#include <cstdarg>
#include <type_traits>

namespace ATL {

class CStringW;

// Turns an argument of a wide printf-style call into what the format reads from the
// variable argument list: a CStringW becomes its character pointer (so "%s" may be given
// a CStringW, as with ATL), everything else passes unchanged and must be a scalar
// (number, pointer, enum). Used by every variadic template of this layer; wrappers of
// other code (trace, message texts) should route their arguments through it too.
template <typename T> inline T XFormatArg(T value)
{
    static_assert(std::is_scalar<T>::value,
                  "only numbers, pointers, enums and CStringW can be formatted");
    return value;
}
inline const wchar_t* XFormatArg(const CStringW& s);

class CStringW
{
public:
    typedef wchar_t XCHAR;
    typedef wchar_t* PXSTR;
    typedef const wchar_t* PCXSTR;
    typedef char YCHAR;
    typedef const char* PCYSTR;

    CStringW() noexcept;
    CStringW(const CStringW& src) noexcept;
    CStringW(CStringW&& src) noexcept;
    // A text; a MAKEINTRESOURCE value loads that string resource of the program instead.
    CStringW(const wchar_t* psz);
    CStringW(const wchar_t* pch, int nLength);
    // Narrow texts are converted with the ANSI code page (CP_ACP).
    explicit CStringW(const char* psz);
    CStringW(const char* pch, int nLength);
    explicit CStringW(wchar_t ch, int nRepeat = 1);
    explicit CStringW(char ch, int nRepeat = 1);
    ~CStringW();

    CStringW& operator=(const CStringW& src) noexcept;
    CStringW& operator=(CStringW&& src) noexcept;
    CStringW& operator=(const wchar_t* psz);
    CStringW& operator=(const char* psz);
    CStringW& operator=(wchar_t ch);
    CStringW& operator=(char ch);

    CStringW& operator+=(const CStringW& str);
    CStringW& operator+=(const wchar_t* psz);
    CStringW& operator+=(const char* psz);
    CStringW& operator+=(wchar_t ch);
    CStringW& operator+=(char ch);

    // --- access ---
    int GetLength() const noexcept { return GetData()->nDataLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    const wchar_t* GetString() const noexcept { return m_pszData; }
    operator const wchar_t*() const noexcept { return m_pszData; }
    // Index 0..GetLength(); GetLength() reads the terminating NUL.
    wchar_t GetAt(int iChar) const;
    wchar_t operator[](int iChar) const { return GetAt(iChar); }
    // Index 0..GetLength()-1.
    void SetAt(int iChar, wchar_t ch);
    int GetAllocLength() const noexcept { return GetData()->nAllocLength; }

    // --- direct buffer access ---
    // The buffer holds at least nMinBufferLength characters plus a NUL and the current
    // text; after writing into it call ReleaseBuffer (the length up to the first NUL,
    // or the given length).
    wchar_t* GetBuffer();
    wchar_t* GetBuffer(int nMinBufferLength);
    wchar_t* GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    void Preallocate(int nLength);
    void FreeExtra();
    void Truncate(int nNewLength);

    // --- assignment and appending ---
    void SetString(const wchar_t* psz);
    void SetString(const wchar_t* pch, int nLength);
    void Append(const CStringW& str);
    void Append(const wchar_t* psz);
    void Append(const wchar_t* pch, int nLength);
    void AppendChar(wchar_t ch);
    bool LoadString(UINT nID);

    // --- comparison ---
    int Compare(const wchar_t* psz) const;       // wcscmp
    int CompareNoCase(const wchar_t* psz) const; // _wcsicmp (locale of the run-time)
    int Collate(const wchar_t* psz) const;       // wcscoll
    int CollateNoCase(const wchar_t* psz) const; // _wcsicoll

    // --- searching ---
    // Index of the first match at or after iStart, or -1.
    int Find(wchar_t ch, int iStart = 0) const;
    int Find(const wchar_t* pszSub, int iStart = 0) const;
    int FindOneOf(const wchar_t* pszCharSet) const;
    int ReverseFind(wchar_t ch) const;

    // --- extraction ---
    CStringW Mid(int iFirst) const;
    CStringW Mid(int iFirst, int nCount) const;
    CStringW Left(int nCount) const;
    CStringW Right(int nCount) const;
    CStringW SpanIncluding(const wchar_t* pszCharSet) const;
    CStringW SpanExcluding(const wchar_t* pszCharSet) const;
    // The next token at or after iStart delimited by any of pszTokens; iStart moves past
    // it, or becomes -1 (with an empty result) when no token is left.
    CStringW Tokenize(const wchar_t* pszTokens, int& iStart) const;

    // --- changing ---
    int Insert(int iIndex, wchar_t ch);
    int Insert(int iIndex, const wchar_t* psz);
    int Delete(int iIndex, int nCount = 1);
    int Remove(wchar_t chRemove);
    int Replace(wchar_t chOld, wchar_t chNew);
    int Replace(const wchar_t* pszOld, const wchar_t* pszNew);
    CStringW& Trim();
    CStringW& Trim(wchar_t chTarget);
    CStringW& Trim(const wchar_t* pszTargets);
    CStringW& TrimLeft();
    CStringW& TrimLeft(wchar_t chTarget);
    CStringW& TrimLeft(const wchar_t* pszTargets);
    CStringW& TrimRight();
    CStringW& TrimRight(wchar_t chTarget);
    CStringW& TrimRight(const wchar_t* pszTargets);
    CStringW& MakeLower();
    CStringW& MakeUpper();
    CStringW& MakeReverse();

    // --- formatting (wide printf formats with the Windows run-time meaning) ---
    template <typename... Args> void Format(const wchar_t* pszFormat, const Args&... args)
    {
        FormatImpl(pszFormat, XFormatArg(args)...);
    }
    template <typename... Args> void AppendFormat(const wchar_t* pszFormat, const Args&... args)
    {
        AppendFormatImpl(pszFormat, XFormatArg(args)...);
    }
    void FormatV(const wchar_t* pszFormat, va_list args);
    void AppendFormatV(const wchar_t* pszFormat, va_list args);

    friend CStringW operator+(const CStringW& str1, const CStringW& str2);
    friend CStringW operator+(const CStringW& str1, const wchar_t* psz2);
    friend CStringW operator+(const wchar_t* psz1, const CStringW& str2);
    friend CStringW operator+(const CStringW& str1, wchar_t ch2);
    friend CStringW operator+(wchar_t ch1, const CStringW& str2);

private:
    struct XStringData
    {
        volatile LONG nRefs;
        int nDataLength;
        int nAllocLength;
        wchar_t* chars() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
    };

    XStringData* GetData() const noexcept { return reinterpret_cast<XStringData*>(m_pszData) - 1; }
    static XStringData* NilData() noexcept;
    static bool IsNil(const XStringData* d) noexcept;
    static XStringData* Allocate(int nAllocLength);
    static void Release(XStringData* d) noexcept;
    void Attach(XStringData* d) noexcept;
    // A buffer of our own with room for nLength characters; keeps the text (cut to
    // nLength when longer). Grows geometrically when the string already owns a buffer.
    wchar_t* PrepareWrite(int nLength);
    void SetLength(int nLength);
    void AppendNarrow(const char* pch, int nLength);
    void FormatImpl(const wchar_t* pszFormat, ...);
    void AppendFormatImpl(const wchar_t* pszFormat, ...);

    wchar_t* m_pszData;
};

static_assert(sizeof(CStringW) == sizeof(void*), "CStringW is one pointer wide");

inline const wchar_t* XFormatArg(const CStringW& s)
{
    return s.GetString();
}

CStringW operator+(const CStringW& str1, const CStringW& str2);
CStringW operator+(const CStringW& str1, const wchar_t* psz2);
CStringW operator+(const wchar_t* psz1, const CStringW& str2);
CStringW operator+(const CStringW& str1, wchar_t ch2);
CStringW operator+(wchar_t ch1, const CStringW& str2);

inline bool operator==(const CStringW& a, const CStringW& b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CStringW& a, const CStringW& b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) != 0;
}
inline bool operator<(const CStringW& a, const CStringW& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) > 0;
}
inline bool operator>(const CStringW& a, const CStringW& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) < 0;
}
inline bool operator<=(const CStringW& a, const CStringW& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CStringW& a, const CStringW& b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) <= 0;
}

} // namespace ATL
