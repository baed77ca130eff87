// The JPEG XR decoder: files written by JxrEncApp compared with what JxrDecApp decodes
// from them, at full size and reduced.
#include "image/codecs/XLibJxr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/ReferenceImages.h"

using namespace imagetest;

TEST(XLibJxr, MatchesJxrDecApp)
{
    // 48-bit RGB reaches the program through the library's conversion to 24-bit RGB.
    for (const char* name : {"bgr24", "rgb24", "bgra32", "bgra32-interleaved", "gray8", "rgb48",
                             "lossy"}) {
        const Bytes file = Fixture(std::string("jxr/") + name + ".jxr");
        ASSERT_FALSE(file.empty()) << name;
        const RefImage ref = ReferenceFixture(std::string("jxr/") + name + ".ref.pam");
        XBitmap bmp32, bmp24;
        ASSERT_EQ(1, LoadBytes(bmp32, file, L"x.jxr", 32)) << name << " error " << bmp32.error;
        ExpectMatches(bmp32, ref, 0, name);
        ASSERT_EQ(1, LoadBytes(bmp24, file, L"x.jxr", 24)) << name;
        ExpectMatches(bmp24, ref, 0, name);
    }
    // The RGB file shows the same picture as its BGR twin.
    XBitmap bgr, rgb;
    ASSERT_EQ(1, LoadBytes(bgr, Fixture("jxr/bgr24.jxr"), L"x.jxr", 24));
    ASSERT_EQ(1, LoadBytes(rgb, Fixture("jxr/rgb24.jxr"), L"x.jxr", 24));
    EXPECT_TRUE(SamePixels(bgr, rgb));
}

TEST(XLibJxr, TheContainersOrientationIsApplied)
{
    // The orientation of the container (tag 0xBC02, which the library takes over the
    // codestream's, as JxrDecApp does) was ignored. Each value against the stored
    // picture turned by the format's rule: a quarter turn clockwise first, then the
    // horizontal and vertical flips.
    const Bytes stored = Fixture("jxr/bgr24.jxr");
    ASSERT_FALSE(stored.empty());
    XBitmap plain;
    ASSERT_EQ(1, LoadBytes(plain, stored, L"x.jxr", 24));
    const int w = plain.width, h = plain.height;
    const uint8_t kEntry[8] = {0x02, 0xBC, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}; // LONG, 1
    const auto at = std::search(stored.begin(), stored.end(), kEntry, kEntry + 8);
    ASSERT_NE(stored.end(), at);
    const size_t value = static_cast<size_t>(at - stored.begin()) + 8;
    ASSERT_EQ(0, stored[value]) << "the fixture is stored upright";
    for (int o = 1; o < 8; o++) {
        SCOPED_TRACE(o);
        Bytes file = stored;
        file[value] = static_cast<uint8_t>(o);
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, file, L"x.jxr", 24)) << bmp.error;
        const bool turn = (o & 4) != 0;
        ASSERT_EQ(turn ? h : w, bmp.width);
        ASSERT_EQ(turn ? w : h, bmp.height);
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int tx = turn ? h - 1 - y : x, ty = turn ? x : y;
                if (o & 2)
                    tx = bmp.width - 1 - tx;
                if (o & 1)
                    ty = bmp.height - 1 - ty;
                wrong += Pixel(bmp, tx, ty) != Pixel(plain, x, y);
            }
        EXPECT_EQ(0, wrong);
    }
    // A value past the last orientation is refused.
    Bytes bad = stored;
    bad[value] = 8;
    XBitmap refused;
    EXPECT_EQ(0, LoadBytes(refused, bad, L"x.jxr", 24));
    EXPECT_NE(0, refused.error);
}

TEST(XLibJxr, NativeDepthFollowsTheFile)
{
    const struct
    {
        const char* name;
        int bpp;
    } cases[] = {{"bgr24", 24}, {"bgra32", 32}, {"gray8", 24}, {"rgb48", 24}, {"fixed48", 24}};
    for (const auto& c : cases) {
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, Fixture(std::string("jxr/") + c.name + ".jxr"), L"x.jxr"));
        EXPECT_EQ(c.bpp, bmp.bitsPerPixel) << c.name;
    }
}

