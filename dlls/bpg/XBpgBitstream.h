// Bit-level pieces that the BPG library (dlls/bpg) and the program's BPG writer
// (image/codecs) share: the bit reader and writer of HEVC syntax (u(n), Exp-Golomb
// ue(v)), the ue7 numbers of the BPG header, NAL units in a stream with start codes, and
// the compact HEVC header that a BPG file keeps in place of the sequence parameter set.
// The writer builds the compact header from an encoder's parameter set and the library
// builds the parameter sets back from it through the same record, so the one is the
// exact inverse of the other.
//
// Everything here works on caller memory, allocates nothing but vectors, and has no
// state: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- NAL units ----

enum BpgNalType
{
    kNalVps = 32,
    kNalSps = 33,
    kNalPps = 34,
    kNalPrefixSei = 39,
    kNalSuffixSei = 40,
};

// The length of the start code at data (3 or 4 bytes), or 0 when there is none.
inline int StartCodeLength(const uint8_t* data, int length)
{
    if (length >= 3 && data[0] == 0 && data[1] == 0) {
        if (data[2] == 1)
            return 3;
        if (length >= 4 && data[2] == 0 && data[3] == 1)
            return 4;
    }
    return 0;
}

// The offset of the next start code (00 00 01, or 00 00 00 01 counted from its first
// zero) at or after `from`, or length when there is none.
inline int FindStartCode(const uint8_t* data, int length, int from)
{
    for (int i = from; i + 2 < length; i++) {
        if (data[i + 2] > 1) {
            i += 2; // no start code can cover this byte's position
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i > from && data[i - 1] == 0 ? i - 1 : i;
    }
    return length;
}

// The length of the NAL unit at data, its start code included: up to the next start
// code or the end of the data. -1 when data does not start with a start code followed
// by at least 2 bytes.
inline int FindNalEnd(const uint8_t* data, int length)
{
    const int start = StartCodeLength(data, length);
    if (start == 0 || length - start < 2)
        return -1;
    return FindStartCode(data, length, start);
}

inline int NalType(const uint8_t* header)
{
    return (header[0] >> 1) & 0x3F;
}

inline int NalLayerId(const uint8_t* header)
{
    return ((header[0] & 1) << 5) | (header[1] >> 3);
}

// The payload of a NAL unit (from its 2-byte header on, start code excluded) without
// its emulation-prevention bytes: every 00 00 03 becomes 00 00.
inline std::vector<uint8_t> UnescapeNal(const uint8_t* data, int length)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length > 0 ? length : 0));
    int zeros = 0;
    for (int i = 0; i < length; i++) {
        const uint8_t b = data[i];
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    return out;
}

// The inverse: a payload with emulation-prevention bytes inserted wherever two zero
// bytes are followed by a byte of 3 or less.
inline void EscapeNal(const std::vector<uint8_t>& payload, std::vector<uint8_t>& out)
{
    int zeros = 0;
    for (uint8_t b : payload) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
}

// ---- bits ----

// Reads bit fields, most significant bit first. Reading past the end yields zero bits
// and sets `failed`; a value that cannot be an Exp-Golomb number of 32 bits does too.
class BpgBitReader
{
public:
    BpgBitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint32_t Bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            v <<= 1;
            if (m_pos < m_size * 8) {
                v |= (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1;
            } else {
                failed = true;
            }
            m_pos++;
        }
        return v;
    }
    void Skip(int n) { SkipBits(n); }
    uint32_t Ue()
    {
        int zeros = 0;
        while (Bits(1) == 0) {
            if (failed || ++zeros > 31) {
                failed = true;
                return 0;
            }
        }
        if (zeros == 0)
            return 0;
        return static_cast<uint32_t>((uint64_t(1) << zeros) - 1 + Bits(zeros));
    }
    size_t Position() const { return m_pos; }

    bool failed = false;

private:
    void SkipBits(int n)
    {
        m_pos += static_cast<size_t>(n);
        if (m_pos > m_size * 8)
            failed = true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Writes bit fields, most significant bit first, into a growing byte vector.
class BpgBitWriter
{
public:
    void Bits(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            if ((m_bits & 7) == 0)
                bytes.push_back(0);
            if ((v >> i) & 1)
                bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits & 7));
            m_bits++;
        }
    }
    void Ue(uint32_t v)
    {
        const uint64_t code = uint64_t(v) + 1;
        int n = 0;
        while ((code >> (n + 1)) != 0)
            n++;
        Bits(0, n);
        // n + 1 bits of v + 1 (at most 33: written in two parts)
        if (n >= 32) {
            Bits(1, 1);
            Bits(static_cast<uint32_t>(code), 32);
        } else {
            Bits(static_cast<uint32_t>(code), n + 1);
        }
    }
    // Zero bits up to the next byte boundary.
    void AlignZero() { m_bits = bytes.size() * 8; }
    // The rbsp trailing bits: a 1, then zeros to the byte boundary.
    void Trailing()
    {
        Bits(1, 1);
        AlignZero();
    }

    std::vector<uint8_t> bytes;

private:
    size_t m_bits = 0;
};

// ---- ue7 numbers of the BPG header ----

// The most bytes a ue7(32) number takes.
const int kUe7MaxBytes = 5;

