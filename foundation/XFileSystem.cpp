/*
 * Wraps Win32 file calls for querying, opening, comparing, naming, listing and deleting files and
 * folders, and reports failure through return values. Queries and opens that fail on a path retry
 * only for the errors where another form of the path or another share mode can help. The search
 * for a free name takes its existence test and clock as parameters, and the public overload
 * supplies the real ones. Folder deletion works depth first, emptying each folder before removing
 * it.
 */
#include "foundation/XFileSystem.h"
#include "foundation/XAutoHandle.h"

#include "foundation/XPath.h"

#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Folder searches return these two names as entries. Without this filter DeleteFolderRecursive
// would descend into the folder itself and its parent.
bool IsDotOrDotDot(const wchar_t* pszName)
{
    return wcscmp(pszName, L".") == 0 || wcscmp(pszName, L"..") == 0;
}

// Tried in this order by OpenFileForRead once opening without any sharing has failed; the second
// step also tolerates a holder that has delete access.
const DWORD kSharingLadder[] = {FILE_SHARE_READ | FILE_SHARE_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};

} // namespace

bool FileExists(const wchar_t* pszPath)
{
    if (!pszPath)
        return false;
    DWORD attr = GetFileAttributesW(pszPath);
    if (attr != INVALID_FILE_ATTRIBUTES)
        return !(attr & FILE_ATTRIBUTE_DIRECTORY);
    DWORD err = GetLastError();
    if (err == ERROR_PATH_NOT_FOUND) {
        // A path of 259 characters or fewer is really missing. From 260 on, the error may come
        // from the length alone, so the prefixed form is asked before giving an answer.
        if (lstrlenW(pszPath) < MAX_PATH)
            return false;
        CStringW longPath = CStringW(L"\\\\?\\") + pszPath;
        attr = GetFileAttributesW(longPath);
        if (attr != INVALID_FILE_ATTRIBUTES)
            return !(attr & FILE_ATTRIBUTE_DIRECTORY);
        err = GetLastError();
    }
    // Only errors that mean "no such name" count as missing. Others, such as access denied, leave
    // the file's existence open and are answered with true.
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        return false;
    default:
        return true;
    }
}

bool PathExists(const wchar_t* pszPathOrPattern)
{
    if (!pszPathOrPattern)
        return false;
    WIN32_FIND_DATAW fd;
    // A search rather than an attribute query, so wildcards work and a folder counts as a match
    // too.
    XAutoFindHandle find(pszPathOrPattern, fd);
    if (!find.IsValid())
        return false;
    // Some file systems answer a search for a missing name with an empty archive entry.
    bool bBlank =
        fd.dwFileAttributes == FILE_ATTRIBUTE_ARCHIVE && fd.ftCreationTime.dwLowDateTime == 0 &&
        fd.ftCreationTime.dwHighDateTime == 0 && fd.ftLastAccessTime.dwLowDateTime == 0 &&
        fd.ftLastAccessTime.dwHighDateTime == 0 && fd.ftLastWriteTime.dwLowDateTime == 0 &&
        fd.ftLastWriteTime.dwHighDateTime == 0 && fd.nFileSizeHigh == 0 && fd.nFileSizeLow == 0 &&
        fd.dwReserved0 == 0 && fd.dwReserved1 == 0;
    return !bBlank;
}

INT64 GetFileSize64(const wchar_t* pszPath)
{
    if (!pszPath)
        return -1;
    // Desired access 0 is enough for querying the size and asks for no right to read the data. A
    // folder cannot be opened with these flags, so it gives -1.
    XAutoFileHandle file(CreateFileW(pszPath, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER li;
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &li))
        return -1;
    return li.QuadPart;
}

bool GetFileVersion(const wchar_t* pszPath, DWORD& dwVersionMS, DWORD& dwVersionLS)
{
    if (!pszPath)
        return false;
    DWORD dummy = 0;
    DWORD nSize = GetFileVersionInfoSizeW(pszPath, &dummy);
    if (nSize == 0)
        return false;
    // The block size comes from the file, so the allocation is made not to throw and a failure
    // ends as an ordinary false.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[nSize]);
    if (!block || !GetFileVersionInfoW(pszPath, 0, nSize, block.get()))
        return false;
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT nLen = 0;
    // "\\" selects the fixed root record. pInfo points into block, so the numbers must be copied
    // out before the function returns and frees it.
    if (!VerQueryValueW(block.get(), L"\\", reinterpret_cast<void**>(&pInfo), &nLen) || !pInfo ||
        nLen < sizeof(VS_FIXEDFILEINFO))
        return false;
    // Each DWORD packs two 16-bit parts: version 1.2 has 0x00010002 in the MS half. The outputs
    // are written only on success.
    dwVersionMS = pInfo->dwFileVersionMS;
    dwVersionLS = pInfo->dwFileVersionLS;
    return true;
}

