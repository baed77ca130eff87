#include "foundation/XInflate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/foundation/ZlibRaw.h"

namespace {

struct Decoded
{
    int err;
    Bytes out;
    bool finished;
};

// Feeds the stream in the given chunk sizes (the last chunk takes the rest), collecting
// the output of every call; stops at an error or when the stream has finished.
Decoded Feed(XInflate& inf, const Bytes& stream, const std::vector<size_t>& chunks)
{
    Decoded d = {0, {}, false};
    size_t pos = 0;
    for (size_t i = 0; pos < stream.size() || i == 0; i++) {
        size_t n = stream.size() - pos;
        if (i < chunks.size() && chunks[i] < n)
            n = chunks[i];
        d.err = inf.Inflate(stream.data() + pos, static_cast<DWORD>(n));
        pos += n;
        if (d.err != 0)
            break;
        d.out.insert(d.out.end(), inf.GetOutput(), inf.GetOutput() + inf.GetOutputLength());
        if (inf.IsFinished())
            break;
    }
    d.finished = inf.IsFinished();
    return d;
}

enum FeedMode
{
    WHOLE,
    BYTE_BY_BYTE,
    RANDOM_SPLITS,
};

std::vector<size_t> Chunks(FeedMode mode, size_t total, unsigned seed)
{
    std::vector<size_t> chunks;
    if (mode == BYTE_BY_BYTE) {
        chunks.assign(total, 1);
    } else if (mode == RANDOM_SPLITS) {
        std::mt19937 rng(seed);
        // mostly short pieces, so that splits fall inside codes and headers
        std::uniform_int_distribution<size_t> small(1, 9), large(10, 40000);
        for (size_t done = 0; done < total;) {
            size_t n = rng() % 4 ? small(rng) : large(rng);
            chunks.push_back(n);
            done += n;
        }
    }
    return chunks;
}

Decoded DecodeFresh(const Bytes& stream, FeedMode mode = WHOLE, unsigned seed = 1)
{
    XInflate inf;
    EXPECT_TRUE(inf.Reset());
    return Feed(inf, stream, Chunks(mode, stream.size(), seed));
}

Bytes RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

// Text-like data: words from a small vocabulary, so matches of all lengths and distances.
Bytes WordSoup(size_t n, unsigned seed)
{
    static const char* words[] = {"pixel ",  "nest ", "viewer ", "image\n", "deflate ",
                                  "window ", "zoom ", "page ",   "the ",    "archive, "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % 10];
        if (rng() % 50 == 0)
            s += std::to_string(rng());
    }
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

// Real data: the start of this test program's own file.
Bytes OwnExecutable(size_t limit)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    Bytes b(limit);
    DWORD read = 0;
    if (h != INVALID_HANDLE_VALUE) {
        ReadFile(h, b.data(), static_cast<DWORD>(limit), &read, nullptr);
        CloseHandle(h);
    }
    b.resize(read);
    return b;
}

// Writes a DEFLATE bit stream: header fields least significant bit first, Huffman codes
// most significant bit first.
class BitWriter
{
public:
    BitWriter& Bits(unsigned value, int count)
    {
        for (int i = 0; i < count; i++)
            Bit((value >> i) & 1);
        return *this;
    }
    BitWriter& Code(unsigned code, int length)
    {
        for (int i = length - 1; i >= 0; i--)
            Bit((code >> i) & 1);
        return *this;
    }
    BitWriter& Align()
    {
        while (m_count)
            Bit(0);
        return *this;
    }
    BitWriter& Byte(unsigned char b)
    {
        Align();
        m_bytes.push_back(b);
        return *this;
    }
    Bytes Finish()
    {
        Align();
        return m_bytes;
    }

private:
    void Bit(unsigned b)
    {
        if (m_count == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= static_cast<unsigned char>(b << m_count);
        m_count = (m_count + 1) & 7;
    }
    Bytes m_bytes;
    int m_count = 0;
};

std::vector<unsigned> CanonicalCodes(const std::vector<int>& lengths)
{
    int count[16] = {};
    for (int l : lengths)
        count[l]++;
    count[0] = 0;
    unsigned next[16] = {};
    unsigned code = 0;
    for (int bits = 1; bits < 16; bits++) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<unsigned> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); i++)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
    return codes;
}

