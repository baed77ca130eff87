#include "foundation/XThread.h"

#include <objbase.h>
#include <process.h>

XThread::XThread()
    : m_nCommand(0), m_pCommandData(nullptr), m_nCommandParam(0), m_hThread(nullptr),
      m_nStartParam(0), m_nQueueHead(0), m_nQueueCount(0), m_nReply(0)
{
    m_hCommandEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hReplyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hReadyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetEvent(m_hReadyEvent);
}

XThread::~XThread()
{
    // The derived class has told its thread to stop; otherwise this waits forever.
    Join();
    CloseHandle(m_hCommandEvent);
    CloseHandle(m_hReplyEvent);
    CloseHandle(m_hReadyEvent);
}

bool XThread::IsRunning() const
{
    HANDLE h = m_hThread;
    return h != nullptr && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
}

bool XThread::Start(INT_PTR param)
{
    XAutoLock lock(m_csSend);
    if (IsRunning())
        return false;
    if (m_hThread != nullptr) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // A thread that ended in the middle of a command left the channel busy: the new thread
    // starts with an empty, idle channel.
    ResetEvent(m_hCommandEvent);
    ResetEvent(m_hReplyEvent);
    SetEvent(m_hReadyEvent);
    m_nStartParam = param;

    // Created suspended so that the handle is stored before the thread body runs.
    HANDLE h = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &XThread::ThreadProc, this, CREATE_SUSPENDED, nullptr));
    if (h == nullptr)
        return false;
    m_hThread = h;
    ResumeThread(h);
    return true;
}

unsigned __stdcall XThread::ThreadProc(void* pv)
{
    XThread* self = static_cast<XThread*>(pv);
    typedef HRESULT(WINAPI * PFN_CoInitializeEx)(LPVOID, DWORD);
    HRESULT hr = E_FAIL;
    HMODULE hOle = GetModuleHandleW(L"ole32.dll");
    PFN_CoInitializeEx pfn =
        hOle ? reinterpret_cast<PFN_CoInitializeEx>(GetProcAddress(hOle, "CoInitializeEx"))
             : nullptr;
    if (pfn != nullptr)
        hr = pfn(nullptr, COINIT_DISABLE_OLE1DDE);
    int result = self->Run(self->m_nStartParam);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return static_cast<unsigned>(result);
}

int XThread::SendCommand(int command, void* data, INT_PTR param, DWORD timeoutMs, int* pStatus)
{
    int unused = 0;
    int& status = pStatus ? *pStatus : unused;
    status = SEND_NOT_RUNNING;
    const ULONGLONG start = GetTickCount64();

    // A sender with a time-out first waits for the idle channel outside the send lock, so
    // that it is not held up by another sender that waits for a long-running reply.
    if (timeoutMs != INFINITE && WaitForSingleObject(m_hReadyEvent, timeoutMs) != WAIT_OBJECT_0) {
        status = SEND_BUSY;
        return static_cast<int>(E_FAIL);
    }

    XAutoLock lock(m_csSend);
    if (!IsRunning())
        return static_cast<int>(E_FAIL);

    // Look again inside the lock: while this sender waited for the lock, another one may have
    // handed over a command that still runs after its sender gave up.
    if (timeoutMs == INFINITE) {
        while (WaitForSingleObject(m_hReadyEvent, 1000) != WAIT_OBJECT_0) {
            if (!IsRunning())
                return static_cast<int>(E_FAIL); // ended in the middle of a command
        }
    } else {
        const ULONGLONG elapsed = GetTickCount64() - start;
        const DWORD left = elapsed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - elapsed);
        if (WaitForSingleObject(m_hReadyEvent, left) != WAIT_OBJECT_0) {
            status = SEND_BUSY;
            return static_cast<int>(E_FAIL);
        }
    }

    // The channel is idle. A late reply of a command whose sender timed out was signalled
    // before the channel became idle: drop it, so that it is not taken for this one's.
    ResetEvent(m_hReplyEvent);
    m_nCommand = command;
    m_pCommandData = data;
    m_nCommandParam = param;
    // Busy from the hand-over until the reply, also before the thread has taken the command.
    ResetEvent(m_hReadyEvent);
    m_commandInChannel.store(true);
    SetEvent(m_hCommandEvent);

    if (timeoutMs == INFINITE) {
        while (WaitForSingleObject(m_hReplyEvent, 1000) != WAIT_OBJECT_0) {
            if (!IsRunning()) {
                // The thread may have answered just before it ended.
                if (WaitForSingleObject(m_hReplyEvent, 0) == WAIT_OBJECT_0)
                    break;
                return static_cast<int>(E_FAIL);
            }
        }
        WaitIdleAfterReply();
        return m_nReply;
    }
    if (WaitForSingleObject(m_hReplyEvent, timeoutMs) == WAIT_OBJECT_0) {
        WaitIdleAfterReply();
        return m_nReply;
    }
    status = SEND_TIMED_OUT;
    return static_cast<int>(E_FAIL);
}

void XThread::WaitIdleAfterReply()
{
    // Reply signals the reply before it marks the channel idle (so that a late reply is
    // dropped by the next sender). Wait for the idle mark too: a sender that has its answer
    // must find the channel idle (IsReady), not busy with the command it just finished. No
    // other sender can hand over meanwhile (this one holds the send lock), so the mark comes
    // at once unless the thread ended between the two.
    while (WaitForSingleObject(m_hReadyEvent, 1000) != WAIT_OBJECT_0) {
        if (!IsRunning())
            return;
    }
}

bool XThread::WaitCommand(DWORD timeoutMs)
{
    if (WaitForSingleObject(m_hCommandEvent, timeoutMs) != WAIT_OBJECT_0)
        return false;
    ResetEvent(m_hReadyEvent);
    return true;
}

void XThread::Reply(int value)
{
    m_nReply = value;
    m_commandInChannel.store(false);
    ResetEvent(m_hCommandEvent);
    SetEvent(m_hReplyEvent);
    SetEvent(m_hReadyEvent);
}

bool XThread::PostCommand(WPARAM wParam, LPARAM lParam)
{
    XAutoLock lock(m_csQueue);
    if (m_nQueueCount >= MAX_POSTED)
        return false;
    XThreadMsg& e = m_queue[(m_nQueueHead + m_nQueueCount) % MAX_POSTED];
    e.message = POSTED_MESSAGE;
    e.wParam = wParam;
    e.lParam = lParam;
    ++m_nQueueCount;
    return true;
}

bool XThread::PopCommand(XThreadMsg* pEntry)
{
    XAutoLock lock(m_csQueue);
    if (m_nQueueCount == 0)
        return false;
    *pEntry = m_queue[m_nQueueHead];
    m_nQueueHead = (m_nQueueHead + 1) % MAX_POSTED;
    --m_nQueueCount;
    return true;
}

void XThread::Join()
{
    HANDLE h = InterlockedExchangePointer(&m_hThread, nullptr);
    if (h == nullptr)
        return;
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}
