#include "engine/CArchiveListing.h"

#include "dlls/vor/IVor.h"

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
