// The shell's folder values, the program's data folder and the documents
// folder.
//
// None of these shows a message; the data and documents folders fall back to
// the program folder. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// Reads a value of
// root\"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders" as
// REG_SZ of at most 520 bytes (its NUL included) into out, a buffer of MAX_PATH
// (260) characters that always ends in a NUL. False when the key or the value
// cannot be read.
bool GetShellFolder(const wchar_t* valueName, wchar_t* out, HKEY root);

// The program's per-user data folder ("Pixelnest" below the first shell folder
// that can be read), created when missing; the program folder when it cannot be
// created. Ends with "\".
CStringW GetAppDataFolder();

// The documents folder, with the sub-folder appended when one is given; ends
// with "\". Nothing is created.
CStringW GetDocumentsFolder(const wchar_t* subFolder);
