#include "skin/XSkinControl.h"

#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinText.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <cwchar>

namespace {

int Width(const RECT& r)
{
    return r.right - r.left;
}
int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// A decimal integer up to the first character that is not a digit; 0 when unreadable.
int PlainInt(const wchar_t* value)
{
    return static_cast<int>(wcstol(value, nullptr, 10));
}

// The attribute's value when the element has it and it is not empty.
bool NonEmptyAttribute(const XXmlNode* element, const wchar_t* name, CStringW& value)
{
    return element->GetAttribute(name, value) && !value.IsEmpty();
}

const wchar_t* const kTextAttributes[] = {L"FontFace", L"Text",     L"FontSize",  L"FontWeight",
                                          L"FontStyle", L"HtmlText", L"TextFormat"};

} // namespace

XSkinControl::XSkinControl()
    : m_bufferDepth(32), m_text(nullptr), m_borderWidth(0), m_borderColor(0), m_borderRound(0)
{
    SetDefaults();
}

XSkinControl::~XSkinControl()
{
    // a control destroyed before its skin unloads (one that failed to load) leaves no
    // binding of its number behind
    if (m_root && m_root != this && m_id)
        m_root->GetIdTable().RemoveControl(m_id, this);
    m_image.Destroy();
    m_compose.Destroy();
    XSkinControl::Reset();
}

void XSkinControl::SetDefaults()
{
    SetRectEmpty(&m_rect);
    m_name.Empty();
    m_parent = nullptr;
    m_alignNode = nullptr;
    m_contentHidden = 0;
    m_noDrawing = 0;
    m_enabled = 1;
    m_textEnabled = 1;
    m_debug = 0;
    m_id = 0;
    m_link = 0;
    m_linkDriven = 0;
    m_command = m_commandR = m_commandM = 0;
    m_tooltip.Empty();
    m_autoHideTooltip = 1;
    m_alpha = 255;
    m_blur = 0;
    m_hitTest = -2;
    m_dragging = 0;
    m_cursor = nullptr;
    m_hover = 0;
    m_focusable = 1;
    m_dpiImageResize = 1;
    m_root = nullptr;
}

void XSkinControl::Reset()
{
    while (!m_children.IsEmpty())
        delete m_children.RemoveHead();
    delete m_text;
    m_text = nullptr;
    SetDefaults();
}

// ---- placement and buffers ----

int XSkinControl::SetRect(const RECT* rect)
{
    if (!rect || EqualRect(rect, &m_rect))
        return 1;
    if (Width(*rect) > 10000 && Height(*rect) > 10000)
        return 1;
    m_rect = *rect;
    if (!m_noDrawing)
        EnsureBuffers();
    return 1;
}

int XSkinControl::SetRectAndRender(const RECT* rect)
{
    XSkinControl::SetRect(rect);
    if (!m_noDrawing && Width(m_rect) > 0 && Height(m_rect) > 0)
        return Render();
    return 1;
}

void XSkinControl::EnsureBuffers()
{
    const int w = Width(m_rect), h = Height(m_rect);
    if (w <= 0 || h <= 0)
        return;
    if (w > m_image.width || h > m_image.height)
        m_image.Recreate(w, h, m_bufferDepth);
    if (m_alpha != 255 && (w > m_compose.width || h > m_compose.height))
        m_compose.Recreate(w, h, m_bufferDepth);
}

// ---- drawing ----

int XSkinControl::Draw(XBitmap* target, const RECT* clip, int offsetX, int offsetY)
{
    DrawBuffer(clip, &m_image, target, 255, offsetX, offsetY, true, false);
    return 1;
}

