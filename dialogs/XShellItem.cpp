#include "dialogs/XShellItem.h"

#include "dialogs/XShellPidl.h"

XShellItem::~XShellItem()
{
    DestroyChildren();
    FreePidl(pidlRel);
    FreePidl(pidlAbs);
    if (parentFolder)
        parentFolder->Release();
}

void XShellItem::DestroyChildren()
{
    while (!childItems.IsEmpty())
        delete childItems.RemoveHead();
}
