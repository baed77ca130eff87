#include "atl/XWindowImpl.h"

#include "atl/XFormat.h"
#include "atl/XWindowSubclass.h"

namespace ATL {

namespace {

// The objects whose window [0] or dialog [1] is being made on this thread.
thread_local CWindowImplRoot* t_creating[2] = {nullptr, nullptr};

// GWLP_USERDATA of a window whose object let go of it before the window went away.
const LONG_PTR kDetached = 1;

} // namespace

HINSTANCE AtlGetModuleInstance()
{
    static HINSTANCE instance = ::GetModuleHandleW(nullptr);
    return instance;
}

// ---- CWindowImplRoot ----

CWindowImplRoot::CCreatingScope::CCreatingScope(CWindowImplRoot* object, bool dialog)
    : m_slot(t_creating[dialog ? 1 : 0]), m_outer(m_slot)
{
    m_slot = object;
}

CWindowImplRoot::CCreatingScope::~CCreatingScope()
{
    m_slot = m_outer;
}

CWindowImplRoot* CWindowImplRoot::BindWindow(HWND hWnd, bool dialog)
{
    const LONG_PTR bound = ::GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (bound == kDetached)
        return nullptr;
    if (bound)
        return reinterpret_cast<CWindowImplRoot*>(bound);
    CWindowImplRoot*& creating = t_creating[dialog ? 1 : 0];
    if (!creating || creating->m_hWnd)
        return nullptr;
    CWindowImplRoot* object = creating;
    creating = nullptr;
    object->m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return object;
}

void CWindowImplRoot::DetachWindow(HWND hWnd)
{
    if (::IsWindow(hWnd))
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, kDetached);
}

BOOL CWindowImplRoot::RunMessageMap(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                    LRESULT& lResult)
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    const MSG* previous = m_pCurrentMsg;
    m_pCurrentMsg = &msg;
    lResult = 0;
    const BOOL handled = ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0);
    m_pCurrentMsg = previous;
    return handled;
}

bool CWindowImplRoot::EndMessage(HWND hWnd, UINT uMsg)
{
    if (uMsg == WM_NCDESTROY)
        m_bDestroyed = true;
    // a window destroyed inside one of its own handlers is let go when that handler's
    // message is done, so the handler may still use the object
    if (!m_bDestroyed || m_pCurrentMsg)
        return false;
    m_bDestroyed = false;
    m_hWnd = nullptr;
    OnFinalMessage(hWnd);
    return true;
}

LRESULT CWindowImplRoot::ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                              BOOL& bHandled)
{
    HWND child = nullptr;
    switch (uMsg) {
    case WM_COMMAND:
        child = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        child = lParam ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
        break;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY)
            child = reinterpret_cast<HWND>(lParam);
        else
            child = ::GetDlgItem(m_hWnd, HIWORD(wParam));
        break;
    case WM_DRAWITEM:
        if (wParam && lParam)
            child = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_MEASUREITEM:
        if (wParam)
            child = ::GetDlgItem(m_hWnd, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID);
        break;
    case WM_COMPAREITEM:
        if (wParam)
            child = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        if (wParam)
            child = reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        child = reinterpret_cast<HWND>(lParam);
        break;
    default:
        break;
    }
    if (!child || !::IsWindow(child)) {
        bHandled = FALSE;
        return 1;
    }
    return ::SendMessageW(child, OCM__BASE + uMsg, wParam, lParam);
}

