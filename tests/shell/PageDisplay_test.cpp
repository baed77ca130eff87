// The page display's rules checked without a window: where a page goes on the canvas with
// zoom, scroll and top alignment, the scroll ranges, the zoom steps and limits, the page
// slider's width, the title's folder trail, the shuffled page order, and the information
// panel's markup from page facts (EXIF fixtures), every value from a file escaped.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "engine/CBucketInfo.h"
#include "image/XBitmap.h"
#include "image/XColorManagement.h"
#include "shell/CShuffleOrder.h"
#include "shell/InfoPanelMarkup.h"
#include "shell/PagePlacement.h"
#include "tests/dialogs/DialogDriver.h"

namespace {

// A RECT has no operator== and no readable print in gtest; as "left,top,right,bottom" a failed
// check shows all four edges at once.
std::wstring Str(const RECT& r)
{
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
           std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
}

// Copies the text with its terminator into a malloc block of its own. The exif text fields are
// filled with such copies, since they take a writable char pointer and not a string literal.
char* Dup(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    memcpy(copy, text, n);
    return copy;
}

} // namespace

TEST(PagePlacement, ZoomAndTopAlignmentExamples)
{
    XBitmap view;
    ASSERT_TRUE(view.Create(2000, 2000, 32));
    // 200 % of a 500 x 400 page on an 800 x 600 canvas at scroll (0, 0).
    int sx = 0, sy = 0;
    // The page becomes 1000 x 800 and is centred: left (800 - 1000) / 2 = -100, top (600 - 800) /
    // 2 = -100. The 100 canvas pixels cut off on the left and top are 50 page pixels at 200 %, so
    // the source starts at 50,50 and spans 800 / 2 by 600 / 2.
    StillPagePlacement p = PlaceStillPage(view, SIZE{500, 400}, SIZE{800, 600}, 200, 0, 0, sx, sy);
    EXPECT_EQ(L"-100,-100,900,700", Str(p.unclipped));
    EXPECT_EQ(L"50,50,450,350", Str(p.source)) << "the visible part of the page";
    EXPECT_EQ(L"0,0,800,600", Str(p.dest));

    // A page 2000 tall on a 600 canvas with the top alignment: the top edge shows.
    sx = 0;
    sy = 0;
    // Zoom 0 draws this page at its own size. Centred, its top would lie at (600 - 2000) / 2 =
    // -700; the alignment writes sy = 700 to bring it to 0. The scroll offsets are passed in and
    // changed, hence the reset before each call.
    p = PlaceStillPage(view, SIZE{400, 2000}, SIZE{800, 600}, 0, 1, 0, sx, sy);
    EXPECT_EQ(700, sy);
    EXPECT_EQ(0, p.dest.top);
    EXPECT_EQ(L"0,0,400,600", Str(p.source));

    // Wider than the canvas: the left edge, or the right edge when starting right.
    for (int startRight : {0, 1}) {
        sx = 0;
        sy = 0;
        // 200 pixels do not fit, 100 on each side of the centred page. An offset of 100 moves the
        // page right until its left edge shows; -100 shows the right edge, so the source starts at
        // 1000 - 800 = 200.
        p = PlaceStillPage(view, SIZE{1000, 300}, SIZE{800, 600}, 0, 1, startRight, sx, sy);
        EXPECT_EQ(startRight ? -100 : 100, sx);
        EXPECT_EQ(startRight ? 200 : 0, p.source.left);
    }
    // Without alignment the scroll offsets stay; a page scrolled out of the canvas draws
    // nothing.
    sx = 5000;
    sy = 0;
    // The centred left edge is 350, so with the offset the page starts at 5350, far right of the
    // 800 wide canvas. The placement reports this through drawn and does not pull sx back into
    // range.
    p = PlaceStillPage(view, SIZE{100, 100}, SIZE{800, 600}, 0, 0, 0, sx, sy);
    EXPECT_EQ(5000, sx);
    EXPECT_EQ(0, p.drawn);
}

// The range spans exactly the hidden pixels, image minus canvas. When that is odd the extra pixel
// goes to the low end: 2001 on 1000 hides 1001, split into -501 and 500. An image that just fits
// does not scroll.
TEST(PagePlacement, ScrollRanges)
{
    const struct
    {
        int image, canvas;
        bool scrollable;
        int low, high;
    } cases[] = {
        {2000, 1000, true, -500, 500}, {2001, 1000, true, -501, 500},
        {1000, 1000, false, 0, 0},     {999, 1000, false, 0, 0},
        {1001, 1000, true, -1, 0},
    };
    for (const auto& c : cases) {
        int low = 0, high = 0;
        EXPECT_EQ(c.scrollable, ScrollRange(c.image, c.canvas, &low, &high)) << c.image;
        if (c.scrollable) {
            EXPECT_EQ(c.low, low) << c.image;
            EXPECT_EQ(c.high, high) << c.image;
        }
    }
}

