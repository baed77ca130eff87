#include "dlls/vor/XVorArchive.h"

#include "dlls/vor/XVorOutput.h"
#include "dlls/vor/XVorVolumes.h"
#include "dlls/vor/XVorZipNames.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

#include <algorithm>
#include <cstring>

// The event sink's progress over the bytes read of the archive's files, and its cancel.
// The two counts of bytes differ (read ahead, consumed): the percentage never goes back.
struct XVorSinkProgress
{
    XVorSinkProgress(IVorEvent* eventSink, INT64 totalBytes)
        : sink(eventSink), total(totalBytes), shown(0.0f)
    {
    }
    bool Report(INT64 bytes)
    {
        int cancel = 0;
        const float percent =
            total > 0 ? static_cast<float>((std::min)(bytes * 100.0 / total, 100.0)) : 0.0f;
        shown = (std::max)(shown, percent);
        sink->OnProgress(0, shown, 0, 0, &cancel);
        return !cancel;
    }
    static bool OnRead(void* context, INT64 bytesRead)
    {
        return static_cast<XVorSinkProgress*>(context)->Report(bytesRead);
    }

    IVorEvent* sink;
    INT64 total;
    float shown;
};

namespace {

// Zeros written per step for a hole of a sparse entry.
const size_t kZeroBlock = 64 * 1024;
// How much of the first encrypted entry Open decrypts to check a password. A wrong
// ZipCrypto password passes the key check byte once in 256 tries; the inflater or, for a
// short entry, the CRC at its end catches it within these bytes.
const INT64 kPasswordCheckBytes = 64 * 1024;

std::string ToCodePage(const wchar_t* text, UINT codePage)
{
    std::string result;
    int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        result.resize(static_cast<size_t>(n));
        WideCharToMultiByte(codePage, 0, text, -1, &result[0], n, nullptr, nullptr);
        result.resize(static_cast<size_t>(n - 1));
    }
    return result;
}

CStringW FromCodePage(const char* text, UINT codePage)
{
    CStringW result;
    int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n > 1) {
        MultiByteToWideChar(codePage, 0, text, -1, result.GetBuffer(n), n);
        result.ReleaseBuffer(n - 1);
    }
    return result;
}

// The entry's name as the library lists it: UTF-16 with "\" between folders.
CStringW EntryName(archive_entry* entry)
{
    CStringW name;
    if (const wchar_t* wide = archive_entry_pathname_w(entry))
        name = wide;
    else if (const char* utf8 = archive_entry_pathname_utf8(entry))
        name = FromCodePage(utf8, CP_UTF8);
    else if (const char* narrow = archive_entry_pathname(entry))
        name = FromCodePage(narrow, CP_ACP);
    name.Replace(L'/', L'\\');
    return name;
}

int FormatCode(int libarchiveFormat)
{
    switch (libarchiveFormat & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
        return VOR_FORMAT_ZIP;
    case ARCHIVE_FORMAT_7ZIP:
        return VOR_FORMAT_7Z;
    case ARCHIVE_FORMAT_RAR:
        return VOR_FORMAT_RAR;
    case ARCHIVE_FORMAT_RAR_V5:
        return VOR_FORMAT_RAR5;
    case ARCHIVE_FORMAT_TAR:
        return VOR_FORMAT_TAR;
    case ARCHIVE_FORMAT_CAB:
        return VOR_FORMAT_CAB;
    case ARCHIVE_FORMAT_LHA:
        return VOR_FORMAT_LHA;
    case ARCHIVE_FORMAT_ISO9660:
        return VOR_FORMAT_ISO;
    default:
        return VOR_FORMAT_NONE;
    }
}

// Watches a reader with the progress for as long as it lives (nothing without a sink).
class SinkWatch
{
public:
    SinkWatch(XVorReader& watched, XVorSinkProgress& progress) : reader(watched)
    {
        if (progress.sink)
            reader.SetReadWatch(&XVorSinkProgress::OnRead, &progress);
    }
    ~SinkWatch() { reader.SetReadWatch(nullptr, nullptr); }
    SinkWatch(const SinkWatch&) = delete;
    SinkWatch& operator=(const SinkWatch&) = delete;

private:
    XVorReader& reader;
};

