#include "engine/CMemVorOutStrea.h"

#include <climits>
#include <cstdlib>
#include <cstring>

CMemVorOutStrea::~CMemVorOutStrea()
{
    free(buffer);
}

int CMemVorOutStrea::Open(const wchar_t*)
{
    written = 0;
    return 1;
}

int CMemVorOutStrea::SetSize(INT64 size)
{
    // an int capacity: a larger size would be cut, and the entry written past the block
    if (size < 0 || size > limit || size > INT_MAX)
        return 0;
    if (capacity >= size && (capacity <= kKeptBytes || capacity / 2 <= size))
        return 1;
    free(buffer);
    buffer = nullptr;
    capacity = written = 0;
    buffer = static_cast<BYTE*>(malloc(static_cast<size_t>(size)));
    if (!buffer)
        return 0;
    capacity = static_cast<int>(size);
    return 1;
}

int CMemVorOutStrea::Write(const void* data, UINT length)
{
    if (static_cast<INT64>(written) + length > capacity)
        return 0;
    if (length)
        memcpy(buffer + written, data, length);
    written += static_cast<int>(length);
    return 1;
}
