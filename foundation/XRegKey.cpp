#include "foundation/XRegKey.h"

#include <cwchar>
#include <vector>

bool XRegKey::Open(HKEY root, const wchar_t* subKey, REGSAM access, bool create)
{
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, access, &key) == ERROR_SUCCESS) {
        m_hKey = key;
        return true;
    }
    return create && Create(root, subKey, access);
}

bool XRegKey::OpenForWrite(HKEY root, const wchar_t* subKey)
{
    return Open(root, subKey, XREGKEY_WRITE, true);
}

bool XRegKey::OpenExistingForWrite(HKEY root, const wchar_t* subKey)
{
    if (!Open(root, subKey, XREGKEY_READ, false))
        return false;
    return OpenForWrite(root, subKey);
}

bool XRegKey::Create(HKEY root, const wchar_t* subKey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    m_hKey = key;
    return true;
}

void XRegKey::Close()
{
    if (m_hKey) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

bool XRegKey::QueryString(const wchar_t* valueName, CStringW& out, const wchar_t* defaultText)
{
    if (defaultText)
        out = defaultText;
    if (!m_hKey)
        return false;

    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(m_hKey, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return false;

    // Two more zero bytes (three for an odd size) so that a value stored without its NUL
    // still ends in one.
    std::vector<BYTE> buffer(static_cast<size_t>(size) + 3, 0);
    DWORD read = size;
    DWORD readType = 0;
    if (RegQueryValueExW(m_hKey, valueName, nullptr, &readType, buffer.data(), &read) !=
        ERROR_SUCCESS)
        return false;
    if (readType != REG_SZ && readType != REG_EXPAND_SZ && readType != REG_MULTI_SZ)
        return false;
    // Up to the first NUL: the first string of a REG_MULTI_SZ value.
    out = reinterpret_cast<const wchar_t*>(buffer.data());
    return true;
}

bool XRegKey::QueryDword(const wchar_t* valueName, DWORD& out, DWORD defaultValue)
{
    out = defaultValue;
    if (!m_hKey)
        return false;
    BYTE buffer[4] = {0, 0, 0, 0};
    DWORD size = sizeof(buffer);
    if (RegQueryValueExW(m_hKey, valueName, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    out = static_cast<DWORD>(buffer[0]) | static_cast<DWORD>(buffer[1]) << 8 |
          static_cast<DWORD>(buffer[2]) << 16 | static_cast<DWORD>(buffer[3]) << 24;
    return true;
}

bool XRegKey::SetString(const wchar_t* text, const wchar_t* valueName)
{
    if (!m_hKey || !text)
        return false;
    const size_t length = wcslen(text);
    if (length >= MAXDWORD / sizeof(wchar_t))
        return false;
    const DWORD bytes = static_cast<DWORD>((length + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          bytes) == ERROR_SUCCESS;
}

bool XRegKey::DeleteSubKeyTree(const wchar_t* subKey)
{
    // An empty name would stand for this key itself and empty it.
    if (!subKey || !*subKey)
        return false;
    // A sub-key that does not exist is created here and deleted below, so that "gone"
    // is the one outcome that counts as success.
    XRegKey child;
    if (!child.Create(m_hKey, subKey, XREGKEY_WRITE))
        return false;
    for (;;) {
        wchar_t name[261];
        DWORD nameLength = ARRAYSIZE(name);
        if (RegEnumKeyExW(child.m_hKey, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        if (!child.DeleteSubKeyTree(name))
            return false;
    }
    child.Close();
    if (!m_hKey)
        return false;
    return RegDeleteKeyW(m_hKey, subKey) == ERROR_SUCCESS;
}

bool DeleteRegKeyTree(HKEY root, const wchar_t* subKey)
{
    // An empty path would stand for the root and delete everything below it.
    if (!subKey || !*subKey)
        return false;
    XRegKey key;
    if (!key.Open(root, subKey, XREGKEY_TREE_SCAN, false))
        return false;
    DWORD count = 0;
    if (RegQueryInfoKeyW(key.GetHandle(), nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;

    bool childrenGone = true;
    while (count > 0) {
        wchar_t name[260];
        DWORD nameLength = ARRAYSIZE(name);
        if (RegEnumKeyExW(key.GetHandle(), count - 1, name, &nameLength, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS ||
            name[0] == L'\0') {
            childrenGone = false;
            break;
        }
        CStringW childPath(subKey);
        childPath += L'\\';
        childPath += name;
        if (!DeleteRegKeyTree(root, childPath)) {
            childrenGone = false;
            break;
        }
        --count;
    }
    key.Close();
    // The key's own delete is part of the result: a caller that is told "deleted" must find
    // the key gone.
    return childrenGone && RegDeleteKeyW(root, subKey) == ERROR_SUCCESS;
}
