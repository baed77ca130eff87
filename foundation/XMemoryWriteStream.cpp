/*
 * Implements the growing memory block behind Write and Seek: Seek just moves the position, and the
 * next Write makes room for it through Grow.
 */
#include "foundation/XMemoryWriteStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

XMemoryWriteStream::~XMemoryWriteStream()
{
    if (m_bOwnsData)
        free(m_pData);
    m_pData = nullptr;
    m_nCapacity = m_nSize = m_nPosition = 0;
    m_bOwnsData = false;
}

bool XMemoryWriteStream::Grow(INT64 nRequired)
{
    INT64 nNew = m_nCapacity < 4096 ? 4096 : m_nCapacity;
    while (nNew < nRequired) {
        // Tested before doubling, because the signed product could overflow.
        if (nNew > INT64_MAX / 2)
            return false;
        nNew *= 2;
        if (nNew > m_nLimit)
            return false;
    }
    if (static_cast<UINT64>(nNew) > SIZE_MAX)
        return false;
    // Kept in a local variable: when realloc fails, the old block is still valid and owned.
    BYTE* p = static_cast<BYTE*>(realloc(m_pData, static_cast<size_t>(nNew)));
    if (!p)
        return false;
    // realloc leaves the added bytes undefined; the zeros make a gap after a seek read as zeros.
    if (nNew > m_nCapacity)
        memset(p + m_nCapacity, 0, static_cast<size_t>(nNew - m_nCapacity));
    m_pData = p;
    m_nCapacity = nNew;
    m_bOwnsData = true;
    return true;
}

bool XMemoryWriteStream::Write(const void* pData, UINT32 nCount)
{
    if (m_nPosition > INT64_MAX - nCount)
        return false;
    INT64 nEnd = m_nPosition + nCount;
    if (nEnd > m_nCapacity && !Grow(nEnd))
        return false;
    if (nCount > 0)
        memcpy(m_pData + m_nPosition, pData, nCount);
    m_nPosition = nEnd;
    if (m_nSize < m_nPosition)
        m_nSize = m_nPosition;
    return true;
}

INT64 XMemoryWriteStream::Seek(INT64 nPosition)
{
    if (nPosition < 0)
        return 0;
    m_nPosition = nPosition;
    return m_nPosition;
}
