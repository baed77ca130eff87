// XBitmapStream over a block of memory (an archive entry held in memory, an embedded
// preview or thumbnail, an encoder's output).
//
// Built by its user: a default-constructed stream is empty; the user gives it data,
// size and the flags. A growable stream enlarges its block with realloc, so its block
// must come from the general heap (malloc); after a Write has grown the block, size
// is the block's new capacity, not the number of bytes written (Tell tells that).
// ownsData makes the destructor free the block. Used by one thread.
#pragma once

#include <cstdint>

#include "image/XBitmapStream.h"

class XBitmapMemoryStream : public XBitmapStream
{
public:
    XBitmapMemoryStream();
    // Wraps a block; the stream frees it only when ownsData is set.
    XBitmapMemoryStream(void* data, int size, bool ownsData = false, bool growable = false);
    ~XBitmapMemoryStream() override;

    XBitmapMemoryStream(const XBitmapMemoryStream&) = delete;
    XBitmapMemoryStream& operator=(const XBitmapMemoryStream&) = delete;

    int Read(void* dst, int n) override;
    int Write(const void* src, int n) override;
    int Seek(int offset, int origin) override;
    int Tell() override;
    int GetSize() override;
    int Skip(int n) override;
    // A pointer into the block at the current position (no copy); advances by n.
    const void* ReadBlock(int n) override;

    uint8_t* data; // the block
    int size;      // the block's size in bytes (the stream's size)
    int position;
    bool ownsData; // free the block (general heap) in the destructor
    bool growable; // Write may enlarge the block
};
