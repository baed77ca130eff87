// Owning scratch arrays of the decoders and filters: the block is freed by the
// destructor, so every early return of a decoder releases its buffers.
//
// Blocks come from the general heap (malloc/free) and are not initialised.
// Instances in use: unsigned char (XBitmapAutoByte), int, float, unsigned char* (row
// pointer arrays), RGBQUAD and RGBTRIPLE (palettes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <typename T> class XBitmapAutoPtr
{
public:
    XBitmapAutoPtr() : data(nullptr), count(0) {}
    virtual ~XBitmapAutoPtr() { free(data); }

    XBitmapAutoPtr(const XBitmapAutoPtr&) = delete;
    XBitmapAutoPtr& operator=(const XBitmapAutoPtr&) = delete;

    // Frees the old block and allocates n elements. The result is whether the
    // allocation succeeded; on failure data is null and count 0. A negative n fails;
    // n = 0 succeeds with a valid (unusable) block.
    int Alloc(int n)
    {
        Free();
        if (n < 0 || static_cast<size_t>(n) > SIZE_MAX / sizeof(T))
            return 0;
        data = static_cast<T*>(malloc(n ? static_cast<size_t>(n) * sizeof(T) : 1));
        if (!data)
            return 0;
        count = n;
        return 1;
    }

    void Free()
    {
        free(data);
        data = nullptr;
        count = 0;
    }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }

    T* data;
    int count;
};

// A byte array that allocates its n bytes when constructed (check data for null).
class XBitmapAutoByte : public XBitmapAutoPtr<unsigned char>
{
public:
    XBitmapAutoByte() {}
    explicit XBitmapAutoByte(int n) { Alloc(n); }
};
