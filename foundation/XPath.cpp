#include "foundation/XPath.h"

#include <shlwapi.h>

#include <cwchar>

namespace {

const int kModulePathChars = 1040;

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The parts of a path as the C run-time's _wsplitpath_s cuts them. False when a part does
// not fit its run-time buffer (255 characters and the terminator).
struct PathParts
{
    CStringW drive, dir, name, ext;
};

bool SplitPath(const wchar_t* pszPath, PathParts& parts)
{
    const int kMaxPart = 255;
    const wchar_t* p = pszPath;
    if (p[0] && p[1] == L':') {
        parts.drive.SetString(p, 2);
        p += 2;
    }
    const wchar_t* pLastSlash = nullptr;
    const wchar_t* pLastDot = nullptr;
    const wchar_t* q = p;
    for (; *q; ++q) {
        if (IsSlash(*q))
            pLastSlash = q;
        else if (*q == L'.')
            pLastDot = q;
    }
    const wchar_t* pEnd = q;
    const wchar_t* pName = pLastSlash ? pLastSlash + 1 : p;
    if (pLastDot && pLastDot < pName)
        pLastDot = nullptr;
    const wchar_t* pExt = pLastDot ? pLastDot : pEnd;
    if (pName - p > kMaxPart || pExt - pName > kMaxPart || pEnd - pExt > kMaxPart)
        return false;
    parts.dir.SetString(p, static_cast<int>(pName - p));
    parts.name.SetString(pName, static_cast<int>(pExt - pName));
    parts.ext.SetString(pExt, static_cast<int>(pEnd - pExt));
    return true;
}

CStringW ExtensionOf(const wchar_t* pszPath, bool bColonEnds)
{
    if (!pszPath)
        return CStringW();
    for (const wchar_t* p = pszPath + wcslen(pszPath); p > pszPath;) {
        --p;
        if (*p == L'.')
            return CStringW(p);
        if (IsSlash(*p) || (bColonEnds && *p == L':'))
            break;
    }
    return CStringW();
}

} // namespace

CStringW GetModulePath()
{
    wchar_t buf[kModulePathChars];
    DWORD n = GetModuleFileNameW(nullptr, buf, kModulePathChars);
    if (n == 0 || n >= static_cast<DWORD>(kModulePathChars))
        return CStringW();
    return CStringW(buf, static_cast<int>(n));
}

CStringW GetAppFolder()
{
    static const CStringW s_folder = [] {
        CStringW path = GetModulePath();
        return path.Left(path.ReverseFind(L'\\') + 1);
    }();
    return s_folder;
}

CStringW GetTempFolder()
{
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH)
        return CStringW();
    return CStringW(buf, static_cast<int>(n));
}

