// The animated-PNG reader over files written chunk by chunk.
#include "tests/image/CodecFixtures.h"

#include "image/XAnimBitmap.h"
#include "image/XColorManagement.h"
#include "image/codecs/XLibApng.h"
#include "tests/image/FixtureFiles.h"

using namespace codectest;

namespace {

const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kClear = 0;

int Load(XAnimBitmap& anim, const Bytes& file, int applyIcc = 0)
{
    imagetest::KeepSeed(file, L"anim.png");
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    ctx.readIcc = 1;
    ctx.applyIcc = applyIcc;
    return anim.Load(&ctx);
}

uint32_t FramePx(const XAnimBitmap& anim, size_t frame, int x, int y)
{
    return Pixel(*anim.frames[frame].bitmap, x, y);
}

// A 4 x 4 red canvas (the default image, which is frame 1 when defaultIsFrame).
void Start(PngWriter& p, uint32_t frames, bool defaultIsFrame, int dispose = 0)
{
    p.Ihdr(4, 4, 8, 6);
    p.Actl(frames, 7);
    if (defaultIsFrame)
        p.Fctl(0, 4, 4, 0, 0, 1, 0, dispose, 0);
    p.Idat(Deflate(SolidRgba(4, 4, 255, 0, 0, 255)));
}

} // namespace

