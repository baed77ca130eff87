#include "dialogs/XShellBrowser.h"

#include "dialogs/XShellPidl.h"
#include "dialogs/XShellTreeCtrl.h"
#include "dialogs/XWaitCursor.h"
#include "foundation/XFileOperation.h"
#include "foundation/XOptionalApi.h"
#include "foundation/XWindowMessages.h"

#include <shlwapi.h>

namespace {

// The control panel's item as the desktop names it.
const wchar_t kControlPanel[] = L"::{26EE0668-A00A-44D7-9371-BEB064C98683}";

// Attributes asked of a folder: SFGAO_FOLDER, the display attributes, SFGAO_CANDELETE and
// SFGAO_CANRENAME, with or without SFGAO_HASSUBFOLDER.
const ULONG kItemAttributes = 0xA00FC030;
const ULONG kRemovableAttributes = 0x200FC030;

// Sets a flag for a scope and puts back what it was.
class FlagScope
{
public:
    explicit FlagScope(int& flag) : m_flag(flag), m_old(flag) { flag = 1; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    int& m_flag;
    int m_old;
};

bool IsWithin(const XShellItem* item, const XShellItem* ancestor)
{
    for (; item; item = item->pParent) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

XShellBrowser::XShellBrowser() {}

XShellBrowser::~XShellBrowser()
{
    Detach();
    if (pidlRecycleBin)
        CoTaskMemFree(pidlRecycleBin);
    FreePidl(pidlControlPanel);
}

HWND XShellBrowser::TreeWindow() const
{
    return pTree ? pTree->m_hWnd : nullptr;
}

void XShellBrowser::Detach()
{
    if (pTree) {
        if (pTree->m_hWnd && IsWindow(pTree->m_hWnd))
            pTree->UnsubclassWindow();
        delete pTree;
        pTree = nullptr;
    }
    delete pRoot;
    pRoot = nullptr;
    pCurrent = nullptr;
    bAttached = 0;
}

bool XShellBrowser::AttachTree(HWND owner, HWND tree)
{
    Detach();
    if (!GetShellMalloc())
        return false;
    hOwner = owner;
    pTree = new XShellTreeCtrl(this);
    if (!tree || !pTree->SubclassWindow(tree)) {
        delete pTree;
        pTree = nullptr;
        return false;
    }
    if (GetOptionalApi().pfnSetWindowTheme)
        GetOptionalApi().pfnSetWindowTheme(tree, L"Explorer", nullptr);

    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    SHFILEINFOW info = {};
    HIMAGELIST images = (HIMAGELIST)SHGetFileInfoW(windowsFolder, 0, &info, sizeof(info),
                                                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)images);
    SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
    SendMessageW(tree, TVM_SETSCROLLTIME, 100, 0);

    LPITEMIDLIST desktop = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop)) || !desktop)
        return false;
    pRoot = new XShellItem;
    pRoot->pidlRel = desktop;
    pRoot->pidlAbs = CopyPidl(desktop);
    pRoot->bHasSubfolders = 1;
    pRoot->bFolder = 1;
    if (!pidlRecycleBin && FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET,
                                                             &pidlRecycleBin)))
        pidlRecycleBin = nullptr;
    if (!pidlControlPanel)
        pidlControlPanel = PathToPidl(kControlPanel);
    pCurrent = pRoot;
    InsertItem(pRoot);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)pRoot->hItem);
    bAttached = 1;
    return true;
}

HTREEITEM XShellBrowser::InsertItem(XShellItem* item)
{
    if (!item->bFolder || !TreeWindow())
        return nullptr;
    if (item->sName.IsEmpty())
        item->sName = GetPidlDisplayName(item->pidlAbs);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = item->pParent ? item->pParent->hItem : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = (LPWSTR)item->sName.GetString();
    insert.item.iImage = GetShellIconIndex(item->pidlAbs, false);
    insert.item.iSelectedImage = GetShellIconIndex(item->pidlAbs, true);
    insert.item.cChildren = item->bHasSubfolders;
    insert.item.lParam = (LPARAM)item;
    item->hItem = (HTREEITEM)SendMessageW(TreeWindow(), TVM_INSERTITEMW, 0, (LPARAM)&insert);
    return item->hItem;
}

