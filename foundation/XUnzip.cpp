#include "foundation/XUnzip.h"

#include <limits.h>
#include <memory>
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "foundation/XCrc32.h"
#include "foundation/XInflate.h"

namespace {

const DWORD kLocalHeaderSig = 0x04034b50;
const DWORD kCentralHeaderSig = 0x02014b50;
const DWORD kEndRecordSig = 0x06054b50;
const int kEndRecordSize = 22;
const int kCentralHeaderRest = 42; // central header bytes after the signature
const int kLocalHeaderRest = 26;   // local header bytes after the signature

WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Le32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

bool ReadLe32(XUnzipInputStream* s, DWORD* value)
{
    BYTE b[4];
    if (!s->Read(b, 4))
        return false;
    *value = Le32(b);
    return true;
}

// Seeks from the beginning; true only when the stream landed exactly there (a stream may
// clamp a target beyond its end instead of failing).
bool SeekExact(XUnzipInputStream* s, INT64 offset)
{
    if (offset < 0 || offset > INT32_MAX)
        return false;
    return s->Seek(static_cast<int>(offset), 0) == static_cast<int>(offset);
}

void FreeEntry(XUnzipEntry* entry)
{
    if (entry) {
        free(entry->name);
        delete entry;
    }
}

} // namespace

void XUnzipAutoByte::Free()
{
    free(data);
    data = nullptr;
    size = 0;
}

char* WideToOem(const wchar_t* text)
{
    if (!text)
        return nullptr;
    size_t chars = wcslen(text);
    if (chars > (INT_MAX - 1) / 3)
        return nullptr;
    int room = static_cast<int>(chars * 3 + 1);
    char* oem = static_cast<char*>(malloc(room));
    if (!oem)
        return nullptr;
    if (!WideCharToMultiByte(CP_OEMCP, 0, text, -1, oem, room, nullptr, nullptr)) {
        free(oem);
        return nullptr;
    }
    return oem;
}

XUnzip::XUnzip()
    : m_source(nullptr), m_error(XUNZIP_ERR_NONE), m_entries(nullptr), m_count(0), m_capacity(0),
      m_inflater(nullptr)
{
}

void XUnzip::Close()
{
    delete m_source;
    m_source = nullptr;
    FreeEntries();
    delete m_inflater;
    m_inflater = nullptr;
}

void XUnzip::FreeEntries()
{
    for (int i = 0; i < m_count; i++)
        FreeEntry(m_entries[i]);
    free(m_entries);
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
}

const XUnzipEntry* XUnzip::GetEntry(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_entries[index];
}

bool XUnzip::Open(const wchar_t* path)
{
    Close();
    XUnzipFile* file = new (std::nothrow) XUnzipFile();
    if (!file || !file->Open(path)) {
        delete file;
        return Fail(XUNZIP_ERR_CANT_OPEN);
    }
    return OpenStream(file);
}

bool XUnzip::OpenStream(XUnzipInputStream* stream)
{
    Close();
    m_source = stream;
    m_error = XUNZIP_ERR_NONE;
    if (!m_source)
        return Fail(XUNZIP_ERR_CANT_OPEN);
    if (!List()) {
        FreeEntries(); // no partial listing
        return false;
    }
    return true;
}

bool XUnzip::AddEntry(XUnzipEntry* entry)
{
    if (m_count == m_capacity) {
        int newCapacity = m_capacity ? m_capacity * 2 : 1024;
        if (newCapacity <= m_capacity ||
            static_cast<size_t>(newCapacity) > SIZE_MAX / sizeof(XUnzipEntry*))
            return false;
        XUnzipEntry** grown = static_cast<XUnzipEntry**>(
            realloc(m_entries, static_cast<size_t>(newCapacity) * sizeof(XUnzipEntry*)));
        if (!grown)
            return false;
        m_entries = grown;
        m_capacity = newCapacity;
    }
    m_entries[m_count++] = entry;
    return true;
}

