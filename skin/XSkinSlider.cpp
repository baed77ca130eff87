#include "skin/XSkinSlider.h"

#include "foundation/XWindowMessages.h"
#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <cwchar>

namespace {

int PlainInt(const wchar_t* value)
{
    return static_cast<int>(wcstol(value, nullptr, 10));
}

} // namespace

XSkinSlider::XSkinSlider()
{
    ResetSlider();
}

XSkinSlider::~XSkinSlider()
{
    m_image.Destroy();
    m_compose.Destroy();
    ResetSlider();
}

void XSkinSlider::ResetSlider()
{
    m_look = 0;
    m_step = 1;
    m_valueUnderCursor = 0;
    m_pos = 0;
    m_thumb = nullptr;
    m_thumbType = XSKIN_IMAGE_DEFAULT;
    m_pageSize = 0;
    m_edgeLeft = m_edgeRight = 0;
    m_track = m_fill = nullptr;
    m_imageType = XSKIN_IMAGE_DEFAULT;
    m_scratch.Destroy();
    m_vertical = 0;
    m_min = 0;
    m_max = 10;
    m_noThumbAttributes = 0;
    m_thumbHidden = 0;
    m_notifier = nullptr;
}

void XSkinSlider::Reset()
{
    ResetSlider();
    XSkinControl::Reset();
}

int XSkinSlider::SetRect(const RECT* rect)
{
    return SetRectAndRender(rect);
}

int XSkinSlider::ClampPos(int value) const
{
    const int low = std::max(value, m_min);
    return low >= m_max ? m_max : low;
}

int XSkinSlider::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    m_noDrawing = 0;
    m_enabled = 1;
    const int line = element->GetLine(), column = element->GetColumn();
    CStringW value;
    if (!m_noThumbAttributes) {
        if (element->GetAttribute(L"ThumbImage", value) && !(m_thumb = LoadStripImage(value, element)))
            return 0;
        if (element->GetAttribute(L"ThumbImageType", value) &&
            !XSkinParseImageType(value, m_thumbType)) {
            ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"ThumbImageType", value, line, column);
            return 0;
        }
        if (element->GetAttribute(L"PageSize", value))
            m_pageSize = PlainInt(value);
    }
    if (element->GetAttribute(L"ImageType", value) && !XSkinParseImageType(value, m_imageType)) {
        ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", value, line, column);
        return 0;
    }
    XSkinResourceStore& store = m_root->GetResourceStore();
    if (element->GetAttribute(L"Image", value)) {
        m_track = store.LoadImageForType(m_imageType, value, m_dpiImageResize);
        if (!m_track) {
            ReportError(XSKIN_ERR_FILE, L"Image", value, line, column);
            return 0;
        }
        if (const int code = XSkinCheckImageSize(m_track, m_imageType)) {
            ReportError(code, L"Image", value, line, column);
            return 0;
        }
        if (align) {
            if (align->width == -1 && align->IsNotVerticalDock())
                align->width = m_track->width;
            if (align->height == -1 && align->IsNotHorizontalDock())
                align->height = m_track->height;
        }
    }
    if (element->GetAttribute(L"ImageFill", value)) {
        m_fill = store.LoadImageForType(m_imageType, value, m_dpiImageResize);
        if (!m_fill) {
            ReportError(XSKIN_ERR_FILE, L"Image", value, line, column);
            return 0;
        }
        if (const int code = XSkinCheckImageSize(m_fill, m_imageType)) {
            ReportError(code, L"Image", value, line, column);
            return 0;
        }
    }
    if (element->GetAttribute(L"Direction", value)) {
        if (value == L"vertical") {
            m_vertical = 1;
        } else if (value == L"horizontal") {
            m_vertical = 0;
        } else {
            ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"Direction", value, line, column);
            return 0;
        }
    }
    if (element->GetAttribute(L"Min", value))
        m_min = PlainInt(value);
    if (element->GetAttribute(L"Max", value))
        m_max = PlainInt(value);
    m_pos = ClampPos(m_pos);
    if (element->GetAttribute(L"EdgeLeft", value))
        m_edgeLeft = PlainInt(value);
    if (element->GetAttribute(L"EdgeRight", value))
        m_edgeRight = PlainInt(value);
    return 1;
}

