// The Ugoira reader: a ZIP archive of numbered still images, played in the order and
// with the delays that its entry "animation.json" lists (without it, every entry in
// archive order at 125 ms). XAnimBitmap::LoadUgoira (this file's .cpp) reads the archive
// through the foundation's XUnzip over an adapter on the image's stream and decodes each
// frame with XBitmap::LoadFromMemory. Frames are marked XBFT_UGOIRA.
//
// "animation.json" is not parsed as JSON: a frame is wherever the exact bytes
// {"file":" stand, followed by a name up to the next double quote, the exact bytes
// ","delay": and a decimal number (read like atoi). Runs on the loading thread.
#pragma once

#include "atl/XAtl.h"
#include "foundation/XUnzipFile.h"

class XBitmapStream;

// The ZIP reader's input over an XBitmapStream (not owned).
class CZipStream : public XUnzipInputStream
{
public:
    explicit CZipStream(XBitmapStream* stream) : m_stream(stream) {}

    bool Read(void* buffer, DWORD n) override;
    bool Skip(int n) override;
    int GetSize() override;
    // -1 when the target lies outside the stream (the stream itself would clamp it).
    int Seek(int offset, int origin) override;
    int Tell() override;

private:
    XBitmapStream* m_stream;
};

// One frame of the list: the name widened byte by byte and the delay in milliseconds.
struct XUgoiraEntry
{
    CStringW name;
    int delay;
};

// Parses one frame object at p (a zero-terminated text): the opening bytes, a non-empty
// name, the delay bytes and a number. True only when all are there and the delay is not
// 0. The entry is emptied first.
bool ParseUgoiraEntry(XUgoiraEntry* entry, const char* p);
