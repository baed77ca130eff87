// CSkinWindow: a skin inside an ordinary dialog. A child window that owns an XSkinRoot,
// forwards its window messages to the root and posts the commands of the skin's buttons
// on to its owner, so that the dialog receives WM_COMMAND (command, 0) as if from its own
// controls (two posted hops after the click).
//
// The owner prepares the root before Create as every host does (g_nSkinDpi, the language
// table, AddId; Reset before a second load) and reports a failed load from the root's
// GetError. The object lives as long as its owner; its root unloads when it goes.
// User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "skin/XSkinAtlWindowEventHandlerImpl.h"

class CSkinWindow
    : public CWindowImpl<CSkinWindow, CWindow,
                         CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>>,
      public XSkinAtlWindowEventHandlerImpl
{
public:
    DECLARE_WND_CLASS_EX(L"xskin_SkinWindow", CS_HREDRAW | CS_VREDRAW, -1)

    CSkinWindow();
    ~CSkinWindow() override;

    // Creates the child in the owner at the rectangle (owner client coordinates) and loads
    // the skin file of the source into it at the rectangle's size ("WindowSize" resizes
    // the child). 1 loaded; 0 when the load failed (the child stays, empty) or the child
    // cannot be made.
    int Create(HWND owner, const RECT& rect, const wchar_t* sourcePath, const wchar_t* skinFile);
    HWND GetOwnerWindow() const { return m_owner; }

    BEGIN_MSG_MAP(CSkinWindow)
        MESSAGE_HANDLER(WM_SIZE, OnSizeMessage)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnMouse)
        MESSAGE_HANDLER(WM_RBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_RBUTTONUP, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnDoubleClick)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    END_MSG_MAP()

private:
    HWND CreateChild(HWND owner, const RECT& rect);

    LRESULT OnSizeMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouse(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDoubleClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);

    HWND m_owner; // set once the skin has loaded
};
