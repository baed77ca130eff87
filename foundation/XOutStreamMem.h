// Output of a ZIP extraction: a byte sink, and its implementation over a caller's block.
#pragma once

#include <windows.h>

class IOutStream
{
public:
    // True when all n bytes were taken.
    virtual bool Write(const void* data, DWORD n) = 0;
    virtual ~IOutStream() {}
};

// Writes into a fixed block that the caller owns and keeps alive.
class XOutStreamMem : public IOutStream
{
public:
    XOutStreamMem(void* buffer, size_t capacity)
        : m_buffer(static_cast<BYTE*>(buffer)), m_capacity(buffer ? capacity : 0), m_written(0)
    {
    }

    // Appends the bytes behind those already written; false, copying nothing, when they do
    // not fit.
    bool Write(const void* data, DWORD n) override;

    size_t GetWritten() const { return m_written; }

private:
    BYTE* m_buffer;
    size_t m_capacity;
    size_t m_written;
};
