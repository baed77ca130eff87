// The option record: construction, defaults, the default photo folder, the text hash and the
// global instance with its start-up hook.
#include "engine/CSettings.h"

#include "engine/CSettingsValues.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XMd5.h"
#include "foundation/XPath.h"
#include "foundation/XShellFolders.h"
#include "foundation/XWindowsVersion.h"

#include <shlobj.h>

#include <new>

CMouseCommand* CMouseCustom::Row(int index)
{
    return const_cast<CMouseCommand*>(static_cast<const CMouseCustom*>(this)->Row(index));
}

const CMouseCommand* CMouseCustom::Row(int index) const
{
    switch (index) {
    case 0:
        return &lbtn;
    case 1:
        return &mbtn;
    case 2:
        return &rbtn;
    case 3:
        return &xbtn;
    case 4:
        return &ybtn;
    case 5:
        return &wheelup;
    case 6:
        return &wheeldn;
    default:
        return nullptr;
    }
}

CSettings::CSettings()
    : m_userRoot(HKEY_CURRENT_USER), m_sUserKey(L"SOFTWARE\\Pixelnest"),
      m_machineRoot(HKEY_LOCAL_MACHINE), m_sMachineKey(L"SOFTWARE\\Pixelnest")
{
}

CSettings::~CSettings()
{
    ClearLists();
}

namespace {

// Gives one table value its default.
void ApplyDefault(CSettings& settings, const CSettingValue& value)
{
    void* member = value.pfnMember(settings);
    switch (value.kind) {
    case SETTING_INT:
        *static_cast<int*>(member) = value.nDefault;
        break;
    case SETTING_COLOR:
        *static_cast<COLORREF*>(member) = static_cast<COLORREF>(value.nDefault);
        break;
    case SETTING_STRING:
        *static_cast<CStringW*>(member) = value.pszDefault ? value.pszDefault : L"";
        break;
    }
}

} // namespace

void CSettings::SetDefaults()
{
    RECT workArea = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    SetDefaultsFor(GetWindowsVersion(), workArea);
}

void CSettings::SetDefaultsFor(int windowsVersion, const RECT& workArea)
{
    bPortable = g_appConfig.is_portable ? 1 : 0;

    for (const CSettingValue& value : g_settingValues) {
        if (value.flags & (SETTINGF_SYSTEM_DEFAULT | SETTINGF_KEEP_ON_RESET))
            continue;
        ApplyDefault(*this, value);
    }

    const bool beforeWindows8 = windowsVersion < XWINVER_8;
    bUseSnap = beforeWindows8 ? 1 : 0;
    bCheckUpdate = bPortable ? 0 : 1;
    clrBorder = beforeWindows8 ? 0xFBC88D : 0xFFFFFFFF;
    bUgoiraAsAnimation = 1;
    langFileName = g_appConfig.default_lang_file;
    const RECT window = GetDefaultWindowRect(workArea);
    wnd_l = window.left;
    wnd_t = window.top;
    wnd_r = window.right;
    wnd_b = window.bottom;
    recentFolderList.RemoveAll();
}

void CSettings::ResetMouseCommands()
{
    for (const CSettingValue& value : g_settingValues) {
        if (value.flags & SETTINGF_MOUSE_ROW)
            ApplyDefault(*this, value);
    }
}

RECT CSettings::GetDefaultWindowRect(const RECT& workArea)
{
    const int width = workArea.right - workArea.left;
    const int height = workArea.bottom - workArea.top;
    int mx = width / 7;
    int my = height / 7;
    while (width - 2 * mx > 1000)
        mx += 10;
    while (height - 2 * my > 800)
        my += 10;
    RECT window;
    window.left = workArea.left + mx;
    window.top = workArea.top + my;
    window.right = workArea.right - mx;
    window.bottom = workArea.bottom - my;
    return window;
}

void CSettings::SetPhotoFolderDefault()
{
    if (!sStoreFilePath.IsEmpty())
        return;
    const wchar_t* name = g_language.GetText(L"TEXT_PHOTOFOLDER_NAME", L"TEXT");
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
        GetShellFolder(L"My Pictures", folder, HKEY_CURRENT_USER)) {
        sStoreFilePath = JoinPath(folder, name, L"\\");
    } else {
        sStoreFilePath = GetDocumentsFolder(name);
    }
}

void CSettings::ClearLists()
{
    bookmarkList.RemoveAll();
    archivePosList.RemoveAll();
    recentFolderList.RemoveAll();
}

CStringW HashTextMd5(const wchar_t* text)
{
    wchar_t hex[33];
    GetMd5HexText(text, hex);
    return CStringW(hex);
}

// The global instance lives in static storage that the start-up hook constructs in and the
// exit hook destroys; the reference is bound at compile time, so it is valid to name from
// anywhere, but the object exists only between the two hooks.
namespace {

union SettingsStorage
{
    SettingsStorage() {}
    ~SettingsStorage() {}
    CSettings value;
};

SettingsStorage s_settings;
bool s_settingsBuilt = false;

} // namespace

CSettings& g_settings = s_settings.value;

void InitSettingsGlobals()
{
    if (s_settingsBuilt)
        return;
    new (&s_settings.value) CSettings();
    s_settingsBuilt = true;
}

void ExitSettingsGlobals()
{
    if (!s_settingsBuilt)
        return;
    s_settingsBuilt = false;
    s_settings.value.~CSettings();
}
