// The fixed set of main-window commands that custom keys and mouse buttons may run, in the
// order every command list shows them (a list index is a row index). The settings store
// keeps a binding by the row's name; the main window turns the name into its command id.
#pragma once

#include <windows.h>

#include "atl/XAtl.h"

struct CCustomCommand
{
    UINT nCmdId;                // WM_COMMAND id of the main window
    const wchar_t* szCmdName;   // the name stored in the settings
    const wchar_t* szCaptionKey; // the row's caption, a key of section "TEXT"
};

constexpr int CUSTOM_COMMAND_COUNT = 31;
extern const CCustomCommand g_customCommandTable[CUSTOM_COMMAND_COUNT];

// The id of the first row whose name equals name exactly (case counts); 0 when none does.
UINT GetCustomCommandId(CStringW name);
