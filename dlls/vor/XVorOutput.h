// Where the archive object (XVorArchive) writes the bytes of one entry: the caller's
// IVorSimpleOutStream, a caller's buffer, or a file below a folder. Each output answers
// with 0 or a VOR_ERR code. Used on the thread that extracts.
#pragma once

#include "atl/XAtl.h"
#include "dlls/vor/IVor.h"
#include "foundation/XAutoHandle.h"

#include <vector>

class XVorOutput
{
public:
    virtual ~XVorOutput() = default;
    // Starts the entry; size is -1 when the archive does not tell it.
    virtual DWORD Begin(const wchar_t* entryName, INT64 size) = 0;
    virtual DWORD Write(const void* data, size_t length) = 0;
    // Ends the entry: complete is false when reading it failed or an output step refused.
    virtual DWORD End(bool complete) = 0;
};

// IVorSimpleOutStream: SetSize with the entry's size before the first Write. An entry of
// unknown size is written as it comes, SetSize announcing a larger size (doubled, at least
// what is needed, up to the largest size the stream interface can hold in memory, 2 GiB - 1)
// before the bytes would pass the last one: nothing is gathered here, and the stream's own
// limit bounds the entry.
class XVorStreamOutput : public XVorOutput
{
public:
    explicit XVorStreamOutput(IVorSimpleOutStream* stream)
        : m_stream(stream), m_grow(false), m_announced(0), m_written(0)
    {
    }
    DWORD Begin(const wchar_t* entryName, INT64 size) override;
    DWORD Write(const void* data, size_t length) override;
    DWORD End(bool complete) override;

private:
    IVorSimpleOutStream* m_stream;
    bool m_grow;       // the size is unknown: announced as the bytes come
    INT64 m_announced; // the last size announced
    INT64 m_written;
};

// A caller's buffer of a fixed capacity; an entry larger than it fails with VOR_ERR_WRITE.
class XVorBufferOutput : public XVorOutput
{
public:
    XVorBufferOutput(void* buffer, size_t capacity)
        : m_buffer(static_cast<BYTE*>(buffer)), m_capacity(capacity), m_written(0)
    {
    }
    DWORD Begin(const wchar_t* entryName, INT64 size) override;
    DWORD Write(const void* data, size_t length) override;
    DWORD End(bool complete) override { return 0; }

private:
    BYTE* m_buffer;
    size_t m_capacity;
    size_t m_written;
};

// The file folder + "\" + entry name, with the folders it needs. The name must have passed
// IsSafeRelativePath. An existing file is replaced; a file that is not complete at the end
// is deleted, so that no truncated file is taken for the entry later. Writes go out in
// blocks of 1 MiB. One output serves the entries of a whole extraction one after another.
class XVorFileOutput : public XVorOutput
{
public:
    explicit XVorFileOutput(const wchar_t* folder) : m_folder(folder), m_used(0) {}
    DWORD Begin(const wchar_t* entryName, INT64 size) override;
    DWORD Write(const void* data, size_t length) override;
    DWORD End(bool complete) override;

private:
    DWORD Flush();

    CStringW m_folder;
    CStringW m_madeFolder; // the folder made (or found) for the entry before
    CStringW m_path;
    XAutoFileHandle m_file;
    std::vector<BYTE> m_block;
    size_t m_used;
};
