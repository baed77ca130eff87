#include "image/XBitmapPool.h"

#include <algorithm>

namespace {

// Room for every frame of an animation of 200 frames of 800 x 600 at 32 bits (384 MB)
// or for five images of a 24-megapixel camera (96 MB each); a 32-bit process has far
// less to spare. Inside the viewer the image cache bounds the pool further: it counts
// the pooled bytes in its budget and empties the pool before it evicts an image.
const int kDefaultBlocks = XBitmapPool::MAX_BLOCK_COUNT;
const int64_t kDefaultBytes = sizeof(void*) == 8 ? int64_t(512) << 20 : int64_t(128) << 20;

} // namespace

XBitmapPool& XBitmapPool::Instance()
{
    static XBitmapPool* pool = new XBitmapPool();
    return *pool;
}

XBitmapPool::XBitmapPool()
    : m_blocks(), m_count(0), m_bytes(0), m_maxBlocks(kDefaultBlocks), m_maxBytes(kDefaultBytes)
{
}

bool XBitmapPool::Take(int width, int height, int bitsPerPixel, HBITMAP* handle, uint8_t** bits)
{
    XAutoLock lock(m_lock);
    for (int i = m_count - 1; i >= 0; i--) {
        const Block& b = m_blocks[i];
        if (b.width == width && b.height == height && b.bitsPerPixel == bitsPerPixel) {
            const Block taken = Remove(i);
            *handle = taken.handle;
            *bits = taken.bits;
            return true;
        }
    }
    return false;
}

void XBitmapPool::Give(HBITMAP handle, uint8_t* bits, int width, int height, int bitsPerPixel,
                       int64_t bytes)
{
    if (!handle)
        return;
    Block oldest = {};
    bool kept = false;
    if (bits && bytes >= MIN_BLOCK_BYTES) {
        XAutoLock lock(m_lock);
        for (int i = 0; i < m_count; i++) {
            // The same section twice would serve two bitmaps later: keep it once.
            if (m_blocks[i].handle == handle)
                return;
        }
        if (m_maxBlocks > 0 && bytes <= m_maxBytes) {
            // A full list gives up its oldest block for the new one; the byte bound is
            // met by Shrink below.
            if (m_count == MAX_BLOCK_COUNT)
                oldest = Remove(0);
            m_blocks[m_count++] = Block{handle, bits, width, height, bitsPerPixel, bytes};
            m_bytes += bytes;
            kept = true;
        }
    }
    if (!kept) {
        DeleteObject(handle);
        return;
    }
    DeleteBlocks(&oldest, oldest.handle ? 1 : 0);
    Shrink(false);
}

void XBitmapPool::Empty()
{
    Shrink(true);
}

void XBitmapPool::SetLimits(int maxBlocks, int64_t maxBytes)
{
    if (maxBlocks < 0)
        maxBlocks = 0;
    if (maxBlocks > MAX_BLOCK_COUNT)
        maxBlocks = MAX_BLOCK_COUNT;
    if (maxBytes < 0)
        maxBytes = 0;
    {
        XAutoLock lock(m_lock);
        m_maxBlocks = maxBlocks;
        m_maxBytes = maxBytes;
    }
    Shrink(false);
}

void XBitmapPool::GetLimits(int* maxBlocks, int64_t* maxBytes)
{
    XAutoLock lock(m_lock);
    if (maxBlocks)
        *maxBlocks = m_maxBlocks;
    if (maxBytes)
        *maxBytes = m_maxBytes;
}

int64_t XBitmapPool::GetPooledBytes()
{
    XAutoLock lock(m_lock);
    return m_bytes;
}

int XBitmapPool::GetPooledCount()
{
    XAutoLock lock(m_lock);
    return m_count;
}

XBitmapPool::Block XBitmapPool::Remove(int i)
{
    const Block b = m_blocks[i];
    std::copy(m_blocks + i + 1, m_blocks + m_count, m_blocks + i);
    m_count--;
    m_bytes -= b.bytes;
    return b;
}

int XBitmapPool::TrimTo(int maxBlocks, int64_t maxBytes, Block* out)
{
    // The oldest n blocks go in one move of the rest.
    int n = 0;
    int64_t bytes = m_bytes;
    while (n < m_count && n < TRIM_CHUNK && (m_count - n > maxBlocks || bytes > maxBytes)) {
        out[n] = m_blocks[n];
        bytes -= m_blocks[n].bytes;
        n++;
    }
    std::copy(m_blocks + n, m_blocks + m_count, m_blocks);
    m_count -= n;
    m_bytes = bytes;
    return n;
}

void XBitmapPool::Shrink(bool all)
{
    for (;;) {
        Block removed[TRIM_CHUNK];
        int count;
        {
            XAutoLock lock(m_lock);
            count = all ? TrimTo(0, 0, removed) : TrimTo(m_maxBlocks, m_maxBytes, removed);
        }
        DeleteBlocks(removed, count);
        if (count < TRIM_CHUNK)
            return;
    }
}

void XBitmapPool::DeleteBlocks(const Block* blocks, int count)
{
    for (int i = 0; i < count; i++)
        DeleteObject(blocks[i].handle);
}
