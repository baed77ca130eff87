// Window classes with message maps, our replacement of ATL's CWindowImpl.
//
//     class CMyWindow : public CWindowImpl<CMyWindow, CWindow, CControlWinTraits>
//     {
//     public:
//         DECLARE_WND_CLASS_EX(L"MyClass", CS_DBLCLKS, -1)
//         BEGIN_MSG_MAP(CMyWindow)
//             MESSAGE_HANDLER(WM_PAINT, OnPaint)
//         END_MSG_MAP()
//     };
//
// The C++ object is found from its window without code thunks:
// - a window made by Create belongs to a class whose procedure is the layer's one window
//   procedure; the object is handed to it through a per-thread slot while CreateWindowExW
//   runs and kept in the window's GWLP_USERDATA from the first message on (so
//   WM_GETMINMAXINFO and WM_NCCREATE already reach the map). GWLP_USERDATA of such
//   windows belongs to this layer.
// - SubclassWindow attaches the object to an existing window through the one subclassing
//   helper (XWindowSubclass.h), with the object as its reference; several objects (and
//   other subclassers) may sit on one window and leave it in any order.
//
// Lifetime: the object must outlive its window or let go of it first. WM_NCDESTROY ends
// the binding (after the map has seen it); once the outermost message of the window has
// returned, m_hWnd becomes null and OnFinalMessage runs, which may delete the object.
// Destroying an object that still has a window detaches it: the window is left alive and
// gets the default processing from then on.
//
// Calling thread: the thread that owns the window, for every operation.
#pragma once

#include "atl/XMessageMap.h"
#include "atl/XWindow.h"

#include <type_traits>

namespace ATL {

// The module whose classes and resources the window layer uses: the program itself.
HINSTANCE AtlGetModuleInstance();

// What CWindowImpl and the dialogs share: the current message, the end of a window's life
// and notification reflection.
class CWindowImplRoot : public CWindow, public CMessageMap
{
public:
    CWindowImplRoot() noexcept : m_pCurrentMsg(nullptr) {}
    CWindowImplRoot(const CWindowImplRoot&) = delete;
    CWindowImplRoot& operator=(const CWindowImplRoot&) = delete;

    // Called once the window's last message (WM_NCDESTROY) has been handled and m_hWnd is
    // null; the object may delete itself here.
    virtual void OnFinalMessage(HWND hWnd) { (void)hWnd; }

    // The message being handled (the innermost one), or null outside message handling.
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    // REFLECT_NOTIFICATIONS: sends a child's notification back to the child that sent it
    // as OCM__BASE + the message: WM_COMMAND (lParam the control), WM_NOTIFY (hwndFrom),
    // WM_PARENTNOTIFY (lParam the child for WM_CREATE and WM_DESTROY, else the control whose
    // id is the high word of wParam), WM_DRAWITEM, WM_COMPAREITEM and WM_DELETEITEM (the
    // item's window), WM_MEASUREITEM (the control with that id), WM_VKEYTOITEM,
    // WM_CHARTOITEM, WM_HSCROLL, WM_VSCROLL and the WM_CTLCOLOR messages (lParam the
    // control). The child's answer is the result. bHandled is FALSE for other messages and
    // when no child window is named.
    LRESULT ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // DEFAULT_REFLECTION_HANDLER: for an OCM_ message, DefWindowProcW of the original
    // message into lResult and TRUE; FALSE for any other message.
    static BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                         LRESULT& lResult);

protected:
    // While it lives, the object is the one whose window (or dialog) is being made on this
    // thread: the window procedure binds it at the window's first message.
    class CCreatingScope
    {
    public:
        CCreatingScope(CWindowImplRoot* object, bool dialog);
        ~CCreatingScope();
        CCreatingScope(const CCreatingScope&) = delete;
        CCreatingScope& operator=(const CCreatingScope&) = delete;

    private:
        CWindowImplRoot*& m_slot;
        CWindowImplRoot* m_outer;
    };
    // The object bound to a window of the layer; at the window's first message the one
    // being made (which is bound then); null when there is none or it let go.
    static CWindowImplRoot* BindWindow(HWND hWnd, bool dialog);
    // Leaves the window to default processing: its object is gone or let go of it.
    static void DetachWindow(HWND hWnd);

