// The one way the program puts a procedure of its own in front of an existing window's
// (subclassing): every subclasser goes through these functions, the window objects of
// CWindowImpl::SubclassWindow as well as plain procedures. They are comctl32's subclass
// chain: every subclasser of a window sits in one list that the system walks, newest
// first, so subclassers stacked on one window can be removed in any order and the window
// always keeps a working procedure (after the last removal its own again). Writing
// GWLP_WNDPROC directly would break that chain: nothing in the program does.
//
// A subclasser is named by its procedure and an id (use the object's address when one
// procedure serves several objects); ref is handed to every call of the procedure.
// The procedure passes a message on with XCallNextSubclassProc. A subclasser that is
// still attached when its window goes away must remove itself while it handles
// WM_NCDESTROY.
//
// Calling thread: the thread that owns the window (the system refuses the others).
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace ATL {

// Attaches (or, for a procedure and id already attached, updates ref). False when the
// window is not one of this thread's or memory runs out.
inline bool XSubclassWindow(HWND hWnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR ref)
{
    return ::SetWindowSubclass(hWnd, proc, id, ref) != FALSE;
}

// Detaches; false when that subclasser is not attached to the window.
inline bool XUnsubclassWindow(HWND hWnd, SUBCLASSPROC proc, UINT_PTR id)
{
    return ::RemoveWindowSubclass(hWnd, proc, id) != FALSE;
}

// True when the subclasser is attached; its ref when asked.
inline bool XIsWindowSubclassed(HWND hWnd, SUBCLASSPROC proc, UINT_PTR id,
                                DWORD_PTR* ref = nullptr)
{
    DWORD_PTR value = 0;
    const bool attached = ::GetWindowSubclass(hWnd, proc, id, &value) != FALSE;
    if (ref)
        *ref = value;
    return attached;
}

// From inside a subclass procedure: the message to the next older subclasser, or to
// the window's own procedure, and its result.
inline LRESULT XCallNextSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

} // namespace ATL
