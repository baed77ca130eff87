#include "foundation/XWinThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

namespace {

const UINT WM_NOTICE = WM_APP + 7;

// Records every handler call; message ids below 100000 are echoed to the owner window.
class Recorder : public XWinThread
{
public:
    enum : UINT
    {
        MSG_BLOCK = 100001, // waits until the gate opens
        MSG_QUIT = 100002,  // sets the quit flag from the handler
    };
    static constexpr int kIdle = -1;

    Recorder()
    {
        m_hGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Recorder() override
    {
        // XWinThreadObject has joined the thread before this runs.
        s_threadAliveInDerivedDtor = IsRunning();
        CloseHandle(m_hGate);
        CloseHandle(m_hEntered);
    }

    std::vector<int> Log()
    {
        XAutoLock lock(&m_csData);
        return m_log;
    }
    int Count(bool idle)
    {
        XAutoLock lock(&m_csData);
        int n = 0;
        for (int v : m_log)
            n += (v == kIdle) == idle;
        return n;
    }
    void ClearLog()
    {
        XAutoLock lock(&m_csData);
        m_log.clear();
    }
    // The work slot, as a requester would use it.
    INT_PTR CallWork(INT_PTR a, INT_PTR b, INT_PTR c)
    {
        m_nWorkArg[0] = a;
        m_nWorkArg[1] = b;
        m_nWorkArg[2] = c;
        m_bWorkPending = 1;
        SetEvent(m_hWorkEvent);
        SetEvent(m_hMsgEvent);
        if (WaitForSingleObject(m_hDoneEvent, 10000) != WAIT_OBJECT_0)
            return -1;
        return m_nWorkResult;
    }
    LONG WorkPending() const { return m_bWorkPending; }

    HANDLE m_hGate;
    HANDLE m_hEntered; // set when a handler that blocks or sleeps has been entered
    volatile LONG m_initResult = 1;
    volatile DWORD m_messageSleepMs = 0; // how long each echoed message's handler sleeps
    static bool s_threadAliveInDerivedDtor;

protected:
    bool OnInit() override { return m_initResult != 0; }
    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        {
            XAutoLock lock(&m_csData);
            m_log.push_back(static_cast<int>(message));
        }
        if (message == MSG_BLOCK) {
            SetEvent(m_hEntered);
            WaitForSingleObject(m_hGate, 20000);
        } else if (message == MSG_QUIT) {
            m_bQuit = 1;
        } else {
            if (m_messageSleepMs) {
                SetEvent(m_hEntered);
                Sleep(m_messageSleepMs);
            }
            PostToOwner(WM_NOTICE, message, 0);
        }
    }
    INT_PTR OnWork(INT_PTR a, INT_PTR b, INT_PTR c) override { return a + b * c; }
    void OnIdle() override
    {
        XAutoLock lock(&m_csData);
        m_log.push_back(kIdle);
    }

private:
    std::vector<int> m_log;
};
bool Recorder::s_threadAliveInDerivedDtor = true;

typedef XWinThreadObject<Recorder> Worker;

// A derived class cannot be created except through XWinThreadObject, which stops the thread
// before the derived members go.
static_assert(std::is_abstract<Recorder>::value, "a bare XWinThread subclass must be abstract");
static_assert(!std::is_abstract<Worker>::value, "XWinThreadObject makes it concrete");

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG t0 = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - t0 > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

// A message-only window on the test thread, standing for the owner dialog.
class OwnerWindow
{
public:
    OwnerWindow()
    {
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~OwnerWindow()
    {
        if (m_hWnd)
            DestroyWindow(m_hWnd);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // The wParam of every notice that arrives until `count` have come or the time is up.
    std::vector<WPARAM> Notices(size_t count, DWORD timeoutMs)
    {
        std::vector<WPARAM> got;
        const ULONGLONG t0 = GetTickCount64();
        while (got.size() < count && GetTickCount64() - t0 < timeoutMs) {
            MSG msg;
            if (PeekMessageW(&msg, m_hWnd, WM_NOTICE, WM_NOTICE, PM_REMOVE))
                got.push_back(msg.wParam);
            else
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
        }
        return got;
    }
    HWND m_hWnd;
};

TEST(XWinThreadTest, HandlesMessagesInOrderAndNotifiesTheOwner)
{
    OwnerWindow owner;
    ASSERT_TRUE(owner.m_hWnd != nullptr);
    Worker w;
    EXPECT_FALSE(w.PostMsg(1)); // no thread yet
    ASSERT_TRUE(w.Start(owner.m_hWnd));
    EXPECT_FALSE(w.Start(owner.m_hWnd));
    const int kCount = 200;
    for (int i = 1; i <= kCount; ++i)
        ASSERT_TRUE(w.PostMsg(i));
    std::vector<WPARAM> notices = owner.Notices(kCount, 15000);
    ASSERT_EQ(size_t(kCount), notices.size());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(WPARAM(i + 1), notices[i]);
}

TEST(XWinThreadTest, IdleRunsEvery100MsOfQuietAndNotBetweenQueuedMessages)
{
    OwnerWindow owner;
    Worker w;
    const ULONGLONG t0 = GetTickCount64();
    ASSERT_TRUE(w.Start(owner.m_hWnd));
    // Idle comes again and again, and never more often than every 100 ms of the time that
    // really passed (a loaded machine may run the thread late, never early).
    ASSERT_TRUE(WaitUntil([&] { return w.Count(true) >= 4; }, 30000));
    const int idles = w.Count(true);
    EXPECT_LE(idles, static_cast<int>((GetTickCount64() - t0) / 100) + 1);

    // Messages posted while the thread works on an earlier one all run before the next idle.
    ResetEvent(w.m_hEntered);
    ASSERT_TRUE(w.PostMsg(Recorder::MSG_BLOCK));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.m_hEntered, 10000));
    w.ClearLog();
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(w.PostMsg(i));
    SetEvent(w.m_hGate);
    ASSERT_TRUE(WaitUntil([&] { return w.Count(true) >= 1; }, 10000));
    std::vector<int> log = w.Log();
    ASSERT_GE(log.size(), 31u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(i + 1, log[i]);
    EXPECT_EQ(Recorder::kIdle, log[30]);
}

TEST(XWinThreadTest, AcceptsUpTo4001WaitingMessages)
{
    OwnerWindow owner;
    Worker w;
    ASSERT_TRUE(w.Start(owner.m_hWnd));
    ASSERT_TRUE(w.PostMsg(Recorder::MSG_BLOCK));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.m_hEntered, 10000));

