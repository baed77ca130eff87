// Test support: ZIP archives made in memory with zlib, with every field of an entry
// settable to test readers against broken and hostile archives.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/foundation/ZlibRaw.h"

// One entry of an archive made by ZipBuilder. The declared fields default to the truth.
struct ZipItem
{
    std::string name;
    Bytes data;
    int method = 8; // 0 and 8 are encoded; any other number is stored as is
    WORD flags = 0;
    DWORD attributes = 0;
    long long declaredCrc = -1;
    long long declaredSize = -1; // uncompressed size in the central directory
    long long declaredCompressed = -1;
    Bytes localExtra; // an extra field the local header has and the central one not
    // The entry's deflate stream as it stands (method 8; data unused): declaredCrc and
    // declaredSize must give what it decodes to.
    Bytes deflated;
    bool badLocalSignature = false;
};

class ZipBuilder
{
public:
    ZipBuilder& Add(const ZipItem& item)
    {
        m_items.push_back(item);
        return *this;
    }
    ZipBuilder& Comment(const std::string& c)
    {
        m_comment = c;
        return *this;
    }
    ZipBuilder& Prefix(const Bytes& p)
    {
        m_prefix = p;
        return *this;
    }

    Bytes Build()
    {
        Bytes z = m_prefix;
        Bytes central;
        m_payloadOffsets.clear();
        for (const ZipItem& it : m_items) {
            const bool packed = !it.deflated.empty();
            Bytes payload = packed ? it.deflated : it.method == 8 ? RawDeflate(it.data, 6) : it.data;
            DWORD crc = packed ? static_cast<DWORD>(it.declaredCrc)
                               : crc32(0, it.data.data(), static_cast<uInt>(it.data.size()));
            const DWORD size = packed ? static_cast<DWORD>(it.declaredSize)
                                      : static_cast<DWORD>(it.data.size());
            DWORD localOffset = static_cast<DWORD>(z.size());
            Put32(z, it.badLocalSignature ? 0x04034b51 : 0x04034b50);
            Put16(z, 20);
            Put16(z, it.flags);
            Put16(z, static_cast<WORD>(it.method));
            Put32(z, 0); // time and date
            Put32(z, crc);
            Put32(z, static_cast<DWORD>(payload.size()));
            Put32(z, size);
            Put16(z, static_cast<WORD>(it.name.size()));
            Put16(z, static_cast<WORD>(it.localExtra.size()));
            z.insert(z.end(), it.name.begin(), it.name.end());
            z.insert(z.end(), it.localExtra.begin(), it.localExtra.end());
            m_payloadOffsets.push_back(z.size());
            z.insert(z.end(), payload.begin(), payload.end());

            Put32(central, 0x02014b50);
            Put16(central, 20);
            Put16(central, 20);
            Put16(central, it.flags);
            Put16(central, static_cast<WORD>(it.method));
            Put32(central, 0);
            Put32(central, it.declaredCrc >= 0 ? static_cast<DWORD>(it.declaredCrc) : crc);
            Put32(central, it.declaredCompressed >= 0 ? static_cast<DWORD>(it.declaredCompressed)
                                                      : static_cast<DWORD>(payload.size()));
            Put32(central, it.declaredSize >= 0 ? static_cast<DWORD>(it.declaredSize) : size);
            Put16(central, static_cast<WORD>(it.name.size()));
            Put16(central, 0); // extra
            Put16(central, 0); // comment
            Put16(central, 0); // disk
            Put16(central, 0); // internal attributes
            Put32(central, it.attributes);
            Put32(central, localOffset);
            central.insert(central.end(), it.name.begin(), it.name.end());
        }
        DWORD centralOffset = static_cast<DWORD>(z.size());
        z.insert(z.end(), central.begin(), central.end());
        Put32(z, 0x06054b50);
        Put16(z, 0);
        Put16(z, 0);
        Put16(z, static_cast<WORD>(m_items.size()));
        Put16(z, static_cast<WORD>(m_items.size()));
        Put32(z, static_cast<DWORD>(central.size()));
        Put32(z, centralOffset);
        Put16(z, static_cast<WORD>(m_comment.size()));
        z.insert(z.end(), m_comment.begin(), m_comment.end());
        return z;
    }

    // where the compressed bytes of the i-th item start in the last build
    size_t PayloadOffset(size_t i) const { return m_payloadOffsets[i]; }

private:
    static void Put16(Bytes& b, unsigned v)
    {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }
    static void Put32(Bytes& b, DWORD v)
    {
        Put16(b, v & 0xFFFF);
        Put16(b, v >> 16);
    }
    std::vector<ZipItem> m_items;
    std::string m_comment;
    Bytes m_prefix;
    std::vector<size_t> m_payloadOffsets;
};
