// XBitmapPool: pixel blocks of freed bitmaps kept for the next bitmap of the same size.
//
// Making a large DIB section is cheap, but the first write to each of its pages is not:
// a 6000 x 4000 image pays tens of milliseconds of page faults before a decoder has
// done any work, and an animation of 200 frames of 800 x 600 (384 MB) pays seconds on a
// machine where faults are dear. Paging through images of one size, or loading an
// animation again, frees bitmaps and makes ones of the same size again and again, so
// XBitmap::Destroy gives its section here and XBitmap::Create takes it back when width,
// height and depth match exactly. The memory is already mapped: only the writes
// themselves remain.
//
// The pool keeps a bounded number of blocks and bytes (SetLimits; the oldest blocks go
// first when a new one passes a bound): by default enough for every frame of such an
// animation on a 64-bit build. Blocks below MIN_BLOCK_BYTES are not kept (they are cheap
// to make anew). A block is handed to one bitmap at a time: Take removes it from the
// pool under the lock and only that bitmap's Destroy gives it back.
//
// A block that comes back holds the pixels of the bitmap that had it. XBitmap::Create
// clears it (same pixels as a new section); only XBitmap::CreateUncleared, for callers
// that write every pixel, leaves the old pixels there.
//
// Any thread: the image caches' threads and the user-interface thread make and free
// bitmaps at the same time. The pooled bytes count as memory in use; the image cache
// counts them in its budget (GetPooledBytes) and can give them back (Empty).
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/XThread.h"

class XBitmapPool
{
public:
    // The one pool, made on first use and never destroyed: bitmaps held by other
    // static objects may be freed after any destructor of ours would have run.
    static XBitmapPool& Instance();

    // Blocks smaller than this are deleted, not kept.
    static constexpr int64_t MIN_BLOCK_BYTES = 256 << 10;
    // The most blocks SetLimits accepts: the frames of a long animation.
    static constexpr int MAX_BLOCK_COUNT = 1024;

    // Takes a block made for exactly width x height at bitsPerPixel (the most recently
    // given one first). False when there is none; the outputs are then untouched.
    bool Take(int width, int height, int bitsPerPixel, HBITMAP* handle, uint8_t** bits);

    // Takes over the DIB section of a freed bitmap of bytes = stride x height: keeps it
    // for a later Take, or deletes it when it is smaller than MIN_BLOCK_BYTES, larger
    // than the byte bound, or the pool keeps no blocks. Keeping it deletes the oldest
    // blocks that no longer fit either bound. The section must not be selected into a DC.
    void Give(HBITMAP handle, uint8_t* bits, int width, int height, int bitsPerPixel,
              int64_t bytes);

    // Deletes every kept block.
    void Empty();

    // At most maxBlocks blocks (0 to MAX_BLOCK_COUNT; 0 keeps none) of together at
    // most maxBytes bytes. Blocks beyond the new bounds are deleted at once, oldest first.
    void SetLimits(int maxBlocks, int64_t maxBytes);
    void GetLimits(int* maxBlocks, int64_t* maxBytes);

    // Bytes and blocks kept now.
    int64_t GetPooledBytes();
    int GetPooledCount();

    XBitmapPool(const XBitmapPool&) = delete;
    XBitmapPool& operator=(const XBitmapPool&) = delete;

private:
    XBitmapPool();
    ~XBitmapPool() = delete;

    struct Block
    {
        HBITMAP handle;
        uint8_t* bits;
        int width;
        int height;
        int bitsPerPixel;
        int64_t bytes;
    };

    // How many blocks Shrink deletes per turn of the lock.
    static constexpr int TRIM_CHUNK = 32;

    // Removes block i, keeping the order (oldest first). Called under the lock.
    Block Remove(int i);
    // Removes the oldest blocks until count and bytes fit the bounds, at most
    // TRIM_CHUNK of them; fills out with the removed ones and returns how many. Called
    // under the lock.
    int TrimTo(int maxBlocks, int64_t maxBytes, Block* out);
    // Deletes the oldest blocks until the pool fits its bounds (none left when all is
    // set), a chunk at a time: the sections are deleted outside the lock (DeleteObject
    // takes GDI's own lock, and unmapping hundreds of blocks must not stall a Take).
    void Shrink(bool all);
    static void DeleteBlocks(const Block* blocks, int count);

    XCriticalSection m_lock;
    Block m_blocks[MAX_BLOCK_COUNT]; // oldest first (the pool itself lives on the heap)
    int m_count;
    int64_t m_bytes;
    int m_maxBlocks;
    int64_t m_maxBytes;
};
