#include "foundation/XPathShell.h"

#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Frees a shell item list when it goes out of scope.
class ItemList
{
public:
    explicit ItemList(PIDLIST_ABSOLUTE p) : m_p(p) {}
    ~ItemList()
    {
        if (m_p)
            ILFree(m_p);
    }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    PIDLIST_ABSOLUTE Get() const { return m_p; }

private:
    PIDLIST_ABSOLUTE m_p;
};

// Selects the start folder (passed as lpData) once the dialog is up. The request is made
// twice: wine's dialog reads the path's folders, lists the tree, and finds the path's items
// in the listing by comparing the shell's ids byte for byte, and its ids carry each folder's
// write and last-access times. Reading a folder changed since it was last read moves its
// access time, so the first request can miss a folder that its own reading moved (the
// start folder's parent after a file was saved there, say) and leave the dialog at the top
// of the tree. The second request reads the path again, now settled, and finds it in the
// listing; when the first one succeeded it changes nothing. A folder on the path that
// another program changes while the dialog starts still defeats both.
int CALLBACK BrowseFolderCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData)
{
    const wchar_t* pszStart = reinterpret_cast<const wchar_t*>(lpData);
    if (uMsg == BFFM_INITIALIZED && pszStart && *pszStart) {
        SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
        SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
    }
    return 0;
}

} // namespace

CStringW BrowseForFolder(const wchar_t* pszStartFolder, HWND hwndOwner, const wchar_t* pszTitle)
{
    BROWSEINFOW bi = {};
    bi.hwndOwner = hwndOwner;
    bi.pidlRoot = nullptr;
    bi.lpszTitle = pszTitle;
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_STATUSTEXT | BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseFolderCallback;
    bi.lParam = reinterpret_cast<LPARAM>(pszStartFolder);
    ItemList chosen(SHBrowseForFolderW(&bi));
    if (!chosen.Get())
        return CStringW();
    wchar_t buf[MAX_PATH];
    if (!SHGetPathFromIDListW(chosen.Get(), buf))
        return CStringW();
    return CStringW(buf);
}

bool ShowInExplorer(const wchar_t* pszPath)
{
    if (!pszPath)
        return false;
    if (FileExists(pszPath)) {
        ItemList folder(ILCreateFromPathW(GetParentFolder(pszPath)));
        ItemList file(ILCreateFromPathW(pszPath));
        if (folder.Get() && file.Get()) {
            PCUITEMID_CHILD item = file.Get();
            if (SUCCEEDED(SHOpenFolderAndSelectItems(folder.Get(), 1, &item, 0)))
                return true;
        }
    }
    if (!PathIsDirectoryW(pszPath)) {
        CStringW parent = GetParentFolder(pszPath);
        if (*pszPath && !parent.IsEmpty() && PathIsDirectoryW(parent))
            return ShowInExplorer(parent);
        return false;
    }
    {
        ItemList folder(ILCreateFromPathW(pszPath));
        if (folder.Get()) {
            PCUITEMID_CHILD item = folder.Get();
            if (SUCCEEDED(SHOpenFolderAndSelectItems(folder.Get(), 1, &item, 0)))
                return true;
        }
    }
    HINSTANCE h = ShellExecuteW(nullptr, L"open", pszPath, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(h) > 32;
}

CStringW FormatByteSizeShort(INT64 nBytes)
{
    wchar_t buf[128];
    if (!StrFormatByteSizeW(nBytes, buf, 128))
        return CStringW();
    return CStringW(buf);
}
