// XWaitCursor: the wait cursor for a scope (shell enumeration, folder listing); the cursor
// before it comes back at the end. User-interface thread.
#pragma once

#include <windows.h>

class XWaitCursor
{
public:
    XWaitCursor() : m_old(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~XWaitCursor() { SetCursor(m_old); }
    XWaitCursor(const XWaitCursor&) = delete;
    XWaitCursor& operator=(const XWaitCursor&) = delete;

private:
    HCURSOR m_old;
};
