// A file written through an 8192-byte buffer. Writes that do not fit into the free part of
// the buffer go to the system directly after the buffer was flushed.
#pragma once

#include "foundation/XStream.h"

#include <memory>

class XFileWriteStream : public XWriteStream
{
public:
    enum
    {
        BUFFER_SIZE = 8192
    };

    XFileWriteStream();
    ~XFileWriteStream() override;
    XFileWriteStream(const XFileWriteStream&) = delete;
    XFileWriteStream& operator=(const XFileWriteStream&) = delete;

    // Closes any open file, then creates the file anew (an existing one is truncated; a
    // read-only one is deleted and created again). Others may read it while it is open.
    bool Open(const wchar_t* pszPath);
    // Flushes (a failure is ignored: a caller that cares calls Flush first), closes the
    // file and forgets the path.
    void Close();
    // Writes the buffered bytes. False when the system write fails; the bytes it did not
    // take stay buffered. True when nothing is buffered or no file is open.
    bool Flush();

    bool Write(const void* pData, UINT32 nCount) override;
    // Flushes, then moves the file pointer. When the flush or the move fails the position
    // stays where it was.
    INT64 Seek(INT64 nPosition) override;
    INT64 GetPosition() const override { return m_nPosition; }
    // Flushes, then asks the system; -1 on failure.
    INT64 GetSize() override;

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // The path given to Open, null while closed. A caller that abandons a half-written file
    // closes the stream and deletes the file by this path.
    const wchar_t* GetPath() const { return m_pszPath.get(); }

private:
    HANDLE m_hFile;
    BYTE* m_pBuffer; // BUFFER_SIZE bytes, owned; null when the allocation failed
    UINT32 m_nBuffered;
    INT64 m_nPosition; // bytes written through the stream, buffered ones included
    bool m_bOwnsHandle;
    std::unique_ptr<wchar_t[]> m_pszPath;
};
