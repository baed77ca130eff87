// The Ugoira reader: the frame-list scan as a table, and zip archives made by the zip tool
// (make-codec-fixtures.sh).
#include "image/codecs/XLibUgoira.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/XUnzip.h"
#include "image/XAnimBitmap.h"
#include "tests/image/FixtureFiles.h"

using imagetest::Bytes;
using imagetest::Pixel;

TEST(XLibUgoira, FrameObjectsAsTheScanReadsThem)
{
    const struct
    {
        const char* text;
        bool ok;
        const wchar_t* name;
        int delay;
    } cases[] = {
        {R"({"file":"000000.jpg","delay":60})", true, L"000000.jpg", 60},
        {R"({"file":"a.png","delay": -7,"x":1})", true, L"a.png", -7},
        {R"({"file":"a.png","delay":  +12x)", true, L"a.png", 12},
        {R"({"file": "000000.jpg","delay":60})", false, L"", 0},    // blank before the name
        {R"({"file":"000000.jpg","delay":0})", false, L"000000.jpg", 0}, // delay 0
        {R"({"file":"000000.jpg", "delay":60})", false, L"000000.jpg", 0},
        {R"({"file":"","delay":60})", false, L"", 0},
        {R"({"file":"x.jpg)", false, L"x.jpg", 0}, // the text ends in the name
        {R"({"file":"a\"b","delay":5})", false, L"a\\", 0},
        {"{\"file\":\"\xE9t\xE9.jpg\",\"delay\":9}", true, L"\u00E9t\u00E9.jpg", 9},
        {R"({"file":"a","delay":99999999999})", true, L"a", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XUgoiraEntry entry = {L"old", 1};
        EXPECT_EQ(c.ok, ParseUgoiraEntry(&entry, c.text));
        EXPECT_STREQ(c.name, static_cast<const wchar_t*>(entry.name));
        EXPECT_EQ(c.delay, entry.delay);
    }
}

TEST(XLibUgoira, Archives)
{
    SKIP_WITHOUT_FIXTURES();
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    const struct
    {
        const char* name;
        int result;
        int error;
        std::vector<std::pair<uint32_t, int>> frames; // colour, delay
    } cases[] = {
        {"ugoira.zip", 1, 0, {{red, 60}, {green, 60}}},
        // Without "animation.json": archive order, 125 ms each.
        {"ugoira-nojson.zip", 1, 0, {{green, 125}, {red, 125}, {blue, 125}}},
        // A listed frame that is not there: the frames before it stay.
        {"ugoira-missing.zip", 0, XBITMAP_ERR_READ, {{red, 60}}},
        // A name listed again ends the list; "000001.jpg" finds "000001.JPG".
        {"ugoira-repeat.zip", 1, 0, {{red, 40}, {green, 50}}},
        // Neither object is a frame (a blank, a delay of 0).
        {"ugoira-empty.zip", 0, XBITMAP_ERR_BAD_HEADER, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XAnimBitmap anim;
        const std::wstring name(c.name, c.name + strlen(c.name));
        EXPECT_EQ(c.result, fixtures::LoadAnim(anim, fixtures::Read(c.name), name.c_str()));
        EXPECT_EQ(c.error, anim.error);
        EXPECT_EQ(XBFT_UGOIRA, anim.fileType);
        ASSERT_EQ(c.frames.size(), anim.GetFrameCount());
        for (size_t i = 0; i < c.frames.size(); i++) {
            const uint32_t p = Pixel(*anim.frames[i].bitmap, 3, 3) & 0xFFFFFF;
            const uint32_t want = c.frames[i].first & 0xFFFFFF;
            for (int s = 0; s < 24; s += 8)
                EXPECT_NEAR(static_cast<int>((want >> s) & 255), static_cast<int>((p >> s) & 255), 3)
                    << "frame " << i;
            EXPECT_EQ(c.frames[i].second, anim.frames[i].delay);
            EXPECT_EQ(XBFT_UGOIRA, anim.frames[i].bitmap->fileType);
        }
    }
}

TEST(XLibUgoira, NotAZipAndTheBudget)
{
    XAnimBitmap anim;
    Bytes notZip(64, 0);
    memcpy(notZip.data(), "PK\x03\x04", 4);
    EXPECT_EQ(0, fixtures::LoadAnim(anim, notZip, L"x.zip"));
    EXPECT_EQ(XBITMAP_ERR_BAD_HEADER, anim.error);
    EXPECT_EQ(0u, anim.GetFrameCount());

    SKIP_WITHOUT_FIXTURES();
    // Each 16 x 12 frame takes 576 bytes: the budget passes at the second.
    XBitmapLoadContext ctx;
    ctx.frameBudget = 600;
    EXPECT_EQ(0, fixtures::LoadAnim(anim, fixtures::Read("ugoira-nojson.zip"), L"x.zip", &ctx));
    EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, anim.error);
    EXPECT_EQ(2u, anim.GetFrameCount());
}
