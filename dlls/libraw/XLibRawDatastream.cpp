#include "dlls/libraw/XLibRawDatastream.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The window's size: large enough that a byte-wise bit reader rarely refills it, small
// enough to stay in the cache.
const int kWindowBytes = 64 * 1024;

} // namespace

XLibRawDatastream::XLibRawDatastream(IMyLibRawStream* source)
    : m_source(source), m_size(0), m_position(0), m_windowStart(0), m_windowLength(0)
{
    if (m_source) {
        const int size = m_source->GetSize();
        m_size = size > 0 ? size : 0;
    }
}

int XLibRawDatastream::valid()
{
    return m_source != nullptr;
}

bool XLibRawDatastream::Fetch(int64_t position, void* dst, int n)
{
    if (n <= 0)
        return true;
    if (position < 0 || position + n > m_size)
        return false;
    const int at = static_cast<int>(position);
    return m_source->Seek(at, 0) == at && m_source->Read(dst, n) == 1;
}

bool XLibRawDatastream::FillWindow()
{
    m_windowLength = 0;
    m_windowStart = m_position;
    const int64_t left = m_size - m_position;
    if (left <= 0)
        return false;
    const int n = left < kWindowBytes ? static_cast<int>(left) : kWindowBytes;
    if (m_window.size() < static_cast<size_t>(kWindowBytes))
        m_window.resize(kWindowBytes);
    if (!Fetch(m_position, m_window.data(), n))
        return false;
    m_windowLength = n;
    return true;
}

int XLibRawDatastream::read(void* dst, size_t size, size_t count)
{
    if (size == 0 || count == 0 || !dst)
        return 0;
    const uint64_t asked64 = static_cast<uint64_t>(size) * count;
    if (asked64 / size != count || asked64 > INT_MAX)
        return 0;
    const int64_t asked = static_cast<int64_t>(asked64);
    const int64_t left = m_size > m_position ? m_size - m_position : 0;
    const int64_t want = asked < left ? asked : left;
    uint8_t* out = static_cast<uint8_t*>(dst);
    int64_t got = 0;
    while (got < want) {
        const int64_t inWindow = m_windowStart + m_windowLength - m_position;
        if (m_position >= m_windowStart && inWindow > 0) {
            const int64_t n = inWindow < want - got ? inWindow : want - got;
            memcpy(out + got, m_window.data() + (m_position - m_windowStart),
                   static_cast<size_t>(n));
            got += n;
            m_position += n;
        } else if (want - got >= kWindowBytes) {
            // A large block goes straight from the file into the caller's memory.
            const int n = static_cast<int>(want - got);
            if (!Fetch(m_position, out + got, n))
                break;
            got += n;
            m_position += n;
        } else if (!FillWindow()) {
            break;
        }
    }
    if (got < asked)
        memset(out + got, 0, static_cast<size_t>(asked - got));
    return static_cast<int>(got / static_cast<int64_t>(size));
}

int XLibRawDatastream::seek(INT64 offset, int origin)
{
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = m_position;
        break;
    case SEEK_END:
        base = m_size;
        break;
    default:
        return -1;
    }
    // Offsets are the file's own numbers: keep the sum from overflowing.
    int64_t target;
    if (offset > m_size)
        target = m_size;
    else if (offset < -m_size)
        target = 0;
    else
        target = base + offset;
    if (target < 0)
        target = 0;
    if (target > m_size)
        target = m_size;
    m_position = target;
    return 0;
}

INT64 XLibRawDatastream::tell()
{
    return m_position;
}

INT64 XLibRawDatastream::size()
{
    return m_size;
}

int XLibRawDatastream::get_char()
{
    if (m_position < m_windowStart || m_position >= m_windowStart + m_windowLength) {
        if (!FillWindow())
            return -1;
    }
    return m_window[static_cast<size_t>(m_position++ - m_windowStart)];
}

char* XLibRawDatastream::gets(char* s, int n)
{
    if (!s || n < 1 || m_position >= m_size)
        return nullptr;
    int i = 0;
    while (i < n - 1) {
        const int c = get_char();
        if (c < 0)
            break;
        s[i++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    s[i] = 0;
    return s;
}

int XLibRawDatastream::scanf_one(const char* format, void* value)
{
    if (!format || !value)
        return 0;
    int c = get_char();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        c = get_char();
    if (c < 0)
        return -1;
    // A number is at most a few dozen characters; the text is taken into a terminated
    // copy so that the conversion cannot run past the file's bytes.
    char text[64];
    int n = 0;
    const int64_t start = m_position - 1;
    while (c >= 0 && n < static_cast<int>(sizeof(text)) - 1 && c != ' ' && c != '\t' &&
           c != '\n' && c != '\r' && c != 0) {
        text[n++] = static_cast<char>(c);
        c = get_char();
    }
    text[n] = 0;
    char* end = text;
    if (strcmp(format, "%d") == 0)
        *static_cast<int*>(value) = static_cast<int>(strtol(text, &end, 10));
    else if (strcmp(format, "%f") == 0)
        *static_cast<float*>(value) = strtof(text, &end);
    // The position stands right after the characters the conversion used.
    m_position = start + (end - text);
    return end == text ? 0 : 1;
}

int XLibRawDatastream::eof()
{
    return m_position >= m_size;
}
