// XSkinListWnd: the drop-down list of a skin combo box: a top-level popup owned by the
// skin's host window, with a one-pixel border, system colours, the stock GUI font, its
// own vertical scroll bar and a size grip. The mouse highlights items, the keys move the
// highlight (wrapping at the ends), the wheel scrolls; only a click chooses.
//
// XSkinListWndSubClasser keeps the host's caption drawn active while the list, which
// holds the focus, is meant to look like part of the host.
//
// Owned by its combo box; it keeps its own copy of the items. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"

class XSkinComboBox;

// Sits in front of the owner window's procedure while a list exists; acts only on
// WM_NCACTIVATE.
class XSkinListWndSubClasser
{
public:
    XSkinListWndSubClasser() = default;
    ~XSkinListWndSubClasser() { Detach(); }
    XSkinListWndSubClasser(const XSkinListWndSubClasser&) = delete;
    XSkinListWndSubClasser& operator=(const XSkinListWndSubClasser&) = delete;

    // Sets the keep-active flag and subclasses the window; false when that fails.
    bool Attach(HWND owner);
    void Detach();

    int m_keepActive = 0;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR ref);

    HWND m_owner = nullptr;
};

// Dispatches the thread's pending WM_PAINT messages so that a scrolling step shows at
// once; at most a bounded number of them (a window whose paint never validates must not
// hold the thread).
void PumpPaintMessages();

class XSkinListWnd : public CWindowImpl<XSkinListWnd, CWindow, CWinTraits<0x90410000, WS_EX_TOOLWINDOW>>
{
public:
    DECLARE_WND_CLASS_EX(L"XSkinListWnd", CS_HREDRAW | CS_VREDRAW, -1)

    XSkinListWnd();
    ~XSkinListWnd() override;
    XSkinListWnd(const XSkinListWnd&) = delete;
    XSkinListWnd& operator=(const XSkinListWnd&) = delete;

    // Attaches the subclasser to the owner window, creates the popup (owned by the owner
    // window), its scroll bar and grip, and measures the items. 1.
    int Create(XSkinComboBox* combo, HWND owner);
    void Layout();
    void UpdateScrollInfo();
    // The item under the client point, which becomes the highlighted one; -1 for none
    // (the highlight stays).
    int HitTestItem(int x, int y);
    void DrawItem(HDC dc, int index, int width);
    // Scrolls the item into view (one item per step, shown at once when animate); false
    // when it was visible already.
    bool EnsureVisible(int index, bool animate);
    void MoveSelection(UINT virtualKey);

    CAtlArray<CStringW> m_items;
    int GetScrollTop() const { return m_scrollTop; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetPageSize() const { return m_pageSize; }
    int GetHighlighted() const { return m_highlighted; }
    HWND GetScrollBar() const { return m_scrollBar; }
    HWND GetGrip() const { return m_grip; }
    XSkinListWndSubClasser* GetSubClasser() const { return m_subClasser; }

    BEGIN_MSG_MAP(XSkinListWnd)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_ACTIVATEAPP, OnActivateApp)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    END_MSG_MAP()

private:
    int ScrollBarWidth() const;
    void SetScrollPosition();
    void ShowScrollStep();
    int MaxTop() const;

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnActivateApp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnVScroll(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL&);

    CStringW m_drawText; // the item being drawn
    HWND m_scrollBar;
    HWND m_grip;
    int m_scrollTop;
    int m_itemHeight;
    int m_pageSize;
    int m_highlighted;
    int m_itemCount;
    XSkinComboBox* m_combo;
    HWND m_owner;
    XSkinListWndSubClasser* m_subClasser; // owned
};
