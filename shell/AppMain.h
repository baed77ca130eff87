// The main part of a run: the single-instance rule with its hand-over of the command line
// to the running main window, the main window and the message loop, and the restart the
// settings dialog may ask for.
//
// User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The name of the single-instance mutex and the class of every main window.
extern const wchar_t kInstanceMutexName[];
extern const wchar_t kMainWindowClassName[];

// Runs one process's main window. With another instance running and the single-instance
// setting on, the command line goes to that instance's window and 0 is returned at once;
// otherwise the main window runs until it is closed, a restart follows when one was asked
// for, and 1 is returned.
int _Main(const CStringW& commandLine);

// Starts the viewer engine on the command line's first page (StartViewerEngine) before the
// rest of the start-up, so that it lists and decodes while the language, the controls and
// the window are made; the main window then takes the running engine. Nothing starts for a
// switch ("/...") or when another instance runs with the single-instance setting on (its
// window takes the line). An engine no window took is stopped by RunApp after the switches
// or the window's run. Needs the settings loaded and the process values set
// (InitProcessValues). false when nothing started.
bool StartViewerEngineEarly(const wchar_t* commandLine);

// Sends the command line to the running instance's main window (WM_COPYDATA with the
// UTF-16 text and its NUL), waiting until it has taken it. false when no main window
// exists (the other instance has not made it yet, or is closing).
bool HandOverCommandLine(const wchar_t* commandLine);

// After the main window: resets and/or saves the settings as the run asked and starts the
// program again. The single-instance mutex is closed before the new process is launched,
// so that a quick new process never finds it without a window. launch starts the new
// process (LaunchProgramAgain in the program).
void RestartIfRequested(HANDLE& instanceMutex, void (*launch)());

// Starts the program module again (ShellExecuteW "Open", no parameters).
void LaunchProgramAgain();
