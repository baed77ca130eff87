// XBpgUnits: the NAL units of a BPG file's HEVC data, in file order. The data is the
// units of both picture streams interleaved, each after a start code except the first,
// whose start code the format leaves out. A unit's layer id tells the streams apart: 0
// colour, 1 alpha (or W).
//
// The cursor reads the caller's bytes in place; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dlls/bpg/XBpgBitstream.h"

struct BpgUnit
{
    const uint8_t* data = nullptr; // the 2-byte NAL header, then the escaped payload
    size_t size = 0;
    int type = 0;
    int layer = 0;
};

class BpgUnitCursor
{
public:
    // Over data[begin, end): begin is the first unit's NAL header.
    BpgUnitCursor(const uint8_t* data, size_t begin, size_t end)
        : m_data(data), m_pos(begin), m_end(end), m_first(true)
    {
    }

    // The next unit of at least its 2-byte header; false at the end of the data. Runs of
    // bytes between start codes too short for a NAL header are passed over.
    bool Next(BpgUnit* unit)
    {
        while (m_pos < m_end) {
            size_t begin = m_pos;
            if (!m_first) {
                const int sc = StartCodeLength(m_data + m_pos, Remaining());
                if (sc == 0) { // cannot happen after FindStartCode; ends the walk
                    m_pos = m_end;
                    return false;
                }
                begin += static_cast<size_t>(sc);
            }
            m_first = false;
            const size_t next = begin + static_cast<size_t>(FindStartCode(
                                            m_data + begin, static_cast<int>(m_end - begin), 0));
            m_pos = next;
            if (next - begin >= 2) {
                unit->data = m_data + begin;
                unit->size = next - begin;
                unit->type = NalType(unit->data);
                unit->layer = NalLayerId(unit->data);
                return true;
            }
        }
        return false;
    }

    size_t Position() const { return m_pos; }
    // Goes back to a position that Position gave after the first unit: the start code
    // of a unit to be read again.
    void Rewind(size_t position)
    {
        m_pos = position;
        m_first = false;
    }

private:
    int Remaining() const { return static_cast<int>(m_end - m_pos); }

    const uint8_t* m_data;
    size_t m_pos;
    size_t m_end;
    bool m_first;
};
