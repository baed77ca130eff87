// Input of the ZIP reader: a small seekable byte source with 32-bit positions, and its
// implementation over a file. Streams of 2 GiB or more are not supported.
#pragma once

#include <windows.h>

#include "foundation/XAutoHandle.h"

class XUnzipInputStream
{
public:
    // True only when all n bytes were read.
    virtual bool Read(void* buffer, DWORD n) = 0;
    // Moves n bytes forward.
    virtual bool Skip(int n) = 0;
    virtual int GetSize() = 0;
    // origin: 0 from the beginning, 1 from the current position, 2 from the end.
    // Returns the new position; a failed move returns -1.
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
    virtual ~XUnzipInputStream() {}
};

// A file opened for reading; the handle is closed by Open and by the destructor.
class XUnzipFile : public XUnzipInputStream
{
public:
    XUnzipFile() = default;
    XUnzipFile(const XUnzipFile&) = delete;
    XUnzipFile& operator=(const XUnzipFile&) = delete;

    // Closes a file held, then opens the path; when read sharing is refused, retries with
    // the other share modes (a writer may hold the file).
    bool Open(const wchar_t* path);

    bool Read(void* buffer, DWORD n) override;
    bool Skip(int n) override;
    // The low 32 bits of the file size.
    int GetSize() override;
    int Seek(int offset, int origin) override;
    int Tell() override;

private:
    XAutoFileHandle m_file;
};
