// The program's start-up and shutdown: the "/touchurl" request served before anything
// else, the start-up configuration "config.ini", the settings and the language files, the
// process-wide initialisation, the hand-over to the command-line switches and the main
// window (AppMain.h), and the tear-down.
//
// Everything here runs on the process's first thread, which becomes the user-interface
// thread. Every path ends with exit code 0.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

class CAppConfig;
class IDialogServices;

// "/touchurl": with at least three arguments (the program, then two) whose second is
// exactly "/touchurl", one HTTP request to the third with the agent "PixelnestAgent",
// every result ignored. true when the request was the process's job (the program then
// ends with 0); false otherwise, and nothing was done.
bool ServeTouchUrl(int argc, wchar_t** argv);

// The whole start-up sequence after "/touchurl": configuration, settings, the image
// globals and the early engine start (StartViewerEngineEarly), language,
// message-box texts, InitApp, the switches or the main window, ExitApp. 0.
int RunApp(HINSTANCE instance, const wchar_t* commandLine, IDialogServices& services);

// Fills g_appConfig from "config.ini" in the program folder.
void LoadConfigIni();
// Reads the configuration file at path into config; a file that does not load leaves
// config as it is (its construction values: empty texts, zero numbers). A loaded file
// fills every key, each missing key with its default.
void LoadConfigIniFrom(const wchar_t* path, CAppConfig& config);

// The control-id header the language tables map control names with: the first existing
// of "data\resource.h", "resource.h" and "..\PNest\resource.h" below the folder (which
// ends with "\"); empty when none exists.
CStringW FindControlIdHeader(const wchar_t* appFolder);

// Process-wide initialisation of the window side (COM and OLE, the common controls, the
// instance handle, the 1 ms timer period, optional system entry points, random seed); the
// values the engine's threads use are set before, by InitProcessValues. 1.
int InitApp(HINSTANCE instance);
// The process-wide values every thread relies on, set before any engine thread runs: the
// error mode, the C locale, the processor dispatch and the image layer's values (the
// sharpen threads, the processors 1 to 4, and the paths of the optional codec DLLs).
void InitProcessValues();
// Process-wide shutdown, in the reverse spirit of InitApp; the settings are not saved
// here. 1.
int ExitApp();

// The instance handle stored by InitApp (the program module before that).
HINSTANCE GetAppInstance();

// Closes a kernel handle that is set and clears it.
void CloseHandleIfSet(HANDLE& handle);
