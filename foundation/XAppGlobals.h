// The two process-wide records every subsystem reads: the start-up configuration
// (CAppConfig, the values of "config.ini") and the run state (CAppState).
//
// Both are built before the program's entry point (see XStartup.h) and live until
// after it returns. Any thread reads them without a lock; only the user-interface
// thread writes them once start-up is over. g_appConfig is filled once, by the
// shell's reader of "config.ini", before any other thread exists.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The values of "config.ini" beside the program. Strings start empty and numbers 0,
// and stay so when the file is missing or does not load.
class CAppConfig
{
public:
    CAppConfig() = default;
    CAppConfig(const CAppConfig&) = delete;
    CAppConfig& operator=(const CAppConfig&) = delete;

    CStringW config_id;
    CStringW default_lang_file; // default of the language-file setting
    CStringW second_lang_file;
    int beta_version = 0;         // the beta number; 0 in a release build
    int is_portable = 0;          // settings in "setting.ini" beside the program
    int show_select_lang_dlg = 0; // 0 hides the settings dialog's language page
    CStringW URL_HOMEPAGE;
    CStringW URL_COUNTER;     // usage ping
    CStringW URL_VERSIONINFO; // update check and the about box's version check
    CStringW URL_UPDATEINFO;
    CStringW URL_HELP;
    CStringW URL_MULTILANG_DOWNLOAD; // empty hides the language page's link
};

// The run state of the process. The constructor sets the initial values; the
// memory size and the processor count are asked of the system then.
class CAppState
{
public:
    CAppState();
    CAppState(const CAppState&) = delete;
    CAppState& operator=(const CAppState&) = delete;

    // Upper limit of nProcessorCount.
    static constexpr int kMaxProcessorCount = 16;

    int bResetSettings = 0;        // the settings dialog asked for a reset: at the end the
                                   // settings are reset, saved and the program restarted
    int bRestart = 0;              // a change needs a restart: saved and restarted at the end
    void* printSettings = nullptr; // C-heap block (DEVMODEW) of the print dialog, kept
                                   // between prints; the shell's shutdown frees it
    int bNegative = 0;             // image toggles of this run
    int bGamma = 0;
    int bFlip = 0;
    int bMirror = 0;
    int bArchiveSource = 0; // the open source is an archive
    int bHideAnimInfo = 0;  // run-time copies of the two "do not show" settings
    int bHideZoomInfo = 0;
    int nPageFlipStep = 6;       // page-flip angle step in degrees: starts at 6 and only
                                 // grows (1 per slow frame), up to 20, for the process
    int nBlendStep = 20;         // fade opacity step: starts at 20 and only grows (10 per
                                 // slow frame), up to 50, for the process
    COLORREF clrActiveFrame = 0; // activation colours (the main window's UpdateAccentColors)
    COLORREF clrInactiveFrame = 0;
    COLORREF clrActiveText = 0;
    COLORREF clrInactiveText = 0;
    int nRotation = 0;           // 0 none, 1 left 90, 2 right 90, 3 180 degrees
    UINT64 nTotalPhysMemory = 0; // total physical memory in bytes (0 when unknown)
    int nProcessorCount = 1;     // processors, 1..kMaxProcessorCount
    CStringW sVersionText;       // cache of GetVersionText
    CStringW sFullVersionText;   // cache of GetFullVersionText

    // The processor count as kept here: at least 1, at most kMaxProcessorCount.
    static int ClampProcessorCount(DWORD count);
};

extern CAppConfig g_appConfig;
extern CAppState g_appState;
