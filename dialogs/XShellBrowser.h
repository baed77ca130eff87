// XShellBrowser: turns a plain tree-view control of a dialog into a browser of the shell
// namespace: the desktop at the root, This PC, drives and every folder below, each with
// the system's small icon, expanded on demand, renamed in place, deleted to the recycle
// bin with Delete and extended with new sub-folders. It keeps one current folder (sPath,
// sDisplayName) and tells its owner of every change with WM_XSHELL_NOTIFY_PATHCHANGED
// (sent, wParam 0, lParam 0). The owner must reflect the tree's notifications to it
// (REFLECT_NOTIFICATIONS) and outlive nothing: the browser is detached by its destructor.
// Shell failures are silent: an item that cannot be read is left out. User-interface
// thread only.
#pragma once

#include "dialogs/XShellItem.h"

class XShellTreeCtrl;

class XShellBrowser
{
public:
    XShellBrowser();
    ~XShellBrowser();
    XShellBrowser(const XShellBrowser&) = delete;
    XShellBrowser& operator=(const XShellBrowser&) = delete;

    // Copies the options; they take effect at the next enumeration.
    void SetOptions(XShellListOptions options) { opts = options; }
    // Takes over the tree: subclasses it, gives it the system image list, builds the
    // desktop root and expands it. false when the shell or the tree refuses.
    bool AttachTree(HWND owner, HWND tree);
    // Lets go of the tree (its window keeps living) and of the whole item tree.
    void Detach();

    // Selects the folder of the path, enumerating the levels on the way; false (nothing
    // changed) for a path that names no item or has MAX_PATH characters or more.
    bool SelectPath(const wchar_t* path);
    // The same with an absolute list that the caller keeps.
    bool SelectPidlItem(LPCITEMIDLIST pidlAbs) { return SelectPidl(pidlAbs); }
    bool SelectPidl(LPCITEMIDLIST pidlAbs);
    // Creates a sub-folder of the current file-system folder named baseName, or
    // "baseName (i)" with the first free i from 2, selects it and opens its label for
    // editing. false for a virtual current folder, no free name up to 10000, or a failure.
    bool CreateNewFolder(const wchar_t* baseName);

    // The tree's caret item may be renamed (option and the item's right).
    bool CanRenameSelection();

    // Reflected tree notifications and keys, from XShellTreeCtrl.
    LRESULT OnItemExpanding(NMTREEVIEWW* nm);
    void OnSelChanged(NMTREEVIEWW* nm);
    LRESULT OnBeginLabelEdit(NMTVDISPINFOW* nm);
    LRESULT OnEndLabelEdit(NMTVDISPINFOW* nm);
    void OnKeyF2();
    void OnKeyDelete();

    // Reads the item's children anew and merges them with the old ones (kept with their
    // tree items and expansion); false, nothing changed, when the folder cannot be read.
    bool Enumerate(XShellItem* item);

    int bAttached = 0;
    XShellTreeCtrl* pTree = nullptr; // owned
    XShellItem* pRoot = nullptr;     // owned (the desktop)
    XShellItem* pCurrent = nullptr;  // not owned
    XShellListOptions opts;
    HWND hOwner = nullptr;
    CStringW sPath;        // file-system path of pCurrent; empty for a virtual folder
    CStringW sDisplayName; // display name of pCurrent
    LPITEMIDLIST pidlRecycleBin = nullptr;
    LPITEMIDLIST pidlControlPanel = nullptr;
    int bBusy = 0; // expansion and selection notifications are ignored

private:
    HWND TreeWindow() const;
    HTREEITEM InsertItem(XShellItem* item);
    XShellItem* ItemFromTree(HTREEITEM hItem) const;
    void PathChanged();
    // A new child of parent from a relative list (taken over) and its attributes.
    XShellItem* MakeChild(XShellItem* parent, IShellFolder* folder, LPITEMIDLIST pidlRel,
                          ULONG attributes);
    void SetChildCount(HTREEITEM hItem, int count);
    static int CALLBACK CompareItems(LPARAM first, LPARAM second, LPARAM);
};
