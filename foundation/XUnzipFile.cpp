#include "foundation/XUnzipFile.h"

bool XUnzipFile::Open(const wchar_t* path)
{
    m_file.Close();
    if (!path)
        return false;
    struct Attempt
    {
        DWORD share;
        DWORD flags;
    };
    static const Attempt attempts[] = {
        {FILE_SHARE_READ, FILE_FLAG_SEQUENTIAL_SCAN},
        {0, FILE_FLAG_SEQUENTIAL_SCAN},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL},
        {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_ATTRIBUTE_NORMAL},
    };
    for (const Attempt& a : attempts) {
        m_file.Attach(
            CreateFileW(path, GENERIC_READ, a.share, nullptr, OPEN_EXISTING, a.flags, nullptr));
        if (m_file.IsValid())
            return true;
    }
    return false;
}

bool XUnzipFile::Read(void* buffer, DWORD n)
{
    DWORD read = 0;
    if (!m_file.IsValid() || !ReadFile(m_file.Get(), buffer, n, &read, nullptr))
        return false;
    return read == n;
}

bool XUnzipFile::Skip(int n)
{
    return Seek(n, 1) != -1;
}

int XUnzipFile::GetSize()
{
    if (!m_file.IsValid())
        return -1;
    return static_cast<int>(GetFileSize(m_file.Get(), nullptr));
}

int XUnzipFile::Seek(int offset, int origin)
{
    if (!m_file.IsValid())
        return -1;
    if (origin < 0 || origin > 2)
        return -1;
    const DWORD methods[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    DWORD method = methods[origin];
    // SetFilePointer without a high part takes a signed move: a target before the
    // start fails with INVALID_SET_FILE_POINTER, which is -1 here
    return static_cast<int>(SetFilePointer(m_file.Get(), offset, nullptr, method));
}

int XUnzipFile::Tell()
{
    return Seek(0, 1);
}
