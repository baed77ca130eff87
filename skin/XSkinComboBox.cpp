#include "skin/XSkinComboBox.h"

#include "foundation/XWindowMessages.h"
#include "foundation/XXml.h"
#include "skin/XSkinListWnd.h"
#include "skin/XSkinRoot.h"

#include <cwchar>

XSkinComboBox::XSkinComboBox()
{
    m_list = nullptr;
    ResetComboBox();
}

XSkinComboBox::~XSkinComboBox()
{
    if (m_list) {
        if (m_list->m_hWnd)
            m_list->DestroyWindow();
        delete m_list;
        m_list = nullptr;
    }
    m_image.Destroy();
    m_compose.Destroy();
    ResetComboBox();
    m_items.RemoveAll();
}

void XSkinComboBox::ResetComboBox()
{
    // the list window is the destructor's to free
    m_list = nullptr;
    m_listHeight = 100;
}

void XSkinComboBox::Reset()
{
    XSkinButton::Reset();
    ResetComboBox();
}

int XSkinComboBox::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinButton::LoadFromXml(element, align))
        return 0;
    CStringW value;
    if (element->GetAttribute(L"ListHeight", value))
        m_listHeight = static_cast<int>(wcstol(value, nullptr, 10));
    return 1;
}

void XSkinComboBox::OnDataElement(const XXmlNode* element)
{
    CStringW text;
    if (element->GetAttribute(L"Text", text))
        m_items.Add(text);
}

CStringW XSkinComboBox::GetItemText(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return CStringW();
    return m_items[index];
}

void XSkinComboBox::SelectItem(int index)
{
    SetText(GetItemText(index));
    PostToHost(WM_XSKINNOTIFY_COMBOBOX_CHANGED, m_id, 0);
}

void XSkinComboBox::CloseDropDown(int index)
{
    if (!m_list)
        return;
    if (XSkinListWndSubClasser* sub = m_list->GetSubClasser())
        sub->m_keepActive = 0;
    if (m_list->m_hWnd)
        m_list->SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    SelectItem(m_list->GetHighlighted());
}

int XSkinComboBox::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    const int old = GetFrame();
    if (!SetHovered())
        return 0;
    if (old != 2)
        return 1; // the press did not start here or was cancelled
    if (m_list && m_list->m_hWnd && m_list->IsWindowVisible()) {
        if (XSkinListWndSubClasser* sub = m_list->GetSubClasser())
            sub->m_keepActive = 0;
        m_list->SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        return 1;
    }
    HWND host = m_root ? m_root->GetHostWindow() : nullptr;
    if (!m_list) {
        m_list = new XSkinListWnd;
        for (size_t i = 0; i < m_items.GetCount(); i++)
            m_list->m_items.Add(m_items[i]);
        m_list->Create(this, host);
    }
    if (!m_list->m_hWnd || !host)
        return 1;
    POINT corners[2] = {{m_rect.left, m_rect.bottom}, {m_rect.right, m_rect.bottom + m_listHeight}};
    ClientToScreen(host, &corners[0]);
    ClientToScreen(host, &corners[1]);
    if (XSkinListWndSubClasser* sub = m_list->GetSubClasser())
        sub->m_keepActive = 1;
    m_list->MoveWindow(corners[0].x, corners[0].y, corners[1].x - corners[0].x,
                       corners[1].y - corners[0].y, FALSE);
    m_list->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    ::SetFocus(*m_list);
    ::InvalidateRect(*m_list, nullptr, TRUE);
    return 1;
}
