// The page-turn effects on the main window's canvas and the window's two scratch bitmaps
// (see CMainWindow.h and CPageTurnEffect.h). Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XPerfTimer.h"
#include "shell/CPageTurnEffect.h"
#include "skin/XSkinStatic.h"

#include <mmsystem.h>

namespace {

// The window's own frames: each one goes to the screen at once (the canvas invalidated,
// the root's back buffer redrawn and copied to the window), timed by a stopwatch.
class CWindowPageTurnFrames : public IPageTurnFrames
{
public:
    CWindowPageTurnFrames(XSkinRoot& root, const RECT& canvasRect, HWND window)
        : m_root(root), m_canvasRect(canvasRect), m_window(window)
    {
    }
    void PaintFrame(int) override
    {
        m_root.InvalidateRect(m_canvasRect);
        m_root.PaintNow();
    }
    LONGLONG NowMs() override { return m_clock.GetElapsedMs(); }
    void Sleep(int ms) override { ::Sleep(static_cast<DWORD>(ms)); }
    bool InputPending() override { return HasPendingInput(m_window); }

private:
    XSkinRoot& m_root;
    RECT m_canvasRect;
    HWND m_window;
    XPerfTimer m_clock;
};

// The timer resolution of 1 ms for the length of an effect.
class CFineTimerPeriod
{
public:
    CFineTimerPeriod() { timeBeginPeriod(1); }
    ~CFineTimerPeriod() { timeEndPeriod(1); }
    CFineTimerPeriod(const CFineTimerPeriod&) = delete;
    CFineTimerPeriod& operator=(const CFineTimerPeriod&) = delete;
};

} // namespace

bool CMainWindow::GetBackBuffers(XBitmap** first, XBitmap** second)
{
    const int width = skinRoot.GetWidth();
    const int height = skinRoot.GetHeight();
    if (backBuffer1.width < width || backBuffer1.height < height || !backBuffer2.bits) {
        backBuffer1.Destroy();
        backBuffer2.Destroy();
        if (!backBuffer1.Create(width, height, 32) || !backBuffer2.Create(width, height, 32)) {
            backBuffer1.Destroy();
            backBuffer2.Destroy();
        }
    }
    *first = &backBuffer1;
    *second = &backBuffer2;
    return backBuffer1.bits && backBuffer2.bits;
}

void CMainWindow::DrawWithEffect(int turn, int alignTop, int startRight)
{
    if (!canvas)
        return;
    const int effect = g_settings.nPageTurnEffect;
    // Any other stored effect number draws the page as no effect does.
    if ((turn == 1 || turn == 2) && effect >= PAGETURN_FLIP && effect <= PAGETURN_SLIDE)
        PlayPageTurnEffect(turn, alignTop, startRight);
    else
        Draw(nullptr, nullptr, alignTop, startRight);
}

void CMainWindow::PlayPageTurnEffect(int turn, int alignTop, int startRight)
{
    XBitmap& canvasBitmap = const_cast<XBitmap&>(canvas->GetImageBuffer());
    XBitmap* newPage = nullptr;
    XBitmap* oldPage = nullptr;
    RECT newRect = {0, 0, 0, 0};
    const bool ready = canvasBitmap.bits && canvasBitmap.bitsPerPixel == 32 &&
                       GetBackBuffers(&newPage, &oldPage);
    if (ready) {
        oldPage->Blit(canvasBitmap, 0, 0, 0, 0, canvasBitmap.width, canvasBitmap.height, false);
        Draw(newPage, &newRect, alignTop, startRight);
    }
    if (!ready || IsRectEmpty(&newRect)) {
        // Nothing to animate (no page, or no memory for the scratch bitmaps).
        Draw(nullptr, nullptr, alignTop, startRight);
        return;
    }

    PageTurnScene scene;
    scene.canvas = &canvasBitmap;
    scene.newPage = newPage;
    scene.oldPage = oldPage;
    scene.newRect = newRect;
    scene.oldRect = imageRect;
    scene.width = skinRoot.GetWidth();
    scene.forward = turn == 1 ? 1 : 0;
    scene.leftHalfTurns = g_settings.GetStretchMode() == 4 ? 1 : 0;
    CWindowPageTurnFrames ownFrames(skinRoot, canvas->GetRect(), m_hWnd);
    IPageTurnFrames& frames = pageTurnFrames ? *pageTurnFrames : ownFrames;
    {
        CFineTimerPeriod period;
        switch (g_settings.nPageTurnEffect) {
        case PAGETURN_FLIP:
            PlayPageFlip(scene, &g_appState.nPageFlipStep, frames);
            break;
        case PAGETURN_FADE:
            PlayPageFade(scene, &g_appState.nBlendStep, frames);
            break;
        default:
            PlayPageSlide(scene, frames);
            break;
        }
    }
    imageRect = newRect;
    skinRoot.InvalidateRect(canvas->GetRect());
    skinRoot.PaintNow();
}
