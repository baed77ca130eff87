// The next and previous folder or archive, opening a folder (through the folder chooser,
// with or without its sub-folders), and the reaction to changes in the shown page's folder
// (see CMainWindow.h). Calling thread: the user-interface thread; the list is read under
// the view state's lock, which is never held while the engine is asked.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "dialogs/CSelectFolderDlg.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XFileKind.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XTrace.h"
#include "shell/FolderWalk.h"

#include <shlwapi.h>

namespace {

const wchar_t* Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

} // namespace

// ---- next and previous folder or archive ------------------------------------------------

int CMainWindow::GoToNextPath(const wchar_t* path, int step)
{
    // A copy: opening a sibling changes the window's own path texts.
    const CStringW shown = path ? path : L"";
    if (shown.IsEmpty()) {
        ShowMessage(L"%s", Text(L"TEXT_NEXTPATH_NOFILE"));
        return 0;
    }
    bool archiveWalk = false;
    const CStringW source = GetWalkSource(shown, &archiveWalk);
    CAtlArray<CStringW> siblings;
    if (!ListWalkSiblings(source, archiveWalk, siblings))
        return 0;
    int index = -1;
    for (size_t i = 0; i < siblings.GetCount() && index < 0; i++) {
        if (siblings[i] == source)
            index = static_cast<int>(i);
    }
    if (index < 0)
        return 0;
    // Siblings without pages are passed over, each with its own message.
    const int count = static_cast<int>(siblings.GetCount());
    for (int offset = step;; offset += step) {
        if (OpenNextPath(index, offset, siblings))
            return 1;
        const int target = index + offset;
        if (target < 0 || target >= count)
            return 0;
    }
}

int CMainWindow::OpenNextPath(int index, int offset, const CAtlArray<CStringW>& list)
{
    const int target = index + offset;
    if (target < 0) {
        ShowMessage(L"%s", Text(L"TEXT_PREVPATH_LASTFOLDER"));
        return 0;
    }
    if (target >= static_cast<int>(list.GetCount())) {
        ShowMessage(L"%s", Text(L"TEXT_NEXTPATH_LASTFOLDER"));
        return 0;
    }
    const CStringW entry = list[static_cast<size_t>(target)];
    ShowMessage(L"%s%s", Text(offset > 0 ? L"TEXT_NEXTPATH_OPENFOLDER" : L"TEXT_PREVPATH_OPENFOLDER"),
                static_cast<const wchar_t*>(entry));
    if (PathIsDirectoryW(entry))
        OpenFolder(entry);
    else
        OpenAndShow(entry);
    if (!IsListEmpty())
        return 1;
    CloseFile();
    return 0;
}

// ---- opening a folder ---------------------------------------------------------------------

int CMainWindow::SelectFolder(HWND owner, const wchar_t* startFolder, CStringW* folder,
                              int* openSubfolders)
{
    CSelectFolderDlg chooser;
    chooser.sStartPath = startFolder ? startFolder : L"";
    if (!sSkinSource.IsEmpty())
        chooser.sSkinSource = sSkinSource;
    if (chooser.DoModal(owner) != IDOK)
        return 0;
    *folder = chooser.sResultPath;
    *openSubfolders = chooser.bOpenSubfolders;
    return 1;
}

void CMainWindow::OpenFolder(const wchar_t* path)
{
    ShowCursorNow();
    // A recent folder that was deleted still opens the chooser near it.
    CStringW start = g_settings.sRecentFolder;
    for (int i = 0; i < 3 && !PathIsDirectoryW(start); i++)
        start = GetParentFolder(start);
    CStringW folder = path ? path : L"";
    int openSubfolders = 0;
    if (folder.IsEmpty() &&
        (!SelectFolder(m_hWnd, start, &folder, &openSubfolders) || folder.IsEmpty()))
        return;
    LeaveCurrentSource();
    g_appState.bArchiveSource = 0;
    if (openSubfolders)
        OpenFolderContents(folder);
    else
        OpenFileOrArchive(folder, 0);
    g_settings.sRecentFolder = folder;
    SortFileList(1);
    ShowAfterOpen(0);
}

void CMainWindow::OpenFolderContents(const wchar_t* path)
{
    OpenFileOrArchive(path, 0);
    CAtlArray<CStringW> subfolders;
    ListSubfolders(path, subfolders);
    for (size_t i = 0; i < subfolders.GetCount(); i++)
        OpenFileOrArchive(subfolders[i], 0);
}

// ---- watching the shown page's folder -------------------------------------------------------

LRESULT CMainWindow::OnDirectoryChangeMonitor(WPARAM action)
{
    CStringW name;
    if (action == 1) {
        name = folderMonitor.addedName;
    } else if (action == 2) {
        name = folderMonitor.removedName;
        if (!workerHost)
            return 0;
        const CStringW path = JoinPath(folderMonitor.folder, name, L"\\");
        XAutoLock hold(workerHost->viewState.lock);
        if (workerHost->viewState.fileList.FindPath(path) < 0)
            return 0; // not one of the pages
    } else {
        return 0; // renames and rewrites leave the list as it is
    }
    // A burst of changes restarts the timer each time: one reload after the last.
    if (ClassifyFileExt(GetFileExtension(name)) == FILEKIND_IMAGE)
        SetTimer(TIMER_FOLDER_CHANGED, 300);
    return 0;
}

void CMainWindow::DoFolderItemChanged()
{
    KillTimer(TIMER_FOLDER_CHANGED);
    const CStringW shown = currentPath;
    if (shown.IsEmpty() || shown.Find(L'|') >= 0)
        return;
    XTrace(L"@@bDoFolderItemChanged - %s", static_cast<const wchar_t*>(shown));
    folderReloads++;
    const int savedZoomActive = zoomActive;
    const int savedZoomPercent = zoomPercent;
    const RECT savedViewRect = viewRect;
    const int savedScrollable = scrollable;
    const POINT savedScroll = {scrollX, scrollY};
    ClearFileList();
    if (!OpenFileOrArchive(shown, 1))
        return;
    SortFileList(1);
    if (savedZoomActive) {
        zoomActive = savedZoomActive;
        zoomPercent = savedZoomPercent;
        viewRect = savedViewRect;
        scrollable = savedScrollable;
        scrollX = savedScroll.x;
        scrollY = savedScroll.y;
        ShowImage(0, 1, 0, -1);
    } else {
        ShowAfterOpen(0);
    }
}