// Why the reader failed: its watch stopped it, a file could not be read, or otherwise (the
// data is not what it should be).
DWORD ReaderFailure(const XVorReader& reader, DWORD otherwise)
{
    return reader.Cancelled() ? VOR_ERR_CANCELLED : reader.IoFailed() ? VOR_ERR_OPEN_FILE : otherwise;
}

// Takes the password that the event sink's receiver hands over.
class XPasswordReceiver : public IVorPasswordReceiver
{
public:
    void SetPassword(const wchar_t* password) override { text = password ? password : L""; }
    CStringW text;
};

} // namespace

XVorArchive::XVorArchive()
    : m_lastError(0), m_sink(nullptr), m_progress(nullptr), m_open(false), m_fileSize(-1), m_format(VOR_FORMAT_NONE),
      m_broken(false), m_encrypted(false), m_solid(false)
{
}

XVorArchive::~XVorArchive()
{
    Close();
}

void XVorArchive::Release()
{
    delete this;
}

int XVorArchive::NotSupported()
{
    return Fail(VOR_ERR_NOT_SUPPORTED);
}

int XVorArchive::Fail(DWORD code)
{
    m_lastError = code;
    return 0;
}

bool XVorArchive::IsOpenEntry(int index)
{
    if (!m_open) {
        Fail(VOR_ERR_NOT_OPEN);
        return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        Fail(VOR_ERR_BAD_INDEX);
        return false;
    }
    return true;
}

int XVorArchive::Open(const wchar_t* path, const wchar_t* password)
{
    Close();
    m_lastError = 0;
    if (!path || !*path)
        return Fail(VOR_ERR_INVALID_ARGUMENT);
    try {
        m_fileSize = GetFileSize64(path);
        if (m_fileSize < 0)
            return Fail(VOR_ERR_OPEN_FILE);
        FindVolumes(path, m_volumes);
        m_password = password ? password : L"";
        DWORD error = List();
        if (!error && m_encrypted)
            error = CheckPassword(password);
        if (error) {
            Close();
            return Fail(error);
        }
        m_path = path;
        BuildItems();
        m_open = true;
        return 1;
    } catch (...) {
        Close();
        return Fail(VOR_ERR_NO_MEMORY);
    }
}

