// XPerfTimer: a millisecond stopwatch on the performance counter (GetTickCount when the
// system has none). An XPerfTimer belongs to one thread.
#pragma once

#include <windows.h>

class XPerfTimer
{
public:
    // Starts the stopwatch.
    XPerfTimer();

    // Adds the running interval to the elapsed total and stops; a second call does nothing.
    void Stop();
    // The elapsed total, plus the running interval while not stopped.
    LONGLONG GetElapsedMs() const;
    // Clears the totals and starts again now; keeps the frequency and the counter mode.
    void Restart();

private:
    LONGLONG m_elapsedTicks = 0; // finished intervals, performance-counter units
    LONGLONG m_startCount = 0;   // counter at the start of the running interval
    LONGLONG m_frequency = 0;    // counts per second
    BOOL m_bUseTickCount = FALSE;
    LONGLONG m_elapsedMs = 0; // finished intervals, tick-count mode
    LONGLONG m_startTick = 0; // GetTickCount at the start of the running interval
    BOOL m_bStopped = FALSE;
};

// The process stopwatch, started before the program's entry point.
extern XPerfTimer g_perfTimer;

// Traces "@@<PerfTimerInit" and restarts the process stopwatch. User-interface thread
// (the main window's construction).
void PerfTimerInit();
