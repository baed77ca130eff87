// Byte streams with 64-bit positions: the read and write interfaces that the HTTP client,
// the image cache and the update code share, a heap byte buffer, and two helpers on top.
// Seeking is always absolute (from the start of the stream); there is no origin argument.
// None of these throws: failures are reported by the bool results, -1 sizes and positions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// A readable byte source. A stream object is used by one thread at a time.
class XReadStream
{
public:
    virtual ~XReadStream() {}

    // Reads up to nCount bytes into pBuffer; *pnRead tells how many came. True unless the
    // source failed; a short read (end of the data) is still true, with the count it got.
    virtual bool Read(void* pBuffer, UINT32 nCount, UINT32* pnRead) = 0;
    // Moves to an absolute position and returns the new position.
    virtual INT64 Seek(INT64 nPosition) = 0;
    virtual INT64 GetPosition() const = 0;
    // The size of the whole stream, -1 when it cannot be told.
    virtual INT64 GetSize() = 0;
};

// A writable byte sink. A stream object is used by one thread at a time.
class XWriteStream
{
public:
    virtual ~XWriteStream() {}

    // Writes all nCount bytes or reports false.
    virtual bool Write(const void* pData, UINT32 nCount) = 0;
    // Moves to an absolute position and returns the new position.
    virtual INT64 Seek(INT64 nPosition) = 0;
    virtual INT64 GetPosition() const = 0;
    // The size of the whole stream, -1 when it cannot be told.
    virtual INT64 GetSize() = 0;
};

// A block on the general heap (malloc/realloc/free) with its used length and capacity.
// The buffer owns its block and frees it when destroyed; it cannot be copied.
struct XByteBuffer
{
    BYTE* pData = nullptr;
    size_t nUsed = 0;
    size_t nCapacity = 0;

    XByteBuffer() = default;
    XByteBuffer(const XByteBuffer&) = delete;
    XByteBuffer& operator=(const XByteBuffer&) = delete;
    ~XByteBuffer() { Free(); }

    // Frees the block; the buffer is empty afterwards.
    void Free();
};

// Reads the whole stream into the buffer, whose block is resized to exactly the stream's
// size when it has none yet or another capacity. True when all bytes arrived; the used
// length is then the size. An empty stream, a stream whose size is unknown or not below
// 4 GiB, a failed allocation or a short read give false.
bool ReadStreamToBuffer(XByteBuffer& buffer, XReadStream& stream);

// True when the file can be read and begins with the ZIP local-header signature "PK\3\4".
bool IsZipFile(const wchar_t* pszPath);
