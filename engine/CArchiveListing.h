// The result codes of listing an archive for the main window, and how a failed opening's
// library code maps to them.
#pragma once

#include <windows.h>

// The archive needs a newer library (the main window shows
// "TEXT_MSG_INVALID_ARCHIVE_VERSION").
constexpr HRESULT ARCHIVE_ERR_VERSION = static_cast<HRESULT>(0x81000001);
// A password is needed and none was given (the main window asks for one and lists again).
constexpr HRESULT ARCHIVE_ERR_NEED_PASSWORD = static_cast<HRESULT>(0x81000002);
// The password is wrong ("TEXT_MSG_INVALID_PASSWORD").
constexpr HRESULT ARCHIVE_ERR_WRONG_PASSWORD = static_cast<HRESULT>(0x81000003);

// The listing's code for the library code of a failed opening: the three above for
// VOR_ERR_UNSUPPORTED_VERSION, VOR_ERR_NEED_PASSWORD and VOR_ERR_WRONG_PASSWORD, E_FAIL for
// every other code.
HRESULT ArchiveErrorFromLibrary(DWORD libraryCode);
