#include "engine/CMemVorOutStrea.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

int CMemVorOutStrea::Open(const wchar_t*)
{
    written = 0;
    return 1;
}

namespace {

// Whether a block of `capacity` serves an entry of `size`: large enough, and not far larger
// than it needs (up to kKeptBytes any larger block serves).
bool Serves(int capacity, INT64 size)
{
    return capacity >= size && (capacity <= CMemVorOutStrea::kKeptBytes || capacity / 2 <= size);
}

// The size of a new block for an entry of `size`: from 1 MiB on an eighth more, so that the
// next entries, mostly of about the same size, fit in it (pages of one book differ a little);
// never past the limit.
INT64 NewBlockSize(INT64 size, INT64 limit)
{
    const INT64 kRoomFrom = 1 << 20;
    if (size < kRoomFrom)
        return size;
    return (std::min)((std::min)(size + size / 8, limit), INT64(INT_MAX));
}

} // namespace

int CMemVorOutStrea::SetSize(INT64 size)
{
    // an int capacity: a larger size would be cut, and the entry written past the block
    if (size < 0 || size > limit || size > INT_MAX || size < written)
        return 0;
    const bool shared = block.use_count() > 1;
    if (!shared && Serves(capacity, size))
        return 1;
    // Writing new memory costs its first touch of every page: a block that served an entry
    // before is taken again when a decode no longer holds it (the block and the spare take
    // turns while a decode reads the last entry).
    if (!written && spare.use_count() == 1 && Serves(spareCapacity, size)) {
        std::swap(block, spare);
        std::swap(capacity, spareCapacity);
        if (!shared) {
            spare.reset(); // the block that did not serve this entry is not kept
            spareCapacity = 0;
        }
        return 1;
    }
    if (!written) {
        // Nothing to keep: a block a decode still reads becomes the spare, any other goes
        // first, so that no more than the block and the spare are held.
        if (shared) {
            spare = std::move(block);
            spareCapacity = capacity;
        }
        block.reset();
        capacity = 0;
    }
    INT64 wanted = written ? size : NewBlockSize(size, limit);
    BYTE* bytes = static_cast<BYTE*>(malloc(static_cast<size_t>((std::max)(wanted, INT64(1)))));
    if (!bytes && wanted > size) {
        wanted = size;
        bytes = static_cast<BYTE*>(malloc(static_cast<size_t>((std::max)(size, INT64(1)))));
    }
    std::shared_ptr<BYTE> fresh;
    if (bytes) {
        try {
            fresh.reset(bytes, free);
        } catch (const std::bad_alloc&) {
            bytes = nullptr; // freed by reset
        }
    }
    if (!bytes) {
        block.reset();
        capacity = written = 0;
        return 0;
    }
    if (written)
        memcpy(bytes, block.get(), static_cast<size_t>(written));
    block = std::move(fresh);
    capacity = static_cast<int>(wanted);
    return 1;
}

int CMemVorOutStrea::Write(const void* data, UINT length)
{
    if (static_cast<INT64>(written) + length > capacity)
        return 0;
    if (length)
        memcpy(block.get() + written, data, length);
    written += static_cast<int>(length);
    return 1;
}
