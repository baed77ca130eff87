/*
 * Reads a file through one heap buffer, with m_pRead and m_pDataEnd marking the part not yet
 * handed out. The system's file pointer stands at the offset of m_pDataEnd, ahead of m_nPosition
 * by the unread bytes, and Read and Seek keep the two in step. Seeks inside the buffer only move
 * m_pRead; others empty it and move the system pointer. Open must succeed before Read can, and
 * Close returns the object to its empty state.
 */
#include "foundation/XFileReadStream.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The two read pointers are copied from m_pBuffer, so it must stay declared before them in the
// class. A failed malloc is not reported here; Open refuses to work without a buffer.
XFileReadStream::XFileReadStream()
    : m_hFile(INVALID_HANDLE_VALUE), m_pBuffer(static_cast<BYTE*>(malloc(BUFFER_SIZE))),
      m_pRead(m_pBuffer), m_pDataEnd(m_pBuffer), m_nPosition(0), m_nSize(0), m_bOwnsHandle(false)
{
}

XFileReadStream::~XFileReadStream()
{
    Close();
    free(m_pBuffer);
}

bool XFileReadStream::Open(const wchar_t* pszPath)
{
    if (m_hFile != INVALID_HANDLE_VALUE || !m_pBuffer || !pszPath)
        return false;
    m_pRead = m_pDataEnd = m_pBuffer;
    m_nPosition = 0;
    m_nSize = 0;
    m_bOwnsHandle = false;

    HANDLE h = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (err == ERROR_PATH_NOT_FOUND) {
            // The prefix lifts the MAX_PATH limit but also turns off path normalisation, so this
            // retry can only help a full path written with backslashes.
            std::wstring longPath = L"\\\\?\\";
            longPath += pszPath;
            h = CreateFileW(longPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        } else if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) {
            // Another program holds the file: ask for less exclusive access step by step.
            h = CreateFileW(pszPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            // An open fails when its share mode does not allow the access that others already
            // hold. A writer therefore needs FILE_SHARE_WRITE here, and a holder with delete
            // access needs FILE_SHARE_DELETE as well.
            if (h == INVALID_HANDLE_VALUE)
                h = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                h = CreateFileW(pszPath, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (h == INVALID_HANDLE_VALUE)
            return false;
    }
    m_hFile = h;
    m_bOwnsHandle = true;
    return true;
}

void XFileReadStream::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE && m_bOwnsHandle)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bOwnsHandle = false;
    m_pRead = m_pDataEnd = m_pBuffer;
    m_nPosition = 0;
    m_nSize = 0;
}

bool XFileReadStream::Read(void* pBuffer, UINT32 nCount, UINT32* pnRead)
{
    if (m_hFile == INVALID_HANDLE_VALUE || !pnRead)
        return false;
    *pnRead = 0;
    BYTE* pOut = static_cast<BYTE*>(pBuffer);
    UINT32 nLeft = nCount;
    // Drains the buffer first, then refills it or reads directly. With 100 bytes buffered and
    // 10000 wanted, 100 are copied and the other 9900 go straight to the caller. When a ReadFile
    // call fails, *pnRead still holds the bytes delivered before it.
    while (nLeft > 0) {
        size_t nAvail = static_cast<size_t>(m_pDataEnd - m_pRead);
        if (nAvail > 0) {
            UINT32 n = nAvail < nLeft ? static_cast<UINT32>(nAvail) : nLeft;
            memcpy(pOut, m_pRead, n);
            m_pRead += n;
            pOut += n;
            nLeft -= n;
            *pnRead += n;
            m_nPosition += n;
            continue;
        }
        DWORD nGot = 0;
        if (nLeft < BUFFER_SIZE) {
            // Refill up to the next 8192-byte boundary so that later refills are aligned.
            INT64 pos = m_nPosition < 0 ? 0 : m_nPosition;
            // At position 10000 the remainder is 1808, so 6384 bytes are requested and the refill
            // ends at offset 16384.
            DWORD nWant = static_cast<DWORD>(BUFFER_SIZE - pos % BUFFER_SIZE);
            if (!ReadFile(m_hFile, m_pBuffer, nWant, &nGot, nullptr))
                return false;
            m_pRead = m_pBuffer;
            m_pDataEnd = m_pBuffer + nGot;
        } else {
            // A large request on an empty buffer skips the copy.
            m_pRead = m_pDataEnd = m_pBuffer;
            if (!ReadFile(m_hFile, pOut, nLeft, &nGot, nullptr))
                return false;
            pOut += nGot;
            nLeft -= nGot;
            *pnRead += nGot;
            m_nPosition += nGot;
        }
        // A short read is not taken as the end; the loop asks again until the system delivers
        // nothing. Reaching the end is still a success, with *pnRead below nCount.
        if (nGot == 0)
            break; // end of file
    }
    return true;
}

INT64 XFileReadStream::Seek(INT64 nPosition)
{
    if (nPosition == m_nPosition)
        return m_nPosition;
    INT64 nAhead = m_pDataEnd - m_pRead; // buffered bytes not read yet
    INT64 nBehind = m_pRead - m_pBuffer; // buffered bytes already read
    // Equality is allowed: with 50 unread bytes at position 100, a seek to 150 puts m_pRead on
    // m_pDataEnd, where the system pointer already stands, and the next Read refills.
    if (nPosition > m_nPosition && nPosition - m_nPosition <= nAhead) {
        m_pRead += nPosition - m_nPosition;
    } else if (nPosition < m_nPosition && m_nPosition - nPosition <= nBehind) {
        m_pRead -= m_nPosition - nPosition;
    } else {
        // The buffer is dropped before the pointer moves, since its bytes would no longer belong
        // to the new position.
        m_pRead = m_pDataEnd = m_pBuffer;
        LARGE_INTEGER li;
        li.QuadPart = nPosition;
        if (m_hFile == INVALID_HANDLE_VALUE || !SetFilePointerEx(m_hFile, li, nullptr, FILE_BEGIN))
            nPosition = -1;
    }
    m_nPosition = nPosition;
    return m_nPosition;
}

INT64 XFileReadStream::GetSize()
{
    // Asked anew on each call, because a file opened with write sharing can change size while it
    // is being read. A failure leaves m_nSize as it was.
    LARGE_INTEGER li;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_hFile, &li))
        return -1;
    m_nSize = li.QuadPart;
    return m_nSize;
}