TEST(PagePlacement, ZoomStepsAndLimits)
{
    // A step of 10 counts double going up from 300 (320) and fivefold from 500 (550) or down from
    // 510 (460), but going down from 300 it is still 10. Results drop to a multiple of ten: 299 +
    // 10 = 309 gives 300, 105 - 10 = 95 gives 90. A step of 1 is not rounded. The ends are 2000 at
    // the top, and 5 or 1 at the bottom for steps of 10 and 1.
    const struct
    {
        int old, step, expected;
    } steps[] = {
        {100, 10, 110},  {300, 10, 320},  {500, 10, 550}, {299, 10, 300}, {105, -10, 90},
        {510, -10, 460}, {300, -10, 290}, {10, -10, 5},   {2000, 1, 2000}, {1, -1, 1},
        {1995, 10, 2000}, {50, 1, 51},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.expected, NextZoomPercent(s.old, s.step)) << s.old << " " << s.step;

    // The first zoom from the size the page is shown at.
    const struct
    {
        int base, step, expected;
    } first[] = {{47, 10, 50}, {47, -10, 40}, {50, -10, 40}, {100, 0, 100}, {100, 1, 101},
                 {7, -10, 5},  {1999, 10, 2000}};
    for (const auto& f : first)
        EXPECT_EQ(f.expected, FirstZoomPercent(f.base, f.step)) << f.base << " " << f.step;
}

TEST(PagePlacement, SliderWidthAndTitleTrail)
{
    // Three pixels a page, kept within 120 to 500: 41 pages give 123, 10 would give 30 and 300
    // would give 900.
    EXPECT_EQ(123, PageSliderWidth(41));
    EXPECT_EQ(120, PageSliderWidth(10));
    EXPECT_EQ(500, PageSliderWidth(300));
    // Each backslash becomes a space, U+2029, ">" and a space.
    EXPECT_EQ(std::wstring(L"a \x2029> b"), MakeTitleTrail(L"a\\b").GetString());
    EXPECT_EQ(std::wstring(L"comics.zip \x2029> p01.jpg [1/3]"),
              MakeTitleTrail(L"comics.zip\\p01.jpg [1/3]").GetString());
    EXPECT_EQ(std::wstring(), MakeTitleTrail(L"").GetString());
}

TEST(ShuffleOrder, VisitsEveryPageOnceAndWraps)
{
    CShuffleOrder shuffle;
    shuffle.Shuffle(5);
    std::set<int> seen;
    std::vector<int> visits;
    for (int i = 0; i < 5; i++) {
        const int page = shuffle.Step(1);
        visits.push_back(page);
        seen.insert(page);
    }
    // Five different pages with 0 as the lowest and 4 as the highest can only be 0 to 4, each
    // visited once.
    EXPECT_EQ(5u, seen.size());
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 4);
    // Shuffle leaves the position on order[0], so the first step already returns order[1] and
    // order[0] comes last.
    EXPECT_EQ(visits[4], shuffle.order[0]) << "the fifth step wraps to the start";
    EXPECT_EQ(visits[0], shuffle.Step(1)) << "and the order goes round again";
    EXPECT_EQ(visits[4], shuffle.Step(-1)) << "a step back wraps backwards";
    CShuffleOrder empty;
    EXPECT_EQ(-1, empty.Step(1));
}

class InfoPanel : public ::testing::Test
{
protected:
    void SetUp() override { dialogtest::LoadLanguage(); }
    std::wstring Markup(const CBucketInfo& info, const wchar_t* name = L"p.jpg", int twoPages = 0)
    {
        // The index counts from 0 and the panel from 1: index 4 of 10 reads [5/10], or [5,6/10] in
        // the two-page form.
        InfoPanelPage page;
        page.fileName = name;
        page.index = 4;
        page.count = 10;
        page.twoPageForm = twoPages;
        return BuildInfoPanelMarkup(page, info, &latitude, &longitude).GetString();
    }
    static bool Has(const std::wstring& markup, const std::wstring& part)
    {
        return markup.find(part) != std::wstring::npos;
    }
    // Not 0, so that a 0.0 after a page without GPS data shows that the builder wrote it.
    double latitude = 1.0;
    double longitude = 1.0;
};

TEST_F(InfoPanel, PositionSizeImageAndProfile)
{
    CBucketInfo info;
    info.fileSize = 2048;
    // a reduced decode of a 640 x 480 file: the row gives the file's size
    info.width = 160;
    info.height = 120;
    info.fullWidth = 640;
    info.fullHeight = 480;
    info.imageWidth = 640;
    info.imageHeight = 480;
    info.fileType = XBFT_JPEG;
    info.hasIccProfile = 1;
    info.iccProfileKind = XICC_ADOBE_RGB;
    info.exif.colorSpace = 1;
    const std::wstring one = Markup(info);
    EXPECT_EQ(0u, one.find(L"File: p.jpg [5/10]<br/>\n"));
    EXPECT_TRUE(Has(Markup(info, L"p.jpg", 1), L"File: p.jpg [5,6/10]<br/>\n"));
    EXPECT_TRUE(Has(one, L"Image: 640x480 ("));
    EXPECT_TRUE(Has(one, L",ICC profile(Adobe RGB))<br/>\n")) << "the EXIF colour space is not looked at";
    EXPECT_FALSE(Has(one, L",sRGB"));
    EXPECT_TRUE(Has(one, L"Size: "));
    EXPECT_EQ(0.0, latitude);

    // a decoder that states no size: the full size of the decoded image
    info.imageWidth = info.imageHeight = 0;
    EXPECT_TRUE(Has(Markup(info), L"Image: 640x480 ("));
    // The decoded 160 x 120 is still set but is not used in place of the missing sizes.
    info.fullWidth = info.fullHeight = 0;
    EXPECT_FALSE(Has(Markup(info), L"Image: ")) << "no size, no row";
}

