#include "image/XBitmapPool.h"

namespace {

// Room for two images of a 24-megapixel camera at 32 bits (96 MB each) and a few
// smaller blocks; a 32-bit process has half as much to spare.
const int kDefaultBlocks = 4;
const int64_t kDefaultBytes = sizeof(void*) == 8 ? int64_t(256) << 20 : int64_t(128) << 20;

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
    Block trimmed[MAX_BLOCK_COUNT];
    int trimmedCount = 0;
    bool kept = false;
    if (bits && bytes >= MIN_BLOCK_BYTES) {
        XAutoLock lock(m_lock);
        for (int i = 0; i < m_count; i++) {
            // The same section twice would serve two bitmaps later: keep it once.
            if (m_blocks[i].handle == handle)
                return;
        }
        if (m_maxBlocks > 0 && bytes <= m_maxBytes) {
            trimmedCount = TrimTo(m_maxBlocks - 1, m_maxBytes - bytes, trimmed);
            m_blocks[m_count++] = Block{handle, bits, width, height, bitsPerPixel, bytes};
            m_bytes += bytes;
            kept = true;
        }
    }
    if (!kept)
        DeleteObject(handle);
    DeleteBlocks(trimmed, trimmedCount);
}

void XBitmapPool::Empty()
{
    Block removed[MAX_BLOCK_COUNT];
    int count;
    {
        XAutoLock lock(m_lock);
        count = TrimTo(0, 0, removed);
    }
    DeleteBlocks(removed, count);
}

void XBitmapPool::SetLimits(int maxBlocks, int64_t maxBytes)
{
    if (maxBlocks < 0)
        maxBlocks = 0;
    if (maxBlocks > MAX_BLOCK_COUNT)
        maxBlocks = MAX_BLOCK_COUNT;
    if (maxBytes < 0)
        maxBytes = 0;
    Block removed[MAX_BLOCK_COUNT];
    int count;
    {
        XAutoLock lock(m_lock);
        m_maxBlocks = maxBlocks;
        m_maxBytes = maxBytes;
        count = TrimTo(maxBlocks, maxBytes, removed);
    }
    DeleteBlocks(removed, count);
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
    for (int j = i; j + 1 < m_count; j++)
        m_blocks[j] = m_blocks[j + 1];
    m_count--;
    m_bytes -= b.bytes;
    return b;
}

int XBitmapPool::TrimTo(int maxBlocks, int64_t maxBytes, Block* out)
{
    int n = 0;
    while (m_count > 0 && (m_count > maxBlocks || m_bytes > maxBytes))
        out[n++] = Remove(0);
    return n;
}

void XBitmapPool::DeleteBlocks(const Block* blocks, int count)
{
    for (int i = 0; i < count; i++)
        DeleteObject(blocks[i].handle);
}
