// Playing an animated page: the frame timer (timer 3), stepping frame by frame, and the
// animation info panel. The frames are the copies the engine keeps in the view state; the
// window draws the current one (Draw) under the view state's lock.
// Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "skin/XSkinStatic.h"

AnimationTick ComputeAnimationTick(DWORD now, DWORD frameStart, int delay, int frame,
                                   int showFrames, int stateFrames)
{
    AnimationTick tick = {false, frame, frameStart};
    // A delay of 0 holds the frame for good.
    if (delay <= 0 || showFrames <= 0)
        return tick;
    const DWORD elapsed = now - frameStart;
    if (elapsed < static_cast<DWORD>(delay))
        return tick;
    int next = (frame + 1) % showFrames;
    if (next >= stateFrames)
        next = 0;
    // A short stall is caught up so that the animation keeps its pace; a long one restarts
    // the timing.
    const DWORD late = elapsed - static_cast<DWORD>(delay);
    tick.advance = true;
    tick.frame = next;
    tick.frameStart = late < 501 ? now - late : now;
    return tick;
}

void CMainWindow::OnAnimationTimer()
{
    if (!animPlaying || animPaused || !workerHost)
        return;
    if (animFrame < 0 || animFrame >= static_cast<int>(animDelays.GetCount()))
        return;
    int stateFrames = 0;
    {
        XAutoLock hold(workerHost->viewState.lock);
        stateFrames = static_cast<int>(workerHost->viewState.displayImage.GetFrameCount());
    }
    const AnimationTick tick = ComputeAnimationTick(tickCount(), animFrameTick,
                                                    animDelays[animFrame], animFrame,
                                                    animFrameCount, stateFrames);
    if (!tick.advance)
        return;
    animFrame = tick.frame;
    Draw(nullptr, nullptr, 0, 0);
    UpdateAnimInfo();
    // Draw took the time of drawing as the frame's start; the catch-up above wins.
    animFrameTick = tick.frameStart;
}

void CMainWindow::StepAnimationFrame(int step)
{
    if (!animPlaying)
        return;
    int frame = animFrame + step;
    if (frame > animFrameCount - 1)
        frame = animFrameCount - 1;
    if (frame < 0)
        frame = 0;
    animFrame = frame;
    animPaused = 1;
    // Draw paints the canvas to the window at once, without waiting for WM_PAINT.
    Draw(nullptr, nullptr, 0, 0);
    UpdateAnimInfo();
}

void CMainWindow::ToggleAnimInfo()
{
    if (!animInfoPanel)
        return;
    g_appState.bHideAnimInfo = g_appState.bHideAnimInfo == 0 ? 1 : 0;
    animInfoPanel->SetVisible(g_appState.bHideAnimInfo == 0 ? 1 : 0);
}

void CMainWindow::UpdateAnimInfo()
{
    if (!animInfo || !animInfoPanel)
        return;
    if (animPlaying) {
        CStringW text;
        text.Format(L"%d / %d", animFrame + 1, animFrameCount);
        animInfo->SetText(text);
        if (!animInfoPanel->IsShown() && g_appState.bHideAnimInfo == 0)
            animInfoPanel->SetVisible(1);
    } else {
        animInfo->SetText(L"");
        if (animInfoPanel->IsShown())
            animInfoPanel->SetVisible(0);
    }
}
