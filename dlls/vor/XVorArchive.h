// The archive object of "Vor32.dll" (IVor) over libarchive: ZIP (with ZipCrypto and WinZip
// AES), 7-Zip, RAR, RAR5, tar with its compressions, CAB, LHA and ISO 9660, also split into
// several files (XVorVolumes).
//
// Open lists every entry once. A ZIP with encrypted entries needs a password: Open checks the
// one given (or asks the event sink for one) against the first encrypted entry, so that a
// missing or wrong password is reported by Open. Encryption of the other formats is not
// readable by libarchive; such an archive fails with VOR_ERR_UNREADABLE_ENCRYPTION.
//
// Extracting one entry reuses one reader (XVorReader) from one extraction to the next: an
// entry after the one read last is reached by reading on, and a ZIP entry anywhere is reached
// by a jump to its local header, whose offset the listing kept. Entry names become paths
// below the target folder only when IsSafeRelativePath allows them; link entries are never
// written. Each operation starts by clearing the last error code, and every failure sets one.
// While an event sink is set, the extractions report their progress to it too, and its
// cancel stops them with VOR_ERR_CANCELLED.
// One thread at a time; no exception leaves an operation.
#pragma once

#include "dlls/vor/IVor.h"
#include "dlls/vor/XVorReader.h"

#include <memory>
#include <string>
#include <vector>

class XVorOutput;
struct XVorSinkProgress;

class XVorArchive final : public IVor
{
public:
    XVorArchive();
    ~XVorArchive();
    XVorArchive(const XVorArchive&) = delete;
    XVorArchive& operator=(const XVorArchive&) = delete;

    void Release() override;
    int Open(const wchar_t* path, const wchar_t* password) override;
    void Close() override;
    void SetPassword(const wchar_t* password) override;
    int GetFileItemCount() override;
    CVorFileItem* GetFileItem(int index) override;
    int GetArchiveFormat() override;
    int IsBroken() override;
    int IsEncrypted() override;
    int IsSolid() override;
    int ExtractAll(const wchar_t* folder) override;
    int ExtractToBuffer(int index, void* buffer, UINT size) override;
    int ExtractToStream(int index, IVorSimpleOutStream* stream) override;
    int ExtractToFolder(int index, const wchar_t* folder) override;
    void SetEventSink(IVorEvent* sink) override;
    DWORD GetLastErrorCode() override;
    void SetOptions(const int* options) override;
    INT64 GetArchiveFileSize() override;
    const wchar_t* GetArchiveFilePath() override;
    int FindFileIndex(const wchar_t* name, const char* name8, int flags) override;
    int GetVolumeCount() override;
    const wchar_t* GetVolumePath(int index) override;
    const CVorArchiveDetails* GetArchiveDetails() override;
    const wchar_t* GetLogicalPath() override;
    void SetLogicalPath(const wchar_t* path) override;
    void SetExtractOption(const void* block) override;

    // The slots kept for the layout: 0 and VOR_ERR_NOT_SUPPORTED.
    int Reserved1() override { return NotSupported(); }
    int Reserved2() override { return NotSupported(); }
    int Reserved3() override { return NotSupported(); }
    int Reserved5() override { return NotSupported(); }
    int Reserved7() override { return NotSupported(); }
    int Reserved8() override { return NotSupported(); }
    int Reserved9() override { return NotSupported(); }
    int Reserved10() override { return NotSupported(); }
    int Reserved12() override { return NotSupported(); }
    int Reserved19() override { return NotSupported(); }
    int Reserved20() override { return NotSupported(); }
    int Reserved22() override { return NotSupported(); }
    int Reserved25() override { return NotSupported(); }
    int Reserved27() override { return NotSupported(); }
    int Reserved28() override { return NotSupported(); }
    int Reserved29() override { return NotSupported(); }
    int Reserved30() override { return NotSupported(); }
    int Reserved31() override { return NotSupported(); }
    int Reserved32() override { return NotSupported(); }
    int Reserved33() override { return NotSupported(); }
    int Reserved36() override { return NotSupported(); }
    int Reserved37() override { return NotSupported(); }
    int Reserved38() override { return NotSupported(); }
    int Reserved39() override { return NotSupported(); }
    int Reserved40() override { return NotSupported(); }
    int Reserved43() override { return NotSupported(); }
    int Reserved46() override { return NotSupported(); }
    int Reserved47() override { return NotSupported(); }
    int Reserved50() override { return NotSupported(); }
    int Reserved51() override { return NotSupported(); }
    int Reserved52() override { return NotSupported(); }
    int Reserved57() override { return NotSupported(); }
    int Reserved58() override { return NotSupported(); }
    int Reserved59() override { return NotSupported(); }
    int Reserved60() override { return NotSupported(); }

private:
    enum EntryKind
    {
        kFile = 0,
        kFolder = 1,
        kOther = 2, // links, devices
    };
    struct Entry
    {
        CStringW name;
        std::string name8;
        INT64 time;
        INT64 size;      // -1 when the header does not tell it
        INT64 zipOffset; // local-header offset in a ZIP; -1 otherwise
        int kind;
        bool encrypted;
    };

    int NotSupported();
    // Sets the last error code; returns 0 for the caller's result.
    int Fail(DWORD code);
    bool IsOpenEntry(int index);
    DWORD List();
    DWORD CheckPassword(const wchar_t* given);
    // The 8-bit forms of the password that libarchive tries (UTF-8, ANSI and OEM code pages).
    std::vector<std::string> PasswordForms() const;
    // Moves the kept reader to the header of the entry; 0, or an error code after which no
    // reader is kept.
    DWORD PositionAt(int index);
    DWORD MoveReader(int index);
    DWORD ReadHeader(XVorReader& reader);
    // Copies the data of the entry at which the reader stands into the output.
    DWORD CopyEntry(XVorReader& reader, const Entry& entry, XVorOutput& output);
    DWORD ReadFailure(const XVorReader& reader, const Entry& entry) const;
    DWORD Extract(int index, XVorOutput& output);
    void BuildItems();

    DWORD m_lastError;
    IVorEvent* m_sink;
    // The sink's progress of the extraction under way (a reader made meanwhile is watched
    // too); null otherwise.
    XVorSinkProgress* m_progress;
    CStringW m_password;
    bool m_open;
    CStringW m_path;
    CStringW m_logicalPath;
    INT64 m_fileSize;
    CAtlArray<CStringW> m_volumes;
    std::vector<Entry> m_entries;
    std::vector<CVorFileItem> m_items;
    int m_format;
    bool m_broken;
    bool m_encrypted;
    bool m_solid;
    std::unique_ptr<XVorReader> m_reader;
    std::vector<BYTE> m_zeros;
};
