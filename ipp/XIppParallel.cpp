// Row bands on a pool of worker threads.
//
// The pool is allocated once and never destroyed: its workers sleep on a condition
// variable and end with the process, so no exit-time join can hang.
#include "ipp/XIppParallel.h"

#include "ipp/XIpp.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace xipp {

namespace {

const int kMaxWorkers = 63;

struct Job
{
    const std::function<void(int)>* task;
    int count;
    int next;      // the next task to hand out
    int remaining; // tasks not finished yet
};

class Pool
{
public:
    static Pool& Instance()
    {
        static Pool* pool = new Pool; // intentionally never deleted, see above
        return *pool;
    }

    void Run(int count, const std::function<void(int)>& task)
    {
        std::unique_lock<std::mutex> caller(callerMutex_, std::try_to_lock);
        if (!caller.owns_lock()) {
            for (int i = 0; i < count; ++i) // the pool serves another caller: do it alone
                task(i);
            return;
        }
        EnsureWorkers(count - 1);
        Job job{&task, count, 0, count};
        std::unique_lock<std::mutex> lk(mutex_);
        job_ = &job;
        lk.unlock();
        work_.notify_all();
        lk.lock();
        while (job.next < job.count) {
            int i = job.next++;
            lk.unlock();
            task(i);
            lk.lock();
            --job.remaining;
        }
        done_.wait(lk, [&] { return job.remaining == 0; });
        job_ = nullptr;
    }

    // The workers a call of `count` tasks would start; a caller in the pool meanwhile runs
    // alone (see Run).
    void Prepare(int count)
    {
        std::lock_guard<std::mutex> caller(callerMutex_);
        EnsureWorkers(count - 1);
    }

    int RunningWorkers() const { return workers_.load(); }

private:
    void EnsureWorkers(int wanted)
    {
        wanted = std::min(wanted, kMaxWorkers);
        while (workers_ < wanted) {
            try {
                std::thread(&Pool::WorkerLoop, this).detach();
            } catch (const std::system_error&) {
                return;
            } catch (const std::bad_alloc&) {
                return;
            }
            ++workers_;
        }
    }

    void WorkerLoop()
    {
        std::unique_lock<std::mutex> lk(mutex_);
        for (;;) {
            work_.wait(lk, [&] { return job_ && job_->next < job_->count; });
            Job* job = job_;
            int i = job->next++;
            lk.unlock();
            (*job->task)(i);
            lk.lock();
            // the caller waits for this count under the same lock, so `job` is alive
            if (--job->remaining == 0)
                done_.notify_all();
        }
    }

    std::mutex callerMutex_; // one job at a time
    std::mutex mutex_;       // guards job_ and the job's counters
    std::condition_variable work_, done_;
    Job* job_ = nullptr;
    std::atomic<int> workers_{0}; // only raised while holding callerMutex_
};

} // namespace

void RunRowBands(int rows, int threads, const std::function<void(int, int)>& body)
{
    if (rows <= 0)
        return;
    threads = std::max(1, std::min(threads, rows));
    if (threads == 1) {
        body(0, rows);
        return;
    }
    RunTasks(threads, [&](int b) {
        body(static_cast<int>(static_cast<int64_t>(rows) * b / threads),
             static_cast<int>(static_cast<int64_t>(rows) * (b + 1) / threads));
    });
}

void RunTasks(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    if (count == 1) {
        task(0);
        return;
    }
    Pool::Instance().Run(count, task);
}

void StartWorkersSoon()
{
    const int count = GetMaxThreads();
    if (count <= 1)
        return;
    try {
        std::thread([count] { Pool::Instance().Prepare(count); }).detach();
    } catch (const std::system_error&) {
        // no thread now: the first parallel call starts the workers
    } catch (const std::bad_alloc&) {
    }
}

int GetRunningWorkers()
{
    return Pool::Instance().RunningWorkers();
}

} // namespace xipp
