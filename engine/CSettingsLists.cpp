// The list operations of the option record: bookmarks, archive positions, recent folders,
// the custom-key lookup, and the two small accessors.
#include "engine/CSettings.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XFileSystem.h"

#include <algorithm>

namespace {

CStringW BookmarkSlot(int index)
{
    CStringW name;
    name.Format(L"BMPath%d", index);
    return name;
}

CStringW ArchivePositionSlot(int index)
{
    CStringW name;
    name.Format(L"ARCHIVEBMPath%02d", index);
    return name;
}

} // namespace

void CSettings::LoadBookmarks()
{
    bookmarkList.RemoveAll();
    for (int i = 0; i < SETTINGS_BOOKMARK_SLOTS; i++) {
        CStringW path;
        if (!ReadString(BookmarkSlot(i), path) || path.IsEmpty())
            break;
        bookmarkList.Add(path);
    }
}

void CSettings::SaveBookmarks()
{
    // Only the 500 slots that Load reads are written, whatever nMaxBookmark holds, so that a
    // wild stored count neither writes millions of values nor blanks slots below zero.
    const int written = std::min(std::max(nMaxBookmark, 0), SETTINGS_BOOKMARK_SLOTS);
    for (int i = 0; i < written; i++) {
        const size_t index = static_cast<size_t>(i);
        WriteString(BookmarkSlot(i),
                    index < bookmarkList.GetCount() ? bookmarkList[index].GetString() : L"");
    }
    // Slots past the limit are blanked where they still hold text; empty or missing slots
    // are not touched.
    for (int i = written; i < SETTINGS_BOOKMARK_SLOTS; i++) {
        const CStringW name = BookmarkSlot(i);
        CStringW path;
        if (ReadString(name, path) && !path.IsEmpty())
            WriteString(name, L"");
    }
}

void CSettings::AddBookmark(const wchar_t* path, BOOL atFront)
{
    const CStringW text(path ? path : L"");
    for (size_t i = bookmarkList.GetCount(); i-- > 0;) {
        if (bookmarkList[i] == text)
            bookmarkList.RemoveAt(i);
    }
    if (atFront)
        bookmarkList.InsertAt(0, text);
    else
        bookmarkList.Add(text);
}

void CSettings::ClearBookmarks()
{
    bookmarkList.RemoveAll();
    OpenForWrite();
    SaveBookmarks();
    CloseStore();
}

void CSettings::LoadArchivePositions()
{
    archivePosList.RemoveAll();
    for (int i = 0; i < SETTINGS_ARCHIVEPOS_SLOTS; i++) {
        CStringW text;
        if (!ReadString(ArchivePositionSlot(i), text) || text.IsEmpty())
            break;
        const int space = text.Find(L' ');
        if (space < 0)
            break;
        // A slot holding only the space gives two empty hashes: it keeps its place, never
        // matches and is written back as a single space.
        CArchivePosition position;
        position.sArchiveHash = text.Left(space);
        position.sEntryHash = text.Mid(space + 1);
        archivePosList.Add(position);
    }
}

void CSettings::SaveArchivePositions()
{
    for (int i = 0; i < SETTINGS_ARCHIVEPOS_SLOTS; i++) {
        const size_t index = static_cast<size_t>(i);
        CStringW text;
        if (index < archivePosList.GetCount())
            text.Format(L"%s %s", archivePosList[index].sArchiveHash,
                        archivePosList[index].sEntryHash);
        else
            text = L" ";
        WriteString(ArchivePositionSlot(i), text);
    }
}

void CSettings::SetArchivePosition(const wchar_t* archivePath, const wchar_t* entryName)
{
    RemoveArchivePosition(archivePath);
    CArchivePosition position;
    position.sArchiveHash = HashTextMd5(archivePath);
    position.sEntryHash = HashTextMd5(entryName);
    archivePosList.InsertAt(0, position);
}

void CSettings::RemoveArchivePosition(const wchar_t* archivePath)
{
    const CStringW hash = HashTextMd5(archivePath);
    for (size_t i = archivePosList.GetCount(); i-- > 0;) {
        if (archivePosList[i].sArchiveHash == hash)
            archivePosList.RemoveAt(i);
    }
}

bool CSettings::FindArchivePosition(const wchar_t* archivePath, CStringW& entryHash) const
{
    if (!bRememberFilePosInArchive || archivePosList.IsEmpty())
        return false;
    const CStringW hash = HashTextMd5(archivePath);
    for (size_t i = 0; i < archivePosList.GetCount(); i++) {
        if (archivePosList[i].sArchiveHash == hash) {
            entryHash = archivePosList[i].sEntryHash;
            return true;
        }
    }
    return false;
}

void CSettings::ClearArchivePositions()
{
    archivePosList.RemoveAll();
    OpenForWrite();
    SaveArchivePositions();
    CloseStore();
}

void CSettings::AddRecentFolder(const wchar_t* path)
{
    CStringW folder(path ? path : L"");
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    for (POSITION pos = recentFolderList.GetHeadPosition(); pos;) {
        const POSITION current = pos;
        if (recentFolderList.GetNext(pos).CompareNoCase(folder) == 0) {
            recentFolderList.RemoveAt(current);
            break;
        }
    }
    recentFolderList.AddHead(folder);
}

bool CSettings::FindCustomKey(UINT vk, UINT modifiers, CCustomKey& row) const
{
    // The extended-key flag is cleared on both sides.
    const int wanted = static_cast<int>(((modifiers & 0xF7) << 8) | (vk & 0xFF));
    for (const CCustomKey& key : customKey) {
        if (key.bEnable && (key.nKey & ~CUSTOMKEY_EXTENDED) == wanted) {
            row = key;
            return true;
        }
    }
    return false;
}

CStringW CSettings::GetBackgroundImagePath() const
{
    if (bUseBkgndImage && FileExists(sBkgndFile))
        return sBkgndFile;
    return GetStoreFolder() + L"data\\background.png";
}

int CSettings::GetStretchMode() const
{
    return g_appState.bArchiveSource ? nStretchModeA : nStretchModeN;
}