TEST_F(InfoPanel, ExifRowsAndTheirNumbers)
{
    // The fraction is one over the exposure time: 0.004 s is 1/250. From 2.5 s there is none, and
    // both blanks before the break remain.
    const struct
    {
        float focal;
        float exposure;
        int metering;
        const wchar_t* expected; // a row that must be there (or, with a "!", must not)
    } cases[] = {
        {50.0f, 0, 0, L"Focal length: 50mm<br/>"},
        {4.3f, 0, 0, L"Focal length: 4.30mm<br/>"},
        {0, 0.004f, 0, L"Exposure:  0.004s  (1/250)<br/>"},
        {0, 0.0005f, 0, L"Exposure: 0.000500s  (1/2000)<br/>"},
        {0, 2.5f, 0, L"Exposure: 2.5s  <br/>"},
        {0, 0, 300, L"!Metering"},
        {0, 0, 0, L"!Metering"},
        {0, 0, -1, L"Metering: error<br/>"},
        {0, 0, 255, L"Metering: other<br/>"},
        {0, 0, 2, L"Metering: Center weight<br/>"},
    };
    for (const auto& c : cases) {
        // A fresh info for each case, so that no row can come from the values of the case before.
        CBucketInfo info;
        info.exif.valid = 1;
        info.exif.focalLength = c.focal;
        info.exif.exposureTime = c.exposure;
        info.exif.meteringMode = c.metering;
        const std::wstring markup = Markup(info);
        // The mark itself is skipped; the rest is the label alone, so a metering row with any
        // value fails the case.
        if (c.expected[0] == L'!')
            EXPECT_FALSE(Has(markup, c.expected + 1)) << markup;
        else
            EXPECT_TRUE(Has(markup, c.expected)) << c.expected << "\n" << markup;
    }
}

TEST_F(InfoPanel, DateRowAndTextsFromTheFileAreEscaped)
{
    CBucketInfo info;
    info.exif.valid = 1;
    info.exif.dateTimeOriginal = Dup("2019:05:04 10:11:12");
    info.exif.make = Dup("Maker <i>");
    info.exif.comment = Dup("<b>bold</b> & more");
    std::wstring markup = Markup(info, L"<font size=\"90\">x</font>.jpg");
    EXPECT_TRUE(Has(markup, L"Taken: 2019/05/04 10:11:12<br/>"));
    EXPECT_TRUE(Has(markup, L"Maker: Maker &lt;i&gt;<br/>"));
    EXPECT_TRUE(Has(markup, L"Comment: &lt;b&gt;bold&lt;/b&gt; &amp; more"));
    EXPECT_TRUE(Has(markup, L"File: &lt;font size=&quot;90&quot;&gt;x&lt;/font&gt;.jpg [5/10]"));
    // The panel's own line breaks are written <br/>, which this search does not match.
    EXPECT_FALSE(Has(markup, L"<b>"));
    EXPECT_FALSE(Has(markup, L"<font"));

    CBucketInfo dashes;
    dashes.exif.valid = 1;
    // With no original date the row falls back to dateTime; only the colon form of the date is
    // rewritten with slashes.
    dashes.exif.dateTime = Dup("2019-05-04");
    EXPECT_TRUE(Has(Markup(dashes), L"Taken: 2019-05-04<br/>"));
}

TEST_F(InfoPanel, GpsRowGivesThePosition)
{
    CBucketInfo info;
    info.exif.valid = 1;
    // The GPS block must exist before its fields are written. The longitude's seconds are left
    // unset below and expected as 0.00, so the new block has to be zeroed.
    ASSERT_TRUE(info.exif.AllocGps());
    // No real hemisphere letter: it shows that even this single character is escaped.
    info.exif.gps->latitudeRef[0] = '<';
    info.exif.gps->latitude[0] = 48;
    info.exif.gps->latitude[1] = 30;
    info.exif.gps->latitude[2] = 0;
    info.exif.gps->longitudeRef[0] = 'E';
    info.exif.gps->longitude[0] = 2;
    info.exif.gps->longitude[1] = 15;
    const std::wstring markup = Markup(info);
    // The literals are split after the degree sign because a hex escape takes every hex digit that
    // follows and would swallow the minutes.
    EXPECT_TRUE(Has(markup, L"GPS: &lt; 48\x00B0" L"30'0.00\", E 2\x00B0" L"15'0.00\" <br/>")) << markup;
    EXPECT_NE(0.0, longitude);
}
