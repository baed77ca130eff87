#include "image/codecs/XDngPreview.h"

#include <cstdint>
#include <vector>

#include "image/XBitmapBuffer.h"
#include "image/XBitmapStream.h"

namespace {

// Enough for any real DNG (IFD0, a few SubIFDs, an EXIF IFD or two); the walk stops there.
const int kMaxIfds = 256;
// SubIFD lists longer than this are read only this far.
const uint32_t kMaxSubIfds = 64;
// Nesting of SubIFDs.
const int kMaxDepth = 4;

const uint16_t kTagNewSubFileType = 254;
const uint16_t kTagBitsPerSample = 258;
const uint16_t kTagCompression = 259;
const uint16_t kTagStripOffsets = 273;
const uint16_t kTagStripByteCounts = 279;
const uint16_t kTagTileOffsets = 324;
const uint16_t kTagTileByteCounts = 325;
const uint16_t kTagSubIfds = 330;

const uint16_t kTypeShort = 3;
const uint16_t kTypeLong = 4;
const uint16_t kTypeIfd = 13;

struct Span
{
    int64_t offset;
    int64_t size;
};

class IfdWalker
{
public:
    explicit IfdWalker(XBitmapStream* stream) : m_stream(stream)
    {
        const int size = stream->GetSize();
        m_fileSize = size > 0 ? size : 0;
    }

