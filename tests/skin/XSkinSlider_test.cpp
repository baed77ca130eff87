// Sliders and selection sliders in a loaded skin, driven through the host window's mouse
// messages: positions from presses and drags, the thumb's size with a page size, step
// rounding, SetPos while the thumb is held, the notifications of a drag and of a click,
// the disabled look, an empty range, and the selection slider's parts, limits and errors.
#include "skin/XSkinSlider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/XSkinError.h"
#include "skin/XSkinSelectionSlider.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_S = 1001;
const COLORREF kThumb[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
const COLORREF kLeft[4] = {RGB(250, 250, 0), RGB(0, 250, 250), RGB(250, 0, 250), RGB(30, 30, 30)};
const COLORREF kRight[4] = {RGB(100, 50, 0), RGB(0, 100, 50), RGB(50, 0, 100), RGB(60, 60, 60)};
const COLORREF kTrack = RGB(10, 20, 30), kFill = RGB(240, 240, 240);

// A host at (100, 100) of the screen with the body loaded.
class Skin
{
public:
    explicit Skin(const std::string& body, int width = 300, int height = 100)
    {
        skin.Strip(L"thumb.png", 10, 10, kThumb);
        skin.Strip(L"big.png", 30, 10, kThumb);
        skin.Strip(L"left.png", 10, 10, kLeft);
        skin.Strip(L"right.png", 10, 10, kRight);
        skin.Strip(L"bad.png", 10, 10, kThumb);
        skin.Solid(L"track.png", 110, 10, kTrack);
        skin.Solid(L"fill.png", 110, 10, kFill);
        XBitmap odd;
        skintest::MakeSolid(odd, 30, 10, kThumb[0]);
        skin.Png(L"odd.png", odd);
        skin.Text(L"skin.xml", SkinXml("", body));
        host.Open(100, 100, width, height);
        result = host.Load(skin.Path(), L"skin.xml",
                           [](XSkinRoot& root) { root.AddId(L"ID_S", ID_S); });
        skintest::Pump();
        host.log.clear();
    }
    XSkinRoot& root() { return host.root; }
    XSkinSlider* slider() { return dynamic_cast<XSkinSlider*>(host.root.GetControl(ID_S)); }
    XSkinSelectionSlider* selection()
    {
        return dynamic_cast<XSkinSelectionSlider*>(host.root.GetControl(ID_S));
    }
    void Send(UINT message, int x, int y)
    {
        SendMessageW(host, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    }
    // The slider notifications that arrived, as "G" (changing) and "D" (changed) with
    // their lParam, after pumping.
    std::string Notices()
    {
        skintest::Pump();
        std::string out;
        for (const skintest::HostMessage& m : host.log) {
            if (m.message == WM_XSKINNOTIFY_SLIDER_CHANGING)
                out += "G" + std::to_string(m.lParam);
            else if (m.message == WM_XSKINNOTIFY_SLIDER_CHANGED)
                out += "D" + std::to_string(m.lParam);
            else
                continue;
            EXPECT_EQ(ID_S, m.wParam);
        }
        host.log.clear();
        return out;
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
};

const char kSlider[] = "<Slider ID=\"ID_S\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"110\" "
                       "Height=\"10\" Image=\"track.png\" ThumbImage=\"thumb.png\" Min=\"0\" "
                       "Max=\"100\"/>";

TEST(XSkinSliderTest, PressesAndDragsMapPointsToPositions)
{
    Skin s(kSlider);
    ASSERT_EQ(1, s.result) << s.root().GetError().code;
    XSkinSlider* slider = s.slider();
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(0, slider->GetPos());
    EXPECT_EQ(kThumb[0], PixelAt(s.root(), 5, 5)) << "the thumb at value 0";
    EXPECT_EQ(kTrack, PixelAt(s.root(), 50, 5));

    const struct
    {
        int x;
        int pos;
    } presses[] = {{5, 0}, {60, 55}, {200, 100}, {-30, 0}, {109, 100}, {14, 9}};
    for (const auto& p : presses) {
        s.Send(WM_MOUSEMOVE, 50, 5);
        s.Send(WM_LBUTTONDOWN, 50, 5);
        s.Send(WM_MOUSEMOVE, p.x, 5); // a drag, captured also outside the control
        s.Send(WM_LBUTTONUP, p.x, 5);
        EXPECT_EQ(p.pos, slider->GetPos()) << "drag to x " << p.x;
        EXPECT_EQ(p.pos, slider->GetPosFromPoint(p.x, 5));
    }
    // a press without a drag jumps there too; the thumb's left edge is at the value
    s.Send(WM_LBUTTONDOWN, 60, 5);
    EXPECT_EQ(55, slider->GetPos());
    s.root().ProcessInvalidate();
    EXPECT_EQ(kThumb[2], PixelAt(s.root(), 55, 5)) << "pressed frame at x = value";
    EXPECT_EQ(kThumb[2], PixelAt(s.root(), 64, 5));
    EXPECT_EQ(kTrack, PixelAt(s.root(), 54, 5));
    EXPECT_EQ(kTrack, PixelAt(s.root(), 65, 5));
    s.Send(WM_LBUTTONUP, 60, 5);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kThumb[1], PixelAt(s.root(), 55, 5)) << "hovered after the release";
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(nullptr, s.root().GetCapturedControl());
}

TEST(XSkinSliderTest, PageSizeSizesTheThumbAndAnEmptyRangeHasNone)
{
    Skin s("<Slider ID=\"ID_S\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"10\" "
           "ThumbImage=\"thumb.png\" PageSize=\"10\" Min=\"0\" Max=\"90\"/>");
    ASSERT_EQ(1, s.result);
    XSkinSlider* slider = s.slider();
    XBitmap big;
    skintest::MakeSolid(big, 120, 10, 0); // 30-pixel frames
    EXPECT_EQ(20, slider->GetThumbGeometry(nullptr, 0).width) << "MulDiv(200, 10, 10 + 90)";
    EXPECT_EQ(30, slider->GetThumbGeometry(&big, 0).width) << "never below the image's";
    EXPECT_EQ(180, slider->GetThumbGeometry(nullptr, 90).x);

    // Min equal to Max: no thumb, and the mouse changes nothing
    slider->SetRange(5, 5);
    s.root().ProcessInvalidate();
    for (int x = 0; x < 200; x += 7)
        ASSERT_NE(kThumb[0], PixelAt(s.root(), x, 5)) << x;
    s.Notices();
    s.Send(WM_LBUTTONDOWN, 150, 5);
    s.Send(WM_MOUSEMOVE, 10, 5);
    s.Send(WM_LBUTTONUP, 10, 5);
    EXPECT_EQ(5, slider->GetPos());
    EXPECT_EQ(-1, slider->GetPosFromPoint(100, 5));
    EXPECT_EQ("D0", s.Notices()) << "the release still ends the press";

    // a range below its minimum is raised to it; the position follows into the range
    slider->SetRange(20, 10);
    EXPECT_EQ(20, slider->GetMax());
    EXPECT_EQ(20, slider->GetPos());
}

TEST(XSkinSliderTest, StepRoundsEveryPositionFromTheMouse)
{
    Skin s(kSlider);
    ASSERT_EQ(1, s.result);
    XSkinSlider* slider = s.slider();
    slider->SetStep(5);
    const struct
    {
        int x;
        int pos;
    } cases[] = {{60, 55}, {62, 55}, {63, 60}, {12, 5}, {7, 0}, {108, 100}};
    for (const auto& c : cases) {
        s.Send(WM_LBUTTONDOWN, c.x, 5);
        s.Send(WM_LBUTTONUP, c.x, 5);
        EXPECT_EQ(c.pos, slider->GetPos()) << "x " << c.x;
    }
    EXPECT_EQ(47, slider->SetPos(47)) << "SetPos is not rounded";
    EXPECT_EQ(47, slider->GetPos());
}

TEST(XSkinSliderTest, SetPosWhileHeldAndTheNotificationsOfDragAndClick)
{
    Skin s(kSlider);
    ASSERT_EQ(1, s.result);
    XSkinSlider* slider = s.slider();
    EXPECT_EQ(30, slider->SetPos(30));
    EXPECT_EQ("", s.Notices()) << "SetPos posts nothing";

    // a drag: CHANGING for the press that moved the thumb and for each change, one
    // CHANGED at the release
    s.Send(WM_MOUSEMOVE, 40, 5);
    s.Send(WM_LBUTTONDOWN, 40, 5);
    EXPECT_EQ(35, slider->GetPos());
    EXPECT_EQ(35, slider->SetPos(80)) << "the user holds the thumb";
    s.Send(WM_MOUSEMOVE, 50, 5);
    s.Send(WM_MOUSEMOVE, 50, 6); // the same position: no notice
    s.Send(WM_MOUSEMOVE, 70, 5);
    s.Send(WM_LBUTTONUP, 70, 5);
    EXPECT_EQ(65, slider->GetPos());
    EXPECT_EQ("G0G0G0D0", s.Notices());
    EXPECT_EQ(80, slider->SetPos(80)) << "released: SetPos works again";

    // a click on the thumb's own place: no CHANGING, CHANGED all the same
    s.Send(WM_LBUTTONDOWN, 85, 5);
    s.Send(WM_LBUTTONUP, 85, 5);
    EXPECT_EQ(80, slider->GetPos());
    EXPECT_EQ("D0", s.Notices());
}

TEST(XSkinSliderTest, DisabledSliderShowsTheFourthFrameAndIgnoresTheMouse)
{
    Skin s(kSlider);
    ASSERT_EQ(1, s.result);
    XSkinSlider* slider = s.slider();
    slider->Enable(0);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kThumb[3], PixelAt(s.root(), 5, 5));
    // a disabled control without a tooltip gets no mouse at all; sent to it directly it
    // still does nothing
    s.Send(WM_LBUTTONDOWN, 60, 5);
    s.Send(WM_LBUTTONUP, 60, 5);
    EXPECT_EQ(0, slider->OnLButtonDown(60, 5));
    EXPECT_EQ(0, slider->OnMouseMove(70, 5));
    EXPECT_EQ(0, slider->OnLButtonUp(70, 5));
    EXPECT_EQ(0, slider->GetPos());
    EXPECT_EQ("", s.Notices());
    s.root().ProcessInvalidate();
    EXPECT_EQ(kThumb[3], PixelAt(s.root(), 5, 5));
    slider->Enable(1);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kThumb[0], PixelAt(s.root(), 5, 5));
}

