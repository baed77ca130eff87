// CWorkerHost: what the main window owns to drive the engine: the engine thread, the view
// state it shares with it, and the archive password. One method per request the main
// window makes often; every other request goes straight through worker's channel
// (XThread::SendCommand) with the WorkerCommand numbers.
//
// Threads: every method is called on one thread other than the engine thread (the
// user-interface thread); each but OpenArchive sends a command and waits for the reply.
// The caller must not hold viewState.lock while a method sends: the engine holds it for
// whole commands.
//
// Lifetime: the main window starts the engine before it creates its window
// (worker.Start with the address of viewState), calls Stop at the end, then destroys the
// host; the engine's destructor deletes its folder of extracted files.
#pragma once

#include <windows.h>

#include "atl/XAtl.h"
#include "engine/CArchiveListing.h"
#include "engine/CStoreFileRequest.h"
#include "engine/CViewState.h"
#include "engine/CWorkerThread.h"

struct IVorEvent;

class CWorkerHost
{
public:
    CWorkerHost() = default;
    // Makes the engine's archive objects through the factory instead of the DLL (tests).
    explicit CWorkerHost(PFN_CreateVor archiveFactory)
        : worker(archiveFactory), m_archiveFactory(archiveFactory)
    {
    }
    CWorkerHost(const CWorkerHost&) = delete;
    CWorkerHost& operator=(const CWorkerHost&) = delete;

    // WORKER_CMD_QUIT without a time limit, then waits for the engine thread to end (it has
    // stopped both cache threads then). Nothing happens when no thread runs.
    void Stop();
    // WORKER_CMD_SET_BACKGROUND with the image path; a placeholder is filled black.
    bool SetBackground(const wchar_t* path);
    // WORKER_CMD_SHOW_CURRENT: waits 1000 ms, then polls the engine every 10 ms while only
    // the calling thread's WM_PAINT messages are dispatched (the window repaints, input
    // waits), until the engine is idle. A WM_CLOSE or WM_QUIT waiting in the thread's queue
    // makes the engine give the page up (CWorkerThread::AbandonWork). True when the reply
    // was not negative.
    bool ShowCurrent(int fullSize, int waitForFull);
    // WORKER_CMD_STORE_FILE (CWorkerThread::StoreFile): its reply, 0 stored (or the
    // question is to be asked: request->bTargetExists), 1 source and target are the same
    // file (nothing done), negative failed (also a failed send).
    int StoreFile(CStoreFileRequest* request);
    // Keeps the password for later listings, then WORKER_CMD_SET_PASSWORD. The password is
    // kept even when the engine does not run (the send then fails: false).
    bool SetArchivePassword(const wchar_t* password);
    // WORKER_CMD_GET_THUMBNAIL, cache only: 0 copied into target, 1 not in the preview cache
    // yet (nothing is decoded), E_FAIL no such page or no picture, or a failed send.
    int GetThumbnail(XBitmap* target, int pageIndex, int width, int height);
    // Copies the view options from the settings and the run state into viewState (the
    // canvas size stays as the main window set it), leaves the lock, then
    // WORKER_CMD_SET_VIEW_OPTION.
    bool UpdateViewOption();
    // The copy of UpdateViewOption without the command (before the engine starts, which
    // takes them then).
    void CopyViewOption();
    // Lists the archive on the calling thread with a private archive manager and the
    // password held here (the engine's archives are not touched), calling the sink while
    // it opens; retry reopens the archive (after the user gave a password). With
    // bUgoiraAsAnimation a ZIP that holds "animation.json" sets the result's flag. The new
    // items of result->entries belong to the caller (CFileList::AppendItems takes them). The
    // listing's code goes to *resultCode (optional): 0, an ARCHIVE_ERR code
    // (CArchiveListing.h) or E_FAIL. True for 0.
    bool OpenArchive(const wchar_t* path, CArchiveOpenResult* result, HRESULT* resultCode,
                     IVorEvent* sink, bool retry);

    CWorkerThread worker;
    CViewState viewState;
    CStringW archivePassword;

private:
    // A command sent without a time limit; its reply.
    int Send(int command, void* data = nullptr, INT_PTR param = 0);
    PFN_CreateVor m_archiveFactory = nullptr;
};
