// The worker pool as the program has it when a user turns a page: its engine starts the
// workers once the first page is handed over, so a measurement of later loads starts them
// first too (new bitmaps are mapped ahead only on workers already running).
#pragma once

#include <windows.h>

#include "ipp/XIpp.h"
#include "ipp/XIppParallel.h"

// Starts the workers and waits (up to 5 s) until they run.
inline void StartWorkersAsTheProgramDoes()
{
    xipp::StartWorkersSoon();
    const int wanted = xipp::GetMaxThreads() - 1;
    for (int waited = 0; waited < 5000 && xipp::GetRunningWorkers() < wanted; waited++)
        Sleep(1);
}
