// XLibRawDatastream: a LibRaw datastream over an IMyLibRawStream, for the library's own
// objects (dlls/libraw) and for the DNG decoder that links LibRaw itself.
//
// Reads behave as fread does: a request that runs past the end of the file delivers the
// bytes that are there and returns the count of whole items (the rest of the caller's
// block is zeroed, so no stale bytes pass for file data); a stream read that fails counts
// as nothing read. LibRaw thus sees every short read and fails the file instead of
// decoding from stale buffers. Small reads are served from a window of the file, since
// the library's bit readers take a byte at a time.
//
// The file's size is asked once, at construction: the file must not change while it is
// read. One thread; the stream is borrowed and must outlive this object.
#pragma once

#include <windows.h> // before LibRaw, whose Windows parts use its types

#include <cstdint>
#include <vector>

#include <libraw/libraw.h>

#include "dlls/libraw/ILibRaw.h"

class XLibRawDatastream : public LibRaw_abstract_datastream
{
public:
    explicit XLibRawDatastream(IMyLibRawStream* source);
    XLibRawDatastream(const XLibRawDatastream&) = delete;
    XLibRawDatastream& operator=(const XLibRawDatastream&) = delete;

    int valid() override;
    // Up to size * count bytes; the number of whole items delivered.
    int read(void* dst, size_t size, size_t count) override;
    // Positions outside the file are clamped to it. 0, or -1 for an unknown origin.
    int seek(INT64 offset, int origin) override;
    INT64 tell() override;
    INT64 size() override;
    // The next byte, or -1 at the end.
    int get_char() override;
    // fgets: up to n - 1 bytes, through the first line feed; null at the end.
    char* gets(char* s, int n) override;
    // One "%d" or "%f" value after blanks; 1, 0 when none is there, -1 at the end.
    int scanf_one(const char* format, void* value) override;
    int eof() override;
    void* make_jas_stream() override { return nullptr; }

private:
    // Reads n bytes at position from the source; false when they could not all be read.
    bool Fetch(int64_t position, void* dst, int n);
    // Loads the window so that it starts at the current position; false at the end.
    bool FillWindow();

    IMyLibRawStream* m_source;
    int64_t m_size;
    int64_t m_position;
    std::vector<uint8_t> m_window;
    int64_t m_windowStart;
    int m_windowLength;
};
