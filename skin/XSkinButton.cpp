#include "skin/XSkinButton.h"

#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinRoot.h"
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

// The image types a button draws.
bool ParseButtonImageType(const wchar_t* value, int& type)
{
    static const struct
    {
        const wchar_t* name;
        int type;
    } kTypes[] = {{L"default", XSKIN_IMAGE_DEFAULT},
                  {L"fillframe", XSKIN_IMAGE_FILLFRAME},
                  {L"hframe", XSKIN_IMAGE_HFRAME},
                  {L"vframe", XSKIN_IMAGE_VFRAME},
                  {L"left_center", XSKIN_IMAGE_LEFT_CENTER}};
    for (const auto& t : kTypes) {
        if (wcscmp(value, t.name) == 0) {
            type = t.type;
            return true;
        }
    }
    return false;
}

} // namespace

XSkinButton::XSkinButton()
{
    ResetButton();
}

XSkinButton::~XSkinButton()
{
    m_image.Destroy();
    m_compose.Destroy();
    ResetButton();
}

void XSkinButton::ResetButton()
{
    m_current = nullptr;
    for (XBitmap*& state : m_states)
        state = nullptr;
    m_selected = 0;
    m_imageType = XSKIN_IMAGE_DEFAULT;
    m_frameIndex = 0;
    m_frameWidth = m_frameHeight = 0;
    m_pressed = 0;
    m_sizesDiffer = 0;
    m_menuButton = 0;
    m_menuOpen = 0;
    m_useAlphaRegion = 0;
}

void XSkinButton::Reset()
{
    ResetButton();
    XSkinControl::Reset();
}

int XSkinButton::SetRect(const RECT* rect)
{
    return SetRectAndRender(rect);
}

void XSkinButton::UseFirstStrip(XBitmap* image, XAlignInfo* align)
{
    m_states[0] = image;
    m_current = image;
    m_frameWidth = image->width / 4;
    m_frameHeight = image->height;
    m_selected = 0;
    if (align) {
        if (align->IsNotVerticalDock() && align->width == -1)
            align->width = m_frameWidth;
        if (align->IsNotHorizontalDock() && align->height == -1)
            align->height = m_frameHeight;
    }
}

int XSkinButton::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    CStringW value;
    if (element->GetAttribute(L"ImageType", value) && !ParseButtonImageType(value, m_imageType)) {
        ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", value, element->GetLine(),
                    element->GetColumn());
        return 0;
    }
    if (element->GetAttribute(L"Image", value)) {
        XBitmap* image = LoadStripImage(value, element);
        if (!image)
            return 0;
        UseFirstStrip(image, align);
    }
    const wchar_t* const more[] = {L"Image2", L"Image3", L"Image4"};
    for (int i = 0; i < 3; i++) {
        if (element->GetAttribute(more[i], value)) {
            m_states[i + 1] = LoadStripImage(value, element);
            if (!m_states[i + 1])
                return 0;
        }
    }
    if (m_states[0]) {
        for (int i = 1; i < 4 && !m_sizesDiffer; i++) {
            if (m_states[i] && (m_states[i]->width != m_states[0]->width ||
                                m_states[i]->height != m_states[0]->height))
                m_sizesDiffer = 1;
        }
    }
    if (element->GetAttribute(L"MenuButton", value))
        m_menuButton = XSkinParseBool(value);
    if (element->GetAttribute(L"UseAlphaRegion", value))
        m_useAlphaRegion = XSkinParseBool(value);
    return 1;
}

// ---- drawing ----

int XSkinButton::GetFrame() const
{
    if (!m_enabled)
        return 3;
    return m_pressed ? 2 : m_frameIndex;
}

int XSkinButton::DrawFrame(const RECT& dest)
{
    if (!m_image.bits)
        return 1;
    m_image.FillWithAlpha(0, 0);
    if (m_current && m_frameWidth > 0) {
        const int f = GetFrame();
        const RECT frame = {f * m_frameWidth, 0, (f + 1) * m_frameWidth, m_frameHeight};
        const int w = Width(dest), h = Height(dest);
        switch (m_imageType) {
        case XSKIN_IMAGE_HFRAME:
            XSkinDrawHFrame(m_current, &m_image, &frame, &dest, false);
            break;
        case XSKIN_IMAGE_VFRAME:
            XSkinDrawVFrame(m_current, &m_image, &frame, &dest, false);
            break;
        case XSKIN_IMAGE_FILLFRAME:
            if (h == m_frameHeight)
                XSkinDrawHFrame(m_current, &m_image, &frame, &dest, false);
            else
                XSkinDrawFrame(m_current, &m_image, &frame, &dest, true, false);
            break;
        case XSKIN_IMAGE_LEFT_CENTER: {
            const int y = dest.top + (h - m_frameHeight) / 2;
            const int top = std::max<int>(y, dest.top);
            const int bottom = std::min<int>(y + m_frameHeight, dest.bottom);
            if (bottom > top)
                m_image.Blit(*m_current, dest.left, top, frame.left, top - y,
                             std::min(w, m_frameWidth), bottom - top, false);
            break;
        }
        default:
            if (w > 0 && h > 0)
                m_image.Blit(*m_current, dest.left, dest.top, frame.left, 0,
                             std::min(w, m_frameWidth), std::min(h, m_frameHeight), false);
            break;
        }
    }
    DrawBorder();
    return 1;
}

int XSkinButton::Render()
{
    return DrawFrame(RECT{0, 0, Width(m_rect), Height(m_rect)});
}

// ---- hover and press ----

