// The page-turn effects on bitmaps of their own, with frames that take a chosen time on an
// injected clock: the values of each frame, the steps that grow on slow frames and stay,
// the side that turns, input that cuts the effect short, and the new page at the end.
#include "shell/CPageTurnEffect.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/XBitmap.h"

namespace {

constexpr COLORREF kOld = RGB(200, 30, 30);
constexpr COLORREF kNew = RGB(30, 190, 40);
constexpr int kWidth = 250;
constexpr int kHeight = 100;
// Columns looked at in every frame: the left edge, just left and right of the middle (125),
// and the right edge.
constexpr int kColumns[] = {5, 120, 130, 245};

// Frames that each take frameMs on the clock; input waits once inputAfter frames were shown.
class RecordingFrames : public IPageTurnFrames
{
public:
    RecordingFrames(XBitmap& canvas, int frameMs) : m_canvas(canvas), m_frameMs(frameMs) {}

    void PaintFrame(int value) override
    {
        values.push_back(value);
        std::vector<COLORREF> row;
        for (int x : kColumns)
            row.push_back(m_canvas.GetPixel(x, kHeight / 2) & 0xFFFFFF);
        pixels.push_back(row);
        now += m_frameMs;
    }
    LONGLONG NowMs() override { return now; }
    void Sleep(int ms) override
    {
        slept += ms;
        now += ms;
    }
    bool InputPending() override
    {
        return inputAfter >= 0 && static_cast<int>(values.size()) >= inputAfter;
    }

    std::vector<int> values;
    std::vector<std::vector<COLORREF>> pixels; // per frame, at kColumns
    LONGLONG now = 0;
    int slept = 0;
    int inputAfter = -1;

private:
    XBitmap& m_canvas;
    int m_frameMs;
};

// The canvas shows the old page; the new page is drawn; both fill the canvas.
struct Pages
{
    Pages()
    {
        canvas.Create(kWidth, kHeight, 32);
        canvas.FillWithAlpha(kOld, 255);
        oldPage.Create(kWidth, kHeight, 32);
        oldPage.Blit(canvas, 0, 0, 0, 0, -1, -1, false);
        newPage.Create(kWidth, kHeight, 32);
        newPage.FillWithAlpha(kNew, 255);
    }
    PageTurnScene Scene(int forward, int leftHalfTurns = 0)
    {
        PageTurnScene scene;
        scene.canvas = &canvas;
        scene.newPage = &newPage;
        scene.oldPage = &oldPage;
        scene.newRect = RECT{0, 0, kWidth, kHeight};
        scene.oldRect = RECT{0, 0, kWidth, kHeight};
        scene.width = kWidth;
        scene.forward = forward;
        scene.leftHalfTurns = leftHalfTurns;
        return scene;
    }
    // Every pixel of the canvas is the new page's.
    bool ShowsNewPage() const
    {
        for (int y = 0; y < kHeight; y += 7)
            for (int x = 0; x < kWidth; x += 7)
                if ((canvas.GetPixel(x, y) & 0xFFFFFF) != kNew)
                    return false;
        return true;
    }
    XBitmap canvas;
    XBitmap oldPage;
    XBitmap newPage;
};

TEST(PageTurnEffect, SlowFlipFramesRaiseTheAngleStepUpTo20AndItStays)
{
    Pages pages;
    int step = 6;
    RecordingFrames slow(pages.canvas, 6);
    PlayPageFlip(pages.Scene(1), &step, slow);
    // Each frame over the 5 ms budget adds one degree to the step.
    EXPECT_EQ((std::vector<int>{6, 13, 21, 30, 40, 51, 63, 76, 90, 75, 59, 42, 24, 5}),
              slow.values);
    EXPECT_EQ(20, step);
    EXPECT_EQ(0, slow.slept);
    EXPECT_TRUE(pages.ShowsNewPage());

    Pages next;
    RecordingFrames fast(next.canvas, 1);
    PlayPageFlip(next.Scene(1), &step, fast);
    EXPECT_EQ((std::vector<int>{20, 40, 60, 80, 90, 70, 50, 30, 10}), fast.values);
    EXPECT_EQ(20, step) << "the step is never lowered";
    EXPECT_EQ(4 * 9, fast.slept) << "a fast frame sleeps the rest of its 5 ms";
}

TEST(PageTurnEffect, FlipTurnsTheSideOfTheDirectionAndShowMode)
{
    const struct
    {
        int forward;
        int leftHalfTurns;
        bool rightTurns;
    } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}, {0, 1, true}};
    for (const auto& c : cases) {
        Pages pages;
        int step = 6;
        RecordingFrames frames(pages.canvas, 0);
        PlayPageFlip(pages.Scene(c.forward, c.leftHalfTurns), &step, frames);
        // The fold frame at 66 degrees: the turning half shows the new page at its outer
        // edge and the old page squeezed against the middle; the other half is still old.
        size_t frame = 0;
        while (frame < frames.values.size() && frames.values[frame] != 66)
            frame++;
        ASSERT_LT(frame, frames.values.size());
        const std::vector<COLORREF>& row = frames.pixels[frame];
        const std::vector<COLORREF> expected =
            c.rightTurns ? std::vector<COLORREF>{kOld, kOld, kOld, kNew}
                         : std::vector<COLORREF>{kNew, kOld, kOld, kOld};
        EXPECT_EQ(expected, row) << c.forward << c.leftHalfTurns;
        // The unfold frame at 66 degrees: the turned half is new, the new page's other half
        // opens from the middle over the old one.
        size_t unfold = frames.values.size() - 1;
        while (unfold > frame && frames.values[unfold] != 66)
            unfold--;
        ASSERT_GT(unfold, frame);
        const std::vector<COLORREF> opened =
            c.rightTurns ? std::vector<COLORREF>{kOld, kNew, kNew, kNew}
                         : std::vector<COLORREF>{kNew, kNew, kNew, kOld};
        EXPECT_EQ(opened, frames.pixels[unfold]) << c.forward << c.leftHalfTurns;
        EXPECT_TRUE(pages.ShowsNewPage());
    }
}

