// RegistryScratch: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT of the test
// process mapped onto sub-keys of a scratch key of the real HKEY_CURRENT_USER, so that a test
// that registers file types leaves the prefix's own registry and parallel tests untouched.
// The destructor removes the mapping and the scratch key. Test thread only.
#pragma once

#include "foundation/XRegKey.h"

#include <windows.h>

#include <string>
#include <vector>

namespace dialogtest {

class RegistryScratch
{
public:
    RegistryScratch()
        : m_base(L"Software\\PixelnestTests\\Registry" + std::to_wstring(GetCurrentProcessId()))
    {
    }
    ~RegistryScratch()
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
            RegOverridePredefKey(root, nullptr);
        for (HKEY key : m_mapped)
            RegCloseKey(key);
        if (m_baseKey) {
            RegCloseKey(m_baseKey);
            DeleteRegKeyTree(HKEY_CURRENT_USER, m_base.c_str());
        }
    }
    RegistryScratch(const RegistryScratch&) = delete;
    RegistryScratch& operator=(const RegistryScratch&) = delete;

    // Maps the three roots onto empty scratch keys.
    bool MapAll()
    {
        DeleteRegKeyTree(HKEY_CURRENT_USER, m_base.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &m_baseKey, nullptr) != ERROR_SUCCESS)
            return false;
        return Map(HKEY_CURRENT_USER, L"CU", KEY_ALL_ACCESS) &&
               Map(HKEY_LOCAL_MACHINE, L"LM", KEY_ALL_ACCESS) &&
               Map(HKEY_CLASSES_ROOT, L"CR", KEY_ALL_ACCESS);
    }

    // Maps root onto the scratch sub-key name (created first), opened with the given rights.
    bool Map(HKEY root, const wchar_t* name, REGSAM access)
    {
        HKEY created = nullptr;
        if (RegCreateKeyExW(m_baseKey, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                            nullptr) != ERROR_SUCCESS)
            return false;
        RegCloseKey(created);
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_baseKey, name, 0, access, &key) != ERROR_SUCCESS)
            return false;
        m_mapped.push_back(key);
        return RegOverridePredefKey(root, key) == ERROR_SUCCESS;
    }

    // Maps root onto a scratch key that is deleted at once (its handle stays open), so that
    // nothing can be created or written below root. (Wine does not refuse writes through a
    // key opened read-only, a deleted key it does.)
    bool MapDeleted(HKEY root)
    {
        return Map(root, L"Deleted", KEY_ALL_ACCESS) &&
               RegDeleteKeyW(m_baseKey, L"Deleted") == ERROR_SUCCESS;
    }

    // A string value, "<none>" when the key or the value is missing or empty.
    static std::wstring Read(HKEY root, const std::wstring& path, const wchar_t* value)
    {
        XRegKey key;
        CStringW text;
        if (!key.Open(root, path.c_str(), KEY_READ, false) || !key.QueryString(value, text, L""))
            return L"<none>";
        return text.GetString();
    }
    static bool Exists(HKEY root, const std::wstring& path)
    {
        XRegKey key;
        return key.Open(root, path.c_str(), KEY_READ, false);
    }
    static bool Write(HKEY root, const std::wstring& path, const wchar_t* value,
                      const wchar_t* text)
    {
        XRegKey key;
        return key.OpenForWrite(root, path.c_str()) && key.SetString(text, value);
    }

private:
    std::wstring m_base;
    HKEY m_baseKey = nullptr; // the real scratch key, opened before any mapping
    std::vector<HKEY> m_mapped;
};

} // namespace dialogtest