// The fixed literal/length code of a symbol.
void FixedSymbol(BitWriter& w, int sym)
{
    if (sym < 144)
        w.Code(0x30 + sym, 8);
    else if (sym < 256)
        w.Code(0x190 + sym - 144, 9);
    else if (sym < 280)
        w.Code(sym - 256, 7);
    else
        w.Code(0xC0 + sym - 280, 8);
}

const int kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block header whose code-length code gives lengths 0..15 four-bit codes; the
// literal/length and distance lengths are sent one by one.
struct Dynamic
{
    std::vector<unsigned> lit, dist;
    std::vector<int> litLen, distLen;
};

Dynamic DynamicHeader(BitWriter& w, bool final, const std::vector<int>& lit,
                      const std::vector<int>& dist)
{
    w.Bits(final, 1).Bits(2, 2);
    w.Bits(static_cast<unsigned>(lit.size() - 257), 5);
    w.Bits(static_cast<unsigned>(dist.size() - 1), 5);
    w.Bits(19 - 4, 4);
    std::vector<int> clc(19, 0);
    for (int i = 0; i < 16; i++)
        clc[i] = 4;
    for (int i = 0; i < 19; i++)
        w.Bits(clc[kCodeLenOrder[i]], 3);
    std::vector<unsigned> clcCodes = CanonicalCodes(clc);
    for (int l : lit)
        w.Code(clcCodes[l], 4);
    for (int l : dist)
        w.Code(clcCodes[l], 4);
    return {CanonicalCodes(lit), CanonicalCodes(dist), lit, dist};
}

std::vector<int> Lengths(size_t count, std::initializer_list<std::pair<int, int>> used)
{
    std::vector<int> v(count, 0);
    for (auto& p : used)
        v[p.first] = p.second;
    return v;
}

