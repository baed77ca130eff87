// The reading side of a command line handed over through shared memory ("/usemmf"): a
// named file mapping that another program filled with a UTF-16 text, and the named event
// by which this program tells that program the text was taken.
//
// Both hold one handle each, closed by Close or the destructor. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

class CSharedMemory
{
public:
    CSharedMemory() = default;
    ~CSharedMemory() { Close(); }
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Closes what is held, opens the named mapping with full access (not inherited) and
    // maps all of it. false when either step fails; nothing is held then.
    bool Open(const wchar_t* name);
    // Unmaps the view and closes the mapping.
    void Close();

    // The mapped text: UTF-16 up to its first NUL, never past the end of the view (the
    // size of its memory region). Empty when nothing is mapped.
    CStringW ReadText() const;

    HANDLE GetHandle() const { return m_mapping; }
    const void* GetView() const { return m_view; }

private:
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    int m_size = 0; // kept 0: the view's extent is asked of the system when read
};

class CNamedEvent
{
public:
    CNamedEvent() = default;
    ~CNamedEvent() { Close(); }
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    // Closes what is held and creates the named manual-reset event, not signalled (or
    // opens it when it exists). false on failure.
    bool Create(const wchar_t* name);
    void Close();
    // Signals the event; false without one.
    bool Set();

    HANDLE GetHandle() const { return m_event; }

private:
    HANDLE m_event = nullptr;
};