int XSkinButton::OnMouseMove(int x, int y)
{
    XSkinControl::OnMouseMove(x, y);
    if (!m_enabled)
        return 0;
    const int old = Look();
    m_frameIndex = 1;
    m_hover = 1;
    if (old == Look())
        return 0;
    Render();
    InvalidateSelf();
    HoverLinkPartner(x, y);
    return 1;
}

int XSkinButton::OnLButtonDown(int x, int y)
{
    ApplyCursor();
    if (!m_enabled)
        return 0;
    const int old = Look();
    m_pressed = 1;
    m_frameIndex = 2;
    m_hover = 1;
    if (old != 2) {
        Render();
        InvalidateSelf();
        HoverLinkPartner(x, y);
    }
    return 1;
}

int XSkinButton::OnRButtonDown(int x, int y)
{
    ApplyCursor();
    if (!m_enabled || !m_commandR)
        return 0;
    return OnLButtonDown(x, y);
}

int XSkinButton::OnMButtonDown(int x, int y)
{
    ApplyCursor();
    if (!m_enabled || !m_commandM)
        return 0;
    return OnLButtonDown(x, y);
}

int XSkinButton::SetHovered()
{
    if (!m_enabled)
        return 0;
    const int old = Look();
    m_pressed = 0;
    m_frameIndex = 1;
    m_hover = 1;
    if (old == 1)
        return 0;
    Render();
    InvalidateSelf();
    if (m_root)
        m_root->AddHoverControl(this);
    return 1;
}

int XSkinButton::ReleaseAndFire(UINT& out, int kind)
{
    out = 0;
    const int old = GetFrame();
    if (!SetHovered())
        return 0;
    if (old != 2)
        return 1;
    UINT command;
    if (kind == 0)
        command = m_command ? m_command : m_id;
    else if (kind == 2)
        command = m_commandR;
    else
        command = m_commandM;
    if (!command)
        return 1;
    out = command;
    FireCommand(command);
    return 1;
}

int XSkinButton::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    UINT command;
    return ReleaseAndFire(command, 0);
}

int XSkinButton::OnRButtonUp(int x, int y)
{
    ApplyCursor();
    UINT command;
    return ReleaseAndFire(command, 2);
}

int XSkinButton::OnMButtonUp(int x, int y)
{
    ApplyCursor();
    UINT command;
    return ReleaseAndFire(command, 1);
}

void XSkinButton::OnMouseLeave()
{
    XSkinControl::OnMouseLeave();
    if (!m_enabled || m_linkDriven || (m_menuButton && m_menuOpen))
        return;
    const int old = Look();
    m_pressed = 0;
    m_frameIndex = 0;
    m_hover = 0;
    if (old == 0)
        return;
    Render();
    InvalidateSelf();
    if (XSkinButton* partner = GetLinkPartner()) {
        partner->m_linkDriven = 0;
        partner->OnMouseLeave();
    }
}

void XSkinButton::FireCommand(UINT command)
{
    if (m_menuButton) {
        // the host opens its menu under the button before this returns
        m_menuOpen = 1;
        if (m_root && m_root->GetHostWindow())
            SendMessageW(m_root->GetHostWindow(), WM_COMMAND, command, 0);
        m_menuOpen = 0;
        OnMouseLeave();
    } else if (m_root) {
        m_root->QueueCommand(command);
    }
}

XSkinButton* XSkinButton::GetLinkPartner() const
{
    if (!m_link || !m_root)
        return nullptr;
    XSkinButton* partner = dynamic_cast<XSkinButton*>(m_root->GetControl(m_link));
    return partner != this ? partner : nullptr;
}

void XSkinButton::HoverLinkPartner(int x, int y)
{
    if (m_linkDriven)
        return;
    XSkinButton* partner = GetLinkPartner();
    if (partner && partner->m_enabled) {
        partner->m_linkDriven = 1;
        partner->OnMouseMove(x, y);
    }
}

// ---- states ----

int XSkinButton::SetState(int index)
{
    if (index < 0 || index > 3 || !m_states[index])
        return 0;
    if (index == m_selected)
        return 1;
    m_selected = index;
    m_current = m_states[index];
    if (m_sizesDiffer) {
        m_frameWidth = m_current->width / 4;
        m_frameHeight = m_current->height;
        if (XAlignInfo* align = GetAlignInfo()) {
            XAlignInfo copy = *align;
            if (!copy.widthPercent &&
                (copy.width != m_frameWidth || copy.height != m_frameHeight)) {
                if (copy.IsNotVerticalDock())
                    copy.width = m_frameWidth;
                if (copy.IsNotHorizontalDock())
                    copy.height = m_frameHeight;
                *align = copy;
            }
        }
    }
    Render();
    InvalidateSelf();
    return 1;
}

int XSkinButton::Enable(int enabled)
{
    enabled = enabled ? 1 : 0;
    if (enabled == m_enabled)
        return 1;
    m_enabled = m_textEnabled = enabled;
    m_hover = 0;
    m_frameIndex = enabled ? 0 : 3;
    Render();
    InvalidateSelf();
    return 1;
}

int XSkinButton::HitTest(int x, int y) const
{
    if (!XSkinControl::HitTest(x, y))
        return 0;
    if (!m_useAlphaRegion || !m_current)
        return 1;
    const int rx = x - m_rect.left, ry = y - m_rect.top;
    if (rx >= m_current->width / 4 || ry >= m_current->height)
        return 0;
    return (m_current->GetPixelWithAlpha(rx, ry) >> 24) != 0 ? 1 : 0;
}
