// XSkinRoot at run time: the back buffer and its dirty rectangles, the layout queue, the
// host's input, hover and leave, command delivery, popup-menu tracking and the hidden
// window that runs the queued work.
#include "skin/XSkinRoot.h"

#include "foundation/XWindowMessages.h"
#include "skin/XSkinButton.h"
#include "skin/XSkinValues.h"

#include <algorithm>

namespace {

const wchar_t kRootProperty[] = L"XSKIN_PROP";
const UINT_PTR kMenuTimer = 4;

bool Intersects(const RECT& a, const RECT& b)
{
    RECT overlap;
    return IntersectRect(&overlap, &a, &b) != FALSE;
}

} // namespace

int XSkinRoot::Draw(XBitmap* target, const RECT* clip, int offsetX, int offsetY)
{
    return 1;
}

// ---- dirty rectangles and layout ----

void XSkinRoot::InvalidateRect(const RECT& rect)
{
    if (IsRectEmpty(&rect) || !Intersects(rect, m_rect))
        return;
    if (!m_dirtyRects.IsEmpty() && EqualRect(&m_dirtyRects.GetTail(), &rect))
        return;
    if (m_dirtyRects.IsEmpty() && m_hidden)
        PostMessageW(m_hidden, WM_XSKIN_INVALIDATE, 0, 0);
    m_dirtyRects.AddTail(rect);
}

void XSkinRoot::InvalidateAlign(XSkinControl* control)
{
    if (!control || (!m_alignQueue.IsEmpty() && m_alignQueue.GetTail() == control))
        return;
    if (m_alignQueue.IsEmpty() && m_hidden)
        PostMessageW(m_hidden, WM_XSKIN_INVALIDATEALIGN, 0, 0);
    m_alignQueue.AddTail(control);
}

void XSkinRoot::LayoutAll()
{
    // the region controls cut their holes into a fresh window region on every pass
    if (m_windowRegion)
        DeleteObject(m_windowRegion);
    m_windowRegion = nullptr;
    m_layout.Layout(m_width, m_height);
    ApplyWindowRegion();
}

void XSkinRoot::ApplyWindowRegion()
{
    if (!m_windowRegion)
        return;
    HWND host = m_subClasser.GetHost();
    if (!host) {
        DeleteObject(m_windowRegion);
        m_windowRegion = nullptr;
        return;
    }
    RECT window;
    POINT client = {0, 0};
    GetWindowRect(host, &window);
    ClientToScreen(host, &client);
    if (client.x != window.left || client.y != window.top)
        OffsetRgn(m_windowRegion, client.x - window.left, client.y - window.top);
    // the system owns the region from here on
    if (SetWindowRgn(host, m_windowRegion, TRUE))
        m_regionApplied = 1;
    else
        DeleteObject(m_windowRegion);
    m_windowRegion = nullptr;
}

int XSkinRoot::CombineWindowRegion(HRGN region)
{
    if (m_width <= 0 || m_height <= 0)
        return 1;
    if (!m_windowRegion) {
        m_windowRegion = CreateRectRgn(0, 0, m_width, m_height);
        if (!m_windowRegion)
            return 0;
    }
    return CombineRgn(m_windowRegion, m_windowRegion, region, RGN_XOR) != ERROR ? 1 : 0;
}

void XSkinRoot::ProcessAlign()
{
    if (m_alignQueue.IsEmpty())
        return;
    LayoutAll();
    POSITION pos = m_alignQueue.GetHeadPosition();
    while (pos) {
        XSkinControl* control = m_alignQueue.GetNext(pos);
        const XAlignInfo* align = control->GetAlignInfo();
        // a docked or client control moves its siblings: its parent is redrawn
        if (align && align->type >= XALIGN_CLIENT && align->type <= XALIGN_BOTTOM &&
            control->m_parent)
            InvalidateRect(control->m_parent->m_rect);
        else
            InvalidateRect(control->m_rect);
    }
    m_alignQueue.RemoveAll();
}

void XSkinRoot::ExpandDirtyRect(XSkinControl* control, RECT& dirty) const
{
    POSITION pos = control->m_children.GetHeadPosition();
    while (pos) {
        XSkinControl* child = control->m_children.GetNext(pos);
        if (child->IsShown() && Intersects(child->m_rect, dirty) &&
            (child->m_blur || child->HasText()))
            UnionRect(&dirty, &dirty, &child->m_rect);
        ExpandDirtyRect(child, dirty);
    }
}

