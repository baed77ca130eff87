/*
 * Reads a whole stream into a heap buffer in one call, and tests a file's first bytes for the ZIP
 * signature.
 */
#include "foundation/XStream.h"

#include "foundation/XFileReadStream.h"

#include <cstdlib>

void XByteBuffer::Free()
{
    free(pData);
    pData = nullptr;
    nUsed = 0;
    nCapacity = 0;
}

bool ReadStreamToBuffer(XByteBuffer& buffer, XReadStream& stream)
{
    INT64 nSize = stream.GetSize();
    // The one read below takes a 32-bit count: refuse what it cannot deliver before
    // allocating for it.
    if (nSize <= 0 || nSize > static_cast<INT64>(0xFFFFFFFFu) ||
        static_cast<UINT64>(nSize) > SIZE_MAX)
        return false;
    size_t nBytes = static_cast<size_t>(nSize);
    if (!buffer.pData || buffer.nCapacity != nBytes) {
        // On failure realloc leaves the old block alone, and the buffer still owns it with its old
        // capacity.
        BYTE* p = static_cast<BYTE*>(realloc(buffer.pData, nBytes));
        if (!p)
            return false;
        buffer.pData = p;
        buffer.nCapacity = nBytes;
    }
    // Zero until all bytes have arrived, so a failed seek or short read leaves no used bytes.
    buffer.nUsed = 0;
    if (stream.Seek(0) != 0)
        return false;
    UINT32 nRead = 0;
    if (!stream.Read(buffer.pData, static_cast<UINT32>(nBytes), &nRead) || nRead != nBytes)
        return false;
    buffer.nUsed = nBytes;
    return true;
}

bool IsZipFile(const wchar_t* pszPath)
{
    XFileReadStream stream;
    if (!stream.Open(pszPath))
        return false;
    BYTE head[16];
    UINT32 nRead = 0;
    // A shorter file leaves part of head unset, so the count is tested before the bytes.
    bool ok = stream.Read(head, sizeof(head), &nRead) && nRead >= 4 && head[0] == 'P' &&
              head[1] == 'K' && head[2] == 3 && head[3] == 4;
    stream.Close();
    return ok;
}
