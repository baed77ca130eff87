// IViewerEngine: what the main window asks of the viewer engine (the engine thread with
// its shared view state): start and stop, the canvas size of the view options, whether
// the file list is empty, and the background picture shown when nothing is open.
//
// The main window reaches the engine only through this interface, so that its own
// behaviour can be tested apart from the engine. GetViewerEngine gives the program's
// implementation. Calling thread: the user-interface thread.
#pragma once

class IViewerEngine
{
public:
    virtual ~IViewerEngine() = default;

    // Starts the engine thread with the shared view state. false when it does not run.
    virtual bool Start() = 0;
    // Ends the engine thread; returns at once when it never started.
    virtual void Stop() = 0;
    // The canvas size of the view options (pixels), handed to the engine.
    virtual void SetCanvasSize(int width, int height) = 0;
    // true when the shared file list holds no page (read under the view state's lock).
    virtual bool IsFileListEmpty() = 0;
    // Renders the background picture (the path, no fill colour), waiting for the engine,
    // and shows it on the canvas. false when nothing was shown.
    virtual bool ShowBackground(const wchar_t* path) = 0;
};

// The program's engine link, made on first use.
IViewerEngine& GetViewerEngine();
