#include "atl/XString.h"
#include "atl/XFormat.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace ATL {

namespace {

// The longest string we allocate: its byte size still fits a 32-bit size_t.
const int kMaxLength = 0x3FFFFFF0;

struct NilBlock
{
    LONG nRefs;
    int nDataLength;
    int nAllocLength;
    wchar_t chars[2];
};

// Shared by every empty string; its count is never touched.
NilBlock g_nil = {1, 0, 0, {0, 0}};

int SafeLength(const wchar_t* psz)
{
    if (!psz)
        return 0;
    size_t n = wcslen(psz);
    if (n > static_cast<size_t>(kMaxLength))
        AtlThrow(E_OUTOFMEMORY);
    return static_cast<int>(n);
}

int AddLengths(int a, int b)
{
    if (a < 0 || b < 0)
        AtlThrow(E_INVALIDARG);
    if (a > kMaxLength - b)
        AtlThrow(E_OUTOFMEMORY);
    return a + b;
}

bool InSet(wchar_t ch, const wchar_t* set)
{
    return set && ch != 0 && wcschr(set, ch) != nullptr;
}

} // namespace

CStringW::XStringData* CStringW::NilData() noexcept
{
    static_assert(offsetof(NilBlock, chars) == sizeof(XStringData), "nil block layout");
    return reinterpret_cast<XStringData*>(&g_nil);
}

bool CStringW::IsNil(const XStringData* d) noexcept
{
    return d == reinterpret_cast<const XStringData*>(&g_nil);
}

CStringW::XStringData* CStringW::Allocate(int nAllocLength)
{
    if (nAllocLength < 0)
        AtlThrow(E_INVALIDARG);
    if (nAllocLength > kMaxLength)
        AtlThrow(E_OUTOFMEMORY);
    size_t bytes = sizeof(XStringData) + (static_cast<size_t>(nAllocLength) + 1) * sizeof(wchar_t);
    auto* d = static_cast<XStringData*>(malloc(bytes));
    if (!d)
        AtlThrow(E_OUTOFMEMORY);
    d->nRefs = 1;
    d->nDataLength = 0;
    d->nAllocLength = nAllocLength;
    d->chars()[0] = 0;
    return d;
}

void CStringW::Release(XStringData* d) noexcept
{
    if (!IsNil(d) && InterlockedDecrement(&d->nRefs) <= 0)
        free(d);
}

void CStringW::Attach(XStringData* d) noexcept
{
    XStringData* old = GetData();
    m_pszData = d->chars();
    Release(old);
}

wchar_t* CStringW::PrepareWrite(int nLength)
{
    if (nLength < 0)
        AtlThrow(E_INVALIDARG);
    XStringData* d = GetData();
    bool shared = IsNil(d) || d->nRefs > 1;
    if (!shared && nLength <= d->nAllocLength)
        return m_pszData;
    int nAlloc = nLength;
    if (!IsNil(d) && nLength > d->nAllocLength) {
        // growing an existing text: leave room for more appends
        int grown =
            d->nAllocLength < kMaxLength / 2 ? d->nAllocLength + d->nAllocLength / 2 : kMaxLength;
        if (grown > nAlloc)
            nAlloc = grown;
    }
    XStringData* nd = Allocate(nAlloc);
    int keep = d->nDataLength < nLength ? d->nDataLength : nLength;
    wmemcpy(nd->chars(), d->chars(), static_cast<size_t>(keep));
    nd->chars()[keep] = 0;
    nd->nDataLength = keep;
    Attach(nd);
    return m_pszData;
}

void CStringW::SetLength(int nLength)
{
    XStringData* d = GetData();
    if (IsNil(d)) {
        if (nLength != 0)
            AtlThrow(E_INVALIDARG);
        return;
    }
    if (nLength < 0 || nLength > d->nAllocLength)
        AtlThrow(E_INVALIDARG);
    d->nDataLength = nLength;
    m_pszData[nLength] = 0;
}

