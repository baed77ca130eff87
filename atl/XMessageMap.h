// Message maps of our ATL layer: the interface CMessageMap with its one virtual
// operation ProcessWindowMessage, and the macros that write it as ATL code does:
//
//     BEGIN_MSG_MAP(CMyWindow)
//         MESSAGE_HANDLER(WM_SIZE, OnSize)            // LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&)
//         COMMAND_ID_HANDLER(IDOK, OnOK)              // LRESULT OnOK(WORD code, WORD id, HWND, BOOL&)
//         NOTIFY_HANDLER(1001, NM_DBLCLK, OnDblClk)   // LRESULT OnDblClk(int id, LPNMHDR, BOOL&)
//         CHAIN_MSG_MAP(CMyBase)
//         REFLECT_NOTIFICATIONS()
//     END_MSG_MAP()
//
// A handler is entered with bHandled TRUE; it clears bHandled to let the search go on
// (later entries, then the window's default processing). The map returns TRUE when a
// handler kept bHandled, with lResult as the message's result. The message ids may be
// variables (the registered window messages). Maps run on the thread of their window.
#pragma once

#include <windows.h>

namespace ATL {

class CMessageMap
{
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& lResult, DWORD dwMsgMapID = 0) = 0;
    virtual ~CMessageMap() {}
};

} // namespace ATL

// Notifications reflected to the control that sent them (REFLECT_NOTIFICATIONS): the
// original message number plus OCM__BASE.
#define OCM__BASE (WM_USER + 0x1c00)
#define OCM_COMMAND (OCM__BASE + WM_COMMAND)
#define OCM_CTLCOLORBTN (OCM__BASE + WM_CTLCOLORBTN)
#define OCM_CTLCOLOREDIT (OCM__BASE + WM_CTLCOLOREDIT)
#define OCM_CTLCOLORDLG (OCM__BASE + WM_CTLCOLORDLG)
#define OCM_CTLCOLORLISTBOX (OCM__BASE + WM_CTLCOLORLISTBOX)
#define OCM_CTLCOLORMSGBOX (OCM__BASE + WM_CTLCOLORMSGBOX)
#define OCM_CTLCOLORSCROLLBAR (OCM__BASE + WM_CTLCOLORSCROLLBAR)
#define OCM_CTLCOLORSTATIC (OCM__BASE + WM_CTLCOLORSTATIC)
#define OCM_DRAWITEM (OCM__BASE + WM_DRAWITEM)
#define OCM_MEASUREITEM (OCM__BASE + WM_MEASUREITEM)
#define OCM_DELETEITEM (OCM__BASE + WM_DELETEITEM)
#define OCM_VKEYTOITEM (OCM__BASE + WM_VKEYTOITEM)
#define OCM_CHARTOITEM (OCM__BASE + WM_CHARTOITEM)
#define OCM_COMPAREITEM (OCM__BASE + WM_COMPAREITEM)
#define OCM_HSCROLL (OCM__BASE + WM_HSCROLL)
#define OCM_VSCROLL (OCM__BASE + WM_VSCROLL)
#define OCM_PARENTNOTIFY (OCM__BASE + WM_PARENTNOTIFY)
#define OCM_NOTIFY (OCM__BASE + WM_NOTIFY)

#define BEGIN_MSG_MAP(theClass)                                                                 \
public:                                                                                         \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,               \
                              LRESULT& lResult, DWORD dwMsgMapID = 0)                           \
    {                                                                                           \
        BOOL bHandled = TRUE;                                                                   \
        (void)hWnd;                                                                             \
        (void)uMsg;                                                                             \
        (void)wParam;                                                                           \
        (void)lParam;                                                                           \
        (void)lResult;                                                                          \
        (void)bHandled;                                                                         \
        switch (dwMsgMapID) {                                                                   \
        case 0:

// A second map of the same class, chosen by the map id (CHAIN_MSG_MAP_ALT).
#define ALT_MSG_MAP(msgMapID)                                                                   \
    break;                                                                                      \
    case msgMapID:

#define END_MSG_MAP()                                                                           \
    break;                                                                                      \
    default:                                                                                    \
        break;                                                                                  \
        }                                                                                       \
        return FALSE;                                                                           \
        }

