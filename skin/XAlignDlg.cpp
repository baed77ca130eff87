#include "skin/XAlignDlg.h"

#include "skin/XSkinValues.h"

#include "foundation/XSystemFolder.h"

#include <algorithm>

namespace {

const int kDefaultGripSize = 16;
const int kSplitterHeight = 5;

int Width(const RECT& r)
{
    return r.right - r.left;
}
int Height(const RECT& r)
{
    return r.bottom - r.top;
}

void ScaleRect(RECT& r, int dpi)
{
    r.left = MulDiv(r.left, dpi, 96);
    r.top = MulDiv(r.top, dpi, 96);
    r.right = MulDiv(r.right, dpi, 96);
    r.bottom = MulDiv(r.bottom, dpi, 96);
}

// The width of the window's text (at most 1024 characters) in its font.
int WindowTextWidth(HWND window)
{
    wchar_t text[1025] = {};
    const int length = GetWindowTextW(window, text, 1025);
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, length, &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

} // namespace

// ---- XAlignTargetWindow ----

XAlignTargetWindow::XAlignTargetWindow(HWND window_) : window(window_), isComboBox(0), repaint(1)
{
    if (!window)
        return;
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    isComboBox = wcscmp(className, L"ComboBox") == 0;
    if (GetClassLongPtrW(window, GCL_STYLE) == 0)
        repaint = 0;
}

int XAlignTargetWindow::SetRect(const RECT* rect)
{
    if (!window)
        return 1;
    if (IsRectEmpty(rect) && isComboBox)
        return MoveWindow(window, -10000, -10000, 0, 0, repaint);
    return MoveWindow(window, rect->left, rect->top, Width(*rect), Height(*rect), repaint);
}

// ---- XAlignSplitter ----

XAlignSplitter::XAlignSplitter()
    : startX(0), startY(0), node(nullptr), startWidth(0), startHeight(0),
      cursor(LoadCursorW(nullptr, IDC_SIZENS)), minSize(50), maxSize(300)
{
}

// ---- XAlignDlg ----

XAlignDlg::XAlignDlg()
    : m_dialog(nullptr), m_windowMargins{6, 6, 6, 6}, m_grip(nullptr), m_invalidateWindows(0),
      m_dragging(0), m_currentSplitter(nullptr), m_dpi(96), m_scalePending(1),
      m_gripSize(kDefaultGripSize)
{
}

int XAlignDlg::AttachDialog(HWND dialog)
{
    if (m_dialog)
        return 0;
    m_dialog = dialog;
    m_layout.CreateRoot();
    CreateGrip();
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    if (!(style & WS_CLIPCHILDREN))
        SetWindowLongW(dialog, GWL_STYLE, style | WS_CLIPCHILDREN);
    m_dpi = XSkinScreenDpi();
    m_invalidateWindows = 1;
    m_scalePending = 1;
    return 1;
}

void XAlignDlg::CreateGrip()
{
    if (m_grip)
        return;
    RECT client = {};
    GetClientRect(m_dialog, &client);
    m_grip = CreateWindowExW(0, L"SCROLLBAR", L"GRIP",
                             WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                             client.right - kDefaultGripSize, client.bottom - kDefaultGripSize,
                             kDefaultGripSize, kDefaultGripSize, m_dialog, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_dialog, GWLP_HINSTANCE)),
                             nullptr);
}

XAlignNode* XAlignDlg::AddPanel(XAlignNode* parent, int topMargin, int bottomMargin,
                                int leftMargin)
{
    XAlignInfo info;
    info.Init();
    info.type = XALIGN_CLIENT;
    info.margin = {leftMargin, topMargin, 5, bottomMargin};
    return XAlignNode::AddChild(nullptr, parent ? parent : m_layout.GetRoot(), info);
}

XAlignNode* XAlignDlg::AddWindow(XAlignNode* parent, int type, HWND window, int width, int height)
{
    XAlignInfo info;
    info.Init();
    info.type = type;
    info.width = width;
    info.height = height;
    if (window) {
        if (width < 0)
            info.width = MulDiv(WindowTextWidth(window), 96, m_dpi) - width;
        info.margin = m_windowMargins;
        m_windows.AddTail(window);
    }
    return XAlignNode::AddChild(new XAlignTargetWindow(window),
                                parent ? parent : m_layout.GetRoot(), info);
}