TEST(XInflate, DecodesWhatZlibEncodesAtEveryLevelAndAnySplit)
{
    struct Sample
    {
        const char* name;
        Bytes data;
    };
    const Sample samples[] = {
        {"random", RandomBytes(150000, 7)},
        {"words", WordSoup(300000, 8)},
        {"zeros", Bytes(100000, 0)},
        {"executable", OwnExecutable(400000)},
        {"empty", Bytes()},
        {"one byte", Bytes(1, 'x')},
    };
    struct Setting
    {
        int level;
        int strategy;
    };
    std::vector<Setting> settings;
    for (int level = 0; level <= 9; level++)
        settings.push_back({level, Z_DEFAULT_STRATEGY});
    for (int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
        settings.push_back({6, strategy});

    XInflate inf; // one object for every stream: Reset must be enough between them
    unsigned seed = 1;
    ASSERT_GT(samples[3].data.size(), 100000u);
    for (const Sample& s : samples) {
        for (const Setting& st : settings) {
            Bytes stream = RawDeflate(s.data, st.level, st.strategy);
            for (FeedMode mode : {WHOLE, BYTE_BY_BYTE, RANDOM_SPLITS}) {
                SCOPED_TRACE(testing::Message() << s.name << " level " << st.level << " strategy "
                                                << st.strategy << " mode " << mode);
                ASSERT_TRUE(inf.Reset());
                Decoded d = Feed(inf, stream, Chunks(mode, stream.size(), seed++));
                ASSERT_EQ(0, d.err);
                ASSERT_TRUE(d.finished);
                ASSERT_TRUE(d.out == s.data);
            }
        }
    }
}

// Bit flips in valid streams: wherever zlib still decodes a complete stream, the output is
// the same, and every way of splitting the input gives the same result.
TEST(XInflate, CorruptedStreamsAgreeWithZlibAndAcrossSplits)
{
    std::mt19937 rng(42);
    const Bytes text = WordSoup(3000, 3);
    int zlibAccepted = 0;
    for (int level : {1, 6, 9}) {
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
            const Bytes good = RawDeflate(text, level, strategy);
            for (int round = 0; round < 700; round++) {
                Bytes bad = good;
                int flips = 1 + static_cast<int>(rng() % 3);
                for (int f = 0; f < flips; f++)
                    bad[rng() % bad.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
                SCOPED_TRACE(testing::Message() << "level " << level << " round " << round);
                Decoded whole = DecodeFresh(bad, WHOLE);
                Decoded bytewise = DecodeFresh(bad, BYTE_BY_BYTE);
                Decoded split = DecodeFresh(bad, RANDOM_SPLITS, round);
                ASSERT_EQ(whole.err, bytewise.err);
                ASSERT_EQ(whole.err, split.err);
                if (whole.err == 0) {
                    ASSERT_EQ(whole.finished, bytewise.finished);
                    ASSERT_TRUE(whole.out == bytewise.out);
                    ASSERT_TRUE(whole.out == split.out);
                }
                Bytes reference;
                if (RawInflate(bad, &reference)) {
                    zlibAccepted++;
                    ASSERT_EQ(0, whole.err);
                    ASSERT_TRUE(whole.finished);
                    ASSERT_TRUE(whole.out == reference);
                }
            }
        }
    }
    EXPECT_GT(zlibAccepted, 50); // the comparison did happen
}

TEST(XInflate, ResetStartsAnIndependentStream)
{
    // A match at the very start of a stream reaches before it: it must read zeros, not
    // the previous stream's bytes.
    BitWriter w;
    w.Bits(1, 1).Bits(1, 2);
    FixedSymbol(w, 'A');
    FixedSymbol(w, 259);      // length 5
    w.Code(13, 5).Bits(3, 5); // distance symbol 13: 97 + 3 = 100
    FixedSymbol(w, 256);
    const Bytes reachesBack = w.Finish();
    const Bytes expected = {'A', 0, 0, 0, 0, 0};

    XInflate inf;
    ASSERT_TRUE(inf.Reset());
    const Bytes first = WordSoup(50000, 9);
    Decoded a = Feed(inf, RawDeflate(first, 6), {});
    ASSERT_EQ(0, a.err);
    ASSERT_TRUE(a.out == first);

    ASSERT_TRUE(inf.Reset());
    Decoded b = Feed(inf, reachesBack, {});
    EXPECT_EQ(0, b.err);
    EXPECT_TRUE(b.finished);
    EXPECT_TRUE(b.out == expected);

    // and the first stream again decodes as before after its successor
    ASSERT_TRUE(inf.Reset());
    Decoded again = Feed(inf, RawDeflate(first, 9), Chunks(RANDOM_SPLITS, 100000, 5));
    EXPECT_EQ(0, again.err);
    EXPECT_TRUE(again.out == first);
}

TEST(XInflate, OutputBeyondTheInitialBufferComesInOneCall)
{
    Bytes data = WordSoup(700000, 11);
    Bytes noise = RandomBytes(300000, 12);
    data.insert(data.end(), noise.begin(), noise.end());
    const Bytes stream = RawDeflate(data, 6);

    XInflate inf;
    ASSERT_TRUE(inf.Reset());
    ASSERT_EQ(0, inf.Inflate(stream.data(), static_cast<DWORD>(stream.size())));
    EXPECT_TRUE(inf.IsFinished());
    ASSERT_EQ(data.size(), inf.GetOutputLength());
    EXPECT_TRUE(Bytes(inf.GetOutput(), inf.GetOutput() + inf.GetOutputLength()) == data);
    EXPECT_GT(data.size(), static_cast<size_t>(XInflate::INITIAL_OUTPUT_CAPACITY));
}

TEST(XInflate, CallOrderErrors)
{
    const Bytes stream = RawDeflate(WordSoup(1000, 1), 6);
    XInflate inf;
    EXPECT_EQ(XINFLATE_ERR_NOT_INITIALIZED,
              inf.Inflate(stream.data(), static_cast<DWORD>(stream.size())));

    ASSERT_TRUE(inf.Reset());
    ASSERT_EQ(0, inf.Inflate(stream.data(), static_cast<DWORD>(stream.size())));
    ASSERT_TRUE(inf.IsFinished());
    EXPECT_EQ(XINFLATE_ERR_STREAM_FINISHED, inf.Inflate(stream.data(), 1));
    EXPECT_EQ(0u, inf.GetOutputLength());

    // an error ends the stream until the next Reset
    const unsigned char reserved[] = {0x07};
    ASSERT_TRUE(inf.Reset());
    EXPECT_EQ(XINFLATE_ERR_BLOCKTYPE, inf.Inflate(reserved, 1));
    EXPECT_EQ(XINFLATE_ERR_BLOCKTYPE,
              inf.Inflate(stream.data(), static_cast<DWORD>(stream.size())));
    ASSERT_TRUE(inf.Reset());
    EXPECT_EQ(0, inf.Inflate(stream.data(), static_cast<DWORD>(stream.size())));
    EXPECT_TRUE(inf.IsFinished());

    // input after the final block is ignored
    Bytes trailing = stream;
    trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF});
    Decoded d = DecodeFresh(trailing);
    EXPECT_EQ(0, d.err);
    EXPECT_TRUE(d.finished);
}