DWORD XVorArchive::List()
{
    XVorReader reader;
    if (!reader.Open(m_volumes, PasswordForms()))
        return ReaderFailure(reader, VOR_ERR_UNKNOWN_FORMAT);
    XVorRawFiles rawFiles(m_volumes); // ZIP entry names read from their own bytes
    INT64 total = 0;
    for (size_t i = 0; i < m_volumes.GetCount(); ++i)
        total += (std::max)(GetFileSize64(m_volumes[i]), INT64(0));
    // A compressed archive is read through to list it (a tar.gz has its headers between the
    // entries' data): the sink hears of the progress at every read, not only at every
    // header, and may cancel in the middle of a large entry.
    XVorSinkProgress progress(m_sink, total);
    SinkWatch watch(reader, progress);
    for (;;) {
        archive_entry* header = nullptr;
        int r = reader.NextHeader(header);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK) {
            if (reader.Cancelled())
                return VOR_ERR_CANCELLED;
            if (reader.IoFailed())
                return VOR_ERR_OPEN_FILE;
            // encrypted headers (7-Zip, RAR): nothing of the archive is readable
            if (archive_read_has_encrypted_entries(reader.Get()) > 0 &&
                FormatCode(archive_format(reader.Get())) != VOR_FORMAT_ZIP)
                return VOR_ERR_UNREADABLE_ENCRYPTION;
            if (m_entries.empty())
                return VOR_ERR_DAMAGED;
            // what was listed before the damage stays usable
            m_broken = true;
            break;
        }
        Entry entry;
        entry.name = EntryName(header);
        ReadZipEntryName(rawFiles, reader.ZipEntryOffset(), entry.name);
        entry.name8 = ToCodePage(entry.name, CP_UTF8);
        entry.time = archive_entry_mtime_is_set(header) ? archive_entry_mtime(header) : 0;
        int type = archive_entry_filetype(header);
        entry.kind = type == AE_IFDIR                                      ? kFolder
                     : type == AE_IFREG && !archive_entry_hardlink(header) ? kFile
                                                                           : kOther;
        entry.size = entry.kind != kFile                 ? 0
                     : archive_entry_size_is_set(header) ? archive_entry_size(header)
                                                         : -1;
        entry.encrypted = archive_entry_is_data_encrypted(header) > 0 ||
                          archive_entry_is_metadata_encrypted(header) > 0;
        entry.zipOffset = reader.ZipEntryOffset();
        m_entries.push_back(entry);
        if (m_sink && !progress.Report(reader.BytesRead()))
            return VOR_ERR_CANCELLED;
    }
    m_format = FormatCode(archive_format(reader.Get()));
    m_solid = reader.IsSolid();
    m_encrypted = archive_read_has_encrypted_entries(reader.Get()) > 0;
    for (const Entry& entry : m_entries)
        m_encrypted = m_encrypted || entry.encrypted;
    // libarchive decrypts ZIP only
    if (m_encrypted && m_format != VOR_FORMAT_ZIP)
        return VOR_ERR_UNREADABLE_ENCRYPTION;
    return 0;
}

DWORD XVorArchive::CheckPassword(const wchar_t* given)
{
    if (!given || !*given) {
        if (!m_sink)
            return VOR_ERR_NEED_PASSWORD;
        int cancel = 0;
        XPasswordReceiver receiver;
        m_sink->OnPasswordRequest(0, 0, &cancel, &receiver);
        if (cancel || receiver.text.IsEmpty())
            return VOR_ERR_NEED_PASSWORD;
        m_password = receiver.text;
    }
    size_t index = 0;
    while (index < m_entries.size() &&
           !(m_entries[index].encrypted && m_entries[index].kind == kFile &&
             m_entries[index].size != 0))
        ++index;
    if (index == m_entries.size())
        return 0;
    m_reader.reset();
    DWORD error = PositionAt(static_cast<int>(index));
    INT64 checked = 0;
    while (!error && checked < kPasswordCheckBytes) {
        const void* block = nullptr;
        size_t size = 0;
        INT64 offset = 0;
        int r = m_reader->ReadBlock(block, size, offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            error = m_reader->IoFailed() ? VOR_ERR_OPEN_FILE : VOR_ERR_WRONG_PASSWORD;
        checked += static_cast<INT64>(size);
    }
    if (error) {
        m_reader.reset();
        m_password.Empty();
    }
    return error;
}

std::vector<std::string> XVorArchive::PasswordForms() const
{
    std::vector<std::string> forms;
    if (m_password.IsEmpty())
        return forms;
    // WinZip AES keys are made from UTF-8; ZipCrypto keys from the bytes the packing program
    // took, which on Windows is the ANSI or the OEM code page
    for (UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP), UINT(CP_OEMCP)}) {
        std::string form = ToCodePage(m_password, codePage);
        bool known = form.empty();
        for (const std::string& other : forms)
            known = known || other == form;
        if (!known)
            forms.push_back(form);
    }
    return forms;
}