CStringW::CStringW() noexcept : m_pszData(NilData()->chars()) {}

CStringW::CStringW(const CStringW& src) noexcept : m_pszData(src.m_pszData)
{
    XStringData* d = GetData();
    if (!IsNil(d))
        InterlockedIncrement(&d->nRefs);
}

CStringW::CStringW(CStringW&& src) noexcept : m_pszData(src.m_pszData)
{
    src.m_pszData = NilData()->chars();
}

CStringW::CStringW(const wchar_t* psz) : m_pszData(NilData()->chars())
{
    if (psz && IS_INTRESOURCE(psz))
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
    else
        SetString(psz);
}

CStringW::CStringW(const wchar_t* pch, int nLength) : m_pszData(NilData()->chars())
{
    SetString(pch, nLength);
}

CStringW::CStringW(const char* psz) : m_pszData(NilData()->chars())
{
    if (psz) {
        size_t n = strlen(psz);
        if (n > static_cast<size_t>(kMaxLength))
            AtlThrow(E_OUTOFMEMORY);
        AppendNarrow(psz, static_cast<int>(n));
    }
}

CStringW::CStringW(const char* pch, int nLength) : m_pszData(NilData()->chars())
{
    if (nLength < 0)
        AtlThrow(E_INVALIDARG);
    if (nLength > 0 && !pch)
        AtlThrow(E_INVALIDARG);
    AppendNarrow(pch, nLength);
}

CStringW::CStringW(wchar_t ch, int nRepeat) : m_pszData(NilData()->chars())
{
    if (nRepeat < 0)
        AtlThrow(E_INVALIDARG);
    if (nRepeat > 0) {
        wchar_t* p = PrepareWrite(nRepeat);
        wmemset(p, ch, static_cast<size_t>(nRepeat));
        SetLength(nRepeat);
    }
}

CStringW::CStringW(char ch, int nRepeat) : m_pszData(NilData()->chars())
{
    if (nRepeat < 0)
        AtlThrow(E_INVALIDARG);
    CStringW one(&ch, 1);
    wchar_t wch = one.IsEmpty() ? L'\0' : one[0];
    *this = CStringW(wch, nRepeat);
}

CStringW::~CStringW()
{
    Release(GetData());
}

CStringW& CStringW::operator=(const CStringW& src) noexcept
{
    if (m_pszData != src.m_pszData) {
        XStringData* d = src.GetData();
        if (!IsNil(d))
            InterlockedIncrement(&d->nRefs);
        Attach(d);
    }
    return *this;
}

CStringW& CStringW::operator=(CStringW&& src) noexcept
{
    if (this != &src) {
        Attach(src.GetData());
        src.m_pszData = NilData()->chars();
    }
    return *this;
}

CStringW& CStringW::operator=(const wchar_t* psz)
{
    SetString(psz);
    return *this;
}

CStringW& CStringW::operator=(const char* psz)
{
    *this = CStringW(psz);
    return *this;
}

CStringW& CStringW::operator=(wchar_t ch)
{
    SetString(&ch, 1);
    return *this;
}

CStringW& CStringW::operator=(char ch)
{
    *this = CStringW(ch);
    return *this;
}

CStringW& CStringW::operator+=(const CStringW& str)
{
    Append(str);
    return *this;
}

CStringW& CStringW::operator+=(const wchar_t* psz)
{
    Append(psz);
    return *this;
}

CStringW& CStringW::operator+=(const char* psz)
{
    Append(CStringW(psz));
    return *this;
}

CStringW& CStringW::operator+=(wchar_t ch)
{
    AppendChar(ch);
    return *this;
}

CStringW& CStringW::operator+=(char ch)
{
    Append(CStringW(ch));
    return *this;
}

void CStringW::Empty() noexcept
{
    Attach(NilData());
}