    // 4000 waiting still accepts one more; 4001 waiting refuses.
    for (int i = 0; i <= XWinThread::MAX_WAITING; ++i)
        ASSERT_TRUE(w.PostMsg(200000 + i)) << i;
    EXPECT_FALSE(w.PostMsg(999999));
    SetEvent(w.m_hGate);
    ASSERT_TRUE(WaitUntil([&] { return w.Count(false) >= 4002; }, 30000));
    // Once drained, the queue takes messages again.
    EXPECT_TRUE(w.PostMsg(300000));
    ASSERT_TRUE(WaitUntil([&] { return w.Count(false) >= 4003; }, 10000));

    std::vector<int> msgs;
    for (int v : w.Log())
        if (v != Recorder::kIdle)
            msgs.push_back(v);
    ASSERT_EQ(4003u, msgs.size());
    EXPECT_EQ(int(Recorder::MSG_BLOCK), msgs[0]);
    for (int i = 0; i <= XWinThread::MAX_WAITING; ++i)
        ASSERT_EQ(200000 + i, msgs[1 + i]);
    EXPECT_EQ(300000, msgs[4002]);
}

TEST(XWinThreadTest, QuitFromAHandlerThenRestartWithAnEmptyQueue)
{
    OwnerWindow owner;
    Worker w;
    ASSERT_TRUE(w.Start(owner.m_hWnd));
    ASSERT_TRUE(w.PostMsg(Recorder::MSG_BLOCK));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.m_hEntered, 10000));
    ASSERT_TRUE(w.PostMsg(Recorder::MSG_QUIT));
    ASSERT_TRUE(w.PostMsg(5)); // behind the quit: never handled by this thread
    SetEvent(w.m_hGate);
    ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }, 10000));
    EXPECT_FALSE(w.PostMsg(6));
    std::vector<int> log = w.Log();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(int(Recorder::MSG_QUIT), log[1]);

    // A restart runs a new thread whose queue starts empty.
    w.ClearLog();
    ASSERT_TRUE(w.Start(owner.m_hWnd));
    ASSERT_TRUE(w.PostMsg(7));
    std::vector<WPARAM> notices = owner.Notices(1, 10000);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(WPARAM(7), notices[0]);
    w.Stop();
    EXPECT_FALSE(w.IsRunning());
    for (int v : w.Log())
        EXPECT_NE(5, v);
}