TEST(PageTurnEffect, FadeStartsAtTheStepsOpacityAndSlowFramesRaiseItTo50)
{
    Pages pages;
    int step = 20;
    RecordingFrames fast(pages.canvas, 0);
    PlayPageFade(pages.Scene(1), &step, fast);
    ASSERT_FALSE(fast.values.empty());
    EXPECT_EQ(20, fast.values[0]) << "the first frame already has the step's opacity";
    EXPECT_EQ(12u, fast.values.size());
    EXPECT_EQ(240, fast.values.back());
    EXPECT_EQ(20, step);
    // The first frame is a 20/255 blend of the new page over the old.
    EXPECT_NE(kOld, fast.pixels[0][0]);
    EXPECT_NE(kNew, fast.pixels[0][0]);
    EXPECT_TRUE(pages.ShowsNewPage());

    Pages next;
    RecordingFrames slow(next.canvas, 10);
    PlayPageFade(next.Scene(0), &step, slow);
    EXPECT_EQ((std::vector<int>{20, 50, 90, 140, 190, 240}), slow.values);
    EXPECT_EQ(50, step);
    EXPECT_TRUE(next.ShowsNewPage());
}

TEST(PageTurnEffect, SlideStepsAreATenthOfTheWidthAtLeast30)
{
    Pages pages;
    RecordingFrames fast(pages.canvas, 0);
    PlayPageSlide(pages.Scene(1), fast);
    // 250 / 10 = 25 is raised to 30; fast frames keep it at its floor.
    EXPECT_EQ((std::vector<int>{0, 30, 60, 90, 120, 150, 180, 210, 240}), fast.values);
    EXPECT_TRUE(pages.ShowsNewPage());
    // Forward: the old page leaves to the left, the new one shows behind it.
    EXPECT_EQ((std::vector<COLORREF>{kOld, kOld, kOld, kNew}), fast.pixels[1]);

    Pages back;
    RecordingFrames slow(back.canvas, 10);
    PlayPageSlide(back.Scene(0), slow);
    EXPECT_EQ((std::vector<int>{0, 40, 90, 150, 220}), slow.values);
    // Backward: the new page comes in from the left over the old one.
    EXPECT_EQ((std::vector<COLORREF>{kNew, kNew, kNew, kOld}), slow.pixels[3]);
    EXPECT_TRUE(back.ShowsNewPage());
}

TEST(PageTurnEffect, WaitingInputEndsEachEffectAfterTheCurrentFrameWithTheNewPageWhole)
{
    for (int effect = PAGETURN_FLIP; effect <= PAGETURN_SLIDE; effect++) {
        Pages pages;
        int flipStep = 6;
        int fadeStep = 20;
        RecordingFrames frames(pages.canvas, 0);
        frames.inputAfter = 2;
        const PageTurnScene scene = pages.Scene(1);
        if (effect == PAGETURN_FLIP)
            PlayPageFlip(scene, &flipStep, frames);
        else if (effect == PAGETURN_FADE)
            PlayPageFade(scene, &fadeStep, frames);
        else
            PlayPageSlide(scene, frames);
        EXPECT_EQ(2u, frames.values.size()) << effect;
        EXPECT_TRUE(pages.ShowsNewPage()) << effect;
    }
}

} // namespace
