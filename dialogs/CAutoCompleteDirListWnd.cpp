#include "dialogs/CAutoCompleteDirListWnd.h"

#include "foundation/XWindowHelpers.h"
#include "foundation/XWindowMessages.h"
#include "skin/XSkinListWnd.h"

#include <wchar.h>
#include <wctype.h>

#include <algorithm>

CAutoCompleteDirListWnd::~CAutoCompleteDirListWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CAutoCompleteDirListWnd::Create(HWND edit)
{
    RECT rect = {0, 0, 100, 100};
    if (!ATL::CWindowImpl<CAutoCompleteDirListWnd, ATL::CWindow, ATL::CControlWinTraits>::Create(
            GetDesktopWindow(), rect, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_DLGFRAME,
            WS_EX_TOOLWINDOW))
        return false;
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    scrollBar = CreateWindowExW(0, L"SCROLLBAR", nullptr,
                                WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_LEFTALIGN, 0, 0, width, 100,
                                m_hWnd, nullptr, ATL::AtlGetModuleInstance(), nullptr);
    sizeGrip = CreateWindowExW(0, L"SCROLLBAR", L"GRIP",
                               WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                               0, 0, width, 100, m_hWnd, nullptr, ATL::AtlGetModuleInstance(),
                               nullptr);
    if (sizeGrip)
        ::EnableWindow(sizeGrip, FALSE);
    Layout();
    editWindow = edit;
    SetScrollPos(scrollBar, SB_CTL, 0, TRUE);

    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm = {};
    if (GetTextMetricsW(dc, &tm))
        itemHeight = tm.tmHeight + tm.tmExternalLeading + 2;
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return true;
}

void CAutoCompleteDirListWnd::Hide()
{
    if (IsShown())
        ShowWindow(SW_HIDE);
}

void CAutoCompleteDirListWnd::RepaintNow()
{
    Invalidate(FALSE);
    PumpPaintMessages();
}

int CAutoCompleteDirListWnd::VisibleScrollBarWidth() const
{
    if (!scrollBar || !::IsWindowVisible(scrollBar))
        return 0;
    RECT r;
    ::GetWindowRect(scrollBar, &r);
    return r.right - r.left;
}

void CAutoCompleteDirListWnd::Layout()
{
    RECT client;
    GetClientRect(&client);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    const int barBottom = client.bottom + 1 - GetSystemMetrics(SM_CYHSCROLL);
    if (scrollBar)
        ::MoveWindow(scrollBar, client.right - width, -1, width, barBottom + 1, TRUE);
    if (sizeGrip)
        ::MoveWindow(sizeGrip, client.right - width, barBottom, width, client.bottom - barBottom,
                     TRUE);
}

void CAutoCompleteDirListWnd::UpdateScrollBar()
{
    RECT client;
    GetClientRect(&client);
    pageRows = itemHeight > 0 ? client.bottom / itemHeight : 0;
    const bool show = shownCount - 1 >= pageRows;
    if (scrollBar)
        ::ShowWindow(scrollBar, show ? SW_SHOWNA : SW_HIDE);
    if (sizeGrip)
        ::ShowWindow(sizeGrip, show ? SW_SHOWNA : SW_HIDE);
    topRow = std::max(0, std::min(topRow, shownCount - pageRows));
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = std::max(0, shownCount - 1);
    info.nPage = (UINT)std::max(0, pageRows);
    info.nPos = topRow;
    if (scrollBar)
        SetScrollInfo(scrollBar, SB_CTL, &info, TRUE);
}