TEST(XSkinSliderTest, FillRunsFromTheStartToTheThumbCentreAndVerticalSlidersMapY)
{
    Skin s("<Slider ID=\"ID_S\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"110\" Height=\"10\" "
           "Image=\"track.png\" ImageFill=\"fill.png\" ThumbImage=\"thumb.png\" Max=\"100\"/>"
           "<Slider Align=\"fixed\" Left=\"200\" Top=\"0\" Width=\"10\" Height=\"90\" "
           "Direction=\"vertical\" ThumbImage=\"thumb.png\" Max=\"80\"/>");
    ASSERT_EQ(1, s.result);
    s.slider()->SetPos(50);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kFill, PixelAt(s.root(), 0, 2));
    EXPECT_EQ(kFill, PixelAt(s.root(), 49, 2));
    EXPECT_EQ(kThumb[0], PixelAt(s.root(), 50, 2));
    EXPECT_EQ(kTrack, PixelAt(s.root(), 60, 2));

    s.Send(WM_LBUTTONDOWN, 205, 45);
    s.Send(WM_LBUTTONUP, 205, 45);
    XSkinSlider* vertical = dynamic_cast<XSkinSlider*>(s.root().FindChildAt(POINT{205, 45}));
    ASSERT_NE(nullptr, vertical);
    EXPECT_EQ(40, vertical->GetPos());
    s.root().ProcessInvalidate();
    EXPECT_EQ(kThumb[1], PixelAt(s.root(), 205, 40)) << "thumb top at 40 x 80 / 80";
}

