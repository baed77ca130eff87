#include "skin/XSkinIdTable.h"

namespace {

// Enters a pair into a map and its reverse unless either side is taken there; 1 when
// entered.
template <typename K, typename V>
int AddPair(CAtlMap<K, V>& forward, CAtlMap<V, K>& backward, const K& key, const V& value)
{
    if (forward.Lookup(key) || backward.Lookup(value))
        return 0;
    forward.SetAt(key, value);
    backward.SetAt(value, key);
    return 1;
}

} // namespace

int XSkinIdTable::AddId(const wchar_t* name, UINT number)
{
    return AddPair(m_nameToNumber, m_numberToName, CStringW(name), number);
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

void XSkinIdTable::RemoveControl(UINT number, const XSkinControl* control)
{
    if (GetControl(number) == control)
        m_numberToControl.RemoveKey(number);
}

const wchar_t* XSkinIdTable::GetIdNameText(UINT number) const
{
    const auto* pair = m_numberToName.Lookup(number);
    return pair ? pair->m_value.GetString() : nullptr;
}

int XSkinIdTable::AddWindowHandle(const wchar_t* name, HWND window)
{
    if (!window) {
        m_nameToWindow.SetAt(CStringW(name), nullptr);
        return 1;
    }
    return AddPair(m_nameToWindow, m_windowToName, CStringW(name), window);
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
