// The commands of the main window that hand the shown page, or the program, to someone
// else: the dialogs behind IDialogServices (settings, batch conversion, printing,
// wallpaper, the page chooser), the external program, a new instance of the program and
// Explorer.
// Calling thread: the user-interface thread; every dialog runs modally and the call
// returns when it has closed.
#include "shell/CMainWindow.h"

#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppPaths.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"
#include "shell/IDialogServices.h"

#include <shellapi.h>

void CMainWindow::ShowSettingsDialog(int page)
{
    ShowCursorNow();
    const int oldShowBorder = g_settings.bShowBorder;
    const int oldUseBkgndImage = g_settings.bUseBkgndImage;
    const CStringW oldBkgndFile = g_settings.sBkgndFile;
    const int oldUseSnap = g_settings.bUseSnap;

    modalDialog = 1;
    const INT_PTR result = dialogServices->RunSettingsDialog(GetActiveWindow(), m_hWnd, page);
    modalDialog = 0;
    if (result != IDOK)
        return;

    // A reset or a restart happens after the message loop has ended.
    if (g_appState.bResetSettings) {
        PostClose();
        return;
    }
    if (g_appState.bRestart) {
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_NOTICE_RESTART", L"TEXT"),
                          g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
        PostClose();
        return;
    }
    if (g_settings.bUseSnap != oldUseSnap) {
        if (g_settings.bUseSnap)
            AttachSnapper();
        else
            DetachSnapper();
    }
    SaveSettingsAndBroadcast();
    if (g_settings.bShowBorder != oldShowBorder) {
        UpdateFrameControls();
        UpdateCanvasSize();
    }
    UpdatePanels();
    UpdateOverlayVisibility();
    ShowImage(0, 0, 0, -1);
    ApplyAlwaysOnTop(0);
    if ((g_settings.bUseBkgndImage != oldUseBkgndImage || g_settings.sBkgndFile != oldBkgndFile) &&
        workerHost && IsListEmpty()) {
        workerHost->SetBackground(g_settings.GetBackgroundImagePath());
        ShowImage(0, 0, 0, -1);
    }
}

void CMainWindow::ShowAboutBox()
{
    ShowCursorNow();
    modalDialog = 1;
    dialogServices->RunAboutBox(m_hWnd);
    modalDialog = 0;
}

void CMainWindow::ShowTransformDialog()
{
    if (currentPath.IsEmpty()) {
        ShowOpenFileDialog();
        return;
    }
    ShowCursorNow();
    CAtlArray<CStringW> files;
    files.Add(currentPath);
    dialogServices->RunBatchConversion(files, false, true, GetActiveWindow());
}

void CMainWindow::ShowWallpaperDialog()
{
    ShowCursorNow();
    dialogServices->RunWallpaperDialog(GetActiveWindow(), workerHost);
}

void CMainWindow::ShowPageChooser()
{
    ShowCursorNow();
    const INT_PTR result = dialogServices->RunPageChooser(GetActiveWindow(), this, workerHost);
    if (result == IDOK)
        ResetZoomState();
    // The chooser may have deleted the last page.
    ShowBackgroundIfEmpty();
    ShowImageNow(0, 0, 0, -1);
    if (result == IDOK)
        FitWindowToImage(0);
}

void CMainWindow::Print()
{
    ShowCursorNow();
    // The engine renders the page at full size, transparency on white, for the copy.
    const int oldTransOption = g_settings.nImageTransOption;
    g_settings.nImageTransOption = 1;
    XBitmap image;
    bool haveImage = false;
    CStringW name;
    if (workerHost) {
        workerHost->UpdateViewOption();
        workerHost->ShowCurrent(1, 0);
        CViewState& state = workerHost->viewState;
        XAutoLock hold(state.lock);
        const XAnimBitmap& shown = state.displayImage;
        if (animFrame >= 0 && animFrame < static_cast<int>(shown.GetFrameCount())) {
            const XBitmap* frame = shown.frames[animFrame].bitmap;
            if (frame && frame->bits) {
                const RECT part = frame->hasClipRect ? frame->clipRect
                                                     : RECT{0, 0, frame->width, frame->height};
                const int width = part.right - part.left;
                const int height = part.bottom - part.top;
                haveImage = width > 0 && height > 0 &&
                            image.Create(width, height, frame->bitsPerPixel) &&
                            image.Blit(*frame, 0, 0, part.left, part.top, width, height, false);
            }
        }
        name = state.fileList.GetCurrentName();
    }

    CPrintInfo options = g_settings.printInfo;
    if (dialogServices->RunPrintDialog(GetActiveWindow(), haveImage ? &image : nullptr, name,
                                       options) == IDOK) {
        g_settings.printInfo = options;
        SaveSettingsAndBroadcast();
    }

    g_settings.nImageTransOption = oldTransOption;
    if (workerHost) {
        workerHost->UpdateViewOption();
        // The view holds the full-size rendering made for the copy: the page is shown
        // again as it was before.
        RedrawKeepFrame();
    }
}

void CMainWindow::LaunchExternalProgram()
{
    CStringW program = g_settings.sExtProg0;
    ExpandPathVariables(program);
    if (!program.IsEmpty() && FileExists(program)) {
        // The engine starts the program with the page's file (an archive entry through a
        // copy in the temporary folder).
        const int reply =
            workerHost ? workerHost->worker.SendCommand(WORKER_CMD_OPEN_EXTERNAL,
                                                        const_cast<wchar_t*>(program.GetString()),
                                                        0, INFINITE, nullptr)
                       : -1;
        if (reply < 0)
            ShowMessage(L"%s: %s", g_language.GetText(L"TEXT_MSG_EXTPROGERR_LAUNCH", L"TEXT"),
                        static_cast<const wchar_t*>(GetFileName(program)));
        return;
    }
    ShowCursorNow();
    XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_EXTPROGERR_NOTSET", L"TEXT"),
                      g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
    ShowSettingsDialog(8);
}

void CMainWindow::OpenInNewInstance()
{
    // The new process must not hand its command line back to this window.
    g_settings.bOnlyOneInstance = 0;
    g_settings.Save();
    CStringW parameters = L"\"";
    parameters += currentPath;
    parameters += L"\"";
    ShellExecuteW(m_hWnd, L"open", GetModulePath(), parameters, nullptr, SW_SHOW);
}

void CMainWindow::OpenFilePosition()
{
    if (currentPath.IsEmpty())
        return;
    // An archive entry: the archive is selected.
    CStringW path = currentPath;
    const int bar = path.Find(L'|');
    if (bar >= 0)
        path = path.Left(bar);
    if (ShowInExplorer(path))
        return;
    CStringW parameters = L"/select, \"";
    parameters += path;
    parameters += L"\"";
    ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}