wchar_t CStringW::GetAt(int iChar) const
{
    if (iChar < 0 || iChar > GetLength())
        AtlThrow(E_INVALIDARG);
    return m_pszData[iChar];
}

void CStringW::SetAt(int iChar, wchar_t ch)
{
    if (iChar < 0 || iChar >= GetLength())
        AtlThrow(E_INVALIDARG);
    PrepareWrite(GetLength())[iChar] = ch;
}

wchar_t* CStringW::GetBuffer()
{
    return PrepareWrite(GetLength());
}

wchar_t* CStringW::GetBuffer(int nMinBufferLength)
{
    if (nMinBufferLength < 0)
        AtlThrow(E_INVALIDARG);
    int n = nMinBufferLength > GetLength() ? nMinBufferLength : GetLength();
    if (n == 0)
        n = 1; // a writable buffer of our own, never the shared empty one
    return PrepareWrite(n);
}

wchar_t* CStringW::GetBufferSetLength(int nLength)
{
    if (nLength < 0)
        AtlThrow(E_INVALIDARG);
    wchar_t* p = PrepareWrite(nLength == 0 ? 1 : nLength);
    SetLength(nLength);
    return p;
}

void CStringW::ReleaseBuffer(int nNewLength)
{
    XStringData* d = GetData();
    if (IsNil(d))
        return;
    if (nNewLength == -1) {
        const wchar_t* end = wmemchr(m_pszData, 0, static_cast<size_t>(d->nAllocLength));
        nNewLength = end ? static_cast<int>(end - m_pszData) : d->nAllocLength;
    }
    SetLength(nNewLength);
}

void CStringW::ReleaseBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        AtlThrow(E_INVALIDARG);
    SetLength(nNewLength);
}

void CStringW::Preallocate(int nLength)
{
    if (nLength < 0)
        AtlThrow(E_INVALIDARG);
    if (nLength > GetAllocLength() || IsNil(GetData()) || GetData()->nRefs > 1)
        PrepareWrite(nLength > GetLength() ? nLength : GetLength());
}

void CStringW::FreeExtra()
{
    XStringData* d = GetData();
    if (IsNil(d) || d->nDataLength == d->nAllocLength)
        return;
    if (d->nDataLength == 0) {
        Empty();
        return;
    }
    XStringData* nd = Allocate(d->nDataLength);
    wmemcpy(nd->chars(), d->chars(), static_cast<size_t>(d->nDataLength) + 1);
    nd->nDataLength = d->nDataLength;
    Attach(nd);
}

void CStringW::Truncate(int nNewLength)
{
    if (nNewLength < 0 || nNewLength > GetLength())
        AtlThrow(E_INVALIDARG);
    if (nNewLength == GetLength())
        return;
    if (nNewLength == 0) {
        Empty();
        return;
    }
    PrepareWrite(GetLength());
    SetLength(nNewLength);
}

void CStringW::SetString(const wchar_t* psz)
{
    SetString(psz, SafeLength(psz));
}

void CStringW::SetString(const wchar_t* pch, int nLength)
{
    if (nLength < 0 || (nLength > 0 && !pch))
        AtlThrow(E_INVALIDARG);
    if (nLength == 0) {
        Empty();
        return;
    }
    // pch may point into our own buffer: copy through a fresh block
    XStringData* nd = Allocate(nLength);
    wmemcpy(nd->chars(), pch, static_cast<size_t>(nLength));
    nd->chars()[nLength] = 0;
    nd->nDataLength = nLength;
    Attach(nd);
}

void CStringW::Append(const CStringW& str)
{
    if (IsNil(GetData())) {
        *this = str;
        return;
    }
    CStringW keep(str); // str may be *this
    Append(keep.GetString(), keep.GetLength());
}

void CStringW::Append(const wchar_t* psz)
{
    Append(psz, SafeLength(psz));
}

