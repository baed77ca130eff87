// XWinThread: worker thread driven by a queue of posted message ids, reporting to an owner
// window with posted window messages.
#pragma once

#include <windows.h>

#include <deque>
#include <utility>

#include "foundation/XThread.h"

// Worker-thread base. The owner posts message ids (PostMsg); the thread hands them one by
// one, in posting order, to OnMessage, calls OnIdle whenever 100 ms pass without a message,
// and notifies its owner window with PostToOwner.
//
// A derived class cannot be instantiated by itself: it is created as XWinThreadObject<T>,
// whose destructor stops and joins the thread before any member of T is destroyed, so the
// thread never runs a handler of a half-destroyed object.
class XWinThread
{
public:
    enum
    {
        MAX_WAITING = 4000, // a post is accepted while at most this many messages wait
        IDLE_MS = 100,      // quiet time after which OnIdle runs
        OWNER_RETRY_MS = 20,
        OWNER_RETRIES = 25, // PostToOwner retries a full owner queue for 500 ms in all
    };

    virtual ~XWinThread();

    // Starts the thread unless one of this object still runs; hOwner receives the notices.
    // A restarted thread begins with an empty queue. Caller: the owner.
    bool Start(HWND hOwner);
    // Queues the message id (wParam and lParam are 0) and wakes the thread. False when no
    // thread runs or more than MAX_WAITING messages wait. Any thread.
    bool PostMsg(UINT message);
    // PostMessageW to the owner window, retried every 20 ms for up to 500 ms while the
    // owner's queue is full. False when the notice could not be posted.
    bool PostToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    // Sets the quit flag, wakes the thread and joins it. Caller: the owner, never the thread.
    void Stop();
    // Takes the thread handle out of the object, waits for the thread without a time limit
    // and closes the handle. Caller: the owner, after the thread was told to stop.
    bool Join();
    // Whether a thread of this object exists and has not ended.
    bool IsRunning();

    XWinThread(const XWinThread&) = delete;
    XWinThread& operator=(const XWinThread&) = delete;

    // Set to 1 to end the thread's loop (by Stop, or by a handler on the thread itself).
    volatile LONG m_bQuit;
    // Auto-reset: wakes the thread (a message was queued, or the quit flag was set).
    HANDLE m_hMsgEvent;
    // The window that PostToOwner posts to; set by Start.
    HWND m_hOwner;
    // Free for the derived class's data shared with other threads; the base never enters it.
    CRITICAL_SECTION m_csData;

protected:
    XWinThread();

    // Handlers, all run on the worker thread, one at a time.
    virtual bool OnInit() { return true; }
    virtual void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {}
    virtual INT_PTR OnWork(INT_PTR a, INT_PTR b, INT_PTR c) { return 0; }
    virtual void OnIdle() {}

    // Takes the oldest queued entry; false when the queue is empty. Worker thread.
    bool PopMsg(XThreadMsg* pEntry);
    // Waits up to IDLE_MS for a wake-up and handles what came: the queued messages in order,
    // then a pending work request. False when nothing came (the caller runs OnIdle).
    bool ProcessEvents();

    // The work slot: a requester fills m_nWorkArg, sets m_hWorkEvent and then m_hMsgEvent,
    // and waits for m_hDoneEvent; m_nWorkResult then holds what OnWork returned.
    HANDLE m_hWorkEvent; // auto-reset
    HANDLE m_hDoneEvent; // auto-reset
    INT_PTR m_nWorkArg[3];
    INT_PTR m_nWorkResult;
    volatile LONG m_bWorkPending;

private:
    // Implemented only by XWinThreadObject<T>; keeps every other derived class abstract.
    virtual void SealedByXWinThreadObject() = 0;

    static unsigned __stdcall ThreadProc(void* pv);
    int Run();

    HANDLE m_hThread; // guarded by m_csQueue
    XCriticalSection m_csQueue;
    std::deque<XThreadMsg> m_queue; // oldest first, guarded by m_csQueue
};

// The concrete form of a class T derived from XWinThread: its destructor stops and joins the
// thread while T is still whole.
template <class T> class XWinThreadObject final : public T
{
public:
    template <class... Args>
    explicit XWinThreadObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    ~XWinThreadObject() override { this->Stop(); }

private:
    void SealedByXWinThreadObject() override {}
};
