// The "/usemmf" hand-over's mapping and event (see CSharedMemory.h).
#include "shell/CSharedMemory.h"

bool CSharedMemory::Open(const wchar_t* name)
{
    Close();
    m_mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name ? name : L"");
    if (!m_mapping)
        return false;
    m_view = MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!m_view) {
        Close();
        return false;
    }
    return true;
}

void CSharedMemory::Close()
{
    if (m_view) {
        UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_mapping) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
    }
    m_size = 0;
}

CStringW CSharedMemory::ReadText() const
{
    CStringW text;
    if (!m_view)
        return text;
    // The writer is another program: its text may lack the NUL, so the read stops at the
    // end of the mapped region whatever the view holds.
    MEMORY_BASIC_INFORMATION info = {};
    if (!VirtualQuery(m_view, &info, sizeof(info)))
        return text;
    const wchar_t* chars = static_cast<const wchar_t*>(m_view);
    const SIZE_T limit = info.RegionSize / sizeof(wchar_t);
    SIZE_T length = 0;
    while (length < limit && chars[length] != L'\0')
        length++;
    text.SetString(chars, static_cast<int>(length));
    return text;
}

bool CNamedEvent::Create(const wchar_t* name)
{
    Close();
    m_event = CreateEventW(nullptr, TRUE, FALSE, name);
    return m_event != nullptr;
}

void CNamedEvent::Close()
{
    if (m_event) {
        CloseHandle(m_event);
        m_event = nullptr;
    }
}

bool CNamedEvent::Set()
{
    return m_event && SetEvent(m_event);
}
