// The memory stream into which the engine extracts one archive entry before decoding it
// (IVorSimpleOutStream). The engine thread owns one for its whole life: its block is kept
// for the next entries (each extraction starts writing at 0 again, Open) unless it is far
// larger than they need, so that one large entry does not hold its memory for good. The
// engine reads `written` bytes from `buffer` afterwards, and hands the block itself to the
// decode (Share) instead of a copy of it: a block still shared is never written again, the
// next entry gets another. The block a decode held is kept as the spare and taken again once
// the decode has let it go, so that paging on writes into memory written before (a first
// write to each page of new memory is dear). Used by one thread (a sharer only reads and
// releases).
#pragma once

#include "dlls/vor/IVor.h"

#include <climits>
#include <memory>

class CMemVorOutStrea final : public IVorSimpleOutStream
{
public:
    // A block up to this size is kept for any smaller entry.
    static constexpr int kKeptBytes = 64 * 1024 * 1024;

    CMemVorOutStrea() : capacity(0), written(0), limit(INT_MAX) {}
    CMemVorOutStrea(const CMemVorOutStrea&) = delete;
    CMemVorOutStrea& operator=(const CMemVorOutStrea&) = delete;

    // Starts an entry: nothing written yet. 1.
    int Open(const wchar_t* entryName) override;
    // Makes room for size bytes, keeping those written so far (an entry whose size the
    // archive does not tell is announced again as it grows): a block at least that large is
    // kept unless it is larger than both kKeptBytes and twice the size, or shared; otherwise
    // the spare is taken when no decode holds it any more and it serves by the same rule,
    // or a new block is made: of that size, an eighth larger from 1 MiB on (within the
    // limit), so that the next entries of about that size fit. A shared block being
    // replaced becomes the spare. False, before anything is allocated, for a negative size
    // or one beyond the limit; false when memory runs out (the stream is then empty: no
    // block, capacity and written 0).
    int SetSize(INT64 size) override;
    // The largest entry SetSize takes (at most INT_MAX, the default).
    void SetLimit(INT64 bytes) { limit = bytes < 0 ? 0 : (bytes > INT_MAX ? INT_MAX : bytes); }
    // Appends the bytes; false (nothing copied) when they do not fit the capacity.
    int Write(const void* data, UINT length) override;
    int Flush() override { return 1; }
    int Close(int succeeded) override { return 1; }

    const BYTE* GetBuffer() const { return block.get(); }
    // The block for a reader that may outlive this entry (a decode running on): its
    // GetWritten() bytes stay as they are for as long as the reader holds it.
    std::shared_ptr<const BYTE> Share() const { return block; }
    int GetWritten() const { return written; }
    int GetCapacity() const { return capacity; }

private:
    std::shared_ptr<BYTE> block;
    int capacity;
    int written;
    INT64 limit;
    std::shared_ptr<BYTE> spare; // the block of an earlier entry, taken again once free
    int spareCapacity = 0;
};