void CStringW::Append(const wchar_t* pch, int nLength)
{
    if (nLength < 0 || (nLength > 0 && !pch))
        AtlThrow(E_INVALIDARG);
    if (nLength == 0)
        return;
    int nOld = GetLength();
    int nNew = AddLengths(nOld, nLength);
    // pch may point into our own buffer, which PrepareWrite may move
    const wchar_t* base = m_pszData;
    bool inside = pch >= base && pch <= base + nOld;
    ptrdiff_t offset = pch - base;
    wchar_t* p = PrepareWrite(nNew);
    if (inside)
        pch = p + offset;
    wmemmove(p + nOld, pch, static_cast<size_t>(nLength));
    SetLength(nNew);
}

void CStringW::AppendChar(wchar_t ch)
{
    Append(&ch, 1);
}

void CStringW::AppendNarrow(const char* pch, int nLength)
{
    if (nLength <= 0)
        return;
    int n = MultiByteToWideChar(CP_ACP, 0, pch, nLength, nullptr, 0);
    if (n <= 0)
        return;
    int nOld = GetLength();
    wchar_t* p = PrepareWrite(AddLengths(nOld, n));
    int done = MultiByteToWideChar(CP_ACP, 0, pch, nLength, p + nOld, n);
    SetLength(nOld + (done > 0 ? done : 0));
}

bool CStringW::LoadString(UINT nID)
{
    const wchar_t* res = nullptr;
    // With a buffer size of 0 LoadStringW hands out a read-only pointer to the resource
    // text, which is not NUL-terminated.
    int n = ::LoadStringW(GetModuleHandleW(nullptr), nID, reinterpret_cast<LPWSTR>(&res), 0);
    if (n <= 0 || !res) {
        Empty();
        return false;
    }
    SetString(res, n);
    return true;
}

int CStringW::Compare(const wchar_t* psz) const
{
    return wcscmp(m_pszData, psz ? psz : L"");
}

int CStringW::CompareNoCase(const wchar_t* psz) const
{
    return _wcsicmp(m_pszData, psz ? psz : L"");
}

int CStringW::Collate(const wchar_t* psz) const
{
    return wcscoll(m_pszData, psz ? psz : L"");
}

int CStringW::CollateNoCase(const wchar_t* psz) const
{
    return _wcsicoll(m_pszData, psz ? psz : L"");
}

int CStringW::Find(wchar_t ch, int iStart) const
{
    int n = GetLength();
    if (iStart < 0 || iStart >= n)
        return -1;
    const wchar_t* p = wmemchr(m_pszData + iStart, ch, static_cast<size_t>(n - iStart));
    return p ? static_cast<int>(p - m_pszData) : -1;
}

