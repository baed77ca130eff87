#include "skin/XSkinSelectionSlider.h"

#include "foundation/XWindowMessages.h"
#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

namespace {

int RectWidth(const RECT& r)
{
    return r.right - r.left;
}

POINT CentreOf(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

double Distance(POINT a, int x, int y)
{
    const double dx = static_cast<double>(a.x) - x, dy = static_cast<double>(a.y) - y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

XSkinSelectionSlider::XSkinSelectionSlider()
{
    ResetSelection();
}

XSkinSelectionSlider::~XSkinSelectionSlider()
{
    m_image.Destroy();
    m_compose.Destroy();
    ResetSelection();
}

void XSkinSelectionSlider::ResetSelection()
{
    m_noThumbAttributes = 1;
    m_leftThumb = m_rightThumb = nullptr;
    // the range of this moment: a later Min or Max does not move the selection
    m_selStart = m_min;
    m_selEnd = m_max;
    m_press = POINT{0, 0};
    m_leftLook = m_rightLook = 0;
    SetRectEmpty(&m_leftRect);
    SetRectEmpty(&m_rightRect);
    SetRectEmpty(&m_mainRect);
    m_draggedPart = 0;
    m_minSelection = 0;
    m_centerThumbTop = 1;
    m_edgeLeft = 2;
    m_edgeRight = 3;
}

void XSkinSelectionSlider::Reset()
{
    XSkinSlider::Reset();
    ResetSelection();
}

int XSkinSelectionSlider::SetRect(const RECT* rect)
{
    SetRectAndRender(rect);
    // the thumbs' rectangles of the first pass feed the geometry of the second
    if (!m_noDrawing && !IsRectEmpty(&m_rect))
        Render();
    return 1;
}

int XSkinSelectionSlider::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinSlider::LoadFromXml(element, align))
        return 0;
    const int line = element->GetLine(), column = element->GetColumn();
    CStringW value;
    XBitmap** sides[] = {&m_leftThumb, &m_rightThumb};
    const wchar_t* const names[] = {L"ThumbImageLeft", L"ThumbImageRight"};
    for (int i = 0; i < 2; i++) {
        if (!element->GetAttribute(names[i], value)) {
            ReportError(XSKIN_ERR_NO_THUMBIMAGE_LEFTRIGHT, L"", L"", line, column);
            return 0;
        }
        if (!(*sides[i] = LoadStripImage(value, element)))
            return 0;
    }
    if (element->GetAttribute(L"ThumbImage", value) && !(m_thumb = LoadStripImage(value, element)))
        return 0;
    if (element->GetAttribute(L"MinimumSelectionLength", value))
        m_minSelection = static_cast<int>(wcstol(value, nullptr, 10));
    if (element->GetAttribute(L"CenterThumbTop", value))
        m_centerThumbTop = XSkinParseBool(value);
    return 1;
}

// ---- geometry ----

XSkinSelectionSlider::PartPosition XSkinSelectionSlider::GetPartPosition(const XBitmap* thumb,
                                                                         int part,
                                                                         int value) const
{
    const int tw = thumb ? thumb->width / 4 : 0, th = thumb ? thumb->height : 0;
    const int W = Width(), H = Height(), R = m_max - m_min;
    RECT pad = {0, 0, 0, 0};
    if (const XAlignInfo* align = GetAlignInfo())
        pad = align->padding;
    PartPosition p = {0, 0, 0};
    if (!m_vertical) {
        const int wL = RectWidth(m_leftRect), wR = RectWidth(m_rightRect),
                  wM = RectWidth(m_mainRect);
        p.y = part == 0 ? pad.top + (H - pad.bottom - pad.top - th) / 2 : H - pad.top - th;
        const int span = W - tw - m_edgeLeft - m_edgeRight - wL / 2 - wR / 2;
        const int x = m_edgeLeft + (R == 0 ? tw / 2
                                           : static_cast<int>(static_cast<int64_t>(value - m_min) *
                                                              span / R));
        if (part == 1)
            p.x = x + wL - wM;
        else if (part == 2)
            p.x = x + wM;
        else
            p.x = m_draggedPart == 2 ? x + tw / 2 : x + tw / 2 + wL - wM;
        p.centre = p.x + tw / 2;
    } else {
        p.x = pad.left + (W - pad.right - pad.left - tw) / 2;
        // 64 bits: a large range must not overflow the product
        p.y = R == 0 ? th / 2
                     : static_cast<int>(static_cast<int64_t>(H - th) * (value - m_min) / R);
        p.centre = p.y + th / 2;
    }
    return p;
}

int XSkinSelectionSlider::HitTestPart(int x, int y) const
{
    const POINT pt = {x, y};
    if (!PtInRect(&m_leftRect, pt) && !PtInRect(&m_rightRect, pt) && !PtInRect(&m_mainRect, pt))
        return 0;
    const POINT cL = CentreOf(m_leftRect), cR = CentreOf(m_rightRect), cM = CentreOf(m_mainRect);
    const double dL = Distance(cL, x, y), dR = Distance(cR, x, y);
    const double dM = m_thumb ? Distance(cM, x, y) : static_cast<double>(INT_MAX);
    const int at = m_vertical ? y : x;
    const int mainAt = m_vertical ? cM.y : cM.x;
    const int leftAt = m_vertical ? cL.y : cL.x;
    if (dM < dL && dM < dR)
        return 3;
    if (dL == dM && mainAt < at)
        return PtInRect(&m_rightRect, pt) ? 2 : (m_centerThumbTop ? 3 : 1);
    if (dR == dM && mainAt > at)
        return PtInRect(&m_leftRect, pt) ? 1 : (m_centerThumbTop ? 3 : 2);
    if (dL == dR)
        return leftAt <= at ? 2 : 1;
    return dL < dR ? 1 : 2;
}

bool XSkinSelectionSlider::DragPart(const XBitmap* thumb, int part, int low, int high, int& value,
                                    int x, int y)
{
    if (m_max == m_min)
        return false;
    const int tw = thumb ? thumb->width / 4 : 0, th = thumb ? thumb->height : 0;
    const int R = m_max - m_min;
    const int old = value;
    int offset, span;
    if (!m_vertical) {
        const int wL = RectWidth(m_leftRect), wR = RectWidth(m_rightRect);
        const int xs = x - wL / 2;
        span = Width() - wR / 2 - wL / 2 - tw;
        offset = part == 0 ? std::max(0, xs - tw / 2) : (part == 1 ? std::max(0, xs)
                                                                   : std::max(0, xs - tw));
    } else {
        offset = std::max(0, y - th / 2);
        span = Height() - th;
    }
    if (span != 0) {
        const int v = m_min + static_cast<int>(static_cast<int64_t>(offset + (span / R) / 2) * R /
                                               span);
        value = v < low ? low : (v > high ? high : v);
    }
    ApplyStep(low, high, value);
    return value != old;
}

// ---- drawing ----

int XSkinSelectionSlider::Render()
{
    if (!m_image.bits)
        return 1;
    const PartPosition left = GetPartPosition(m_leftThumb, 1, m_selStart);
    const PartPosition right = GetPartPosition(m_rightThumb, 2, m_selEnd);
    DrawTrack();
    if (m_enabled) {
        if (m_vertical)
            DrawFill(m_fill, 0, left.centre, right.centre - left.centre);
        else
            DrawFill(m_fill, left.centre, 0, right.centre - left.centre);
    }
    struct Side
    {
        const XBitmap* strip;
        int look;
        PartPosition at;
        RECT* rect;
    } sides[] = {{m_leftThumb, m_leftLook, left, &m_leftRect},
                 {m_rightThumb, m_rightLook, right, &m_rightRect}};
    for (const Side& s : sides) {
        const int w = s.strip ? s.strip->width / 4 : 0, h = s.strip ? s.strip->height : 0;
        DrawThumbFrame(s.strip, s.look, s.at.x, s.at.y, w, h, XSKIN_IMAGE_DEFAULT);
        *s.rect = RECT{s.at.x, s.at.y, s.at.x + w, s.at.y + h};
    }
    if (m_thumb) {
        const PartPosition main = GetPartPosition(m_thumb, 0, m_pos);
        const int w = m_thumb->width / 4, h = m_thumb->height;
        DrawThumbFrame(m_thumb, m_look, main.x, main.y, w, h, XSKIN_IMAGE_DEFAULT);
        m_mainRect = RECT{main.x, main.y, main.x + w, main.y + h};
    }
    return 1;
}

// ---- input ----

int XSkinSelectionSlider::OnMouseMove(int x, int y)
{
    if (!m_enabled)
        return 0;
    XSkinControl::OnMouseMove(x, y);
    const int oldLeft = m_leftLook, oldRight = m_rightLook, oldMain = m_look;
    DragPart(m_thumb, 0, m_min, m_max, m_valueUnderCursor, x, y);
    bool changed = false;
    const bool moved = x != m_press.x || y != m_press.y;
    if (m_dragging) {
        if (m_leftLook == 2 && moved)
            changed = DragPart(m_leftThumb, 1, m_min, m_selEnd - m_minSelection, m_selStart, x, y);
        if (m_rightLook == 2 && moved)
            changed = DragPart(m_rightThumb, 2, m_selStart + m_minSelection, m_max, m_selEnd, x, y);
        if (m_look == 2)
            changed = DragPart(m_thumb, 0, m_min, m_max, m_pos, x, y);
    } else {
        const int part = HitTestPart(x, y);
        m_leftLook = part == 1 ? 1 : 0;
        m_rightLook = part == 2 ? 1 : 0;
        m_look = part == 3 ? 1 : 0;
    }
    if (!changed && oldLeft == m_leftLook && oldRight == m_rightLook && oldMain == m_look)
        return 1;
    Render();
    InvalidateSelf();
    if (changed)
        PostToHost(WM_XSKINNOTIFY_SLIDER_CHANGING, m_id, m_draggedPart);
    return 1;
}

int XSkinSelectionSlider::OnLButtonDown(int x, int y)
{
    ApplyCursor();
    BeginDrag();
    if (!m_enabled)
        return 0;
    switch (HitTestPart(x, y)) {
    case 1:
        if (m_leftLook == 2)
            return 0;
        m_leftLook = 2;
        m_draggedPart = 1;
        m_press = POINT{x, y};
        return 1;
    case 2:
        if (m_rightLook == 2)
            return 0;
        m_rightLook = 2;
        m_draggedPart = 2;
        m_press = POINT{x, y};
        return 1;
    default:
        if (m_look == 2)
            return 0;
        m_look = 2;
        m_draggedPart = 0;
        DragPart(m_thumb, 0, m_min, m_max, m_pos, x, y);
        Render();
        InvalidateSelf();
        return 1;
    }
}

int XSkinSelectionSlider::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    const int wasDragging = EndDrag();
    if (!m_enabled)
        return 0;
    bool changed = false;
    for (int* look : {&m_leftLook, &m_rightLook, &m_look}) {
        if (*look == 2) {
            *look = 1;
            changed = true;
        }
    }
    if (!changed)
        return 0;
    Render();
    InvalidateSelf();
    if (wasDragging)
        PostToHost(WM_XSKINNOTIFY_SLIDER_CHANGED, m_id, m_draggedPart);
    return 1;
}

void XSkinSelectionSlider::OnMouseLeave()
{
    XSkinControl::OnMouseLeave();
    if (!m_enabled || (m_leftLook == 0 && m_rightLook == 0 && m_look == 0))
        return;
    m_leftLook = m_rightLook = m_look = 0;
    Render();
    InvalidateSelf();
}

int XSkinSelectionSlider::Enable(int enabled)
{
    enabled = enabled ? 1 : 0;
    if (enabled == m_enabled)
        return 1;
    XSkinSlider::Enable(enabled);
    m_leftLook = m_rightLook = enabled ? 0 : 3;
    Render();
    InvalidateSelf();
    return 1;
}
