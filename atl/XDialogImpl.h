// Dialogs with message maps, our replacement of ATL's CDialogImpl and CAxDialogImpl
// (without ActiveX hosting: no dialog of the program hosts a control that needs it).
//
//     class CMyDlg : public CAxDialogImpl<CMyDlg>
//     {
//     public:
//         enum { IDD = 133 };
//         BEGIN_MSG_MAP(CMyDlg)
//             MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
//             COMMAND_ID_HANDLER(IDOK, OnOK)
//         END_MSG_MAP()
//     };
//
// A dialog comes from its resource (T::IDD, in AtlGetModuleInstance) or from an
// in-memory template, modal (DoModal*) or modeless (Create*). The object is found from
// the dialog window as CWindowImpl finds its own (XWindowImpl.h): handed over while the
// dialog is being made and kept in its GWLP_USERDATA from the first message the dialog
// procedure receives (WM_SETFONT or WM_INITDIALOG).
//
// Results: a handled message answers the map's lResult (through DWLP_MSGRESULT, or
// directly for WM_INITDIALOG, WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM,
// WM_CHARTOITEM and WM_QUERYDRAGICON, as the dialog manager wants); an unhandled one gets
// the dialog manager's default processing. Lifetime and the calling thread are those of
// CWindowImpl; a modal dialog ends with EndDialog, a modeless one with DestroyWindow.
#pragma once

#include "atl/XWindowImpl.h"

namespace ATL {

class CDialogImplBase : public CWindowImplRoot
{
public:
    CDialogImplBase() noexcept {}
    ~CDialogImplBase() override;

    // Ends a modal dialog: DoModal returns nRetCode once the handler has returned.
    BOOL EndDialog(int nRetCode) { return ::EndDialog(m_hWnd, nRetCode); }
    // Converts dialog units to pixels in the dialog's font.
    BOOL MapDialogRect(RECT* rect) const { return ::MapDialogRect(m_hWnd, rect); }

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    // With a resource name or a template (one of them), modal or modeless.
    INT_PTR DoModalImpl(LPCWSTR resource, const DLGTEMPLATE* dialogTemplate, HWND hWndParent,
                        LPARAM dwInitParam);
    HWND CreateImpl(LPCWSTR resource, const DLGTEMPLATE* dialogTemplate, HWND hWndParent,
                    LPARAM dwInitParam);
};

template <class T, class TBase = CWindow> class CDialogImpl : public CDialogImplBase
{
    static_assert(std::is_same<TBase, CWindow>::value, "the window layer wraps CWindow only");

public:
    // Modal from the resource T::IDD: the value given to EndDialog, or -1 when the
    // dialog could not be made.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0)
    {
        return DoModalImpl(MAKEINTRESOURCEW(T::IDD), nullptr, hWndParent, dwInitParam);
    }
    // Modeless from the resource T::IDD; the dialog window, or null.
    HWND Create(HWND hWndParent, LPARAM dwInitParam = 0)
    {
        return CreateImpl(MAKEINTRESOURCEW(T::IDD), nullptr, hWndParent, dwInitParam);
    }
    // The same from a template in memory, which must stay valid during the call.
    INT_PTR DoModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND hWndParent,
                            LPARAM dwInitParam = 0)
    {
        return DoModalImpl(nullptr, dialogTemplate, hWndParent, dwInitParam);
    }
    HWND CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND hWndParent, LPARAM dwInitParam = 0)
    {
        return CreateImpl(nullptr, dialogTemplate, hWndParent, dwInitParam);
    }
};

// The dialog base the program's dialogs name; no ActiveX hosting.
template <class T, class TBase = CWindow> class CAxDialogImpl : public CDialogImpl<T, TBase>
{
};

} // namespace ATL