    // Walks the file; the last preview found, or size 0.
    Span Walk()
    {
        uint8_t header[8];
        if (!ReadAt(0, header, 8))
            return m_found;
        if (header[0] == 'I' && header[1] == 'I')
            m_bigEndian = false;
        else if (header[0] == 'M' && header[1] == 'M')
            m_bigEndian = true;
        else
            return m_found;
        if (Get16(header + 2) != 42)
            return m_found;
        WalkChain(Get32(header + 4), 0);
        return m_found;
    }

private:
    uint16_t Get16(const uint8_t* p) const
    {
        return m_bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                           : static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
    uint32_t Get32(const uint8_t* p) const
    {
        return m_bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                           : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    bool ReadAt(int64_t offset, void* dst, int64_t n)
    {
        if (offset < 0 || n < 0 || offset > m_fileSize || n > m_fileSize - offset)
            return false;
        const int at = static_cast<int>(offset);
        return m_stream->Seek(at, XBITMAP_SEEK_BEGIN) == at &&
               (n == 0 || m_stream->Read(dst, static_cast<int>(n)));
    }

    // The IFD at offset and the ones chained after it.
    void WalkChain(uint32_t offset, int depth)
    {
        while (offset != 0 && m_visited.size() < static_cast<size_t>(kMaxIfds)) {
            for (uint32_t seen : m_visited)
                if (seen == offset)
                    return; // a loop
            m_visited.push_back(offset);
            uint32_t next = 0;
            if (!WalkIfd(offset, depth, &next))
                return;
            offset = next;
        }
    }

    // One entry's single value (count 1, SHORT or LONG); false otherwise.
    bool SingleValue(const uint8_t* entry, uint32_t* value) const
    {
        const uint16_t type = Get16(entry + 2);
        if (Get32(entry + 4) != 1)
            return false;
        if (type == kTypeShort)
            *value = Get16(entry + 8);
        else if (type == kTypeLong || type == kTypeIfd)
            *value = Get32(entry + 8);
        else
            return false;
        return true;
    }

    bool WalkIfd(uint32_t offset, int depth, uint32_t* next)
    {
        uint8_t countBytes[2];
        if (!ReadAt(offset, countBytes, 2))
            return false;
        const uint16_t count = Get16(countBytes);
        const int64_t bytes = int64_t(count) * 12 + 4;
        if (bytes > m_fileSize - offset - 2)
            return false; // checked before the block is allocated
        std::vector<uint8_t> entries(static_cast<size_t>(bytes));
        if (!ReadAt(int64_t(offset) + 2, entries.data(), bytes))
            return false;
        *next = Get32(entries.data() + static_cast<size_t>(count) * 12);

        uint32_t subFileType = 0, compression = 0, bits = 0;
        uint32_t stripOffset = 0, stripCount = 0, tileOffset = 0, tileCount = 0;
        bool hasStripOffset = false, hasStripCount = false, hasTileOffset = false,
             hasTileCount = false, manyBlocks = false;
        std::vector<uint32_t> subIfds;
        for (uint16_t i = 0; i < count; i++) {
            const uint8_t* e = entries.data() + static_cast<size_t>(i) * 12;
            const uint16_t tag = Get16(e);
            uint32_t value = 0;
            const bool single = SingleValue(e, &value);
            switch (tag) {
            case kTagNewSubFileType:
                subFileType = single ? value : 0;
                break;
            case kTagCompression:
                compression = single ? value : 0;
                break;
            case kTagBitsPerSample:
                // The first sample's depth: inline for up to two SHORTs.
                if (Get16(e + 2) == kTypeShort && Get32(e + 4) <= 2)
                    bits = Get16(e + 8);
                break;
            case kTagStripOffsets:
                hasStripOffset = single;
                stripOffset = value;
                manyBlocks |= !single;
                break;
            case kTagStripByteCounts:
                hasStripCount = single;
                stripCount = value;
                manyBlocks |= !single;
                break;
            case kTagTileOffsets:
                hasTileOffset = single;
                tileOffset = value;
                manyBlocks |= !single;
                break;
            case kTagTileByteCounts:
                hasTileCount = single;
                tileCount = value;
                manyBlocks |= !single;
                break;
            case kTagSubIfds:
                ReadSubIfds(e, &subIfds);
                break;
            default:
                break;
            }
        }

        if (subFileType == 1 && compression == 7 && (bits == 0 || bits == 8) && !manyBlocks) {
            Span span = {-1, 0};
            if (hasStripOffset && hasStripCount && !hasTileOffset && !hasTileCount)
                span = {stripOffset, stripCount};
            else if (hasTileOffset && hasTileCount && !hasStripOffset && !hasStripCount)
                span = {tileOffset, tileCount};
            uint8_t soi[2];
            if (span.size >= 4 && span.offset >= 0 && span.size <= m_fileSize - span.offset &&
                ReadAt(span.offset, soi, 2) && soi[0] == 0xFF && soi[1] == 0xD8)
                m_found = span;
        }
        if (depth < kMaxDepth) {
            for (uint32_t sub : subIfds)
                WalkChain(sub, depth + 1);
        }
        return true;
    }

    // The offsets of a SubIFDs entry: inline for one, else from the offset it holds.
    void ReadSubIfds(const uint8_t* e, std::vector<uint32_t>* out)
    {
        const uint16_t type = Get16(e + 2);
        uint32_t n = Get32(e + 4);
        if ((type != kTypeLong && type != kTypeIfd) || n == 0)
            return;
        if (n == 1) {
            out->push_back(Get32(e + 8));
            return;
        }
        if (n > kMaxSubIfds)
            n = kMaxSubIfds;
        std::vector<uint8_t> list(static_cast<size_t>(n) * 4);
        if (!ReadAt(Get32(e + 8), list.data(), static_cast<int64_t>(list.size())))
            return;
        for (uint32_t i = 0; i < n; i++)
            out->push_back(Get32(list.data() + static_cast<size_t>(i) * 4));
    }

    XBitmapStream* m_stream;
    int64_t m_fileSize = 0;
    bool m_bigEndian = false;
    std::vector<uint32_t> m_visited;
    Span m_found = {-1, 0};
};

} // namespace

int ReadDngPreview(XBitmapStream* stream, XBitmapBuffer* preview)
{
    if (!preview)
        return 0;
    preview->Free();
    if (!stream)
        return 0;
    IfdWalker walker(stream);
    const Span found = walker.Walk();
    // The walk checked the span against the file's size.
    if (found.size <= 0 || found.size > 0x7FFFFFFF)
        return 0;
    const int at = static_cast<int>(found.offset);
    if (stream->Seek(at, XBITMAP_SEEK_BEGIN) != at || !preview->Alloc(static_cast<int>(found.size)))
        return 0;
    if (!stream->Read(preview->data, preview->size)) {
        preview->Free();
        return 0;
    }
    return 1;
}
