// The value table of CSettings: every stored value once, in store order, with its name, kind,
// default and the member it lives in. SetDefaults, Load and Save walk it; the few values with
// a rule of their own carry a flag that names the rule.
#pragma once

#include <windows.h>

class CSettings;

enum CSettingKind : unsigned char
{
    SETTING_INT,    // int member, stored as a 32-bit number
    SETTING_COLOR,  // COLORREF member, stored as a 32-bit number
    SETTING_STRING, // CStringW member, stored as text
};

enum CSettingFlag : unsigned
{
    SETTINGF_SYSTEM_DEFAULT = 0x001,    // SetDefaults computes the default from the system
    SETTINGF_KEEP_ON_RESET = 0x002,     // SetDefaults leaves the value as it is
    SETTINGF_MOUSE_ROW = 0x004,         // a mouse row value: ResetMouseCommands sets it too
    SETTINGF_SAVED_AS_ZERO = 0x008,     // Save writes 0 whatever the member holds
    SETTINGF_IF_SAVEZOOMFIX = 0x010,    // Load reads it only when bSaveZoomFix is 1
    SETTINGF_LOAD_FROM_DEFAULT = 0x020, // Load starts from the default, not the member
    SETTINGF_LANGUAGE_FILE = 0x040,     // Load checks the file under "langs\" right after it
    SETTINGF_RECENT_FOLDER = 0x080,     // slot nSlot of recentFolderList (no member)
    SETTINGF_PICTURES_IF_NOT_REMEMBERED = 0x100, // Save writes the Pictures folder instead
                                                 // while bDoNotRemeberRecentFolder is 1
};

struct CSettingValue
{
    const wchar_t* pszName; // the stored name
    CSettingKind kind;
    unsigned flags;            // CSettingFlag bits
    int nDefault;              // default of a number (a COLORREF's 32 bits)
    const wchar_t* pszDefault; // default of a text (null: empty)
    // The member: an int, a COLORREF or a CStringW as kind says; null for a list slot.
    void* (*pfnMember)(CSettings& settings);
    int nSlot; // the list slot of SETTINGF_RECENT_FOLDER, else -1
    // The range of a number (COLORREF bits compared as an int): Load takes a stored number
    // outside it as missing. Texts ignore it.
    int nMin;
    int nMax;
};

// The table, in the order in which Load reads and Save writes.
constexpr int SETTINGS_VALUE_COUNT = 174;
extern const CSettingValue g_settingValues[SETTINGS_VALUE_COUNT];
