#include "skin/XSkinWindow.h"

#include "atl/XWindowSubclass.h"
#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinText.h"
#include "skin/XSkinValues.h"

namespace {

const COLORREF kNone = static_cast<COLORREF>(-1);

// A colour to hand to GDI: a system colour's value for a negative one.
COLORREF Resolve(COLORREF color)
{
    const LONG value = static_cast<LONG>(color);
    return value < 0 ? GetSysColor(-value) : color;
}

bool IsSystemColor(COLORREF color)
{
    return color != kNone && static_cast<LONG>(color) < 0;
}

// A system colour's brush is the system's (it follows the colour and is never deleted);
// any other is made here.
HBRUSH MakeBrush(COLORREF color)
{
    if (color == kNone)
        return nullptr;
    if (IsSystemColor(color))
        return GetSysColorBrush(-static_cast<LONG>(color));
    return CreateSolidBrush(color);
}

} // namespace

// ---- colours ----

XSkinWindowSubClasser::XSkinWindowSubClasser()
    : m_parent(nullptr), m_colored(nullptr), m_background(nullptr),
      m_disabledBackground(nullptr), m_readOnlyBackground(nullptr), m_textColor(kNone),
      m_backgroundColor(kNone), m_disabledBackgroundColor(kNone), m_readOnlyTextColor(kNone),
      m_readOnlyBackgroundColor(kNone)
{
}

XSkinWindowSubClasser::~XSkinWindowSubClasser()
{
    Detach();
    DeleteBrushes();
}

void XSkinWindowSubClasser::DeleteBrushes()
{
    struct Owned
    {
        HBRUSH* brush;
        COLORREF color;
    } brushes[] = {{&m_background, m_backgroundColor},
                   {&m_disabledBackground, m_disabledBackgroundColor},
                   {&m_readOnlyBackground, m_readOnlyBackgroundColor}};
    for (const Owned& b : brushes) {
        if (*b.brush && !IsSystemColor(b.color))
            DeleteObject(*b.brush);
        *b.brush = nullptr;
    }
}

bool XSkinWindowSubClasser::Init(HWND parent, HWND colored, COLORREF text, COLORREF background,
                                 COLORREF disabledBackground, COLORREF readOnlyText,
                                 COLORREF readOnlyBackground)
{
    Detach();
    if (!parent || !ATL::XSubclassWindow(parent, Proc, reinterpret_cast<UINT_PTR>(this),
                                         reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_parent = parent;
    m_colored = colored;
    DeleteBrushes();
    m_textColor = text;
    m_backgroundColor = background;
    m_disabledBackgroundColor = disabledBackground;
    m_readOnlyTextColor = readOnlyText;
    m_readOnlyBackgroundColor = readOnlyBackground;
    m_background = MakeBrush(background);
    m_disabledBackground = MakeBrush(disabledBackground);
    m_readOnlyBackground = MakeBrush(readOnlyBackground);
    return true;
}

void XSkinWindowSubClasser::Detach()
{
    if (m_parent) {
        ATL::XUnsubclassWindow(m_parent, Proc, reinterpret_cast<UINT_PTR>(this));
        m_parent = nullptr;
    }
}

LRESULT XSkinWindowSubClasser::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam,
                                                    LPARAM lParam, bool& handled)
{
    handled = false;
    if ((uMsg != WM_CTLCOLOREDIT && uMsg != WM_CTLCOLORSTATIC) ||
        reinterpret_cast<HWND>(lParam) != m_colored)
        return 0;
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (uMsg == WM_CTLCOLOREDIT) {
        if (m_backgroundColor != kNone)
            SetBkColor(dc, Resolve(m_backgroundColor));
        if (m_textColor != kNone)
            SetTextColor(dc, Resolve(m_textColor));
        handled = true;
        return reinterpret_cast<LRESULT>(m_background);
    }
    if (IsWindowEnabled(m_colored)) {
        // a read-only edit
        if (m_readOnlyBackgroundColor != kNone)
            SetBkColor(dc, Resolve(m_readOnlyBackgroundColor));
        if (m_readOnlyTextColor != kNone)
            SetTextColor(dc, Resolve(m_readOnlyTextColor));
        if (!m_readOnlyBackground)
            return 0;
        handled = true;
        return reinterpret_cast<LRESULT>(m_readOnlyBackground);
    }
    if (m_disabledBackgroundColor != kNone)
        SetBkColor(dc, Resolve(m_disabledBackgroundColor));
    if (!m_disabledBackground)
        return 0;
    handled = true;
    return reinterpret_cast<LRESULT>(m_disabledBackground);
}

LRESULT CALLBACK XSkinWindowSubClasser::Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR ref)
{
    XSkinWindowSubClasser* self = reinterpret_cast<XSkinWindowSubClasser*>(ref);
    bool handled = false;
    const LRESULT result = self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, handled);
    if (handled)
        return result;
    if (uMsg == WM_NCDESTROY) {
        const LRESULT next = ATL::XCallNextSubclassProc(hWnd, uMsg, wParam, lParam);
        self->Detach();
        return next;
    }
    return ATL::XCallNextSubclassProc(hWnd, uMsg, wParam, lParam);
}