XShellItem* XShellBrowser::ItemFromTree(HTREEITEM hItem) const
{
    if (!hItem || !TreeWindow())
        return nullptr;
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    if (!SendMessageW(TreeWindow(), TVM_GETITEMW, 0, (LPARAM)&item))
        return nullptr;
    return (XShellItem*)item.lParam;
}

void XShellBrowser::SetChildCount(HTREEITEM hItem, int count)
{
    if (!hItem || !TreeWindow())
        return;
    TVITEMW item = {};
    item.mask = TVIF_CHILDREN;
    item.hItem = hItem;
    item.cChildren = count;
    SendMessageW(TreeWindow(), TVM_SETITEMW, 0, (LPARAM)&item);
}

XShellItem* XShellBrowser::MakeChild(XShellItem* parent, IShellFolder* folder,
                                     LPITEMIDLIST pidlRel, ULONG attributes)
{
    XShellItem* child = new XShellItem;
    child->parentFolder = folder;
    if (folder)
        folder->AddRef();
    child->pParent = parent;
    child->pidlRel = pidlRel;
    child->pidlAbs = CombinePidl(parent->pidlAbs, pidlRel);
    child->sName = GetPidlDisplayName(child->pidlAbs);
    child->bHasSubfolders = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    child->bFolder = 1;
    child->bCanRename = (attributes & SFGAO_CANRENAME) ? 1 : 0;
    child->bCanDelete = (attributes & SFGAO_CANDELETE) ? 1 : 0;
    return child;
}

bool XShellBrowser::Enumerate(XShellItem* item)
{
    if (!item)
        return false;
    IShellFolder* folder = BindToFolder(item->parentFolder, item->pidlRel);
    if (!folder)
        return false;
    IEnumIDList* items = nullptr;
    const SHCONTF flags = SHCONTF_FOLDERS | (opts.bHideHidden ? 0 : SHCONTF_INCLUDEHIDDEN);
    if (FAILED(folder->EnumObjects(nullptr, flags, &items))) {
        folder->Release();
        return false;
    }

    CAtlList<XShellItem*> fresh;
    LPITEMIDLIST pidl = nullptr;
    ULONG fetched = 0;
    while (items && items->Next(1, &pidl, &fetched) == S_OK && fetched == 1 && pidl) {
        LPCITEMIDLIST one[1] = {pidl};
        ULONG kind = SFGAO_REMOVABLE | SFGAO_STREAM;
        if (FAILED(folder->GetAttributesOf(1, one, &kind)))
            kind = 0;
        const bool removable = (kind & SFGAO_REMOVABLE) != 0;
        bool skip = opts.bHideStreams && (kind & SFGAO_STREAM);
        if (!skip && opts.bHideFloppies && removable) {
            SHDESCRIPTIONID description = {};
            if (SUCCEEDED(SHGetDataFromIDListW(folder, pidl, SHGDFIL_DESCRIPTIONID, &description,
                                               sizeof(description))) &&
                (description.dwDescriptionId == SHDID_COMPUTER_DRIVE35 ||
                 description.dwDescriptionId == SHDID_COMPUTER_DRIVE525))
                skip = true;
        }
        if (!skip && opts.bHideRecycleBin && pidlRecycleBin && ILIsEqual(pidl, pidlRecycleBin))
            skip = true;
        if (!skip && opts.bHideControlPanel && pidlControlPanel &&
            ILIsEqual(pidl, pidlControlPanel))
            skip = true;
        const bool assumeSubfolders = opts.bRemovableHasSubfolders && removable;
        ULONG attributes = assumeSubfolders ? kRemovableAttributes : kItemAttributes;
        if (!skip && FAILED(folder->GetAttributesOf(1, one, &attributes)))
            skip = true;
        if (skip) {
            FreePidl(pidl);
            continue;
        }
        if (assumeSubfolders)
            attributes |= SFGAO_HASSUBFOLDER;
        fresh.AddTail(MakeChild(item, folder, pidl, attributes));
        pidl = nullptr;
    }
    if (items)
        items->Release();

    // Merge: a child found again keeps its tree item, its children and its expansion.
    CAtlList<XShellItem*> merged;
    while (!fresh.IsEmpty()) {
        XShellItem* child = fresh.RemoveHead();
        POSITION found = nullptr;
        for (POSITION pos = item->childItems.GetHeadPosition(); pos;) {
            POSITION at = pos;
            XShellItem* old = item->childItems.GetNext(pos);
            if (folder->CompareIDs(0, child->pidlRel, old->pidlRel) == S_OK) {
                found = at;
                break;
            }
        }
        if (found) {
            merged.AddTail(item->childItems.GetAt(found));
            item->childItems.RemoveAt(found);
            delete child;
        } else {
            merged.AddTail(child);
            if (TreeWindow() && item->hItem)
                InsertItem(child);
        }
    }
    bool currentGone = false;
    while (!item->childItems.IsEmpty()) {
        XShellItem* gone = item->childItems.RemoveHead();
        if (IsWithin(pCurrent, gone))
            currentGone = true;
        if (gone->hItem && TreeWindow())
            SendMessageW(TreeWindow(), TVM_DELETEITEM, 0, (LPARAM)gone->hItem);
        delete gone;
    }
    item->childItems.AddTailList(&merged);
    merged.RemoveAll();
    // The current folder vanished with the level: the refreshed folder is current now.
    if (currentGone) {
        pCurrent = item;
        PathChanged();
    }

    if (TreeWindow() && item->hItem) {
        FlagScope busy(bBusy);
        TVSORTCB sort = {};
        sort.hParent = item->hItem;
        sort.lpfnCompare = CompareItems;
        SendMessageW(TreeWindow(), TVM_SORTCHILDRENCB, 0, (LPARAM)&sort);
    }
    folder->Release();
    return true;
}