XAlignNode* XAlignDlg::AddSplitter(XAlignNode* node)
{
    XAlignInfo info;
    info.Init();
    info.type = XALIGN_BOTTOM;
    info.height = kSplitterHeight;
    XAlignSplitter* splitter = new XAlignSplitter();
    XAlignNode* splitterNode =
        XAlignNode::AddChild(splitter, node ? node : m_layout.GetRoot(), info);
    if (!splitterNode) {
        // nothing took a reference: the splitter goes with this one
        splitter->AddRef();
        splitter->Release();
        return nullptr;
    }
    splitter->node = splitterNode;
    m_splitters.AddTail(splitterNode);
    return splitterNode;
}

void XAlignDlg::UpdateLayout()
{
    if (!m_dialog)
        return;
    if (m_scalePending) {
        if (m_dpi != 96) {
            ScaleForDpi(m_layout.GetRoot());
            m_gripSize = MulDiv(kDefaultGripSize, m_dpi, 96);
        }
        m_scalePending = 0;
    }
    RECT client = {};
    GetClientRect(m_dialog, &client);
    if (m_grip)
        MoveWindow(m_grip, client.right - m_gripSize, client.bottom - m_gripSize, m_gripSize,
                   m_gripSize, TRUE);
    m_layout.Layout(client.right, client.bottom);
    if (m_invalidateWindows) {
        POSITION pos = m_windows.GetHeadPosition();
        while (pos)
            InvalidateRect(m_windows.GetNext(pos), nullptr, FALSE);
    }
}

void XAlignDlg::ScaleForDpi(XAlignNode* node)
{
    if (!node)
        return;
    POSITION pos = node->children.GetHeadPosition();
    while (pos)
        ScaleForDpi(node->children.GetNext(pos));
    XAlignInfo& a = node->info;
    // a percentage is no pixel size
    if (!a.heightPercent)
        a.height = MulDiv(a.height, m_dpi, 96);
    if (!a.widthPercent)
        a.width = MulDiv(a.width, m_dpi, 96);
    a.minWidth = MulDiv(a.minWidth, m_dpi, 96);
    a.minHeight = MulDiv(a.minHeight, m_dpi, 96);
    a.left = MulDiv(a.left, m_dpi, 96);
    a.top = MulDiv(a.top, m_dpi, 96);
    ScaleRect(a.margin, m_dpi);
    ScaleRect(a.padding, m_dpi);
    ScaleRect(a.textPadding, m_dpi);
    ScaleRect(a.textMargin, m_dpi);
    if (XAlignSplitter* splitter = dynamic_cast<XAlignSplitter*>(node->target)) {
        splitter->minSize = MulDiv(splitter->minSize, m_dpi, 96);
        splitter->maxSize = MulDiv(splitter->maxSize, m_dpi, 96);
    }
}

XAlignSplitter* XAlignDlg::SplitterFromPoint(POINT point) const
{
    POSITION pos = m_splitters.GetHeadPosition();
    while (pos) {
        const XAlignNode* node = m_splitters.GetNext(pos);
        if (node->info.show && PtInRect(&node->rect, point))
            return static_cast<XAlignSplitter*>(node->target);
    }
    return nullptr;
}

void XAlignDlg::OnLButtonDown(int x, int y)
{
    XAlignSplitter* splitter = SplitterFromPoint(POINT{x, y});
    if (!splitter || !splitter->node->parent)
        return;
    const XAlignNode* split = splitter->node->parent;
    splitter->startX = x;
    splitter->startY = y;
    splitter->startWidth = split->info.width;
    splitter->startHeight = split->info.height;
    SetCapture(m_dialog);
    m_dragging = 1;
    m_currentSplitter = splitter;
}

