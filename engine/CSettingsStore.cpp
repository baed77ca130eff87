// The settings store: the registry key or the portable "setting.ini", and the walks of the
// value table that load and save the record.
#include "engine/CSettings.h"

#include "engine/CSettingsValues.h"
#include "foundation/XAppPaths.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

#include <errno.h>
#include <wchar.h>

namespace {

const wchar_t kSection[] = L"setting";
const wchar_t kPortableFile[] = L"setting.ini";
const wchar_t kLanguageFolder[] = L"langs\\";

} // namespace

void CSettings::SetStoreLocation(HKEY userRoot, const wchar_t* userKey, HKEY machineRoot,
                                 const wchar_t* machineKey, const wchar_t* folder)
{
    m_userRoot = userRoot;
    m_sUserKey = userKey ? userKey : L"";
    m_machineRoot = machineRoot;
    m_sMachineKey = machineKey ? machineKey : L"";
    m_sFolder = folder ? folder : L"";
    if (!m_sFolder.IsEmpty())
        AddTrailingBackslash(m_sFolder);
}

CStringW CSettings::GetStoreFolder() const
{
    return m_sFolder.IsEmpty() ? GetAppFolder() : m_sFolder;
}

CStringW CSettings::GetPortableStorePath() const
{
    return GetStoreFolder() + kPortableFile;
}

void CSettings::LoadPortableStore()
{
    const CStringW path = GetPortableStorePath();
    const bool read = storeIni.Load(path);
    // A file that is there but was not read whole (too large, locked, a text that does not
    // decode or that a zero byte cuts short) is left as it is: writing the record over it
    // would lose its other sections and the values that were not read.
    m_bPortableStoreUnread = read ? storeIni.HasParseError() || storeIni.HasUnreadText()
                                  : GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    if (m_bPortableStoreUnread)
        storeIni.Clear();
}

void CSettings::OpenForRead()
{
    if (bPortable) {
        LoadPortableStore();
        return;
    }
    storeKey.Open(m_userRoot, m_sUserKey, XREGKEY_READ, false);
}

void CSettings::OpenForWrite()
{
    if (bPortable) {
        // What the record does not own (other sections and keys) is written back as read.
        LoadPortableStore();
        return;
    }
    storeKey.OpenForWrite(m_userRoot, m_sUserKey);
}

void CSettings::CloseStore()
{
    if (bPortable) {
        // A file that cannot be written, or that could not be read, loses the settings of
        // this run silently. XIniFile::Save replaces the file only once the new one is whole.
        if (!m_bPortableStoreUnread)
            storeIni.Save(GetPortableStorePath());
        storeIni.Clear();
        return;
    }
    storeKey.Close();
}

bool CSettings::ReadDword(const wchar_t* name, DWORD& value)
{
    if (bPortable) {
        // The whole text must be a decimal number that fits 32 bits ("-1" reads as -1): a
        // text such as "abc" or "2xyz" is not read as the number its digits begin.
        CStringW text;
        if (!storeIni.QueryString(kSection, name, text, nullptr))
            return false;
        const wchar_t* begin = text.GetString();
        const wchar_t* digits = begin + (*begin == L'-' || *begin == L'+' ? 1 : 0);
        if (*digits < L'0' || *digits > L'9')
            return false;
        wchar_t* end = nullptr;
        errno = 0;
        const unsigned long number = wcstoul(begin, &end, 10);
        if (*end != 0 || errno == ERANGE)
            return false;
        value = static_cast<DWORD>(number);
        return true;
    }
    // QueryDword gives its default back on failure: the value keeps what it held.
    return storeKey.QueryDword(name, value, value);
}

bool CSettings::ReadString(const wchar_t* name, CStringW& value)
{
    CStringW text;
    const bool found = bPortable ? storeIni.QueryString(kSection, name, text, nullptr)
                                 : storeKey.QueryString(name, text, nullptr);
    if (found)
        value = text;
    return found;
}