TEST(XWinThreadTest, FailedInitEndsTheThreadAndAllowsAnotherStart)
{
    Worker w;
    w.m_initResult = 0;
    ASSERT_TRUE(w.Start(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }, 10000));
    EXPECT_FALSE(w.PostMsg(1));
    EXPECT_TRUE(w.Log().empty());
    w.m_initResult = 1;
    ASSERT_TRUE(w.Start(nullptr));
    EXPECT_TRUE(w.IsRunning());
}

TEST(XWinThreadTest, WorkSlotRunsAfterAWakeUp)
{
    Worker w;
    ASSERT_TRUE(w.Start(nullptr));
    EXPECT_EQ(2 + 3 * 4, w.CallWork(2, 3, 4));
    EXPECT_EQ(0, w.WorkPending());
    EXPECT_EQ(-5 + 6 * 7, w.CallWork(-5, 6, 7));
}

TEST(XWinThreadTest, DestroyingTheObjectStopsTheThreadBeforeTheDerivedPartGoes)
{
    OwnerWindow owner;
    Recorder::s_threadAliveInDerivedDtor = true;
    {
        Worker w;
        w.m_messageSleepMs = 300;
        ASSERT_TRUE(w.Start(owner.m_hWnd));
        ASSERT_TRUE(w.PostMsg(1));
        ASSERT_TRUE(w.PostMsg(2));
        // The thread is inside the first handler when the object goes.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.m_hEntered, 10000));
    }
    EXPECT_FALSE(Recorder::s_threadAliveInDerivedDtor);

    // Destroying a stopped object, or one never started, does not wait.
    const ULONGLONG t0 = GetTickCount64();
    {
        Worker idle;
    }
    EXPECT_LT(GetTickCount64() - t0, 1000u);
}

TEST(XWinThreadTest, PostToOwnerFailsAtOnceForAnInvalidOrMissingWindow)
{
    Worker w;
    HWND gone;
    {
        OwnerWindow owner;
        gone = owner.m_hWnd;
    }
    for (HWND target : {gone, HWND(nullptr)}) {
        ASSERT_TRUE(w.Start(target));
        const ULONGLONG t0 = GetTickCount64();
        EXPECT_FALSE(w.PostToOwner(WM_NOTICE, 1, 0));
        EXPECT_LT(GetTickCount64() - t0, 300u);
        w.Stop();
    }
}

TEST(XWinThreadTest, PostToOwnerGivesUpOnAQueueThatStaysFull)
{
    OwnerWindow owner;
    // Fill the owner's queue until the system refuses with a quota error.
    int posted = 0;
    DWORD err = 0;
    for (; posted < 20000; ++posted) {
        if (!PostMessageW(owner.m_hWnd, WM_APP + 1, 0, 0)) {
            err = GetLastError();
            break;
        }
    }
    if (err != ERROR_NOT_ENOUGH_QUOTA)
        GTEST_SKIP() << "this system does not limit the message queue (" << posted
                     << " posted, error " << err << ")";
    Worker w;
    ASSERT_TRUE(w.Start(owner.m_hWnd));
    const ULONGLONG t0 = GetTickCount64();
    EXPECT_FALSE(w.PostToOwner(WM_NOTICE, 1, 0));
    const ULONGLONG waited = GetTickCount64() - t0;
    EXPECT_GE(waited, 400u);
    EXPECT_LT(waited, 3000u);
}

} // namespace
