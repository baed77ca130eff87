// XUnzip: reader of single-disk ZIP archives without an archive comment, ZIP64 or
// encryption, with stored and deflated entries. It lists the entries from the central
// directory and extracts an entry's bytes with CRC-32 and size checks.
//
// Every operation returns false (or -1) on failure and keeps an XUnzipError in the
// reader; nothing is thrown. One thread uses a reader at a time.
#pragma once

#include <windows.h>

#include "foundation/XOutStreamMem.h"
#include "foundation/XUnzipFile.h"

class XInflate;

enum XUnzipError
{
    XUNZIP_ERR_NONE = 0,
    XUNZIP_ERR_CANT_OPEN = 1,     // cannot open, or a read at the start or between headers
    XUNZIP_ERR_CANT_READ = 2,     // a seek or read of the end record body or an entry fails
    XUNZIP_ERR_BROKEN = 3,        // bad structure (an archive comment included)
    XUNZIP_ERR_NOT_ZIP = 4,       // does not begin with a local header
    XUNZIP_ERR_UNSUPPORTED = 5,   // a method other than stored/deflated, or encryption
    XUNZIP_ERR_LIST_MEMORY = 6,   // out of memory while listing
    XUNZIP_ERR_INVALID_INDEX = 7, // entry index out of range, or no entries
    XUNZIP_ERR_OUTPUT = 8,        // the output stream refused a write
    XUNZIP_ERR_INFLATE = 9,       // undecodable data, or another size than declared
    XUNZIP_ERR_CRC = 10,          // CRC-32 mismatch
    XUNZIP_ERR_ALLOC = 11,        // a memory block could not be allocated
    XUNZIP_ERR_BUFFER = 12,       // output does not fit, or a stored entry's sizes differ
};

// One listed entry. The reader owns it.
struct XUnzipEntry
{
    char* name; // stored name bytes, NUL-terminated, every '/' made '\'
    DWORD compressedSize;
    DWORD uncompressedSize;
    DWORD crc32;
    int method; // 0 stored, 8 deflated
    DWORD localHeaderOffset;
    INT64 dataOffset; // -1 until the first extraction resolves it
};

// An owned heap block {data, size} that ExtractToMemory fills; the destructor frees it.
class XUnzipAutoByte
{
public:
    XUnzipAutoByte() : data(nullptr), size(0) {}
    ~XUnzipAutoByte() { Free(); }
    XUnzipAutoByte(const XUnzipAutoByte&) = delete;
    XUnzipAutoByte& operator=(const XUnzipAutoByte&) = delete;
    void Free();

    BYTE* data;
    size_t size;
};

// A heap copy of the text in the OEM code page (up to three bytes per character), or null
// on failure. The caller frees it with free().
char* WideToOem(const wchar_t* text);

class XUnzip
{
public:
    XUnzip();
    ~XUnzip() { Close(); }
    XUnzip(const XUnzip&) = delete;
    XUnzip& operator=(const XUnzip&) = delete;

    // Closes what the reader holds, opens the file and lists it.
    bool Open(const wchar_t* path);
    // Takes ownership of the stream (positioned at its start), also on failure, and lists
    // the archive. Closes what the reader held before.
    bool OpenStream(XUnzipInputStream* stream);
    // Deletes the input stream, the entries and the decoder. The reader can be opened again.
    void Close();
    // Frees the entry table (count 0 afterwards).
    void FreeEntries();

    int GetEntryCount() const { return m_count; }
    // Null when the index is out of range. Valid until FreeEntries or Close.
    const XUnzipEntry* GetEntry(int index) const;
    // Index of the first entry whose name equals the given one without regard to case
    // (the run-time library's 8-bit comparison), or -1. Folders are separated by '\'.
    int FindEntry(const char* name) const;

    // Extracts into a caller's block of the given size (at least the uncompressed size).
    bool ExtractToBuffer(int index, void* buffer, DWORD size);
    // Extracts into the auto block: its block is reused when it already has the size
    // needed, otherwise replaced. With a terminator one 0 byte follows the entry's bytes
    // (and is counted in the block's size). Declared sizes that no data of the entry's
    // compressed size can have are refused before anything is allocated.
    bool ExtractToMemory(XUnzipAutoByte& buffer, int index, bool addTerminator);
    // The extraction: with a buffer the bytes go into it (at most size bytes), without one
    // each decoded chunk goes to the output stream.
    bool Extract(int index, IOutStream* out, BYTE* buffer, DWORD size);

    XUnzipError GetErrorCode() const { return m_error; }
    void SetErrorCode(XUnzipError error) { m_error = error; }

    enum
    {
        READ_CHUNK = 32768,
        // The most bytes one byte of DEFLATE data can yield: a 258-byte match in two bits.
        MAX_DEFLATE_RATIO = 1032,
    };

private:
    bool Fail(XUnzipError error)
    {
        m_error = error;
        return false;
    }
    bool List();
    bool AddEntry(XUnzipEntry* entry);
    bool ResolveDataOffset(XUnzipEntry* entry);

    XUnzipInputStream* m_source;
    XUnzipError m_error;
    XUnzipEntry** m_entries;
    int m_count;
    int m_capacity;
    XInflate* m_inflater;
};
