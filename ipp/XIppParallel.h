// Splits a row range into bands and runs them on a pool of worker threads.
#pragma once

#include <functional>

namespace xipp {

// Runs body(begin, end) over [0, rows) cut into `threads` contiguous bands of nearly
// equal size, on the calling thread and the process-wide worker pool, and returns
// after every band has finished. The pool is made on first use (starting a thread is
// slow on some systems, so workers are kept) and serves one call at a time: a call made
// while it is busy, or whose workers cannot be started, runs its bands on the calling
// thread. The body must not throw.
void RunRowBands(int rows, int threads, const std::function<void(int, int)>& body);

// Runs task(0) .. task(count - 1) on the calling thread and the worker pool, each
// exactly once, and returns when all have finished; same pool rules as RunRowBands.
// The task must not throw.
void RunTasks(int count, const std::function<void(int)>& task);

// Starts the pool's workers for a caller that knows parallel calls will come: on a thread
// of its own, returning at once, so that no later call pays for starting them. A parallel
// call made while they start runs on its calling thread alone, as when the pool is busy.
// Any thread; calls after the first add nothing once the workers run.
void StartWorkersSoon();

// The pool's workers running now (0 before its first parallel call); never falls. A caller
// whose work only pays on threads already running (starting threads costs more than it
// saves) asks this first and sizes its call to it: such a call starts no thread. Any thread.
int GetRunningWorkers();

} // namespace xipp
