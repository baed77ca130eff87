#include "foundation/XOutStreamMem.h"

#include <string.h>

bool XOutStreamMem::Write(const void* data, DWORD n)
{
    if (n > m_capacity - m_written)
        return false;
    if (n)
        memcpy(m_buffer + m_written, data, n);
    m_written += n;
    return true;
}
