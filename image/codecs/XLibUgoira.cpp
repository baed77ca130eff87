#include "image/codecs/XLibUgoira.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/XUnzip.h"
#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapStream.h"

namespace {

const char kFileOpen[] = "{\"file\":\"";      // 9 bytes
const char kDelay[] = "\",\"delay\":";        // 10 bytes
const int kDefaultDelay = 125;

bool StartsWith(const char* p, const char* prefix)
{
    return strncmp(p, prefix, strlen(prefix)) == 0;
}

// The run-time library's atoi on a zero-terminated text, limited to the int range.
int ReadNumber(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Extracts the entry and adds it as a frame. false when it cannot be extracted or
// decoded; the budget's throw passes on.
bool AddEntryFrame(XAnimBitmap& anim, XUnzip& zip, int index, XUnzipAutoByte& block, int delay)
{
    if (!zip.ExtractToMemory(block, index, false) || block.size > static_cast<size_t>(INT_MAX))
        return false;
    std::unique_ptr<XBitmap> frame(new XBitmap());
    if (!frame->LoadFromMemory(nullptr, block.data, static_cast<int>(block.size)))
        return false;
    frame->fileType = XBFT_UGOIRA;
    anim.AddFrameChecked(frame.release(), delay, true);
    return true;
}

} // namespace

bool CZipStream::Read(void* buffer, DWORD n)
{
    return n <= static_cast<DWORD>(INT_MAX) && m_stream->Read(buffer, static_cast<int>(n)) != 0;
}

bool CZipStream::Skip(int n)
{
    const int from = m_stream->Tell();
    return Seek(n, 1) == from + n;
}

int CZipStream::GetSize()
{
    return m_stream->GetSize();
}

int CZipStream::Seek(int offset, int origin)
{
    long long target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<long long>(m_stream->Tell()) + offset;
        break;
    case 2:
        target = static_cast<long long>(m_stream->GetSize()) + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > m_stream->GetSize())
        return -1;
    return m_stream->Seek(static_cast<int>(target), XBITMAP_SEEK_BEGIN);
}

int CZipStream::Tell()
{
    return m_stream->Tell();
}

bool ParseUgoiraEntry(XUgoiraEntry* entry, const char* p)
{
    entry->name.Empty();
    entry->delay = 0;
    if (!StartsWith(p, kFileOpen))
        return false;
    p += sizeof(kFileOpen) - 1;
    const char* end = p;
    while (*end && *end != '"')
        end++;
    if (end == p)
        return false;
    wchar_t* name = entry->name.GetBuffer(static_cast<int>(end - p));
    for (const char* c = p; c < end; c++)
        *name++ = static_cast<wchar_t>(static_cast<unsigned char>(*c));
    entry->name.ReleaseBuffer(static_cast<int>(end - p));
    if (!StartsWith(end, kDelay))
        return false;
    entry->delay = ReadNumber(end + sizeof(kDelay) - 1);
    return entry->delay != 0;
}

int XAnimBitmap::LoadUgoira(XBitmapStream* stream)
{
    Clear();
    if (!stream) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // The reader owns the adapter and frees it, the entry list and its decoder on
    // every way out, the budget's throw included.
    XUnzip zip;
    if (!zip.OpenStream(new CZipStream(stream))) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    XUnzipAutoByte block;
    std::unique_ptr<char, void (*)(void*)> jsonName(WideToOem(L"animation.json"), free);
    const int json = jsonName ? zip.FindEntry(jsonName.get()) : -1;
    if (!jsonName)
        zip.SetErrorCode(XUNZIP_ERR_INVALID_INDEX);

    if (json < 0) {
        // Every entry in archive order; folders hold no picture.
        int frames = 0;
        for (int i = 0; i < zip.GetEntryCount(); i++) {
            const XUnzipEntry* entry = zip.GetEntry(i);
            const size_t length = strlen(entry->name);
            if (length > 0 && entry->name[length - 1] == '\\')
                continue;
            if (!AddEntryFrame(*this, zip, i, block, kDefaultDelay)) {
                error = XBITMAP_ERR_READ;
                return 0;
            }
            frames++;
        }
        if (frames == 0) {
            error = XBITMAP_ERR_BAD_HEADER;
            return 0;
        }
        return 1;
    }

    if (!zip.ExtractToMemory(block, json, true)) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // The frame list, in file order, up to the first name that comes again.
    std::vector<XUgoiraEntry> list;
    {
        CAtlMap<CStringW, int> seen;
        const char* text = reinterpret_cast<const char*>(block.data);
        const size_t length = block.size - 1; // the terminator
        XUgoiraEntry entry;
        for (size_t i = 0; i < length; i++) {
            if (text[i] != '{' || !ParseUgoiraEntry(&entry, text + i))
                continue;
            if (seen.Lookup(entry.name))
                break;
            seen.SetAt(entry.name, 1);
            list.push_back(entry);
        }
    }
    block.Free();
    if (list.empty()) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    for (const XUgoiraEntry& entry : list) {
        std::unique_ptr<char, void (*)(void*)> name(WideToOem(entry.name), free);
        const int index = name ? zip.FindEntry(name.get()) : -1;
        if (index < 0 || !AddEntryFrame(*this, zip, index, block, entry.delay)) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
    }
    return 1;
}
