// The control base at work in a loaded skin: drawing order, translucent composition, blur,
// borders, text over the back buffer, placement limits, visibility and hit testing, read
// back by pixel from the root's back buffer.
#include "skin/XSkinControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "skin/XSkinRoot.h"
#include "skin/XSkinText.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::AlphaAt;
using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_A = 1001, ID_B = 1002, ID_C = 1003, ID_D = 1004;

void RegisterIds(XSkinRoot& root)
{
    root.AddId(L"ID_A", ID_A);
    root.AddId(L"ID_B", ID_B);
    root.AddId(L"ID_C", ID_C);
    root.AddId(L"ID_D", ID_D);
}

// A host with the skin loaded at 200 x 100.
class Loaded
{
public:
    explicit Loaded(const std::string& body, const std::string& head = "",
                    const std::string& bodyAttributes = "")
    {
        skin.Text(L"skin.xml", SkinXml(head, body, bodyAttributes));
        host.Open(50, 50, 200, 100);
        result = host.Load(skin.Path(), L"skin.xml", RegisterIds);
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
    XSkinRoot& root() { return host.root; }
    XSkinControl* control(UINT id) { return host.root.GetControl(id); }
};

TEST(XSkinControlDrawTest, LaterSiblingsAreDrawnOnTopAndHitFirst)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"60\" Height=\"60\" "
             "Color=\"#ff0000\" NcHitTest=\"HTCAPTION\"/>"
             "<Static ID=\"ID_B\" Align=\"fixed\" Left=\"40\" Top=\"40\" Width=\"60\" Height=\"50\" "
             "Color=\"#0000ff\" NcHitTest=\"HTCAPTION\"/>");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 20, 20));
    EXPECT_EQ(RGB(0, 0, 255), PixelAt(s.root(), 50, 50)) << "the later one covers the overlap";
    EXPECT_EQ(s.control(ID_B), s.root().FindChildAt(POINT{50, 50}));
    EXPECT_EQ(s.control(ID_A), s.root().FindChildAt(POINT{20, 20}));

    // a hidden control is neither drawn nor hit
    s.root().ShowControl(ID_B, 0);
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 50, 50));
    EXPECT_EQ(s.control(ID_A), s.root().FindChildAt(POINT{50, 50}));
    EXPECT_EQ(nullptr, s.root().FindChildAt(POINT{90, 80}));
}

TEST(XSkinControlDrawTest, DisabledControlsPassTheMouseUnlessTheyHaveATooltip)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"client\" NcHitTest=\"HTCAPTION\"/>"
             "<Button ID=\"ID_B\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\" "
             "Enable=\"false\"/>"
             "<Button ID=\"ID_C\" Align=\"fixed\" Left=\"50\" Top=\"10\" Width=\"30\" Height=\"30\" "
             "Enable=\"false\" Tooltip=\"one\\ntwo\"/>"
             "<Static ID=\"ID_D\" Align=\"fixed\" Left=\"90\" Top=\"10\" Width=\"30\" Height=\"30\" "
             "Enable=\"true\"/>");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(s.control(ID_A), s.root().FindChildAt(POINT{20, 20})) << "disabled, no tooltip";
    EXPECT_EQ(s.control(ID_C), s.root().FindChildAt(POINT{60, 20})) << "disabled with a tooltip";
    EXPECT_STREQ(L"one\ntwo", s.control(ID_C)->GetTooltip());
    EXPECT_EQ(s.control(ID_A), s.root().FindChildAt(POINT{100, 20}))
        << "a static takes no mouse input without NcHitTest or a tooltip";
}

TEST(XSkinControlDrawTest, TranslucentControlIsComposedWithItsChildrenAndBlendedOnce)
{
    // a blue panel at alpha 128 holding an opaque red child over its left half
    Loaded s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"50\" "
             "Color=\"#0000ff\" Alpha=\"128\">"
             "<Static ID=\"ID_B\" Align=\"left\" Width=\"50\" Color=\"#ff0000\"/></Static>",
             "", "Color=\"#00ff00\"");
    ASSERT_EQ(1, s.result);
    const COLORREF red = PixelAt(s.root(), 20, 20);
    const COLORREF blue = PixelAt(s.root(), 70, 20);
    EXPECT_NEAR(128, GetRValue(red), 3);
    EXPECT_EQ(0, GetBValue(red)) << "the child is not blended a second time over the panel";
    EXPECT_EQ(0, GetGValue(red)) << "the panel does not blend with what lay under it";
    EXPECT_NEAR(128, GetBValue(blue), 3);
    EXPECT_EQ(0, GetRValue(blue));
    EXPECT_EQ(RGB(0, 255, 0), PixelAt(s.root(), 150, 20)) << "body colour outside";

    // a partial redraw gives the same pixels
    s.root().InvalidateRect(RECT{10, 10, 80, 40});
    s.root().ProcessInvalidate();
    EXPECT_EQ(red, PixelAt(s.root(), 20, 20));
    EXPECT_EQ(blue, PixelAt(s.root(), 70, 20));
}

