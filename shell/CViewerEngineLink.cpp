// The program's IViewerEngine.
//
// The engine host (the engine thread with its view state and page display) is not part
// of the program yet: until it is joined here, the engine does not run, every file list
// is empty and no background picture is shown (the canvas keeps its colour). Nothing
// here reports success for work it did not do.
#include "shell/IViewerEngine.h"

namespace {

class CViewerEngineLink : public IViewerEngine
{
public:
    bool Start() override { return false; }
    void Stop() override {}
    void SetCanvasSize(int width, int height) override
    {
        (void)width;
        (void)height;
    }
    bool IsFileListEmpty() override { return true; }
    bool ShowBackground(const wchar_t* path) override
    {
        (void)path;
        return false;
    }
};

} // namespace

IViewerEngine& GetViewerEngine()
{
    static CViewerEngineLink s_engine;
    return s_engine;
}