struct Case
{
    const char* name;
    Bytes stream;
    int err;
    Bytes out; // expected output when err is 0
};

std::vector<Case> InvalidStreams()
{
    std::vector<Case> cases;
    {
        cases.push_back({"reserved block type",
                         BitWriter().Bits(1, 1).Bits(3, 2).Finish(),
                         XINFLATE_ERR_BLOCKTYPE,
                         {}});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(0, 2).Align().Bits(5, 16).Bits(0xFFFF, 16); // NLEN should be ~5
        cases.push_back({"stored NLEN", w.Finish(), XINFLATE_ERR_STORED_LEN, {}});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(1, 2);
        FixedSymbol(w, 'a');
        FixedSymbol(w, 257);
        w.Code(30, 5);
        cases.push_back({"fixed distance symbol 30", w.Finish(), XINFLATE_ERR_INVALID_DIST, {}});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(1, 2);
        FixedSymbol(w, 286);
        cases.push_back({"fixed length symbol 286", w.Finish(), XINFLATE_ERR_INVALID_SYMBOL, {}});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(15, 4);
        cases.push_back({"287 literal/length codes", w.Finish(), XINFLATE_ERR_HEADER, {}});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(15, 4);
        cases.push_back({"31 distance codes", w.Finish(), XINFLATE_ERR_HEADER, {}});
    }
    {
        BitWriter w; // two 2-bit codes leave half of the code space empty
        DynamicHeader(w, true, Lengths(257, {{'a', 2}, {256, 2}}), Lengths(1, {{0, 1}}));
        cases.push_back({"incomplete literal code", w.Finish(), XINFLATE_ERR_HUFFMAN_TABLE, {}});
    }
    {
        BitWriter w;
        DynamicHeader(w, true, Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}}), Lengths(1, {{0, 1}}));
        cases.push_back({"over-subscribed code", w.Finish(), XINFLATE_ERR_HUFFMAN_TABLE, {}});
    }
    {
        BitWriter w; // one distance code, but of two bits: not the allowed one-bit form
        DynamicHeader(w, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), Lengths(1, {{0, 2}}));
        cases.push_back({"single 2-bit distance code", w.Finish(), XINFLATE_ERR_HUFFMAN_TABLE, {}});
    }
    {
        BitWriter w; // code-length code with only three of four 2-bit codes
        w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4);
        w.Bits(2, 3).Bits(2, 3).Bits(2, 3).Bits(0, 3); // symbols 16, 17, 18
        cases.push_back(
            {"incomplete code-length code", w.Finish(), XINFLATE_ERR_HUFFMAN_TABLE, {}});
    }
    {
        BitWriter w; // no distance codes, yet a match
        Dynamic d =
            DynamicHeader(w, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), Lengths(1, {}));
        w.Code(d.lit['a'], 1).Code(d.lit[257], 2).Bits(0, 8);
        cases.push_back(
            {"match without distance codes", w.Finish(), XINFLATE_ERR_INVALID_DIST, {}});
    }
    return cases;
}

TEST(XInflate, InvalidStreamsFailWithTheirCode)
{
    for (const Case& c : InvalidStreams()) {
        SCOPED_TRACE(c.name);
        for (FeedMode mode : {WHOLE, BYTE_BY_BYTE}) {
            Decoded d = DecodeFresh(c.stream, mode);
            EXPECT_EQ(c.err, d.err) << "mode " << mode;
        }
        Bytes reference;
        EXPECT_FALSE(RawInflate(c.stream, &reference));
    }
}