void XSkinRoot::ProcessInvalidate()
{
    if (!m_alignQueue.IsEmpty())
        ProcessAlign();
    if (m_dirtyRects.IsEmpty())
        return;
    RECT dirty = {0, 0, 0, 0};
    POSITION pos = m_dirtyRects.GetHeadPosition();
    while (pos) {
        const RECT& r = m_dirtyRects.GetNext(pos);
        UnionRect(&dirty, &dirty, &r);
    }
    m_dirtyRects.RemoveAll();
    ExpandDirtyRect(this, dirty);
    RedrawRect(dirty);
}

void XSkinRoot::RedrawRect(const RECT& rect)
{
    m_image.FillRectWithAlpha(&rect, 0, 0);
    DrawTree(&m_image, &rect, 0, 0);
    if (!m_host)
        return;
    RECT area = rect;
    if (m_rightToLeft) {
        // the host's coordinates are mirrored: the same pixels, counted from the right
        area.left = m_width - rect.right;
        area.right = m_width - rect.left;
    }
    ::InvalidateRect(m_host, &area, FALSE);
}

// ---- host interface ----

int XSkinRoot::SetSize(int width, int height)
{
    if (!m_hidden || !m_layout.IsReady())
        return 0;
    if (m_rightToLeft) {
        m_image.Destroy();
        SetRectEmpty(&m_rect);
    }
    const RECT r = {0, 0, width, height};
    XSkinControl::SetRect(&r);
    m_width = width;
    m_height = height;
    m_rect = r;
    if (m_image.bits) {
        const LONG color = static_cast<LONG>(m_bodyColor);
        if (color != -1)
            m_image.FillWithAlpha(color < 0 ? GetSysColor(-color) : m_bodyColor, 255);
        else
            m_image.FillWithAlpha(0, 0); // no stale pixels where no control draws
    }
    LayoutAll();
    DrawTree(&m_image, nullptr, 0, 0);
    if (m_host)
        ::InvalidateRect(m_host, nullptr, FALSE);
    return 1;
}

void XSkinRoot::OnPaint()
{
    if (!m_host)
        return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_host, &ps);
    if (dc) {
        const RECT& r = ps.rcPaint;
        m_image.Draw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left, r.top);
    }
    EndPaint(m_host, &ps);
}

void XSkinRoot::PaintNow()
{
    ProcessInvalidate();
    if (!m_host)
        return;
    if (HDC dc = GetDC(m_host)) {
        m_image.Draw(dc, 0, 0, m_width, m_height, 0, 0);
        ReleaseDC(m_host, dc);
    }
}

int XSkinRoot::ShowControl(UINT id, int show)
{
    XSkinControl* control = GetControl(id);
    if (!control)
        return 0;
    control->SetVisible(show);
    return 1;
}

int XSkinRoot::SetControlText(UINT id, const wchar_t* text)
{
    XSkinControl* control = GetControl(id);
    return control ? control->SetText(text) : 0;
}

// ---- input ----

void XSkinRoot::AddHoverControl(XSkinControl* control)
{
    if (control && !m_hoverControls.Find(control))
        m_hoverControls.AddTail(control);
}

void XSkinRoot::UpdateHoverControls(const POINT* point)
{
    POSITION pos = m_hoverControls.GetTailPosition();
    while (pos) {
        const POSITION at = pos;
        XSkinControl* control = m_hoverControls.GetPrev(pos);
        if (point && control->HitTest(point->x, point->y))
            continue;
        m_hoverControls.RemoveAt(at);
        if (control != m_captured) {
            control->OnMouseLeave();
            if (m_host)
                PostMessageW(m_host, WM_XSKINNOTIFY_MOUSELEAVE, control->m_id, 0);
        }
    }
}

int XSkinRoot::RouteMouse(int x, int y, int (XSkinControl::*handler)(int, int))
{
    if (!m_enabled)
        return 0;
    if (m_rightToLeft)
        x = m_width - x;
    XSkinControl* target = m_captured ? m_captured : FindChildAt(POINT{x, y});
    int result = 0;
    if (target)
        result = (target->*handler)(x - target->m_rect.left, y - target->m_rect.top);
    ProcessInvalidate();
    return result;
}

int XSkinRoot::OnMouseMove(int x, int y)
{
    if (!m_enabled)
        return 0;
    if (m_rightToLeft)
        x = m_width - x;
    const POINT point = {x, y};
    UpdateHoverControls(&point);
    XSkinControl* target = m_captured ? m_captured : FindChildAt(point);
    int result = 0;
    if (target) {
        result = target->OnMouseMove(x - target->m_rect.left, y - target->m_rect.top);
        if (target->m_id && m_host)
            PostMessageW(m_host, WM_XSKINNOTIFY_MOUSEOVER, target->m_id, 0);
    }
    ProcessInvalidate();
    if (!m_hoverControls.IsEmpty() && !m_leaveTracking && m_host) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_host, HOVER_DEFAULT};
        m_leaveTracking = TrackMouseEvent(&track) ? 1 : 0;
    }
    return result;
}

