// The memory stream into which the engine extracts one archive entry before decoding it
// (IVorSimpleOutStream). The engine thread owns one for its whole life: its block only grows,
// and each extraction starts writing at 0 again (Open). The engine reads `written` bytes
// from `buffer` afterwards. Used by one thread.
#pragma once

#include "dlls/vor/IVor.h"

class CMemVorOutStrea final : public IVorSimpleOutStream
{
public:
    CMemVorOutStrea() : buffer(nullptr), capacity(0), written(0) {}
    ~CMemVorOutStrea();
    CMemVorOutStrea(const CMemVorOutStrea&) = delete;
    CMemVorOutStrea& operator=(const CMemVorOutStrea&) = delete;

    // Starts an entry: nothing written yet. 1.
    int Open(const wchar_t* entryName) override;
    // Makes room for size bytes: a block at least that large is kept; otherwise it is
    // replaced by one of that size. False for a negative size, a size beyond INT_MAX, or
    // when memory runs out (the stream is then empty: no block, capacity and written 0).
    int SetSize(INT64 size) override;
    // Appends the bytes; false (nothing copied) when they do not fit the capacity.
    int Write(const void* data, UINT length) override;
    int Flush() override { return 1; }
    int Close(int succeeded) override { return 1; }

    const BYTE* GetBuffer() const { return buffer; }
    int GetWritten() const { return written; }
    int GetCapacity() const { return capacity; }

private:
    BYTE* buffer;
    int capacity;
    int written;
};
