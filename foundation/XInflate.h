// XInflate: streaming decoder of raw DEFLATE data (RFC 1951, no zlib or gzip wrapper).
//
// One object decodes many streams in turn: Reset before each stream, then Inflate once
// per input chunk. Input may be split anywhere, even inside a Huffman code. The output of
// one Inflate call lives in the object's output buffer until the next call; callers copy
// it out after every call. Not thread-safe: one thread uses an object at a time.
#pragma once

#include <windows.h>

enum XInflateError
{
    XINFLATE_ERR_OK = 0,
    XINFLATE_ERR_NOT_INITIALIZED = 1, // Reset was never called
    XINFLATE_ERR_BLOCKTYPE = 2,       // reserved block type 3
    XINFLATE_ERR_STORED_LEN = 3,      // stored block: NLEN is not the complement of LEN
    XINFLATE_ERR_ALLOC_FAILED = 4,    // the output buffer could not be allocated or grown
    XINFLATE_ERR_INVALID_DIST = 5,    // distance symbol 30 or 31, or a code no table entry has
    XINFLATE_ERR_INVALID_SYMBOL = 6,  // literal/length symbol 286 or 287, or an unknown code
    XINFLATE_ERR_STREAM_FINISHED = 7, // called again after the final block had ended
    XINFLATE_ERR_HUFFMAN_TABLE = 9,   // a code cannot be turned into a lookup table
    XINFLATE_ERR_HEADER = 10,         // more than 286 literal/length or 30 distance codes
};

class XInflate
{
public:
    XInflate();
    ~XInflate();
    XInflate(const XInflate&) = delete;
    XInflate& operator=(const XInflate&) = delete;

    // Prepares a new stream. Keeps the fixed tables, the window and the output buffer.
    // The window is cleared, so a distance reaching before the stream start yields zeros
    // and never bytes of an earlier stream. False when the window cannot be allocated;
    // Inflate then refuses with XINFLATE_ERR_NOT_INITIALIZED.
    bool Reset();

    // Decodes as much as the given bytes allow; returns an XInflateError. 0 means more
    // input is needed or the final block has ended (IsFinished). Input after the final
    // block is ignored. After an error the stream is dead until the next Reset.
    int Inflate(const BYTE* input, DWORD length);

    // Output of the last Inflate call; valid until the next call.
    const BYTE* GetOutput() const { return m_out; }
    size_t GetOutputLength() const { return m_outLen; }
    bool IsFinished() const { return m_finished; }

    enum
    {
        WINDOW_SIZE = 32768,
        INITIAL_OUTPUT_CAPACITY = 262144,
    };

private:
    struct Entry
    {
        short length; // code length in bits, 0 for an entry no code reaches
        short symbol; // -1 for an entry no code reaches
    };
    struct Table
    {
        Entry* entries;
        UINT mask;  // 2^(longest code length) - 1
        UINT count; // entries: 2^(longest code length)
    };
    enum TableKind
    {
        TABLE_CODELEN,
        TABLE_LITLEN,
        TABLE_DIST,
    };
    enum State
    {
        ST_BLOCK_HEADER,
        ST_STORED_HEADER,
        ST_STORED_COPY,
        ST_DYN_HEADER,
        ST_DYN_CODELEN_LENGTHS,
        ST_DYN_LENGTHS,
        ST_SYMBOL,
        ST_LEN_EXTRA,
        ST_DIST_SYMBOL,
        ST_DIST_EXTRA,
        ST_DONE,
    };

    static Table* BuildTable(const BYTE* lengths, int count, TableKind kind);
    static void FreeTable(Table*& table);
    void FreeDynamicTables();
    bool BuildFixedTables();

    bool EnsureOutputRoom(size_t bytes);
    void PutByte(BYTE b)
    {
        m_window[m_winPos] = b;
        m_winPos = (m_winPos + 1) & (WINDOW_SIZE - 1);
        m_out[m_outLen++] = b;
    }
    void CopyMatch(UINT length, UINT distance);
    int Decode();
    int FastLoop();

    State m_state;
    Table* m_fixedLit;
    Table* m_fixedDist;
    Table* m_dynLit;
    Table* m_dynDist;
    const Table* m_curLit;
    const Table* m_curDist;
    int m_symbol;      // last literal/length symbol, kept while its extra bits are missing
    UINT m_copyLength; // match length decoded, kept while the distance is incomplete
    int m_distSymbol;  // distance symbol, kept while its extra bits are missing

    BYTE* m_out;
    size_t m_outCap;
    size_t m_outLen;

    UINT m_storedRemaining;
    bool m_finalBlock;
    bool m_finished;

    int m_numLit;     // HLIT + 257
    int m_numDist;    // HDIST + 1
    int m_numCodeLen; // HCLEN + 4
    BYTE m_lengths[320];
    int m_lengthCount;
    Table* m_codeLenTable;

    bool m_initialized;
    int m_error; // first error of the stream; repeated until the next Reset
    UINT32 m_bitBuf;
    int m_bitCount;

    // input of the running Inflate call
    const BYTE* m_in;
    const BYTE* m_inEnd;

    BYTE* m_window;
    UINT m_winPos;
};