// Reads a ue7 number at data[*pos]: groups of 7 bits, most significant first, every
// byte but the last with bit 7 set, in its shortest form, at most 5 bytes and 32 bits.
// Advances *pos; false (and *pos unchanged) when the number is cut short, longer than
// 5 bytes, not in its shortest form or above 2^32 - 1.
inline bool ReadUe7(const uint8_t* data, size_t size, size_t* pos, uint32_t* value)
{
    uint64_t v = 0;
    size_t p = *pos;
    for (int i = 0; i < kUe7MaxBytes; i++, p++) {
        if (p >= size)
            return false;
        const uint8_t b = data[p];
        if (i == 0 && b == 0x80)
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            if (v > 0xFFFFFFFFu)
                return false;
            *value = static_cast<uint32_t>(v);
            *pos = p + 1;
            return true;
        }
    }
    return false;
}

// Appends v as a ue7 number in as few bytes as it needs.
inline void WriteUe7(std::vector<uint8_t>& out, uint32_t v)
{
    int n = 1;
    while (n < kUe7MaxBytes && (v >> (7 * n)) != 0)
        n++;
    for (int i = n - 1; i >= 0; i--) {
        const uint8_t group = static_cast<uint8_t>((v >> (7 * i)) & 0x7F);
        out.push_back(i > 0 ? static_cast<uint8_t>(group | 0x80) : group);
    }
}

// ---- the compact HEVC header ----

// The fields of a sequence parameter set that a BPG file keeps, in the order it keeps
// them. The other fields take fixed values (see XBpgParameterSets in the library).
struct BpgHevcHeader
{
    uint32_t log2MinCbSizeMinus3 = 0;
    uint32_t log2DiffMaxMinCbSize = 0;
    uint32_t log2MinTbSizeMinus2 = 0;
    uint32_t log2DiffMaxMinTbSize = 0;
    uint32_t maxTransformHierarchyDepthIntra = 0;
    uint32_t sampleAdaptiveOffset = 0;
    uint32_t pcm = 0;
    uint32_t pcmBitDepthLumaMinus1 = 0;
    uint32_t pcmBitDepthChromaMinus1 = 0;
    uint32_t log2MinPcmCbSizeMinus3 = 0;
    uint32_t log2DiffMaxMinPcmCbSize = 0;
    uint32_t pcmLoopFilterDisabled = 0;
    uint32_t strongIntraSmoothing = 0;
    uint32_t spsExtension = 0;
    uint32_t rangeExtension = 0;
    uint32_t extension7Bits = 0;
    uint32_t rangeExtensionFlags = 0; // the 9 flags as a number, the first the highest bit
};

// Writes or reads the header's fields (without its length), the same fields in the same
// order either way.
template <typename Io> void TransferBpgHevcHeader(Io& io, BpgHevcHeader& h)
{
    io.Ue(h.log2MinCbSizeMinus3);
    io.Ue(h.log2DiffMaxMinCbSize);
    io.Ue(h.log2MinTbSizeMinus2);
    io.Ue(h.log2DiffMaxMinTbSize);
    io.Ue(h.maxTransformHierarchyDepthIntra);
    io.Flag(h.sampleAdaptiveOffset);
    io.Flag(h.pcm);
    if (h.pcm) {
        io.Field(h.pcmBitDepthLumaMinus1, 4);
        io.Field(h.pcmBitDepthChromaMinus1, 4);
        io.Ue(h.log2MinPcmCbSizeMinus3);
        io.Ue(h.log2DiffMaxMinPcmCbSize);
        io.Flag(h.pcmLoopFilterDisabled);
    }
    io.Flag(h.strongIntraSmoothing);
    io.Flag(h.spsExtension);
    if (h.spsExtension) {
        io.Flag(h.rangeExtension);
        io.Field(h.extension7Bits, 7);
    }
    if (h.rangeExtension)
        io.Field(h.rangeExtensionFlags, 9);
}

struct BpgHeaderWriteIo
{
    BpgBitWriter& w;
    void Ue(uint32_t& v) { w.Ue(v); }
    void Flag(uint32_t& v) { w.Bits(v & 1, 1); }
    void Field(uint32_t& v, int n) { w.Bits(v, n); }
};

struct BpgHeaderReadIo
{
    BpgBitReader& r;
    void Ue(uint32_t& v) { v = r.Ue(); }
    void Flag(uint32_t& v) { v = r.Bits(1); }
    void Field(uint32_t& v, int n) { v = r.Bits(n); }
};

// The header's bytes: its fields zero-padded to a byte, without the length.
inline std::vector<uint8_t> WriteBpgHevcHeader(const BpgHevcHeader& header)
{
    BpgBitWriter w;
    BpgHeaderWriteIo io{w};
    BpgHevcHeader copy = header;
    TransferBpgHevcHeader(io, copy);
    w.AlignZero();
    return w.bytes;
}

// Reads the header's fields from its bytes; false when they run past the bytes.
inline bool ReadBpgHevcHeader(const uint8_t* data, size_t size, BpgHevcHeader* header)
{
    BpgBitReader r(data, size);
    BpgHeaderReadIo io{r};
    TransferBpgHevcHeader(io, *header);
    return !r.failed;
}
