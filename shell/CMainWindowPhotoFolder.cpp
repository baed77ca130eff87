// The photo folders: copying or moving the shown file into one (the engine does the file
// work and says when the target exists; the user then chooses in CAskOverwriteDlg), and
// opening the first one in the shell. Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "dialogs/CAskOverwriteDlg.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppPaths.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"

#include <shellapi.h>
#include <shlwapi.h>

namespace {

bool IsDirectory(const wchar_t* path)
{
    return *path && PathIsDirectoryW(path);
}

// The folder, created with its missing levels when it does not exist; true when it is a
// directory then.
bool EnsureFolder(const CStringW& folder)
{
    if (!folder.IsEmpty() && !IsDirectory(folder))
        CreateFolderTree(folder);
    return IsDirectory(folder);
}

} // namespace

CStringW ResolvePhotoFolder(const wchar_t* setting, const wchar_t* shownPath)
{
    CStringW folder = setting ? setting : L"";
    ExpandPathVariables(folder);
    if (folder.GetLength() >= 2 && folder[0] == L'.' && (folder[1] == L'/' || folder[1] == L'\\')) {
        // Below the folder of the file itself; for an archive entry the archive's folder.
        CStringW file = shownPath ? shownPath : L"";
        const int bar = file.Find(L'|');
        if (bar >= 0)
            file = file.Left(bar);
        folder = JoinPath(GetParentFolder(file), folder.Mid(2), L"\\");
    }
    return folder;
}

void CMainWindow::CopyToPhotoFolder(int move, int firstFolder)
{
    if (currentPath.IsEmpty() || !workerHost)
        return;
    const CStringW appName = g_language.GetText(L"TEXT_APP_NAME", L"TEXT");
    const CStringW folder = ResolvePhotoFolder(
        firstFolder ? g_settings.sStoreFilePath : g_settings.sStoreFilePath2, currentPath);
    if (!EnsureFolder(folder)) {
        ShowCursorNow();
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_INVALID_PHOTOFOLDER", L"TEXT"),
                          appName, XMessageBox::SET_OK);
        ShowSettingsDialog(8);
        return;
    }

    CStoreFileRequest request;
    request.folder = folder;
    request.bMove = move;
    int reply = workerHost->StoreFile(&request);
    CStringW name = currentFileName;
    if (reply == 0 && request.bTargetExists) {
        ShowCursorNow();
        CAskOverwriteDlg question;
        question.pSourceImage = &request.sourcePreview;
        question.pTargetImage = &request.targetPreview;
        question.sSourcePath = currentPath;
        question.sTargetPath = request.targetPath;
        if (question.DoModal(GetActiveWindow()) != IDOK)
            return;
        request.nOverwriteChoice = question.nChoice;
        request.bTargetExists = 0;
        reply = workerHost->StoreFile(&request);
        if (question.nChoice == CStoreFileRequest::CHOICE_NUMBERED)
            name = GetFileName(request.targetPath);
    }
    // The engine's answer: 1 the file is already there (nothing to do), negative failed
    // (the list keeps the page).
    if (reply == 1)
        return;
    if (reply < 0) {
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_STOREFILE_FAILED", L"TEXT"),
                          appName, XMessageBox::SET_OK);
        return;
    }

    // An archive entry is always copied (its archive stays as it is).
    const bool entry = currentPath.Find(L'|') >= 0;
    const wchar_t* key = firstFolder ? L"TEXT_COPY_TO_PHOTOFOLDER1" : L"TEXT_COPY_TO_PHOTOFOLDER2";
    const bool moved = move && !entry;
    if (moved)
        key = L"TEXT_MOVE_TO_PHOTOFOLDER1";
    CStringW text = g_language.GetText(key, L"TEXT");
    text += L" ";
    text += name;
    ShowMessage(L"%s", static_cast<const wchar_t*>(text));
    if (moved) {
        {
            XAutoLock hold(workerHost->viewState.lock);
            workerHost->viewState.fileList.RemoveCurrent();
        }
        ShowBackgroundIfEmpty();
        ShowImage(0, 0, 0, -1);
    }
}

void CMainWindow::OpenPhotoFolder()
{
    CStringW folder = g_settings.sStoreFilePath;
    ExpandPathVariables(folder);
    if (EnsureFolder(folder)) {
        ShellExecuteW(m_hWnd, L"open", folder, nullptr, nullptr, SW_SHOW);
        return;
    }
    ShowCursorNow();
    XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_INVALID_PHOTOFOLDER", L"TEXT"),
                      g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
    ShowSettingsDialog(8);
}
