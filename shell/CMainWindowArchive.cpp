// The main window as the archive library's event receiver: the progress window of a slow
// opening and the password questions (see CMainWindow.h). The library calls back on the
// user-interface thread, inside CWorkerHost::OpenArchive.
#include "shell/CMainWindow.h"

#include "dialogs/COpenProgressDlg.h"
#include "dialogs/CPassInputDlg.h"
#include "engine/CWorkerHost.h"
#include "foundation/XMessagePump.h"

#include <new>

namespace {

// The progress window appears only for an opening that takes longer than this.
constexpr DWORD kProgressDelayMs = 2000;
// Progress calls closer together than this are not looked at.
constexpr DWORD kProgressIntervalMs = 3;

} // namespace

void CMainWindow::OnProgress(INT_PTR, float percent, INT_PTR, INT_PTR, int* cancel)
{
    // the window is closing: nothing of the listing is wanted any more
    if (closeDuringOpening && cancel) {
        *cancel = 1;
        return;
    }
    const DWORD now = tickCount();
    if (now - openProgressTick < kProgressIntervalMs)
        return;
    openProgressTick = now;
    if (!openProgress && now - openStartTick > kProgressDelayMs) {
        openProgress = new (std::nothrow) COpenProgressDlg();
        if (openProgress) {
            if (openProgress->Create(m_hWnd)) {
                openProgress->ShowWindow(SW_SHOW);
                EnableWindow(FALSE);
            } else {
                delete openProgress;
                openProgress = nullptr;
            }
        }
    }
    if (openProgress) {
        const int cancelled = openProgress->SetProgress(percent);
        // The progress window repaints and takes its cancel; the main window repaints.
        // Commands, timers and hand-overs that reach the main window meanwhile wait until
        // the opening has ended (DeferWhileOpening).
        PumpMessages(openProgress->m_hWnd);
        PumpMessages(m_hWnd);
        if ((cancelled || closeDuringOpening) && cancel)
            *cancel = 1;
    }
}

void CMainWindow::CloseOpenProgress(int* cancelled)
{
    if (!openProgress)
        return;
    EnableWindow(TRUE);
    if (openProgress->m_hWnd)
        openProgress->DestroyWindow();
    if (cancelled)
        *cancelled = openProgress->bCancelled;
    delete openProgress;
    openProgress = nullptr;
}

void CMainWindow::OnPasswordRequest(INT_PTR, INT_PTR, int* cancel, IVorPasswordReceiver* receiver)
{
    cursorVisible = 1;
    cursorHideArmed = 0;
    CPassInputDlg dialog;
    dialog.sPassword = L"";
    if (dialog.DoModal(m_hWnd) == IDOK) {
        if (receiver)
            receiver->SetPassword(dialog.sPassword);
        archivePassword = dialog.sPassword;
        if (workerHost)
            workerHost->SetArchivePassword(archivePassword);
        if (cancel)
            *cancel = 0;
        passwordEntered = 1;
    } else if (cancel) {
        *cancel = 1;
    }
}

void CMainWindow::CheckArchivePassword()
{
    if (passwordEntered) {
        passwordEntered = 0;
        return;
    }
    bool encrypted = false;
    if (workerHost) {
        XAutoLock hold(workerHost->viewState.lock);
        encrypted = workerHost->viewState.fileList.hasEncrypted != 0;
    }
    if (encrypted)
        AskArchivePassword();
}

int CMainWindow::AskArchivePassword()
{
    cursorVisible = 1;
    cursorHideArmed = 0;
    CPassInputDlg dialog;
    dialog.sPassword = archivePassword;
    if (dialog.DoModal(m_hWnd) != IDOK)
        return 0;
    archivePassword = dialog.sPassword;
    if (workerHost)
        workerHost->SetArchivePassword(archivePassword);
    return 1;
}
