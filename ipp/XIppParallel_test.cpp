// Tests of the worker pool: every task runs once, the tasks of one call run side by side,
// and the workers started ahead (StartWorkersSoon) serve the next call without a thread
// start of its own; the count of running workers follows them.
#include "ipp/XIppParallel.h"

#include "ipp/XIpp.h"
#include "tests/support/TestAlone.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace xipp;

namespace {

// One call of `count` tasks, each of which waits (up to 0.5 s) until all have begun: true
// when they all ran at the same time. The threads that ran them are added to `threads`.
bool RunSideBySide(int count, std::set<DWORD>& threads)
{
    std::atomic<int> begun{0};
    std::atomic<bool> together{true};
    std::mutex guard;
    RunTasks(count, [&](int) {
        {
            std::lock_guard<std::mutex> hold(guard);
            threads.insert(GetCurrentThreadId());
        }
        begun++;
        const DWORD start = GetTickCount();
        while (begun.load() < count) {
            if (GetTickCount() - start > 500) {
                together = false; // run one after another
                return;
            }
            Sleep(0);
        }
    });
    return together.load();
}

} // namespace

// Workers started ahead: once they run, a call of as many tasks as there are processors
// runs them side by side on that many threads and starts none. The pool is the process's
// and other tests start its workers, so the check runs in a copy of this program that runs
// this test alone.
TEST(XIppParallel, WorkersStartedAheadServeTheNextCallWithoutAThreadStart)
{
    const int processors = GetMaxThreads();
    if (processors < 2)
        GTEST_SKIP() << "one processor: no workers";
    if (!testalone::IsAloneCopy()) {
        EXPECT_EQ(0u, testalone::RunThisTestAlone());
        return;
    }
    EXPECT_EQ(0, GetRunningWorkers()) << "the pool ran before the test";
    StartWorkersSoon();
    // While the workers start, a call runs its tasks alone on its thread: tried again.
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; attempt++) {
        Sleep(50);
        const int before = testalone::CountThreads();
        std::set<DWORD> threads;
        if (!RunSideBySide(processors, threads))
            continue;
        served = true;
        // (the thread that started the workers may end meanwhile)
        EXPECT_LE(testalone::CountThreads(), before) << "the call started threads";
        EXPECT_EQ(static_cast<size_t>(processors), threads.size());
        EXPECT_EQ(processors - 1, GetRunningWorkers());
    }
    EXPECT_TRUE(served) << "the tasks never ran side by side";
}

TEST(XIppParallel, EveryTaskRunsOnceAndBandsCoverTheRows)
{
    for (int count : {1, 2, 5, 64}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        RunTasks(count, [&](int i) { runs[static_cast<size_t>(i)]++; });
        for (const std::atomic<int>& r : runs)
            EXPECT_EQ(1, r.load());
    }
    std::vector<std::atomic<int>> rows(37);
    RunRowBands(37, 4, [&](int begin, int end) {
        for (int y = begin; y < end; y++)
            rows[static_cast<size_t>(y)]++;
    });
    for (const std::atomic<int>& r : rows)
        EXPECT_EQ(1, r.load());
}
