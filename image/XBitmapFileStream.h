// XBitmapStream over an open Windows file handle, with a 16 KB read-ahead buffer.
//
// Built by its user with the fields set directly: the constructor sets no handle,
// size -1, not owning, and allocates the buffer; the user then stores the handle
// (and ownsHandle when the stream is to close it).
//
// Reads go through the buffer (reads of 16 KB and more go straight to the file);
// writes go straight to the file and do not move the logical position, so an
// encoder writes sequentially on a fresh file and never mixes reads, seeks or Tell
// with its writes. Used by one thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "image/XBitmapStream.h"

class XBitmapFileStream : public XBitmapStream
{
public:
    enum
    {
        BUFFER_SIZE = 0x4000
    };

    XBitmapFileStream();
    ~XBitmapFileStream() override;

    XBitmapFileStream(const XBitmapFileStream&) = delete;
    XBitmapFileStream& operator=(const XBitmapFileStream&) = delete;

    int Read(void* dst, int n) override;
    int Write(const void* src, int n) override;
    int Seek(int offset, int origin) override;
    int Tell() override;
    // GetFileSize of the handle (low 32 bits), asked at each call and kept in size.
    int GetSize() override;
    int Skip(int n) override;
    // Reads n bytes into a scratch block kept by the stream; the same n again
    // reuses the block.
    const void* ReadBlock(int n) override;

    HANDLE handle;   // INVALID_HANDLE_VALUE when none
    uint8_t* buffer; // BUFFER_SIZE bytes of read-ahead
    int bufferFill;  // valid bytes in buffer
    int bufferPos;   // read offset inside buffer
    int position;    // the logical stream position (what Tell answers)
    int size;        // -1 until GetSize is called, then its last answer
    bool ownsHandle; // close the handle in the destructor
    void* scratch;   // the block handed out by ReadBlock
    int scratchSize; // its size

private:
    void EmptyBuffer() { bufferFill = bufferPos = 0; }
};