bool XUnzip::List()
{
    XUnzipInputStream* s = m_source;
    DWORD sig;
    if (!ReadLe32(s, &sig))
        return Fail(XUNZIP_ERR_CANT_OPEN);
    if (sig != kLocalHeaderSig)
        return Fail(XUNZIP_ERR_NOT_ZIP);

    // The end record must be the last 22 bytes: an archive comment is not supported.
    int size = s->GetSize();
    if (size < kEndRecordSize || !SeekExact(s, size - kEndRecordSize))
        return Fail(XUNZIP_ERR_BROKEN);
    BYTE end[kEndRecordSize];
    if (!s->Read(end, kEndRecordSize) || Le32(end) != kEndRecordSig)
        return Fail(XUNZIP_ERR_BROKEN);
    if (!SeekExact(s, Le32(end + 16)))
        return Fail(XUNZIP_ERR_BROKEN);

    for (;;) {
        if (!ReadLe32(s, &sig))
            return Fail(XUNZIP_ERR_CANT_OPEN);
        if (sig == kEndRecordSig)
            return true;
        if (sig != kCentralHeaderSig)
            return Fail(XUNZIP_ERR_BROKEN);

        // offsets below are from the start of the header, minus the 4 signature bytes
        BYTE h[kCentralHeaderRest];
        if (!s->Read(h, sizeof(h)))
            return Fail(XUNZIP_ERR_BROKEN);
        WORD flags = Le16(h + 4);
        WORD method = Le16(h + 6);
        if ((method != 0 && method != 8) || (flags & 1))
            return Fail(XUNZIP_ERR_UNSUPPORTED);
        WORD nameLength = Le16(h + 24);
        WORD extraLength = Le16(h + 26);
        WORD commentLength = Le16(h + 28);
        DWORD attributes = Le32(h + 34);

        char* name = static_cast<char*>(malloc(nameLength + 1u));
        if (!name)
            return Fail(XUNZIP_ERR_LIST_MEMORY);
        if (nameLength && !s->Read(name, nameLength)) {
            free(name);
            return Fail(XUNZIP_ERR_BROKEN);
        }
        name[nameLength] = 0;
        if (!s->Skip(extraLength + commentLength)) {
            free(name);
            return Fail(XUNZIP_ERR_BROKEN);
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            free(name);
            continue;
        }
        for (char* p = name; *p; p++) {
            if (*p == '/')
                *p = '\\';
        }

        XUnzipEntry* entry = new (std::nothrow) XUnzipEntry();
        if (!entry) {
            free(name);
            return Fail(XUNZIP_ERR_LIST_MEMORY);
        }
        entry->name = name;
        entry->crc32 = Le32(h + 12);
        entry->compressedSize = Le32(h + 16);
        entry->uncompressedSize = Le32(h + 20);
        entry->method = method;
        entry->localHeaderOffset = Le32(h + 38);
        entry->dataOffset = -1;
        if (!AddEntry(entry)) {
            FreeEntry(entry);
            return Fail(XUNZIP_ERR_LIST_MEMORY);
        }
    }
}

int XUnzip::FindEntry(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < m_count; i++) {
        if (_stricmp(m_entries[i]->name, name) == 0)
            return i;
    }
    return -1;
}

// The data follows the local header, whose name and extra field may differ in length
// from the central directory's; its sizes and CRC are not used.
bool XUnzip::ResolveDataOffset(XUnzipEntry* entry)
{
    XUnzipInputStream* s = m_source;
    if (!SeekExact(s, entry->localHeaderOffset))
        return Fail(XUNZIP_ERR_CANT_READ);
    DWORD sig;
    if (!ReadLe32(s, &sig))
        return Fail(XUNZIP_ERR_CANT_READ);
    if (sig != kLocalHeaderSig)
        return Fail(XUNZIP_ERR_BROKEN);
    BYTE h[kLocalHeaderRest];
    if (!s->Read(h, sizeof(h)))
        return Fail(XUNZIP_ERR_CANT_READ);
    entry->dataOffset = static_cast<INT64>(entry->localHeaderOffset) + 4 + kLocalHeaderRest +
                        Le16(h + 22) + Le16(h + 24);
    return true;
}

bool XUnzip::ExtractToBuffer(int index, void* buffer, DWORD size)
{
    XOutStreamMem out(buffer, size);
    return Extract(index, &out, static_cast<BYTE*>(buffer), size);
}

