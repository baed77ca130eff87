// IFileOperations: the shell's file operations as the main window's deletion uses them, with
// the question asked before them. The program's own (GetShellFileOperations) runs
// XFileOperation and the program's message box; tests record the calls and answer.
//
// Calling thread: the user-interface thread (the shell may show its confirmation and
// progress windows owned by the given window).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>
#include <shellapi.h>

class IFileOperations
{
public:
    virtual ~IFileOperations() = default;
    // One FO_DELETE of the sources, in order, with the FOF_ flags, owned by owner. true when
    // the shell ran it successfully; *aborted gets the shell's "cancelled" flag.
    virtual bool Delete(HWND owner, const CAtlArray<CStringW>& sources, FILEOP_FLAGS flags,
                        bool* aborted) = 0;
    // true when the shell itself asks before it moves files to the recycle bin.
    virtual bool IsRecycleConfirmEnabled() = 0;
    // Asks the question with yes and no (the program's message box with the caption
    // TEXT_APP_NAME, owned by owner); true for yes.
    virtual bool AskYesNo(HWND owner, const wchar_t* question) = 0;
};

// The program's implementation: XFileOperation, the shell's own setting, XMessageBox.
IFileOperations& GetShellFileOperations();
