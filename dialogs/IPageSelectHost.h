// IPageSelectHost: what the page chooser (CPageSelectDlg) asks of the main window, which
// implements it; dialogs cannot reach the window itself. User-interface thread.
#pragma once

#include <windows.h>

class IPageSelectHost
{
public:
    virtual ~IPageSelectHost() = default;
    // Re-sorts the shared list by the method (0 name, 1 date, 2 size, 3 extension) and
    // order, keeps them in the settings and shows the current page again.
    virtual void SetSortMethod(int method, int descending) = 0;
    // Deletes the file of the shared list's current page (an archive entry: the archive)
    // and removes it from the list, asking first as the settings say. 1 when it is gone; 0
    // when refused or failed, the list unchanged. owner: the window of the questions.
    virtual int DeleteFileOrArchive(int permanent, HWND owner) = 0;
    // Raised while the chooser exists: the window leaves folder-change notices alone then.
    virtual void SetPageSelectOpen(int open) = 0;
};
