#include "engine/CArchiveListing.h"

#include "dlls/vor/IVor.h"
#include "engine/CArchiveManager.h"
#include "engine/CFileList.h"
#include "engine/CVorLib.h"
#include "foundation/XFileKind.h"
#include "foundation/XPath.h"

#include <memory>
#include <string>

HRESULT ArchiveErrorFromLibrary(DWORD libraryCode)
{
    switch (libraryCode) {
    case VOR_ERR_UNSUPPORTED_VERSION:
        return ARCHIVE_ERR_VERSION;
    case VOR_ERR_NEED_PASSWORD:
        return ARCHIVE_ERR_NEED_PASSWORD;
    case VOR_ERR_WRONG_PASSWORD:
        return ARCHIVE_ERR_WRONG_PASSWORD;
    case VOR_ERR_UNREADABLE_ENCRYPTION:
        return ARCHIVE_ERR_ENCRYPTION;
    case VOR_ERR_DAMAGED:
        return ARCHIVE_ERR_DAMAGED;
    default:
        return E_FAIL;
    }
}

namespace {

// The item of an image entry: its name with "?" as "_" (no file name holds a "?"), its
// path below the prefix, the library's 8-bit name to find it again.
// folder is "prefix|", one text that every item of the listing shares.
std::unique_ptr<CFileItem> MakeItem(const CStringW& folder, const CVorFileItem& record,
                                    int index)
{
    std::unique_ptr<CFileItem> item(new CFileItem);
    item->name = record.name;
    item->name.Replace(L'?', L'_');
    item->folder = folder;
    item->path = folder + item->name;
    item->SetArchiveName(record.name8);
    // the low 32 bits, sign-extended: an entry of 2 GiB or more reads as of unknown size
    item->size = static_cast<INT32>(static_cast<UINT32>(record.size));
    item->encrypted = record.encrypted != 0;
    item->time = record.time;
    item->archiveIndex = index;
    return item;
}

} // namespace

HRESULT ListArchiveEntries(bool reopen, CArchiveManager& manager, const wchar_t* archivePath,
                           const wchar_t* prefix, CArchiveInfo* info,
                           CAtlArray<CFileItem*>& entries, IVorEvent* sink, bool noNesting)
{
    if (!manager.Open(archivePath, info, sink, reopen))
        return ArchiveErrorFromLibrary(manager.LastError());
    const CStringW folder = CStringW(prefix) + L"|";
    // taken anew for every entry: listing an inner archive selects the outer one again
    for (int i = 0; i < manager.Current()->GetFileItemCount(); ++i) {
        const CVorFileItem* record = manager.Current()->GetFileItem(i);
        if (!record || !record->name || record->size == 0)
            continue;
        XFileKind kind = ClassifyFileExt(GetFileExtension(record->name));
        if (kind == FILEKIND_IMAGE) {
            std::unique_ptr<CFileItem> item = MakeItem(folder, *record, i);
            entries.Add(item.get());
            item.release();
        } else if (kind == FILEKIND_ARCHIVE && !noNesting) {
            // the entry's texts belong to the outer archive's object: copied before it is
            // used for anything else
            CStringW name(record->name);
            bool hasName8 = record->name8 != nullptr;
            std::string name8(hasName8 ? record->name8 : "");
            CStringW innerFile;
            if (!manager.Open(archivePath, nullptr, nullptr, false) ||
                !manager.ExtractToFile(name, hasName8 ? name8.c_str() : nullptr,
                                       innerFile))
                continue;
            CArchiveManager inner(manager.Factory());
            CArchiveInfo innerInfo;
            ListArchiveEntries(false, inner, innerFile, CStringW(prefix) + L"?" + name,
                               &innerInfo, entries, nullptr, true);
        }
    }
    return 0;
}
