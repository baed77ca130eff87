// XBitmapBuffer: a block of the general heap (malloc/free) with its size, used for the
// byte blocks a load hands back (ICC profile, the "RIFF" trailer of a JPEG, an embedded
// preview) and for the monitor profile a caller passes in.
//
// A plain record: zero it to make it empty; it frees nothing by itself (its owner calls
// Free). Not thread-safe; used by one thread at a time.
#pragma once

struct XBitmapBuffer
{
    void* data;
    int size;

    // Frees the old block and allocates n bytes (not initialised). 1 on success; 0 with
    // data null and size 0 when n is negative or memory runs out.
    int Alloc(int n);
    // Frees the block; data null, size 0.
    void Free();
    // Alloc(n), then copies n bytes from src (which must not lie inside the old block).
    int Assign(int n, const void* src);
};
