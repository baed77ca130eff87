#include "skin/XSkinRegion.h"

#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinRoot.h"

XSkinRegion::XSkinRegion() : m_region(nullptr)
{
    ResetRegion();
}

XSkinRegion::~XSkinRegion()
{
    ResetRegion();
}

void XSkinRegion::ResetRegion()
{
    if (m_region)
        DeleteObject(m_region);
    m_region = nullptr;
    m_lastLeft = m_lastTop = 0;
    m_rectangleMode = 0;
}

void XSkinRegion::Reset()
{
    ResetRegion();
    XSkinControl::Reset();
}

int XSkinRegion::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!element)
        return 0;
    m_noDrawing = 1;
    CStringW value;
    if (element->GetAttribute(L"Image", value)) {
        const XBitmap* image = m_root->GetResourceStore().LoadImagePlain(0, value, m_dpiImageResize);
        if (!image) {
            ReportError(XSKIN_ERR_FILE, L"Image", value, element->GetLine(), element->GetColumn());
            return 0;
        }
        m_region = XSkinImageToRegion(image);
        if (align) {
            align->width = image->width;
            align->height = image->height;
        }
    } else {
        m_rectangleMode = 1;
    }
    // the root builds the window region anew on every layout pass: every region control
    // cuts its hole again, also where its rectangle did not change
    if (align)
        align->alwaysPlace = 1;
    m_lastLeft = m_lastTop = 0;
    return XSkinControl::LoadFromXml(element, align);
}

int XSkinRegion::SetRect(const RECT* rect)
{
    XSkinControl::SetRect(rect);
    if (!rect)
        return 1;
    if (m_rectangleMode) {
        if (m_region)
            DeleteObject(m_region);
        m_region = CreateRectRgnIndirect(rect);
    } else if (m_region && (rect->left != m_lastLeft || rect->top != m_lastTop)) {
        OffsetRgn(m_region, rect->left - m_lastLeft, rect->top - m_lastTop);
        m_lastLeft = rect->left;
        m_lastTop = rect->top;
    }
    // a hidden region control (placed empty) cuts nothing
    if (m_region && m_root && !IsRectEmpty(rect))
        m_root->CombineWindowRegion(m_region);
    return 1;
}