int CALLBACK XShellBrowser::CompareItems(LPARAM first, LPARAM second, LPARAM)
{
    XShellItem* a = (XShellItem*)first;
    XShellItem* b = (XShellItem*)second;
    if (!a || !b || !a->parentFolder)
        return 0;
    HRESULT hr = a->parentFolder->CompareIDs(0, a->pidlRel, b->pidlRel);
    if (FAILED(hr))
        return 0;
    return (short)(hr & 0xFFFF);
}

void XShellBrowser::PathChanged()
{
    if (!pCurrent)
        return;
    GetPidlPath(pCurrent->pidlAbs, sPath);
    sDisplayName = GetPidlDisplayName(pCurrent->pidlAbs);
    if (hOwner)
        SendMessageW(hOwner, WM_XSHELL_NOTIFY_PATHCHANGED, 0, 0);
}

LRESULT XShellBrowser::OnItemExpanding(NMTREEVIEWW* nm)
{
    if ((nm->action & 0x0003) != TVE_EXPAND || !nm->itemNew.hItem || bBusy)
        return 0;
    XShellItem* item = ItemFromTree(nm->itemNew.hItem);
    if (!item)
        return 0;
    XWaitCursor wait;
    SendMessageW(TreeWindow(), WM_SETREDRAW, FALSE, 0);
    {
        FlagScope busy(bBusy);
        Enumerate(item);
    }
    if (item->childItems.IsEmpty())
        SetChildCount(nm->itemNew.hItem, 0);
    SendMessageW(TreeWindow(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(TreeWindow(), nullptr, TRUE);
    return 0;
}

void XShellBrowser::OnSelChanged(NMTREEVIEWW* nm)
{
    if (bBusy || !(nm->itemNew.mask & TVIF_PARAM) || !nm->itemNew.lParam)
        return;
    XWaitCursor wait;
    pCurrent = (XShellItem*)nm->itemNew.lParam;
    PathChanged();
}

bool XShellBrowser::SelectPath(const wchar_t* path)
{
    LPITEMIDLIST pidl = PathToPidl(path);
    if (!pidl)
        return false;
    bool selected = SelectPidl(pidl);
    FreePidl(pidl);
    return selected;
}

bool XShellBrowser::SelectPidl(LPCITEMIDLIST pidlAbs)
{
    if (!pRoot || !pidlAbs)
        return false;
    const int n = PidlItemCount(pidlAbs);
    XShellItem* node = pRoot;
    for (int j = 1; j <= n; j++) {
        LPITEMIDLIST prefix = PidlPrefix(pidlAbs, j);
        SHFILEINFOW info = {};
        const bool named = prefix && SHGetFileInfoW((LPCWSTR)prefix, 0, &info, sizeof(info),
                                                    SHGFI_DISPLAYNAME | SHGFI_PIDL);
        FreePidl(prefix);
        if (!named)
            return false;
        XShellItem* child = nullptr;
        for (int attempt = 0; attempt < 2 && !child; attempt++) {
            if (attempt == 1)
                Enumerate(node);
            for (POSITION pos = node->childItems.GetHeadPosition(); pos && !child;) {
                XShellItem* candidate = node->childItems.GetNext(pos);
                if (_wcsicmp(candidate->sName, info.szDisplayName) == 0)
                    child = candidate;
            }
        }
        if (!child)
            return false;
        node = child;
    }
    pCurrent = node;
    PathChanged();
    if (TreeWindow() && node->hItem) {
        FlagScope busy(bBusy);
        SendMessageW(TreeWindow(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)node->hItem);
    }
    return true;
}

bool XShellBrowser::CreateNewFolder(const wchar_t* baseName)
{
    if (!TreeWindow() || !pCurrent)
        return false;
    {
        FlagScope busy(bBusy);
        SendMessageW(TreeWindow(), TVM_EXPAND, TVE_EXPAND, (LPARAM)pCurrent->hItem);
    }
    if (sPath.IsEmpty() || !PathIsDirectoryW(sPath))
        return false;
    CStringW folder = sPath;
    if (folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    CStringW target = folder + baseName;
    for (int i = 2; GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES; i++) {
        if (i > 10000)
            return false;
        CStringW name;
        name.Format(L"%s (%d)", baseName, i);
        target = folder + name;
    }
    if (SHCreateDirectoryExW(hOwner, target, nullptr) != ERROR_SUCCESS)
        return false;

    LPITEMIDLIST full = ILCreateFromPathW(target);
    if (!full)
        return false;
    LPITEMIDLIST pidlRel = CopyPidl(ILFindLastID(full));
    ILFree(full);
    if (!pidlRel)
        return false;
    IShellFolder* parent = BindToFolder(pCurrent->parentFolder, pCurrent->pidlRel);
    ULONG attributes = kItemAttributes;
    LPCITEMIDLIST one[1] = {pidlRel};
    if (!parent || FAILED(parent->GetAttributesOf(1, one, &attributes)))
        attributes = 0;
    XShellItem* item = MakeChild(pCurrent, parent, pidlRel, attributes);
    if (parent)
        parent->Release();
    pCurrent->childItems.AddTail(item);

    if (hOwner)
        SendMessageW(hOwner, WM_NEXTDLGCTL, (WPARAM)TreeWindow(), 1);
    if (!InsertItem(item))
        return false;
    SetChildCount(pCurrent->hItem, 1);
    SendMessageW(TreeWindow(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item->hItem);
    SendMessageW(TreeWindow(), TVM_EDITLABELW, 0, (LPARAM)item->hItem);
    return true;
}

bool XShellBrowser::CanRenameSelection()
{
    if (!opts.bAllowRename || !TreeWindow())
        return false;
    HTREEITEM caret = (HTREEITEM)SendMessageW(TreeWindow(), TVM_GETNEXTITEM, TVGN_CARET, 0);
    XShellItem* item = ItemFromTree(caret);
    return item && item->bCanRename;
}

void XShellBrowser::OnKeyF2()
{
    if (!CanRenameSelection())
        return;
    pTree->bEditing = 1;
    HTREEITEM caret = (HTREEITEM)SendMessageW(TreeWindow(), TVM_GETNEXTITEM, TVGN_CARET, 0);
    SendMessageW(TreeWindow(), TVM_EDITLABELW, 0, (LPARAM)caret);
}

LRESULT XShellBrowser::OnBeginLabelEdit(NMTVDISPINFOW*)
{
    if (pTree->bEditing)
        return 0;
    if (!CanRenameSelection())
        return 1;
    pTree->bEditing = 1;
    return 0;
}

LRESULT XShellBrowser::OnEndLabelEdit(NMTVDISPINFOW* nm)
{
    pTree->bEditing = 0;
    if (!nm->item.pszText)
        return 0;
    XShellItem* item = (XShellItem*)nm->item.lParam;
    if (!item)
        item = ItemFromTree(nm->item.hItem);
    if (!item || !item->parentFolder)
        return 0;
    LPITEMIDLIST newRel = nullptr;
    HRESULT hr = item->parentFolder->SetNameOf(TreeWindow(), item->pidlRel, nm->item.pszText,
                                               SHGDN_NORMAL, &newRel);
    if (FAILED(hr) || !newRel) {
        FreePidl(newRel);
        return 0;
    }
    FreePidl(item->pidlRel);
    item->pidlRel = newRel;
    FreePidl(item->pidlAbs);
    item->pidlAbs = item->pParent ? CombinePidl(item->pParent->pidlAbs, newRel) : CopyPidl(newRel);
    item->sName = GetPidlDisplayName(item->pidlAbs);
    nm->item.pszText = (LPWSTR)item->sName.GetString();
    // The sub-folders read so far carry the old path: they are read anew at the next
    // expansion.
    if (!item->childItems.IsEmpty() && !IsWithin(pCurrent, item->childItems.GetHead())) {
        for (POSITION pos = item->childItems.GetHeadPosition(); pos;) {
            XShellItem* child = item->childItems.GetNext(pos);
            if (child->hItem)
                SendMessageW(TreeWindow(), TVM_DELETEITEM, 0, (LPARAM)child->hItem);
        }
        item->DestroyChildren();
        SetChildCount(item->hItem, 1);
    }
    PathChanged();
    return 1;
}

void XShellBrowser::OnKeyDelete()
{
    if (!opts.bAllowDelete || !pCurrent || !pCurrent->bCanDelete || !pCurrent->pParent)
        return;
    CStringW path;
    if (!GetPidlPath(pCurrent->pidlAbs, path))
        return;
    XFileOperation operation;
    operation.m_op.hwnd = hOwner;
    operation.m_op.wFunc = FO_DELETE;
    operation.m_op.fFlags = FOF_ALLOWUNDO;
    operation.AddSource(path);
    operation.m_bReady = TRUE;
    bool aborted = false;
    const bool done = operation.Execute(&aborted);
    // A declined confirmation can still report success: the folder must be gone.
    if (!done || !operation.m_bExecuted || aborted ||
        GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return;

    XShellItem* item = pCurrent;
    XShellItem* parent = item->pParent;
    for (POSITION pos = parent->childItems.GetHeadPosition(); pos;) {
        POSITION at = pos;
        if (parent->childItems.GetNext(pos) == item) {
            parent->childItems.RemoveAt(at);
            break;
        }
    }
    pCurrent = parent; // until the tree selects another item
    if (item->hItem)
        SendMessageW(TreeWindow(), TVM_DELETEITEM, 0, (LPARAM)item->hItem);
    delete item;
    HTREEITEM caret = (HTREEITEM)SendMessageW(TreeWindow(), TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (!caret && parent->hItem)
        SendMessageW(TreeWindow(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)parent->hItem);
    else if (pCurrent == parent && sPath == path)
        PathChanged(); // the tree moved its selection without telling
}