void CAutoCompleteDirListWnd::UpdateList(const wchar_t* text)
{
    if (!editWindow || !m_hWnd || !text || !*text) {
        Hide();
        return;
    }
    const int oldCount = shownCount;
    shownItems.RemoveAll();
    CStringW upper(text);
    upper.MakeUpper();
    for (size_t i = 0; i < allItems.GetCount(); i++) {
        CStringW entry = allItems[i];
        entry.MakeUpper();
        if (wcsncmp(entry, upper, upper.GetLength()) == 0)
            shownItems.Add(allItems[i]);
    }
    shownCount = (int)shownItems.GetCount();
    if (shownCount == 0) {
        Hide();
        return;
    }
    std::sort(&shownItems[0], &shownItems[0] + shownCount,
              [](const CStringW& a, const CStringW& b) { return _wcsicmp(a, b) < 0; });

    Layout();
    UpdateScrollBar();
    Invalidate(FALSE);

    const int rows = std::min(shownCount, 15);
    int height = rows * itemHeight + 2 * GetSystemMetrics(SM_CYBORDER) + 5;
    RECT edit;
    ::GetWindowRect(editWindow, &edit);
    int width = (edit.right - 10) - (edit.left + 16);
    if (!IsRectEmpty(&userRect)) {
        width = userRect.right - userRect.left;
        height = userRect.bottom - userRect.top;
    }
    SetWindowPos(HWND_TOPMOST, edit.left + 16, edit.bottom, width, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetTimer(kOwnerTimer, 200);
    ::GetWindowRect(::GetParent(editWindow), &ownerRect);
    if (shownCount != oldCount)
        selectedRow = -1;
}

CStringW CAutoCompleteDirListWnd::MoveSelection(UINT key)
{
    int row = selectedRow;
    switch (key) {
    case VK_PRIOR:
        row = row - pageRows < 0 ? 0 : row - pageRows;
        break;
    case VK_NEXT:
        row = std::min(row + pageRows, shownCount - 1);
        break;
    case VK_END:
        row = shownCount - 1;
        break;
    case VK_HOME:
        row = 0;
        break;
    case VK_UP:
        row--;
        break;
    case VK_DOWN:
        row++;
        break;
    default:
        break;
    }
    if (row < 0)
        row = shownCount - 1;
    else if (row >= shownCount)
        row = 0;
    selectedRow = row;
    if (EnsureVisible(row, shownCount <= 50)) {
        SetScrollPos(scrollBar, SB_CTL, topRow, TRUE);
        RepaintNow();
    }
    return GetSelectedText();
}

CStringW CAutoCompleteDirListWnd::GetSelectedText() const
{
    if (shownCount <= 0 || shownItems.IsEmpty())
        return CStringW();
    if (selectedRow < 0 || selectedRow >= (int)shownItems.GetCount())
        return shownItems[0];
    return shownItems[selectedRow];
}

bool CAutoCompleteDirListWnd::EnsureVisible(int row, bool animate)
{
    bool scrolled = false;
    auto step = [&](int delta) {
        topRow += delta;
        scrolled = true;
        if (animate) {
            SetScrollPos(scrollBar, SB_CTL, topRow, TRUE);
            RepaintNow();
            Sleep(10);
        }
    };
    if (row >= topRow + pageRows) {
        while (row > topRow + pageRows - 1 && topRow < shownCount - pageRows)
            step(1);
    } else if (row < topRow) {
        while (row < topRow && topRow > 0)
            step(-1);
    }
    SetScrollPos(scrollBar, SB_CTL, topRow, TRUE);
    Invalidate(FALSE);
    return scrolled;
}

int CAutoCompleteDirListWnd::HitTestItem(POINT point)
{
    RECT client;
    GetClientRect(&client);
    const int right = client.right - VisibleScrollBarWidth();
    for (int i = topRow; i < shownCount; i++) {
        RECT row = {2, itemHeight * (i - topRow), right, itemHeight * (i - topRow + 1)};
        if (row.top >= client.bottom)
            break;
        if (PtInRect(&row, point)) {
            selectedRow = i;
            return i;
        }
    }
    return -1;
}

LRESULT CAutoCompleteDirListWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    UpdateScrollBar();
    Invalidate(FALSE);
    if (!IsRectEmpty(&userRect))
        GetWindowRect(&userRect);
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int width = std::max(1, (int)client.right - VisibleScrollBarWidth());
    const int height = std::max(1, (int)client.bottom);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(memory, TRANSPARENT);
    for (int i = topRow; i < shownCount; i++) {
        RECT text = {5, itemHeight * (i - topRow) + 3, width + 10, itemHeight * (i - topRow + 1) + 3};
        if (text.top >= height)
            break;
        if (i == selectedRow) {
            RECT fill = {0, text.top, width, text.bottom};
            FillRect(memory, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(memory, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
        }
        DrawTextW(memory, shownItems[i], -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam) {
        SetTimer(kOwnerTimer, 200);
        if (editWindow)
            ::GetWindowRect(::GetParent(editWindow), &ownerRect);
    } else {
        KillTimer(kOwnerTimer);
        selectedRow = -1;
        topRow = 0;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnSetCursor(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    if (LOWORD(lParam) == HTBOTTOMRIGHT) {
        bHandled = FALSE; // the system's sizing cursor
        return 0;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
}

LRESULT CAutoCompleteDirListWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    MINMAXINFO* info = (MINMAXINFO*)lParam;
    const int c = GetSystemMetrics(SM_CXHTHUMB) + 2 * GetSystemMetrics(SM_CYHSCROLL) +
                  GetSystemMetrics(SM_CYFRAME);
    const int listHeight = shownCount * itemHeight + 2 * GetSystemMetrics(SM_CYBORDER);
    info->ptMinTrackSize.y = (shownCount - 1 >= pageRows || listHeight >= c) ? c : listHeight;
    if (editWindow) {
        RECT edit;
        ::GetWindowRect(editWindow, &edit);
        info->ptMinTrackSize.x = (edit.right - edit.left) - 26;
    } else {
        info->ptMinTrackSize.x = 4 * GetSystemMetrics(SM_CXHSCROLL);
    }
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnNcCalcSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    RECT* rect = (RECT*)lParam; // the first rectangle of either form
    InflateRect(rect, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    return HitTestSizeGrip(m_hWnd, point);
}

LRESULT CAutoCompleteDirListWnd::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    HDC dc = ::GetWindowDC(m_hWnd);
    RECT window;
    GetWindowRect(&window);
    RECT frame = {0, 0, window.right - window.left, window.bottom - window.top};
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWTEXT));
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnNcLButtonDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == HTBOTTOMRIGHT)
        GetWindowRect(&userRect);
    bHandled = FALSE; // the system sizes the window
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == VK_ESCAPE)
        Hide();
    else
        bHandled = FALSE;
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnHideMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    Hide();
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kOwnerTimer) {
        bHandled = FALSE;
        return 0;
    }
    RECT now = {};
    if (editWindow)
        ::GetWindowRect(::GetParent(editWindow), &now);
    if (!EqualRect(&now, &ownerRect))
        Hide();
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    int row = topRow;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        row--;
        break;
    case SB_LINEDOWN:
        row++;
        break;
    case SB_PAGEUP:
        row -= pageRows;
        break;
    case SB_PAGEDOWN:
        row += pageRows;
        break;
    case SB_THUMBTRACK:
        row = HIWORD(wParam);
        break;
    default:
        return 0;
    }
    row = std::max(0, std::min(row, shownCount - pageRows));
    if (row != topRow) {
        topRow = row;
        SetScrollPos(scrollBar, SB_CTL, topRow, TRUE);
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    if (HitTestItem(point) >= 0)
        Invalidate(FALSE);
    return 0;
}

LRESULT CAutoCompleteDirListWnd::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    const int row = HitTestItem(point);
    if (row >= 0) {
        if (!EnsureVisible(row, true))
            Invalidate(FALSE);
        selectedRow = row;
        ::SendMessageW(editWindow, WM_AUTOCOMPLETE_UPDATE, 256, GetDlgCtrlID());
        PumpPaintMessages();
        Sleep(100);
        Hide();
        return 0;
    }
    RECT client;
    GetClientRect(&client);
    if (!PtInRect(&client, point))
        Hide();
    return 0;
}