BOOL CWindowImplRoot::DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam,
                                               LPARAM lParam, LRESULT& lResult)
{
    switch (uMsg) {
    case OCM_COMMAND:
    case OCM_NOTIFY:
    case OCM_PARENTNOTIFY:
    case OCM_DRAWITEM:
    case OCM_MEASUREITEM:
    case OCM_COMPAREITEM:
    case OCM_DELETEITEM:
    case OCM_VKEYTOITEM:
    case OCM_CHARTOITEM:
    case OCM_HSCROLL:
    case OCM_VSCROLL:
    case OCM_CTLCOLORBTN:
    case OCM_CTLCOLORDLG:
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORLISTBOX:
    case OCM_CTLCOLORMSGBOX:
    case OCM_CTLCOLORSCROLLBAR:
    case OCM_CTLCOLORSTATIC:
        lResult = ::DefWindowProcW(hWnd, uMsg - OCM__BASE, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- CWndClassInfo ----

ATOM CWndClassInfo::Register()
{
    if (m_atom)
        return m_atom;
    HINSTANCE instance = AtlGetModuleInstance();
    m_wc.cbSize = sizeof(m_wc);
    m_wc.hInstance = instance;
    m_wc.lpfnWndProc = CWindowImplBase::WindowProc;
    if (!m_wc.lpszClassName || !m_wc.lpszClassName[0]) {
        CStringW name;
        name.Format(L"ATL:%p", static_cast<void*>(this));
        lstrcpynW(m_szAutoName, name, static_cast<int>(sizeof(m_szAutoName) / sizeof(wchar_t)));
        m_wc.lpszClassName = m_szAutoName;
    }
    if (!m_wc.hCursor && m_lpszCursorID)
        m_wc.hCursor = ::LoadCursorW(nullptr, m_lpszCursorID);
    m_atom = ::RegisterClassExW(&m_wc);
    return m_atom;
}

// ---- CWindowImplBase ----

CWindowImplBase::~CWindowImplBase()
{
    if (m_hWnd)
        Unbind();
}

void CWindowImplBase::Unbind()
{
    if (m_bSubclassed)
        XUnsubclassWindow(m_hWnd, SubclassProc, reinterpret_cast<UINT_PTR>(this));
    else
        DetachWindow(m_hWnd);
    m_bSubclassed = false;
    m_hWnd = nullptr;
}

HWND CWindowImplBase::CreateImpl(ATOM atom, HWND hWndParent, const RECT* rect,
                                 LPCWSTR szWindowName, DWORD dwStyle, DWORD dwExStyle,
                                 HMENU hMenu, LPVOID lpCreateParam)
{
    if (m_hWnd)
        return nullptr;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
    if (rect) {
        x = rect->left;
        y = rect->top;
        cx = rect->right - rect->left;
        cy = rect->bottom - rect->top;
    }
    CCreatingScope creating(this, false);
    return ::CreateWindowExW(dwExStyle, MAKEINTATOM(atom), szWindowName, dwStyle, x, y, cx, cy,
                             hWndParent, hMenu, AtlGetModuleInstance(), lpCreateParam);
}

LRESULT CALLBACK CWindowImplBase::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // only CWindowImplBase objects make windows of the classes with this procedure
    CWindowImplBase* object = static_cast<CWindowImplBase*>(BindWindow(hWnd, false));
    if (!object)
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    return object->Route(hWnd, uMsg, wParam, lParam, false);
}

LRESULT CALLBACK CWindowImplBase::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR id, DWORD_PTR ref)
{
    (void)id;
    return reinterpret_cast<CWindowImplBase*>(ref)->Route(hWnd, uMsg, wParam, lParam, true);
}

LRESULT CWindowImplBase::Route(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                               bool subclassed)
{
    LRESULT lResult = 0;
    if (!RunMessageMap(hWnd, uMsg, wParam, lParam, lResult)) {
        lResult = subclassed ? XCallNextSubclassProc(hWnd, uMsg, wParam, lParam)
                             : ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    if (uMsg == WM_NCDESTROY && m_hWnd == hWnd) {
        if (subclassed)
            XUnsubclassWindow(hWnd, SubclassProc, reinterpret_cast<UINT_PTR>(this));
        else
            DetachWindow(hWnd);
        m_bSubclassed = false;
    }
    EndMessage(hWnd, uMsg);
    return lResult;
}

BOOL CWindowImplBase::SubclassWindow(HWND hWnd)
{
    if (m_hWnd || !::IsWindow(hWnd))
        return FALSE;
    if (!XSubclassWindow(hWnd, SubclassProc, reinterpret_cast<UINT_PTR>(this),
                         reinterpret_cast<DWORD_PTR>(this)))
        return FALSE;
    m_hWnd = hWnd;
    m_bSubclassed = true;
    return TRUE;
}

HWND CWindowImplBase::UnsubclassWindow()
{
    if (!m_hWnd || !m_bSubclassed)
        return nullptr;
    HWND hWnd = m_hWnd;
    Unbind();
    return hWnd;
}

LRESULT CWindowImplBase::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_bSubclassed)
        return XCallNextSubclassProc(m_hWnd, uMsg, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowImplBase::DefWindowProc()
{
    if (!m_pCurrentMsg)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

} // namespace ATL