void XSkinControl::DrawBuffer(const RECT* clip, XBitmap* source, XBitmap* target, int opacity,
                              int offsetX, int offsetY, bool drawText, bool composeOver)
{
    if (m_noDrawing || !target)
        return;
    RECT dest;
    int srcX = 0, srcY = 0;
    if (clip) {
        if (!IntersectRect(&dest, clip, &m_rect))
            return;
        srcX = std::max<LONG>(0, clip->left - m_rect.left);
        srcY = std::max<LONG>(0, clip->top - m_rect.top);
    } else {
        if (IsRectEmpty(&m_rect))
            return;
        dest = m_rect;
    }
    OffsetRect(&dest, -offsetX, -offsetY);

    if (m_blur != 0) {
        // blur what lies under the control's padding box before the control covers it
        RECT inner = dest;
        if (const XAlignInfo* align = GetAlignInfo()) {
            inner.left += align->padding.left;
            inner.top += align->padding.top;
            inner.right -= align->padding.right;
            inner.bottom -= align->padding.bottom;
        }
        const int size = m_alpha * m_blur / 255;
        if (Width(inner) > 0 && Height(inner) > 0)
            target->BlurRect(size, inner.left, inner.top, Width(inner), Height(inner));
    }

    if (!m_contentHidden && source) {
        const int w = Width(dest), h = Height(dest);
        if (source->bitsPerPixel == 32) {
            if (composeOver)
                target->AlphaBlendOver(*source, dest.left, dest.top, srcX, srcY, w, h);
            else if (opacity == 255)
                target->AlphaBlend(*source, dest.left, dest.top, srcX, srcY, w, h);
            else
                target->AlphaBlendWithOpacity(*source, dest.left, dest.top, srcX, srcY, w, h,
                                              opacity);
        } else {
            target->Blit(*source, dest.left, dest.top, srcX, srcY, w, h, false);
        }
    }
    if (drawText)
        DrawControlText(target, offsetX, offsetY);
}

void XSkinControl::DrawControlText(XBitmap* target, int offsetX, int offsetY)
{
    if (!m_text || !target)
        return;
    RECT r = m_rect;
    RECT padding = {0, 0, 0, 0};
    if (const XAlignInfo* align = GetAlignInfo()) {
        r.left += align->textMargin.left;
        r.top += align->textMargin.top;
        r.right -= align->textMargin.right;
        r.bottom -= align->textMargin.bottom;
        padding = align->textPadding;
    }
    OffsetRect(&r, -offsetX, -offsetY);
    COLORREF color;
    if (m_textEnabled)
        color = m_hover && m_text->GetHoverColor() != static_cast<COLORREF>(-1)
                    ? m_text->GetHoverColor()
                    : m_text->GetColor();
    else
        color = m_text->GetDisabledColor();
    m_text->Draw(target, r, padding, color, m_hover);
}

void XSkinControl::DrawBorder()
{
    if (m_borderWidth == 0)
        return;
    const RECT r = {0, 0, Width(m_rect) - 1, Height(m_rect) - 1};
    m_image.DrawRoundRect(m_borderRound, &r, m_borderColor);
    m_image.CutRoundCorners(m_borderRound, &r);
}

void XSkinControl::DrawTree(XBitmap* target, const RECT* clip, int offsetX, int offsetY)
{
    RECT overlap;
    if (IsRectEmpty(&m_rect) || (clip && !IntersectRect(&overlap, clip, &m_rect)))
        return;
    if (m_alpha >= 255) {
        Draw(target, clip, offsetX, offsetY);
        POSITION pos = m_children.GetHeadPosition();
        while (pos)
            m_children.GetNext(pos)->DrawTree(target, clip, offsetX, offsetY);
    } else if (m_compose.bits) {
        if (m_contentHidden) {
            DrawControlText(target, offsetX, offsetY);
        } else {
            // compose the control and its children, then blend the result once
            RECT r = clip ? overlap : m_rect;
            RECT local = r;
            OffsetRect(&local, -m_rect.left, -m_rect.top);
            m_compose.FillRectWithAlpha(&local, 0, 0);
            DrawBuffer(&r, &m_image, &m_compose, 255, m_rect.left, m_rect.top, true, true);
            POSITION pos = m_children.GetHeadPosition();
            while (pos)
                m_children.GetNext(pos)->DrawTree(&m_compose, &r, m_rect.left, m_rect.top);
            if (m_root && m_parent == m_root) {
                // not blended with what earlier siblings left there
                RECT cleared = r;
                OffsetRect(&cleared, -offsetX, -offsetY);
                target->FillRectWithAlpha(&cleared, 0, 0);
            }
            DrawBuffer(&r, &m_compose, target, m_alpha, offsetX, offsetY, false, false);
        }
    }
    if (m_alignNode && (m_debug || (m_root && m_root->IsDebug()))) {
        const XAlignInfo& a = m_alignNode->info;
        const RECT outer = {m_rect.left - a.margin.left, m_rect.top - a.margin.top,
                            m_rect.right + a.margin.right - 1, m_rect.bottom + a.margin.bottom - 1};
        const RECT inner = {m_rect.left + a.padding.left, m_rect.top + a.padding.top,
                            m_rect.right - a.padding.right - 1, m_rect.bottom - a.padding.bottom - 1};
        const RECT self = {m_rect.left, m_rect.top, m_rect.right - 1, m_rect.bottom - 1};
        target->DrawRect(&outer, 0xFF00FF00);
        target->DrawRect(&inner, 0xFFFF0000);
        target->DrawRect(&self, 0xFF0000FF);
    }
}

