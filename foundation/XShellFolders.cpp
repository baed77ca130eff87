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

struct ShellFolderSource
{
    const wchar_t* name;
    HKEY root;
};

// The first of the shell folder values that can be read, in the given order; the
// program folder when none can.
template <size_t N> CStringW FirstShellFolder(const ShellFolderSource (&sources)[N])
{
    wchar_t buffer[MAX_PATH];
    for (const ShellFolderSource& source : sources) {
        if (GetShellFolder(source.name, buffer, source.root))
            return CStringW(buffer);
    }
    return GetAppFolder();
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
    static const ShellFolderSource sources[] = {
        {L"Common AppData", HKEY_CURRENT_USER},
        {L"AppData", HKEY_CURRENT_USER},
        {L"Personal", HKEY_CURRENT_USER},
        {L"Personal", HKEY_LOCAL_MACHINE},
    };
    CStringW folder = JoinPath(FirstShellFolder(sources), L"Pixelnest", L"\\");
    if (!PathIsDirectoryW(folder) && !CreateFolderTree(folder))
        return GetAppFolder();
    return WithTrailingBackslash(folder);
}

CStringW GetDocumentsFolder(const wchar_t* subFolder)
{
    static const ShellFolderSource sources[] = {
        {L"Common Documents", HKEY_CURRENT_USER},
        {L"Personal", HKEY_CURRENT_USER},
        {L"Personal", HKEY_LOCAL_MACHINE},
    };
    CStringW folder = FirstShellFolder(sources);
    if (subFolder)
        folder = JoinPath(folder, subFolder, L"\\");
    return WithTrailingBackslash(folder);
}
