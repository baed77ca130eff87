// Listing an archive for the main window: its image entries as file-list items (one level
// into archives inside it), what the opening reported, the result codes of a failed
// opening and how the library's codes map to them.
//
// Threads: a listing runs on the caller's thread with a manager of the caller's (the engine
// host lists with a private one on the user-interface thread); the sink is called there.
#pragma once

#include <windows.h>

#include "atl/XAtl.h"
#include "engine/CArchiveInfo.h"

class CArchiveManager;
struct CFileItem;
struct IVorEvent;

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

// The result of listing an archive. Owns the items until they are handed to the file list
// (CFileList::AppendItems takes them out of the array); the rest are deleted with it.
struct CArchiveOpenResult
{
    CArchiveOpenResult() = default;
    ~CArchiveOpenResult();
    CArchiveOpenResult(const CArchiveOpenResult&) = delete;
    CArchiveOpenResult& operator=(const CArchiveOpenResult&) = delete;

    CAtlArray<CFileItem*> items; // the image entries, in the library's order
    CArchiveInfo info;           // what opening the archive reported
    int bHasAnimationJson = 0;   // a ZIP that holds "animation.json", opened as one animation
};

// Opens the archive at path with the manager (reopen: even when an object holds it) and
// appends an item for every image entry of a size other than 0 to entries, addressed as
// prefix, "|" and the entry name ("?" in the name becomes "_"; the 8-bit name is kept as the
// library gives it). Unless noNesting, each archive entry is extracted into the manager's
// temporary folder and its images are listed in its place under prefix, "?", its name; an
// inner archive that cannot be extracted or listed adds nothing. Fills info (optional) and
// calls the sink (optional) while opening. 0, or the code of ArchiveErrorFromLibrary for a
// failed opening (entries then untouched). Throws when memory for an item runs out.
HRESULT ListArchiveEntries(bool reopen, CArchiveManager& manager, const wchar_t* path,
                           const wchar_t* prefix, CArchiveInfo* info,
                           CAtlArray<CFileItem*>& entries, IVorEvent* sink, bool noNesting);
