// Scoped owners of Win32 handles: each closes its handle when it leaves scope.
#pragma once

#include <windows.h>

// A file handle as CreateFileW returns it (INVALID_HANDLE_VALUE when none).
class XAutoFileHandle
{
public:
    explicit XAutoFileHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~XAutoFileHandle() { Close(); }
    XAutoFileHandle(const XAutoFileHandle&) = delete;
    XAutoFileHandle& operator=(const XAutoFileHandle&) = delete;

    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }
    // Closes the handle held and takes h; for owners that open one file after another.
    void Attach(HANDLE h)
    {
        if (h != m_h)
            Close();
        m_h = h;
    }

private:
    HANDLE m_h;
};
