// The WebP decoder, the animation loader and the encoder, over files of the tools
// (make-codec-fixtures.sh) and files made and changed here.
#include "image/codecs/XLibWebP.h"

#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/encode.h>

#include <cstring>
#include <string>

#include "image/XAnimBitmap.h"
#include "image/codecs/XLibWebPSave.h"
#include "tests/image/FixtureFiles.h"
#include "tests/image/ImageTestSupport.h"

using imagetest::Bytes;
using imagetest::Pixel;

namespace {

int Header(XLibWebP& dec, XBitmapLoadContext& ctx, XBitmapMemoryStream& stream)
{
    ctx.stream = &stream;
    const int r = dec.ReadHeader(&ctx);
    return r;
}

Bytes EncodeLossless(int w, int h, uint32_t argb)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < bgra.size(); i += 4)
        memcpy(bgra.data() + i, &argb, 4);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessBGRA(bgra.data(), w, h, w * 4, &out);
    Bytes b(out, out + n);
    WebPFree(out);
    return b;
}

void Put24(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v >> 16));
}

// A frame of an animation written here: its offset (even), its flags byte (bit 1: no
// blending, bit 0: dispose) and a whole WebP file whose bitstream chunk it takes.
struct AnimFrame
{
    int x, y;
    uint8_t flags;
    Bytes file;
};