void CSettings::WriteDword(const wchar_t* name, DWORD value)
{
    if (bPortable) {
        storeIni.SetInt(kSection, name, static_cast<int>(value));
        return;
    }
    if (storeKey.IsOpen())
        RegSetValueExW(storeKey.GetHandle(), name, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void CSettings::WriteString(const wchar_t* name, const wchar_t* value)
{
    if (bPortable)
        storeIni.SetString(kSection, name, value);
    else
        storeKey.SetString(value ? value : L"", name);
}

void CSettings::CheckLanguageFile()
{
    const CStringW folder = GetStoreFolder() + kLanguageFolder;
    if (FileExists(folder + langFileName))
        return;
    XRegKey machine;
    if (machine.Open(m_machineRoot, m_sMachineKey, XREGKEY_READ, false))
        machine.QueryString(L"langFileName", langFileName, nullptr);
    if (FileExists(folder + langFileName))
        return;
    langFileName = L"english.ini";
    if (!FileExists(folder + langFileName))
        langFileName = L"korean.ini"; // left to the loading of the language files
}

void CSettings::Load()
{
    OpenForRead();
    LoadBookmarks();
    LoadArchivePositions();

    bool recentEnded = false;
    for (const CSettingValue& value : g_settingValues) {
        if (value.flags & SETTINGF_RECENT_FOLDER) {
            // The list is read from slot 0 up to the first empty or missing slot.
            if (value.nSlot == 0) {
                recentFolderList.RemoveAll();
                recentEnded = false;
            }
            CStringW folder;
            if (!recentEnded && ReadString(value.pszName, folder) && !folder.IsEmpty())
                recentFolderList.AddTail(folder);
            else
                recentEnded = true;
            continue;
        }
        if ((value.flags & SETTINGF_IF_SAVEZOOMFIX) && bSaveZoomFix != 1)
            continue;

        void* member = value.pfnMember(*this);
        if (value.kind == SETTING_STRING) {
            CStringW& text = *static_cast<CStringW*>(member);
            if (value.flags & SETTINGF_LOAD_FROM_DEFAULT)
                text = value.pszDefault ? value.pszDefault : L"";
            ReadString(value.pszName, text);
        } else {
            // int and COLORREF are both 32 bits; the stored bits are taken as they are.
            DWORD number = value.kind == SETTING_INT
                               ? static_cast<DWORD>(*static_cast<int*>(member))
                               : *static_cast<COLORREF*>(member);
            if (value.flags & SETTINGF_LOAD_FROM_DEFAULT)
                number = static_cast<DWORD>(value.nDefault);
            // A number outside its range counts as missing: a wild value (a bookmark count
            // of -5) must not reach the code that uses it and blank what the user stored.
            DWORD stored = number;
            if (ReadDword(value.pszName, stored) && static_cast<int>(stored) >= value.nMin &&
                static_cast<int>(stored) <= value.nMax)
                number = stored;
            if (value.kind == SETTING_INT)
                *static_cast<int*>(member) = static_cast<int>(number);
            else
                *static_cast<COLORREF*>(member) = number;
        }
        if (value.flags & SETTINGF_LANGUAGE_FILE)
            CheckLanguageFile();
    }
}

void CSettings::Save()
{
    OpenForWrite();
    SaveBookmarks();
    SaveArchivePositions();

    POSITION recent = recentFolderList.GetHeadPosition();
    for (const CSettingValue& value : g_settingValues) {
        if (value.flags & SETTINGF_RECENT_FOLDER) {
            // Slot i holds the i-th folder from the head; entries past the tenth are dropped.
            WriteString(value.pszName, recent ? recentFolderList.GetNext(recent).GetString() : L"");
            continue;
        }
        if (value.flags & SETTINGF_SAVED_AS_ZERO) {
            WriteDword(value.pszName, 0);
            continue;
        }
        if ((value.flags & SETTINGF_PICTURES_IF_NOT_REMEMBERED) && bDoNotRemeberRecentFolder == 1) {
            WriteString(value.pszName, GetPicturesFolder());
            continue;
        }
        void* member = value.pfnMember(*this);
        switch (value.kind) {
        case SETTING_INT:
            WriteDword(value.pszName, static_cast<DWORD>(*static_cast<int*>(member)));
            break;
        case SETTING_COLOR:
            WriteDword(value.pszName, *static_cast<COLORREF*>(member));
            break;
        case SETTING_STRING:
            WriteString(value.pszName, *static_cast<CStringW*>(member));
            break;
        }
    }
    CloseStore();
}
