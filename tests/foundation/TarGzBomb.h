// Test support: tar headers, and deflate streams and tar.gz archives whose data holds
// gigabytes of zeros in a few megabytes (an archive "bomb"), made by the test with zlib in
// moments.
#pragma once

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace bombtest {

// One ustar header of a regular file of that size (at most 8 GiB - 1).
inline std::string TarHeader(const std::string& name, unsigned long long size)
{
    char header[512] = {};
    snprintf(header, 100, "%s", name.c_str());
    memcpy(header + 100, "0000644", 8);
    memcpy(header + 108, "0000000", 8);
    memcpy(header + 116, "0000000", 8);
    snprintf(header + 124, 12, "%011llo", size);
    memcpy(header + 136, "00000000000", 12);
    header[156] = '0';
    memcpy(header + 257, "ustar", 6);
    memcpy(header + 263, "00", 2);
    memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : std::string(header, 512))
        sum += c;
    snprintf(header + 148, 8, "%06o", sum);
    header[155] = ' ';
    return std::string(header, 512);
}

// A piece of the uncompressed stream: its bytes, then that many zero bytes.
struct GzipPart
{
    std::string bytes;
    unsigned long long zeros;
};

// A raw deflate stream with the CRC-32 and size of what it decodes to.
struct DeflatedParts
{
    std::string stream;
    uLong crc;
    unsigned long long size;
};

// The parts in order as one raw deflate stream. The zeros cost about a kilobyte per MiB: one
// MiB is compressed once, ending at a full flush so that it refers to nothing before it, and
// its bytes are repeated.
inline DeflatedParts DeflateParts(const std::vector<GzipPart>& parts)
{
    z_stream z = {};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out;
    auto run = [&](const void* data, size_t size, int flush) {
        z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        z.avail_in = static_cast<uInt>(size);
        unsigned char buffer[65536];
        do {
            z.next_out = buffer;
            z.avail_out = sizeof(buffer);
            const int rc = deflate(&z, flush);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw std::runtime_error("deflate");
            out.append(reinterpret_cast<const char*>(buffer), sizeof(buffer) - z.avail_out);
        } while (z.avail_out == 0 || z.avail_in > 0);
    };
    const size_t kMiB = 1 << 20;
    const std::vector<unsigned char> zeros(kMiB);
    const uLong zeroCrc = crc32(0, zeros.data(), static_cast<uInt>(kMiB));
    std::string chunk;
    uLong crc = crc32(0, nullptr, 0);
    unsigned long long total = 0;
    for (const GzipPart& part : parts) {
        run(part.bytes.data(), part.bytes.size(), Z_FULL_FLUSH);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(part.bytes.data()),
                    static_cast<uInt>(part.bytes.size()));
        total += part.bytes.size();
        unsigned long long left = part.zeros;
        for (; left >= kMiB; left -= kMiB) {
            if (chunk.empty()) {
                const size_t before = out.size();
                run(zeros.data(), kMiB, Z_FULL_FLUSH);
                chunk = out.substr(before);
            } else {
                out += chunk;
            }
            crc = crc32_combine(crc, zeroCrc, static_cast<z_off_t>(kMiB));
            total += kMiB;
        }
        if (left) {
            run(zeros.data(), static_cast<size_t>(left), Z_FULL_FLUSH);
            crc = crc32(crc, zeros.data(), static_cast<uInt>(left));
            total += left;
        }
    }
    run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return {out, crc, total};
}

// A gzip member of the parts in order (DeflateParts).
inline std::string GzipOfParts(const std::vector<GzipPart>& parts)
{
    const DeflatedParts deflated = DeflateParts(parts);
    std::string out("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    out += deflated.stream;
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((deflated.crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((deflated.size >> (8 * i)) & 0xFF);
    return out;
}

// An entry of a bomb: a name and its data, the given bytes followed by that many zeros.
struct BombEntry
{
    std::string name;
    std::string bytes;
    unsigned long long zeros;
};

// A tar.gz of the entries; gigabytes of zeros make a file of about a thousandth of it.
inline std::string TarGzBomb(const std::vector<BombEntry>& entries)
{
    std::vector<GzipPart> parts;
    for (const BombEntry& entry : entries) {
        const unsigned long long size = entry.bytes.size() + entry.zeros;
        parts.push_back({TarHeader(entry.name, size) + entry.bytes, entry.zeros});
        parts.push_back({std::string(static_cast<size_t>((512 - size % 512) % 512), '\0'), 0});
    }
    parts.push_back({std::string(1024, '\0'), 0});
    return GzipOfParts(parts);
}

} // namespace bombtest