int CStringW::Find(const wchar_t* pszSub, int iStart) const
{
    int n = GetLength();
    if (!pszSub || iStart < 0 || iStart > n)
        return -1;
    const wchar_t* p = wcsstr(m_pszData + iStart, pszSub);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

int CStringW::FindOneOf(const wchar_t* pszCharSet) const
{
    if (!pszCharSet)
        return -1;
    const wchar_t* p = wcspbrk(m_pszData, pszCharSet);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

int CStringW::ReverseFind(wchar_t ch) const
{
    const wchar_t* p = wcsrchr(m_pszData, ch);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

CStringW CStringW::Mid(int iFirst) const
{
    return Mid(iFirst, GetLength() - (iFirst < 0 ? 0 : iFirst));
}

CStringW CStringW::Mid(int iFirst, int nCount) const
{
    int n = GetLength();
    if (iFirst < 0)
        iFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (iFirst >= n)
        return CStringW();
    if (nCount > n - iFirst)
        nCount = n - iFirst;
    if (iFirst == 0 && nCount == n)
        return *this;
    return CStringW(m_pszData + iFirst, nCount);
}

CStringW CStringW::Left(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount >= GetLength())
        return *this;
    return CStringW(m_pszData, nCount);
}

CStringW CStringW::Right(int nCount) const
{
    int n = GetLength();
    if (nCount < 0)
        nCount = 0;
    if (nCount >= n)
        return *this;
    return CStringW(m_pszData + n - nCount, nCount);
}

CStringW CStringW::SpanIncluding(const wchar_t* pszCharSet) const
{
    return Left(pszCharSet ? static_cast<int>(wcsspn(m_pszData, pszCharSet)) : 0);
}

CStringW CStringW::SpanExcluding(const wchar_t* pszCharSet) const
{
    return Left(pszCharSet ? static_cast<int>(wcscspn(m_pszData, pszCharSet)) : GetLength());
}

CStringW CStringW::Tokenize(const wchar_t* pszTokens, int& iStart) const
{
    if (iStart < 0)
        AtlThrow(E_INVALIDARG);
    int n = GetLength();
    if (!pszTokens || !*pszTokens) {
        if (iStart < n)
            return Mid(iStart);
    } else if (iStart < n) {
        const wchar_t* place = m_pszData + iStart;
        int including = static_cast<int>(wcsspn(place, pszTokens));
        if (iStart + including < n) {
            int from = iStart + including;
            int until = static_cast<int>(wcscspn(m_pszData + from, pszTokens));
            iStart = from + until + 1;
            return Mid(from, until);
        }
    }
    iStart = -1;
    return CStringW();
}

int CStringW::Insert(int iIndex, wchar_t ch)
{
    return Insert(iIndex, CStringW(ch).GetString());
}

int CStringW::Insert(int iIndex, const wchar_t* psz)
{
    int n = GetLength();
    if (iIndex < 0)
        iIndex = 0;
    if (iIndex > n)
        iIndex = n;
    CStringW ins(psz); // psz may point into our own buffer
    int nIns = ins.GetLength();
    if (nIns == 0)
        return n;
    int nNew = AddLengths(n, nIns);
    wchar_t* p = PrepareWrite(nNew);
    wmemmove(p + iIndex + nIns, p + iIndex, static_cast<size_t>(n - iIndex));
    wmemcpy(p + iIndex, ins.GetString(), static_cast<size_t>(nIns));
    SetLength(nNew);
    return nNew;
}

int CStringW::Delete(int iIndex, int nCount)
{
    int n = GetLength();
    if (iIndex < 0)
        iIndex = 0;
    if (nCount < 0)
        nCount = 0;
    if (iIndex >= n || nCount == 0)
        return n;
    if (nCount > n - iIndex)
        nCount = n - iIndex;
    wchar_t* p = PrepareWrite(n);
    wmemmove(p + iIndex, p + iIndex + nCount, static_cast<size_t>(n - iIndex - nCount));
    SetLength(n - nCount);
    return n - nCount;
}

int CStringW::Remove(wchar_t chRemove)
{
    int n = GetLength();
    if (Find(chRemove) < 0)
        return 0;
    wchar_t* p = PrepareWrite(n);
    int out = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] != chRemove)
            p[out++] = p[i];
    }
    SetLength(out);
    return n - out;
}

int CStringW::Replace(wchar_t chOld, wchar_t chNew)
{
    if (chOld == chNew || Find(chOld) < 0)
        return 0;
    int n = GetLength();
    wchar_t* p = PrepareWrite(n);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] == chOld) {
            p[i] = chNew;
            ++count;
        }
    }
    return count;
}

int CStringW::Replace(const wchar_t* pszOld, const wchar_t* pszNew)
{
    int nOld = SafeLength(pszOld);
    if (nOld == 0)
        return 0;
    CStringW oldText(pszOld), newText(pszNew); // either may point into our own buffer
    int n = GetLength();
    CStringW result;
    int count = 0;
    int pos = 0;
    while (pos <= n - nOld) {
        const wchar_t* hit = wcsstr(m_pszData + pos, oldText);
        if (!hit)
            break;
        int at = static_cast<int>(hit - m_pszData);
        result.Append(m_pszData + pos, at - pos);
        result.Append(newText);
        pos = at + nOld;
        ++count;
    }
    if (count == 0)
        return 0;
    result.Append(m_pszData + pos, n - pos);
    *this = result;
    return count;
}

