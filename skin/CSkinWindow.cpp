#include "skin/CSkinWindow.h"

namespace {

int XOf(LPARAM lParam)
{
    return static_cast<short>(LOWORD(lParam));
}
int YOf(LPARAM lParam)
{
    return static_cast<short>(HIWORD(lParam));
}

} // namespace

CSkinWindow::CSkinWindow() : m_owner(nullptr) {}

CSkinWindow::~CSkinWindow()
{
    m_root.Reset();
}

HWND CSkinWindow::CreateChild(HWND owner, const RECT& rect)
{
    RECT r = rect;
    return CWindowImpl::Create(owner, r, L"skinwindow", WS_CHILD | WS_VISIBLE, 0);
}

int CSkinWindow::Create(HWND owner, const RECT& rect, const wchar_t* sourcePath,
                        const wchar_t* skinFile)
{
    HWND child = CreateChild(owner, rect);
    if (!child)
        return 0;
    if (!m_root.LoadSkin(ATL::AtlGetModuleInstance(), child, sourcePath, skinFile,
                         rect.right - rect.left, rect.bottom - rect.top, 0))
        return 0;
    m_owner = owner;
    return 1;
}

LRESULT CSkinWindow::OnSizeMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    return OnSize();
}

LRESULT CSkinWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!m_root.GetHostWindow()) {
        // nothing loaded: the default validates the window
        handled = FALSE;
        return 0;
    }
    m_root.OnPaint();
    return 0;
}

LRESULT CSkinWindow::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const int hit = m_root.OnNcHitTest(XOf(lParam), YOf(lParam));
    if (!hit)
        handled = FALSE;
    return hit;
}

LRESULT CSkinWindow::OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (m_owner)
        ::PostMessageW(m_owner, WM_COMMAND, wParam, lParam);
    return 0;
}

LRESULT CSkinWindow::OnMouse(UINT message, WPARAM, LPARAM lParam, BOOL&)
{
    const int x = XOf(lParam), y = YOf(lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        m_root.OnMouseMove(x, y);
        break;
    case WM_LBUTTONDOWN:
        m_root.OnLButtonDown(x, y);
        break;
    case WM_LBUTTONUP:
        m_root.OnLButtonUp(x, y);
        break;
    case WM_RBUTTONDOWN:
        m_root.OnRButtonDown(x, y);
        break;
    case WM_RBUTTONUP:
        m_root.OnRButtonUp(x, y);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CSkinWindow::OnDoubleClick(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const int result = m_root.OnLButtonDblClk(XOf(lParam), YOf(lParam));
    if (!result)
        handled = FALSE;
    return result;
}

LRESULT CSkinWindow::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const int result = m_root.RouteMouseWheel(LOWORD(wParam), HIWORD(wParam));
    if (!result)
        handled = FALSE;
    return result;
}

LRESULT CSkinWindow::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_root.OnMouseLeave();
    return 0;
}

LRESULT CSkinWindow::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0; // the root paints every pixel
}
