// The clipboard commands of the main window: the shown image (the engine copies it), the
// shown path as text, and the information panel's text.
// Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "engine/CWorkerHost.h"
#include "foundation/XClipboard.h"
#include "foundation/XLanguage.h"

namespace {

// The message of a clipboard copy; the copy's result (1 copied, 0 not).
int ReportCopy(CMainWindow& window, bool copied)
{
    window.ShowMessage(L"%s", g_language.GetText(copied ? L"TEXT_MSG_COPY2CLIPBOARD"
                                                        : L"TEXT_MSG_COPY2CLIPBOARD_FAILED",
                                                 L"TEXT"));
    return copied ? 1 : 0;
}

} // namespace

int CMainWindow::CopyImageToClipboard(int asShown)
{
    if (currentPath.IsEmpty() || !workerHost)
        return 0;
    // The engine opens the clipboard itself (the bitmap is its own): the frame drawn now, or
    // with asShown the part of the rendered view that holds the page(s).
    const int reply = workerHost->worker.SendCommand(
        WORKER_CMD_COPY_TO_CLIPBOARD, reinterpret_cast<void*>(static_cast<INT_PTR>(animFrame)),
        asShown, INFINITE, nullptr);
    return ReportCopy(*this, reply >= 0);
}

int CMainWindow::CopyFileToClipboard()
{
    if (currentPath.IsEmpty())
        return 0;
    return ReportCopy(*this, CopyTextToClipboard(m_hWnd, currentPath, true));
}

void CMainWindow::CopyExifInfo()
{
    // The text in the panel's plain form; a clipboard another program holds open shows
    // nothing.
    if (CopyTextToClipboard(m_hWnd, infoText, true))
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_COPY2CLIPBOARD", L"TEXT"));
}
