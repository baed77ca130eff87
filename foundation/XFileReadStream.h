// A file read through an 8192-byte buffer whose refills start on 8192-byte file offsets.
// Large reads on an empty buffer go straight into the caller's memory.
#pragma once

#include "foundation/XStream.h"

class XFileReadStream : public XReadStream
{
public:
    enum
    {
        BUFFER_SIZE = 8192
    };

    XFileReadStream();
    ~XFileReadStream() override;
    XFileReadStream(const XFileReadStream&) = delete;
    XFileReadStream& operator=(const XFileReadStream&) = delete;

    // Opens an existing file for reading. Fails at once while a file is open (the open one
    // stays). A path not found is tried once more with the "\\?\" prefix; a sharing or lock
    // violation is retried with wider share modes, so a file that another program holds
    // open for writing can still be read.
    bool Open(const wchar_t* pszPath);
    // Closes the file (when this stream opened it) and empties the buffer. The stream can
    // be opened again; the destructor closes it too.
    void Close();

    bool Read(void* pBuffer, UINT32 nCount, UINT32* pnRead) override;
    INT64 Seek(INT64 nPosition) override;
    INT64 GetPosition() const override { return m_nPosition; }
    // The file's size from the system (also kept in the object), -1 when that fails.
    INT64 GetSize() override;

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_hFile;
    BYTE* m_pBuffer;   // BUFFER_SIZE bytes, owned; null when the allocation failed
    BYTE* m_pRead;     // next unread byte of the buffer
    BYTE* m_pDataEnd;  // one past the last valid byte of the buffer
    INT64 m_nPosition; // file offset of the byte at m_pRead
    INT64 m_nSize;     // last value that GetSize returned
    bool m_bOwnsHandle;
};