TEST(Apng, StillPngIsOneFrame)
{
    PngWriter p;
    p.Ihdr(3, 2, 8, 2);
    p.Idat(Deflate({{0, 0, 255, 0, 0, 255, 0, 0, 255}, {0, 255, 0, 0, 255, 0, 0, 255, 0}}));
    p.End();
    XAnimBitmap anim;
    ASSERT_EQ(Load(anim, p.bytes), 1);
    ASSERT_EQ(anim.frames.GetCount(), 1u);
    EXPECT_EQ(anim.frames[0].delay, 0);
    EXPECT_EQ(anim.fileType, XBFT_PNG);
    EXPECT_EQ(anim.loopCount, 0);
    EXPECT_EQ(FramePx(anim, 0, 1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(anim.frames[0].bitmap->fileType, XBFT_PNG);
}

TEST(Apng, BlendDisposeDelaysAndLoopCount)
{
    PngWriter p;
    Start(p, 4, true);
    // Frame 2: a green 2 x 2 square copied at (1, 1); dispose 1 clears it afterwards.
    p.Fctl(1, 2, 2, 1, 1, 3, 100, 1, 0);
    p.Fdat(2, Deflate(SolidRgba(2, 2, 0, 255, 0, 255)));
    // Frame 3: half-transparent blue blended over at (0, 0); dispose 2 restores.
    p.Fctl(3, 1, 1, 0, 0, 1, 0, 2, 1);
    p.Fdat(4, Deflate(SolidRgba(1, 1, 0, 0, 255, 128)));
    // Frame 4: a fully transparent pixel copied at (3, 3) (blend source replaces).
    p.Chunk("tEXt", {'a', 0, 'b'});
    p.Fctl(5, 1, 1, 3, 3, 0, 0, 0, 0);
    p.Fdat(6, Deflate(SolidRgba(1, 1, 0, 0, 0, 0)));
    p.End();

    XAnimBitmap anim;
    ASSERT_EQ(Load(anim, p.bytes), 1);
    EXPECT_EQ(anim.error, 0);
    ASSERT_EQ(anim.frames.GetCount(), 4u);
    EXPECT_EQ(anim.loopCount, 7);
    EXPECT_EQ(anim.frames[0].delay, 10); // 1/0 -> 1/100 s
    EXPECT_EQ(anim.frames[1].delay, 30); // 3/100 s
    EXPECT_EQ(anim.frames[2].delay, 10);
    EXPECT_EQ(anim.frames[3].delay, 0);

    EXPECT_EQ(FramePx(anim, 0, 1, 1), kRed);
    EXPECT_EQ(FramePx(anim, 1, 0, 0), kRed);
    EXPECT_EQ(FramePx(anim, 1, 1, 1), kGreen);
    EXPECT_EQ(FramePx(anim, 1, 2, 2), kGreen);
    EXPECT_EQ(FramePx(anim, 1, 3, 3), kRed);
    EXPECT_EQ(anim.frames[1].bitmap->imageWidth, 2);
    // Frame 3 is drawn on the canvas with frame 2's region cleared.
    EXPECT_EQ(FramePx(anim, 2, 1, 1), kClear);
    EXPECT_EQ(FramePx(anim, 2, 3, 0), kRed);
    const uint32_t blended = FramePx(anim, 2, 0, 0);
    EXPECT_GT(blended & 0xFF, 100u);         // blue came in
    EXPECT_GT((blended >> 16) & 0xFF, 100u); // red stayed under it
    // Frame 4: frame 3's blue is gone again (previous), the region copy made a hole.
    EXPECT_EQ(FramePx(anim, 3, 0, 0), kRed);
    EXPECT_EQ(FramePx(anim, 3, 1, 1), kClear);
    EXPECT_EQ(FramePx(anim, 3, 3, 3), kClear);
}

TEST(Apng, DefaultImageNotAFrameAndSplitFrameData)
{
    PngWriter p;
    Start(p, 2, false);
    // Frame 1 on a transparent canvas: the default image is not part of the animation
    // (it showed under every frame); its data in two fdAT chunks.
    p.Fctl(0, 2, 1, 2, 0, 5, 100, 0, 1);
    const Bytes z = Deflate(SolidRgba(2, 1, 0, 0, 255, 255));
    p.Fdat(1, Bytes(z.begin(), z.begin() + 5));
    p.Fdat(2, Bytes(z.begin() + 5, z.end()));
    // Frame 2 copies a region that reaches past the canvas: clipped.
    p.Fctl(3, 3, 3, 3, 3, 0, 0, 0, 0);
    p.Fdat(4, Deflate(SolidRgba(3, 3, 0, 255, 0, 255)));
    p.End();
    XAnimBitmap anim;
    ASSERT_EQ(Load(anim, p.bytes), 1);
    EXPECT_EQ(anim.error, 0);
    ASSERT_EQ(anim.frames.GetCount(), 2u);
    EXPECT_EQ(anim.frames[0].delay, 50);
    EXPECT_EQ(FramePx(anim, 0, 0, 0), kClear);
    EXPECT_EQ(FramePx(anim, 0, 2, 0), kBlue);
    EXPECT_EQ(FramePx(anim, 0, 3, 0), kBlue);
    EXPECT_EQ(FramePx(anim, 1, 3, 3), kGreen);
    EXPECT_EQ(FramePx(anim, 1, 2, 2), kClear);
    EXPECT_EQ(FramePx(anim, 1, 2, 0), kBlue);
}

TEST(Apng, BlendOverHonoursBothAlphas)
{
    // On the transparent canvas, then onto that: a translucent pixel over nothing keeps
    // its colour (it came out at half), and alphas add as a + b (1 - a) (they saturated).
    PngWriter p;
    Start(p, 2, false);
    p.Fctl(0, 1, 1, 0, 0, 1, 10, 0, 1);
    p.Fdat(1, Deflate(SolidRgba(1, 1, 0, 0, 255, 128)));
    p.Fctl(2, 1, 1, 0, 0, 1, 10, 0, 1);
    p.Fdat(3, Deflate(SolidRgba(1, 1, 255, 0, 0, 128)));
    p.End();
    XAnimBitmap anim;
    ASSERT_EQ(Load(anim, p.bytes), 1);
    ASSERT_EQ(anim.frames.GetCount(), 2u);
    EXPECT_EQ(FramePx(anim, 0, 0, 0), 0x800000FFu);
    EXPECT_EQ(FramePx(anim, 0, 1, 0), kClear);
    // Red at 128 over blue at 128: alpha 128 + 128 * 127 / 255 = 192, red 2/3, blue 1/3.
    EXPECT_EQ(FramePx(anim, 1, 0, 0), 0xC0AA0055u);
}

TEST(Apng, AnAnimationWithoutFramesShowsItsDefaultImage)
{
    // No frame announced, or the only frame unreadable: the load failed with no frame and
    // no error code.
    for (uint32_t announced : {0u, 1u}) {
        PngWriter p;
        Start(p, announced, false);
        p.Fctl(0, 2, 2, 0, 0, 0, 0, 0, 0);
        p.Fdat(1, Bytes(6, 0x55));
        p.End();
        XAnimBitmap anim;
        ASSERT_EQ(Load(anim, p.bytes), 1) << announced;
        ASSERT_EQ(anim.frames.GetCount(), 1u);
        EXPECT_EQ(FramePx(anim, 0, 1, 1), kRed);
        EXPECT_EQ(anim.error, announced ? XBITMAP_ERR_TRUNCATED : 0);
    }
}

TEST(Apng, FramesStayWithinTheCanvasAndTheBudget)
{
    // A region larger than the canvas is not made; the frames so far stay.
    PngWriter wide;
    Start(wide, 3, true);
    wide.Fctl(1, 1, 1, 0, 0, 0, 0, 0, 0);
    wide.Fdat(2, Deflate(SolidRgba(1, 1, 0, 255, 0, 255)));
    wide.Fctl(3, 30000, 30000, 0, 0, 0, 0, 0, 0);
    wide.Fdat(4, Deflate(SolidRgba(1, 1, 0, 0, 255, 255)));
    wide.End();
    XAnimBitmap anim;
    EXPECT_EQ(Load(anim, wide.bytes), 1);
    EXPECT_EQ(anim.frames.GetCount(), 2u);
    EXPECT_EQ(anim.error, XBITMAP_ERR_TRUNCATED);

    // Forty tiny frames on a canvas: the budget ends the walk.
    PngWriter many;
    Start(many, 41, true);
    for (uint32_t i = 0; i < 40; i++) {
        many.Fctl(1 + 2 * i, 1, 1, 0, 0, 0, 0, 0, 0);
        many.Fdat(2 + 2 * i, Deflate(SolidRgba(1, 1, 0, 255, 0, 255)));
    }
    many.End();
    XBitmapMemoryStream stream(many.bytes.data(), static_cast<int>(many.bytes.size()));
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    ctx.frameBudget = 10 * 4 * 4 * 4; // ten 4 x 4 frames
    XAnimBitmap budgeted;
    EXPECT_EQ(budgeted.Load(&ctx), 1);
    // Before each frame is made, the frames so far, the canvas, the frame's 1 x 1 region
    // and its output (64 + 4 + 64 bytes) must fit: eight frames of 64 bytes do.
    EXPECT_EQ(budgeted.frames.GetCount(), 8u);
    EXPECT_EQ(budgeted.error, XBITMAP_ERR_NO_MEMORY);
    EXPECT_LE(budgeted.byteTotal + 64, 640u);

    // A default image beyond the budget is not made at all.
    XBitmapMemoryStream again(many.bytes.data(), static_cast<int>(many.bytes.size()));
    ctx.stream = &again;
    ctx.frameBudget = 4 * 4 * 4 - 1;
    XAnimBitmap none;
    EXPECT_EQ(none.Load(&ctx), 0);
    EXPECT_EQ(none.frames.GetCount(), 0u);
    EXPECT_EQ(none.error, XBITMAP_ERR_NO_MEMORY);
}

TEST(Apng, SequenceNumbersAndBrokenFrames)
{
    auto build = [](uint32_t firstData, uint32_t secondData, uint32_t secondControl, bool badCrc) {
        PngWriter p;
        Start(p, 3, true);
        p.Fctl(1, 1, 1, 0, 0, 0, 0, 0, 0);
        p.Fdat(firstData, Deflate(SolidRgba(1, 1, 0, 255, 0, 255)));
        p.Fctl(secondControl, 1, 1, 1, 0, 0, 0, 0, 0);
        p.Fdat(secondData, Deflate(SolidRgba(1, 1, 0, 0, 255, 255)), badCrc);
        p.End();
        return p.bytes;
    };
    const struct
    {
        const char* name;
        Bytes file;
        size_t frames;
        int error;
    } cases[] = {
        {"fcTL 0, 1, 3 and fdAT 2, 4", build(2, 4, 3, false), 3, 0},
        {"fdAT 5 where 4 is expected", build(2, 5, 3, false), 2, XBITMAP_ERR_TRUNCATED},
        {"fcTL number going back", build(2, 4, 1, false), 2, XBITMAP_ERR_TRUNCATED},
        {"first fdAT out of order", build(3, 4, 3, false), 1, XBITMAP_ERR_TRUNCATED},
        {"frame data CRC", build(2, 4, 3, true), 2, XBITMAP_ERR_TRUNCATED},
    };
    for (const auto& k : cases) {
        XAnimBitmap anim;
        EXPECT_EQ(Load(anim, k.file), 1) << k.name;
        EXPECT_EQ(anim.frames.GetCount(), k.frames) << k.name;
        EXPECT_EQ(anim.error, k.error) << k.name;
    }
}

TEST(Apng, OvercountCutFilesAndBadFrameHeaders)
{
    // acTL announces 5 frames, the file holds 2: the walk ends at IEND without error.
    PngWriter over;
    Start(over, 5, true);
    over.Fctl(1, 1, 1, 0, 0, 0, 0, 0, 0);
    over.Fdat(2, Deflate(SolidRgba(1, 1, 0, 255, 0, 255)));
    over.End();
    XAnimBitmap anim;
    EXPECT_EQ(Load(anim, over.bytes), 1);
    EXPECT_EQ(anim.frames.GetCount(), 2u);
    EXPECT_EQ(anim.error, 0);

    // The same file cut inside the second frame's data.
    const Bytes cut(over.bytes.begin(), over.bytes.end() - 20);
    XAnimBitmap cutAnim;
    EXPECT_EQ(Load(cutAnim, cut), 1);
    EXPECT_EQ(cutAnim.frames.GetCount(), 1u);
    EXPECT_EQ(cutAnim.error, XBITMAP_ERR_TRUNCATED);

    // An fcTL of the wrong length, and a frame region of zero size.
    PngWriter shortControl;
    Start(shortControl, 3, true);
    shortControl.Chunk("fcTL", Bytes(20, 0));
    shortControl.End();
    XAnimBitmap a2;
    EXPECT_EQ(Load(a2, shortControl.bytes), 1);
    EXPECT_EQ(a2.frames.GetCount(), 1u);
    EXPECT_EQ(a2.error, XBITMAP_ERR_TRUNCATED);

    PngWriter empty;
    Start(empty, 3, false);
    empty.Fctl(0, 0, 0, 0, 0, 0, 0, 0, 0);
    empty.Fdat(1, Deflate({}));
    empty.End();
    XAnimBitmap a3;
    EXPECT_EQ(Load(a3, empty.bytes), 1);
    EXPECT_EQ(a3.frames.GetCount(), 1u) << "the default image";
    EXPECT_NE(a3.error, 0);
}

TEST(Apng, EveryFrameIsColourManaged)
{
    const XBitmapBuffer adobe = GetBuiltInAdobeRgbProfile();
    Bytes iccp = {'x', 0, 0};
    uLongf zsize = compressBound(adobe.size);
    Bytes z(zsize);
    compress2(z.data(), &zsize, static_cast<const Bytef*>(adobe.data), adobe.size, 9);
    iccp.insert(iccp.end(), z.begin(), z.begin() + zsize);
    PngWriter p;
    p.Ihdr(2, 2, 8, 6);
    p.Chunk("iCCP", iccp);
    p.Actl(2, 0);
    p.Fctl(0, 2, 2, 0, 0, 0, 0, 0, 0);
    p.Idat(Deflate(SolidRgba(2, 2, 0, 160, 0, 255)));
    p.Fctl(1, 2, 2, 0, 0, 0, 0, 0, 0);
    p.Fdat(2, Deflate(SolidRgba(2, 2, 0, 160, 0, 255)));
    p.End();
    XAnimBitmap plain, managed;
    ASSERT_EQ(Load(plain, p.bytes, 0), 1);
    ASSERT_EQ(Load(managed, p.bytes, 1), 1);
    ASSERT_EQ(managed.frames.GetCount(), 2u);
    EXPECT_EQ(FramePx(plain, 1, 0, 0), 0xFF00A000u);
    EXPECT_NE(FramePx(managed, 0, 0, 0), 0xFF00A000u);
    EXPECT_EQ(FramePx(managed, 1, 0, 0), FramePx(managed, 0, 0, 0));
}

TEST(Apng, FrameControlHelpers)
{
    const uint8_t raw[26] = {0, 0, 0, 9, 0, 0, 1, 0, 0, 0, 0, 2, 0,
                             0, 0, 3, 0, 0, 0, 4, 0, 7, 0, 0, 2, 1};
    XApngFrameControl r;
    ApngSwapFrameControl(raw, &r);
    EXPECT_EQ(r.sequence, 9u);
    EXPECT_EQ(r.width, 256u);
    EXPECT_EQ(r.height, 2u);
    EXPECT_EQ(r.x, 3u);
    EXPECT_EQ(r.y, 4u);
    EXPECT_EQ(r.delayNumerator, 7);
    EXPECT_EQ(r.delayDenominator, 100);
    EXPECT_EQ(r.dispose, 2);
    EXPECT_EQ(r.blend, 1);
    EXPECT_EQ(ApngFrameDelay(r), 70);
}

TEST(Apng, FramesFromReusedBlocksShowNothingOfTheirOldPixels)
{
    // 256 x 256 RGBA: 256 KiB a frame, blocks the pool keeps.
    const int n = 256;
    PngWriter old;
    old.Ihdr(n, n, 8, 6);
    old.Actl(8, 0);
    uint32_t seq = 0;
    for (int i = 0; i < 8; i++) {
        old.Fctl(seq++, n, n, 0, 0, 1, 10, 0, 0);
        const Bytes z = Deflate(SolidRgba(n, n, static_cast<uint8_t>(30 * i),
                                          static_cast<uint8_t>(255 - 20 * i), 90, 255));
        if (i == 0)
            old.Idat(z);
        else
            old.Fdat(seq++, z);
    }
    old.End();
    // Frames that cover little of the canvas: a default image that is not a frame, a
    // half-transparent square blended, one cleared afterwards, one restored to the
    // canvas before it, and a fully transparent strip copied.
    PngWriter p;
    p.Ihdr(n, n, 8, 6);
    p.Actl(4, 0);
    p.Idat(Deflate(SolidRgba(n, n, 255, 255, 255, 255)));
    p.Fctl(0, 64, 64, 32, 32, 1, 10, 0, 1);
    p.Fdat(1, Deflate(SolidRgba(64, 64, 255, 0, 0, 128)));
    p.Fctl(2, 32, 32, 100, 100, 1, 10, 1, 0);
    p.Fdat(3, Deflate(SolidRgba(32, 32, 0, 255, 0, 255)));
    p.Fctl(4, 16, 16, 40, 40, 1, 10, 2, 1);
    p.Fdat(5, Deflate(SolidRgba(16, 16, 0, 0, 255, 255)));
    p.Fctl(6, n, 8, 0, 200, 1, 10, 0, 0);
    p.Fdat(7, Deflate(SolidRgba(n, 8, 0, 0, 0, 0)));
    p.End();
    // The default image, the canvas, an output and the largest region beside the
    // frames: a budget of 1.25 MiB holds two frames of the four.
    fixtures::ExpectFramesFromReusedBlocks(old.bytes, p.bytes, 5 * 256 * 1024);
}
