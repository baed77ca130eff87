// XSkinAtlWindowEventHandlerImpl: the part every window that hosts a skin shares: it holds
// the window's XSkinRoot and answers WM_SIZE by handing the root the new client size.
// A second base of such windows (CSkinWindow). User-interface thread.
#pragma once

#include "skin/XSkinRoot.h"

#include <windows.h>

class XSkinAtlWindowEventHandlerImpl
{
public:
    XSkinAtlWindowEventHandlerImpl() = default;
    XSkinAtlWindowEventHandlerImpl(const XSkinAtlWindowEventHandlerImpl&) = delete;
    XSkinAtlWindowEventHandlerImpl& operator=(const XSkinAtlWindowEventHandlerImpl&) = delete;

    // WM_SIZE: the root takes the host's client size when it has a host. 0.
    LRESULT OnSize()
    {
        HWND host = m_root.GetHostWindow();
        RECT client;
        if (host && GetClientRect(host, &client))
            m_root.SetSize(client.right - client.left, client.bottom - client.top);
        return 0;
    }

    XSkinRoot& GetRoot() { return m_root; }

protected:
    ~XSkinAtlWindowEventHandlerImpl() = default;

    XSkinRoot m_root;
};