DWORD XVorArchive::ReadHeader(XVorReader& reader)
{
    archive_entry* header = nullptr;
    int r = reader.NextHeader(header);
    if (r != ARCHIVE_OK)
        return ReaderFailure(reader, VOR_ERR_DAMAGED);
    size_t at = static_cast<size_t>(reader.Index());
    // the same walk must meet the same entries; anything else is a changed or damaged file
    CStringW name = EntryName(header);
    XVorRawFiles rawFiles(m_volumes); // opens a file only for a name listed from its bytes
    ReadZipEntryName(rawFiles, reader.ZipEntryOffset(), name);
    if (at >= m_entries.size() || name.Compare(m_entries[at].name) != 0)
        return VOR_ERR_DAMAGED;
    return 0;
}

DWORD XVorArchive::PositionAt(int index)
{
    DWORD error = MoveReader(index);
    if (error)
        m_reader.reset();
    return error;
}

DWORD XVorArchive::MoveReader(int index)
{
    const Entry& entry = m_entries[static_cast<size_t>(index)];
    if (m_reader && m_reader->Failed())
        m_reader.reset();
    if (m_reader) {
        int at = m_reader->Index();
        if (at == index && !m_reader->DataTouched())
            return 0;
        // any ZIP entry but the next one is reached by a jump to its local header
        if (index != at + 1 && m_reader->SeekZipEntry(entry.zipOffset, index))
            return ReadHeader(*m_reader);
        // other formats read on forward only
        if (index <= at)
            m_reader.reset();
    }
    if (!m_reader) {
        m_reader.reset(new XVorReader);
        if (m_progress)
            m_reader->SetReadWatch(&XVorSinkProgress::OnRead, m_progress);
        if (!m_reader->Open(m_volumes, PasswordForms()))
            return ReaderFailure(*m_reader, VOR_ERR_DAMAGED);
        // the first header reads a ZIP's central directory; a jump needs it
        if (index > 1) {
            DWORD error = ReadHeader(*m_reader);
            if (error)
                return error;
            m_reader->SeekZipEntry(entry.zipOffset, index);
        }
    }
    while (m_reader->Index() < index) {
        DWORD error = ReadHeader(*m_reader);
        if (error)
            return error;
    }
    return 0;
}

DWORD XVorArchive::ReadFailure(const XVorReader& reader, const Entry& entry) const
{
    if (reader.Cancelled())
        return VOR_ERR_CANCELLED;
    if (reader.IoFailed())
        return VOR_ERR_OPEN_FILE;
    if (entry.encrypted && reader.PasswordAsked())
        return m_password.IsEmpty() ? VOR_ERR_NEED_PASSWORD : VOR_ERR_WRONG_PASSWORD;
    return VOR_ERR_DAMAGED;
}

DWORD XVorArchive::CopyEntry(XVorReader& reader, const Entry& entry, XVorOutput& output)
{
    DWORD error = output.Begin(entry.name, entry.size);
    INT64 position = 0;
    while (!error) {
        const void* block = nullptr;
        size_t size = 0;
        INT64 offset = 0;
        int r = reader.ReadBlock(block, size, offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK) {
            error = ReadFailure(reader, entry);
            break;
        }
        // a hole of a sparse entry reads as zeros
        if (offset > position) {
            if (m_zeros.empty())
                m_zeros.resize(kZeroBlock);
            while (!error && position < offset) {
                size_t n = static_cast<size_t>((std::min<INT64>)(offset - position, kZeroBlock));
                error = output.Write(m_zeros.data(), n);
                position += static_cast<INT64>(n);
            }
        }
        if (!error && size) {
            error = output.Write(block, size);
            position += static_cast<INT64>(size);
        }
    }
    DWORD endError = output.End(error == 0);
    return error ? error : endError;
}

DWORD XVorArchive::Extract(int index, XVorOutput& output)
{
    const Entry& entry = m_entries[static_cast<size_t>(index)];
    if (entry.kind != kFile)
        return VOR_ERR_UNSAFE_NAME;
    // the sink may stop a long read on to the entry, or through it
    XVorSinkProgress progress(m_sink, m_fileSize);
    m_progress = m_sink ? &progress : nullptr;
    if (m_reader && m_progress)
        m_reader->SetReadWatch(&XVorSinkProgress::OnRead, m_progress);
    DWORD error = PositionAt(index);
    if (!error)
        error = CopyEntry(*m_reader, entry, output);
    if (m_reader)
        m_reader->SetReadWatch(nullptr, nullptr);
    m_progress = nullptr;
    // a reader that failed cannot go on; the next extraction opens a new one
    if (error && m_reader && m_reader->Failed())
        m_reader.reset();
    return error;
}

