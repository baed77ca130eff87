#include "dlls/vor/XVorZipNames.h"

#include "dlls/vor/XVorVolumes.h"
#include "foundation/XCrc32.h"

namespace {

const WORD kUtf8Flag = 0x0800;
const WORD kUnicodePathField = 0x7075;

WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Le32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

bool IsAscii(const std::string& bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& bytes)
{
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t more;
        unsigned long code;
        if (c < 0x80) {
            i++;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= more; k++) {
            if (i + k >= n)
                return false;
            const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (t & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

// UTF-8 with every invalid sequence as U+FFFD (the system's conversion does that).
CStringW FromUtf8(const std::string& bytes)
{
    CStringW out;
    if (bytes.empty())
        return out;
    const int length = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, out.GetBuffer(n), n);
        out.ReleaseBuffer(n);
    }
    return out;
}

// The OEM code page, a character at a time where the whole name does not convert: a
// character invalid in it (a broken double-byte pair) becomes U+FFFD.
CStringW FromOemCodePage(const std::string& bytes)
{
    CStringW out;
    if (bytes.empty())
        return out;
    const UINT codePage = GetOEMCP();
    const int length = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (n > 0) {
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                            out.GetBuffer(n), n);
        out.ReleaseBuffer(n);
        return out;
    }
    int i = 0;
    while (i < length) {
        wchar_t wide[2];
        int used = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) && i + 1 < length ? 2 : 1;
        n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + i, used, wide, 2);
        if (n <= 0 && used == 2) {
            used = 1;
            n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + i, 1, wide, 2);
        }
        if (n <= 0) {
            out += L'\xFFFD';
        } else {
            for (int k = 0; k < n; k++)
                out += wide[k];
        }
        i += used;
    }
    return out;
}

// The UTF-8 name of an Info-ZIP Unicode path field that belongs to these name bytes.
bool UnicodePathField(const std::string& name, const std::string& extra, std::string& utf8)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(extra.data());
    size_t left = extra.size();
    while (left >= 4) {
        const WORD id = Le16(p);
        const WORD size = Le16(p + 2);
        if (size > left - 4)
            return false;
        if (id == kUnicodePathField && size >= 5 && p[4] == 1) {
            const UINT crc = UpdateCrc32(name.data(), static_cast<UINT>(name.size()), 0);
            if (Le32(p + 5) != crc)
                return false; // the field belongs to an older name
            utf8.assign(reinterpret_cast<const char*>(p + 9), size - 5);
            return true;
        }
        p += 4 + size;
        left -= 4 + static_cast<size_t>(size);
    }
    return false;
}

} // namespace

XVorRawFiles::XVorRawFiles(const CAtlArray<CStringW>& volumes)
    : m_volumes(volumes), m_files(volumes.GetCount()), m_sizes(volumes.GetCount(), -1)
{
}

bool XVorRawFiles::Read(INT64 offset, BYTE* out, DWORD size)
{
    for (size_t i = 0; i < m_volumes.GetCount() && size > 0; i++) {
        if (m_sizes[i] < 0) {
            m_files[i].Attach(OpenArchiveFile(m_volumes[i]));
            LARGE_INTEGER length;
            if (!m_files[i].IsValid() || !GetFileSizeEx(m_files[i].Get(), &length))
                return false;
            m_sizes[i] = length.QuadPart;
        }
        if (offset >= m_sizes[i]) {
            offset -= m_sizes[i];
            continue;
        }
        const INT64 available = m_sizes[i] - offset;
        const DWORD part = available < size ? static_cast<DWORD>(available) : size;
        LARGE_INTEGER at;
        at.QuadPart = offset;
        DWORD got = 0;
        if (!SetFilePointerEx(m_files[i].Get(), at, nullptr, FILE_BEGIN) ||
            !ReadFile(m_files[i].Get(), out, part, &got, nullptr) || got != part)
            return false;
        out += part;
        size -= part;
        offset = 0;
    }
    return size == 0;
}

CStringW DecodeZipEntryName(const std::string& name, WORD flags, const std::string& extra)
{
    if (flags & kUtf8Flag)
        return FromUtf8(name);
    std::string unicode;
    if (UnicodePathField(name, extra, unicode))
        return FromUtf8(unicode);
    if (IsAscii(name) || IsValidUtf8(name))
        return FromUtf8(name);
    return FromOemCodePage(name);
}

bool ReadZipEntryName(XVorRawFiles& files, INT64 offset, CStringW& name)
{
    // A conversion that failed leaves an empty name or "?" in libarchive's.
    bool ascii = !name.IsEmpty();
    for (int i = 0; ascii && i < name.GetLength(); i++)
        ascii = name[i] < 0x80 && name[i] != L'?';
    if (ascii)
        return true;
    BYTE header[30];
    if (offset < 0 || !files.Read(offset, header, sizeof(header)) || Le32(header) != 0x04034b50)
        return false;
    const WORD flags = Le16(header + 6);
    const WORD nameLength = Le16(header + 26);
    const WORD extraLength = Le16(header + 28);
    std::string bytes(static_cast<size_t>(nameLength) + extraLength, '\0');
    if (!bytes.empty() &&
        !files.Read(offset + sizeof(header), reinterpret_cast<BYTE*>(&bytes[0]),
                    static_cast<DWORD>(bytes.size())))
        return false;
    name = DecodeZipEntryName(bytes.substr(0, nameLength), flags, bytes.substr(nameLength));
    name.Replace(L'/', L'\\');
    return true;
}
