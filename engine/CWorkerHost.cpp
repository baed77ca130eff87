// The engine host's requests: sends on the engine's channel, the show command's polling
// while the window repaints, and the archive listing on the caller's thread.
#include "engine/CWorkerHost.h"

#include "engine/CArchiveManager.h"
#include "engine/CSettings.h"
#include "engine/CVorLib.h"
#include "foundation/XAppGlobals.h"

int CWorkerHost::Send(int command, void* data, INT_PTR param)
{
    return worker.SendCommand(command, data, param, INFINITE, nullptr);
}

void CWorkerHost::Stop()
{
    // CWorkerThread::Stop: QUIT without a time limit, then the join.
    worker.Stop();
}

bool CWorkerHost::SetBackground(const wchar_t* path)
{
    return Send(WORKER_CMD_SET_BACKGROUND, const_cast<wchar_t*>(path), 0) >= 0;
}

bool CWorkerHost::ShowCurrent(int fullSize, int waitForFull)
{
    int status = XThread::SEND_NOT_RUNNING;
    int reply = worker.SendCommand(WORKER_CMD_SHOW_CURRENT,
                                   reinterpret_cast<void*>(static_cast<INT_PTR>(fullSize)),
                                   waitForFull, 1000, &status);
    if (reply >= 0 || status != XThread::SEND_TIMED_OUT)
        return reply >= 0;
    // The engine is still at the page: keep the window painting (and nothing else) until
    // it takes a command again.
    bool abandoned = false;
    for (;;) {
        reply = worker.SendCommand(WORKER_CMD_NONE, nullptr, 0, 10, &status);
        if (status == XThread::SEND_NOT_RUNNING)
            break; // answered (or the engine has ended: E_FAIL)
        MSG msg;
        // A close waiting meanwhile wants the page no more: the engine gives it up (a long
        // archive extraction stops), so that the close comes at once.
        if (!abandoned && (PeekMessageW(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) ||
                           PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))) {
            worker.AbandonWork();
            abandoned = true;
        }
        while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    return reply >= 0;
}

int CWorkerHost::StoreFile(CStoreFileRequest* request)
{
    return Send(WORKER_CMD_STORE_FILE, request);
}

bool CWorkerHost::SetArchivePassword(const wchar_t* password)
{
    archivePassword = password ? password : L"";
    return Send(WORKER_CMD_SET_PASSWORD, const_cast<wchar_t*>(password)) >= 0;
}

int CWorkerHost::GetThumbnail(XBitmap* target, int pageIndex, int width, int height)
{
    CThumbnailRequest request;
    request.pageIndex = pageIndex;
    request.target = target;
    request.width = width;
    request.height = height;
    request.cacheOnly = 1;
    request.animated = 0;
    return Send(WORKER_CMD_GET_THUMBNAIL, &request);
}

bool CWorkerHost::UpdateViewOption()
{
    CopyViewOption();
    return Send(WORKER_CMD_SET_VIEW_OPTION) >= 0;
}

void CWorkerHost::CopyViewOption()
{
    {
        XAutoLock hold(viewState.lock);
        CViewOption& o = viewState.viewOption;
        o.nStretchMode = g_settings.GetStretchMode();
        o.nFilterMode = g_settings.nFilterMode;
        o.nInterpolateMode = g_settings.nInterpolateMode;
        o.nRotation = g_appState.nRotation;
        o.bStretchWhenSmall = g_settings.bStretchWhenSmall;
        o.bExifRotation = g_settings.bExifRotation;
        o.bNegative = g_appState.bNegative;
        o.bGamma = g_appState.bGamma;
        o.bMirror = g_appState.bMirror;
        o.bFlip = g_appState.bFlip;
        o.nGifTransOption = g_settings.nGifTransOption;
        o.nImageTransOption = g_settings.nImageTransOption;
        o.bUseStrongSharpen = g_settings.bUseStrongSharpen;
        o.clrBkgnd = g_settings.clrBkgnd;
        // nCanvasWidth and nCanvasHeight are the main window's.
    }
}

bool CWorkerHost::OpenArchive(const wchar_t* path, CArchiveOpenResult* result,
                              HRESULT* resultCode, IVorEvent* sink, bool retry)
{
    HRESULT code = E_FAIL;
    if (path && result) {
        CArchiveManager manager(m_archiveFactory);
        if (!archivePassword.IsEmpty())
            manager.SetPassword(archivePassword);
        code = ListArchiveEntries(retry, manager, path, path, &result->info, result->entries, sink,
                                  false);
        CVorLib* archive = manager.Current();
        if (g_settings.bUgoiraAsAnimation && code == 0 && archive &&
            archive->GetArchiveFormat() == VOR_FORMAT_ZIP &&
            archive->FindFileIndex(L"animation.json", nullptr, 0) >= 0)
            result->hasAnimationJson = 1;
    }
    if (resultCode)
        *resultCode = code;
    return code >= 0;
}