// ---- the control ----

XSkinWindow::XSkinWindow() : m_window(nullptr), m_owned(0) {}

XSkinWindow::~XSkinWindow()
{
    if (m_owned && m_window) {
        m_subClasser.Detach();
        DestroyWindow(m_window);
    }
    m_window = nullptr;
    m_image.Destroy();
    m_compose.Destroy();
    XSkinWindow::Reset();
    m_subClasser.DeleteBrushes();
}

void XSkinWindow::Reset()
{
    XSkinControl::Reset();
    m_window = nullptr;
    m_owned = 0;
}

int XSkinWindow::SetRect(const RECT* rect)
{
    if (!m_window || !rect)
        return 1;
    if (IsRectEmpty(rect)) {
        const BOOL moved = MoveWindow(m_window, -10000, -10000, 0, 0, TRUE);
        HWND focus = GetFocus();
        if (focus && (focus == m_window || IsChild(m_window, focus)) && m_root &&
            m_root->GetHostWindow())
            SetFocus(m_root->GetHostWindow());
        return moved;
    }
    RECT r = *rect;
    if (m_root && m_root->m_rightToLeft) {
        const int W = m_root->GetWidth();
        r.left = W - rect->right;
        r.right = W - rect->left;
    }
    return MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int XSkinWindow::SetText(const wchar_t* text)
{
    return m_window ? SetWindowTextW(m_window, text ? text : L"") : 0;
}

CStringW XSkinWindow::GetText() const
{
    if (!m_window)
        return CStringW();
    const int length = GetWindowTextLengthW(m_window);
    if (length <= 0)
        return CStringW();
    CStringW text;
    wchar_t* buffer = text.GetBuffer(length + 1);
    const int got = GetWindowTextW(m_window, buffer, length + 1);
    buffer[got >= 0 && got <= length ? got : 0] = 0;
    text.ReleaseBuffer();
    return text;
}

int XSkinWindow::Enable(int enabled)
{
    m_enabled = enabled ? 1 : 0;
    return m_window ? EnableWindow(m_window, enabled ? TRUE : FALSE) : 0;
}

void XSkinWindow::OnShow(int shown)
{
    if (m_window)
        ShowWindow(m_window, shown ? SW_SHOW : SW_HIDE);
}

int XSkinWindow::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    m_noDrawing = 1;
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    const int line = element->GetLine(), column = element->GetColumn();
    CStringW value;
    if (element->GetAttribute(L"WindowHandle", value)) {
        HWND window = nullptr;
        if (!m_root->GetIdTable().FindWindowHandle(value, window)) {
            ReportError(XSKIN_ERR_ID_NOT_FOUND, L"WindowHandle", value, line, column);
            return 0;
        }
        m_window = window;
    } else {
        CStringW className;
        if (!element->GetAttribute(L"WindowClass", className)) {
            ReportError(XSKIN_ERR_NO_WINDOWHANDLE, L"", L"", line, column);
            return 0;
        }
        DWORD style = WS_CHILD | WS_VISIBLE;
        if (element->GetAttribute(L"WindowStyle", value))
            style = XSkinParseWindowStyles(value);
        m_window = CreateWindowExW(0, className, nullptr, style, 0, 0, 0, 0,
                                   m_root->GetHostWindow(),
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(m_id)),
                                   GetModuleHandleW(nullptr), nullptr);
        if (!m_window) {
            ReportError(XSKIN_ERR_CREATE_WINDOW, L"", L"", line, column);
            return 0;
        }
        m_owned = 1;
        const wchar_t* const names[] = {L"EditTextColor", L"EditBkgndColor",
                                        L"EditBkgndColorDisable", L"EditTextColorRO",
                                        L"EditBkgndColorRO"};
        COLORREF colours[5];
        bool any = false;
        for (int i = 0; i < 5; i++) {
            colours[i] = kNone;
            if (element->GetAttribute(names[i], value) && !value.IsEmpty()) {
                colours[i] = XSkinParseColor(value);
                any = true;
            }
        }
        if (any)
            m_subClasser.Init(m_root->GetHostWindow(), m_window, colours[0], colours[1],
                              colours[2], colours[3], colours[4]);
        if (element->GetAttribute(L"WindowText", value))
            SetWindowTextW(m_window, value);
        if (element->GetAttribute(L"WindowEnable", value))
            EnableWindow(m_window, XSkinParseBool(value));
        if (m_text)
            SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_text->GetFont()), 0);
    }
    if (align && align->show) {
        if (m_window)
            ShowWindow(m_window, SW_SHOW);
    }
    else
        OnShow(0);
    return 1;
}
