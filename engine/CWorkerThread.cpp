// The engine thread: construction and shutdown, the command loop with its idle steps, and
// the small commands. Page images are in CWorkerThreadImages.cpp, rendering in
// CWorkerThreadRender.cpp, the idle steps' work in CWorkerThreadPrefetch.cpp.
#include "engine/CWorkerThread.h"

#include <new>

#include "foundation/XTrace.h"
#include "ipp/XIppParallel.h"

CWorkerThread::CWorkerThread()
{
    Init();
}

CWorkerThread::CWorkerThread(PFN_CreateVor archiveFactory) : archiveManager(archiveFactory)
{
    Init();
}

void CWorkerThread::Init()
{
    viewState = nullptr;
    bQuit = 0;
    abandon.store(false);
    showDoneWindow.store(nullptr);
    archiveManager.SetStopFlag(&abandon);
    // A page given up also ends its decode (the read-ahead's too: it runs only between
    // commands, when nothing is given up).
    fullCache.SetStopFlag(&abandon);
    bFastBrowse = 0;
    backgroundImage = CImageRef::New();
    // Each preview image holds one bitmap into which a preview is copied.
    previewImage1 = CImageRef::New();
    previewImage2 = CImageRef::New();
    for (CImageRef* preview : {&previewImage1, &previewImage2}) {
        if (!*preview)
            continue;
        XBitmap* frame = new (std::nothrow) XBitmap();
        if (!frame) {
            preview->Reset();
            continue;
        }
        try {
            (*preview)->AddFrame(frame, 0);
        } catch (...) {
            preview->Reset(); // AddFrame freed the frame
        }
    }
}

CWorkerThread::~CWorkerThread()
{
    // The members the thread uses go before the base: the thread must have ended first.
    Stop();
    // An archive extracted from another one is open from the temporary folder: closed
    // first, or the folder could not be deleted.
    archiveManager.CloseAll();
    CArchiveManager::DeleteProcessTempFolder();
}

bool CWorkerThread::Stop(DWORD timeoutMs)
{
    if (!IsRunning())
        return true;
    AbandonWork();
    const ULONGLONG start = GetTickCount64();
    int status = SEND_NOT_RUNNING;
    const int reply = SendCommand(WORKER_CMD_QUIT, nullptr, 0, timeoutMs, &status);
    if (reply < 0 && (status == SEND_TIMED_OUT || status == SEND_BUSY))
        return false;
    // After the reply the caches' threads end, each after the load it runs: within the
    // same time limit.
    while (timeoutMs != INFINITE && IsRunning() && GetTickCount64() - start < timeoutMs)
        Sleep(10);
    if (timeoutMs != INFINITE && IsRunning())
        return false;
    Join();
    return true;
}

int CWorkerThread::Run(INT_PTR param)
{
    DWORD lastCommand = GetTickCount();
    viewState = reinterpret_cast<CViewState*>(param);
    if (!viewState)
        return 0; // nothing to serve: senders find the thread ended

    fullCache.Start(0);
    fullCache.isPreview = 0;
    // First of all: the page the window will show first decodes while the window is made.
    LoadStartPage();
    previewCache.Start(0);
    previewCache.isPreview = 1;
    // The scaling threads start meanwhile too, not at the first page's scaling.
    xipp::StartWorkersSoon();

    // What killed or crashed instances left in the temporary folder goes once per start,
    // here rather than on the window's thread.
    CArchiveManager::DeleteEndedProcessTempFolders();

    for (;;) {
        ServeThumbnailRequest();
        if (DispatchCommand(1)) {
            while (DispatchCommand(0)) {
            }
            lastCommand = GetTickCount();
        }
        if (bQuit)
            break;
        // Unsigned tick arithmetic: the step runs when now > noted + 1000.
        if (static_cast<int>(GetTickCount() - (lastCommand + 1000)) > 0) {
            bFastBrowse = 0;
            if (!Prefetch())
                PrerenderNextPages();
            // The next idle step comes 100 ms after this one ended.
            lastCommand = GetTickCount() - 900;
        }
    }

    // The command has been answered; the caches' threads end now (a load in progress
    // finishes first).
    fullCache.Stop();
    previewCache.Stop();
    return 0;
}

bool CWorkerThread::DispatchCommand(DWORD timeoutMs)
{
    if (!WaitCommand(timeoutMs))
        return false;
    // what was given up is over: a new command is served whole (the end stays given up)
    if (m_nCommand != WORKER_CMD_QUIT)
        abandon.store(false);
    Serve();
    return true;
}

