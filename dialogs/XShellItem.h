// XShellItem: one folder of the shell folder tree, and XShellListOptions, the tree's
// option record. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

// One shell item of the tree, owned by its parent (the root by the browser). Destroying
// it destroys its children first, frees both lists and releases parentFolder.
class XShellItem
{
public:
    XShellItem() = default;
    ~XShellItem();
    XShellItem(const XShellItem&) = delete;
    XShellItem& operator=(const XShellItem&) = delete;

    // Destroys the children (their tree items are left to the caller).
    void DestroyChildren();

    HTREEITEM hItem = nullptr;        // null until inserted
    CAtlList<XShellItem*> childItems; // owned, in the order of the last enumeration
    LPITEMIDLIST pidlRel = nullptr;   // owned, relative to the parent folder
    LPITEMIDLIST pidlAbs = nullptr;   // owned, from the desktop
    XShellItem* pParent = nullptr;    // not owned; null for the root
    CStringW sName;                   // display name
    IShellFolder* parentFolder = nullptr; // one reference; null for the root
    int bHasSubfolders = 0;
    int bFolder = 0; // taken from a folder enumeration (the only items shown)
    int bCanRename = 0;
    int bCanDelete = 0;
};

// The browser's options, copied by value. Fields the tree does not read are kept so the
// record stays whole for its other users.
struct XShellListOptions
{
    int bHideStreams = 1;            // a folder that is also a stream (a zip file) is not shown
    int nReserved1 = 1;
    int nReserved2 = 0;
    int bRemovableHasSubfolders = 1; // a removable item always gets the expand button
    int bHideFloppies = 1;           // 3.5" and 5.25" drives are not shown
    int bHideRecycleBin = 1;
    int bHideControlPanel = 1;
    int bHideHidden = 0;             // hidden folders are not shown
    int nReserved8 = 0;
    int nReserved9 = 1;
    int nReserved10 = 1;
    int nReserved11 = 1;
    int bAllowRename = 1;            // F2 and in-place editing rename folders
    int nReserved13 = 1;
    int bAllowDelete = 1;            // the Delete key deletes the current folder
    CStringW sColumnNames[4] = {L"Name", L"Size", L"Type", L"Modified"};
    int nColumnWidths[4] = {200, 70, 100, 200};
};
