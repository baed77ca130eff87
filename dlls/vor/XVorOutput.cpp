#include "dlls/vor/XVorOutput.h"

#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The largest entry an in-memory stream can hold: its sizes are ints.
const INT64 kMaxStreamSize = INT_MAX;
// The first size announced for an entry of unknown size.
const INT64 kFirstGrowth = 1024 * 1024;
// Bytes gathered before each write to a file.
const size_t kFileBlock = 1024 * 1024;

} // namespace

DWORD XVorStreamOutput::Begin(const wchar_t* entryName, INT64 size)
{
    if (!m_stream->Open(entryName))
        return VOR_ERR_WRITE;
    m_grow = size < 0;
    m_announced = m_written = 0;
    if (!m_grow && !m_stream->SetSize(size))
        return VOR_ERR_NO_MEMORY;
    return 0;
}

DWORD XVorStreamOutput::Write(const void* data, size_t length)
{
    if (m_grow && m_written + static_cast<INT64>(length) > m_announced) {
        const INT64 needed = m_written + static_cast<INT64>(length);
        if (needed > kMaxStreamSize)
            return VOR_ERR_NO_MEMORY;
        // doubled, so that a growing entry is announced a few dozen times at most; when
        // the stream refuses that, exactly what is needed
        const INT64 doubled = (std::min)(kMaxStreamSize, (std::max)(needed, m_announced * 2 + kFirstGrowth));
        if (m_stream->SetSize(doubled))
            m_announced = doubled;
        else if (m_stream->SetSize(needed))
            m_announced = needed;
        else
            return VOR_ERR_NO_MEMORY;
    }
    if (!m_stream->Write(data, static_cast<UINT>(length)))
        return VOR_ERR_WRITE;
    m_written += static_cast<INT64>(length);
    return 0;
}

DWORD XVorStreamOutput::End(bool complete)
{
    DWORD error = m_stream->Flush() ? 0 : VOR_ERR_WRITE;
    m_stream->Close(complete && !error);
    return error;
}

DWORD XVorBufferOutput::Begin(const wchar_t*, INT64 size)
{
    return size > static_cast<INT64>(m_capacity) ? VOR_ERR_WRITE : 0;
}

DWORD XVorBufferOutput::Write(const void* data, size_t length)
{
    if (length > m_capacity - m_written)
        return VOR_ERR_WRITE;
    memcpy(m_buffer + m_written, data, length);
    m_written += length;
    return 0;
}

DWORD XVorFileOutput::Begin(const wchar_t* entryName, INT64)
{
    if (!IsSafeRelativePath(entryName))
        return VOR_ERR_UNSAFE_NAME;
    m_path = JoinPath(m_folder, entryName, L"\\");
    CStringW parent = GetParentFolder(m_path);
    if (parent.Compare(m_madeFolder) != 0) {
        // the long form, as for the file: a folder name ending in "." or " " stays as it is
        if (!CreateFolderTree(MakeLongPath(parent)))
            return VOR_ERR_WRITE;
        m_madeFolder = parent;
    }
    m_file.Attach(CreateFileW(MakeLongPath(m_path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    m_used = 0;
    return m_file.IsValid() ? 0 : VOR_ERR_WRITE;
}

DWORD XVorFileOutput::Write(const void* data, size_t length)
{
    if (m_block.empty())
        m_block.resize(kFileBlock);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    while (length) {
        size_t n = (std::min)(length, m_block.size() - m_used);
        memcpy(m_block.data() + m_used, bytes, n);
        m_used += n;
        bytes += n;
        length -= n;
        if (m_used == m_block.size()) {
            DWORD error = Flush();
            if (error)
                return error;
        }
    }
    return 0;
}

DWORD XVorFileOutput::Flush()
{
    DWORD written = 0;
    bool ok =
        WriteFile(m_file.Get(), m_block.data(), static_cast<DWORD>(m_used), &written, nullptr) &&
        written == m_used;
    m_used = 0;
    return ok ? 0 : VOR_ERR_WRITE;
}

DWORD XVorFileOutput::End(bool complete)
{
    if (!m_file.IsValid())
        return 0;
    DWORD error = complete && m_used ? Flush() : 0;
    m_file.Close();
    if (!complete || error)
        DeleteFileW(MakeLongPath(m_path));
    return error;
}
