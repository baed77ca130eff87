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

int CMemVorOutStrea::SetSize(INT64 size)
{
    // an int capacity: a larger size would be cut, and the entry written past the block
    if (size < 0 || size > limit || size > INT_MAX || size < written)
        return 0;
    const bool shared = block.use_count() > 1;
    if (!shared && capacity >= size && (capacity <= kKeptBytes || capacity / 2 <= size))
        return 1;
    // nothing to keep: the old block goes first, so that two are never held at once
    if (!written) {
        block.reset();
        capacity = 0;
    }
    BYTE* bytes = static_cast<BYTE*>(malloc(static_cast<size_t>((std::max)(size, INT64(1)))));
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
    capacity = static_cast<int>(size);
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