CStringW& CStringW::Trim()
{
    return TrimRight().TrimLeft();
}

CStringW& CStringW::Trim(wchar_t chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CStringW& CStringW::Trim(const wchar_t* pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CStringW& CStringW::TrimLeft()
{
    int n = GetLength(), i = 0;
    while (i < n && iswspace(m_pszData[i]))
        ++i;
    return i ? (Delete(0, i), *this) : *this;
}

CStringW& CStringW::TrimLeft(wchar_t chTarget)
{
    int n = GetLength(), i = 0;
    while (i < n && m_pszData[i] == chTarget)
        ++i;
    return i ? (Delete(0, i), *this) : *this;
}

CStringW& CStringW::TrimLeft(const wchar_t* pszTargets)
{
    int n = GetLength(), i = 0;
    while (i < n && InSet(m_pszData[i], pszTargets))
        ++i;
    return i ? (Delete(0, i), *this) : *this;
}

CStringW& CStringW::TrimRight()
{
    int n = GetLength(), i = n;
    while (i > 0 && iswspace(m_pszData[i - 1]))
        --i;
    if (i != n)
        Truncate(i);
    return *this;
}

CStringW& CStringW::TrimRight(wchar_t chTarget)
{
    int n = GetLength(), i = n;
    while (i > 0 && m_pszData[i - 1] == chTarget)
        --i;
    if (i != n)
        Truncate(i);
    return *this;
}

CStringW& CStringW::TrimRight(const wchar_t* pszTargets)
{
    int n = GetLength(), i = n;
    while (i > 0 && InSet(m_pszData[i - 1], pszTargets))
        --i;
    if (i != n)
        Truncate(i);
    return *this;
}

CStringW& CStringW::MakeLower()
{
    int n = GetLength();
    if (n) {
        wchar_t* p = PrepareWrite(n);
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<wchar_t>(towlower(p[i]));
    }
    return *this;
}

CStringW& CStringW::MakeUpper()
{
    int n = GetLength();
    if (n) {
        wchar_t* p = PrepareWrite(n);
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<wchar_t>(towupper(p[i]));
    }
    return *this;
}

CStringW& CStringW::MakeReverse()
{
    int n = GetLength();
    if (n > 1) {
        wchar_t* p = PrepareWrite(n);
        for (int i = 0, j = n - 1; i < j; ++i, --j) {
            wchar_t t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
    }
    return *this;
}

void CStringW::FormatV(const wchar_t* pszFormat, va_list args)
{
    XFormatV(*this, pszFormat, args);
}

void CStringW::AppendFormatV(const wchar_t* pszFormat, va_list args)
{
    XAppendFormatV(*this, pszFormat, args);
}

void CStringW::FormatImpl(const wchar_t* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    XFormatV(*this, pszFormat, args);
    va_end(args);
}

void CStringW::AppendFormatImpl(const wchar_t* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    XAppendFormatV(*this, pszFormat, args);
    va_end(args);
}

CStringW operator+(const CStringW& str1, const CStringW& str2)
{
    CStringW s(str1);
    s.Append(str2);
    return s;
}

CStringW operator+(const CStringW& str1, const wchar_t* psz2)
{
    CStringW s(str1);
    s.Append(psz2);
    return s;
}

CStringW operator+(const wchar_t* psz1, const CStringW& str2)
{
    CStringW s(psz1);
    s.Append(str2);
    return s;
}

CStringW operator+(const CStringW& str1, wchar_t ch2)
{
    CStringW s(str1);
    s.AppendChar(ch2);
    return s;
}

CStringW operator+(wchar_t ch1, const CStringW& str2)
{
    CStringW s(ch1);
    s.Append(str2);
    return s;
}

} // namespace ATL
