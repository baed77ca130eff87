#include "dialogs/XShellPidl.h"

#include <shellapi.h>
#include <string.h>

namespace {

// Holds the allocator until the process ends.
struct ShellMallocHolder
{
    IMalloc* malloc = nullptr;
    bool asked = false;
    ~ShellMallocHolder()
    {
        if (malloc)
            malloc->Release();
    }
};

ShellMallocHolder& Holder()
{
    static ShellMallocHolder holder;
    return holder;
}

LPITEMIDLIST NextItem(LPCITEMIDLIST pidl)
{
    return (LPITEMIDLIST)((const BYTE*)pidl + pidl->mkid.cb);
}

LPITEMIDLIST Allocate(UINT bytes)
{
    IMalloc* m = GetShellMalloc();
    if (!m)
        return nullptr;
    LPITEMIDLIST pidl = (LPITEMIDLIST)m->Alloc(bytes);
    if (pidl)
        memset(pidl, 0, bytes);
    return pidl;
}

} // namespace

IMalloc* GetShellMalloc()
{
    ShellMallocHolder& holder = Holder();
    if (!holder.asked) {
        holder.asked = true;
        if (FAILED(SHGetMalloc(&holder.malloc)))
            holder.malloc = nullptr;
    }
    return holder.malloc;
}

void FreePidl(LPITEMIDLIST& pidl)
{
    if (pidl) {
        if (IMalloc* m = GetShellMalloc())
            m->Free(pidl);
        pidl = nullptr;
    }
}

UINT PidlItemBytes(LPCITEMIDLIST pidl)
{
    UINT bytes = 0;
    for (; pidl && pidl->mkid.cb; pidl = NextItem(pidl))
        bytes += pidl->mkid.cb;
    return bytes;
}

int PidlItemCount(LPCITEMIDLIST pidl)
{
    int count = 0;
    for (; pidl && pidl->mkid.cb; pidl = NextItem(pidl))
        count++;
    return count;
}

LPITEMIDLIST CopyPidl(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return nullptr;
    const UINT bytes = PidlItemBytes(pidl);
    LPITEMIDLIST copy = Allocate(bytes + 2);
    if (copy)
        memcpy(copy, pidl, bytes);
    return copy;
}

LPITEMIDLIST CombinePidl(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    const UINT bytes1 = PidlItemBytes(first);
    const UINT bytes2 = PidlItemBytes(second);
    LPITEMIDLIST combined = Allocate(bytes1 + bytes2 + 2);
    if (!combined)
        return nullptr;
    if (bytes1)
        memcpy(combined, first, bytes1);
    if (bytes2)
        memcpy((BYTE*)combined + bytes1, second, bytes2);
    return combined;
}

LPITEMIDLIST PidlPrefix(LPCITEMIDLIST pidl, int n)
{
    UINT bytes = 0;
    LPCITEMIDLIST item = pidl;
    for (int i = 0; i < n && item && item->mkid.cb; i++) {
        bytes += item->mkid.cb;
        item = NextItem(item);
    }
    LPITEMIDLIST prefix = Allocate(bytes + 2);
    if (prefix && bytes)
        memcpy(prefix, pidl, bytes);
    return prefix;
}

LPITEMIDLIST PathToPidl(const wchar_t* path)
{
    if (!path || wcslen(path) >= MAX_PATH)
        return nullptr;
    wchar_t buffer[MAX_PATH];
    wcscpy(buffer, path);
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return nullptr;
    LPITEMIDLIST pidl = nullptr;
    HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, buffer, nullptr, &pidl, nullptr);
    desktop->Release();
    if (FAILED(hr)) {
        // ParseDisplayName allocates with the same allocator (the task allocator).
        FreePidl(pidl);
        return nullptr;
    }
    return pidl;
}

CStringW GetPidlDisplayName(LPCITEMIDLIST pidlAbs)
{
    SHFILEINFOW info = {};
    if (!pidlAbs ||
        !SHGetFileInfoW((LPCWSTR)pidlAbs, 0, &info, sizeof(info), SHGFI_DISPLAYNAME | SHGFI_PIDL))
        return CStringW(L"???");
    return CStringW(info.szDisplayName);
}

bool GetPidlPath(LPCITEMIDLIST pidlAbs, CStringW& path)
{
    path.Empty();
    if (!pidlAbs)
        return false;
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetPathFromIDListW(pidlAbs, buffer))
        return false;
    buffer[MAX_PATH] = 0;
    path = buffer;
    return !path.IsEmpty();
}

IShellFolder* BindToFolder(IShellFolder* parentFolder, LPCITEMIDLIST pidlRel)
{
    IShellFolder* folder = nullptr;
    if (!parentFolder) {
        if (FAILED(SHGetDesktopFolder(&folder)))
            return nullptr;
        return folder;
    }
    if (FAILED(parentFolder->BindToObject(pidlRel, nullptr, IID_IShellFolder, (void**)&folder)))
        return nullptr;
    return folder;
}

int GetShellIconIndex(LPCITEMIDLIST pidlAbs, bool open)
{
    SHFILEINFOW info = {};
    UINT flags = SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON;
    flags |= open ? SHGFI_OPENICON : SHGFI_LINKOVERLAY;
    if (!pidlAbs || !SHGetFileInfoW((LPCWSTR)pidlAbs, 0, &info, sizeof(info), flags))
        return -1;
    return info.iIcon;
}
