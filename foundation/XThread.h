// XThread: base of a long-lived background thread with a synchronous command channel and
// a small queue of posted commands. XAutoLock and XCriticalSection: the scoped lock and the
// owned critical section used wherever shared state is touched.
#pragma once

#include <windows.h>

#include <atomic>

// Scoped lock: enters the section on construction and leaves it on destruction.
// Critical sections are re-entrant for the owning thread.
class XAutoLock
{
public:
    explicit XAutoLock(CRITICAL_SECTION* pcs) : m_pcs(pcs) { EnterCriticalSection(m_pcs); }
    ~XAutoLock() { LeaveCriticalSection(m_pcs); }

    XAutoLock(const XAutoLock&) = delete;
    XAutoLock& operator=(const XAutoLock&) = delete;

private:
    CRITICAL_SECTION* m_pcs;
};

// A critical section owned by its object: initialised by the constructor, deleted by the
// destructor. Converts to the section pointer, so it can be handed to XAutoLock.
class XCriticalSection
{
public:
    XCriticalSection() { InitializeCriticalSection(&m_cs); }
    ~XCriticalSection() { DeleteCriticalSection(&m_cs); }

    XCriticalSection(const XCriticalSection&) = delete;
    XCriticalSection& operator=(const XCriticalSection&) = delete;

    operator CRITICAL_SECTION*() { return &m_cs; }
    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

// One posted entry: the message number and its two arguments.
struct XThreadMsg
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Thread base with a synchronous command channel.
//
// Senders (any thread but the receiving one) call SendCommand; one command is in the channel
// at a time. The derived class's Run loop takes a command with WaitCommand, reads
// m_nCommand / m_pCommandData / m_nCommandParam, runs it and answers it with exactly one
// Reply. A command number the class does not know is answered with 0.
//
// The receiving thread must never send to its own channel and must not wait for a lock that
// a sender holds while that sender waits for its reply.
//
// Lifetime: the owner tells the thread to stop (the derived class's quit command or flag)
// and joins it (Join) before the derived object is destroyed; the base destructor joins
// again without a time limit as a last resort.
class XThread
{
public:
    // Status values of a failed SendCommand.
    enum
    {
        SEND_NOT_RUNNING = 0, // no thread, or it ended while the sender waited
        SEND_TIMED_OUT = 1,   // handed over, not answered in time; the command goes on running
        SEND_BUSY = 2,        // the thread did not become idle in time; nothing handed over
    };
    enum
    {
        MAX_POSTED = 10,              // capacity of the posted-command queue
        POSTED_MESSAGE = WM_USER + 1, // message number of every posted entry (1025)
    };

    XThread();

    // The thread body, run on the new thread with the start parameter; its result is the
    // thread's exit code.
    virtual int Run(INT_PTR param) = 0;
    virtual ~XThread();
    // Starts the thread unless one of this object still runs. Returns whether a thread was
    // created. Caller: the owner.
    virtual bool Start(INT_PTR param);

    // Hands one command to the receiving thread and waits for its reply. timeoutMs may be
    // INFINITE: the sender then checks every 1000 ms that the thread still runs. Returns the
    // reply value, or E_FAIL with *pStatus (optional) set to one of the SEND_* values. After
    // SEND_TIMED_OUT the data must stay valid until the command has ended on the thread.
    int SendCommand(int command, void* data, INT_PTR param, DWORD timeoutMs, int* pStatus);

    // Queues {POSTED_MESSAGE, wParam, lParam}; false (dropped) when MAX_POSTED entries wait.
    // Signals nothing: the receiving thread polls with PopCommand. Any thread.
    bool PostCommand(WPARAM wParam, LPARAM lParam);
    // Takes the oldest posted entry; false when none waits.
    bool PopCommand(XThreadMsg* pEntry);

    // Takes the thread handle out of the object, waits for the thread without a time limit
    // and closes the handle. The thread must have been told to stop. Caller: the owner.
    void Join();

    // Whether the channel is idle (no command handed over and unanswered); does not wait.
    // A sender that got its reply finds it idle.
    bool IsReady() const { return WaitForSingleObject(m_hReadyEvent, 0) == WAIT_OBJECT_0; }
    // Whether a thread of this object exists and has not ended. Caller: the owner, or a
    // sender inside the channel.
    bool IsRunning() const;
    // True from a command's hand-over until its reply. Work the receiving thread does
    // between commands can watch it (as a stop flag) to give way to a sender at once.
    const std::atomic<bool>* CommandInChannelFlag() const { return &m_commandInChannel; }

    XThread(const XThread&) = delete;
    XThread& operator=(const XThread&) = delete;

protected:
    // Receiving side, called on the thread only. Waits up to timeoutMs for a command; when
    // one came, marks the channel busy and returns true (the command fields are then valid
    // until Reply).
    bool WaitCommand(DWORD timeoutMs);
    // Answers the command taken last: stores the value, clears the command, wakes the sender
    // and marks the channel idle again.
    void Reply(int value);

    // The command in the channel, written by the sender before the command event is set.
    volatile int m_nCommand;
    void* volatile m_pCommandData;
    volatile INT_PTR m_nCommandParam;

    HANDLE m_hCommandEvent; // manual reset: a command is in the channel
    HANDLE m_hReplyEvent;   // auto reset: the command was answered
    HANDLE m_hReadyEvent;   // manual reset: the thread is idle and takes a command
    std::atomic<bool> m_commandInChannel{false}; // CommandInChannelFlag

private:
    static unsigned __stdcall ThreadProc(void* pv);
    // After a reply: waits until the thread has marked the channel idle again.
    void WaitIdleAfterReply();

    HANDLE volatile m_hThread;
    INT_PTR m_nStartParam;
    XCriticalSection m_csSend;
    XCriticalSection m_csQueue;
    XThreadMsg m_queue[MAX_POSTED]; // ring of posted entries, guarded by m_csQueue
    int m_nQueueHead;
    int m_nQueueCount;
    volatile int m_nReply;
};
