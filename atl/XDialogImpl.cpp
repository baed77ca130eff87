#include "atl/XDialogImpl.h"

namespace ATL {

namespace {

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
    if (m_hWnd)
        DetachWindow(m_hWnd);
    m_hWnd = nullptr;
}

INT_PTR CDialogImplBase::DoModalImpl(LPCWSTR resource, const DLGTEMPLATE* dialogTemplate,
                                     HWND hWndParent, LPARAM dwInitParam)
{
    if (m_hWnd)
        return -1;
    CCreatingScope creating(this, true);
    return dialogTemplate ? ::DialogBoxIndirectParamW(AtlGetModuleInstance(), dialogTemplate,
                                                      hWndParent, DialogProc, dwInitParam)
                          : ::DialogBoxParamW(AtlGetModuleInstance(), resource, hWndParent,
                                              DialogProc, dwInitParam);
}

HWND CDialogImplBase::CreateImpl(LPCWSTR resource, const DLGTEMPLATE* dialogTemplate,
                                 HWND hWndParent, LPARAM dwInitParam)
{
    if (m_hWnd)
        return nullptr;
    CCreatingScope creating(this, true);
    return dialogTemplate ? ::CreateDialogIndirectParamW(AtlGetModuleInstance(), dialogTemplate,
                                                         hWndParent, DialogProc, dwInitParam)
                          : ::CreateDialogParamW(AtlGetModuleInstance(), resource, hWndParent,
                                                 DialogProc, dwInitParam);
}

INT_PTR CALLBACK CDialogImplBase::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // only CDialogImplBase objects make dialogs with this procedure
    CDialogImplBase* object = static_cast<CDialogImplBase*>(BindWindow(hWnd, true));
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
        DetachWindow(hWnd);
    object->EndMessage(hWnd, uMsg);
    return answer;
}

} // namespace ATL
