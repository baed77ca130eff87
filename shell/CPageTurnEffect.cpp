// The page-turn effects (see CPageTurnEffect.h).
#include "shell/CPageTurnEffect.h"

#include "foundation/XTrace.h"
#include "image/XBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the rectangle of from into the canvas at the same place.
void CopyRect(XBitmap& canvas, const XBitmap& from, const RECT& rect)
{
    canvas.Blit(from, rect.left, rect.top, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, false);
}

void CopyWhole(XBitmap& canvas, const XBitmap& from)
{
    canvas.Blit(from, 0, 0, 0, 0, canvas.width, canvas.height, false);
}

// The frame that started at start is over: true when it used its budget (the effect then
// speeds up); otherwise the rest of the budget is slept.
bool FrameWasSlow(IPageTurnFrames& frames, LONGLONG start, int budgetMs)
{
    const LONGLONG elapsed = frames.NowMs() - start;
    if (elapsed >= budgetMs)
        return true;
    frames.Sleep(static_cast<int>(budgetMs - elapsed));
    return false;
}

} // namespace

void PlayPageFlip(const PageTurnScene& scene, int* angleStep, IPageTurnFrames& frames)
{
    XBitmap& canvas = *scene.canvas;
    RECT area;
    UnionRect(&area, &scene.newRect, &scene.oldRect);
    const int height = area.bottom - area.top;
    const int middle = (area.left + area.right) / 2;
    // The half that turns away: the right one, the left one for two pages right to left,
    // and the other one when turning back.
    const bool leftTurns = (scene.leftHalfTurns != 0) == (scene.forward != 0);
    const auto half = [&](bool left) {
        return left ? RECT{area.left, area.top, middle, area.bottom}
                    : RECT{middle, area.top, area.right, area.bottom};
    };
    // The half of from squeezed to cos(angle) of its width against the middle line.
    const auto squeeze = [&](const XBitmap& from, bool left, int angle) {
        const RECT source = half(left);
        const int halfWidth = source.right - source.left;
        const int width = static_cast<int>(std::cos(angle * kPi / 180.0) * halfWidth);
        if (width > 0 && height > 0)
            from.StretchTo(canvas, 0, left ? middle - width : middle, area.top, width, height,
                           source.left, area.top, halfWidth, height, false);
    };
    const auto slowFrame = [&](LONGLONG start) {
        if (FrameWasSlow(frames, start, PAGETURN_FLIP_BUDGET_MS) &&
            *angleStep < PAGETURN_FLIP_STEP_MAX)
            ++*angleStep;
    };

    bool stopped = height <= 0 || area.right <= area.left;
    // Folding: the new page shows under the turning half of the old one.
    for (int angle = (std::min)(*angleStep, 90); !stopped;) {
        const LONGLONG start = frames.NowMs();
        CopyRect(canvas, *scene.newPage, half(leftTurns));
        squeeze(*scene.oldPage, leftTurns, angle);
        frames.PaintFrame(angle);
        slowFrame(start);
        if (angle >= 90)
            break;
        stopped = frames.InputPending();
        angle = (std::min)(angle + *angleStep, 90);
    }
    // Unfolding: the new page's other half opens over the old one.
    for (int angle = 90 - *angleStep; !stopped && angle > 0; angle -= *angleStep) {
        const LONGLONG start = frames.NowMs();
        CopyRect(canvas, *scene.oldPage, half(!leftTurns));
        squeeze(*scene.newPage, !leftTurns, angle);
        frames.PaintFrame(angle);
        slowFrame(start);
        stopped = frames.InputPending();
    }
    CopyWhole(canvas, *scene.newPage);
}

void PlayPageFade(const PageTurnScene& scene, int* opacityStep, IPageTurnFrames& frames)
{
    XBitmap& canvas = *scene.canvas;
    // Each frame blends over the last one, so the new page grows faster than the opacity.
    for (int opacity = *opacityStep; opacity < 255; opacity += *opacityStep) {
        const LONGLONG start = frames.NowMs();
        canvas.AlphaBlendWithOpacity(*scene.newPage, 0, 0, 0, 0, canvas.width, canvas.height,
                                     opacity);
        frames.PaintFrame(opacity);
        if (FrameWasSlow(frames, start, PAGETURN_FADE_BUDGET_MS))
            *opacityStep = (std::min)(*opacityStep + PAGETURN_FADE_STEP_GROWTH,
                                      PAGETURN_FADE_STEP_MAX);
        XTrace(L"alphaStep:%d - %d", opacity, *opacityStep);
        if (frames.InputPending())
            break;
    }
    CopyWhole(canvas, *scene.newPage);
}

void PlayPageSlide(const PageTurnScene& scene, IPageTurnFrames& frames)
{
    XBitmap& canvas = *scene.canvas;
    const RECT& page = scene.newRect;
    const int pageWidth = page.right - page.left;
    const int pageHeight = page.bottom - page.top;
    const int distance = scene.width;
    int step = (std::max)(distance / 10, PAGETURN_SLIDE_STEP_MIN);
    for (int offset = 0; offset < distance; offset += step) {
        const LONGLONG start = frames.NowMs();
        if (scene.forward) {
            // The old page leaves to the left over the new one.
            CopyWhole(canvas, *scene.newPage);
            canvas.Blit(*scene.oldPage, page.left - offset, page.top, page.left, page.top,
                        pageWidth, pageHeight, false);
        } else {
            // The new page comes in from the left over the old one.
            CopyWhole(canvas, *scene.oldPage);
            canvas.Blit(*scene.newPage, page.left - distance + offset, page.top, page.left,
                        page.top, pageWidth, pageHeight, false);
        }
        frames.PaintFrame(offset);
        if (FrameWasSlow(frames, start, PAGETURN_SLIDE_BUDGET_MS))
            step += PAGETURN_SLIDE_STEP_CHANGE;
        else
            step = (std::max)(step - PAGETURN_SLIDE_STEP_CHANGE, PAGETURN_SLIDE_STEP_MIN);
        if (frames.InputPending())
            break;
    }
    CopyWhole(canvas, *scene.newPage);
}
