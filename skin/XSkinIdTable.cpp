#include "skin/XSkinIdTable.h"

int XSkinIdTable::AddId(const wchar_t* name, UINT number)
{
    CStringW key(name);
    if (m_nameToNumber.Lookup(key) || m_numberToName.Lookup(number))
        return 0;
    m_nameToNumber.SetAt(key, number);
    m_numberToName.SetAt(number, key);
    return 1;
}

int XSkinIdTable::FindId(const wchar_t* name, UINT& number) const
{
    return m_nameToNumber.Lookup(CStringW(name), number) ? 1 : 0;
}

int XSkinIdTable::FindIdName(UINT number, CStringW& name) const
{
    return m_numberToName.Lookup(number, name) ? 1 : 0;
}

int XSkinIdTable::AddControl(UINT number, XSkinControl* control)
{
    if (m_numberToControl.Lookup(number))
        return 0;
    m_numberToControl.SetAt(number, control);
    return 1;
}

XSkinControl* XSkinIdTable::GetControl(UINT number) const
{
    XSkinControl* control = nullptr;
    return m_numberToControl.Lookup(number, control) ? control : nullptr;
}

int XSkinIdTable::AddWindowHandle(const wchar_t* name, HWND window)
{
    CStringW key(name);
    if (!window) {
        m_nameToWindow.SetAt(key, nullptr);
        return 1;
    }
    if (m_nameToWindow.Lookup(key) || m_windowToName.Lookup(window))
        return 0;
    m_nameToWindow.SetAt(key, window);
    m_windowToName.SetAt(window, key);
    return 1;
}

int XSkinIdTable::FindWindowHandle(const wchar_t* name, HWND& window) const
{
    return m_nameToWindow.Lookup(CStringW(name), window) ? 1 : 0;
}

int XSkinIdTable::FindWindowHandleName(HWND window, CStringW& name) const
{
    return m_windowToName.Lookup(window, name) ? 1 : 0;
}

void XSkinIdTable::Clear()
{
    m_nameToNumber.RemoveAll();
    m_numberToName.RemoveAll();
    m_numberToControl.RemoveAll();
    m_nameToWindow.RemoveAll();
    m_windowToName.RemoveAll();
}

void XSkinIdTable::Reset()
{
    Clear();
    AddId(L"IDOK", IDOK);
    AddId(L"IDCANCEL", IDCANCEL);
    AddId(L"IDYES", IDYES);
    AddId(L"IDNO", IDNO);
    AddId(L"IDCLOSE", IDCLOSE);
}
