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

// A FindFirstFileW search, closed with FindClose.
class XAutoFindHandle
{
public:
    XAutoFindHandle() = default;
    // Starts a search for the pattern (see Start).
    XAutoFindHandle(const wchar_t* pattern, WIN32_FIND_DATAW& fd) { Start(pattern, fd); }
    ~XAutoFindHandle() { Close(); }
    XAutoFindHandle(const XAutoFindHandle&) = delete;
    XAutoFindHandle& operator=(const XAutoFindHandle&) = delete;

    // Closes the search held and starts one for the pattern, its first match in fd; false
    // (GetLastError telling why) when none starts.
    bool Start(const wchar_t* pattern, WIN32_FIND_DATAW& fd)
    {
        Close();
        m_h = FindFirstFileW(pattern, &fd);
        return IsValid();
    }
    // The next match in fd; false at the end of the search.
    bool Next(WIN32_FIND_DATAW& fd) { return FindNextFileW(m_h, &fd) != FALSE; }
    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            FindClose(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};
