#include "image/XBitmapFileStream.h"

#include <cstdlib>
#include <cstring>

XBitmapFileStream::XBitmapFileStream()
    : handle(INVALID_HANDLE_VALUE), buffer(static_cast<uint8_t*>(malloc(BUFFER_SIZE))),
      bufferFill(0), bufferPos(0), position(0), size(-1), ownsHandle(false), scratch(nullptr),
      scratchSize(0)
{
}

XBitmapFileStream::~XBitmapFileStream()
{
    if (ownsHandle && handle != INVALID_HANDLE_VALUE && handle != nullptr)
        CloseHandle(handle);
    free(buffer);
    free(scratch);
}

int XBitmapFileStream::Read(void* dst, int n)
{
    if (n < 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(dst);
    int rest = n;
    while (rest > 0) {
        const int available = bufferFill - bufferPos;
        if (available >= rest) {
            memcpy(out, buffer + bufferPos, rest);
            bufferPos += rest;
            position += rest;
            return 1;
        }
        if (available > 0) {
            memcpy(out, buffer + bufferPos, available);
            out += available;
            rest -= available;
            position += available;
        }
        EmptyBuffer();
        if (rest < BUFFER_SIZE) {
            DWORD got = 0;
            if (!buffer || !ReadFile(handle, buffer, BUFFER_SIZE, &got, nullptr) || got == 0)
                return 0;
            bufferFill = static_cast<int>(got);
            continue;
        }
        // Large reads bypass the buffer. The buffer was emptied above, so a later
        // backward Seek can never be served from bytes that lie before this read.
        DWORD got = 0;
        const BOOL ok = ReadFile(handle, out, static_cast<DWORD>(rest), &got, nullptr);
        if (!ok || got < static_cast<DWORD>(rest)) {
            position += static_cast<int>(got);
            return 0;
        }
        position = static_cast<int>(SetFilePointer(handle, 0, nullptr, FILE_CURRENT));
        return 1;
    }
    return 1;
}

int XBitmapFileStream::Write(const void* src, int n)
{
    if (n < 0)
        return 0;
    DWORD written = 0;
    return WriteFile(handle, src, static_cast<DWORD>(n), &written, nullptr) &&
           written == static_cast<DWORD>(n);
}

int XBitmapFileStream::Seek(int offset, int origin)
{
    int64_t target;
    switch (origin) {
    case XBITMAP_SEEK_BEGIN:
        target = offset;
        break;
    case XBITMAP_SEEK_CURRENT:
        target = int64_t(position) + offset;
        break;
    case XBITMAP_SEEK_END:
        target = int64_t(GetSize()) + offset;
        break;
    default:
        return position;
    }
    if (target < position && position - target <= bufferPos) {
        const int back = static_cast<int>(position - target);
        bufferPos -= back;
        position -= back;
        return position;
    }
    if (target < 0 || target > 0x7FFFFFFF) {
        // Outside what the stream can address: nothing moves. The buffer still holds
        // the bytes ahead of position, so the next read goes on from there.
        return position;
    }
    EmptyBuffer();
    SetLastError(NO_ERROR);
    const DWORD result = SetFilePointer(handle, static_cast<LONG>(target), nullptr, FILE_BEGIN);
    if (result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        // The file pointer did not move, but the buffered bytes are gone: put the file
        // back at the logical position so that reads and Tell stay in step.
        SetFilePointer(handle, position, nullptr, FILE_BEGIN);
        return position;
    }
    position = static_cast<int>(result);
    return position;
}

int XBitmapFileStream::Tell()
{
    return position;
}

int XBitmapFileStream::GetSize()
{
    size = static_cast<int>(GetFileSize(handle, nullptr));
    return size;
}

int XBitmapFileStream::Skip(int n)
{
    uint8_t byte;
    for (int i = 0; i < n; i++) {
        if (!Read(&byte, 1))
            return 0;
    }
    return 1;
}

const void* XBitmapFileStream::ReadBlock(int n)
{
    if (n < 0)
        return nullptr;
    if (n != scratchSize || !scratch) {
        free(scratch);
        scratch = malloc(n ? n : 1);
        if (!scratch) {
            scratchSize = 0;
            return nullptr;
        }
        scratchSize = n;
    }
    if (!Read(scratch, n))
        return nullptr;
    return scratch;
}
