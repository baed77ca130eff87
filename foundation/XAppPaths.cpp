#include "foundation/XAppPaths.h"

#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"
#include "foundation/XShellFolders.h"

#include <shlwapi.h>

#include <algorithm>

namespace {

// Reads the file buffer of an open-file dialog without passing its nMaxFile characters
// (0 means no stated size): a character beyond them reads as NUL.
class DialogBuffer
{
public:
    DialogBuffer(const OPENFILENAMEW& ofn)
        : m_pBegin(ofn.lpstrFile), m_pEnd(ofn.nMaxFile ? ofn.lpstrFile + ofn.nMaxFile : nullptr),
          m_sep((ofn.Flags & OFN_EXPLORER) ? L'\0' : L' ')
    {
    }
    wchar_t At(const wchar_t* p) const { return (m_pEnd && p >= m_pEnd) ? L'\0' : *p; }
    // The end of the entry that starts at p: its separator or the end of the text.
    const wchar_t* EntryEnd(const wchar_t* p) const
    {
        while (At(p) != L'\0' && At(p) != m_sep)
            p++;
        return p;
    }
    // The end of the text that starts at p (its NUL).
    const wchar_t* TextEnd(const wchar_t* p) const
    {
        while (At(p) != L'\0')
            p++;
        return p;
    }
    const wchar_t* Begin() const { return m_pBegin; }
    wchar_t Separator() const { return m_sep; }

private:
    const wchar_t* m_pBegin;
    const wchar_t* m_pEnd;
    wchar_t m_sep;
};

CStringW Span(const wchar_t* from, const wchar_t* to)
{
    return CStringW(from, static_cast<int>(to - from));
}

} // namespace

CStringW GetNextOpenFileName(const OPENFILENAMEW& ofn, const wchar_t*& pos)
{
    const DialogBuffer buf(ofn);
    if (!buf.Begin() || !pos) {
        pos = nullptr;
        return CStringW();
    }
    const wchar_t sep = buf.Separator();
    const wchar_t* folderEnd = buf.EntryEnd(buf.Begin());
    if (pos == buf.Begin()) {
        // First call: several names follow the folder only in a multi-selection.
        const bool bFurther = (ofn.Flags & OFN_ALLOWMULTISELECT) && folderEnd > buf.Begin() &&
                              buf.At(folderEnd) == sep && buf.At(folderEnd + 1) != L'\0';
        if (!bFurther) {
            pos = nullptr;
            return Span(buf.Begin(), buf.TextEnd(buf.Begin()));
        }
        pos = folderEnd + 1;
    }
    if (buf.At(pos) == L'\0') {
        pos = nullptr;
        return CStringW();
    }

    const wchar_t* nameEnd = buf.EntryEnd(pos);
    const CStringW name = Span(pos, nameEnd);
    if (buf.At(nameEnd) == L'\0' && sep != L'\0') {
        pos = nullptr; // blank separator: the end of the text
    } else {
        pos = nameEnd + 1;
        if (buf.At(pos) == L'\0')
            pos = nullptr; // nothing follows (a second NUL, or the end of the text)
    }

    CStringW path = Span(buf.Begin(), folderEnd);
    int slash = path.ReverseFind(L'\\');
    if (slash < 0)
        slash = path.ReverseFind(L'/');
    if (slash != path.GetLength() - 1 || path.IsEmpty())
        path += L'\\';
    return path + name;
}

CStringW MakeNumberedFileName(const wchar_t* pszPath)
{
    const CStringW path(pszPath ? pszPath : L"");
    if (path.IsEmpty())
        return CStringW();
    const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    const int dot = path.ReverseFind(L'.');
    CStringW head = path;
    CStringW ext;
    if (dot > slash) {
        head = path.Left(dot);
        ext = path.Mid(dot);
    }
    CStringW candidate;
    for (int n = 2; n <= 199; n++) {
        candidate.Format(L"%s (%d)%s", head, n, ext);
        if (!FileExists(candidate))
            return candidate;
    }
    return CStringW(); // every name is taken: handing out one of them would overwrite it
}

CStringW GetFileNameWithEntry(const wchar_t* pszPath)
{
    const CStringW path(pszPath ? pszPath : L"");
    const int bar = path.Find(L'|');
    if (bar < 0)
        return GetFileName(path);
    const int slash = path.Left(bar).ReverseFind(L'\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CStringW GetSkinPath()
{
    const CStringW folder = GetAppFolder();
    const CStringW skin2 = folder + L"data\\skin2";
    if (PathIsDirectoryW(skin2))
        return skin2;
    if (FileExists(skin2 + L".data"))
        return skin2 + L".data";
    const CStringW skin = folder + L"data\\skin";
    if (PathIsDirectoryW(skin))
        return skin;
    return skin + L".data";
}

INT64 GetFileSizeAndTime(const wchar_t* pszPath, FILETIME& lastWrite)
{
    lastWrite = FILETIME();
    if (!pszPath)
        return -1;
    // No access rights: only the size and the times are asked for, which even a file
    // that another program holds open exclusively gives.
    const XAutoFileHandle file(CreateFileW(pszPath, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid())
        return -1;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size))
        return -1;
    if (!GetFileTime(file.Get(), nullptr, nullptr, &lastWrite))
        lastWrite = FILETIME();
    return size.QuadPart;
}

CStringW GetLongPath(const wchar_t* pszPath)
{
    if (!pszPath)
        return CStringW();
    constexpr DWORD kChars = 520;
    wchar_t buf[kChars];
    const DWORD n = GetLongPathNameW(pszPath, buf, kChars);
    if (n == 0 || n >= kChars)
        return CStringW(pszPath);
    return CStringW(buf, static_cast<int>(n));
}

CStringW GetPicturesFolder()
{
    wchar_t buf[MAX_PATH];
    if (GetShellFolder(L"My Pictures", buf, HKEY_CURRENT_USER) ||
        GetShellFolder(L"Personal", buf, HKEY_CURRENT_USER) ||
        GetShellFolder(L"Personal", buf, HKEY_LOCAL_MACHINE))
        return CStringW(buf);
    CStringW folder = GetAppFolder();
    RemoveTrailingSlash(folder);
    return folder;
}

void ExpandPathVariables(CStringW& path)
{
    constexpr DWORD kChars = 1024;
    wchar_t buf[kChars];
    const DWORD n = ExpandEnvironmentStringsW(path, buf, kChars);
    if (n != 0 && n <= kChars)
        path = buf;

    CStringW folder = GetAppFolder();
    RemoveTrailingSlash(folder);
    path.Replace(L"%appfolder%", folder);
    path.Replace(L"%APPFOLDER%", folder);
}
