// IDialogServices: what the program shell asks of the dialogs and tools: registering and
// unregistering the program as the handler of image file types and as a default program,
// and the batch conversion of files named on the command line.
//
// The shell reaches these tools only through this interface, so that the command-line
// switches can be tested with a recording implementation and the tools can be built
// apart. GetDialogServices gives the program's own implementation.
//
// Calling thread: the user-interface thread, before the main window exists (the
// command-line switches) or while it runs.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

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
    // files in its list, staying open after a batch; the file-list area is shown when
    // showFileList is set. Returns when the dialog has closed.
    virtual void RunBatchConversion(const CAtlArray<CStringW>& files, bool showFileList,
                                    HWND owner) = 0;
};

// The program's implementation, made on first use.
IDialogServices& GetDialogServices();
