// CAutoCompleteDirListWnd: the drop-down of folder-path completion. A thin-bordered,
// owner-drawn, resizable tool window (a child of the desktop, never activated) under its
// edit, listing the entries of allItems that begin with the edit's text, with its own
// scroll bar and size grip. Its edit (CAutoCompleteDirEdit) owns it, fills allItems and
// drives it; a clicked row is reported to the edit with WM_AUTOCOMPLETE_UPDATE (256, 0).
// User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"

class CAutoCompleteDirListWnd
    : public ATL::CWindowImpl<CAutoCompleteDirListWnd, ATL::CWindow, ATL::CControlWinTraits>
{
public:
    DECLARE_WND_CLASS_EX(L"AutoCompleteWindow", CS_DROPSHADOW | CS_HREDRAW | CS_VREDRAW, -1)

    CAutoCompleteDirListWnd() = default;
    ~CAutoCompleteDirListWnd() override;

    // Makes the hidden popup for the edit with its scroll bar and size grip. false when the
    // window cannot be made.
    bool Create(HWND edit);
    // Shows the entries that begin with the text (any case), sorted, under the edit; hides
    // the popup when none does or the text is empty.
    void UpdateList(const wchar_t* text);
    // Moves the selection for a navigation key (Page Up/Down, Home, End, Up, Down; past
    // either end it wraps) and scrolls it into view; the selected text.
    CStringW MoveSelection(UINT key);
    // The selected entry, the first one when none is selected, empty when none is shown.
    CStringW GetSelectedText() const;
    // Scrolls row by row until the row is visible (animated: a repaint and 10 ms a step);
    // true when it scrolled.
    bool EnsureVisible(int row, bool animate);
    // Hides the popup (nothing when it is hidden).
    void Hide();
    bool IsShown() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }
    // Repaints now: invalidates and dispatches the thread's pending paint messages.
    void RepaintNow();

    BEGIN_MSG_MAP(CAutoCompleteDirListWnd)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDown)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_ACTIVATEAPP, OnHideMessage)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_RBUTTONDOWN, OnHideMessage)
    END_MSG_MAP()

    CAtlArray<CStringW> allItems;   // full paths ending in "\" of the folder last listed
    CAtlArray<CStringW> shownItems; // the matching entries, sorted
    HWND scrollBar = nullptr;
    HWND sizeGrip = nullptr;
    RECT userRect = {};  // the size the user gave with the grip; empty until then
    RECT ownerRect = {}; // the edit's parent when the popup was last shown
    int topRow = 0;
    int itemHeight = 16;
    int pageRows = 0;
    int selectedRow = -1;
    int shownCount = 0;
    HWND editWindow = nullptr;

    // The timer that hides the popup when the edit's parent moves.
    static constexpr UINT_PTR kOwnerTimer = 10;

private:
    void Layout();
    void UpdateScrollBar();
    int VisibleScrollBarWidth() const;
    int HitTestItem(POINT point);

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcLButtonDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnHideMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
};
