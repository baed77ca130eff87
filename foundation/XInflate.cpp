/*
 * Decodes raw DEFLATE data chunk by chunk, as a state machine that can stop at a missing bit and
 * resume in the next call. Reset must succeed before Inflate, which hands the chunk to Decode;
 * Decode reads block headers, builds lookup tables and turns symbols into bytes, passing long
 * stretches of compressed input to FastLoop. Input passes through a 32-bit buffer whose lowest bit
 * is the next bit of the stream. Decoded bytes go both to the output buffer, which restarts with
 * each call, and to a circular window that lives as long as the stream and serves the matches.
 */
#include "foundation/XInflate.h"

#include <new>
#include <stdlib.h>
#include <string.h>

namespace {

// Indexed by symbol - 257, together with kLengthExtra. Symbol 266 gives index 9: base 13 and one
// extra bit, so length 13 or 14.
const unsigned short kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
const BYTE kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol, together with kDistExtra. Symbol 13 has base 97 and 5 extra
// bits, so it covers distances 97 to 128. Symbols 30 and 31 have no entry and must be rejected
// before the lookup.
const unsigned short kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const BYTE kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// transmission order of the code-length code lengths
const BYTE kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Also bounds the lookup tables: a 15-bit code needs 32768 entries.
const int kMaxCodeLength = 15;

// Huffman codes arrive with their most significant bit first, while the bit buffer holds the first
// bit lowest, so a code must be mirrored before it can serve as a table index. Code 110 of length
// 3 becomes 011, index 3.
UINT ReverseBits(UINT code, int length)
{
    UINT r = 0;
    for (int i = 0; i < length; i++) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

} // namespace

// Allocates nothing, so construction cannot fail for lack of memory. The window comes with Reset
// and the output buffer with the first Inflate that needs it; until then m_outCap is only the size
// to allocate.
XInflate::XInflate()
    : m_state(ST_BLOCK_HEADER), m_fixedLit(nullptr), m_fixedDist(nullptr), m_dynLit(nullptr),
      m_dynDist(nullptr), m_curLit(nullptr), m_curDist(nullptr), m_symbol(0), m_copyLength(0),
      m_distSymbol(0), m_out(nullptr), m_outCap(INITIAL_OUTPUT_CAPACITY), m_outLen(0),
      m_storedRemaining(0), m_finalBlock(false), m_finished(false), m_numLit(0), m_numDist(0),
      m_numCodeLen(0), m_lengths(), m_lengthCount(0), m_codeLenTable(nullptr), m_initialized(false),
      m_error(XINFLATE_ERR_OK), m_bitBuf(0), m_bitCount(0), m_in(nullptr), m_inEnd(nullptr),
      m_window(nullptr), m_winPos(0)
{
}

// m_curLit and m_curDist are not freed here because they only borrow one of the owned table pairs.
XInflate::~XInflate()
{
    FreeDynamicTables();
    FreeTable(m_codeLenTable);
    FreeTable(m_fixedLit);
    FreeTable(m_fixedDist);
    free(m_window);
    free(m_out);
}

bool XInflate::Reset()
{
    FreeDynamicTables();
    FreeTable(m_codeLenTable);
    m_curLit = nullptr;
    m_curDist = nullptr;
    m_state = ST_BLOCK_HEADER;
    m_finalBlock = false;
    m_finished = false;
    m_error = XINFLATE_ERR_OK;
    m_symbol = 0;
    m_copyLength = 0;
    m_distSymbol = 0;
    m_storedRemaining = 0;
    m_lengthCount = 0;
    m_bitBuf = 0;
    m_bitCount = 0;
    m_outLen = 0;
    // Cleared before the allocation, so a failure below leaves the object refusing input even if
    // an earlier stream had been set up.
    m_initialized = false;
    if (!m_window) {
        m_window = static_cast<BYTE*>(malloc(WINDOW_SIZE));
        if (!m_window)
            return false;
    }
    // A distance reaching before the start of the stream reads this window: it must hold
    // neither stale heap bytes nor the previous stream's data.
    memset(m_window, 0, WINDOW_SIZE);
    m_winPos = 0;
    m_initialized = true;
    return true;
}

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void XInflate::FreeTable(Table*& table)
{
    if (table) {
        free(table->entries);
        delete table;
        table = nullptr;
    }
}

// Drops the borrowed current pointers first when they refer to the dynamic tables, so they never
// dangle. If the fixed tables are current, they stay selected.
void XInflate::FreeDynamicTables()
{
    if (m_curLit == m_dynLit || m_curDist == m_dynDist) {
        m_curLit = nullptr;
        m_curDist = nullptr;
    }
    FreeTable(m_dynLit);
    FreeTable(m_dynDist);
}

// Builds the single-level lookup table of a canonical Huffman code. Null when the lengths
// do not form a usable code or memory runs out. A table must be complete, except the two
// forms RFC 1951 allows for the literal/length and distance codes: one code of one bit
// (the other one-bit entry stays unfilled), and for distances no code at all (a block of
// literals only). A lookup that lands on an unfilled entry is a decoding error.
XInflate::Table* XInflate::BuildTable(const BYTE* lengths, int count, TableKind kind)
{
    int lengthCount[kMaxCodeLength + 1] = {};
    int longest = 0;
    int used = 0;
    for (int i = 0; i < count; i++) {
        int len = lengths[i];
        if (len > kMaxCodeLength)
            return nullptr;
        if (len) {
            // Only used symbols are counted. lengthCount[0] stays 0, otherwise unused symbols
            // would shift the first code computed below.
            lengthCount[len]++;
            used++;
            if (len > longest)
                longest = len;
        }
    }
    if (used == 0 && kind != TABLE_DIST)
        return nullptr;

    // First code of each length, by the canonical rule: shorter codes come first, and equal
    // lengths go in symbol order. Lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for one, two
    // and three bits, so the symbols get 10, 0, 110 and 111.
    UINT nextCode[kMaxCodeLength + 1] = {};
    UINT code = 0;
    for (int bits = 1; bits <= kMaxCodeLength; bits++) {
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }

    Table* table = new (std::nothrow) Table();
    if (!table)
        return nullptr;
    // The longest code sets the size, so one lookup resolves any symbol. With no codes at all this
    // is a single unfilled entry with mask 0, which makes every lookup an error.
    table->count = 1u << longest;
    table->mask = table->count - 1;
    table->entries = static_cast<Entry*>(malloc(table->count * sizeof(Entry)));
    if (!table->entries) {
        delete table;
        return nullptr;
    }
    for (UINT i = 0; i < table->count; i++) {
        table->entries[i].length = 0;
        table->entries[i].symbol = -1;
    }

    for (int sym = 0; sym < count; sym++) {
        int len = lengths[sym];
        if (!len)
            continue;
        UINT c = nextCode[len]++;
        // Three one-bit codes would be numbered 0, 1 and 2, and 2 does not fit in one bit. Without
        // this check the reversal would drop the high bit and overwrite another symbol's entries.
        if (c >= (1u << len)) { // over-subscribed code
            FreeTable(table);
            return nullptr;
        }
        // The bits above a short code belong to whatever follows it, so every index with the code
        // in its low bits gets the same entry. With a longest code of 3, code 10 reverses to 01
        // and fills entries 1 and 5.
        for (UINT i = ReverseBits(c, len); i < table->count; i += 1u << len) {
            table->entries[i].length = static_cast<short>(len);
            table->entries[i].symbol = static_cast<short>(sym);
        }
    }

    // The code-length code gets no such exception, so its table has no unfilled entry.
    // ST_DYN_LENGTHS relies on that and does not test for symbol -1.
    bool singleOneBitCode = used == 1 && longest == 1 && kind != TABLE_CODELEN;
    if (used > 0 && !singleOneBitCode) {
        for (UINT i = 0; i < table->count; i++) {
            if (table->entries[i].symbol < 0) { // incomplete code
                FreeTable(table);
                return nullptr;
            }
        }
    }
    return table;
}

// Builds only what is missing and keeps it for later blocks and streams. All 288 and 32 lengths
// are needed to make the codes complete, although symbols 286, 287, 30 and 31 are refused when
// decoded.
bool XInflate::BuildFixedTables()
{
    if (m_fixedLit && m_fixedDist)
        return true;
    BYTE lengths[288];
    memset(lengths, 8, 144);
    memset(lengths + 144, 9, 112);
    memset(lengths + 256, 7, 24);
    memset(lengths + 280, 8, 8);
    if (!m_fixedLit)
        m_fixedLit = BuildTable(lengths, 288, TABLE_LITLEN);
    memset(lengths, 5, 32);
    if (!m_fixedDist)
        m_fixedDist = BuildTable(lengths, 32, TABLE_DIST);
    return m_fixedLit && m_fixedDist;
}

// Must precede every write to m_out, since PutByte does no check. The comparisons subtract from
// the capacity rather than add to the length, so they cannot overflow. With 144 bytes left of
// 262144, a request for 258 doubles the buffer to 524288.
bool XInflate::EnsureOutputRoom(size_t bytes)
{
    if (bytes <= m_outCap - m_outLen)
        return true;
    size_t newCap = m_outCap;
    while (bytes > newCap - m_outLen) {
        if (newCap > static_cast<size_t>(-1) / 2)
            return false;
        newCap *= 2;
    }
    // The result goes to a local first: when realloc fails, the old block is still valid and still
    // owned by m_out.
    BYTE* grown = static_cast<BYTE*>(realloc(m_out, newCap));
    if (!grown)
        return false;
    m_out = grown;
    m_outCap = newCap;
    return true;
}

// The caller must have reserved length bytes of output. The mask wraps the start around the
// window: position 2 and distance 5 give 32765. At distance 1 each step reads the byte just
// written, so one 'a' and length 4 add "aaaa".
void XInflate::CopyMatch(UINT length, UINT distance)
{
    // byte by byte: a match may overlap the bytes it produces
    UINT from = (m_winPos - distance) & (WINDOW_SIZE - 1);
    for (UINT i = 0; i < length; i++) {
        PutByte(m_window[from]);
        from = (from + 1) & (WINDOW_SIZE - 1);
    }
}

// Refills the bit buffer from the current input up to more than 24 bits.
#define XINFLATE_REFILL()                                                                          \
    while (m_bitCount <= 24 && m_in < m_inEnd) {                                                   \
        m_bitBuf |= static_cast<UINT32>(*m_in++) << m_bitCount;                                    \
        m_bitCount += 8;                                                                           \
    }

// The caller must know that n bits are held. The shift has to come before the subtraction, because
// n may itself be computed from m_bitCount. Zeros move in from the top, so bits beyond m_bitCount
// are always 0, which the refill's OR depends on.
#define XINFLATE_DROP(n)                                                                           \
    do {                                                                                           \
        m_bitBuf >>= (n);                                                                          \
        m_bitCount -= (n);                                                                         \
    } while (0)

// Decodes literals and matches while at least 7 input bytes remain before a symbol. The
// refills then always hold enough bits: 56 bits arrive for at most 48 used (a 15-bit
// length code with 5 extra bits, a 15-bit distance code with 13 extra bits), and each
// refill happens with at least the bytes its part needs still unread. Leaves at the end
// of a block, when input runs short, or on an error, with the state set so that the state
// machine continues where this loop stopped.
int XInflate::FastLoop()
{
    const Table* lit = m_curLit;
    const Table* dist = m_curDist;
    while (m_inEnd - m_in >= 7) {
        XINFLATE_REFILL();
        // 258 is the longest match, so one check covers whatever this symbol produces.
        if (!EnsureOutputRoom(258))
            return XINFLATE_ERR_ALLOC_FAILED;
        // No comparison of e.length with m_bitCount is needed here, unlike in Decode, because the
        // loop condition guarantees the bits.
        Entry e = lit->entries[m_bitBuf & lit->mask];
        if (e.symbol < 0)
            return XINFLATE_ERR_INVALID_SYMBOL;
        XINFLATE_DROP(e.length);
        if (e.symbol < 256) {
            PutByte(static_cast<BYTE>(e.symbol));
            continue;
        }
        if (e.symbol == 256) {
            m_state = m_finalBlock ? ST_DONE : ST_BLOCK_HEADER;
            return XINFLATE_ERR_OK;
        }
        if (e.symbol > 285)
            return XINFLATE_ERR_INVALID_SYMBOL;
        int li = e.symbol - 257;
        int extra = kLengthExtra[li];
        UINT length = kLengthBase[li] + (m_bitBuf & ((1u << extra) - 1));
        XINFLATE_DROP(extra);

        // The length part may use 20 of the 25 bits that are certain after a refill, too few left
        // for a 15-bit distance code. The refill after that code is needed likewise: 10 bits might
        // remain for up to 13 extra bits.
        XINFLATE_REFILL();
        Entry d = dist->entries[m_bitBuf & dist->mask];
        if (d.symbol < 0 || d.symbol > 29)
            return XINFLATE_ERR_INVALID_DIST;
        XINFLATE_DROP(d.length);
        XINFLATE_REFILL();
        extra = kDistExtra[d.symbol];
        UINT distance = kDistBase[d.symbol] + (m_bitBuf & ((1u << extra) - 1));
        XINFLATE_DROP(extra);
        CopyMatch(length, distance);
    }
    return XINFLATE_ERR_OK;
}

int XInflate::Inflate(const BYTE* input, DWORD length)
{
    // Done before any early return, so a refused call reports empty output instead of the previous
    // call's bytes.
    m_outLen = 0;
    if (!m_initialized)
        return XINFLATE_ERR_NOT_INITIALIZED;
    if (m_error != XINFLATE_ERR_OK)
        return m_error;
    if (m_state == ST_DONE)
        return XINFLATE_ERR_STREAM_FINISHED;
    if (!m_out) {
        m_out = static_cast<BYTE*>(malloc(m_outCap));
        if (!m_out)
            return XINFLATE_ERR_ALLOC_FAILED;
    }
    m_in = input;
    // A null input counts as empty, whatever the length says.
    m_inEnd = input ? input + length : input;

    int err = Decode();
    // The caller's chunk is not referenced after the call. Decode asks for more input only when
    // the chunk is used up, and unfinished bits stay in m_bitBuf.
    m_in = m_inEnd = nullptr;
    if (err != XINFLATE_ERR_OK) {
        // Kept so that later calls return the same error. Bytes decoded before a data error remain
        // readable, but an allocation failure discards them.
        m_error = err;
        if (err == XINFLATE_ERR_ALLOC_FAILED)
            m_outLen = 0;
    }
    return err;
}

// Runs until input runs short, an error occurs or the stream ends. A step consumes its bits only
// once all of them are held, so a state that returns early can simply be run again with the next
// chunk.
int XInflate::Decode()
{
    for (;;) {
        XINFLATE_REFILL();
        switch (m_state) {
        case ST_BLOCK_HEADER: {
            if (m_bitCount < 3)
                return XINFLATE_ERR_OK;
            m_finalBlock = (m_bitBuf & 1) != 0;
            UINT type = (m_bitBuf >> 1) & 3;
            XINFLATE_DROP(3);
            if (type == 0) {
                // Bits are loaded in whole bytes, so the count modulo 8 is what remains of the
                // current byte. With 29 bits held after the header, 5 are dropped and 24 stay.
                XINFLATE_DROP(m_bitCount & 7); // to the byte boundary
                m_state = ST_STORED_HEADER;
            } else if (type == 1) {
                if (!BuildFixedTables())
                    return XINFLATE_ERR_HUFFMAN_TABLE;
                m_curLit = m_fixedLit;
                m_curDist = m_fixedDist;
                m_state = ST_SYMBOL;
            } else if (type == 2) {
                m_state = ST_DYN_HEADER;
            } else {
                return XINFLATE_ERR_BLOCKTYPE;
            }
            break;
        }

        case ST_STORED_HEADER: {
            // byte-aligned here, so the refill reaches 32 bits when the input has them
            if (m_bitCount < 32)
                return XINFLATE_ERR_OK;
            UINT len = m_bitBuf & 0xFFFF;
            UINT nlen = m_bitBuf >> 16;
            // Exactly 32 bits are held here. They are cleared directly because shifting a 32-bit
            // value by 32 is undefined in C++.
            m_bitBuf = 0;
            m_bitCount = 0;
            // A length of 5 must come with 0xFFFA.
            if (len != (~nlen & 0xFFFF))
                return XINFLATE_ERR_STORED_LEN;
            m_storedRemaining = len;
            m_state = ST_STORED_COPY;
            break;
        }

        case ST_STORED_COPY: {
            // whole bytes still held in the bit buffer come first
            while (m_storedRemaining && m_bitCount >= 8) {
                if (!EnsureOutputRoom(1))
                    return XINFLATE_ERR_ALLOC_FAILED;
                PutByte(static_cast<BYTE>(m_bitBuf));
                XINFLATE_DROP(8);
                m_storedRemaining--;
            }
            size_t avail = static_cast<size_t>(m_inEnd - m_in);
            size_t n = m_storedRemaining < avail ? m_storedRemaining : avail;
            if (n) {
                if (!EnsureOutputRoom(n))
                    return XINFLATE_ERR_ALLOC_FAILED;
                // The bit buffer is empty whenever this copies anything, since the loop above
                // drained it; otherwise bytes would come out of order.
                memcpy(m_out + m_outLen, m_in, n);
                m_outLen += n;
                // the window keeps the last WINDOW_SIZE bytes
                size_t skip = n > WINDOW_SIZE ? n - WINDOW_SIZE : 0;
                // Stored data must enter the window too, as later blocks may refer back to it. For
                // n = 40000 the first 7232 bytes are skipped, since the rest would overwrite them
                // anyway.
                for (size_t i = skip; i < n; i++) {
                    m_window[m_winPos] = m_in[i];
                    m_winPos = (m_winPos + 1) & (WINDOW_SIZE - 1);
                }
                m_in += n;
                m_storedRemaining -= static_cast<UINT>(n);
            }
            if (m_storedRemaining)
                return XINFLATE_ERR_OK; // needs more input
            m_state = m_finalBlock ? ST_DONE : ST_BLOCK_HEADER;
            break;
        }

        case ST_DYN_HEADER: {
            if (m_bitCount < 14)
                return XINFLATE_ERR_OK;
            FreeDynamicTables();
            m_numLit = static_cast<int>(m_bitBuf & 31) + 257;
            m_numDist = static_cast<int>((m_bitBuf >> 5) & 31) + 1;
            m_numCodeLen = static_cast<int>((m_bitBuf >> 10) & 15) + 4;
            XINFLATE_DROP(14);
            // Within these limits at most 316 lengths follow, which fit in m_lengths.
            if (m_numLit > 286 || m_numDist > 30)
                return XINFLATE_ERR_HEADER;
            memset(m_lengths, 0, sizeof(m_lengths));
            m_lengthCount = 0;
            m_state = ST_DYN_CODELEN_LENGTHS;
            break;
        }

        case ST_DYN_CODELEN_LENGTHS: {
            // m_lengths[0..18] collect the code-length code's lengths in symbol order
            while (m_lengthCount < m_numCodeLen) {
                // Up to 19 lengths of 3 bits make 57 bits, more than the buffer holds, so it is
                // refilled for each one. m_lengthCount remembers the position across calls.
                XINFLATE_REFILL();
                if (m_bitCount < 3)
                    return XINFLATE_ERR_OK;
                m_lengths[kCodeLenOrder[m_lengthCount++]] = static_cast<BYTE>(m_bitBuf & 7);
                XINFLATE_DROP(3);
            }
            FreeTable(m_codeLenTable);
            m_codeLenTable = BuildTable(m_lengths, 19, TABLE_CODELEN);
            if (!m_codeLenTable)
                return XINFLATE_ERR_HUFFMAN_TABLE;
            memset(m_lengths, 0, sizeof(m_lengths));
            m_lengthCount = 0;
            m_state = ST_DYN_LENGTHS;
            break;
        }

        case ST_DYN_LENGTHS: {
            // Both sets of lengths form one sequence, so a repeat may run from the literal/length
            // part into the distance part.
            const int total = m_numLit + m_numDist;
            while (m_lengthCount < total) {
                XINFLATE_REFILL();
                Entry e = m_codeLenTable->entries[m_bitBuf & m_codeLenTable->mask];
                // Missing bits read as 0, so the entry found may be the wrong one, but then its
                // code is longer than the bits held. Once the length fits, the entry rests on real
                // bits only.
                if (e.length > m_bitCount)
                    return XINFLATE_ERR_OK;
                if (e.symbol < 16) {
                    m_lengths[m_lengthCount++] = static_cast<BYTE>(e.symbol);
                    XINFLATE_DROP(e.length);
                    continue;
                }
                // a repeat code is taken together with its extra bits (at most 14 bits)
                int extra = e.symbol == 16 ? 2 : e.symbol == 17 ? 3 : 7;
                // Nothing has been dropped yet, so the next call looks up the same repeat code
                // again.
                if (e.length + extra > m_bitCount)
                    return XINFLATE_ERR_OK;
                UINT bits = (m_bitBuf >> e.length) & ((1u << extra) - 1);
                XINFLATE_DROP(e.length + extra);
                int repeat;
                BYTE value = 0;
                if (e.symbol == 16) {
                    repeat = 3 + static_cast<int>(bits);
                    // With no length before it, code 16 repeats zero.
                    if (m_lengthCount > 0)
                        value = m_lengths[m_lengthCount - 1];
                } else if (e.symbol == 17) {
                    repeat = 3 + static_cast<int>(bits);
                } else {
                    repeat = 11 + static_cast<int>(bits);
                }
                // Keeps the fill inside the announced lengths: with 257 of 258 read, a repeat of 6
                // is cut to 1.
                if (repeat > total - m_lengthCount)
                    repeat = total - m_lengthCount;
                memset(m_lengths + m_lengthCount, value, repeat);
                m_lengthCount += repeat;
            }
            FreeTable(m_codeLenTable);
            // If only one of the two tables can be built, it stays owned by its member and is
            // freed by the next Reset or the destructor.
            m_dynLit = BuildTable(m_lengths, m_numLit, TABLE_LITLEN);
            m_dynDist = BuildTable(m_lengths + m_numLit, m_numDist, TABLE_DIST);
            if (!m_dynLit || !m_dynDist)
                return XINFLATE_ERR_HUFFMAN_TABLE;
            m_curLit = m_dynLit;
            m_curDist = m_dynDist;
            m_state = ST_SYMBOL;
            break;
        }

        case ST_SYMBOL: {
            // Near the end of a chunk the states below take over, checking the held bits before
            // every part.
            if (m_inEnd - m_in >= 7) {
                int err = FastLoop();
                if (err != XINFLATE_ERR_OK)
                    return err;
                if (m_state != ST_SYMBOL)
                    break;
                // The fast loop can stop right after a symbol with few bits held, while up to 6
                // input bytes are still unread.
                XINFLATE_REFILL();
            }
            Entry e = m_curLit->entries[m_bitBuf & m_curLit->mask];
            if (e.length > m_bitCount)
                return XINFLATE_ERR_OK;
            // An unfilled entry has length 0, so it passes the test above and is caught here.
            if (e.symbol < 0)
                return XINFLATE_ERR_INVALID_SYMBOL;
            XINFLATE_DROP(e.length);
            if (e.symbol < 256) {
                if (!EnsureOutputRoom(1))
                    return XINFLATE_ERR_ALLOC_FAILED;
                PutByte(static_cast<BYTE>(e.symbol));
            } else if (e.symbol == 256) {
                m_state = m_finalBlock ? ST_DONE : ST_BLOCK_HEADER;
            } else if (e.symbol <= 285) {
                m_symbol = e.symbol;
                m_state = ST_LEN_EXTRA;
            } else {
                return XINFLATE_ERR_INVALID_SYMBOL;
            }
            break;
        }

        case ST_LEN_EXTRA: {
            int li = m_symbol - 257;
            int extra = kLengthExtra[li];
            if (m_bitCount < extra)
                return XINFLATE_ERR_OK;
            // Symbol 284 has base 227 and 5 extra bits, so the value 3 gives length 230. The
            // result is kept in a member because the distance may arrive in a later call.
            m_copyLength = kLengthBase[li] + (m_bitBuf & ((1u << extra) - 1));
            XINFLATE_DROP(extra);
            m_state = ST_DIST_SYMBOL;
            break;
        }

        case ST_DIST_SYMBOL: {
            Entry e = m_curDist->entries[m_bitBuf & m_curDist->mask];
            if (e.length > m_bitCount)
                return XINFLATE_ERR_OK;
            if (e.symbol < 0 || e.symbol > 29)
                return XINFLATE_ERR_INVALID_DIST;
            XINFLATE_DROP(e.length);
            m_distSymbol = e.symbol;
            m_state = ST_DIST_EXTRA;
            break;
        }

        case ST_DIST_EXTRA: {
            int extra = kDistExtra[m_distSymbol];
            if (m_bitCount < extra)
                return XINFLATE_ERR_OK;
            UINT distance = kDistBase[m_distSymbol] + (m_bitBuf & ((1u << extra) - 1));
            XINFLATE_DROP(extra);
            // Reserves the whole match at once, since CopyMatch writes without checking.
            if (!EnsureOutputRoom(m_copyLength))
                return XINFLATE_ERR_ALLOC_FAILED;
            CopyMatch(m_copyLength, distance);
            m_state = ST_SYMBOL;
            break;
        }

        case ST_DONE:
            // the final block has ended: the rest of the input is not decoded
            m_finished = true;
            // Whatever is still held lies after the final block and is discarded. m_state stays
            // ST_DONE, which makes the next Inflate report a finished stream.
            m_bitBuf = 0;
            m_bitCount = 0;
            return XINFLATE_ERR_OK;
        }
    }
}
