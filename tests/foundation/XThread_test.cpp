#include "foundation/XThread.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

const int kFail = static_cast<int>(E_FAIL);

// A receiver with a few commands; every command it runs is recorded with its start and end.
class TestThread : public XThread
{
public:
    enum
    {
        CMD_NOP = 0,       // reply 0
        CMD_ECHO = 1,      // sleep param ms, reply (int)data
        CMD_QUIT = 2,      // reply 0 and end
        CMD_DIE = 3,       // sleep param ms, end without a reply
        CMD_COM_PROBE = 4, // reply what a second CoInitializeEx says
    };
    struct Record
    {
        int command;
        INT_PTR data;
        ULONGLONG start, end;
    };

    ~TestThread() override
    {
        m_quit = 1;
        Join();
    }

    INT_PTR startParam = -1;
    volatile LONG m_quit = 0;
    volatile LONG m_busy = 0;
    volatile LONG m_overlap = 0;     // set when two commands ever ran at once
    volatile LONG m_loopPauseMs = 0; // other work of the loop between two polls

    std::vector<Record> Records()
    {
        XAutoLock lock(m_cs);
        return m_records;
    }
    bool Ran(INT_PTR data)
    {
        for (const Record& r : Records())
            if (r.data == data)
                return true;
        return false;
    }

protected:
    int Run(INT_PTR param) override
    {
        startParam = param;
        while (!m_quit) {
            if (m_loopPauseMs)
                Sleep(static_cast<DWORD>(m_loopPauseMs));
            if (!WaitCommand(1))
                continue;
            if (InterlockedIncrement(&m_busy) != 1)
                m_overlap = 1;
            const int cmd = m_nCommand;
            const INT_PTR data = reinterpret_cast<INT_PTR>(m_pCommandData);
            const INT_PTR param = m_nCommandParam;
            Record rec{cmd, data, GetTickCount64(), 0};
            int reply = 0;
            switch (cmd) {
            case CMD_ECHO:
                if (param > 0)
                    Sleep(static_cast<DWORD>(param));
                reply = static_cast<int>(data);
                break;
            case CMD_QUIT:
                m_quit = 1;
                break;
            case CMD_DIE:
                Sleep(static_cast<DWORD>(param));
                InterlockedDecrement(&m_busy);
                return 7;
            case CMD_COM_PROBE: {
                HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                if (SUCCEEDED(hr))
                    CoUninitialize();
                reply = static_cast<int>(hr);
                break;
            }
            default:
                break;
            }
            rec.end = GetTickCount64();
            {
                XAutoLock lock(m_cs);
                m_records.push_back(rec);
            }
            InterlockedDecrement(&m_busy);
            Reply(reply);
        }
        return 0;
    }

private:
    XCriticalSection m_cs;
    std::vector<Record> m_records;
};

void* Data(INT_PTR v)
{
    return reinterpret_cast<void*>(v);
}

ULONGLONG Since(ULONGLONG t0)
{
    return GetTickCount64() - t0;
}

TEST(XThreadTest, SendWithoutRunningThreadFailsAtOnceWithStatus0)
{
    TestThread t;
    for (DWORD timeout : {DWORD(5000), DWORD(INFINITE)}) {
        int status = -1;
        ULONGLONG t0 = GetTickCount64();
        EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(5), 0, timeout, &status));
        EXPECT_EQ(XThread::SEND_NOT_RUNNING, status);
        EXPECT_LT(Since(t0), 500u);
    }

    // The same once a started thread has ended.
    ASSERT_TRUE(t.Start(0));
    EXPECT_EQ(0, t.SendCommand(TestThread::CMD_QUIT, nullptr, 0, INFINITE, nullptr));
    t.Join();
    int status = -1;
    ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(5), 0, INFINITE, &status));
    EXPECT_EQ(XThread::SEND_NOT_RUNNING, status);
    EXPECT_LT(Since(t0), 500u);
}

