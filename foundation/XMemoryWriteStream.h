// A write stream into a growing heap block with a size limit. The capacity starts at 4096
// bytes and doubles; a write that would need more than the limit is refused and leaves
// everything written so far. Capacity that was never written holds zeros, so a write after
// a seek beyond the end leaves a zero-filled gap.
//
// The owner sets m_nLimit before writing (it is 0 until then, which admits only the first
// 4096-byte block) and reads the content directly from m_pData and m_nSize afterwards.
#pragma once

#include "foundation/XStream.h"

class XMemoryWriteStream : public XWriteStream
{
public:
    XMemoryWriteStream() = default;
    ~XMemoryWriteStream() override;
    XMemoryWriteStream(const XMemoryWriteStream&) = delete;
    XMemoryWriteStream& operator=(const XMemoryWriteStream&) = delete;

    bool Write(const void* pData, UINT32 nCount) override;
    // A negative position is refused (0 is returned, nothing changes); any other becomes
    // the position, also beyond the size or the capacity.
    INT64 Seek(INT64 nPosition) override;
    INT64 GetPosition() const override { return m_nPosition; }
    INT64 GetSize() override { return m_nSize; }

    // Makes the capacity at least nRequired by doubling from the current capacity (at
    // least 4096); false, with nothing changed, when that passes the limit or the
    // allocation fails.
    bool Grow(INT64 nRequired);

    BYTE* m_pData = nullptr;  // heap block (malloc), null until the first write
    INT64 m_nCapacity = 0;    // bytes allocated
    INT64 m_nSize = 0;        // the highest position written: the content's length
    INT64 m_nPosition = 0;    // where the next write goes
    bool m_bOwnsData = false; // the block is freed only when set
    INT64 m_nLimit = 0;       // the largest capacity the stream may grow to
};
