#include "engine/CArchiveListing.h"

#include <memory>
#include <string>

#include "dlls/vor/IVor.h"
#include "engine/CArchiveManager.h"
#include "engine/CFileList.h"
#include "engine/CVorLib.h"
#include "foundation/XFileKind.h"
#include "foundation/XPath.h"

HRESULT ArchiveErrorFromLibrary(DWORD libraryCode)
{
    switch (libraryCode) {
    case VOR_ERR_UNSUPPORTED_VERSION:
        return ARCHIVE_ERR_VERSION;
    case VOR_ERR_NEED_PASSWORD:
        return ARCHIVE_ERR_NEED_PASSWORD;
    case VOR_ERR_WRONG_PASSWORD:
        return ARCHIVE_ERR_WRONG_PASSWORD;
    default:
        return E_FAIL;
    }
}

CArchiveOpenResult::~CArchiveOpenResult()
{
    for (size_t i = 0; i < items.GetCount(); i++)
        delete items[i];
}

HRESULT ListArchiveEntries(bool reopen, CArchiveManager& manager, const wchar_t* path,
                           const wchar_t* prefix, CArchiveInfo* info,
                           CAtlArray<CFileItem*>& entries, IVorEvent* sink, bool noNesting)
{
    if (!manager.Open(path, info, sink, reopen))
        return ArchiveErrorFromLibrary(manager.LastError());
    CVorLib* archive = manager.Current();
    if (!archive)
        return E_FAIL;

    const int count = archive->GetFileItemCount();
    for (int i = 0; i < count; i++) {
        // The record belongs to the library and may change with its next call: its texts
        // are copied first.
        const CVorFileItem* record = manager.Current()->GetFileItem(i);
        if (!record || record->size == 0 || !record->name)
            continue;
        const CStringW name = record->name;
        const std::string name8 = record->name8 ? record->name8 : "";
        const INT64 size = record->size;
        const INT64 time = record->time;
        const int encrypted = record->encrypted != 0;

        const XFileKind kind = ClassifyFileExt(GetFileExtension(name));
        if (kind == FILEKIND_IMAGE) {
            CStringW shown = name;
            shown.Replace(L'?', L'_');
            std::unique_ptr<CFileItem> item(new CFileItem());
            item->SetPath(CStringW(prefix) + L"|" + shown);
            item->SetArchiveName(name8.c_str());
            // The whole 64-bit size: an entry past 2 GiB keeps its real size.
            item->size = size;
            item->encrypted = encrypted;
            item->time = time;
            entries.Add(item.get());
            item.release();
        } else if (kind == FILEKIND_ARCHIVE && !noNesting) {
            // The outer archive is selected again (the manager's other object may be current).
            CStringW extracted;
            if (!manager.Open(path, nullptr, nullptr, false) ||
                !manager.ExtractToFile(name, name8.c_str(), extracted))
                continue;
            CArchiveManager inner(manager.Factory());
            CArchiveInfo innerInfo;
            ListArchiveEntries(false, inner, extracted, CStringW(prefix) + L"?" + name,
                               &innerInfo, entries, nullptr, true);
            // Back to the outer archive for the next record.
            if (!manager.Open(path, nullptr, nullptr, false))
                return 0;
        }
    }
    return 0;
}
