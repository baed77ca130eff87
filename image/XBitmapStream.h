// The byte stream that every decoder reads and every encoder writes.
//
// Positions and sizes are signed 32-bit; streams of 2 GiB or more are not supported.
// A stream is used by one thread; it reports failure by its results and never throws.
#pragma once

// Seek origins.
enum
{
    XBITMAP_SEEK_BEGIN = 0,
    XBITMAP_SEEK_CURRENT = 1,
    XBITMAP_SEEK_END = 2,
};

class XBitmapStream
{
public:
    virtual ~XBitmapStream() {}

    // 1 when all n bytes were delivered. A short read returns 0 after consuming the
    // bytes that were there (Tell then stands after them).
    virtual int Read(void* dst, int n) = 0;

    // 1 when the n bytes were written.
    virtual int Write(const void* src, int n) = 0;

    // origin 0 begin, 1 current, 2 end; returns the new position. Any other origin
    // returns the current position without moving.
    virtual int Seek(int offset, int origin) = 0;

    virtual int Tell() = 0;
    virtual int GetSize() = 0;

    // Moves n bytes forward; 0 when the stream ends first.
    virtual int Skip(int n) = 0;

    // n bytes from the current position, or null when they are not all there. The
    // block belongs to the stream and stays valid until the next ReadBlock (file
    // stream: of another size) or the stream's end.
    virtual const void* ReadBlock(int n) = 0;
};

// Reads the whole stream, from its start, into a block of its own, for decoders whose
// library takes the file as one buffer. 0 on success, with *data (the caller's, to
// free()) and *size set; else the error code (XBITMAP_ERR_READ for an empty or
// unreadable stream, XBITMAP_ERR_NO_MEMORY) with *data null.
int ReadWholeStream(XBitmapStream* stream, unsigned char** data, int* size);