TEST(XThreadTest, StartPassesParameterInitialisesComAndRefusesASecondStart)
{
    TestThread t;
    ASSERT_TRUE(t.Start(1234));
    EXPECT_FALSE(t.Start(99));
    int status = -1;
    EXPECT_EQ(77, t.SendCommand(TestThread::CMD_ECHO, Data(77), 0, 5000, &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ(1234, t.startParam);
    // COM is already initialised on the thread, multithreaded.
    EXPECT_EQ(static_cast<int>(S_FALSE),
              t.SendCommand(TestThread::CMD_COM_PROBE, nullptr, 0, INFINITE, nullptr));

    // Restart after the thread ended: the new thread gets its own parameter.
    EXPECT_EQ(0, t.SendCommand(TestThread::CMD_QUIT, nullptr, 0, INFINITE, nullptr));
    for (int i = 0; i < 500 && t.IsRunning(); ++i)
        Sleep(10);
    t.m_quit = 0;
    ASSERT_TRUE(t.Start(5678));
    EXPECT_EQ(3, t.SendCommand(TestThread::CMD_ECHO, Data(3), 0, INFINITE, nullptr));
    EXPECT_EQ(5678, t.startParam);
}

TEST(XThreadTest, TimedOutCommandKeepsRunningAndTheNextSendWaitsForIt)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));

    int status = -1;
    ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(1), 3000, 1000, &status));
    const ULONGLONG waited = Since(t0);
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, 2800u);
    EXPECT_FALSE(t.IsReady());

    // The next send waits for the first command, runs after it and gets its own reply, not
    // the late one of the first command.
    status = -1;
    EXPECT_EQ(2, t.SendCommand(TestThread::CMD_ECHO, Data(2), 0, INFINITE, &status));
    EXPECT_EQ(0, status);
    std::vector<TestThread::Record> recs = t.Records();
    ASSERT_EQ(2u, recs.size());
    EXPECT_EQ(1, recs[0].data);
    EXPECT_EQ(2, recs[1].data);
    EXPECT_GE(recs[1].start, recs[0].end);
    EXPECT_GE(Since(t0), 2500u);
}

// The flag that work between commands watches to give way: set from the hand-over (also of
// a sender that stopped waiting) until the reply, clear while the channel is idle.
TEST(XThreadTest, CommandInChannelFlagHoldsFromHandOverToReply)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));
    const std::atomic<bool>* flag = t.CommandInChannelFlag();
    EXPECT_FALSE(flag->load());
    int status = -1;
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(1), 3000, 0, &status));
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);
    EXPECT_TRUE(flag->load()) << "handed over and still running";
    EXPECT_EQ(2, t.SendCommand(TestThread::CMD_ECHO, Data(2), 0, INFINITE, nullptr));
    EXPECT_FALSE(flag->load()) << "answered";
}

TEST(XThreadTest, LateReplyIsNeverTakenByTheNextSender)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));
    int status = -1;
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(111), 600, 50, &status));
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);
    // The first command's reply (111) arrives while this sender waits for the channel.
    status = -1;
    EXPECT_EQ(222, t.SendCommand(TestThread::CMD_ECHO, Data(222), 300, 10000, &status));
    EXPECT_EQ(0, status);

    // A reply that came after its sender gave up and before anybody sent again.
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(333), 300, 20, &status));
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);
    for (int i = 0; i < 500 && !t.IsReady(); ++i)
        Sleep(10);
    ASSERT_TRUE(t.IsReady());
    EXPECT_EQ(444, t.SendCommand(TestThread::CMD_ECHO, Data(444), 0, 5000, &status));
}

// A sender that has its reply finds the channel idle at once: a caller that tests IsReady
// before its next send (the image cache does) must not take a finished command for a busy
// thread.
TEST(XThreadTest, AnAnsweredSenderFindsTheChannelIdle)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));
    int busy = 0;
    for (int i = 0; i < 2000; ++i) {
        const DWORD timeout = i % 2 ? INFINITE : 5000;
        ASSERT_EQ(i, t.SendCommand(TestThread::CMD_ECHO, Data(i), 0, timeout, nullptr));
        if (!t.IsReady())
            ++busy;
    }
    EXPECT_EQ(0, busy);
}

TEST(XThreadTest, CommandNotYetTakenIsNotOverwrittenByTheNextSender)
{
    TestThread t;
    t.m_loopPauseMs = 400; // the thread is busy with its own work between polls
    ASSERT_TRUE(t.Start(0));
    Sleep(50);
    int status = -1;
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(1), 0, 20, &status));
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);
    EXPECT_FALSE(t.IsReady()); // handed over: busy although not taken yet
    EXPECT_EQ(2, t.SendCommand(TestThread::CMD_ECHO, Data(2), 0, 5000, &status));
    std::vector<TestThread::Record> recs = t.Records();
    ASSERT_EQ(2u, recs.size());
    EXPECT_EQ(1, recs[0].data);
    EXPECT_EQ(2, recs[1].data);
}

