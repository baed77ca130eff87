// The settings store: the registry key or the portable "setting.ini", and the walks of the
// value table that load and save the record.
#include "engine/CSettings.h"

#include "engine/CSettingsValues.h"
#include "foundation/XAppPaths.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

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

void CSettings::OpenForRead()
{
    if (bPortable) {
        storeIni.Load(GetPortableStorePath());
        return;
    }
    storeKey.Open(m_userRoot, m_sUserKey, XREGKEY_READ, false);
}

void CSettings::OpenForWrite()
{
    if (bPortable) {
        // What the record does not own (other sections and keys) is written back as read.
        storeIni.Load(GetPortableStorePath());
        return;
    }
    storeKey.OpenForWrite(m_userRoot, m_sUserKey);
}

void CSettings::CloseStore()
{
    if (bPortable) {
        // A file that cannot be written loses the settings silently.
        storeIni.Save(GetPortableStorePath());
        storeIni.Clear();
        return;
    }
    storeKey.Close();
}

bool CSettings::ReadDword(const wchar_t* name, DWORD& value)
{
    if (bPortable) {
        unsigned int number = 0;
        if (!storeIni.QueryInt(kSection, name, number, 0))
            return false;
        value = number;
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
            ReadDword(value.pszName, number);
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
