#include "foundation/XShellFolders.h"

#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"
#include "foundation/XRegKey.h"

#include <shlwapi.h>

namespace {

const wchar_t kShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

CStringW WithTrailingBackslash(CStringW folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    return folder;
}

} // namespace

bool GetShellFolder(const wchar_t* valueName, wchar_t* out, HKEY root)
{
    if (!out)
        return false;
    out[0] = L'\0';
    XRegKey key;
    if (!key.Open(root, kShellFoldersKey, KEY_READ, false))
        return false;
    // RegGetValueW checks the type and guarantees the terminating NUL within the
    // 520 bytes (a longer value fails with ERROR_MORE_DATA instead of filling the
    // buffer unended).
    DWORD bytes = MAX_PATH * sizeof(wchar_t);
    if (RegGetValueW(key.GetHandle(), nullptr, valueName, RRF_RT_REG_SZ, nullptr, out, &bytes) !=
        ERROR_SUCCESS) {
        out[0] = L'\0';
        return false;
    }
    // An empty value names no folder (it would turn into the root of the current
    // drive).
    return out[0] != L'\0';
}

CStringW GetAppDataFolder()
{
    struct Source
    {
        const wchar_t* name;
        HKEY root;
    };
    static const Source sources[] = {
        {L"Common AppData", HKEY_CURRENT_USER},
        {L"AppData", HKEY_CURRENT_USER},
        {L"Personal", HKEY_CURRENT_USER},
        {L"Personal", HKEY_LOCAL_MACHINE},
    };
    CStringW base;
    wchar_t buffer[MAX_PATH];
    for (const Source& source : sources) {
        if (GetShellFolder(source.name, buffer, source.root)) {
            base = buffer;
            break;
        }
    }
    if (base.IsEmpty())
        base = GetAppFolder();

    CStringW folder = JoinPath(base, L"Pixelnest", L"\\");
    if (!PathIsDirectoryW(folder) && !CreateFolderTree(folder))
        return GetAppFolder();
    return WithTrailingBackslash(folder);
}

CStringW GetDocumentsFolder(const wchar_t* subFolder)
{
    struct Source
    {
        const wchar_t* name;
        HKEY root;
    };
    static const Source sources[] = {
        {L"Common Documents", HKEY_CURRENT_USER},
        {L"Personal", HKEY_CURRENT_USER},
        {L"Personal", HKEY_LOCAL_MACHINE},
    };
    CStringW folder;
    wchar_t buffer[MAX_PATH];
    for (const Source& source : sources) {
        if (GetShellFolder(source.name, buffer, source.root)) {
            folder = buffer;
            break;
        }
    }
    if (folder.IsEmpty())
        folder = GetAppFolder();
    if (subFolder)
        folder = JoinPath(folder, subFolder, L"\\");
    return WithTrailingBackslash(folder);
}
