#include "dlls/vor/XVorReader.h"

#include "dlls/vor/XVorVolumes.h"

#include <algorithm>
#include <cerrno>

// Accessors that the project's build of libarchive adds to its readers (see the recipe in
// third_party/build-deps.sh): solid flags of 7-Zip, RAR and RAR5, and the local-header
// offset of a seekable ZIP reader's current entry with a jump to such an entry.
extern "C" {
int archive_read_7zip_is_solid(struct archive* a);
int archive_read_rar_is_solid(struct archive* a);
int archive_read_rar5_is_solid(struct archive* a);
la_int64_t archive_read_zip_entry_offset(struct archive* a);
int archive_read_zip_seek_entry(struct archive* a, la_int64_t offset);
}

namespace {

// Reads start small after a seek (a ZIP walk reads one short local header there) and
// double while libarchive keeps reading on, up to the size of the block.
const DWORD kFirstRead = 16 * 1024;
const DWORD kBlockSize = 512 * 1024;
// The largest read while a watch is set: a 7-Zip or gzip stream of zeros decodes about a
// thousand times its size, so one full block could take seconds.
const DWORD kWatchedRead = 32 * 1024;

} // namespace

XVorReader::XVorReader()
    : m_archive(nullptr), m_readSize(kFirstRead), m_index(-1), m_dataTouched(false),
      m_failed(false), m_passwordAsked(false), m_ioFailed(false)
{
}

XVorReader::~XVorReader()
{
    if (m_archive)
        archive_read_free(m_archive);
}

bool XVorReader::Open(const CAtlArray<CStringW>& volumes, const std::vector<std::string>& passwords)
{
    m_archive = archive_read_new();
    if (!m_archive) {
        m_failed = true;
        return false;
    }
    archive* a = m_archive;
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_filter_all(a);
    for (const std::string& password : passwords)
        archive_read_add_passphrase(a, password.c_str());
    archive_read_set_passphrase_callback(a, this, OnPassword);

    m_block.resize(kBlockSize);
    for (size_t i = 0; i < volumes.GetCount(); ++i) {
        m_volumes.emplace_back(new Volume{this, volumes[i], XAutoFileHandle()});
        if (i == 0)
            archive_read_set_callback_data(a, m_volumes.back().get());
        else
            archive_read_append_callback_data(a, m_volumes.back().get());
    }
    archive_read_set_open_callback(a, OnOpen);
    archive_read_set_read_callback(a, OnRead);
    archive_read_set_skip_callback(a, OnSkip);
    archive_read_set_seek_callback(a, OnSeek);
    archive_read_set_close_callback(a, OnClose);
    archive_read_set_switch_callback(a, OnSwitch);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        m_failed = true;
        return false;
    }
    return true;
}

int XVorReader::NextHeader(archive_entry*& entry)
{
    if (m_failed)
        return ARCHIVE_FATAL;
    // libarchive would decode the rest of the entry inside one call to pass over it: under
    // a watch the data of an archive in a compressed stream (tar.gz and the like) is read
    // through here, where the watch sees each block. (7-Zip passes over data it has not
    // started without decoding it.)
    if (m_watch && m_index >= 0 && archive_filter_count(m_archive) > 1) {
        int drained = DrainData();
        if (drained != ARCHIVE_OK)
            return drained;
    }
    int r = archive_read_next_header(m_archive, &entry);
    if (r == ARCHIVE_WARN)
        r = ARCHIVE_OK;
    if (r == ARCHIVE_OK) {
        ++m_index;
        m_dataTouched = false;
    } else if (r != ARCHIVE_EOF) {
        m_failed = true;
    }
    return r;
}

bool XVorReader::SeekZipEntry(INT64 offset, int index)
{
    if (m_failed || offset < 0 || archive_read_zip_seek_entry(m_archive, offset) != ARCHIVE_OK)
        return false;
    m_index = index - 1;
    return true;
}

INT64 XVorReader::ZipEntryOffset() const
{
    return archive_read_zip_entry_offset(m_archive);
}

int XVorReader::ReadBlock(const void*& block, size_t& size, INT64& offset)
{
    if (m_failed)
        return ARCHIVE_FATAL;
    m_dataTouched = true;
    la_int64_t at = 0;
    int r = archive_read_data_block(m_archive, &block, &size, &at);
    offset = at;
    if (r == ARCHIVE_WARN)
        r = ARCHIVE_OK;
    if (r != ARCHIVE_OK && r != ARCHIVE_EOF)
        m_failed = true;
    else if (r == ARCHIVE_OK && !Watch())
        r = ARCHIVE_FATAL;
    return r;
}