TEST(XThreadTest, SendToABusyChannelGivesStatus2AndHandsNothingOver)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));
    int status = -1;
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(1), 2500, 100, &status));
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);

    ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(2), 0, 400, &status));
    EXPECT_EQ(XThread::SEND_BUSY, status);
    EXPECT_GE(Since(t0), 350u);
    EXPECT_LT(Since(t0), 2000u);

    EXPECT_EQ(0, t.SendCommand(TestThread::CMD_NOP, nullptr, 0, INFINITE, &status));
    EXPECT_TRUE(t.Ran(1));
    EXPECT_FALSE(t.Ran(2));
}

TEST(XThreadTest, InfiniteSendNoticesThatTheThreadEnded)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));

    // The thread ends 500 ms into the command without answering it.
    int status = -1;
    ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_DIE, nullptr, 500, INFINITE, &status));
    EXPECT_EQ(XThread::SEND_NOT_RUNNING, status);
    EXPECT_LT(Since(t0), 3500u);

    // The channel was left busy; the next unlimited send must not wait for it forever.
    status = -1;
    t0 = GetTickCount64();
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(9), 0, INFINITE, &status));
    EXPECT_EQ(XThread::SEND_NOT_RUNNING, status);
    EXPECT_LT(Since(t0), 3000u);

    // A restarted thread takes commands again.
    ASSERT_TRUE(t.Start(0));
    EXPECT_EQ(9, t.SendCommand(TestThread::CMD_ECHO, Data(9), 0, 5000, &status));
    EXPECT_EQ(0, status);
}

TEST(XThreadTest, InfiniteSenderWaitingForAChannelLeftBusyNoticesTheEnd)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));
    int status = -1;
    // Handed over, then the sender gives up; the thread dies 800 ms later without a reply.
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_DIE, nullptr, 800, 50, &status));
    EXPECT_EQ(XThread::SEND_TIMED_OUT, status);
    ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(kFail, t.SendCommand(TestThread::CMD_ECHO, Data(4), 0, INFINITE, &status));
    EXPECT_EQ(XThread::SEND_NOT_RUNNING, status);
    EXPECT_LT(Since(t0), 4000u);
    EXPECT_FALSE(t.Ran(4));
}

TEST(XThreadTest, PostedQueueHoldsTenEntriesOldestFirst)
{
    TestThread t; // posting needs no running thread
    XThreadMsg e;
    EXPECT_FALSE(t.PopCommand(&e));
    for (int round = 0; round < 2; ++round) { // the second round wraps around the ring
        for (int i = 0; i < XThread::MAX_POSTED; ++i)
            EXPECT_TRUE(t.PostCommand(100 * round + i, -i)) << i;
        EXPECT_FALSE(t.PostCommand(999, 0));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t.PopCommand(&e));
            EXPECT_EQ(1025u, e.message);
            EXPECT_EQ(WPARAM(100 * round + i), e.wParam);
            EXPECT_EQ(LPARAM(-i), e.lParam);
        }
        EXPECT_TRUE(t.PostCommand(100 * round + 50, 0));
        for (int i = 3; i < XThread::MAX_POSTED; ++i) {
            ASSERT_TRUE(t.PopCommand(&e));
            EXPECT_EQ(WPARAM(100 * round + i), e.wParam);
        }
        ASSERT_TRUE(t.PopCommand(&e));
        EXPECT_EQ(WPARAM(100 * round + 50), e.wParam);
        EXPECT_FALSE(t.PopCommand(&e));
    }
}