    // Runs the map for one message with it as the current message; TRUE when handled.
    BOOL RunMessageMap(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
    // After a message: at WM_NCDESTROY marks the window gone; once the outermost message of
    // a gone window has returned, forgets the window and calls OnFinalMessage. The object
    // must not be touched after this returns true.
    bool EndMessage(HWND hWnd, UINT uMsg);

    const MSG* m_pCurrentMsg;
    bool m_bDestroyed = false;
};

// The window class of a CWindowImpl (DECLARE_WND_CLASS ...). A window class may change
// m_wc (icon, cursor, brush) before its first window is created; it is registered then.
struct CWndClassInfo
{
    WNDCLASSEXW m_wc;
    LPCWSTR m_lpszCursorID; // a system cursor loaded when m_wc.hCursor is null
    ATOM m_atom;
    wchar_t m_szAutoName[5 + sizeof(void*) * 2 + 1]; // "ATL:" and the address, unnamed classes

    // Registers the class once (in AtlGetModuleInstance, with the layer's window
    // procedure); its atom, or 0 when registration failed.
    ATOM Register();
};

// The message routing of CWindowImpl; the class-specific part is in the template below.
class CWindowImplBase : public CWindowImplRoot
{
public:
    CWindowImplBase() noexcept {}
    ~CWindowImplBase() override;

    // Attaches the object to an existing window of this thread (see the top of the file).
    // FALSE when the object already has a window or the subclasser cannot be attached.
    BOOL SubclassWindow(HWND hWnd);
    // Detaches the object from a window it subclassed; the window keeps its other
    // subclassers and its procedure. The window, or null when the object subclassed none.
    HWND UnsubclassWindow();

    // The processing the window had before this object: the next subclasser or the
    // window's own procedure for a subclassed window, DefWindowProcW for a created one.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // DefWindowProc of the current message.
    LRESULT DefWindowProc();

    // The layer's window procedure of the classes it registers.
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    HWND CreateImpl(ATOM atom, HWND hWndParent, const RECT* rect, LPCWSTR szWindowName,
                    DWORD dwStyle, DWORD dwExStyle, HMENU hMenu, LPVOID lpCreateParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR ref);
    LRESULT Route(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool subclassed);
    void Unbind();

    bool m_bSubclassed = false;
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBase
{
    static_assert(std::is_same<TBase, CWindow>::value, "the window layer wraps CWindow only");

public:
    typedef TWinTraits WinTraits;

    // The class of T (DECLARE_WND_CLASS in T, or an unnamed default class).
    static CWndClassInfo& GetWndClassInfo()
    {
        static CWndClassInfo wc = {
            {sizeof(WNDCLASSEXW), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr, 0, 0, nullptr,
             nullptr, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr, nullptr,
             nullptr},
            IDC_ARROW,
            0,
            L""};
        return wc;
    }

    // Registers T's class when needed and creates the window with the traits' styles when
    // the given ones are 0; rect null means CW_USEDEFAULT. The window, or null.
    HWND Create(HWND hWndParent, _U_RECT rect = nullptr, LPCWSTR szWindowName = nullptr,
                DWORD dwStyle = 0, DWORD dwExStyle = 0, _U_MENUorID MenuOrID = 0U,
                LPVOID lpCreateParam = nullptr)
    {
        ATOM atom = T::GetWndClassInfo().Register();
        if (!atom)
            return nullptr;
        return CreateImpl(atom, hWndParent, rect.m_lpRect, szWindowName,
                          TWinTraits::GetWndStyle(dwStyle), TWinTraits::GetWndExStyle(dwExStyle),
                          MenuOrID.m_hMenu, lpCreateParam);
    }
};

} // namespace ATL

// The window class of a CWindowImpl: its name, class style and background brush
// (a COLOR_ index; -1 for none).
#define DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                        \
    static ATL::CWndClassInfo& GetWndClassInfo()                                                \
    {                                                                                           \
        static ATL::CWndClassInfo wc = {                                                        \
            {sizeof(WNDCLASSEXW), static_cast<UINT>(style), nullptr, 0, 0, nullptr, nullptr,    \
             nullptr,                                                                           \
             (bkgnd) == -1 ? nullptr                                                            \
                           : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((bkgnd) + 1)),       \
             nullptr, WndClassName, nullptr},                                                   \
            IDC_ARROW,                                                                          \
            0,                                                                                  \
            L""};                                                                               \
        return wc;                                                                              \
    }

#define DECLARE_WND_CLASS(WndClassName)                                                         \
    DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)