// ---- geometry ----

XSkinSlider::ThumbGeometry XSkinSlider::GetThumbGeometry(const XBitmap* thumb, int value) const
{
    const int W = Width(), H = Height(), R = m_max - m_min;
    ThumbGeometry g = {thumb ? thumb->width / 4 : 0, thumb ? thumb->height : 0, 0, 0, 0};
    if (m_pageSize != 0) {
        int& size = m_vertical ? g.height : g.width;
        const int track = m_vertical ? H : W;
        size = R == 0 ? track : std::max(size, std::min(track, MulDiv(track, m_pageSize, m_pageSize + R)));
    }
    if (!m_vertical) {
        g.y = (H - g.height) / 2;
        g.x = R == 0 ? g.width / 2
                     : static_cast<int>(static_cast<int64_t>(value - m_min) * (W - g.width) / R);
        g.centre = g.x + g.width / 2;
    } else {
        g.x = (W - g.width) / 2;
        g.y = R == 0 ? g.height / 2
                     : static_cast<int>(static_cast<int64_t>(value - m_min) * (H - g.height) / R);
        g.centre = g.y + g.height / 2;
    }
    return g;
}

void XSkinSlider::ApplyStep(int low, int high, int& value) const
{
    if (m_step <= 1)
        return;
    value = m_step * ((m_step / 2 + value) / m_step);
    value = value < low ? low : (value > high ? high : value);
}

bool XSkinSlider::PosFromPoint(const XBitmap* thumb, int low, int high, int& value, int x, int y)
{
    const ThumbGeometry g = GetThumbGeometry(thumb, value);
    const int R = m_max - m_min;
    if (R == 0)
        return false;
    const int old = value;
    const int thumbSize = m_vertical ? g.height : g.width;
    const int L = (m_vertical ? Height() : Width()) - thumbSize;
    if (L != 0) {
        const int offset = std::max(0, (m_vertical ? y : x) - thumbSize / 2);
        const int halfStep = (L / R) / 2;
        const int v =
            m_min + static_cast<int>(static_cast<int64_t>(offset + halfStep) * R / L);
        value = v < low ? low : (v > high ? high : v);
    }
    ApplyStep(low, high, value);
    return value != old;
}

int XSkinSlider::GetPosFromPoint(int x, int y)
{
    int v = -1;
    PosFromPoint(m_thumb, m_min, m_max, v, x, y);
    return v;
}

// ---- drawing ----

void XSkinSlider::DrawTrack()
{
    m_image.FillWithAlpha(0, 0);
    const RECT whole = {0, 0, Width(), Height()};
    if (m_track)
        XSkinDrawImage(m_imageType, &whole, m_track, &m_image);
}

void XSkinSlider::DrawFill(const XBitmap* fill, int startX, int startY, int length)
{
    const int w = Width(), h = Height();
    if (!fill || w <= 0 || h <= 0 || length <= 0)
        return;
    if (m_scratch.width != w || m_scratch.height != h)
        m_scratch.Recreate(w, h, 32);
    if (!m_scratch.bits)
        return;
    m_scratch.FillWithAlpha(0, 0);
    const RECT whole = {0, 0, w, h};
    XSkinDrawImage(m_imageType, &whole, fill, &m_scratch);
    if (m_vertical)
        m_image.Blit(m_scratch, 0, startY, 0, startY, w, length, false);
    else
        m_image.Blit(m_scratch, startX, 0, startX, 0, length, h, false);
}

