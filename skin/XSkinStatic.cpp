#include "skin/XSkinStatic.h"

#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinValues.h"

#include <cwchar>

XSkinStatic::XSkinStatic()
{
    ResetStatic();
}

XSkinStatic::~XSkinStatic()
{
    m_image.Destroy();
    m_compose.Destroy();
    ResetStatic();
}

void XSkinStatic::ResetStatic()
{
    m_color = static_cast<COLORREF>(-1);
    m_current = nullptr;
    m_imageType = XSKIN_IMAGE_DEFAULT;
    m_selected = 0;
    for (XBitmap*& state : m_states)
        state = nullptr;
    m_ownContent = 0;
}

void XSkinStatic::Reset()
{
    ResetStatic();
    XSkinControl::Reset();
}

int XSkinStatic::SetRect(const RECT* rect)
{
    return SetRectAndRender(rect);
}

XBitmap* XSkinStatic::LoadStateImage(const wchar_t* value, const XXmlNode* element)
{
    XBitmap* image =
        m_root->GetResourceStore().LoadImageForType(m_imageType, value, m_dpiImageResize);
    if (!image) {
        ReportError(XSKIN_ERR_FILE, L"Image", value, element->GetLine(), element->GetColumn());
        return nullptr;
    }
    if (const int code = XSkinCheckImageSize(image, m_imageType)) {
        ReportError(code, L"Image", value, element->GetLine(), element->GetColumn());
        return nullptr;
    }
    return image;
}

bool XSkinStatic::SetStateImage(int index, const wchar_t* value, XAlignInfo* align,
                                const XXmlNode* element)
{
    XBitmap* image = LoadStateImage(value, element);
    if (!image)
        return false;
    m_states[index] = image;
    if (index == 0) {
        m_current = image;
        m_noDrawing = 0;
        if (align) {
            if (align->IsNotVerticalDock() && align->width == -1)
                align->width = image->width;
            if (align->IsNotHorizontalDock() && align->height == -1)
                align->height = image->height;
        }
    }
    return true;
}

int XSkinStatic::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    m_selected = 0;
    m_enabled = 0; // no mouse input unless "NcHitTest" (or a tooltip)
    m_noDrawing = 1;
    CStringW value;
    if (element->GetAttribute(L"Color", value)) {
        m_color = XSkinParseColor(value);
        m_noDrawing = 0;
    }
    if (element->GetAttribute(L"ImageType", value) && !XSkinParseImageType(value, m_imageType)) {
        ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", value, element->GetLine(),
                    element->GetColumn());
        return 0;
    }
    if (element->GetAttribute(L"Image", value) && !SetStateImage(0, value, align, element))
        return 0;
    static const wchar_t* const kMore[] = {L"Image2", L"Image3", L"Image4", L"Image5",
                                           L"Image6", L"Image7", L"Image8", L"Image9"};
    for (int i = 1; i < 9; i++) {
        if (element->GetAttribute(kMore[i - 1], value) &&
            !SetStateImage(i, value, align, element))
            return 0;
    }
    if (align) {
        const int size = MulDiv(30, g_nSkinDpi, 96);
        if (align->width == -1 && align->IsNotVerticalDock())
            align->width = size;
        if (align->height == -1 && align->IsNotHorizontalDock())
            align->height = size;
    }
    if (element->GetAttribute(L"NcHitTest", value)) {
        m_hitTest = XSkinParseNcHitTest(value);
        m_enabled = 1;
    }
    if (m_text || m_alpha != 255 || m_blur || m_borderWidth)
        m_noDrawing = 0;
    // only the text (if any) is drawn; a border alone still shows
    if (!m_current && m_color == static_cast<COLORREF>(-1) && !m_borderWidth)
        m_contentHidden = 1;
    return 1;
}

void XSkinStatic::KeepOwnContent()
{
    m_ownContent = 1;
    m_noDrawing = 0;
    m_contentHidden = 0;
    EnsureBuffers();
}

int XSkinStatic::Render()
{
    if (!m_image.bits || m_ownContent)
        return 1;
    const LONG color = static_cast<LONG>(m_color);
    if (color == -1)
        m_image.FillWithAlpha(0, 0);
    else
        m_image.FillWithAlpha(color < 0 ? GetSysColor(-color) : m_color, 255);
    if (m_current) {
        const RECT r = {0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
        XSkinDrawImage(m_imageType, &r, m_current, &m_image);
    }
    DrawBorder();
    return 1;
}

int XSkinStatic::SetState(int index)
{
    if (index < 0 || index > 8 || !m_states[index])
        return 0;
    m_selected = index;
    m_current = m_states[index];
    Render();
    InvalidateSelf();
    return 1;
}

// ---- splitter ----

XSkinSplitter::XSkinSplitter() : m_dragStart{0, 0}, m_startWidth(0), m_startHeight(0) {}

XSkinSplitter::~XSkinSplitter() {}

int XSkinSplitter::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinStatic::LoadFromXml(element, align))
        return 0;
    if (align) {
        if (align->type == XALIGN_TOP || align->type == XALIGN_BOTTOM)
            m_cursor = XSkinParseCursor(L"IDC_SIZENS");
        else if (align->type == XALIGN_LEFT || align->type == XALIGN_RIGHT)
            m_cursor = XSkinParseCursor(L"IDC_SIZEWE");
    }
    m_enabled = 1;
    return 1;
}

int XSkinSplitter::OnLButtonDown(int x, int y)
{
    ApplyCursor();
    GetCursorPos(&m_dragStart);
    if (m_root) {
        m_root->SetCapturedControl(this);
        if (m_root->GetHostWindow())
            SetCapture(m_root->GetHostWindow());
    }
    m_dragging = 1;
    if (const XAlignInfo* panel = m_parent ? m_parent->GetAlignInfo() : nullptr) {
        m_startWidth = panel->width;
        m_startHeight = panel->height;
    }
    return 1;
}

int XSkinSplitter::OnMouseMove(int x, int y)
{
    XSkinControl::OnMouseMove(x, y);
    if (!m_dragging)
        return 1;
    POINT cursor;
    GetCursorPos(&cursor);
    const int dx = m_dragStart.x - cursor.x;
    const int dy = m_dragStart.y - cursor.y;
    XAlignNode* panel = m_parent ? m_parent->GetAlignNode() : nullptr;
    if (!panel || !panel->parent)
        return 0;
    const RECT& outer = panel->parent->rect;
    const int W = outer.right - outer.left, H = outer.bottom - outer.top;
    switch (panel->info.type) {
    case XALIGN_LEFT:
        XAlignNode::ClampWidth(W, panel, m_startWidth - dx);
        break;
    case XALIGN_RIGHT:
        XAlignNode::ClampWidth(W, panel, m_startWidth + dx);
        break;
    case XALIGN_TOP:
        XAlignNode::ClampHeight(H, panel, m_startHeight - dy);
        break;
    case XALIGN_BOTTOM:
        XAlignNode::ClampHeight(H, panel, m_startHeight + dy);
        break;
    default:
        break;
    }
    RelayoutNow(m_parent);
    return 1;
}

int XSkinSplitter::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    if (m_dragging) {
        if (m_root)
            m_root->SetCapturedControl(nullptr);
        m_dragging = 0;
        ReleaseCapture();
    }
    return 1;
}