// Opens with the most exclusive access first and gives way only when another holder forces it. The
// caller must close the returned handle and test it against INVALID_HANDLE_VALUE, not null.
HANDLE OpenFileForRead(const wchar_t* pszPath, DWORD dwFlagsAndAttributes)
{
    if (!pszPath)
        return INVALID_HANDLE_VALUE;
    CStringW path(pszPath);
    HANDLE h =
        CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, dwFlagsAndAttributes, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        return h;
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND)
        return INVALID_HANDLE_VALUE;
    if (err == ERROR_PATH_NOT_FOUND) {
        // The prefix stays in path, so when the long form turns out to be locked, the sharing
        // retries below use it too; that is also why err is read again.
        path = L"\\\\?\\" + path;
        h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, dwFlagsAndAttributes,
                        nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        err = GetLastError();
    }
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION)
        return INVALID_HANDLE_VALUE;
    // Another program holds the file: ask for less exclusive access step by step.
    h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The test comes before the open, so a success of the attempt above, or of an earlier step, is
    // kept and not overwritten, which would leak the handle.
    for (DWORD share : kSharingLadder) {
        if (h != INVALID_HANDLE_VALUE)
            break;
        h = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, dwFlagsAndAttributes,
                        nullptr);
    }
    return h;
}

// Bytes before nOffset are skipped, but the whole sizes must still agree. For two 10-byte files
// and an offset of 20, both first reads give 0 bytes and the answer is true.
bool IsSameFileContent(const wchar_t* pszPathA, const wchar_t* pszPathB, UINT32 nOffset)
{
    if (!pszPathA || !pszPathB)
        return false;
    XAutoFileHandle a(CreateFileW(pszPathA, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    XAutoFileHandle b(CreateFileW(pszPathB, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!a.IsValid() || !b.IsValid())
        return false;
    LARGE_INTEGER sizeA, sizeB;
    if (!GetFileSizeEx(a.Get(), &sizeA) || !GetFileSizeEx(b.Get(), &sizeB) ||
        sizeA.QuadPart != sizeB.QuadPart)
        return false;
    if (nOffset != 0) {
        LARGE_INTEGER li;
        li.QuadPart = nOffset;
        if (!SetFilePointerEx(a.Get(), li, nullptr, FILE_BEGIN) ||
            !SetFilePointerEx(b.Get(), li, nullptr, FILE_BEGIN))
            return false;
    }
    BYTE bufA[4096], bufB[4096];
    for (;;) {
        // Both files are read in equal steps, so differing counts mean differing content, and a
        // count of 0 means both ended together without a mismatch.
        DWORD nA = 0, nB = 0;
        if (!ReadFile(a.Get(), bufA, sizeof(bufA), &nA, nullptr) ||
            !ReadFile(b.Get(), bufB, sizeof(bufB), &nB, nullptr) || nA != nB)
            return false;
        if (nA == 0)
            return true;
        if (memcmp(bufA, bufB, nA) != 0)
            return false;
    }
}

// Returns the full path when it is free, otherwise the first free numbered variant. An empty
// result has two meanings: no name was found, or the given text is already the free full path and
// needs no change. The name is not reserved, so it can be taken before the caller creates the
// file.
CStringW XFileSystemDetail::MakeUniquePath(const wchar_t* pszPath,
                                           const std::function<bool(const wchar_t*)>& pathExists,
                                           const std::function<DWORD()>& tickCount)
{
    if (!pszPath)
        return CStringW();
    const DWORD kTimeLimitMs = 5000;
    const int kLastNumber = 10000;
    CStringW full = GetFullPath(pszPath);
    DWORD start = tickCount();
    CStringW result;
    if (!full.IsEmpty() && !pathExists(full)) {
        result = full;
    } else if (!full.IsEmpty()) {
        CStringW folder = GetParentFolder(full);
        CStringW base = GetFileBaseName(full);
        CStringW ext = GetFileExtension(full);
        CStringW candidate;
        // Numbering starts at 2, the existing file counting as the first: for a taken "a.txt" the
        // first candidate is "a (2).txt". The format adds no separators, so folder must end with
        // its backslash and ext must begin with its dot.
        for (int n = 2; n <= kLastNumber; ++n) {
            candidate.Format(L"%s%s (%d)%s", folder, base, n, ext);
            if (!pathExists(candidate)) {
                result = candidate;
                break;
            }
            // A slow search (a network folder, thousands of names) tries one random number
            // above the range and stops; that name is tested like the others. The unsigned
            // difference stays right across the wrap of the 32-bit tick count.
            if (tickCount() - start > kTimeLimitMs) {
                candidate.Format(L"%s%s (%d)%s", folder, base, rand() + kLastNumber, ext);
                if (!pathExists(candidate))
                    result = candidate;
                break;
            }
        }
    }
    if (wcscmp(result, pszPath) == 0)
        return CStringW();
    return result;
}

CStringW MakeUniquePath(const wchar_t* pszPath)
{
    // With PathExists as the test, an existing folder blocks a name just as a file does.
    return XFileSystemDetail::MakeUniquePath(pszPath, PathExists, GetTickCount);
}

bool CreateFolderTree(const wchar_t* pszFolder)
{
    if (!pszFolder || !*pszFolder)
        return false;
    if (PathIsDirectoryW(pszFolder))
        return true;
    CStringW folder(pszFolder);
    // The first backslash is passed over because it usually follows a drive. For "C:\a\b" the loop
    // creates "C:\a", and the call after it creates "C:\a\b".
    int iSlash = folder.Find(L'\\');
    if (iSlash >= 0) {
        // Existing levels fail harmlessly; a trailing "\" makes the last level here.
        for (int i = folder.Find(L'\\', iSlash + 1); i >= 0; i = folder.Find(L'\\', i + 1))
            CreateDirectoryW(folder.Left(i), nullptr);
    }
    CreateDirectoryW(folder, nullptr);
    // Judged by what exists at the end, since CreateDirectoryW also fails when the folder is
    // already there, for example because another thread just made it.
    return PathIsDirectoryW(folder) != FALSE;
}

// Appends the full paths of the direct subfolders without clearing the list, and does not descend
// into them.
void ListSubfolders(const wchar_t* pszFolder, CAtlArray<CStringW>& list)
{
    if (!pszFolder)
        return;
    CStringW folder(pszFolder);
    AddTrailingBackslash(folder);
    WIN32_FIND_DATAW fd;
    XAutoFindHandle find(folder + L"*.*", fd);
    if (!find.IsValid())
        return;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotOrDotDot(fd.cFileName))
            list.Add(folder + fd.cFileName);
    } while (find.Next(fd));
}

void ListFiles(const wchar_t* pszPattern, CAtlArray<CStringW>& list, bool bAppend)
{
    // Done before the other checks, so a null pattern or a search without matches leaves an empty
    // list, not the old entries.
    if (!bAppend)
        list.RemoveAll();
    if (!pszPattern)
        return;
    CStringW folder(pszPattern);
    folder.Replace(L'/', L'\\');
    // Keeps everything through the last backslash. Without one, ReverseFind gives -1, the length
    // becomes 0 and bare file names are listed.
    folder = folder.Left(folder.ReverseFind(L'\\') + 1);
    WIN32_FIND_DATAW fd;
    XAutoFindHandle find(pszPattern, fd);
    if (!find.IsValid())
        return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            list.Add(folder + fd.cFileName);
    } while (find.Next(fd));
}