void GetProgramFilesFolder(CStringW& folder)
{
    folder = L"C:\\Program Files";
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    // 1024 bytes, and room for a terminator that the stored value may lack.
    wchar_t buf[512 + 1] = {};
    DWORD nBytes = 1024;
    DWORD type = 0;
    if (RegQueryValueExW(hKey, L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(buf),
                         &nBytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        buf[nBytes / sizeof(wchar_t)] = L'\0';
        folder = buf;
    }
    RegCloseKey(hKey);
}

CStringW GetProgramFilesFolder()
{
    CStringW folder;
    GetProgramFilesFolder(folder);
    return folder;
}

CStringW GetParentFolder(const wchar_t* pszPath)
{
    CStringW path(pszPath ? pszPath : L"");
    int n = path.GetLength();
    if (n > 0 && path[n - 1] == L'\\')
        path.Truncate(n - 1);
    return path.Left(path.ReverseFind(L'\\') + 1);
}

CStringW GetFileName(const wchar_t* pszPath)
{
    if (!pszPath)
        return CStringW();
    const wchar_t* pName = pszPath;
    for (const wchar_t* p = pszPath; *p; ++p) {
        if (IsSlash(*p) || *p == L'|')
            pName = p + 1;
    }
    return CStringW(pName);
}

CStringW GetFileExtension(const wchar_t* pszPath)
{
    return ExtensionOf(pszPath, false);
}

CStringW GetPathExtension(const wchar_t* pszPath)
{
    return ExtensionOf(pszPath, true);
}

CStringW GetFileBaseName(const wchar_t* pszPath)
{
    PathParts parts;
    if (!pszPath || !SplitPath(pszPath, parts))
        return CStringW();
    return parts.name;
}

CStringW GetPathDirectory(const wchar_t* pszPath)
{
    PathParts parts;
    if (!pszPath || !SplitPath(pszPath, parts))
        return CStringW();
    return parts.dir;
}

CStringW GetParentFolderName(const wchar_t* pszPath)
{
    CStringW dir = GetPathDirectory(pszPath);
    dir.Replace(L'/', L'\\');
    if (!dir.IsEmpty())
        dir.Truncate(dir.GetLength() - 1);
    return dir.Mid(dir.ReverseFind(L'\\') + 1);
}

CStringW JoinPath(const wchar_t* pszFolder, const wchar_t* pszName, const wchar_t* pszSeparator)
{
    CStringW folder(pszFolder ? pszFolder : L"");
    const wchar_t* pName = pszName ? pszName : L"";
    wchar_t sep = pszSeparator ? pszSeparator[0] : L'\0';
    if (sep == L'\0')
        return folder + pName;
    if (pName[0] == sep)
        ++pName; // also turns a name that is only the separator into the empty name
    int n = folder.GetLength();
    if (n == 0 || folder[n - 1] != sep)
        folder += sep;
    return folder + pName;
}

namespace {

// A device name whatever its extension: "con", "nul.txt", "COM1.jpg".
bool IsReservedDeviceName(const wchar_t* pName, size_t nLength)
{
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    size_t nBase = 0;
    while (nBase < nLength && pName[nBase] != L'.')
        ++nBase;
    // trailing spaces of the base are dropped by the system as well
    while (nBase > 0 && pName[nBase - 1] == L' ')
        --nBase;
    if (nBase == 3) {
        for (const wchar_t* device : kDevices) {
            if (_wcsnicmp(pName, device, 3) == 0)
                return true;
        }
    }
    if (nBase == 4 && (_wcsnicmp(pName, L"COM", 3) == 0 || _wcsnicmp(pName, L"LPT", 3) == 0))
        return pName[3] >= L'1' && pName[3] <= L'9';
    return false;
}

} // namespace

bool IsSafeRelativePath(const wchar_t* pszName)
{
    if (!pszName || !*pszName || IsSlash(pszName[0]))
        return false;
    const wchar_t* pComponent = pszName;
    for (const wchar_t* p = pszName;; ++p) {
        wchar_t c = *p;
        if (c == 0 || IsSlash(c)) {
            size_t nLength = static_cast<size_t>(p - pComponent);
            size_t nKept = nLength;
            while (nKept > 0 && (pComponent[nKept - 1] == L'.' || pComponent[nKept - 1] == L' '))
                --nKept;
            if (nKept == 0 || IsReservedDeviceName(pComponent, nLength))
                return false;
            if (c == 0)
                return true;
            pComponent = p + 1;
            continue;
        }
        if (c < 32 || wcschr(L":<>\"|?*", c))
            return false;
    }
}

CStringW GetFullPath(const wchar_t* pszPath)
{
    if (!pszPath)
        return CStringW();
    wchar_t buf[MAX_PATH];
    DWORD n = GetFullPathNameW(pszPath, MAX_PATH, buf, nullptr);
    if (n == 0)
        return CStringW();
    if (n < MAX_PATH)
        return CStringW(buf, static_cast<int>(n));
    // n is the size needed, terminator included.
    CStringW full;
    wchar_t* p = full.GetBuffer(static_cast<int>(n));
    DWORD m = GetFullPathNameW(pszPath, n, p, nullptr);
    if (m == 0 || m >= n) {
        full.ReleaseBuffer(0);
        return CStringW();
    }
    full.ReleaseBuffer(static_cast<int>(m));
    return full;
}

void RemoveTrailingSlash(CStringW& path)
{
    int n = path.GetLength();
    if (n > 0 && IsSlash(path[n - 1]))
        path.Truncate(n - 1);
}

void AddTrailingBackslash(CStringW& path)
{
    int n = path.GetLength();
    if (n == 0 || path[n - 1] != L'\\')
        path += L'\\';
}

CStringW MakeLongPath(const wchar_t* pszPath)
{
    CStringW path(pszPath ? pszPath : L"");
    if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        return path;
    path.Replace(L'/', L'\\');
    // PathCanonicalizeW works on MAX_PATH buffers: a longer path keeps its steps.
    if ((path.Find(L"\\.\\") >= 0 || path.Find(L"\\..\\") >= 0) && path.GetLength() < MAX_PATH) {
        wchar_t buf[MAX_PATH];
        if (PathCanonicalizeW(buf, path))
            path = buf;
    }
    if (wcsncmp(path, L"\\\\", 2) == 0)
        return L"\\\\?\\UNC\\" + path.Mid(2);
    return L"\\\\?\\" + path;
}
