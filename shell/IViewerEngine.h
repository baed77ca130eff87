// IViewerEngine: how the main window reaches the viewer engine: start and stop of the
// engine thread, the canvas size of the view options, and the engine host itself (the
// thread, the shared view state and the archive password) for everything else.
//
// GetViewerEngine gives the program's link; a test makes its own CViewerEngineLink (for
// instance with an archive factory) and hands it to the window. Calling thread: the
// user-interface thread.
#pragma once

class CWorkerHost;

class IViewerEngine
{
public:
    virtual ~IViewerEngine() = default;

    // Starts the engine thread with the shared view state; with a start path (optional: a
    // folder, image or archive the window will open first) the engine begins loading that
    // path's first page at once (CWorkerThread::SetStartPath). false when it does not run.
    virtual bool Start(const wchar_t* startPath) = 0;
    // Whether the engine thread runs (started and not stopped).
    virtual bool IsStarted() const = 0;
    // Ends the engine thread; returns at once when it never started.
    virtual void Stop() = 0;
    // Stop within timeoutMs: false when the engine was still busy then (a decode that
    // cannot be given up); it is left running, and the process must end without this
    // link's end (whose Stop would wait for it).
    virtual bool StopWithin(unsigned long timeoutMs) = 0;
    // The canvas size of the view options (pixels), set under the view state's lock; the
    // engine takes it with the next view options.
    virtual void SetCanvasSize(int width, int height) = 0;
    // The engine host; it lives as long as the link.
    virtual CWorkerHost* GetHost() = 0;
};

// The program's engine link, made on first use.
IViewerEngine& GetViewerEngine();
