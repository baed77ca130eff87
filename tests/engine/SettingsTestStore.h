// Test support: a scratch settings store for a CSettings under test. The registry store is a
// unique key below HKEY_CURRENT_USER "Software\PixelnestEngineTest" (with a second key standing
// in for the machine-wide one; not below the foundation tests' root, which they delete whole
// while other test programs run), the portable store a scratch folder holding "setting.ini" and
// "langs\"; both are removed afterwards. The helpers read and write the store directly, past
// the record, so that tests can set up and check what is stored.
#pragma once

#include "engine/CSettings.h"
#include "foundation/XIniFile.h"
#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// A record's text as the tests compare it.
inline std::wstring Text(const CStringW& s)
{
    return s.GetString();
}

// Test names of the two store modes of a TEST_P over bool (true: portable).
inline std::string StoreModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Portable" : "Registry";
}

class SettingsTestStore
{
public:
    explicit SettingsTestStore(bool portable) : m_portable(portable)
    {
        static LONG s_counter = 0;
        m_userKey = std::wstring(kRoot) + L"\\settings_" + std::to_wstring(GetCurrentProcessId()) +
                    L"_" + std::to_wstring(GetTickCount()) + L"_" +
                    std::to_wstring(InterlockedIncrement(&s_counter));
        m_machineKey = m_userKey + L"_machine";
        CreateDirectoryW(LanguageFolder().c_str(), nullptr);
    }
    ~SettingsTestStore()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_userKey.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, m_userKey.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, m_machineKey.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, m_machineKey.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, kRoot); // only once it is empty
    }
    SettingsTestStore(const SettingsTestStore&) = delete;
    SettingsTestStore& operator=(const SettingsTestStore&) = delete;

    bool Portable() const { return m_portable; }
    const std::wstring& UserKey() const { return m_userKey; }
    std::wstring Folder() const { return m_folder.Path() + L"\\"; }
    std::wstring IniPath() const { return m_folder / L"setting.ini"; }
    std::wstring LanguageFolder() const { return m_folder / L"langs"; }

    // Gives the record its defaults, then points it at this store.
    void Prepare(CSettings& settings) const
    {
        settings.SetDefaults();
        Attach(settings);
    }
    // Points the record at this store, in this store's mode.
    void Attach(CSettings& settings) const
    {
        settings.SetStoreLocation(HKEY_CURRENT_USER, m_userKey.c_str(), HKEY_CURRENT_USER,
                                  m_machineKey.c_str(), Folder().c_str());
        settings.bPortable = m_portable ? 1 : 0;
    }

    void PutString(const std::wstring& name, const std::wstring& text) const
    {
        if (m_portable) {
            XIniFile ini;
            ini.Load(IniPath().c_str());
            ini.SetString(L"setting", name.c_str(), text.c_str());
            ini.Save(IniPath().c_str());
        } else {
            PutRaw(m_userKey, name, REG_SZ, text.c_str(),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
    }
    void PutDword(const std::wstring& name, DWORD value) const
    {
        if (m_portable)
            PutString(name, std::to_wstring(static_cast<int>(value)));
        else
            PutRaw(m_userKey, name, REG_DWORD, &value, sizeof(value));
    }
    // A registry value of any type and size (registry mode only).
    void PutRaw(const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
                DWORD size) const
    {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &h, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(h);
    }
    // The machine-wide language value (a registry key in both modes).
    void PutMachineLanguage(const std::wstring& fileName) const
    {
        PutRaw(m_machineKey, L"langFileName", REG_SZ, fileName.c_str(),
               static_cast<DWORD>((fileName.size() + 1) * sizeof(wchar_t)));
    }
    void AddLanguageFile(const std::wstring& name) const
    {
        m_folder.WriteFile(L"langs\\" + name, "[GENERAL]\r\n");
    }

    // A stored text; false when the value is missing (or, in the registry, not a REG_SZ).
    bool GetString(const std::wstring& name, std::wstring& text) const
    {
        if (m_portable) {
            XIniFile ini;
            ini.Load(IniPath().c_str());
            CStringW value;
            if (!ini.QueryString(L"setting", name.c_str(), value))
                return false;
            text = value.GetString();
            return true;
        }
        DWORD type = 0;
        DWORD size = 0;
        if (!Query(name, type, nullptr, size) || type != REG_SZ)
            return false;
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        if (!Query(name, type, &buffer[0], size))
            return false;
        text = buffer.c_str();
        return true;
    }
    // A stored number; false when missing (or, in the registry, not a REG_DWORD).
    bool GetDword(const std::wstring& name, DWORD& value) const
    {
        if (m_portable) {
            std::wstring text;
            if (!GetString(name, text))
                return false;
            value = static_cast<DWORD>(wcstoul(text.c_str(), nullptr, 10));
            return true;
        }
        DWORD type = 0;
        DWORD size = sizeof(value);
        return Query(name, type, &value, size) && type == REG_DWORD && size == sizeof(value);
    }
    bool Has(const std::wstring& name) const
    {
        if (m_portable) {
            std::wstring text;
            return GetString(name, text);
        }
        DWORD type = 0;
        DWORD size = 0;
        return Query(name, type, nullptr, size);
    }

private:
    static constexpr const wchar_t* kRoot = L"Software\\PixelnestEngineTest";

    bool Query(const std::wstring& name, DWORD& type, void* data, DWORD& size) const
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_userKey.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        const bool ok = RegQueryValueExW(h, name.c_str(), nullptr, &type, static_cast<BYTE*>(data),
                                         &size) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    }

    bool m_portable;
    ScratchFolder m_folder;
    std::wstring m_userKey;
    std::wstring m_machineKey;
};
