// IDialogServices: what the program shell asks of the dialogs and tools: registering and
// unregistering the program as the handler of image file types and as a default program,
// the batch conversion (of files named on the command line, or of the page the main
// window shows), and the dialogs the main window's commands open: settings, bookmark
// editor, printing, the wallpaper composer, the about box and the update dialog.
//
// The shell reaches these tools only through this interface, so that the command-line
// switches and the window's launchers can be tested with a recording implementation and
// the tools can be built apart. GetDialogServices gives the program's own implementation.
//
// Every dialog call runs its dialog modally and returns when it has closed, with the
// dialog's result: IDOK or IDCANCEL (IDCANCEL also when the dialog could not be shown).
// The caller makes a hidden cursor visible first and keeps its own state around the call.
//
// Calling thread: the user-interface thread, before the main window exists (the
// command-line switches) or while it runs.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

class CUpdateInfo;
class CWorkerHost;
class XBitmap;
class XLockedFile;
struct CPrintInfo;

class IDialogServices
{
public:
    virtual ~IDialogServices() = default;

    // Registers the image file types for all users (allUsers) or the current user;
    // takeExtensions makes the program the handler of every extension it registers.
    virtual void RegisterFileAssociations(bool allUsers, bool takeExtensions) = 0;
    // Removes the registrations made for all users (allUsers) or the current user.
    virtual void UnregisterFileAssociations(bool allUsers) = 0;
    // Registers and removes the program's default-program capabilities.
    virtual void RegisterDefaultProgram() = 0;
    virtual void UnregisterDefaultProgram() = 0;

    // Runs the batch conversion dialog modally, owned by owner (may be null), with the
    // files in its list. showFileList shows the file-list area. closeWhenDone: after a
    // batch without errors the dialog reports the end in a message box and closes with
    // IDOK (the main window's conversion of its page); when not set it stays open after
    // a batch (the "/transform" switch). Returns the dialog's result.
    virtual INT_PTR RunBatchConversion(const CAtlArray<CStringW>& files, bool showFileList,
                                       bool closeWhenDone, HWND owner) = 0;

    // Runs the settings dialog modally, owned by owner. startPage: the index of the page
    // to open on, -1 for the page shown last (the dialog remembers the page it showed
    // last for the rest of the run). mainWindow is the window the settings pages repaint
    // while they preview a change. The dialog writes the settings it changes into the
    // process's settings (and the restart and reset requests into the application state)
    // only when it ends with IDOK; the caller saves and applies them.
    virtual INT_PTR RunSettingsDialog(HWND owner, HWND mainWindow, int startPage) = 0;

    // Runs the bookmark editor modally, owned by owner. The editor edits the bookmark list
    // of the process's settings in place (the caller saves it afterwards, whatever the
    // result). *chosenIndex gets the index in that list of the bookmark the user chose to
    // open with IDOK, or -1 for none (always -1 with IDCANCEL).
    virtual INT_PTR RunBookmarkEditor(HWND owner, int* chosenIndex) = 0;

    // Runs the print dialog modally, owned by owner. image: the page to print (any bit
    // depth; the dialog copies it and the caller frees it after the call), null when
    // nothing is shown (the dialog still runs, without an image). documentName: the
    // page's file name, the name of the print job. options: in, the print options the
    // dialog starts with; out, with IDOK, the options the user left in the dialog
    // (unchanged with IDCANCEL). The caller keeps them as settings only on IDOK.
    virtual INT_PTR RunPrintDialog(HWND owner, const XBitmap* image,
                                   const CStringW& documentName, CPrintInfo& options) = 0;

    // Runs the wallpaper composer modally, owned by owner. workerHost: the main window's
    // engine host, from which the dialog fetches a copy of the displayed image (not owned;
    // it outlives the call; may be null, then the dialog has no image to place).
    virtual INT_PTR RunWallpaperDialog(HWND owner, CWorkerHost* workerHost) = 0;

    // Runs the about box modally, owned by owner (the main window: a setup the box starts
    // closes it).
    virtual INT_PTR RunAboutBox(HWND owner) = 0;

    // Runs the update dialog modally, owned by owner, for the download the version-info
    // file offered. The setup must carry expectedSigner. With IDOK the checked setup is
    // held open in setup (locked; setup.GetPath() names it): the caller starts it and then
    // closes it. With IDCANCEL setup is closed and no setup is left behind.
    virtual INT_PTR RunUpdateDialog(HWND owner, const CUpdateInfo& info,
                                    const wchar_t* expectedSigner, XLockedFile& setup) = 0;
};

// The program's implementation, made on first use.
IDialogServices& GetDialogServices();