// The back buffer of a skin whose client static shows a pattern, with a blurring control
// over (10, 10, 90, 70) when blur is not empty.
XBitmap BlurredBuffer(const std::string& blurControl)
{
    SkinFolder skin;
    XBitmap pattern;
    skintest::MakeBitmap(pattern, 200, 100, 32, [](int x, int y) {
        return ((x / 3 + y / 5) % 2) ? RGB(250, 240, 10) : RGB(10, 20, 230);
    });
    skin.Png(L"pattern.png", pattern);
    skin.Solid(L"clear.png", 80, 60, 0, 0);
    skin.Text(L"skin.xml",
              SkinXml("", "<Static Align=\"client\" Image=\"pattern.png\">"
                          "<Static Align=\"client\">" + blurControl + "</Static></Static>"));
    SkinHost host;
    host.Open(50, 50, 200, 100);
    XBitmap copy;
    if (host.Load(skin.Path(), L"skin.xml"))
        copy.CopyFrom(host.root.GetBackBuffer());
    return copy;
}

TEST(XSkinControlDrawTest, BlurBlursWhatLiesUnderThePaddingBoxByAlpha)
{
    const XBitmap plain = BlurredBuffer("");
    ASSERT_TRUE(plain.bits);
    struct Case
    {
        const char* alpha;
        int size;
    } cases[] = {{"255", 10}, {"128", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        const XBitmap blurred = BlurredBuffer(
            std::string("<Static Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"80\" Height=\"60\" "
                        "Image=\"clear.png\" Blur=\"10\" Padding=\"2,3,4,5\" Alpha=\"") +
            c.alpha + "\"/>");
        ASSERT_TRUE(blurred.bits);
        XBitmap expected;
        expected.CopyFrom(plain);
        // padding top 2, right 3, bottom 4, left 5 inside (10, 10, 90, 70)
        expected.BlurRect(c.size, 15, 12, 72, 54);
        // the translucent control's (transparent) content blends at opacity 128, which the
        // image library rounds down by at most one level
        int differences = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++) {
                const COLORREF a = blurred.GetPixel(x, y), b = expected.GetPixel(x, y);
                differences += abs(GetRValue(a) - GetRValue(b)) > 1 ||
                               abs(GetGValue(a) - GetGValue(b)) > 1 ||
                               abs(GetBValue(a) - GetBValue(b)) > 1;
            }
        EXPECT_EQ(0, differences);
        EXPECT_NE(plain.GetPixel(40, 40), blurred.GetPixel(40, 40));
    }
}

TEST(XSkinControlDrawTest, BorderFromColourOrWidthAlone)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\" "
             "BorderColor=\"#ff00ff\"/>"
             "<Static ID=\"ID_B\" Align=\"fixed\" Left=\"60\" Top=\"10\" Width=\"30\" Height=\"30\" "
             "BorderWidth=\"3\" Color=\"#ffffff\"/>",
             "", "Color=\"#00ff00\"");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(RGB(255, 0, 255), PixelAt(s.root(), 10, 20)) << "one pixel at the left edge";
    EXPECT_EQ(RGB(255, 0, 255), PixelAt(s.root(), 39, 20));
    EXPECT_EQ(RGB(0, 255, 0), PixelAt(s.root(), 11, 20)) << "no colour inside";
    EXPECT_EQ(RGB(0, 0, 0), PixelAt(s.root(), 60, 20)) << "black when only the width is given";
    EXPECT_EQ(RGB(0, 0, 0), PixelAt(s.root(), 70, 39));
    EXPECT_EQ(RGB(255, 255, 255), PixelAt(s.root(), 61, 20)) << "the width only switches it on";
}

