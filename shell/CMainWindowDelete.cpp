// Deleting the file of the current page, or the whole archive it comes from, to the recycle
// bin or for good (see CMainWindow.h). Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "engine/CArchiveManager.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XFileOperation.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "shell/IFileOperations.h"

namespace {

class CShellFileOperations : public IFileOperations
{
public:
    bool Delete(HWND owner, const CAtlArray<CStringW>& sources, FILEOP_FLAGS flags,
                bool* aborted) override
    {
        XFileOperation operation;
        for (size_t i = 0; i < sources.GetCount(); i++)
            operation.AddSource(sources[i]);
        operation.m_op.hwnd = owner;
        operation.m_op.wFunc = FO_DELETE;
        operation.m_op.fFlags = flags;
        operation.m_bReady = TRUE;
        return operation.Execute(aborted);
    }
    bool IsRecycleConfirmEnabled() override { return ::IsRecycleConfirmEnabled(); }
    bool AskYesNo(HWND owner, const wchar_t* question) override
    {
        return XMessageBox::Show(owner, question, g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                                 XMessageBox::SET_YES_NO) == IDYES;
    }
};

// true when the path lies inside the folder (a folder path without trailing "\").
bool IsInsideFolder(const CStringW& path, const CStringW& folder)
{
    return !folder.IsEmpty() && path.GetLength() > folder.GetLength() &&
           path[folder.GetLength()] == L'\\' &&
           _wcsnicmp(path, folder, static_cast<size_t>(folder.GetLength())) == 0;
}

} // namespace

IFileOperations& GetShellFileOperations()
{
    static CShellFileOperations s_operations;
    return s_operations;
}

void CMainWindow::DeleteCurrent(int permanent)
{
    DeleteFileOrArchive(permanent, m_hWnd);
    ResetZoomState();
    ShowBackgroundIfEmpty();
    ShowImageNow(0, 0, 0, -1);
    FitWindowToImage(0);
}

int CMainWindow::DeleteFileOrArchive(int permanent, HWND owner)
{
    ShowCursorNow();
    if (!workerHost)
        return 0;
    IFileOperations& shell = fileOperations ? *fileOperations : GetShellFileOperations();
    CStringW path;
    CStringW name;
    {
        XAutoLock hold(workerHost->viewState.lock);
        CFileList& list = workerHost->viewState.fileList;
        const CFileItem* item = list.GetItem(list.GetCurrentIndex());
        if (!item)
            return 0;
        path = item->path;
        name = item->name;
    }

    const int bar = path.Find(L'|');
    if (bar < 0) {
        // A loose file: with bAskDelete the shell asks, or the program when the shell
        // would not ask before a move to the recycle bin.
        if (!permanent && g_settings.bAskDelete && !shell.IsRecycleConfirmEnabled() &&
            !shell.AskYesNo(owner, g_language.GetText(L"TEXT_ASK_DELETE_IMAGE", L"TEXT")))
            return 0;
        FILEOP_FLAGS flags = FOF_SILENT;
        if (!permanent)
            flags |= FOF_ALLOWUNDO;
        if (!g_settings.bAskDelete)
            flags |= FOF_NOCONFIRMATION;
        CAtlArray<CStringW> sources;
        sources.Add(path);
        bool aborted = false;
        if (!shell.Delete(owner, sources, flags, &aborted) || aborted)
            return 0;
        ShowMessage(L"%s %s", static_cast<const wchar_t*>(name),
                    g_language.GetText(L"TEXT_DELETE", L"TEXT"));
        XAutoLock hold(workerHost->viewState.lock);
        workerHost->viewState.fileList.RemoveCurrent();
        return 1;
    }

    // An archive entry: the whole archive goes, always after a question. For an archive
    // inside an archive that is the outer file the user opened.
    CStringW archive = path.Left(bar);
    const int question = archive.Find(L'?');
    const bool nested = question >= 0;
    if (nested)
        archive = archive.Left(question);
    CStringW text = g_language.GetText(L"TEXT_ASK_DELETE_ARCHIVE", L"TEXT");
    text.Replace(L"${FILENAME}", archive);
    if (!shell.AskYesNo(owner, text))
        return 0;

    CAtlArray<CStringW> volumes;
    workerHost->worker.SendCommand(WORKER_CMD_GET_ARCHIVE_VOLUMES, &volumes, 0, INFINITE,
                                   nullptr);
    // The engine names the files of the archive it has open: for a nested archive that is
    // its extracted copy in the engine's own folder, which is no file of the user's; and
    // when the engine holds another archive than the asked one (a list of several
    // archives), its files are not the ones the user agreed to delete.
    CAtlArray<CStringW> sources;
    const CStringW engineFolder = CArchiveManager::GetProcessTempFolder();
    bool namesArchive = false;
    for (size_t i = 0; i < volumes.GetCount(); i++) {
        if (IsInsideFolder(volumes[i], engineFolder))
            continue;
        sources.Add(volumes[i]);
        namesArchive = namesArchive || volumes[i].CompareNoCase(archive) == 0;
    }
    if (!namesArchive) {
        sources.RemoveAll();
        sources.Add(archive);
    }

    const CStringW shown = currentPath;
    if (!GoToNextPath(shown, 1) && !GoToNextPath(shown, -1))
        CloseFile();

    FILEOP_FLAGS flags = FOF_SILENT | FOF_NOCONFIRMATION;
    if (!permanent)
        flags |= FOF_ALLOWUNDO;
    if (!shell.Delete(owner, sources, flags, nullptr))
        return 0;
    ShowMessage(L"%s %s", static_cast<const wchar_t*>(archive),
                g_language.GetText(L"TEXT_DELETE", L"TEXT"));
    return 1;
}
