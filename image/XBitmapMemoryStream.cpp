#include "image/XBitmapMemoryStream.h"

#include <cstdlib>
#include <cstring>

XBitmapMemoryStream::XBitmapMemoryStream()
    : data(nullptr), size(0), position(0), ownsData(false), growable(false)
{
}

XBitmapMemoryStream::XBitmapMemoryStream(void* data, int size, bool ownsData, bool growable)
    : data(static_cast<uint8_t*>(data)), size(size < 0 ? 0 : size), position(0), ownsData(ownsData),
      growable(growable)
{
}

XBitmapMemoryStream::~XBitmapMemoryStream()
{
    if (ownsData)
        free(data);
}

int XBitmapMemoryStream::Read(void* dst, int n)
{
    if (n < 0 || position < 0 || int64_t(position) + n > size)
        return 0;
    memcpy(dst, data + position, n);
    position += n;
    return 1;
}

int XBitmapMemoryStream::Write(const void* src, int n)
{
    if (n < 0 || position < 0 || position > size)
        return 0;
    if (size - position < n) {
        if (!growable)
            return 0;
        int64_t capacity = int64_t(size) * 2;
        if (capacity < int64_t(size) + n)
            capacity = int64_t(size) + n;
        if (capacity < 4096)
            capacity = 4096;
        if (capacity > 0x7FFFFFFF) {
            // Positions are 32-bit: the block cannot pass 2 GiB.
            if (int64_t(size) + n > 0x7FFFFFFF)
                return 0;
            capacity = 0x7FFFFFFF;
        }
        uint8_t* grown = static_cast<uint8_t*>(realloc(data, static_cast<size_t>(capacity)));
        if (!grown)
            return 0;
        // The new tail is zeroed so that the part past the written bytes never shows
        // stale heap memory.
        memset(grown + size, 0, static_cast<size_t>(capacity - size));
        data = grown;
        size = static_cast<int>(capacity);
    }
    if (n)
        memcpy(data + position, src, n);
    position += n;
    return 1;
}

int XBitmapMemoryStream::Seek(int offset, int origin)
{
    if (size == 0)
        return 0;
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(position) + offset;
        break;
    case 2:
        target = int64_t(size) + offset;
        break;
    default:
        target = position;
        break;
    }
    if (target < 0)
        target = 0;
    if (target > size)
        target = size;
    position = static_cast<int>(target);
    return position;
}

int XBitmapMemoryStream::Tell()
{
    return position;
}

int XBitmapMemoryStream::GetSize()
{
    return size;
}

int XBitmapMemoryStream::Skip(int n)
{
    if (n < 0 || position < 0 || int64_t(position) + n > size)
        return 0;
    position += n;
    return 1;
}

const void* XBitmapMemoryStream::ReadBlock(int n)
{
    if (n < 0 || position < 0 || int64_t(position) + n > size)
        return nullptr;
    const void* block = data + position;
    position += n;
    return block;
}
