// CWorkerHost: what the main window owns to drive the engine: the engine thread, the view
// state it shares with it, and the archive password. One method per request the main
// window makes often; every other request goes straight through worker's channel
// (XThread::SendCommand) with the WorkerCommand numbers.
//
// Threads: every method is called on one thread other than the engine thread (the
// user-interface thread); each but OpenArchive and CopyViewOption sends a command and waits
// for the reply (BeginShow and a Stop with a time limit only that long).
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

    // WORKER_CMD_QUIT, then waits for the engine thread to end (it has stopped both cache
    // threads then). With a time limit, false when the engine was still busy (a decode
    // that cannot be given up): it is left running (CWorkerThread::Stop). Nothing happens
    // when no thread runs.
    bool Stop(DWORD timeoutMs = INFINITE);
    // WORKER_CMD_SET_BACKGROUND with the image path; a placeholder is filled black.
    bool SetBackground(const wchar_t* path);
    // WORKER_CMD_SHOW_CURRENT: waits 1000 ms, then polls the engine every 10 ms while only
    // the calling thread's WM_PAINT messages are dispatched (the window repaints, input
    // waits), until the engine is idle. A WM_CLOSE or WM_QUIT waiting in the thread's queue
    // makes the engine give the page up (CWorkerThread::AbandonWork). True when the reply
    // was not negative.
    bool ShowCurrent(int fullSize, int waitForFull);
    // The waiting of ShowCurrent after its first second: until the engine has finished the
    // command it works on (a pending show), only WM_PAINT is dispatched, and a waiting
    // WM_CLOSE or WM_QUIT gives the work up. False when the engine has ended meanwhile.
    bool WaitShowDone();
    // What BeginShow found.
    enum ShowStart
    {
        SHOW_FAILED = 0,  // the engine answered with an error, or does not run
        SHOW_DONE = 1,    // the engine answered: the page is in the view state
        SHOW_PENDING = 2, // the engine still works on the page: IsShowDone tells when it
                          // has finished, and it posts WM_SHOW_DONE to the window set with
                          // worker.SetShowDoneWindow then
    };
    // WORKER_CMD_SHOW_CURRENT, waiting for its reply up to waitMs and no longer. While a
    // show is pending the caller sends nothing to the engine and does not take
    // viewState.lock (the engine holds it for the whole page), or it waits as long as the
    // page takes.
    ShowStart BeginShow(int fullSize, int waitForFull, DWORD waitMs);
    // Whether the engine has finished the pending show (its channel is idle again, or the
    // engine has ended). Does not wait.
    bool IsShowDone() const { return worker.IsReady() || !worker.IsRunning(); }    // WORKER_CMD_STORE_FILE (CWorkerThread::StoreFile): its reply, 0 stored (or the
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
    // The copy of UpdateViewOption without the command: the engine takes the options when
    // it starts, and the next show takes them afterwards.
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
