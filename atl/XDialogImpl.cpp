#include "atl/XDialogImpl.h"

namespace ATL {

namespace {

// The object whose dialog is being made on this thread; the dialog procedure takes it at
// the first message it receives.
thread_local CDialogImplBase* t_creatingDialog = nullptr;

// GWLP_USERDATA of a dialog whose object let go of it before the dialog went away.
const LONG_PTR kDetached = 1;

// Messages whose handled result the dialog procedure returns itself instead of through
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT uMsg)
{
    switch (uMsg) {
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

} // namespace

CDialogImplBase::~CDialogImplBase()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, kDetached);
    m_hWnd = nullptr;
}

INT_PTR CDialogImplBase::DoModalImpl(LPCWSTR resource, const DLGTEMPLATE* dialogTemplate,
                                     HWND hWndParent, LPARAM dwInitParam)
{
    if (m_hWnd)
        return -1;
    CDialogImplBase* outer = t_creatingDialog;
    t_creatingDialog = this;
    const INT_PTR result =
        dialogTemplate ? ::DialogBoxIndirectParamW(AtlGetModuleInstance(), dialogTemplate,
                                                   hWndParent, DialogProc, dwInitParam)
                       : ::DialogBoxParamW(AtlGetModuleInstance(), resource, hWndParent,
                                           DialogProc, dwInitParam);
    t_creatingDialog = outer;
    return result;
}

HWND CDialogImplBase::CreateImpl(LPCWSTR resource, const DLGTEMPLATE* dialogTemplate,
                                 HWND hWndParent, LPARAM dwInitParam)
{
    if (m_hWnd)
        return nullptr;
    CDialogImplBase* outer = t_creatingDialog;
    t_creatingDialog = this;
    HWND hWnd =
        dialogTemplate ? ::CreateDialogIndirectParamW(AtlGetModuleInstance(), dialogTemplate,
                                                      hWndParent, DialogProc, dwInitParam)
                       : ::CreateDialogParamW(AtlGetModuleInstance(), resource, hWndParent,
                                              DialogProc, dwInitParam);
    t_creatingDialog = outer;
    return hWnd;
}

INT_PTR CALLBACK CDialogImplBase::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const LONG_PTR bound = ::GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    CDialogImplBase* object = nullptr;
    if (bound == 0 && t_creatingDialog && !t_creatingDialog->m_hWnd) {
        // the first message of the dialog being made
        object = t_creatingDialog;
        t_creatingDialog = nullptr;
        object->m_hWnd = hWnd;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    } else if (bound != 0 && bound != kDetached) {
        object = reinterpret_cast<CDialogImplBase*>(bound);
    }
    if (!object)
        return FALSE;

    LRESULT lResult = 0;
    INT_PTR answer = FALSE;
    if (object->RunMessageMap(hWnd, uMsg, wParam, lParam, lResult)) {
        if (ReturnsResultDirectly(uMsg)) {
            answer = static_cast<INT_PTR>(lResult);
        } else {
            if (uMsg != WM_NCDESTROY)
                ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, lResult);
            answer = TRUE;
        }
    }
    if (uMsg == WM_NCDESTROY && object->m_hWnd == hWnd)
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, kDetached);
    object->EndMessage(hWnd, uMsg);
    return answer;
}

} // namespace ATL