void CWorkerThread::Serve()
{
    void* const data = m_pCommandData;
    const INT_PTR param = m_nCommandParam;
    int reply = 0;
    switch (m_nCommand) {
    case WORKER_CMD_SET_BACKGROUND:
        SetBackground(static_cast<const wchar_t*>(data), param);
        break;
    case WORKER_CMD_QUIT:
        bQuit = 1;
        break;
    case WORKER_CMD_SHOW_CURRENT: {
        // The reply is given inside, before the view-state lock is left.
        ShowCurrent(static_cast<int>(reinterpret_cast<INT_PTR>(data)), static_cast<int>(param));
        if (HWND window = showDoneWindow.load())
            PostMessageW(window, WM_SHOW_DONE, 0, 0);
        return;
    }
    case WORKER_CMD_RENDER_SCALED:
        reply = RenderScaled(static_cast<const wchar_t*>(data));
        break;
    case WORKER_CMD_SET_VIEW_OPTION:
        SetViewOption();
        break;
    case WORKER_CMD_CLOSE_ARCHIVE:
        archiveManager.CloseAll();
        break;
    case WORKER_CMD_SET_PASSWORD:
        password = data ? static_cast<const wchar_t*>(data) : L"";
        archiveManager.SetPassword(password);
        break;
    case WORKER_CMD_SET_BLOCK:
        if (data)
            archiveManager.SetExtractOption(data);
        break;
    case WORKER_CMD_GET_THUMBNAIL:
        reply = data ? GetThumbnail(static_cast<CThumbnailRequest*>(data)) : E_FAIL;
        break;
    case WORKER_CMD_STORE_FILE:
        reply = StoreFile(static_cast<CStoreFileRequest*>(data));
        break;
    case WORKER_CMD_OPEN_EXTERNAL:
        reply = OpenInExternalProgram(static_cast<const wchar_t*>(data));
        break;
    case WORKER_CMD_COPY_TO_CLIPBOARD:
        reply = CopyToClipboard(static_cast<int>(reinterpret_cast<INT_PTR>(data)),
                                static_cast<int>(param));
        break;
    case WORKER_CMD_GET_IMAGE:
        reply = CopyCurrentImage(static_cast<XBitmap*>(data));
        break;
    case WORKER_CMD_CLEAR_CACHE:
        ClearCache();
        break;
    case WORKER_CMD_GET_ARCHIVE_VOLUMES:
        if (data)
            archiveManager.GetVolumes(*static_cast<CAtlArray<CStringW>*>(data));
        break;
    default:
        break; // WORKER_CMD_NONE and every number the engine does not know
    }
    Reply(reply);
}

void CWorkerThread::SetBackground(const wchar_t* path, INT_PTR colour)
{
    const COLORREF fill = colour == -1 ? viewOption.clrBkgnd : static_cast<COLORREF>(colour);
    XAutoLock hold(viewState->lock);
    viewState->bAnimated = 0;

    // A new image rather than a reload in place: the old background may still be the
    // source of the view that is shown.
    CImageRef image = CImageRef::New();
    if (image) {
        if (!path || !*path || !image->LoadFromFile(path) || image->GetFrameCount() == 0) {
            image->Clear();
            XBitmap* frame = new (std::nothrow) XBitmap();
            if (frame && frame->Create(640, 480, 32)) {
                frame->Fill(fill);
                try {
                    image->AddFrame(frame, 0);
                } catch (...) {
                    // AddFrame freed the frame: no placeholder, no background
                }
            } else {
                DeleteBitmap(frame);
            }
        }
        image->ConvertTo32Bpp();
        if (image->GetFrameCount() > 0)
            backgroundImage = image;
    }
    currentImage = backgroundImage;
    secondImage.Reset();
    ComposeView(SHOWMODE_FIT, 0);
}

void CWorkerThread::SetViewOption()
{
    XAutoLock hold(viewState->lock);
    if (CompareViewOptions(viewState->viewOption, viewOption) != 0)
        renderedView.Invalidate();
    viewOption = viewState->viewOption;
}

void CWorkerThread::ClearCache()
{
    fullCache.SendCommand(IMAGEMAN_CMD_CLEAR, nullptr, 0, INFINITE, nullptr);
    previewCache.SendCommand(IMAGEMAN_CMD_CLEAR, nullptr, 0, INFINITE, nullptr);
    XTrace(L"@@<ClearCache()");
}