// Failures on single entries do not stop the loop. They show in the result, because
// RemoveDirectoryW refuses a folder that still has something in it.
bool DeleteFolderRecursive(const wchar_t* pszFolder)
{
    if (!pszFolder)
        return false;
    {
        WIN32_FIND_DATAW fd;
        XAutoFindHandle find(JoinPath(pszFolder, L"*.*", L"\\"), fd);
        if (!find.IsValid())
            return false;
        do {
            if (IsDotOrDotDot(fd.cFileName))
                continue;
            CStringW path = JoinPath(pszFolder, fd.cFileName, L"\\");
            DWORD attr = fd.dwFileAttributes;
            if ((attr & FILE_ATTRIBUTE_DIRECTORY) && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
                // A junction or directory link: what it points to is not ours to delete.
                RemoveDirectoryW(path);
            } else if (attr & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderRecursive(path);
            } else if (!DeleteFileW(path) && GetLastError() == ERROR_ACCESS_DENIED) {
                // DeleteFileW refuses read-only files with this error, so the attributes are
                // cleared and the delete is tried once more.
                SetFileAttributesW(path, 0);
                DeleteFileW(path);
            }
        } while (find.Next(fd));
    }
    // The search object's scope has ended by now; an open search handle would keep the folder in
    // use and block its removal.
    return RemoveDirectoryW(pszFolder) != FALSE;
}

bool DeleteFolderTree(const wchar_t* pszFolder, bool bLongForm)
{
    if (!pszFolder)
        return false;
    // Converted once at the top, since the recursion builds the path of each deeper entry from the
    // one it is given.
    if (bLongForm)
        return DeleteFolderRecursive(MakeLongPath(pszFolder));
    return DeleteFolderRecursive(pszFolder);
}