void XVorArchive::Close()
{
    m_open = false;
    m_reader.reset();
    m_entries.clear();
    m_items.clear();
    m_volumes.RemoveAll();
    m_path.Empty();
    m_logicalPath.Empty();
    m_fileSize = -1;
    m_format = VOR_FORMAT_NONE;
    m_broken = m_encrypted = m_solid = false;
}

void XVorArchive::SetPassword(const wchar_t* password)
{
    try {
        CStringW text(password ? password : L"");
        if (text.Compare(m_password) != 0) {
            m_password = text;
            // the kept reader was opened with the other password
            m_reader.reset();
        }
    } catch (...) {
        Fail(VOR_ERR_NO_MEMORY);
    }
}

int XVorArchive::GetFileItemCount()
{
    return m_open ? static_cast<int>(m_entries.size()) : 0;
}

CVorFileItem* XVorArchive::GetFileItem(int index)
{
    if (!m_open || index < 0 || static_cast<size_t>(index) >= m_items.size())
        return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

void XVorArchive::BuildItems()
{
    m_items.assign(m_entries.size(), CVorFileItem());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        CVorFileItem& item = m_items[i];
        item.name8 = entry.name8.c_str();
        item.name = entry.name;
        item.time = entry.time;
        item.packedSize = -1;
        item.size = entry.size; // -1 when unknown: only its extraction tells
        item.encrypted = entry.encrypted ? 1 : 0;
        item.kind = entry.kind;
    }
}

int XVorArchive::GetArchiveFormat()
{
    return m_open ? m_format : VOR_FORMAT_NONE;
}

int XVorArchive::IsBroken()
{
    return m_open && m_broken ? 1 : 0;
}

int XVorArchive::IsEncrypted()
{
    return m_open && m_encrypted ? 1 : 0;
}

int XVorArchive::IsSolid()
{
    return m_open && m_solid ? 1 : 0;
}

int XVorArchive::ExtractAll(const wchar_t* folder)
{
    m_lastError = 0;
    if (!folder || !*folder)
        return Fail(VOR_ERR_INVALID_ARGUMENT);
    if (!m_open)
        return Fail(VOR_ERR_NOT_OPEN);
    try {
        if (!CreateFolderTree(folder))
            return Fail(VOR_ERR_WRITE);
        // one walk of its own from the start: a solid archive is decoded once; the sink may
        // stop it at any block
        XVorReader reader;
        XVorSinkProgress progress(m_sink, m_fileSize);
        SinkWatch watch(reader, progress);
        if (!reader.Open(m_volumes, PasswordForms()))
            return Fail(ReaderFailure(reader, VOR_ERR_DAMAGED));
        DWORD writeError = 0;
        XVorFileOutput output(folder);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            DWORD error = ReadHeader(reader);
            if (error)
                return Fail(error);
            const Entry& entry = m_entries[i];
            // names that would leave the folder, and links, are not written
            if (entry.kind != kFile || !IsSafeRelativePath(entry.name))
                continue;
            error = CopyEntry(reader, entry, output);
            if (reader.Failed())
                return Fail(error);
            if (error && !writeError)
                writeError = error;
        }
        return writeError ? Fail(writeError) : 1;
    } catch (...) {
        return Fail(VOR_ERR_NO_MEMORY);
    }
}

int XVorArchive::ExtractToBuffer(int index, void* buffer, UINT size)
{
    m_lastError = 0;
    if (!buffer)
        return Fail(VOR_ERR_INVALID_ARGUMENT);
    if (!IsOpenEntry(index))
        return 0;
    try {
        XVorBufferOutput output(buffer, size);
        DWORD error = Extract(index, output);
        return error ? Fail(error) : 1;
    } catch (...) {
        return Fail(VOR_ERR_NO_MEMORY);
    }
}