void XSkinRoot::OnMouseLeave()
{
    m_leaveTracking = 0;
    UpdateHoverControls(nullptr);
    ProcessInvalidate();
}

void XSkinRoot::ChangeFocus(XSkinControl* control)
{
    if (control == m_focus)
        return;
    if (m_focus)
        m_focus->OnKillFocus();
    m_focus = control;
}

int XSkinRoot::RouteButtonDown(int x, int y, int (XSkinControl::*handler)(int, int))
{
    if (!m_enabled)
        return 0;
    if (m_rightToLeft)
        x = m_width - x;
    XSkinControl* target = FindChildAt(POINT{x, y});
    if (!target) {
        ChangeFocus(nullptr);
        ProcessInvalidate();
        return 0;
    }
    const int result = (target->*handler)(x - target->m_rect.left, y - target->m_rect.top);
    if (target != m_focus && target->CanTakeFocus())
        ChangeFocus(target);
    ProcessInvalidate();
    return result;
}

int XSkinRoot::OnLButtonDown(int x, int y)
{
    return RouteButtonDown(x, y, &XSkinControl::OnLButtonDown);
}
int XSkinRoot::OnRButtonDown(int x, int y)
{
    return RouteButtonDown(x, y, &XSkinControl::OnRButtonDown);
}
int XSkinRoot::OnMButtonDown(int x, int y)
{
    return RouteButtonDown(x, y, &XSkinControl::OnMButtonDown);
}
int XSkinRoot::OnLButtonUp(int x, int y)
{
    return RouteMouse(x, y, &XSkinControl::OnLButtonUp);
}
int XSkinRoot::OnLButtonDblClk(int x, int y)
{
    return RouteMouse(x, y, &XSkinControl::OnLButtonDblClk);
}
int XSkinRoot::OnRButtonUp(int x, int y)
{
    return RouteMouse(x, y, &XSkinControl::OnRButtonUp);
}
int XSkinRoot::OnMButtonUp(int x, int y)
{
    return RouteMouse(x, y, &XSkinControl::OnMButtonUp);
}
int XSkinRoot::OnRButtonDblClk(int x, int y)
{
    return 0;
}
int XSkinRoot::OnMButtonDblClk(int x, int y)
{
    return 0;
}

int XSkinRoot::OnKeyDown(UINT virtualKey, UINT repeatCount, UINT keyFlags)
{
    if (!m_focus)
        return 0;
    const int result = m_focus->OnKeyDown(virtualKey, repeatCount, keyFlags);
    ProcessInvalidate();
    return result;
}

int XSkinRoot::RouteMouseWheel(UINT keyState, UINT delta)
{
    POINT point;
    if (!m_enabled || !m_host || !GetCursorPos(&point))
        return 0;
    ScreenToClient(m_host, &point);
    XSkinControl* target = FindChildAt(point);
    if (!target)
        target = m_focus;
    if (!target)
        return 0;
    const int result = target->OnMouseWheel(keyState, delta, point.x - target->m_rect.left,
                                            point.y - target->m_rect.top);
    ProcessInvalidate();
    return result;
}

int XSkinRoot::OnNcHitTest(int screenX, int screenY)
{
    if (!m_host)
        return 0;
    POINT point = {screenX, screenY};
    ScreenToClient(m_host, &point);
    if (m_rightToLeft)
        point.x = m_width - point.x;
    XSkinControl* found = FindChildAt(point);
    if (dynamic_cast<XSkinButton*>(found))
        return 0; // the point belongs to a clickable control
    if (m_resizableBorder) {
        const int B = MulDiv(16, g_nSkinDpi, 96);
        const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        const int W = m_width, H = m_height, x = point.x, y = point.y;
        if ((x <= fx && y <= B) || (x <= B && y <= fy))
            return HTTOPLEFT;
        if ((x >= W - fx && y <= B) || (x >= W - B && y <= fy))
            return HTTOPRIGHT;
        if (x >= W - B && y >= H - B)
            return HTBOTTOMRIGHT;
        if ((x <= fx && y >= H - B) || (x <= B && y >= H - fy))
            return HTBOTTOMLEFT;
        if (y <= fy)
            return HTTOP;
        if (y >= H - fy)
            return HTBOTTOM;
        if (x <= fx)
            return HTLEFT;
        if (x >= W - fx)
            return HTRIGHT;
    }
    const int value = found ? found->m_hitTest : m_hitTest;
    return value == -2 ? 0 : value;
}

