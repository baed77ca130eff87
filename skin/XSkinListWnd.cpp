#include "skin/XSkinListWnd.h"

#include "atl/XWindowSubclass.h"
#include "foundation/XWindowHelpers.h"
#include "skin/XSkinComboBox.h"

#include <algorithm>

namespace {

// The bound of one PumpPaintMessages: a window whose paint never validates would
// otherwise hold the thread for ever.
const int kMaxPaintMessages = 64;
const DWORD kMaxPaintMs = 250;

} // namespace

// ---- the owner's caption ----

bool XSkinListWndSubClasser::Attach(HWND owner)
{
    m_keepActive = 1;
    Detach();
    if (!owner || !ATL::XSubclassWindow(owner, Proc, reinterpret_cast<UINT_PTR>(this),
                                        reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_owner = owner;
    return true;
}

void XSkinListWndSubClasser::Detach()
{
    if (m_owner) {
        ATL::XUnsubclassWindow(m_owner, Proc, reinterpret_cast<UINT_PTR>(this));
        m_owner = nullptr;
    }
}

LRESULT CALLBACK XSkinListWndSubClasser::Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR id, DWORD_PTR ref)
{
    XSkinListWndSubClasser* self = reinterpret_cast<XSkinListWndSubClasser*>(ref);
    if (uMsg == WM_NCACTIVATE && self->m_keepActive && !wParam) {
        // the list took the focus: the owner's caption stays active
        PostMessageW(hWnd, WM_NCACTIVATE, TRUE, 0);
        return 1;
    }
    if (uMsg == WM_NCDESTROY) {
        const LRESULT result = ATL::XCallNextSubclassProc(hWnd, uMsg, wParam, lParam);
        self->Detach();
        return result;
    }
    return ATL::XCallNextSubclassProc(hWnd, uMsg, wParam, lParam);
}

void PumpPaintMessages()
{
    const DWORD start = GetTickCount();
    MSG msg;
    for (int n = 0; n < kMaxPaintMessages && GetTickCount() - start < kMaxPaintMs; n++) {
        if (!PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// ---- the list window ----

XSkinListWnd::XSkinListWnd()
    : m_scrollBar(nullptr), m_grip(nullptr), m_scrollTop(0), m_itemHeight(16), m_pageSize(0),
      m_highlighted(-1), m_itemCount(0), m_combo(nullptr), m_owner(nullptr),
      m_subClasser(nullptr)
{
}

XSkinListWnd::~XSkinListWnd()
{
    m_items.RemoveAll();
    delete m_subClasser;
    m_subClasser = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

int XSkinListWnd::Create(XSkinComboBox* combo, HWND owner)
{
    delete m_subClasser;
    m_subClasser = new XSkinListWndSubClasser;
    m_subClasser->Attach(owner);
    RECT empty = {0, 0, 0, 0};
    CWindowImpl::Create(owner, empty, L"");
    if (m_hWnd) {
        const int w = GetSystemMetrics(SM_CYVSCROLL);
        m_scrollBar = CreateWindowExW(0, L"SCROLLBAR", nullptr, 0x50000003, 0, 0, w, 100, m_hWnd,
                                      nullptr, ATL::AtlGetModuleInstance(), nullptr);
        m_grip = CreateWindowExW(0, L"SCROLLBAR", L"GRIP", 0x50000014, 0, 0, w, 100, m_hWnd,
                                 nullptr, ATL::AtlGetModuleInstance(), nullptr);
        if (m_grip)
            ::EnableWindow(m_grip, FALSE);
        Layout();
    }
    m_itemCount = static_cast<int>(m_items.GetCount());
    if (m_scrollBar)
        SetScrollPos(m_scrollBar, SB_CTL, 0, TRUE);
    UpdateScrollInfo();
    if (m_hWnd) {
        if (HDC dc = ::GetDC(m_hWnd)) {
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            TEXTMETRICW tm;
            if (GetTextMetricsW(dc, &tm))
                m_itemHeight = tm.tmHeight + tm.tmExternalLeading + 2;
            SelectObject(dc, old);
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    m_owner = owner;
    m_combo = combo;
    return 1;
}

int XSkinListWnd::ScrollBarWidth() const
{
    return m_scrollBar && ::IsWindowVisible(m_scrollBar) ? GetSystemMetrics(SM_CYVSCROLL) : 0;
}

int XSkinListWnd::MaxTop() const
{
    return m_itemCount - m_pageSize;
}

void XSkinListWnd::SetScrollPosition()
{
    if (m_scrollBar)
        SetScrollPos(m_scrollBar, SB_CTL, m_scrollTop, TRUE);
}

void XSkinListWnd::ShowScrollStep()
{
    SetScrollPosition();
    Invalidate(FALSE);
    PumpPaintMessages();
}

void XSkinListWnd::Layout()
{
    if (!m_scrollBar)
        return;
    RECT client;
    GetClientRect(&client);
    const int W = client.right, H = client.bottom;
    const int bar = GetSystemMetrics(SM_CYVSCROLL), hs = GetSystemMetrics(SM_CYHSCROLL);
    ::MoveWindow(m_scrollBar, W - bar, -1, bar, H + 1 - hs, TRUE);
    SetScrollPos(m_scrollBar, SB_CTL, m_scrollTop, FALSE);
    if (m_grip)
        ::MoveWindow(m_grip, W - bar, H + 1 - hs, bar, hs - 1, TRUE);
}

void XSkinListWnd::UpdateScrollInfo()
{
    if (m_itemCount == 0 || !m_hWnd)
        return;
    RECT window;
    GetWindowRect(&window);
    m_pageSize = m_itemHeight > 0 ? (window.bottom - window.top) / m_itemHeight : 0;
    if (m_scrollBar) {
        SetScrollRange(m_scrollBar, SB_CTL, 0, m_itemCount - 1, TRUE);
        SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE, 0, m_itemCount - 1,
                           static_cast<UINT>(m_pageSize), 0, 0};
        SetScrollInfo(m_scrollBar, SB_CTL, &info, TRUE);
        const int show = m_itemCount - 1 < m_pageSize ? SW_HIDE : SW_SHOW;
        ::ShowWindow(m_scrollBar, show);
        if (m_grip)
            ::ShowWindow(m_grip, show);
    }
    if (m_itemCount < m_pageSize + m_scrollTop) {
        m_scrollTop = std::max(0, m_itemCount - m_pageSize);
        SetScrollPosition();
    }
}

int XSkinListWnd::HitTestItem(int x, int y)
{
    RECT client;
    GetClientRect(&client);
    const POINT p = {x, y};
    for (int i = m_scrollTop; i < m_itemCount; i++) {
        const RECT row = {2, m_itemHeight * (i - m_scrollTop), client.right - ScrollBarWidth(),
                          m_itemHeight * (i - m_scrollTop + 1)};
        if (PtInRect(&row, p)) {
            m_highlighted = i;
            return i;
        }
    }
    return -1;
}

void XSkinListWnd::DrawItem(HDC dc, int index, int width)
{
    const int r = index - m_scrollTop, h = m_itemHeight;
    RECT text = {5, h * r + 3, width + 10, h * (r + 1) + 3};
    COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
    if (index == m_highlighted) {
        RECT fill = text;
        fill.left = 0;
        FillSolidRect(GetSysColor(COLOR_HIGHLIGHT), dc, &fill);
        color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    m_drawText = index < static_cast<int>(m_items.GetCount()) ? m_items[index] : CStringW();
    SetTextColor(dc, color);
    DrawTextW(dc, m_drawText, m_drawText.GetLength(), &text,
              DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

bool XSkinListWnd::EnsureVisible(int index, bool animate)
{
    if (index >= m_scrollTop && index <= m_scrollTop + m_pageSize - 1)
        return false;
    if (index >= m_scrollTop) {
        while (m_scrollTop < m_itemCount - m_pageSize && m_scrollTop + m_pageSize <= index) {
            m_scrollTop++;
            if (animate) {
                ShowScrollStep();
                Sleep(10);
                PumpPaintMessages();
            }
        }
    } else {
        while (m_scrollTop > 0) {
            m_scrollTop--;
            if (animate) {
                ShowScrollStep();
                Sleep(10);
                PumpPaintMessages();
            }
            if (index >= m_scrollTop)
                break;
        }
    }
    ShowScrollStep();
    return true;
}

void XSkinListWnd::MoveSelection(UINT virtualKey)
{
    const int n = m_itemCount, p = m_pageSize, old = m_highlighted;
    int sel = m_highlighted;
    switch (virtualKey) {
    case VK_PRIOR:
        sel = std::max(0, sel - p);
        break;
    case VK_HOME:
        sel = 0;
        break;
    case VK_NEXT:
        sel = std::min(sel + p, n - 1);
        break;
    case VK_END:
        sel = n - 1;
        break;
    case VK_UP:
        sel--;
        break;
    case VK_DOWN:
        sel++;
        break;
    default:
        break;
    }
    if (sel < 0)
        sel = n - 1;
    else if (sel >= n)
        sel = 0;
    m_highlighted = sel;
    const bool scrolled = EnsureVisible(sel, n <= 50);
    if (scrolled || sel != old)
        ShowScrollStep();
}

// ---- messages ----

LRESULT XSkinListWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_subClasser)
        m_subClasser->Detach();
    handled = FALSE;
    return 0;
}

LRESULT XSkinListWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    UpdateScrollInfo();
    return 0;
}

LRESULT XSkinListWnd::OnKillFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_subClasser)
        m_subClasser->m_keepActive = 0;
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT XSkinListWnd::OnRButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT XSkinListWnd::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT XSkinListWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - ScrollBarWidth();
    HDC memory = dc ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP bitmap =
        memory && width > 0 ? CreateCompatibleBitmap(dc, width, client.bottom) : nullptr;
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        FillSolidRect(GetSysColor(COLOR_WINDOW), memory, &client);
        HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(memory, TRANSPARENT);
        for (int i = m_scrollTop; i < m_itemCount; i++)
            DrawItem(memory, i, width);
        BitBlt(dc, 0, 0, width, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT XSkinListWnd::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!wParam) {
        m_highlighted = -1;
        m_scrollTop = 0;
    }
    ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return 0;
}

LRESULT XSkinListWnd::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT XSkinListWnd::OnActivateApp(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (m_subClasser) {
        m_subClasser->m_keepActive = wParam ? 1 : 0;
        if (!wParam && m_owner)
            ::PostMessageW(m_owner, WM_NCACTIVATE, FALSE, 0);
    }
    handled = FALSE;
    return 0;
}

LRESULT XSkinListWnd::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled)
{
    POINT cursor;
    GetCursorPos(&cursor);
    if (HitTestSizeGrip(m_hWnd, cursor) == HTBOTTOMRIGHT) {
        handled = FALSE; // the system's sizing cursor
        return 0;
    }
    ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return 1;
}

LRESULT XSkinListWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_hWnd)
        return 0;
    MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const int c = GetSystemMetrics(SM_CXHTHUMB) + 2 * GetSystemMetrics(SM_CYHSCROLL) +
                  GetSystemMetrics(SM_CYFRAME);
    if (m_itemCount - 1 < m_pageSize)
        info->ptMinTrackSize.y =
            std::min(m_itemCount * m_itemHeight + 2 * GetSystemMetrics(SM_CYBORDER), c);
    else
        info->ptMinTrackSize.y = c;
    info->ptMinTrackSize.x = 4 * GetSystemMetrics(SM_CXHSCROLL);
    return 0;
}

LRESULT XSkinListWnd::OnNcCalcSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    RECT* r = reinterpret_cast<RECT*>(lParam);
    InflateRect(r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    return 0;
}

LRESULT XSkinListWnd::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return HitTestSizeGrip(m_hWnd, p);
}

