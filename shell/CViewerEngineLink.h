// CViewerEngineLink: the IViewerEngine over the engine host (CWorkerHost). It owns the
// host; the engine thread runs from Start to Stop (or the link's end). One link serves one
// main window. Calling thread: the user-interface thread.
#pragma once

#include "engine/CWorkerHost.h"
#include "shell/IViewerEngine.h"

class CViewerEngineLink : public IViewerEngine
{
public:
    CViewerEngineLink() = default;
    // The engine's and the listing's archive objects made by the factory (tests).
    explicit CViewerEngineLink(PFN_CreateVor archiveFactory) : host(archiveFactory) {}
    ~CViewerEngineLink() override;

    bool Start(const wchar_t* startPath) override;
    bool IsStarted() const override { return started; }
    void Stop() override;
    bool StopWithin(unsigned long timeoutMs) override;
    void SetCanvasSize(int width, int height) override;
    CWorkerHost* GetHost() override { return &host; }

private:
    CWorkerHost host;
    bool started = false;
};
