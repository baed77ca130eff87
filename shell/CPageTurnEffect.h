// The page-turn effects of the main window: the animation from the old page to the new one
// on the canvas bitmap when the page changes by one step: 1 a page flip (the turning half of
// the old page folds away, the other half of the new page unfolds), 2 a fade of the new page
// over the old, 3 a slide.
//
// The effects draw every frame into the canvas bitmap and hand it to IPageTurnFrames, which
// shows it, tells the time and whether input waits; the main window gives its own
// (CMainWindowEffects.cpp), tests give recording ones. Each frame is paced to a budget: a
// frame that took the budget or longer makes the effect's step larger, a faster one sleeps
// the rest. The flip and fade steps live in g_appState for the whole process and only grow.
//
// Calling thread: the user-interface thread; the effect returns when it is finished.
#pragma once

#include <windows.h>

class XBitmap;

// What the effects need of the window, frame by frame.
class IPageTurnFrames
{
public:
    virtual ~IPageTurnFrames() = default;
    // The canvas bitmap holds the next frame: show it now. value: the flip angle in
    // degrees, the fade opacity (0-255) or the slide offset in pixels.
    virtual void PaintFrame(int value) = 0;
    // Milliseconds from any fixed start; frames are timed with it.
    virtual LONGLONG NowMs() = 0;
    // Waits the rest of a frame's budget.
    virtual void Sleep(int ms) = 0;
    // A key, a command, a click or a wheel turn waits: the effect ends after this frame.
    virtual bool InputPending() = 0;
};

// Effect numbers (nPageTurnEffect).
constexpr int PAGETURN_NONE = 0;
constexpr int PAGETURN_FLIP = 1;
constexpr int PAGETURN_FADE = 2;
constexpr int PAGETURN_SLIDE = 3;

// Frame budgets in milliseconds and the limits of the steps.
constexpr int PAGETURN_FLIP_BUDGET_MS = 300 / 60;
constexpr int PAGETURN_FADE_BUDGET_MS = 100 / 10;
constexpr int PAGETURN_SLIDE_BUDGET_MS = 100 / 10;
constexpr int PAGETURN_FLIP_STEP_MAX = 20;
constexpr int PAGETURN_FADE_STEP_MAX = 50;
constexpr int PAGETURN_FADE_STEP_GROWTH = 10;
constexpr int PAGETURN_SLIDE_STEP_MIN = 30;
constexpr int PAGETURN_SLIDE_STEP_CHANGE = 10;

// The pictures of one page turn. The three bitmaps are 32-bit and share the canvas's
// coordinates: newPage (drawn by the window) and oldPage (a copy of the canvas before the
// turn) are at least as large as the canvas.
struct PageTurnScene
{
    XBitmap* canvas;  // shown by IPageTurnFrames::PaintFrame; holds the new page at the end
    XBitmap* newPage;
    XBitmap* oldPage;
    RECT newRect;     // where the new page lies
    RECT oldRect;     // where the old page lay (may be empty)
    int width;        // the slide distance: the width of the window's client area
    int forward;      // 1 a turn forward, 0 backward
    int leftHalfTurns; // the left half turns forward (two pages right to left)
};

// Page flip with the angle step *angleStep (grown by 1 per slow frame, up to 20).
void PlayPageFlip(const PageTurnScene& scene, int* angleStep, IPageTurnFrames& frames);
// Fade with the opacity step *opacityStep (grown by 10 per slow frame, up to 50).
void PlayPageFade(const PageTurnScene& scene, int* opacityStep, IPageTurnFrames& frames);
// Slide; its step starts at a tenth of the width, at least 30, and lives for this turn.
void PlayPageSlide(const PageTurnScene& scene, IPageTurnFrames& frames);