#define XMSGMAP_CALL(test, call)                                                                \
    if (test) {                                                                                 \
        bHandled = TRUE;                                                                        \
        lResult = call;                                                                         \
        if (bHandled)                                                                           \
            return TRUE;                                                                        \
    }

#define MESSAGE_HANDLER(msg, func)                                                              \
    XMSGMAP_CALL(uMsg == static_cast<UINT>(msg), func(uMsg, wParam, lParam, bHandled))

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)                                          \
    XMSGMAP_CALL(uMsg >= static_cast<UINT>(msgFirst) && uMsg <= static_cast<UINT>(msgLast),   \
                 func(uMsg, wParam, lParam, bHandled))

// WM_COMMAND: the notification code (high word of wParam), the id (low word) and the
// control's window (lParam).
#define XMSGMAP_COMMAND(test, func)                                                             \
    XMSGMAP_CALL(uMsg == WM_COMMAND && (test),                                                  \
                 func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled))

#define COMMAND_HANDLER(id, code, func)                                                         \
    XMSGMAP_COMMAND(LOWORD(wParam) == (id) && HIWORD(wParam) == (code), func)
#define COMMAND_ID_HANDLER(id, func) XMSGMAP_COMMAND(LOWORD(wParam) == (id), func)
#define COMMAND_CODE_HANDLER(code, func) XMSGMAP_COMMAND(HIWORD(wParam) == (code), func)
#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                            \
    XMSGMAP_COMMAND(LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast), func)

// WM_NOTIFY: the control id (wParam) and the NMHDR (lParam).
#define XMSGMAP_NOTIFY(test, func)                                                              \
    XMSGMAP_CALL(uMsg == WM_NOTIFY && (test),                                                   \
                 func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled))

#define NOTIFY_HANDLER(id, cd, func)                                                            \
    XMSGMAP_NOTIFY(reinterpret_cast<LPNMHDR>(lParam)->idFrom == static_cast<UINT_PTR>(id) &&   \
                       reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd),        \
                   func)
#define NOTIFY_ID_HANDLER(id, func)                                                             \
    XMSGMAP_NOTIFY(reinterpret_cast<LPNMHDR>(lParam)->idFrom == static_cast<UINT_PTR>(id), func)
#define NOTIFY_CODE_HANDLER(cd, func)                                                           \
    XMSGMAP_NOTIFY(reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd), func)
#define NOTIFY_RANGE_HANDLER(idFirst, idLast, func)                                             \
    XMSGMAP_NOTIFY(reinterpret_cast<LPNMHDR>(lParam)->idFrom >= static_cast<UINT_PTR>(idFirst) && \
                       reinterpret_cast<LPNMHDR>(lParam)->idFrom <= static_cast<UINT_PTR>(idLast), \
                   func)

// Hands the message to another map: a base class's or a mix-in's (CHAIN_MSG_MAP), a
// member's (CHAIN_MSG_MAP_MEMBER), or another map id of one of them (the _ALT forms).
#define CHAIN_MSG_MAP(theChainClass)                                                            \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))               \
        return TRUE;
#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                                    \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))             \
        return TRUE;
#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                              \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID))     \
        return TRUE;

// In a parent's map: sends the notifications of its child controls back to them as
// OCM_ messages (see CWindowImplRoot::ReflectNotifications).
#define REFLECT_NOTIFICATIONS()                                                                 \
    {                                                                                           \
        bHandled = TRUE;                                                                        \
        lResult = ReflectNotifications(uMsg, wParam, lParam, bHandled);                         \
        if (bHandled)                                                                           \
            return TRUE;                                                                        \
    }

// In a control's map, after its own OCM_ handlers: a reflected message nobody handled
// gets the default answer of the original message.
#define DEFAULT_REFLECTION_HANDLER()                                                            \
    if (DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult))                          \
        return TRUE;