bool XVorReader::Watch()
{
    if (!m_watch || m_watch(m_watchContext, m_fileBytes))
        return true;
    m_cancelled = true;
    m_failed = true;
    archive_set_error(m_archive, ECANCELED, "cancelled");
    return false;
}

int XVorReader::DrainData()
{
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        INT64 offset = 0;
        int r = ReadBlock(block, size, offset);
        if (r == ARCHIVE_EOF)
            return ARCHIVE_OK;
        if (r != ARCHIVE_OK)
            return r;
    }
}

INT64 XVorReader::BytesRead() const
{
    return archive_filter_bytes(m_archive, -1);
}

bool XVorReader::IsSolid() const
{
    int solid = archive_read_7zip_is_solid(m_archive);
    if (solid < 0)
        solid = archive_read_rar_is_solid(m_archive);
    if (solid < 0)
        solid = archive_read_rar5_is_solid(m_archive);
    if (solid > 0)
        return true;
    // a compression filter over the whole archive, or CAB's folders: one stream
    return archive_filter_count(m_archive) > 1 ||
           (archive_format(m_archive) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_CAB;
}

bool XVorReader::OpenVolume(Volume& volume)
{
    volume.file.Attach(OpenArchiveFile(volume.path));
    m_readSize = kFirstRead;
    if (!volume.file.IsValid()) {
        m_ioFailed = true;
        archive_set_error(m_archive, ENOENT, "cannot open an archive file");
        return false;
    }
    return true;
}

int XVorReader::OnOpen(archive*, void* data)
{
    Volume* volume = static_cast<Volume*>(data);
    return volume->owner->OpenVolume(*volume) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

la_ssize_t XVorReader::OnRead(archive* a, void* data, const void** block)
{
    Volume* volume = static_cast<Volume*>(data);
    XVorReader* self = volume->owner;
    if (self->m_watch && !self->m_watch(self->m_watchContext, self->m_fileBytes)) {
        self->m_cancelled = true;
        archive_set_error(a, ECANCELED, "cancelled");
        return -1;
    }
    DWORD got = 0;
    const DWORD want = self->m_watch ? (std::min)(self->m_readSize, kWatchedRead) : self->m_readSize;
    if (!ReadFile(volume->file.Get(), self->m_block.data(), want, &got, nullptr)) {
        self->m_ioFailed = true;
        archive_set_error(a, EIO, "cannot read an archive file");
        return -1;
    }
    *block = self->m_block.data();
    self->m_fileBytes += got;
    if (self->m_readSize < kBlockSize)
        self->m_readSize *= 2;
    return static_cast<la_ssize_t>(got);
}

la_int64_t XVorReader::OnSkip(archive* a, void* data, la_int64_t request)
{
    Volume* volume = static_cast<Volume*>(data);
    LARGE_INTEGER distance, before, after;
    distance.QuadPart = 0;
    if (request <= 0 || !SetFilePointerEx(volume->file.Get(), distance, &before, FILE_CURRENT))
        return 0;
    distance.QuadPart = request;
    if (!SetFilePointerEx(volume->file.Get(), distance, &after, FILE_CURRENT)) {
        archive_set_error(a, EIO, "cannot skip in an archive file");
        return 0;
    }
    volume->owner->m_readSize = kFirstRead;
    return after.QuadPart - before.QuadPart;
}

la_int64_t XVorReader::OnSeek(archive* a, void* data, la_int64_t offset, int whence)
{
    Volume* volume = static_cast<Volume*>(data);
    DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(volume->file.Get(), distance, &position, method)) {
        volume->owner->m_ioFailed = true;
        archive_set_error(a, EIO, "cannot seek in an archive file");
        return ARCHIVE_FATAL;
    }
    volume->owner->m_readSize = kFirstRead;
    return position.QuadPart;
}

int XVorReader::OnClose(archive*, void* data)
{
    // called for every file of the archive at the end, opened or not
    static_cast<Volume*>(data)->file.Close();
    return ARCHIVE_OK;
}

int XVorReader::OnSwitch(archive*, void* from, void* to)
{
    if (from)
        static_cast<Volume*>(from)->file.Close();
    Volume* volume = static_cast<Volume*>(to);
    return volume->owner->OpenVolume(*volume) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

const char* XVorReader::OnPassword(archive*, void* data)
{
    static_cast<XVorReader*>(data)->m_passwordAsked = true;
    return nullptr;
}