TEST(XSkinControlDrawTest, TextOnlyStaticDrawsItsTextAndNeverTheAlpha)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"50\" "
             "Text=\"MMMMMMMM\" FontSize=\"-30\" FontColor=\"#ff0000\" TextFormat=\"center\"/>",
             "", "Color=\"#0000ff\"");
    ASSERT_EQ(1, s.result);
    int red = 0, alphaChanged = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 200; x++) {
            const COLORREF c = PixelAt(s.root(), x, y);
            red += GetRValue(c) > 200 && GetBValue(c) < 60;
            alphaChanged += AlphaAt(s.root(), x, y) != 255;
            EXPECT_EQ(0, GetGValue(c)) << "no background of its own";
        }
    EXPECT_GT(red, 100) << "the glyphs";
    EXPECT_EQ(0, alphaChanged) << "text over an opaque body keeps alpha 255";
    EXPECT_EQ(RGB(0, 0, 255), PixelAt(s.root(), 2, 2));

    // a redraw clears to transparent black; the text leaves that alpha at 0 as well
    s.root().InvalidateRect(RECT{0, 0, 200, 50});
    s.root().ProcessInvalidate();
    red = alphaChanged = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 200; x++) {
            red += GetRValue(PixelAt(s.root(), x, y)) > 200;
            alphaChanged += AlphaAt(s.root(), x, y) != 0;
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(0, alphaChanged);
}

TEST(XSkinControlDrawTest, HugeRectanglesAreIgnoredUnlessOneSideIsSmall)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"fixed\" Width=\"30\" Height=\"30\" Color=\"red\"/>");
    ASSERT_EQ(1, s.result);
    XSkinControl* c = s.control(ID_A);
    const RECT huge = {0, 0, 20000, 20000};
    c->SetRect(&huge);
    EXPECT_EQ(30, c->GetRect().right);
    const RECT wide = {0, 0, 20000, 100};
    c->SetRect(&wide);
    EXPECT_EQ(20000, c->GetRect().right);
    EXPECT_LE(20000, c->GetImageBuffer().width);
    EXPECT_EQ(RGB(255, 0, 0), c->GetImageBuffer().GetPixel(19999, 99));
}

TEST(XSkinControlDrawTest, SetTextResizesFitToTextControlsAndRepaintsAtOnce)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"left\" Width=\"fit2text\" Text=\"ab\" TextMargin=\"0,3,0,2\" "
             "FontColor=\"white\"/><Static ID=\"ID_B\" Align=\"client\" Color=\"#102030\"/>");
    ASSERT_EQ(1, s.result);
    XSkinControl* fit = s.control(ID_A);
    ASSERT_NE(nullptr, fit->GetTextObject());
    const int narrow = fit->GetRect().right;
    EXPECT_EQ(fit->GetTextObject()->GetTextSize().cx + 5, fit->GetAlignInfo()->width);
    EXPECT_EQ(narrow, s.control(ID_B)->GetRect().left);

    // the same text changes nothing and queues nothing
    EXPECT_EQ(1, s.root().SetControlText(ID_A, L"ab"));
    EXPECT_TRUE(s.root().GetDirtyRects().IsEmpty());

    // a longer text widens the control and the window is repainted without WM_PAINT
    EXPECT_EQ(1, s.root().SetControlText(ID_A, L"a much longer text"));
    EXPECT_GT(fit->GetRect().right, narrow);
    EXPECT_EQ(fit->GetRect().right, s.control(ID_B)->GetRect().left) << "laid out at once";
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), PixelAt(s.root(), 199, 50));
    EXPECT_EQ(0, s.root().SetControlText(9999, L"x")) << "no such control";
}

TEST(XSkinControlDrawTest, SetAlphaClampsAndInvalidates)
{
    Loaded s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\" "
             "Color=\"red\"/>",
             "", "Color=\"black\"");
    ASSERT_EQ(1, s.result);
    XSkinControl* c = s.control(ID_A);
    c->SetAlpha(300);
    EXPECT_EQ(255, c->GetAlpha());
    EXPECT_TRUE(s.root().GetDirtyRects().IsEmpty()) << "unchanged";
    c->SetAlpha(-5);
    EXPECT_EQ(0, c->GetAlpha());
    EXPECT_EQ(1u, s.root().GetDirtyRects().GetCount());
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(0, 0, 0), PixelAt(s.root(), 20, 20)) << "fully transparent";
    c->SetAlpha(255);
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 20, 20));
}

} // namespace
