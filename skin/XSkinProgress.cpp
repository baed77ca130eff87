#include "skin/XSkinProgress.h"

#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <cwchar>

XSkinProgress::XSkinProgress()
{
    ResetProgress();
}

XSkinProgress::~XSkinProgress()
{
    m_image.Destroy();
    m_compose.Destroy();
    ResetProgress();
}

void XSkinProgress::ResetProgress()
{
    m_back = m_front = nullptr;
    m_scratch.Destroy();
    m_imageType = XSKIN_IMAGE_DEFAULT;
    m_min = m_max = m_pos = 0;
}

void XSkinProgress::Reset()
{
    ResetProgress();
    XSkinControl::Reset();
}

int XSkinProgress::SetRect(const RECT* rect)
{
    return SetRectAndRender(rect);
}

XBitmap* XSkinProgress::LoadImage(const wchar_t* value, const XXmlNode* element)
{
    XBitmap* image = m_root->GetResourceStore().LoadImagePlain(0, value, m_dpiImageResize);
    if (!image)
        ReportError(XSKIN_ERR_FILE, L"Image", value, element->GetLine(), element->GetColumn());
    return image;
}

int XSkinProgress::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    CStringW value;
    if (element->GetAttribute(L"BackImage", value) && !(m_back = LoadImage(value, element)))
        return 0;
    if (element->GetAttribute(L"FrontImage", value) && !(m_front = LoadImage(value, element)))
        return 0;
    if (element->GetAttribute(L"ImageType", value) && !XSkinParseImageType(value, m_imageType)) {
        ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", value, element->GetLine(),
                    element->GetColumn());
        return 0;
    }
    if (align) {
        if (align->width == -1 && align->IsNotVerticalDock())
            align->width = std::max(m_back ? m_back->width : 0, m_front ? m_front->width : 0);
        if (align->height == -1 && align->IsNotHorizontalDock())
            align->height = std::max(m_back ? m_back->height : 0, m_front ? m_front->height : 0);
    }
    if (element->GetAttribute(L"Min", value))
        m_min = static_cast<int>(wcstol(value, nullptr, 10));
    if (element->GetAttribute(L"Max", value))
        m_max = static_cast<int>(wcstol(value, nullptr, 10));
    if (element->GetAttribute(L"Pos", value))
        m_pos = static_cast<int>(wcstol(value, nullptr, 10));
    return 1;
}

int XSkinProgress::Render()
{
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    const RECT whole = {0, 0, w, h};
    if (m_image.bits) {
        m_image.FillWithAlpha(0, 0);
        if (m_back)
            XSkinDrawImage(m_imageType, &whole, m_back, &m_image);
    }
    if (!m_front || w <= 0 || h <= 0)
        return 1;
    if (m_scratch.width != w || m_scratch.height != h)
        m_scratch.Recreate(w, h, 32);
    if (!m_scratch.bits)
        return 1;
    m_scratch.FillWithAlpha(0, 0);
    XSkinDrawImage(m_imageType, &whole, m_front, &m_scratch);
    int filled = m_max == m_min ? 0 : MulDiv(m_pos - m_min, w, m_max - m_min);
    filled = std::min(filled, w);
    if (filled > 0 && m_image.bits)
        m_image.Blit(m_scratch, 0, 0, 0, 0, filled, h, false);
    return 1;
}