// Four threads post while one reads, the queue full most of the time (a poster tries again
// until its entry is accepted): every entry is taken exactly once, in the order its poster
// posted it, and nothing else is taken.
TEST(XThreadTest, ConcurrentPostersAndOneReaderLoseAndRepeatNothing)
{
    TestThread t; // posting and reading need no running thread
    const int kPosters = 4, kPosts = 5000;
    std::vector<std::vector<LPARAM>> taken(kPosters);
    int strays = 0;
    volatile LONG postersLeft = kPosters;
    std::thread reader([&] {
        XThreadMsg e;
        for (;;) {
            const bool done = postersLeft == 0; // read before the pop: nothing comes after
            if (t.PopCommand(&e)) {
                if (e.message == XThread::POSTED_MESSAGE && e.wParam < WPARAM(kPosters))
                    taken[e.wParam].push_back(e.lParam);
                else
                    ++strays;
            } else if (done) {
                break;
            }
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (LPARAM i = 0; i < kPosts; ++i) {
                while (!t.PostCommand(p, i))
                    YieldProcessor();
            }
            InterlockedDecrement(&postersLeft);
        });
    }
    for (std::thread& th : posters)
        th.join();
    reader.join();
    EXPECT_EQ(0, strays);
    std::vector<LPARAM> posted(kPosts);
    for (int i = 0; i < kPosts; ++i)
        posted[i] = i;
    for (int p = 0; p < kPosters; ++p) {
        const auto diff =
            std::mismatch(posted.begin(), posted.end(), taken[p].begin(), taken[p].end());
        EXPECT_TRUE(taken[p] == posted)
            << "poster " << p << ": " << taken[p].size() << " taken of " << kPosts
            << ", first difference at " << (diff.first - posted.begin());
    }
}

// Several senders with short time-outs against a receiver of random durations: every reply
// a sender gets is the answer to its own command; a command reported as handed over runs
// exactly once, one that was not handed over never runs, and no two run at once.
TEST(XThreadTest, StressEveryReplyBelongsToItsOwnCommand)
{
    TestThread t;
    ASSERT_TRUE(t.Start(0));
    const int kSenders = 6, kSends = 60;
    std::vector<std::map<INT_PTR, int>> outcome(kSenders); // data -> status, or -1 replied
    std::vector<int> wrongReplies(kSenders, 0);
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            std::mt19937 rng(1000 + s);
            const DWORD timeouts[] = {1, 5, 15, 40, INFINITE};
            for (int i = 0; i < kSends; ++i) {
                const INT_PTR data = (s + 1) * 10000 + i;
                const INT_PTR workMs = rng() % 25;
                const DWORD timeout = timeouts[rng() % 5];
                int status = -1;
                int r = t.SendCommand(TestThread::CMD_ECHO, Data(data), workMs, timeout, &status);
                if (r == kFail) {
                    outcome[s][data] = status;
                } else {
                    outcome[s][data] = -1;
                    if (r != data)
                        ++wrongReplies[s];
                }
            }
        });
    }
    for (std::thread& th : senders)
        th.join();
    // Let a command still running after its sender gave up finish.
    EXPECT_EQ(0, t.SendCommand(TestThread::CMD_NOP, nullptr, 0, INFINITE, nullptr));

    std::map<INT_PTR, int> runs;
    for (const TestThread::Record& r : t.Records())
        if (r.command == TestThread::CMD_ECHO)
            ++runs[r.data];
    int replied = 0, timedOut = 0, busy = 0;
    for (int s = 0; s < kSenders; ++s) {
        EXPECT_EQ(0, wrongReplies[s]) << "sender " << s;
        for (const auto& kv : outcome[s]) {
            const int n = runs.count(kv.first) ? runs[kv.first] : 0;
            switch (kv.second) {
            case -1:
                ++replied;
                EXPECT_EQ(1, n) << kv.first;
                break;
            case XThread::SEND_TIMED_OUT:
                ++timedOut;
                EXPECT_EQ(1, n) << kv.first << " was handed over but never ran";
                break;
            case XThread::SEND_BUSY:
                ++busy;
                EXPECT_EQ(0, n) << kv.first << " ran without being handed over";
                break;
            default:
                ADD_FAILURE() << "unexpected status " << kv.second;
            }
        }
    }
    EXPECT_EQ(0, t.m_overlap);
    EXPECT_GT(replied, 0);
    EXPECT_GT(timedOut + busy, 0);
    EXPECT_EQ(kSenders * kSends, replied + timedOut + busy);
}

TEST(XAutoLockTest, HoldsTheSectionForItsScope)
{
    XCriticalSection cs;
    auto tryFromOtherThread = [&] {
        bool got = false;
        std::thread([&] {
            got = TryEnterCriticalSection(cs) != FALSE;
            if (got)
                LeaveCriticalSection(cs);
        }).join();
        return got;
    };
    {
        XAutoLock outer(cs);
        {
            XAutoLock inner(cs); // re-entrant on the owning thread
        }
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread());
}

} // namespace