int XVorArchive::ExtractToStream(int index, IVorSimpleOutStream* stream)
{
    m_lastError = 0;
    if (!stream)
        return Fail(VOR_ERR_INVALID_ARGUMENT);
    if (!IsOpenEntry(index))
        return 0;
    try {
        XVorStreamOutput output(stream);
        DWORD error = Extract(index, output);
        return error ? Fail(error) : 1;
    } catch (...) {
        return Fail(VOR_ERR_NO_MEMORY);
    }
}

int XVorArchive::ExtractToFolder(int index, const wchar_t* folder)
{
    m_lastError = 0;
    if (!folder || !*folder)
        return Fail(VOR_ERR_INVALID_ARGUMENT);
    if (!IsOpenEntry(index))
        return 0;
    try {
        const Entry& entry = m_entries[static_cast<size_t>(index)];
        if (!IsSafeRelativePath(entry.name))
            return Fail(VOR_ERR_UNSAFE_NAME);
        XVorFileOutput output(folder);
        DWORD error = Extract(index, output);
        return error ? Fail(error) : 1;
    } catch (...) {
        return Fail(VOR_ERR_NO_MEMORY);
    }
}

void XVorArchive::SetEventSink(IVorEvent* sink)
{
    m_sink = sink;
}

DWORD XVorArchive::GetLastErrorCode()
{
    return m_lastError;
}

void XVorArchive::SetOptions(const int*)
{
    // this library has no options: none of the values changes what it does
}

INT64 XVorArchive::GetArchiveFileSize()
{
    return m_open ? m_fileSize : 0;
}

const wchar_t* XVorArchive::GetArchiveFilePath()
{
    return m_open ? m_path.GetString() : nullptr;
}

int XVorArchive::FindFileIndex(const wchar_t* name, const char* name8, int flags)
{
    m_lastError = 0;
    if (flags != 0) {
        Fail(VOR_ERR_NOT_SUPPORTED);
        return -1;
    }
    if (!m_open) {
        Fail(VOR_ERR_NOT_OPEN);
        return -1;
    }
    // the 8-bit name first: it is the one the listing handed out unchanged; among equal
    // ones the entry whose wide name matches too
    int found = -1;
    if (name8 && *name8) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].name8 != name8)
                continue;
            if (found < 0)
                found = static_cast<int>(i);
            if (name && m_entries[i].name.Compare(name) == 0)
                return static_cast<int>(i);
        }
        if (found >= 0)
            return found;
    }
    if (name) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].name.Compare(name) == 0)
                return static_cast<int>(i);
        }
    }
    Fail(VOR_ERR_BAD_INDEX);
    return -1;
}

int XVorArchive::GetVolumeCount()
{
    return m_open ? static_cast<int>(m_volumes.GetCount()) : 0;
}

const wchar_t* XVorArchive::GetVolumePath(int index)
{
    if (!m_open || index < 0 || static_cast<size_t>(index) >= m_volumes.GetCount())
        return nullptr;
    return m_volumes[static_cast<size_t>(index)].GetString();
}

const CVorArchiveDetails* XVorArchive::GetArchiveDetails()
{
    // this library keeps no details block
    return nullptr;
}

const wchar_t* XVorArchive::GetLogicalPath()
{
    return m_open && !m_logicalPath.IsEmpty() ? m_logicalPath.GetString() : nullptr;
}

void XVorArchive::SetLogicalPath(const wchar_t* path)
{
    try {
        m_logicalPath = path ? path : L"";
    } catch (...) {
        Fail(VOR_ERR_NO_MEMORY);
    }
}

void XVorArchive::SetExtractOption(const void*)
{
    // this library has no extraction options: the block changes nothing
}