// ---- finding controls ----

XSkinControl* XSkinControl::FindChildAt(POINT point) const
{
    POSITION pos = m_children.GetTailPosition();
    while (pos) {
        XSkinControl* child = m_children.GetPrev(pos);
        if (!child->IsShown() || !child->HitTest(point.x, point.y))
            continue;
        if (XSkinControl* deeper = child->FindChildAt(point))
            return deeper;
        if (child->m_enabled == 1 || !child->m_tooltip.IsEmpty())
            return child;
    }
    return nullptr;
}

int XSkinControl::HitTest(int x, int y) const
{
    const POINT p = {x, y};
    return PtInRect(&m_rect, p) ? 1 : 0;
}

int XSkinControl::OnNcHitTest(int x, int y)
{
    const XSkinControl* found = FindChildAt(POINT{x, y});
    return found ? found->m_hitTest : m_hitTest;
}

// ---- input defaults ----

void XSkinControl::ApplyCursor() const
{
    if (m_cursor)
        ::SetCursor(m_cursor);
}

void XSkinControl::BeginDrag()
{
    if (m_root) {
        m_root->SetCapturedControl(this);
        if (m_root->GetHostWindow())
            SetCapture(m_root->GetHostWindow());
    }
    m_dragging = 1;
}

int XSkinControl::EndDrag()
{
    const int wasDragging = m_dragging;
    if (m_root && m_root->GetCapturedControl() == this)
        m_root->SetCapturedControl(nullptr);
    if (wasDragging)
        ReleaseCapture();
    m_dragging = 0;
    return wasDragging;
}

int XSkinControl::OnMouseMove(int x, int y)
{
    if (!m_tooltip.IsEmpty() && m_root)
        m_root->ArmTooltip(this);
    ApplyCursor();
    if (m_root)
        m_root->AddHoverControl(this);
    return 0;
}

void XSkinControl::OnMouseLeave()
{
    if (!m_tooltip.IsEmpty() && m_root)
        m_root->HideTooltipOf(this);
}

int XSkinControl::OnMouseWheel(UINT keyState, UINT delta, int x, int y)
{
    return 0;
}

