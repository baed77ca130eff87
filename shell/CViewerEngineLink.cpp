// The program's IViewerEngine over the engine host (see CViewerEngineLink.h).
#include "shell/CViewerEngineLink.h"

#include "foundation/XThread.h"

// Runs the engine thread of the host it owns; the started flag makes repeated starts and stops
// harmless, and destruction ends a thread still running.
CViewerEngineLink::~CViewerEngineLink()
{
    Stop();
}

bool CViewerEngineLink::Start(const wchar_t* startPath)
{
    if (!started) {
        // Set before the thread starts, so the path is there from its first moment; when already
        // started, startPath is ignored.
        host.worker.SetStartPath(startPath);
        started = host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState));
    }
    return started;
}

void CViewerEngineLink::Stop()
{
    if (!started)
        return;
    host.Stop();
    started = false;
}

bool CViewerEngineLink::StopWithin(unsigned long timeoutMs)
{
    if (!started)
        return true;
    // After a timeout started stays true, so a later Stop or the destructor still waits for the
    // engine.
    if (!host.Stop(timeoutMs))
        return false;
    started = false;
    return true;
}

void CViewerEngineLink::SetCanvasSize(int width, int height)
{
    XAutoLock hold(host.viewState.lock);
    host.viewState.viewOption.nCanvasWidth = width;
    host.viewState.viewOption.nCanvasHeight = height;
}

IViewerEngine& GetViewerEngine()
{
    static CViewerEngineLink s_engine;
    return s_engine;
}
