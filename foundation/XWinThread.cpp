/*
 * Runs a worker thread that sleeps on one event, drains a locked message queue and then serves a
 * single work slot. Start creates the thread, ThreadProc brackets Run with COM setup, and Run
 * alternates between ProcessEvents and OnIdle until the quit flag is set. The queue and the thread
 * handle are shared under m_csQueue. Stopping depends on order: flag first, then the wake-up, then
 * the join.
 */
#include "foundation/XWinThread.h"

#include <objbase.h>
#include <process.h>

XWinThread::XWinThread()
    : m_bQuit(0), m_hOwner(nullptr), m_nWorkArg{0, 0, 0}, m_nWorkResult(0), m_bWorkPending(0),
      m_hThread(nullptr)
{
    m_hMsgEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hWorkEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hDoneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&m_csData);
}

XWinThread::~XWinThread()
{
    // XWinThreadObject has stopped the thread already; this is the last resort for a thread
    // that is somehow still there.
    if (IsRunning()) {
        InterlockedExchange(&m_bQuit, 1);
        SetEvent(m_hMsgEvent);
    }
    // The thread may use the events and m_csData until it ends, so they are released only after
    // the join.
    Join();
    DeleteCriticalSection(&m_csData);
    CloseHandle(m_hDoneEvent);
    CloseHandle(m_hWorkEvent);
    CloseHandle(m_hMsgEvent);
}

bool XWinThread::IsRunning()
{
    XAutoLock lock(m_csQueue);
    // A thread handle becomes signalled when its thread ends, so a zero-length wait that times out
    // means it still runs.
    return m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

bool XWinThread::Start(HWND hOwner)
{
    XAutoLock lock(m_csQueue);
    if (m_hThread != nullptr) {
        if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT)
            return false;
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_hOwner = hOwner;
    // A quit flag left from the previous run would end the new loop before its first message.
    m_bQuit = 0;
    ResetEvent(m_hMsgEvent);
    ResetEvent(m_hWorkEvent);
    m_bWorkPending = 0;
    m_queue.clear();

    // Created suspended so that the handle is stored before any handler can run.
    HANDLE h = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &XWinThread::ThreadProc, this, CREATE_SUSPENDED, nullptr));
    if (h == nullptr)
        return false;
    m_hThread = h;
    ResumeThread(h);
    return true;
}

unsigned __stdcall XWinThread::ThreadProc(void* pv)
{
    XWinThread* self = static_cast<XWinThread*>(pv);
    if (FAILED(CoInitialize(nullptr)))
        return 1;
    int result = self->Run();
    CoUninitialize();
    return static_cast<unsigned>(result);
}

int XWinThread::Run()
{
    if (!OnInit())
        return 1;
    while (!m_bQuit) {
        if (!ProcessEvents())
            OnIdle();
    }
    return 0;
}

bool XWinThread::ProcessEvents()
{
    if (WaitForSingleObject(m_hMsgEvent, IDLE_MS) != WAIT_OBJECT_0)
        return false;
    XThreadMsg entry;
    // Several SetEvent calls can merge into one wake-up of an auto-reset event, so one wake must
    // drain the whole queue.
    while (PopMsg(&entry)) {
        OnMessage(entry.message, entry.wParam, entry.lParam);
        if (m_bQuit)
            return true;
    }
    if (m_bQuit)
        return true;
    // Only m_hMsgEvent ends the wait above; a requester that set it before m_hWorkEvent could find
    // its request left until a later wake-up.
    if (WaitForSingleObject(m_hWorkEvent, 0) == WAIT_OBJECT_0) {
        m_bWorkPending = 0;
        m_nWorkResult = OnWork(m_nWorkArg[0], m_nWorkArg[1], m_nWorkArg[2]);
        SetEvent(m_hDoneEvent);
    }
    return true;
}

bool XWinThread::PostMsg(UINT message)
{
    {
        XAutoLock lock(m_csQueue);
        if (m_hThread == nullptr || WaitForSingleObject(m_hThread, 0) != WAIT_TIMEOUT)
            return false;
        // With 4000 waiting a post still succeeds and makes 4001; the next one is refused.
        if (m_queue.size() > MAX_WAITING)
            return false;
        try {
            m_queue.push_back(XThreadMsg{message, 0, 0});
        } catch (...) {
            return false;
        }
    }
    SetEvent(m_hMsgEvent);
    return true;
}

bool XWinThread::PopMsg(XThreadMsg* pEntry)
{
    XAutoLock lock(m_csQueue);
    if (m_queue.empty())
        return false;
    *pEntry = m_queue.front();
    m_queue.pop_front();
    return true;
}

bool XWinThread::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without an owner PostMessageW would post to this thread's own queue, which nobody
    // reads, and report success.
    if (m_hOwner == nullptr)
        return false;
    // Retry runs from 0 to 25: up to 26 attempts with 25 sleeps of 20 ms between them, all
    // blocking the calling thread.
    for (int retry = 0;; ++retry) {
        if (PostMessageW(m_hOwner, message, wParam, lParam))
            return true;
        // Only a full queue of the owner is worth waiting for; an invalid window or any
        // other error gives up at once.
        if (GetLastError() != ERROR_NOT_ENOUGH_QUOTA || retry >= OWNER_RETRIES)
            return false;
        Sleep(OWNER_RETRY_MS);
    }
}

void XWinThread::Stop()
{
    InterlockedExchange(&m_bQuit, 1);
    SetEvent(m_hMsgEvent);
    Join();
}

bool XWinThread::Join()
{
    HANDLE h;
    {
        // The lock is dropped before the wait because the ending thread may still need it in
        // PopMsg or PostMsg; holding it would deadlock. Clearing the handle here also makes a
        // second Join harmless.
        XAutoLock lock(m_csQueue);
        h = m_hThread;
        m_hThread = nullptr;
    }
    if (h != nullptr) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    return true;
}
