#include "foundation/XPerfTimer.h"

#include "foundation/XTrace.h"

XPerfTimer g_perfTimer;

namespace {

LONGLONG QueryCounter()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

} // namespace

XPerfTimer::XPerfTimer()
{
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
        m_frequency = frequency.QuadPart;
    else
        m_bUseTickCount = TRUE;
    Restart();
}

void XPerfTimer::Restart()
{
    m_elapsedTicks = 0;
    m_elapsedMs = 0;
    m_startCount = 0;
    m_startTick = 0;
    m_bStopped = FALSE;
    if (m_bUseTickCount)
        m_startTick = GetTickCount();
    else
        m_startCount = QueryCounter();
}

void XPerfTimer::Stop()
{
    if (m_bStopped)
        return;
    if (m_bUseTickCount) {
        // Unsigned 32-bit difference: right across the wrap of the tick count.
        m_elapsedMs += static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(m_startTick));
        m_startTick = 0;
    } else {
        m_elapsedTicks += QueryCounter() - m_startCount;
        m_startCount = 0;
    }
    m_bStopped = TRUE;
}

LONGLONG XPerfTimer::GetElapsedMs() const
{
    if (m_bUseTickCount) {
        LONGLONG elapsed = m_elapsedMs;
        if (!m_bStopped)
            elapsed += static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(m_startTick));
        return elapsed;
    }
    LONGLONG ticks = m_elapsedTicks;
    if (!m_bStopped)
        ticks += QueryCounter() - m_startCount;
    // Whole seconds and the rest apart, so that ticks * 1000 cannot overflow on a long run.
    return ticks / m_frequency * 1000 + ticks % m_frequency * 1000 / m_frequency;
}

void PerfTimerInit()
{
    XTrace(L"@@<PerfTimerInit");
    g_perfTimer.Restart();
}