// An animated file with alpha: VP8X, ANIM (background B, G, R, A as a little-endian
// word) and one ANMF chunk per frame, the frame's size read from its bitstream.
Bytes MakeAnimation(int canvasWidth, int canvasHeight, uint32_t background,
                    const std::vector<AnimFrame>& frames)
{
    Bytes body;
    imagetest::PutText(body, "WEBP");
    imagetest::PutText(body, "VP8X");
    imagetest::Put32(body, 10);
    body.insert(body.end(), {0x12, 0, 0, 0}); // alpha and animation
    Put24(body, canvasWidth - 1);
    Put24(body, canvasHeight - 1);
    imagetest::PutText(body, "ANIM");
    imagetest::Put32(body, 6);
    imagetest::Put32(body, background);
    imagetest::Put16(body, 0);
    for (const AnimFrame& f : frames) {
        WebPBitstreamFeatures features;
        EXPECT_EQ(VP8_STATUS_OK, WebPGetFeatures(f.file.data(), f.file.size(), &features));
        const Bytes chunk(f.file.begin() + 12, f.file.end()); // past "RIFF", size, "WEBP"
        imagetest::PutText(body, "ANMF");
        imagetest::Put32(body, static_cast<uint32_t>(16 + chunk.size()));
        Put24(body, f.x / 2);
        Put24(body, f.y / 2);
        Put24(body, features.width - 1);
        Put24(body, features.height - 1);
        Put24(body, 50);
        body.push_back(f.flags);
        body.insert(body.end(), chunk.begin(), chunk.end());
        if (chunk.size() % 2)
            body.push_back(0);
    }
    Bytes file;
    imagetest::PutText(file, "RIFF");
    imagetest::Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

TEST(XLibWebP, HeaderFormatsAndFirstFrame)
{
    SKIP_WITHOUT_FIXTURES();
    const struct
    {
        const char* name;
        XBitmapPixelFormat format;
        int bpp;
    } cases[] = {
        {"lossy.webp", XBPF_RGB24_LOSSY, 24},
        {"lossless.webp", XBPF_RGB24_LOSSLESS, 24},
        {"lossless-alpha.webp", XBPF_RGBA32_LOSSLESS, 32},
        {"anim.webp", XBPF_RGBA32_LOSSLESS, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = fixtures::Read(c.name);
        XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
        XBitmapLoadContext ctx;
        XLibWebP dec;
        ASSERT_EQ(1, Header(dec, ctx, stream));
        EXPECT_EQ(c.bpp, ctx.nativeBpp);
        EXPECT_EQ(1, ctx.anyDepth);
        if (strcmp(c.name, "anim.webp") != 0) {
            EXPECT_EQ(c.format, ctx.pixelFormat);
        }
        ctx.stream = nullptr;
    }
    // An opaque lossless file at 4 bytes per pixel: alpha 255.
    XBitmap bmp;
    ASSERT_EQ(1, imagetest::LoadBytes(bmp, fixtures::Read("lossless.webp"), nullptr, 32));
    for (int x = 0; x < bmp.width; x++)
        EXPECT_EQ(255, imagetest::PixelAt(bmp, x, 3)[3]);
    // An animation decoded as a still picture: its first frame at the top left.
    XBitmap first;
    ASSERT_EQ(1, imagetest::LoadBytes(first, fixtures::Read("anim.webp")));
    EXPECT_EQ(24, first.width);
    EXPECT_EQ(0xFF204080u, Pixel(first, 5, 5));
}

TEST(XLibWebP, AnimationBlendDisposeOffsetsDelaysAndBackground)
{
    SKIP_WITHOUT_FIXTURES();
    XAnimBitmap anim;
    ASSERT_EQ(1, fixtures::LoadAnim(anim, fixtures::Read("anim.webp")));
    ASSERT_EQ(3u, anim.GetFrameCount());
    EXPECT_EQ(80, anim.frames[0].delay);
    EXPECT_EQ(100, anim.frames[1].delay); // duration 0
    EXPECT_EQ(30, anim.frames[2].delay);
    auto px = [&](int f, int x, int y) { return Pixel(*anim.frames[f].bitmap, x, y); };
    EXPECT_EQ(0xFF204080u, px(0, 0, 0));
    EXPECT_EQ(0xFFFF0000u, px(1, 6, 6));  // blended at (4, 4) + 2
    EXPECT_EQ(0xFF204080u, px(1, 4, 4));  // its transparent border shows the canvas
    // Frame 2 was disposed to the background: R 10, G 20, B 200 with alpha 0.
    EXPECT_EQ(0x000A14C8u, px(2, 6, 6));
    EXPECT_EQ(0xFF00FF00u, px(2, 9, 3));  // frame 3 copied at (8, 2)
    EXPECT_EQ(0x00000000u, px(2, 13, 5) & 0xFF000000u); // its hole, not blended
    EXPECT_EQ(XBFT_WEBP, anim.frames[2].bitmap->fileType);
    EXPECT_EQ(24, anim.frames[2].bitmap->imageWidth);
}

TEST(XLibWebP, FragmentsFlagIsRefused)
{
    SKIP_WITHOUT_FIXTURES();
    Bytes file = fixtures::Read("anim.webp");
    ASSERT_EQ(0, memcmp(file.data() + 12, "VP8X", 4));
    file[20] |= 0x01;
    XBitmapMemoryStream stream(file.data(), static_cast<int>(file.size()));
    XBitmapLoadContext ctx;
    XLibWebP dec;
    EXPECT_EQ(0, Header(dec, ctx, stream));
    EXPECT_EQ(XBITMAP_ERR_UNSUPPORTED_VARIANT, dec.GetError());
    ctx.stream = nullptr;
    XAnimBitmap anim;
    EXPECT_EQ(0, fixtures::LoadAnim(anim, file));
    EXPECT_EQ(XBITMAP_ERR_UNSUPPORTED_VARIANT, anim.error);
}

TEST(XLibWebP, AFrameLargerThanItsTargetIsRefused)
{
    const Bytes big = EncodeLossless(8, 8, 0xFF112233);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(big.data()), static_cast<int>(big.size()));
    XBitmapLoadContext ctx;
    XLibWebP dec;
    ASSERT_EQ(1, Header(dec, ctx, stream));
    XBitmap small;
    ASSERT_EQ(1, small.Create(8, 4, 32));
    EXPECT_EQ(0, XLibWebP::DecodeFrame(&ctx, small.stride, &dec, small.bits, 4, big.data(),
                                       big.size(), small.height));
    EXPECT_EQ(XBITMAP_ERR_READ, dec.GetError());
    ctx.stream = nullptr;
}

TEST(XLibWebP, Saves)
{
    imagetest::ScratchDir dir;
    // 24 bits: alpha 255 everywhere after a round trip.
    XBitmap rgb;
    imagetest::CreateRandom(rgb, 33, 17, 24, 7);
    const std::wstring a = dir.Path(L"a.webp");
    XBitmapSaveOptions lossy = {80, 0, 4, XBFT_WEBP};
    ASSERT_EQ(1, rgb.SaveToFile(a.c_str(), &lossy));
    XBitmap back;
    ASSERT_EQ(1, imagetest::LoadBytes(back, imagetest::ReadWholeFile(a), nullptr, 32));
    for (int y = 0; y < back.height; y++)
        for (int x = 0; x < back.width; x++)
            ASSERT_EQ(255, imagetest::PixelAt(back, x, y)[3]);

    // Lossless, method 6: the pixels come back exactly, and the caller's bitmap keeps
    // the colours under alpha 0 that the coder clears.
    XBitmap rgba;
    imagetest::CreateRandom(rgba, 31, 9, 32, 11);
    for (int x = 0; x < 31; x++)
        imagetest::PixelAt(rgba, x, 0)[3] = 0;
    XBitmap before;
    ASSERT_EQ(1, before.CopyFrom(rgba));
    const std::wstring b = dir.Path(L"b.webp");
    XBitmapSaveOptions lossless = {100, 1, 6, XBFT_WEBP};
    ASSERT_EQ(1, rgba.SaveToFile(b.c_str(), &lossless));
    EXPECT_TRUE(imagetest::SamePixels(before, rgba));
    XBitmap exact;
    ASSERT_EQ(1, imagetest::LoadBytes(exact, imagetest::ReadWholeFile(b), nullptr, 32));
    for (int y = 1; y < 9; y++)
        EXPECT_EQ(0, memcmp(imagetest::PixelAt(exact, 0, y), imagetest::PixelAt(rgba, 0, y), 31 * 4))
            << y;

    // 16384 pixels wide is past the format: FAILED, and no file stays.
    XBitmap wide;
    ASSERT_EQ(1, wide.Create(16384, 1, 32));
    const std::wstring c = dir.Path(L"c.webp");
    EXPECT_EQ(0, wide.SaveToFile(c.c_str(), &lossy));
    EXPECT_EQ(XBITMAP_ERR_FAILED, wide.error);
    EXPECT_FALSE(imagetest::FileExistsAt(c));
}

TEST(XLibWebP, AStillLoadOfAnAnimationDrawsTheFirstFrameAtItsOffset)
{
    // A 4 x 2 frame at (2, 4) of an 8 x 8 canvas, blended and not: the still load shows
    // what the animation load's first frame shows, the canvas's background (its colour,
    // alpha 0) around the frame.
    const uint32_t background = 0xFF0A14C8; // B 0xC8, G 0x14, R 0x0A
    const uint32_t colour = 0xFF112233;
    for (const uint8_t flags : {0x00, 0x02}) {
        SCOPED_TRACE(flags);
        const Bytes file =
            MakeAnimation(8, 8, background, {{2, 4, flags, EncodeLossless(4, 2, colour)}});
        XBitmap still;
        ASSERT_EQ(1, imagetest::LoadBytes(still, file));
        XAnimBitmap anim;
        ASSERT_EQ(1, fixtures::LoadAnim(anim, file));
        ASSERT_EQ(1u, anim.GetFrameCount());
        ASSERT_EQ(8, still.width);
        ASSERT_EQ(8, still.height);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const bool inside = x >= 2 && x < 6 && y >= 4 && y < 6;
                const uint32_t want = inside ? colour : 0x000A14C8u;
                EXPECT_EQ(want, Pixel(still, x, y)) << x << "," << y;
                EXPECT_EQ(want, Pixel(*anim.frames[0].bitmap, x, y)) << x << "," << y;
            }
    }
}

