// Listing an archive for the file list: its image entries as CFileItem records, one level
// of archives inside it included; the result codes for the main window, and how a failed
// opening's library code maps to them.
#pragma once

#include "atl/XAtl.h"
#include "engine/CArchiveInfo.h"

#include <windows.h>

class CArchiveManager;
struct CFileItem;

// The archive needs a newer library (the main window shows
// "TEXT_MSG_INVALID_ARCHIVE_VERSION").
constexpr HRESULT ARCHIVE_ERR_VERSION = static_cast<HRESULT>(0x81000001);
// A password is needed and none was given (the main window asks for one and lists again).
constexpr HRESULT ARCHIVE_ERR_NEED_PASSWORD = static_cast<HRESULT>(0x81000002);
// The password is wrong ("TEXT_MSG_INVALID_PASSWORD").
constexpr HRESULT ARCHIVE_ERR_WRONG_PASSWORD = static_cast<HRESULT>(0x81000003);
// Encrypted in a form the library cannot decrypt: no password would open it
// ("TEXT_MSG_UNREADABLE_ENCRYPTION").
constexpr HRESULT ARCHIVE_ERR_ENCRYPTION = static_cast<HRESULT>(0x81000004);
// Damaged before any entry could be listed ("TEXT_MSG_BROKENARCHIVE").
constexpr HRESULT ARCHIVE_ERR_DAMAGED = static_cast<HRESULT>(0x81000005);

// The listing's code for the library code of a failed opening: the five above for
// VOR_ERR_UNSUPPORTED_VERSION, VOR_ERR_NEED_PASSWORD, VOR_ERR_WRONG_PASSWORD,
// VOR_ERR_UNREADABLE_ENCRYPTION and VOR_ERR_DAMAGED, E_FAIL for every other code.
HRESULT ArchiveErrorFromLibrary(DWORD libraryCode);

// What listing an archive gives the main window. The items are not owned here: the main
// window hands them to the file list (CFileList::AppendItems), which owns them from then on.
struct CArchiveOpenResult
{
    CAtlArray<CFileItem*> entries;
    CArchiveInfo info;        // format 255 until an archive was opened
    int hasAnimationJson = 0; // (bool)
};

// Appends the image entries of the archive at archivePath to entries, in the library's
// order, under the address prefix ("prefix|entry name"; for a top-level archive the prefix
// is its path). An archive entry (unless noNesting) is extracted into the manager's
// temporary folder and its image entries appended at its place, under "prefix?inner|..."
// (one level only; an inner archive that cannot be extracted or listed adds nothing).
// Entries of size 0 (folders, empty files) and of other kinds are skipped; "?" in an
// entry's name becomes "_" in the item's name and path, its 8-bit name stays as it is.
// Opens through manager (reopen as CArchiveManager::Open) and fills info when given; the
// sink may be asked for a password during the opening. 0, an ARCHIVE_ERR code, or E_FAIL
// when the archive does not open (entries untouched). Runs on the manager's thread; the
// new items belong to the caller. Exhausted memory throws (CAtlException).
HRESULT ListArchiveEntries(bool reopen, CArchiveManager& manager, const wchar_t* archivePath,
                           const wchar_t* prefix, CArchiveInfo* info,
                           CAtlArray<CFileItem*>& entries, IVorEvent* sink, bool noNesting);