LRESULT XSkinListWnd::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return 0;
    RECT window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    POINT origin = {0, 0};
    ClientToScreen(&origin);
    OffsetRect(&client, origin.x - window.left, origin.y - window.top);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    const RECT whole = {0, 0, window.right - window.left, window.bottom - window.top};
    FillSolidRect(GetSysColor(COLOR_WINDOWTEXT), dc, &whole);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

LRESULT XSkinListWnd::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam == VK_ESCAPE)
        ShowWindow(SW_HIDE);
    else
        MoveSelection(static_cast<UINT>(wParam));
    handled = FALSE;
    return 0;
}

LRESULT XSkinListWnd::OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const int old = m_scrollTop;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        m_scrollTop = std::max(0, m_scrollTop - 1);
        break;
    case SB_LINEDOWN:
        m_scrollTop = std::min(m_scrollTop + 1, MaxTop());
        break;
    case SB_PAGEUP:
        m_scrollTop = std::max(0, m_scrollTop - m_pageSize);
        break;
    case SB_PAGEDOWN:
        m_scrollTop = std::min(m_scrollTop + m_pageSize, MaxTop());
        break;
    case SB_THUMBTRACK:
        m_scrollTop = static_cast<short>(HIWORD(wParam));
        break;
    default:
        break;
    }
    SetScrollPosition();
    if (m_scrollTop != old)
        Invalidate(FALSE);
    handled = FALSE;
    return 0;
}

LRESULT XSkinListWnd::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (HitTestItem(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))) >= 0)
        Invalidate(FALSE);
    return 0;
}

LRESULT XSkinListWnd::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    const int index = HitTestItem(x, y);
    if (index >= 0) {
        if (!EnsureVisible(index, true))
            Invalidate(FALSE);
        m_highlighted = index;
        if (m_combo)
            m_combo->CloseDropDown(index);
        PumpPaintMessages();
        Sleep(100);
        ShowWindow(SW_HIDE);
        return 0;
    }
    RECT client;
    GetClientRect(&client);
    const POINT p = {x, y};
    if (!PtInRect(&client, p))
        ShowWindow(SW_HIDE);
    return 0;
}

LRESULT XSkinListWnd::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // the sign decides: smooth wheels send deltas below one notch
    const int delta = static_cast<short>(HIWORD(wParam));
    if (delta == 0)
        return 0;
    const int top = m_scrollTop + (delta > 0 ? -1 : 1);
    m_scrollTop = std::max(0, std::min(top, MaxTop()));
    ShowScrollStep();
    return 0;
}