TEST(XLibWebP, ALossySizeItsBitstreamCannotHoldIsRefused)
{
    // A lossy 16 x 16 picture whose key frame header is raised to 16383 x 16383: a
    // picture of a gigabyte from a hundred bytes is refused before anything is made.
    std::vector<uint8_t> bgr(16 * 16 * 3, 0x80);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeBGR(bgr.data(), 16, 16, 16 * 3, 50, &out);
    Bytes file(out, out + n);
    WebPFree(out);
    ASSERT_EQ(0, memcmp(file.data() + 12, "VP8 ", 4));
    // The frame tag (3 bytes) and the start code (3) come before the 14-bit sizes.
    ASSERT_EQ(0x9D, file[23]);
    for (int at : {26, 28}) {
        file[at] = 0xFF;
        file[at + 1] = 0x3F;
    }
    XBitmap still;
    EXPECT_EQ(0, imagetest::LoadBytes(still, file));
    EXPECT_EQ(XBITMAP_ERR_TRUNCATED, still.error);
    XAnimBitmap anim;
    EXPECT_EQ(0, fixtures::LoadAnim(anim, file));
    EXPECT_EQ(XBITMAP_ERR_TRUNCATED, anim.error);
    EXPECT_EQ(0u, anim.GetFrameCount());
}