bool XUnzip::ExtractToMemory(XUnzipAutoByte& buffer, int index, bool addTerminator)
{
    const XUnzipEntry* entry = GetEntry(index);
    if (!entry || !m_source)
        return Fail(XUNZIP_ERR_INVALID_INDEX);

    // The sizes come from the archive: refuse what the entry's data cannot have before
    // allocating for it. The compressed bytes lie inside the archive, stored data has
    // its compressed size, and deflated data yields at most MAX_DEFLATE_RATIO per byte.
    if (entry->compressedSize > static_cast<DWORD>(m_source->GetSize()))
        return Fail(XUNZIP_ERR_CANT_READ);
    UINT64 declared = entry->uncompressedSize;
    if (entry->method == 0 && declared != entry->compressedSize)
        return Fail(XUNZIP_ERR_BUFFER);
    if (entry->method == 8 &&
        declared > static_cast<UINT64>(entry->compressedSize) * MAX_DEFLATE_RATIO)
        return Fail(XUNZIP_ERR_INFLATE);
    UINT64 needed = declared + (addTerminator ? 1 : 0);
    if (needed > SIZE_MAX)
        return Fail(XUNZIP_ERR_ALLOC);

    if (!buffer.data || buffer.size != needed) {
        buffer.Free();
        buffer.data = static_cast<BYTE*>(malloc(needed ? static_cast<size_t>(needed) : 1));
        if (!buffer.data)
            return Fail(XUNZIP_ERR_ALLOC);
        buffer.size = static_cast<size_t>(needed);
    }
    if (addTerminator)
        buffer.data[declared] = 0;
    // the entry's bytes go in front of the terminator, which the extraction never reaches
    return ExtractToBuffer(index, buffer.data, entry->uncompressedSize);
}

bool XUnzip::Extract(int index, IOutStream* out, BYTE* buffer, DWORD size)
{
    if (index < 0 || index >= m_count || !m_source)
        return Fail(XUNZIP_ERR_INVALID_INDEX);
    XUnzipEntry* entry = m_entries[index];
    if (!buffer && !out)
        return Fail(XUNZIP_ERR_OUTPUT);
    if (entry->dataOffset < 0 && !ResolveDataOffset(entry))
        return false;
    if (!SeekExact(m_source, entry->dataOffset))
        return Fail(XUNZIP_ERR_CANT_READ);

    if (entry->method == 0) {
        if (entry->compressedSize != entry->uncompressedSize)
            return Fail(XUNZIP_ERR_BUFFER);
        if (buffer && entry->uncompressedSize > size)
            return Fail(XUNZIP_ERR_BUFFER);
    }

    std::unique_ptr<BYTE[]> chunk(new (std::nothrow) BYTE[READ_CHUNK]);
    if (!chunk)
        return Fail(XUNZIP_ERR_ALLOC);

    if (entry->method == 8) {
        if (!m_inflater) {
            m_inflater = new (std::nothrow) XInflate();
            if (!m_inflater)
                return Fail(XUNZIP_ERR_ALLOC);
        }
        if (!m_inflater->Reset())
            return Fail(XUNZIP_ERR_ALLOC);
    }

    UINT crc = 0;
    DWORD written = 0; // bytes placed in the caller's buffer
    INT64 remaining = entry->uncompressedSize;
    DWORD left = entry->compressedSize;
    while (left) {
        DWORD n = left < READ_CHUNK ? left : static_cast<DWORD>(READ_CHUNK);
        left -= n;
        if (entry->method == 0) {
            // stored: read straight into the caller's buffer when there is one
            BYTE* target = buffer ? buffer + written : chunk.get();
            if (!m_source->Read(target, n))
                return Fail(XUNZIP_ERR_CANT_READ);
            crc = UpdateCrc32(target, n, crc);
            if (buffer)
                written += n;
            else if (!out->Write(target, n))
                return Fail(XUNZIP_ERR_OUTPUT);
            remaining -= n;
            continue;
        }

        if (!m_source->Read(chunk.get(), n))
            return Fail(XUNZIP_ERR_CANT_READ);
        if (m_inflater->Inflate(chunk.get(), n) != XINFLATE_ERR_OK)
            return Fail(XUNZIP_ERR_INFLATE);
        const BYTE* produced = m_inflater->GetOutput();
        size_t count = m_inflater->GetOutputLength();
        if (!count)
            continue;
        // one chunk of input yields at most READ_CHUNK * MAX_DEFLATE_RATIO bytes
        DWORD produced32 = static_cast<DWORD>(count);
        if (buffer) {
            if (count > static_cast<size_t>(size - written))
                return Fail(XUNZIP_ERR_BUFFER);
            memcpy(buffer + written, produced, count);
            written += produced32;
        } else if (!out->Write(produced, produced32)) {
            return Fail(XUNZIP_ERR_OUTPUT);
        }
        crc = UpdateCrc32(produced, produced32, crc);
        remaining -= produced32;
    }

    if (crc != entry->crc32)
        return Fail(XUNZIP_ERR_CRC);
    if (remaining != 0)
        return Fail(XUNZIP_ERR_INFLATE);
    return true;
}