void XSkinSlider::DrawThumbFrame(const XBitmap* strip, int look, int x, int y, int w, int h,
                                 int type)
{
    if (!strip || w <= 0 || h <= 0)
        return;
    const int fw = strip->width / 4;
    const RECT frame = {look * fw, 0, (look + 1) * fw, strip->height};
    const RECT dest = {x, y, x + w, y + h};
    switch (type) {
    case XSKIN_IMAGE_DEFAULT:
        m_image.Blit(*strip, x, y, frame.left, 0, std::min(w, fw), std::min<int>(h, strip->height),
                     true);
        break;
    case XSKIN_IMAGE_HFRAME:
        XSkinDrawHFrame(strip, &m_image, &frame, &dest, true);
        break;
    case XSKIN_IMAGE_VFRAME:
        XSkinDrawVFrame(strip, &m_image, &frame, &dest, true);
        break;
    case XSKIN_IMAGE_FILLFRAME:
        if (h == strip->height)
            XSkinDrawHFrame(strip, &m_image, &frame, &dest, true);
        else
            XSkinDrawFrame(strip, &m_image, &frame, &dest, true, true);
        break;
    default:
        break; // other types draw no thumb
    }
}

int XSkinSlider::RenderHook()
{
    return 1;
}

int XSkinSlider::Render()
{
    if (!m_image.bits)
        return 1;
    const ThumbGeometry g = GetThumbGeometry(m_thumb, m_pos);
    DrawTrack();
    DrawFill(m_fill, 0, 0, g.centre);
    RenderHook();
    if (m_thumb && !m_thumbHidden && m_min < m_max)
        DrawThumbFrame(m_thumb, m_look, g.x, g.y, g.width, g.height, m_thumbType);
    return 1;
}

// ---- input ----

void XSkinSlider::NotifyChanging()
{
    PostToHost(WM_XSKINNOTIFY_SLIDER_CHANGING, m_id, 0);
    if (m_notifier)
        m_notifier->OnSliderChanging(m_id);
}

int XSkinSlider::OnMouseMove(int x, int y)
{
    if (!m_enabled)
        return 0;
    XSkinControl::OnMouseMove(x, y);
    bool changed = false;
    if (m_dragging) {
        changed = PosFromPoint(m_thumb, m_min, m_max, m_pos, x, y);
        if (!changed)
            return 1;
    } else {
        if (m_look == 1)
            return 1;
        m_look = 1;
    }
    Render();
    InvalidateSelf();
    if (changed)
        NotifyChanging();
    return 1;
}

int XSkinSlider::OnLButtonDown(int x, int y)
{
    ApplyCursor();
    BeginDrag();
    if (!m_enabled || m_look == 2)
        return 0;
    m_look = 2;
    const bool changed = PosFromPoint(m_thumb, m_min, m_max, m_pos, x, y);
    Render();
    InvalidateSelf();
    if (changed)
        NotifyChanging();
    return 1;
}

int XSkinSlider::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    const int wasDragging = EndDrag();
    if (!m_enabled || m_look == 1)
        return 0;
    m_look = 1;
    Render();
    InvalidateSelf();
    if (wasDragging)
        PostToHost(WM_XSKINNOTIFY_SLIDER_CHANGED, m_id, 0);
    return 1;
}

void XSkinSlider::OnMouseLeave()
{
    XSkinControl::OnMouseLeave();
    if (!m_enabled || m_look == 0)
        return;
    m_look = 0;
    Render();
    InvalidateSelf();
}

int XSkinSlider::Enable(int enabled)
{
    enabled = enabled ? 1 : 0;
    if (enabled == m_enabled)
        return 1;
    m_enabled = enabled;
    m_look = enabled ? 0 : 3;
    Render();
    InvalidateSelf();
    return 1;
}

// ---- programmatic changes ----

void XSkinSlider::SetRange(int min, int max)
{
    if (min == m_min && max == m_max)
        return;
    m_min = min;
    m_max = std::max(max, min);
    const int old = m_pos;
    m_pos = ClampPos(m_pos);
    if (m_image.bits) {
        Render();
        InvalidateSelf();
        if (m_pos != old)
            NotifyChanging();
    }
}

void XSkinSlider::SetRangeAndPos(int min, int max, int pageSize)
{
    if (m_thumbType != XSKIN_IMAGE_DEFAULT)
        m_pageSize = pageSize;
    SetRange(min, max);
}

int XSkinSlider::SetPos(int value)
{
    if (value == m_pos || m_look == 2)
        return m_pos;
    m_pos = ClampPos(value);
    Render();
    InvalidateSelf();
    return m_pos;
}