TEST(XSkinSliderTest, LoadErrors)
{
    const skintest::LoadErrorCase cases[] = {
        {"<Slider Align=\"fixed\" Direction=\"diagonal\"/>", XSKIN_ERR_ATTRIBUTE_VALUE,
         L"Direction", L"diagonal"},
        {"<Slider Align=\"fixed\" ThumbImageType=\"wavy\"/>", XSKIN_ERR_ATTRIBUTE_VALUE,
         L"ThumbImageType", L"wavy"},
        {"<Slider Align=\"fixed\" ImageType=\"wavy\"/>", XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType",
         L"wavy"},
        {"<Slider Align=\"fixed\" ThumbImage=\"missing.png\"/>", XSKIN_ERR_FILE, L"Image",
         L"missing.png"},
        {"<Slider Align=\"fixed\" ThumbImage=\"track.png\"/>", XSKIN_ERR_IMAGE_SIZE_4, L"Image",
         L"track.png"},
        {"<Slider Align=\"fixed\" Image=\"track.png\" ImageType=\"hframe\"/>",
         XSKIN_ERR_IMAGE_SIZE_3, L"Image", L"track.png"},
        {"<SelectionSlider Align=\"fixed\" ThumbImageRight=\"right.png\"/>",
         XSKIN_ERR_NO_THUMBIMAGE_LEFTRIGHT, L"", L""},
        {"<SelectionSlider Align=\"fixed\" ThumbImageLeft=\"left.png\"/>",
         XSKIN_ERR_NO_THUMBIMAGE_LEFTRIGHT, L"", L""},
        {"<SelectionSlider Align=\"fixed\" ThumbImageLeft=\"left.png\" "
         "ThumbImageRight=\"right.png\" Direction=\"up\"/>",
         XSKIN_ERR_ATTRIBUTE_VALUE, L"Direction", L"up"},
    };
    skintest::ExpectLoadErrors<Skin>(cases, 5);
}