void XAlignDlg::OnMouseMove(XAlignSplitter* splitter, int x, int y)
{
    if (!splitter || !splitter->node)
        return;
    const XAlignNode* bar = splitter->node;
    XAlignNode* split = bar->parent;
    const XAlignNode* outer = split ? split->parent : nullptr;
    if (!outer)
        return;
    int w = splitter->startWidth;
    int h = splitter->startHeight;
    switch (split->info.type) {
    case XALIGN_LEFT:
        w = splitter->startWidth + (x - splitter->startX);
        break;
    case XALIGN_RIGHT:
        w = splitter->startWidth + (splitter->startX - x);
        break;
    case XALIGN_TOP:
        h = splitter->startHeight + (y - splitter->startY);
        break;
    case XALIGN_BOTTOM:
        h = splitter->startHeight + (splitter->startY - y);
        break;
    default:
        break;
    }
    const int outerWidth = Width(outer->rect), outerHeight = Height(outer->rect);
    w = std::max(std::min(w, outerWidth - bar->info.width), bar->info.width);
    h = std::max(std::min(h, outerHeight - bar->info.height), bar->info.height);
    w = std::min(std::max(w, splitter->minSize), splitter->maxSize);
    h = std::min(std::max(h, splitter->minSize), splitter->maxSize);
    if (!split->info.IsNotHorizontalDock())
        XAlignNode::ClampWidth(outerWidth, split, w);
    else if (!split->info.IsNotVerticalDock())
        XAlignNode::ClampHeight(outerHeight, split, h);
}

BOOL XAlignDlg::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& lResult, DWORD dwMsgMapID)
{
    (void)dwMsgMapID;
    if (hWnd != m_dialog)
        return FALSE;
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (uMsg) {
    case WM_SETCURSOR:
        // the dialog class's arrow would replace the sizing cursor over a bar
        if (reinterpret_cast<HWND>(wParam) == m_dialog && LOWORD(lParam) == HTCLIENT) {
            POINT point;
            GetCursorPos(&point);
            ScreenToClient(m_dialog, &point);
            if (XAlignSplitter* splitter = SplitterFromPoint(point)) {
                SetCursor(splitter->cursor);
                lResult = TRUE;
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN:
        OnLButtonDown(x, y);
        break;
    case WM_MOUSEMOVE:
        if (m_dragging) {
            OnMouseMove(m_currentSplitter, x, y);
            UpdateLayout();
            SetCursor(m_currentSplitter->cursor);
        } else if (XAlignSplitter* splitter = SplitterFromPoint(POINT{x, y})) {
            SetCursor(splitter->cursor);
        }
        break;
    case WM_LBUTTONUP:
        if (m_dragging) {
            m_dragging = 0;
            ReleaseCapture();
        }
        break;
    case WM_CAPTURECHANGED:
        // the capture went elsewhere (another window, a menu): the drag is over
        if (m_dragging && reinterpret_cast<HWND>(lParam) != m_dialog)
            m_dragging = 0;
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- GetWindowDpi ----

XWindowDpi::~XWindowDpi()
{
    if (shcore)
        FreeLibrary(shcore);
}

void GetWindowDpi(HWND window, XWindowDpi& holder)
{
    holder.dpi = XSkinScreenDpi();
    if (!window)
        return;
    if (!holder.loaded) {
        holder.loaded = 1;
        const CStringW folder = GetSystemFolder();
        if (!folder.IsEmpty())
            holder.shcore = LoadLibraryW(folder + L"Shcore.dll");
        if (holder.shcore)
            holder.getDpiForMonitor = GetProcAddress(holder.shcore, "GetDpiForMonitor");
    }
    if (!holder.getDpiForMonitor)
        return;
    // GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)
    typedef HRESULT(WINAPI * PFN_GetDpiForMonitor)(HMONITOR, int, UINT*, UINT*);
    PFN_GetDpiForMonitor getDpi = reinterpret_cast<PFN_GetDpiForMonitor>(
        reinterpret_cast<UINT_PTR>(holder.getDpiForMonitor));
    UINT dpiX = 0, dpiY = 0;
    if (SUCCEEDED(getDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &dpiX, &dpiY)) &&
        dpiX > 0)
        holder.dpi = static_cast<int>(dpiX);
}