void XSkinRoot::OnParentNotify(WPARAM wParam)
{
    if (LOWORD(wParam) == WM_LBUTTONDOWN)
        ChangeFocus(nullptr);
}

// ---- commands and menus ----

void XSkinRoot::QueueCommand(UINT command)
{
    m_commandQueue.AddTail(command);
    if (m_hidden)
        PostMessageW(m_hidden, WM_XSKIN_PROCESSCOMMAND, 0, 0);
}

void XSkinRoot::ProcessCommands()
{
    while (!m_commandQueue.IsEmpty()) {
        const UINT command = m_commandQueue.RemoveHead();
        if (!m_host)
            continue;
        PostMessageW(m_host, WM_COMMAND, command, 0);
        const wchar_t* name = command >= 63000 ? m_idTable.GetIdNameText(command) : nullptr;
        PostMessageW(m_host, WM_XSKIN_PROCESS_NEXTPOPUPMENU2, command,
                     reinterpret_cast<LPARAM>(name));
    }
}

UINT XSkinRoot::TrackButtonMenu(UINT id, HWND owner, HMENU menuToDestroy, HMENU popupMenu)
{
    UINT command = 0;
    XSkinControl* control = GetControl(id);
    if (control && m_host) {
        RECT r = control->m_rect;
        ClientToScreen(m_host, reinterpret_cast<POINT*>(&r.left));
        ClientToScreen(m_host, reinterpret_cast<POINT*>(&r.right));
        m_menuOwner = owner;
        m_menuButtonId = id;
        if (m_hidden)
            SetTimer(m_hidden, kMenuTimer, 50, nullptr);
        TPMPARAMS params = {sizeof(params), r};
        command = static_cast<UINT>(TrackPopupMenuEx(
            popupMenu, TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON, r.left, r.bottom, owner,
            &params));
        PostMessageW(owner, WM_NULL, 0, 0);
        m_menuOwner = nullptr;
        m_menuButtonId = 0;
        if (m_hidden)
            KillTimer(m_hidden, kMenuTimer);
        control->OnMouseLeave();
    }
    if (menuToDestroy)
        DestroyMenu(menuToDestroy);
    return command;
}

void XSkinRoot::OnMenuTimer()
{
    POINT point;
    if (!m_host || !m_menuOwner || !GetCursorPos(&point))
        return;
    ScreenToClient(m_host, &point);
    XSkinButton* button = dynamic_cast<XSkinButton*>(FindChildAt(point));
    if (!button || !button->IsMenuButton() || button->GetId() == 0 ||
        button->GetId() == m_menuButtonId)
        return;
    SendMessageW(m_menuOwner, WM_CANCELMODE, 0, 0);
    m_nextMenuButton = button;
    PostMessageW(m_hidden, WM_XSKIN_PROCESS_NEXTPOPUPMENU, 0, 0);
}

void XSkinRoot::OpenNextPopupMenu()
{
    XSkinControl* button = m_nextMenuButton;
    m_nextMenuButton = nullptr;
    if (!button)
        return;
    // the press and release make the button send its command: the host opens its menu
    button->OnLButtonDown(0, 0);
    button->OnLButtonUp(0, 0);
}

// ---- the hidden window ----

LRESULT CALLBACK XSkinRoot::HiddenWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    XSkinRoot* root = static_cast<XSkinRoot*>(GetPropW(hWnd, kRootProperty));
    if (root) {
        if (uMsg == WM_XSKIN_INVALIDATE) {
            root->ProcessInvalidate();
            return 0;
        }
        if (uMsg == WM_XSKIN_INVALIDATEALIGN) {
            root->ProcessAlign();
            return DefWindowProcW(hWnd, uMsg, wParam, lParam);
        }
        if (uMsg == WM_XSKIN_PROCESSCOMMAND) {
            root->ProcessCommands();
            return 0;
        }
        if (uMsg == WM_XSKIN_PROCESS_NEXTPOPUPMENU) {
            root->OpenNextPopupMenu();
            return 0;
        }
        if (uMsg == WM_TIMER) {
            switch (wParam) {
            case 1:
                root->OnTooltipShowTimer();
                return 0;
            case 2:
                root->OnTooltipHideTimer();
                return 0;
            case 3:
                root->m_fader.Step();
                root->ProcessInvalidate();
                return 0;
            case kMenuTimer:
                root->OnMenuTimer();
                return 0;
            }
        }
    }
    if (uMsg == WM_DESTROY)
        RemovePropW(hWnd, kRootProperty);
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