// A horizontal selection slider 200 x 20, 0..10 (the selection is the range the element
// starts with, 0..10), left and right thumbs of 10 x 10 frames.
const char kSelection[] = "<SelectionSlider ID=\"ID_S\" Align=\"fixed\" Left=\"0\" Top=\"0\" "
                          "Width=\"200\" Height=\"20\" ThumbImageLeft=\"left.png\" "
                          "ThumbImageRight=\"right.png\" Max=\"10\" "
                          "MinimumSelectionLength=\"5\"/>";

TEST(XSkinSelectionSliderTest, LeftThumbStopsAtTheMinimumDistanceFromTheRightOne)
{
    Skin s(kSelection);
    ASSERT_EQ(1, s.result) << s.root().GetError().code;
    XSkinSelectionSlider* sel = s.selection();
    ASSERT_NE(nullptr, sel);
    EXPECT_EQ(0, sel->GetSelectionStart());
    EXPECT_EQ(10, sel->GetSelectionEnd());
    const RECT left = sel->GetLeftRect();
    const RECT right = sel->GetRightRect();
    ASSERT_FALSE(IsRectEmpty(&left));
    EXPECT_EQ(10, left.bottom - left.top);
    EXPECT_EQ(10, left.top) << "H - top padding - thumb height";
    EXPECT_EQ(kLeft[0], PixelAt(s.root(), left.left + 2, left.top + 2));
    EXPECT_EQ(kRight[0], PixelAt(s.root(), right.left + 2, right.top + 2));

    // press on the left thumb and drag it far right: it stops at end - 5
    const int x = left.left + 5, y = left.top + 5;
    s.Send(WM_MOUSEMOVE, x, y);
    EXPECT_EQ(1, sel->GetLeftLook());
    s.Send(WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(2, sel->GetLeftLook());
    EXPECT_EQ(1, sel->GetDraggedPart());
    s.Send(WM_MOUSEMOVE, x + 150, y);
    EXPECT_EQ(5, sel->GetSelectionStart());
    s.Send(WM_LBUTTONUP, x + 150, y);
    EXPECT_EQ(1, sel->GetLeftLook());
    EXPECT_EQ("G1D1", s.Notices());
    s.root().ProcessInvalidate();
    const RECT moved = sel->GetLeftRect();
    EXPECT_GT(moved.left, left.left);
    EXPECT_EQ(kLeft[1], PixelAt(s.root(), moved.left + 2, moved.top + 2));

    // disabled: both side thumbs show their fourth frame
    sel->Enable(0);
    s.root().ProcessInvalidate();
    EXPECT_EQ(kLeft[3], PixelAt(s.root(), moved.left + 2, moved.top + 2));
    EXPECT_EQ(kRight[3], PixelAt(s.root(), right.left + 2, right.top + 2));
}

// A stand-in whose thumb rectangles a test sets, to exercise HitTestPart's ties.
class HitProbe : public XSkinSelectionSlider
{
public:
    void Place(const RECT& left, const RECT& right, const RECT& main, bool hasMain, int centerTop)
    {
        m_leftRect = left;
        m_rightRect = right;
        m_mainRect = main;
        m_thumb = hasMain ? &m_mainImage : nullptr;
        m_centerThumbTop = centerTop;
    }
    XBitmap m_mainImage;
};

TEST(XSkinSelectionSliderTest, HitTestPartBreaksTiesByPosition)
{
    HitProbe probe;
    const RECT L = {0, 0, 10, 10}, R = {20, 0, 30, 10}, M = {10, 0, 20, 10};
    const RECT overlapL = {0, 0, 10, 10}, overlapM = {0, 0, 10, 10}, overlapR = {0, 0, 10, 10};
    const struct
    {
        const char* what;
        RECT left, right, main;
        bool hasMain;
        int centerTop;
        int x, y;
        int part;
    } cases[] = {
        {"nowhere", L, R, M, true, 1, 50, 5, 0},
        {"inside the left", L, R, M, true, 1, 2, 5, 1},
        {"inside the right", L, R, M, true, 1, 28, 5, 2},
        {"the main is nearest", L, R, M, true, 1, 15, 5, 3},
        {"no main thumb: the nearer side", L, R, M, false, 1, 12, 5, 1},
        {"left and right tie, left centre before the point", overlapL, overlapR, M, false, 1, 5,
         5, 2},
        {"all three tie, main centre not before the point, centre top", overlapL, overlapR,
         overlapM, true, 1, 5, 5, 2},
        {"left ties main, main before, inside the right", overlapL, overlapR, overlapM, true, 1,
         6, 5, 2},
        {"left ties main, main before, not in the right, centre top", overlapL, R, overlapM,
         true, 1, 6, 5, 3},
        {"left ties main, main before, not in the right, no centre top", overlapL, R, overlapM,
         true, 0, 6, 5, 1},
        {"right ties main, main after, inside the left", overlapL, overlapR, overlapM, true, 1, 4,
         5, 1},
        {"right ties main, main after, not in the left, centre top", RECT{40, 0, 50, 10},
         overlapR, overlapM, true, 1, 4, 5, 3},
        {"right ties main, main after, not in the left, no centre top", RECT{40, 0, 50, 10},
         overlapR, overlapM, true, 0, 4, 5, 2},
    };
    for (const auto& c : cases) {
        probe.Place(c.left, c.right, c.main, c.hasMain, c.centerTop);
        EXPECT_EQ(c.part, probe.HitTestPart(c.x, c.y)) << c.what;
    }
}

TEST(XSkinSelectionSliderTest, VerticalPositionsOfLargeRangesDoNotOverflow)
{
    Skin s("<SelectionSlider ID=\"ID_S\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"20\" "
           "Height=\"90\" ThumbImageLeft=\"left.png\" ThumbImageRight=\"right.png\" Min=\"0\" "
           "Max=\"2000000000\" Direction=\"vertical\"/>");
    ASSERT_EQ(1, s.result);
    XBitmap thumb;
    skintest::MakeSolid(thumb, 40, 10, 0);
    const XSkinSelectionSlider::PartPosition p =
        s.selection()->GetPartPosition(&thumb, 1, 1500000000);
    EXPECT_EQ(60, p.y) << "(90 - 10) x 1.5e9 / 2e9";
    EXPECT_EQ(65, p.centre);
    EXPECT_EQ(5, p.x);
}

} // namespace
