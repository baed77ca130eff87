#include "dlls/vor/XVorVolumes.h"

#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

#include <cstring>

namespace {

// The first index of the run of digits that ends just before end; end when there is none.
int DigitRunStart(const CStringW& text, int end)
{
    int start = end;
    while (start > 0 && text[start - 1] >= L'0' && text[start - 1] <= L'9')
        --start;
    return start;
}

unsigned ParseDigits(const CStringW& text, int start, int end)
{
    unsigned value = 0;
    for (int i = start; i < end; ++i)
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    return value;
}

// text with the digits [start, end) replaced by value, zero-padded to the same width.
CStringW WithNumber(const CStringW& text, int start, int end, unsigned value)
{
    wchar_t digits[16];
    int width = end - start;
    int n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value && n < 15);
    CStringW result = text.Left(start);
    for (int i = n; i < width; ++i)
        result += L'0';
    while (n > 0)
        result += digits[--n];
    result += text.Mid(end);
    return result;
}

// Appends text with the number [start, end) counted up from the number it holds, while
// such a file exists.
void AddNumberedParts(const CStringW& text, int start, int end, CAtlArray<CStringW>& volumes)
{
    // a run of more than nine digits is no part number
    if (end - start > 9)
        return;
    for (unsigned n = ParseDigits(text, start, end) + 1;; ++n) {
        CStringW next = WithNumber(text, start, end, n);
        if (!FileExists(next))
            return;
        volumes.Add(next);
    }
}

// A RAR 5 variable-length integer: seven bits a byte, low bits first.
bool ReadVint(const BYTE*& p, const BYTE* end, UINT64& value)
{
    value = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        BYTE b = *p++;
        value |= static_cast<UINT64>(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

} // namespace

HANDLE OpenArchiveFile(const wchar_t* pszPath)
{
    const DWORD kShares[] = {FILE_SHARE_READ | FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    CStringW path(pszPath);
    for (DWORD share : kShares) {
        HANDLE h = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        DWORD error = GetLastError();
        if ((error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE) &&
            path.Find(L"\\\\?\\") != 0) {
            path = MakeLongPath(pszPath);
            h = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE)
                return h;
            error = GetLastError();
        }
        if (error != ERROR_SHARING_VIOLATION)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

bool IsRarVolumeSet(const wchar_t* pszPath)
{
    XAutoFileHandle file(OpenArchiveFile(pszPath));
    BYTE head[64];
    DWORD got = 0;
    if (!file.IsValid() || !ReadFile(file.Get(), head, sizeof(head), &got, nullptr))
        return false;
    // RAR 4: the marker block, then the main header (CRC 2, type 0x73, flags 2 bytes);
    // flag 1 marks a volume
    if (got >= 12 && memcmp(head, "Rar!\x1a\x07\x00", 7) == 0)
        return head[9] == 0x73 && (head[10] & 0x01);
    // RAR 5: the signature, then the main header: CRC 4 bytes, size, type 1, header flags,
    // optional extra and data sizes, archive flags; archive flag 1 marks a volume
    if (got >= 12 && memcmp(head, "Rar!\x1a\x07\x01\x00", 8) == 0) {
        const BYTE* p = head + 12;
        const BYTE* end = head + got;
        UINT64 size, type, flags, skipped, archiveFlags;
        if (!ReadVint(p, end, size) || !ReadVint(p, end, type) || type != 1 ||
            !ReadVint(p, end, flags))
            return false;
        if ((flags & 1) && !ReadVint(p, end, skipped))
            return false;
        if ((flags & 2) && !ReadVint(p, end, skipped))
            return false;
        return ReadVint(p, end, archiveFlags) && (archiveFlags & 1);
    }
    return false;
}

void FindVolumes(const wchar_t* pszPath, CAtlArray<CStringW>& volumes)
{
    volumes.RemoveAll();
    CStringW path(pszPath);
    volumes.Add(path);
    CStringW lower(path);
    lower.MakeLower();
    int length = path.GetLength();

    // "name.ext.001": a dot and at least three digits at the end
    int start = DigitRunStart(path, length);
    if (length - start >= 3 && start > 0 && path[start - 1] == L'.') {
        AddNumberedParts(path, start, length, volumes);
        return;
    }
    if (length < 5 || lower.Right(4).Compare(L".rar") != 0 || !IsRarVolumeSet(pszPath))
        return;
    // "name.partN.rar"
    int end = length - 4;
    start = DigitRunStart(path, end);
    if (start < end && start >= 5 && lower.Mid(start - 5, 5).Compare(L".part") == 0) {
        AddNumberedParts(path, start, end, volumes);
        return;
    }
    // "name.rar", "name.r00" ... "name.r99", "name.s00" ...
    CStringW base = path.Left(length - 3);
    for (wchar_t letter = L'r'; letter <= L'z'; ++letter) {
        for (int n = 0; n < 100; ++n) {
            CStringW next = base;
            next += letter;
            next += static_cast<wchar_t>(L'0' + n / 10);
            next += static_cast<wchar_t>(L'0' + n % 10);
            if (!FileExists(next))
                return;
            volumes.Add(next);
        }
    }
}