TEST(XLibWebP, TheBudgetIsCheckedBeforeEachFrameIsMade)
{
    // Three frames on an 8 x 8 canvas of 256 bytes: the canvas, the decode block and the
    // new frame must fit beside the frames so far: a budget of four canvases holds two
    // frames, five all three, and one below three canvases none.
    const Bytes frame = EncodeLossless(8, 8, 0xFF336699);
    const Bytes file =
        MakeAnimation(8, 8, 0, {{0, 0, 2, frame}, {0, 0, 2, frame}, {0, 0, 2, frame}});
    const struct
    {
        int64_t budget;
        size_t frames;
        int result;
    } cases[] = {{4 * 256, 2, 0}, {5 * 256, 3, 1}, {3 * 256 - 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        XAnimBitmap anim;
        XBitmapLoadContext ctx;
        ctx.frameBudget = c.budget;
        EXPECT_EQ(c.result, fixtures::LoadAnim(anim, file, nullptr, &ctx));
        EXPECT_EQ(c.frames, anim.GetFrameCount());
        EXPECT_EQ(c.result ? 0 : XBITMAP_ERR_NO_MEMORY, anim.error);
    }
}

TEST(XLibWebP, AFileOfOneFrameIsDecodedIntoItsOneBitmap)
{
    // A still lossless 8 x 8 picture of 256 bytes: its frame is the only memory the load
    // takes, so a budget of exactly its bytes holds it and one byte less does not.
    const Bytes file = EncodeLossless(8, 8, 0x80336699);
    const struct
    {
        int64_t budget;
        int result;
    } cases[] = {{256, 1}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        XAnimBitmap anim;
        XBitmapLoadContext ctx;
        ctx.frameBudget = c.budget;
        EXPECT_EQ(c.result, fixtures::LoadAnim(anim, file, nullptr, &ctx));
        ASSERT_EQ(size_t(c.result), anim.GetFrameCount());
        if (!c.result) {
            EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, anim.error);
            continue;
        }
        const XBitmap& frame = *anim.frames[0].bitmap;
        EXPECT_EQ(32, frame.bitsPerPixel);
        EXPECT_EQ(XBFT_WEBP, frame.fileType);
        EXPECT_EQ(100, anim.frames[0].delay);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(0x80336699u, Pixel(frame, x, y)) << x << "," << y;
    }
}

// A still is made at the depth the caller asks for (the engine asks for 32 bits, so that
// no converted copy of a large page follows), else at the file's own: an opaque picture
// asked for at 32 bits is opaque.
TEST(XLibWebP, AStillIsMadeAtTheAskedDepth)
{
    const struct
    {
        uint32_t argb;
        int wantBpp;
        int bpp;
        uint32_t pixel; // as Pixel reads it at 32 bits; at 24 bits the colour
    } cases[] = {{0xFF336699, 0, 24, 0x336699},
                 {0xFF336699, 32, 32, 0xFF336699},
                 {0x80336699, 0, 32, 0x80336699},
                 {0x80336699, 24, 24, 0x336699}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wantBpp) + " " + std::to_string(c.argb >> 24));
        XAnimBitmap anim;
        XBitmapLoadContext ctx;
        ctx.wantBpp = c.wantBpp;
        ASSERT_EQ(1, fixtures::LoadAnim(anim, EncodeLossless(8, 8, c.argb), nullptr, &ctx));
        const XBitmap& frame = *anim.frames[0].bitmap;
        EXPECT_EQ(c.bpp, frame.bitsPerPixel);
        EXPECT_EQ(c.pixel, Pixel(frame, 5, 6) & (c.bpp == 32 ? 0xFFFFFFFFu : 0xFFFFFFu));
    }
}

TEST(XLibWebP, FramesFromReusedBlocksShowNothingOfTheirOldPixels)
{
    // A 256 x 256 canvas with alpha: 256 KiB a frame, blocks the pool keeps.
    const int n = 256;
    std::vector<AnimFrame> opaque;
    for (int i = 0; i < 8; i++)
        opaque.push_back({0, 0, 2, EncodeLossless(n, n, 0xFF102030u + 0x111111u * i)});
    const Bytes old = MakeAnimation(n, n, 0, opaque);
    // Frames that cover little of the canvas: blended half-transparent, disposed to the
    // background, transparent copied without blending, and a small one at a corner.
    const Bytes file = MakeAnimation(n, n, 0x80405060u,
                                     {{32, 32, 0, EncodeLossless(64, 64, 0x80FF0000u)},
                                      {100, 100, 1, EncodeLossless(32, 32, 0xFF00FF00u)},
                                      {0, 200, 2, EncodeLossless(n, 8, 0x00000000u)},
                                      {200, 0, 0, EncodeLossless(8, 8, 0xFF0000FFu)}});
    // The canvas, the decode block and each new frame need room beside the frames so
    // far: a budget of five frames' bytes holds three of the four.
    fixtures::ExpectFramesFromReusedBlocks(old, file, 5 * 256 * 1024);
}