int XSkinControl::OnLButtonDown(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnLButtonDblClk(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnRButtonDown(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnRButtonUp(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnRButtonDblClk(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnMButtonDown(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnMButtonUp(int x, int y)
{
    ApplyCursor();
    return 0;
}
int XSkinControl::OnMButtonDblClk(int x, int y)
{
    ApplyCursor();
    return 0;
}

int XSkinControl::OnKeyDown(UINT virtualKey, UINT repeatCount, UINT keyFlags)
{
    return 0;
}

void XSkinControl::OnShow(int shown) {}
int XSkinControl::Render()
{
    return 0;
}
int XSkinControl::SetState(int state)
{
    return 0;
}
int XSkinControl::GetState() const
{
    return 0;
}
int XSkinControl::Enable(int enabled)
{
    m_enabled = enabled ? 1 : 0;
    return 1;
}
void XSkinControl::OnChildAdded(XSkinControl* child) {}
void XSkinControl::OnDataElement(const XXmlNode* element) {}
int XSkinControl::CanTakeFocus() const
{
    return m_focusable;
}
void XSkinControl::OnKillFocus() {}

// ---- loading ----

int XSkinControl::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!element)
        return 0;
    const int line = element->GetLine(), column = element->GetColumn();
    CStringW value;
    if (element->GetAttribute(L"Name", value))
        m_name = value;
    else
        m_name = XSkinMakeDefaultName();

    XSkinIdTable& ids = m_root->GetIdTable();
    if (NonEmptyAttribute(element, L"ID", value)) {
        UINT number = 0;
        if (!ids.GetOrAssignId(value, number)) {
            ReportError(XSKIN_ERR_ID_NOT_FOUND, L"ID", value, line, column);
            return 0;
        }
        if (!ids.AddControl(number, this)) {
            ReportError(XSKIN_ERR_DUPLICATE_ID, L"ID", value, line, column);
            return 0;
        }
        m_id = number;
    }
    if (NonEmptyAttribute(element, L"Link", value) && !ids.GetOrAssignId(value, m_link)) {
        ReportError(XSKIN_ERR_ID_NOT_FOUND, L"Link", value, line, column);
        return 0;
    }
    if (NonEmptyAttribute(element, L"ResizeImageWithDPI", value))
        m_dpiImageResize = XSkinParseBool(value);
    struct CommandAttribute
    {
        const wchar_t* name;
        UINT* target;
    } commands[] = {{L"Command", &m_command}, {L"CommandR", &m_commandR}, {L"CommandM", &m_commandM}};
    for (const CommandAttribute& c : commands) {
        if (NonEmptyAttribute(element, c.name, value) && !ids.GetOrAssignId(value, *c.target)) {
            ReportError(XSKIN_ERR_ID_NOT_FOUND, c.name, value, line, column);
            return 0;
        }
    }

    bool hasText = false;
    for (const wchar_t* name : kTextAttributes)
        hasText = hasText || element->FindAttribute(name) != nullptr;
    if (hasText) {
        delete m_text;
        m_text = new XSkinText;
        if (!m_text->LoadFromXml(this, element))
            return 0;
        if (align && (align->widthFitText || align->heightFitText))
            FitToText(align);
    }

    CStringW width, color;
    const bool hasWidth = element->GetAttribute(L"BorderWidth", width);
    const bool hasColor = element->GetAttribute(L"BorderColor", color);
    if (hasWidth || hasColor) {
        m_borderWidth = hasWidth ? XSkinParseInt(width) : 1;
        m_borderColor = (hasColor ? XSkinParseColor(color) : 0) | 0xFF000000;
        if (element->GetAttribute(L"BorderRound", value))
            m_borderRound = XSkinParseInt(value);
    }
    if (element->GetAttribute(L"Enable", value))
        m_enabled = m_textEnabled = XSkinParseBool(value);
    if (element->GetAttribute(L"Debug", value))
        m_debug = XSkinParseBool(value);
    if (element->GetAttribute(L"Tooltip", value)) {
        m_tooltip = ResolveText(value);
        m_tooltip.Replace(L"\\n", L"\n");
    }
    if (element->GetAttribute(L"AutoHideTooltip", value))
        m_autoHideTooltip = XSkinParseBool(value);
    if (element->GetAttribute(L"Alpha", value))
        m_alpha = PlainInt(value);
    if (element->GetAttribute(L"Blur", value))
        m_blur = PlainInt(value);
    if (element->GetAttribute(L"Cursor", value))
        m_cursor = XSkinParseCursor(value);
    return 1;
}

// ---- operations ----

void XSkinControl::InvalidateSelf()
{
    if (m_root)
        m_root->InvalidateRect(m_rect);
}

void XSkinControl::SetVisible(int shown)
{
    if (!m_alignNode || shown == m_alignNode->info.show)
        return;
    if (!shown)
        InvalidateSelf();
    m_alignNode->info.show = shown;
    OnShow(shown);
    if (m_root)
        m_root->InvalidateAlign(this);
}

void XSkinControl::SetAlpha(int alpha)
{
    alpha = alpha <= 0 ? 0 : (alpha > 254 ? 255 : alpha);
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    m_contentHidden = 0;
    m_noDrawing = 0;
    EnsureBuffers();
    InvalidateSelf();
}

void XSkinControl::SetPosition(int left, int top, int width, int height)
{
    if (!m_alignNode)
        return;
    XAlignInfo& a = m_alignNode->info;
    if (a.left == left && a.top == top && a.width == width && a.height == height)
        return;
    a.left = left;
    a.top = top;
    a.width = width;
    a.height = height;
    InvalidateSelf();
    if (m_root)
        m_root->InvalidateAlign(this);
}

SIZE XSkinControl::GetOuterSize() const
{
    SIZE size = {0, 0};
    if (const XAlignInfo* a = GetAlignInfo()) {
        size.cx = a->width + a->margin.left + a->margin.right;
        size.cy = a->height + a->margin.top + a->margin.bottom;
    }
    return size;
}

bool XSkinControl::HasText() const
{
    return m_text && !m_text->GetText().IsEmpty();
}

CStringW XSkinControl::ResolveText(const wchar_t* value) const
{
    if (value && value[0] == L'$')
        return m_root ? m_root->ResolveName(value) : CStringW();
    return CStringW(value ? value : L"");
}

void XSkinControl::ReportError(int code, const wchar_t* str1, const wchar_t* str2, int line,
                               int column)
{
    if (m_root)
        m_root->SetError(code, str1, str2, line, column);
}

void XSkinControl::PostToHost(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (m_root && m_root->GetHostWindow())
        PostMessageW(m_root->GetHostWindow(), message, wParam, lParam);
}

void XSkinControl::RelayoutNow(XSkinControl* control)
{
    if (!m_root)
        return;
    m_root->InvalidateAlign(control);
    m_root->PaintNow();
}

XBitmap* XSkinControl::LoadStripImage(const wchar_t* value, const XXmlNode* element)
{
    XBitmap* image = m_root->GetResourceStore().LoadImageStrip(value, m_dpiImageResize);
    if (!image) {
        ReportError(XSKIN_ERR_FILE, L"Image", value, element->GetLine(), element->GetColumn());
        return nullptr;
    }
    if (image->width % 4 != 0) {
        ReportError(XSKIN_ERR_IMAGE_SIZE_4, L"Image", value, element->GetLine(),
                    element->GetColumn());
        return nullptr;
    }
    return image;
}

CStringW XSkinControl::GetText() const
{
    return m_text ? m_text->GetText() : CStringW();
}

int XSkinControl::SetText(const wchar_t* text)
{
    if (!m_text) {
        m_text = new XSkinText;
        if (!m_text->LoadFromXml(this, nullptr)) {
            delete m_text;
            m_text = nullptr;
            return 0;
        }
    }
    if (m_text->GetText() == (text ? text : L""))
        return 1;
    m_text->SetText(text ? text : L"");
    XAlignInfo* align = GetAlignInfo();
    if (align && (align->widthFitText || align->heightFitText)) {
        InvalidateSelf();
        FitToText(align);
        RelayoutNow(this);
    }
    Render();
    InvalidateSelf();
    return 1;
}

void XSkinControl::FitToText(XAlignInfo* align)
{
    if (!m_text || !align)
        return;
    const int extraWidth = align->textMargin.left + align->textMargin.right +
                           align->textPadding.left + align->textPadding.right;
    const int extraHeight = align->textMargin.top + align->textMargin.bottom +
                            align->textPadding.top + align->textPadding.bottom;
    if (align->widthFitText && align->heightFitText) {
        const SIZE size = m_text->GetTextSize();
        align->width = size.cx + extraWidth;
        align->height = size.cy + extraHeight;
    } else if (align->widthFitText) {
        align->width = m_text->GetTextSize().cx + extraWidth;
    } else if (align->heightFitText) {
        const int available = align->width - extraWidth;
        if (available > 0)
            align->height = m_text->GetHeightForWidth(available) + extraHeight;
    }
}
