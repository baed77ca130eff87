#include "skin/XSkinTooltip.h"

#include "foundation/XWindowHelpers.h"
#include "foundation/XWorkArea.h"
#include "foundation/XXml.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinText.h"

namespace {

const UINT kTooltipId = 0xFFFFFFFF;

// The control style's static; "'" stands for a double quote, the icon-title font's face
// goes between the two halves.
const wchar_t kInlineSkinHead[] =
    L"<Body><Static ID='XSKIN_TOOLTIP_ID' Name='ToolTip' Text='tooltip' Align='fixed' "
    L"Left='10' Top='10' Width='100' Height='100' Color='#F1FFBC' FontFace='";
const wchar_t kInlineSkinTail[] = L"' FontSize='9' FontColor='black' Show='false' "
                                  L"TextFormat='center' Alpha='255' BorderColor='gray' /></Body>";

} // namespace

XSkinTooltip::XSkinTooltip(XSkinRoot* root)
    : m_font(nullptr), m_ownFont(false), m_bitmap(nullptr), m_static(nullptr), m_root(root),
      m_settings(root->GetTooltipSettings())
{
}

XSkinTooltip::~XSkinTooltip()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_bitmap;
    if (m_font && m_ownFont)
        DeleteObject(m_font);
}

int XSkinTooltip::CreateControl(XSkinRoot* root)
{
    if (m_static)
        return 0;
    CStringW head(kInlineSkinHead), tail(kInlineSkinTail);
    head.Replace(L'\'', L'"');
    tail.Replace(L'\'', L'"');
    const CStringW text = head + GetIconTitleFontName(nullptr) + tail;
    XXml xml;
    if (!xml.ParseText(text))
        return 0;
    root->AddId(L"XSKIN_TOOLTIP_ID", kTooltipId);
    if (!root->BuildControls(root->GetLayout().GetRoot(), root, &xml))
        return 0;
    m_static = dynamic_cast<XSkinStatic*>(root->GetControl(kTooltipId));
    return m_static ? 1 : 0;
}

int XSkinTooltip::CreatePopup()
{
    if (m_hWnd)
        return 0;
    RECT empty = {0, 0, 0, 0};
    if (!Create(nullptr, empty, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST))
        return 0;
    LOGFONTW font = {};
    if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(font), &font, 0))
        m_font = CreateFontIndirectW(&font);
    m_ownFont = m_font != nullptr;
    if (!m_font)
        m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return 1;
}

void XSkinTooltip::Show(XSkinControl* owner, const wchar_t* text)
{
    m_text = text ? text : L"";
    if (m_settings.style == 0 && m_static)
        ShowControlStyle(owner);
    else if (m_settings.style == 1 && m_hWnd)
        ShowWindowStyle();
}

void XSkinTooltip::ShowControlStyle(XSkinControl* owner)
{
    if (m_static->IsShown())
        m_static->SetVisible(0);
    m_static->SetText(m_text);
    SIZE size = {0, 0};
    if (XSkinText* t = m_static->GetTextObject())
        size = t->GetTextSize();
    const RECT& O = owner->GetRect();
    const RECT& R = m_root->GetRect();
    RECT box = {O.left, O.bottom + 3, O.left + size.cx + 6, O.bottom + size.cy + 7};
    if (box.right > R.right) {
        OffsetRect(&box, R.right - box.right, 0);
        if (box.left < 0)
            OffsetRect(&box, -box.left, 0);
    }
    if (box.bottom > R.bottom) {
        // no room under the owner: above it
        box.top = O.top - size.cy - 7;
        box.bottom = O.top - 3;
    }
    m_static->SetPosition(box.left, box.top, box.right - box.left, box.bottom - box.top);
    m_static->SetVisible(1);
}

void XSkinTooltip::ShowWindowStyle()
{
    int w = 0, h = 0;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = SelectObject(dc, m_font);
        w = GetTextWidth(m_text, dc) + 10;
        h = GetTextHeight(m_text, dc);
        SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    if (!m_bitmap)
        m_bitmap = new XBitmap;
    if (m_bitmap->width < w || m_bitmap->height < h + 10)
        m_bitmap->Recreate(w, h + 10, 24);

    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    POINT p = cursor;
    RECT area;
    GetWorkAreaAtPoint(p, &area);
    switch (m_settings.position) {
    case 1:
        p.y -= h + 30;
        break;
    case 2:
        p.x -= w + 20;
        break;
    case 3:
        p.x += 20;
        break;
    default:
        p.y += 20;
        break;
    }
    RECT box;
    FitRectToWorkArea(RECT{p.x, p.y, p.x + w, p.y + h + 10}, &area, &box);
    if (PtInRect(&box, cursor)) {
        // never under the cursor: above it
        FitRectToWorkArea(RECT{p.x, cursor.y - h - 15, p.x + w, cursor.y - 5}, &area, &box);
    }
    SetWindowPos(HWND_TOPMOST, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate(FALSE);

    if (!m_bitmap->bits)
        return;
    m_bitmap->Fill(m_settings.color);
    if (HDC dc = m_bitmap->GetDC()) {
        HGDIOBJ oldFont = SelectObject(dc, m_font);
        SetTextColor(dc, m_settings.textColor);
        SetBkMode(dc, TRANSPARENT);
        RECT text = {0, 0, w, h + 10};
        OffsetRect(&text, 5, 6);
        DrawTextW(dc, m_text, m_text.GetLength(), &text, DT_EXTERNALLEADING);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, w, h + 10); // the outline (0, 0) - (w - 1, h + 9)
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldFont);
        m_bitmap->ReleaseDC();
    }
}

void XSkinTooltip::Hide()
{
    if (m_static && m_static->IsShown())
        m_static->SetVisible(0);
    if (m_hWnd)
        ShowWindow(SW_HIDE);
}

LRESULT XSkinTooltip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc && m_bitmap && m_bitmap->bits)
        m_bitmap->Draw(dc, 0, 0, -1, -1, 0, 0);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT XSkinTooltip::OnMouseMove(UINT, WPARAM, LPARAM, BOOL&)
{
    Hide();
    return 0;
}