// Streams that are valid though no zlib encoder writes them, and forms this decoder
// accepts on purpose.
TEST(XInflate, UnusualValidStreams)
{
    std::vector<Case> cases;
    {
        BitWriter w; // an empty stored block, then the data in a fixed block
        w.Bits(0, 1).Bits(0, 2).Align().Bits(0, 16).Bits(0xFFFF, 16);
        w.Bits(1, 1).Bits(1, 2);
        FixedSymbol(w, 'o');
        FixedSymbol(w, 'k');
        FixedSymbol(w, 256);
        cases.push_back({"empty stored block", w.Finish(), 0, {'o', 'k'}});
    }
    {
        BitWriter w; // stored bytes after a fixed block: the first ones come from held bits
        w.Bits(0, 1).Bits(1, 2);
        FixedSymbol(w, 'x');
        FixedSymbol(w, 256);
        w.Bits(1, 1).Bits(0, 2).Align().Bits(3, 16).Bits(0xFFFC, 16);
        w.Byte('1').Byte('2').Byte('3');
        cases.push_back({"stored after fixed", w.Finish(), 0, {'x', '1', '2', '3'}});
    }
    {
        BitWriter w; // a single one-bit distance code (RFC 1951 allows it)
        Dynamic d = DynamicHeader(w, true, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}),
                                  Lengths(1, {{0, 1}}));
        w.Code(d.lit['a'], 1).Code(d.lit[257], 2).Code(d.dist[0], 1).Code(d.lit[256], 2);
        cases.push_back({"single distance code", w.Finish(), 0, {'a', 'a', 'a', 'a'}});
    }
    {
        BitWriter w; // no distance codes at all: a block of literals
        Dynamic d = DynamicHeader(w, true, Lengths(257, {{'z', 1}, {256, 1}}), Lengths(1, {}));
        w.Code(d.lit['z'], 1).Code(d.lit['z'], 1).Code(d.lit[256], 1);
        cases.push_back({"no distance codes", w.Finish(), 0, {'z', 'z'}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (FeedMode mode : {WHOLE, BYTE_BY_BYTE}) {
            Decoded d = DecodeFresh(c.stream, mode);
            EXPECT_EQ(0, d.err) << "mode " << mode;
            EXPECT_TRUE(d.finished);
            EXPECT_TRUE(d.out == c.out);
        }
        Bytes reference;
        EXPECT_TRUE(RawInflate(c.stream, &reference));
        EXPECT_TRUE(reference == c.out);
    }
}

// Code-length forms zlib refuses and this decoder takes: a first repeat code 16 repeats
// zero, and a repeat is cut at the announced total.
TEST(XInflate, LenientCodeLengthRepeats)
{
    // code-length code: 0..14 four bits, 15 and 16 five bits (complete)
    std::vector<int> clc(19, 0);
    for (int i = 0; i <= 14; i++)
        clc[i] = 4;
    clc[15] = 5;
    clc[16] = 5;
    std::vector<unsigned> clcCodes = CanonicalCodes(clc);
    auto header = [&](BitWriter& w) {
        w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4);
        for (int i = 0; i < 19; i++)
            w.Bits(clc[kCodeLenOrder[i]], 3);
    };
    // literal/length lengths: symbols 0..2 from a leading 16 (three zeros), then the rest
    // one by one, all zero except 'A' (1) and 256 (1); one distance code of one bit.
    std::vector<int> lit = Lengths(257, {{'A', 1}, {256, 1}});
    BitWriter w;
    header(w);
    w.Code(clcCodes[16], 5).Bits(0, 2); // repeat "previous" three times: zeros
    for (int i = 3; i < 257; i++)
        w.Code(clcCodes[lit[i]], 4);
    w.Code(clcCodes[1], 4); // the distance code
    std::vector<unsigned> litCodes = CanonicalCodes(lit);
    w.Code(litCodes['A'], 1).Code(litCodes[256], 1);
    Decoded d = DecodeFresh(w.Finish());
    EXPECT_EQ(0, d.err);
    EXPECT_TRUE(d.out == Bytes{'A'});

    // a repeat of 6 where only the distance code's length is left is cut at the total
    BitWriter cut;
    header(cut);
    for (int i = 0; i < 256; i++)
        cut.Code(clcCodes[lit[i]], 4);
    cut.Code(clcCodes[1], 4);             // 256
    cut.Code(clcCodes[16], 5).Bits(3, 2); // repeat 1 six times, only the distance code left
    cut.Code(litCodes['A'], 1).Code(litCodes['A'], 1).Code(litCodes[256], 1);
    d = DecodeFresh(cut.Finish());
    EXPECT_EQ(0, d.err);
    EXPECT_TRUE(d.out == (Bytes{'A', 'A'}));
}

} // namespace
