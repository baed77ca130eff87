// One libarchive reader over the files of an archive (XVorVolumes), for the archive object
// XVorArchive. libarchive reads forward only; the reader therefore counts the entry it stands
// at, so that the archive object can read on from there instead of starting again, and for
// ZIP files it can jump straight to an entry's local header. It also notes when libarchive
// ran out of passwords to try, which tells a password fault from damaged data.
// Used by one thread; not copyable.
#pragma once

#include "atl/XAtl.h"
#include "foundation/XAutoHandle.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <vector>

class XVorReader
{
public:
    XVorReader();
    ~XVorReader();
    XVorReader(const XVorReader&) = delete;
    XVorReader& operator=(const XVorReader&) = delete;

    // Opens the reader over the files, the first one now and the others when libarchive
    // reaches them, with the passwords to try (each an 8-bit form). False when the first
    // file cannot be read (IoFailed) or holds no archive format this library reads.
    bool Open(const CAtlArray<CStringW>& volumes, const std::vector<std::string>& passwords);

    // Reads the next header: ARCHIVE_OK (a warning counts as OK), ARCHIVE_EOF, or a failure
    // after which the reader cannot go on (Failed).
    int NextHeader(archive_entry*& entry);
    // ZIP only: makes the next NextHeader read the entry that has this list index and whose
    // local header lies at offset (as ZipEntryOffset gave it), without reading the headers
    // between. False when libarchive cannot jump there (other formats, the first entry).
    bool SeekZipEntry(INT64 offset, int index);
    // The local-header offset of the current ZIP entry; -1 for other formats.
    INT64 ZipEntryOffset() const;
    // The next block of the current entry's data as libarchive holds it (valid until the
    // next call), with its offset in the entry: ARCHIVE_OK, ARCHIVE_EOF at the end, or a
    // failure. Each block comes as soon as it is decoded, so that a failure further on
    // loses nothing before it.
    int ReadBlock(const void*& block, size_t& size, INT64& offset);

    archive* Get() const { return m_archive; }
    // The list index of the entry whose header was read last; -1 before the first.
    int Index() const { return m_index; }
    // Data of the current entry has been read (it cannot be read again from here).
    bool DataTouched() const { return m_dataTouched; }
    bool Failed() const { return m_failed; }
    // libarchive asked for one more password than it was given.
    bool PasswordAsked() const { return m_passwordAsked; }
    // Opening, reading or seeking a file of the archive failed.
    bool IoFailed() const { return m_ioFailed; }
    // Bytes read from the files so far.
    INT64 BytesRead() const;
    // Called before each read of a file with the bytes read so far (a solid archive reads
    // on for long inside one header or entry), and for each block of entry data decoded,
    // also of the data that NextHeader passes over in a compressed stream; false stops the reader
    // (Cancelled, Failed). While a watch is set, reads take at most kWatchedRead bytes, so
    // that a highly compressed archive still comes back to it often. Null for none.
    typedef bool (*PFN_ReadWatch)(void* context, INT64 bytesRead);
    void SetReadWatch(PFN_ReadWatch watch, void* context)
    {
        m_watch = watch;
        m_watchContext = context;
    }
    // A read watch stopped the reader.
    bool Cancelled() const { return m_cancelled; }
    // Whether the archive keeps several entries in one compressed stream, so that reading
    // one entry decodes those before it: 1 or 0 for 7-Zip, RAR and RAR5 as their headers
    // say, 1 for any archive inside a compressed stream (tar.gz and the like) and for CAB,
    // 0 otherwise. Valid once a header was read.
    bool IsSolid() const;

private:
    struct Volume
    {
        XVorReader* owner;
        CStringW path;
        XAutoFileHandle file;
    };

    static int OnOpen(archive* a, void* data);
    static la_ssize_t OnRead(archive* a, void* data, const void** block);
    static la_int64_t OnSkip(archive* a, void* data, la_int64_t request);
    static la_int64_t OnSeek(archive* a, void* data, la_int64_t offset, int whence);
    static int OnClose(archive* a, void* data);
    static int OnSwitch(archive* a, void* from, void* to);
    static const char* OnPassword(archive* a, void* data);
    bool OpenVolume(Volume& volume);
    // The watch's answer; a stop marks the reader cancelled and failed.
    bool Watch();
    // Reads through the rest of the current entry's data block by block under the watch
    // (NextHeader in a compressed stream); ARCHIVE_OK, or a failure.
    int DrainData();

    archive* m_archive;
    std::vector<std::unique_ptr<Volume>> m_volumes;
    std::vector<BYTE> m_block;
    DWORD m_readSize;
    int m_index;
    bool m_dataTouched;
    bool m_failed;
    bool m_passwordAsked;
    bool m_ioFailed;
    bool m_cancelled = false;
    PFN_ReadWatch m_watch = nullptr;
    void* m_watchContext = nullptr;
    INT64 m_fileBytes = 0; // read by OnRead
};
