/*
 * Allocation starts with Free, so a refused request never leaves the old block behind, and a
 * zero-byte one still gets a block of its own.
 */
#include "image/XBitmapBuffer.h"

#include <cstdlib>
#include <cstring>

int XBitmapBuffer::Alloc(int n)
{
    Free();
    if (n < 0)
        return 0;
    data = malloc(n ? static_cast<size_t>(n) : 1);
    if (!data)
        return 0;
    size = n;
    return 1;
}

void XBitmapBuffer::Free()
{
    free(data);
    data = nullptr;
    size = 0;
}

int XBitmapBuffer::Assign(int n, const void* src)
{
    if (!Alloc(n))
        return 0;
    if (n > 0)
        memcpy(data, src, static_cast<size_t>(n));
    return 1;
}
