#include "skin/XSkinCheckBox.h"

#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinValues.h"

#include <cwchar>

XSkinCheckBox::XSkinCheckBox() : m_imageAlign(0) {}

XSkinCheckBox::~XSkinCheckBox()
{
    if (m_root && !m_radioGroup.IsEmpty())
        m_root->GetRadioGroups().Remove(m_radioGroup, this);
}

void XSkinCheckBox::Reset()
{
    m_radioGroup.Empty();
    m_imageAlign = 0;
    XSkinButton::Reset();
}

int XSkinCheckBox::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!element)
        return 0;
    const int line = element->GetLine(), column = element->GetColumn();
    CStringW value;
    if (element->GetAttribute(L"ImageType", value)) {
        if (value == L"default")
            m_imageType = XSKIN_IMAGE_DEFAULT;
        else if (value == L"fillframe")
            m_imageType = XSKIN_IMAGE_FILLFRAME;
        else if (value == L"hframe")
            m_imageType = XSKIN_IMAGE_HFRAME;
        else {
            ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", value, line, column);
            return 0;
        }
    }
    if (element->GetAttribute(L"ImageAlign", value)) {
        if (value == L"leftcenter")
            m_imageAlign = 1;
        else if (value == L"lefttop")
            m_imageAlign = 2;
    }
    CStringW off, on;
    if (!element->GetAttribute(L"ImageOff", off)) {
        ReportError(XSKIN_ERR_NO_IMAGEOFF, L"ImageOff", L"", line, column);
        return 0;
    }
    if (!element->GetAttribute(L"ImageOn", on)) {
        ReportError(XSKIN_ERR_NO_IMAGEON, L"ImageOn", L"", line, column);
        return 0;
    }
    XBitmap* offImage = LoadStripImage(off, element);
    if (!offImage)
        return 0;
    m_states[1] = LoadStripImage(on, element);
    if (!m_states[1])
        return 0;
    UseFirstStrip(offImage, align);
    if (align)
        align->textMargin.left += m_frameWidth;
    if (element->GetAttribute(L"RadioGroup", value) && !value.IsEmpty())
        JoinRadioGroup(value);
    return XSkinControl::LoadFromXml(element, align);
}

int XSkinCheckBox::Render()
{
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    RECT dest = {0, 0, w, h};
    if (m_imageAlign != 2) {
        dest.top = (h - m_frameHeight) / 2;
        dest.bottom = dest.top + m_frameHeight;
    }
    return DrawFrame(dest);
}

int XSkinCheckBox::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    if (!m_radioGroup.IsEmpty() && m_selected != 0) {
        // a radio button cannot be switched off by clicking it; it only stops looking
        // pressed
        SetHovered();
        return 1;
    }
    UINT command = 0;
    const int result = ReleaseAndFire(command, 0);
    if (command) {
        if (!m_radioGroup.IsEmpty())
            UncheckOthers();
        SetState(m_selected == 0 ? 1 : 0);
    }
    return result;
}

void XSkinCheckBox::JoinRadioGroup(const wchar_t* name)
{
    m_radioGroup = name;
    if (m_root)
        m_root->GetRadioGroups().Add(name, this);
}

void XSkinCheckBox::UncheckOthers()
{
    if (!m_root || m_radioGroup.IsEmpty())
        return;
    CAtlList<XSkinCheckBox*>* members = m_root->GetRadioGroups().Find(m_radioGroup);
    if (!members)
        return;
    POSITION pos = members->GetHeadPosition();
    while (pos) {
        XSkinCheckBox* other = members->GetNext(pos);
        if (other != this && other->m_selected != 0)
            other->SetState(0);
    }
}
