#include "foundation/XFileWriteStream.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

XFileWriteStream::XFileWriteStream()
    : m_hFile(INVALID_HANDLE_VALUE), m_pBuffer(static_cast<BYTE*>(malloc(BUFFER_SIZE))),
      m_nBuffered(0), m_nPosition(0), m_bOwnsHandle(false)
{
}

XFileWriteStream::~XFileWriteStream()
{
    Close();
    free(m_pBuffer);
}

bool XFileWriteStream::Open(const wchar_t* pszPath)
{
    Close();
    if (!m_pBuffer || !pszPath)
        return false;
    HANDLE h = CreateFileW(pszPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return false;
        // A read-only file is in the way: replace it.
        SetFileAttributesW(pszPath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(pszPath);
        h = CreateFileW(pszPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
    }
    size_t nLen = wcslen(pszPath);
    m_pszPath.reset(new (std::nothrow) wchar_t[nLen + 1]);
    if (m_pszPath)
        wmemcpy(m_pszPath.get(), pszPath, nLen + 1);
    m_hFile = h;
    m_bOwnsHandle = true;
    return true;
}

void XFileWriteStream::Close()
{
    Flush();
    if (m_hFile != INVALID_HANDLE_VALUE && m_bOwnsHandle)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_nBuffered = 0;
    m_nPosition = 0;
    m_bOwnsHandle = false;
    m_pszPath.reset();
}

bool XFileWriteStream::Flush()
{
    if (m_hFile == INVALID_HANDLE_VALUE || m_nBuffered == 0)
        return true;
    DWORD nWritten = 0;
    BOOL ok = WriteFile(m_hFile, m_pBuffer, m_nBuffered, &nWritten, nullptr);
    if (nWritten > 0 && nWritten < m_nBuffered) {
        // Keep only what the file did not take, so that a later flush does not write the
        // same bytes twice.
        memmove(m_pBuffer, m_pBuffer + nWritten, m_nBuffered - nWritten);
    }
    if (nWritten <= m_nBuffered)
        m_nBuffered -= nWritten;
    return ok && m_nBuffered == 0;
}

bool XFileWriteStream::Write(const void* pData, UINT32 nCount)
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    if (BUFFER_SIZE - m_nBuffered >= nCount) {
        memcpy(m_pBuffer + m_nBuffered, pData, nCount);
        m_nBuffered += nCount;
    } else {
        // Writing past bytes that could not be flushed would put them out of order.
        if (!Flush())
            return false;
        DWORD nWritten = 0;
        if (!WriteFile(m_hFile, pData, nCount, &nWritten, nullptr) || nWritten != nCount)
            return false;
    }
    m_nPosition += nCount;
    return true;
}

INT64 XFileWriteStream::Seek(INT64 nPosition)
{
    // Buffered bytes belong at the old position: they must reach the file before it moves.
    if (m_hFile == INVALID_HANDLE_VALUE || !Flush())
        return m_nPosition;
    LARGE_INTEGER li;
    li.QuadPart = nPosition;
    if (!SetFilePointerEx(m_hFile, li, nullptr, FILE_BEGIN))
        return m_nPosition;
    m_nPosition = nPosition;
    return m_nPosition;
}

INT64 XFileWriteStream::GetSize()
{
    Flush();
    LARGE_INTEGER li;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_hFile, &li))
        return -1;
    return li.QuadPart;
}