TEST(XLibJxr, ReducedDecodesMatchJxrDecAppThumbnails)
{
    for (const char* name : {"bgr24", "lossy", "bgra32"}) {
        const Bytes file = Fixture(std::string("jxr/") + name + ".jxr");
        for (int t = 1; t <= 3; t++) {
            const std::string what = std::string(name) + " 1/" + std::to_string(1 << t);
            codectest::MemoryLoad load(file);
            load.ctx.denom = 1 << t;
            XLibJxr jxr;
            XBitmap bmp;
            ASSERT_EQ(1, codectest::DecodeWith(jxr, load.ctx, bmp, 32)) << what;
            ExpectMatches(bmp, ReferenceFixture("jxr/" + std::string(name) + ".t" +
                                                std::to_string(t) + ".ref.pam"),
                          0, what);
        }
    }
    // The loader picks the factor from the wanted width: 101 wide, 30 wanted -> 1/2.
    const GuardedBlock block(Fixture("jxr/lossy.jxr"));
    XBitmapLoadContext ctx;
    ctx.wantWidth = 30;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.LoadFromMemory(&ctx, block.data(), block.size()));
    EXPECT_EQ(2, ctx.denom);
    EXPECT_EQ(1, bmp.reduced);
    EXPECT_EQ(101, bmp.imageWidth);
    ExpectMatches(bmp, ReferenceFixture("jxr/lossy.t1.ref.pam"), 0, "wantWidth 30");
}

TEST(XLibJxr, FixedPointSamplesAreSignedLinearLight)
{
    // Red 0, 1.0, 0.5, -0.5, 2.0 and 1/8192 across; green 0.25; blue -1.0.
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, Fixture("jxr/fixed48.jxr"), L"x.jxr", 32));
    ASSERT_EQ(6, bmp.width);
    const uint32_t red[] = {0, 255, 188, 0, 255, 0};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(0xFF000000u | red[x] << 16 | 137u << 8, Pixel(bmp, x, y)) << x << "," << y;
}

TEST(XLibJxr, FailuresHaveACode)
{
    // Not a JPEG XR stream.
    {
        codectest::MemoryLoad load(Bytes(200, 0x49));
        XLibJxr jxr;
        EXPECT_EQ(0, jxr.ReadHeader(&load.ctx));
        EXPECT_EQ(XBITMAP_ERR_FAILED, jxr.GetError());
    }
    // A factor the library's thumbnails do not make.
    {
        codectest::MemoryLoad load(Fixture("jxr/bgr24.jxr"));
        load.ctx.denom = 3;
        XLibJxr jxr;
        XBitmap bmp;
        ASSERT_EQ(1, jxr.ReadHeader(&load.ctx));
        EXPECT_EQ(1, load.ctx.canScale);
        ASSERT_EQ(1, bmp.Create(34, 23, 24));
        EXPECT_EQ(0, jxr.Decode(&load.ctx, bmp.bits, bmp.stride, bmp.padding, 3));
        EXPECT_EQ(XBITMAP_ERR_NOT_SUPPORTED, jxr.GetError());
    }
    // Decode without a header.
    {
        codectest::MemoryLoad load(Fixture("jxr/bgr24.jxr"));
        XLibJxr jxr;
        XBitmap bmp;
        ASSERT_EQ(1, bmp.Create(4, 4, 24));
        EXPECT_EQ(0, jxr.Decode(&load.ctx, bmp.bits, bmp.stride, bmp.padding, 3));
        EXPECT_EQ(XBITMAP_ERR_FAILED, jxr.GetError());
    }
}

TEST(XLibJxr, DamagedFilesFailCleanly)
{
    for (const char* name : {"bgr24", "bgra32", "lossy", "gray8", "fixed48"})
        LoadDamagedCopies(Fixture(std::string("jxr/") + name + ".jxr"), L"x.jxr", 500);
}
