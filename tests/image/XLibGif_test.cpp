// The GIF decoder and the animation loader over files written byte by byte, so that odd
// maps, indices, control blocks and cut files can be made.
#include "image/codecs/XLibGif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XExifInfo.h"
#include "image/XExifReader.h"
#include "tests/image/FixtureFiles.h"
#include "tests/image/ImageTestSupport.h"

using imagetest::Bytes;
using imagetest::Pixel;

namespace {

// Writes GIF files record by record. Pixel data is LZW-coded without compression: a
// clear code before the table would widen the codes, so any index up to the code size
// can be written, whatever the map holds.
class GifWriter
{
public:
    // map: 0xRRGGBB entries (a power of two, 2 to 256), or empty for no global map.
    GifWriter(int width, int height, const std::vector<uint32_t>& map, int resolution = 8)
    {
        imagetest::PutText(bytes, "GIF89a");
        imagetest::Put16(bytes, width);
        imagetest::Put16(bytes, height);
        bytes.push_back(static_cast<uint8_t>((map.empty() ? 0 : 0x80) |
                                             ((resolution - 1) & 7) << 4 | SizeBits(map)));
        bytes.push_back(0); // background
        bytes.push_back(0); // aspect
        PutMap(map);
    }
    void Control(int disposal, int delay, int transparent, int blockSize = 4)
    {
        bytes.insert(bytes.end(), {0x21, 0xF9, static_cast<uint8_t>(blockSize)});
        bytes.push_back(static_cast<uint8_t>(disposal << 2 | (transparent >= 0 ? 1 : 0)));
        imagetest::Put16(bytes, delay);
        bytes.push_back(static_cast<uint8_t>(transparent >= 0 ? transparent : 0));
        for (int i = 4; i < blockSize; i++)
            bytes.push_back(0);
        bytes.push_back(0);
    }
    void Comment(const std::string& text)
    {
        bytes.insert(bytes.end(), {0x21, 0xFE, static_cast<uint8_t>(text.size())});
        imagetest::PutText(bytes, text.c_str());
        bytes.push_back(0);
    }
    // rows: w x h indices in display order; codeSize: LZW minimum code size (0 = from the
    // largest index).
    void Image(int left, int top, int w, int h, const Bytes& rows, bool interlaced = false,
               const std::vector<uint32_t>& localMap = {}, int codeSize = 0)
    {
        bytes.push_back(0x2C);
        imagetest::Put16(bytes, left);
        imagetest::Put16(bytes, top);
        imagetest::Put16(bytes, w);
        imagetest::Put16(bytes, h);
        bytes.push_back(static_cast<uint8_t>((localMap.empty() ? 0 : 0x80) |
                                             (interlaced ? 0x40 : 0) | SizeBits(localMap)));
        PutMap(localMap);
        Bytes order;
        if (interlaced) {
            for (int pass = 0; pass < 4; pass++)
                for (int y = kStart[pass]; y < h; y += kStep[pass])
                    order.insert(order.end(), rows.begin() + y * w, rows.begin() + (y + 1) * w);
        } else {
            order = rows;
        }
        if (codeSize == 0) {
            int largest = 1;
            for (uint8_t v : rows)
                largest = std::max<int>(largest, v);
            codeSize = 2;
            while ((1 << codeSize) <= largest)
                codeSize++;
        }
        PutLzw(order, codeSize);
    }
    void End() { bytes.push_back(0x3B); }

    Bytes bytes;

private:
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};

    static int SizeBits(const std::vector<uint32_t>& map)
    {
        int bits = 0;
        while ((2u << bits) < map.size())
            bits++;
        return bits;
    }
    void PutMap(const std::vector<uint32_t>& map)
    {
        for (uint32_t c : map) {
            bytes.push_back(static_cast<uint8_t>(c >> 16));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
            bytes.push_back(static_cast<uint8_t>(c));
        }
    }
    void PutLzw(const Bytes& indices, int codeSize)
    {
        const int clear = 1 << codeSize, width = codeSize + 1;
        Bytes data;
        uint32_t acc = 0;
        int bits = 0;
        auto emit = [&](int code) {
            acc |= static_cast<uint32_t>(code) << bits;
            bits += width;
            while (bits >= 8) {
                data.push_back(static_cast<uint8_t>(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        int sinceClear = 0;
        emit(clear);
        for (uint8_t v : indices) {
            if (sinceClear == clear - 2) {
                emit(clear);
                sinceClear = 0;
            }
            emit(v);
            sinceClear++;
        }
        emit(clear + 1);
        if (bits > 0)
            data.push_back(static_cast<uint8_t>(acc));
        bytes.push_back(static_cast<uint8_t>(codeSize));
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            bytes.push_back(static_cast<uint8_t>(n));
            bytes.insert(bytes.end(), data.begin() + at, data.begin() + at + n);
        }
        bytes.push_back(0);
    }
};

const std::vector<uint32_t> kMap4 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

Bytes Filled(int w, int h, uint8_t index)
{
    return Bytes(static_cast<size_t>(w) * h, index);
}

// Decodes through the registry (XBitmap::Load) at the decoder's own depth.
int Decode(XBitmap& bmp, const Bytes& file)
{
    return imagetest::LoadBytes(bmp, file);
}

} // namespace

TEST(XLibGif, StillImageCases)
{
    struct Case
    {
        const char* what;
        Bytes file;
        int result;
        std::vector<std::pair<std::pair<int, int>, uint32_t>> pixels; // (x, y) -> 0xAARRGGBB
    };
    std::vector<Case> cases;
    {
        GifWriter g(4, 2, {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555,
                           0x666666, 0x777777});
        g.Control(0, 0, 5);
        g.Image(0, 0, 4, 2, {5, 1, 5, 2, 3, 5, 4, 5});
        g.End();
        cases.push_back({"transparent index 5", g.bytes, 1,
                         {{{0, 0}, 0}, {{1, 0}, 0xFF111111}, {{2, 0}, 0}, {{1, 1}, 0}}});
    }
    {
        GifWriter g(8, 2, kMap4);
        g.Image(10, 0, 2, 2, Filled(2, 2, 0));
        g.End();
        cases.push_back({"left 10 on an 8-pixel screen", g.bytes, 0, {}});
    }
    {
        GifWriter g(8, 2, kMap4);
        g.Image(4, 0, 10, 2, Filled(10, 2, 1));
        g.End();
        cases.push_back({"left 4, width 10 on 8 pixels",
                         g.bytes,
                         1,
                         {{{3, 0}, 0}, {{4, 0}, kGreen}, {{7, 1}, kGreen}}});
    }
    {
        GifWriter g(3, 3, kMap4);
        g.Comment("x");
        g.Control(0, 10, -1);
        g.End();
        cases.push_back({"extensions and a terminator only", g.bytes, 1, {{{1, 1}, 0}}});
    }
    {
        GifWriter g(2, 1, {});
        g.Control(0, 0, 1);
        g.Image(0, 0, 2, 1, {0, 1});
        g.End();
        cases.push_back({"no colour map, a transparent index", g.bytes, 1, {{{0, 0}, 0}}});
    }
    {
        GifWriter g(4, 1, kMap4);
        g.Image(0, 0, 4, 1, {0, 4, 9, 3}, false, {}, 4);
        g.End();
        cases.push_back({"indices past a 4-entry map",
                         g.bytes,
                         1,
                         {{{0, 0}, kRed}, {{1, 0}, 0}, {{2, 0}, 0}, {{3, 0}, kWhite}}});
    }
    {
        GifWriter g(4, 2, kMap4);
        g.Image(0, 0, 4, 2, {0, 0, 0, 0, 1, 1, 1, 1}, false, {0x0000FF, 0x00FF00});
        g.End();
        cases.push_back({"a local map wins", g.bytes, 1, {{{0, 0}, kBlue}, {{0, 1}, kGreen}}});
    }
    {
        GifWriter g(4, 4, kMap4);
        g.Control(0, 0, -1, 5);
        g.Image(0, 0, 4, 4, Filled(4, 4, 0));
        g.End();
        cases.push_back({"a 5-byte control block", g.bytes, 0, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap bmp;
        EXPECT_EQ(c.result, Decode(bmp, c.file));
        if (!c.result) {
            EXPECT_NE(0, bmp.error);
            continue;
        }
        EXPECT_EQ(32, bmp.bitsPerPixel);
        for (const auto& p : c.pixels)
            EXPECT_EQ(p.second, Pixel(bmp, p.first.first, p.first.second))
                << p.first.first << "," << p.first.second;
    }
}

TEST(XLibGif, InterlacedRowsLandInTheirPlaces)
{
    for (int h : {1, 2, 3, 4, 5, 16}) {
        SCOPED_TRACE(h);
        std::vector<uint32_t> map;
        for (int i = 0; i < 16; i++)
            map.push_back(static_cast<uint32_t>(i * 0x101010));
        Bytes rows;
        for (int y = 0; y < h; y++)
            rows.insert(rows.end(), 3, static_cast<uint8_t>(y));
        GifWriter g(3, h, map);
        g.Image(0, 0, 3, h, rows, true);
        g.End();
        XBitmap bmp;
        ASSERT_EQ(1, Decode(bmp, g.bytes));
        for (int y = 0; y < h; y++)
            EXPECT_EQ(0xFF000000u | static_cast<uint32_t>(y) * 0x101010u, Pixel(bmp, 2, y));
    }
}

TEST(XLibGif, HeaderReportsTheColourResolution)
{
    GifWriter g(5, 3, kMap4, 7);
    g.End();
    imagetest::GuardedBlock block(g.bytes);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(block.data()), block.size());
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    XLibGif gif;
    ASSERT_EQ(1, gif.ReadHeader(&ctx));
    EXPECT_EQ(5, ctx.width);
    EXPECT_EQ(3, ctx.height);
    EXPECT_EQ(32, ctx.nativeBpp);
    EXPECT_EQ(XBPF_PAL7, ctx.pixelFormat);
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(5, 3, 24));
    EXPECT_EQ(0, gif.Decode(&ctx, bmp.bits, bmp.stride, bmp.padding, 3));
    EXPECT_EQ(XBITMAP_ERR_PIXEL_SIZE, gif.GetError());

    const Bytes junk = {'G', 'I', 'F', '8', '9', 'a', 1};
    XBitmapMemoryStream junkStream(const_cast<uint8_t*>(junk.data()), static_cast<int>(junk.size()));
    ctx.stream = &junkStream;
    EXPECT_EQ(0, gif.ReadHeader(&ctx));
    EXPECT_EQ(XBITMAP_ERR_FAILED, gif.GetError());
    ctx.stream = nullptr;
}

TEST(XLibGif, AnimationDelaysDisposalsCommentsAndColourKey)
{
    GifWriter g(4, 4, kMap4);
    g.Comment("first");
    g.Comment(" second");
    g.Control(0, 1, -1); // 1/100 s plays 100 ms
    g.Image(0, 0, 4, 4, Filled(4, 4, 0));
    g.Control(2, 2, 3); // 20 ms, cleared after it; white is transparent
    g.Image(1, 1, 2, 2, {1, 3, 3, 1});
    g.Comment("after the first image");
    g.Image(0, 0, 1, 1, {2}); // no control block: 20 ms, disposal 2 and index 3 carry over
    g.Control(3, 0, -1);      // 0 plays 100 ms; the canvas goes back to before this frame
    g.Image(3, 3, 1, 1, {1});
    g.Control(0, 7, -1);
    g.Image(2, 0, 1, 1, {3});
    g.End();

    XAnimBitmap anim;
    XBitmapLoadContext ctx;
    ctx.exifReader = new XExifReader();
    ASSERT_EQ(1, fixtures::LoadAnim(anim, g.bytes, nullptr, &ctx));
    EXPECT_EQ(0, anim.error);
    EXPECT_EQ(XBFT_GIF, anim.fileType);
    ASSERT_EQ(5u, anim.GetFrameCount());
    const int delays[5] = {100, 20, 20, 100, 70};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(delays[i], anim.frames[i].delay) << i;
    auto px = [&](int f, int x, int y) { return Pixel(*anim.frames[f].bitmap, x, y); };
    EXPECT_EQ(kRed, px(0, 0, 0));
    EXPECT_EQ(kGreen, px(1, 1, 1));
    EXPECT_EQ(kRed, px(1, 2, 1)); // transparent: the canvas beneath
    EXPECT_EQ(0u, px(2, 1, 1));   // frame 2's rectangle cleared
    EXPECT_EQ(kRed, px(2, 3, 3));
    EXPECT_EQ(kBlue, px(2, 0, 0));
    EXPECT_EQ(kGreen, px(3, 3, 3));
    EXPECT_EQ(0u, px(3, 0, 0)); // frame 3 was disposed (2): its pixel cleared
    EXPECT_EQ(kRed, px(4, 3, 3)); // frame 4 restored the canvas of before it
    EXPECT_EQ(kWhite, px(4, 2, 0));
    const XBitmap& f1 = *anim.frames[1].bitmap;
    EXPECT_EQ(RGB(255, 255, 255), f1.transparentColor);
    EXPECT_EQ(4, f1.imageWidth);
    EXPECT_EQ(XBFT_GIF, f1.fileType);
    ASSERT_NE(nullptr, ctx.exifReader->info.comment);
    EXPECT_STREQ("first second", ctx.exifReader->info.comment);
    ctx.Free();
}

TEST(XLibGif, BrokenAnimationsKeepTheirFrames)
{
    auto twoFrames = [](bool terminator, int secondBlock) {
        GifWriter g(2, 2, kMap4);
        g.Image(0, 0, 2, 2, Filled(2, 2, 0));
        g.Control(0, 5, -1, secondBlock);
        g.Image(0, 0, 2, 2, Filled(2, 2, 1));
        if (terminator)
            g.End();
        return g.bytes;
    };
    struct Case
    {
        const char* what;
        Bytes file;
        int result;
        int error;
        size_t frames;
    } cases[] = {
        {"whole", twoFrames(true, 4), 1, 0, 2},
        {"no terminator", twoFrames(false, 4), 0, XBITMAP_ERR_FAILED, 2},
        {"a 5-byte control block", twoFrames(true, 5), 0, XBITMAP_ERR_FAILED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XAnimBitmap anim;
        EXPECT_EQ(c.result, fixtures::LoadAnim(anim, c.file));
        EXPECT_EQ(c.error, anim.error);
        EXPECT_EQ(c.frames, anim.GetFrameCount());
    }
    // A file of extensions only: its empty screen is the one frame, as the still decoder
    // shows it; never a success without a frame.
    GifWriter empty(3, 3, kMap4);
    empty.Comment("x");
    empty.Control(1, 7, 0);
    empty.End();
    XAnimBitmap emptyAnim;
    ASSERT_EQ(1, fixtures::LoadAnim(emptyAnim, empty.bytes));
    ASSERT_EQ(1u, emptyAnim.GetFrameCount());
    EXPECT_EQ(3, emptyAnim.frames[0].bitmap->width);
    EXPECT_EQ(0u, Pixel(*emptyAnim.frames[0].bitmap, 1, 1));

    // Image data that ends inside the second frame: the frames stay, the code says why.
    Bytes cut = twoFrames(true, 4);
    cut.resize(cut.size() - 6);
    XAnimBitmap anim;
    EXPECT_EQ(0, fixtures::LoadAnim(anim, cut));
    EXPECT_NE(0, anim.error);
    EXPECT_GE(anim.GetFrameCount(), 1u);
}

TEST(XLibGif, BudgetEndsTheAnimation)
{
    GifWriter g(100, 100, kMap4);
    for (int i = 0; i < 10; i++)
        g.Image(0, 0, 1, 1, {static_cast<uint8_t>(i & 3)});
    g.End();
    // Each frame and the canvas take 40,000 bytes: the budget is checked before a frame
    // is made, so the load ends while the canvas and its frames still fit.
    const struct
    {
        int64_t budget;
        size_t frames;
    } cases[] = {
        {3 * 40000, 2},
        {3 * 40000 - 1, 1},
        {2 * 40000 - 1, 0}, // no frame fits beside the canvas: neither is made
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        XAnimBitmap anim;
        XBitmapLoadContext ctx;
        ctx.frameBudget = c.budget;
        EXPECT_EQ(0, fixtures::LoadAnim(anim, g.bytes, nullptr, &ctx));
        EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, anim.error);
        EXPECT_EQ(c.frames, anim.GetFrameCount());
        if (c.frames > 0) { // the frames and the canvas stayed within the budget
            EXPECT_LE(anim.byteTotal + 40000, static_cast<uint64_t>(c.budget));
        }
    }
}

TEST(XLibGif, AScreenTheDataCannotPaintIsRefusedBeforeItsCanvas)
{
    // A screen of 65535 x 65535 (17 GB of canvas) over one pixel of data: refused by the
    // still and the animation load alike, before either makes a bitmap.
    GifWriter huge(65535, 65535, kMap4);
    huge.Image(0, 0, 1, 1, {1});
    huge.End();
    XBitmap still;
    EXPECT_EQ(0, imagetest::LoadBytes(still, huge.bytes));
    EXPECT_EQ(XBITMAP_ERR_TRUNCATED, still.error);
    XAnimBitmap anim;
    EXPECT_EQ(0, fixtures::LoadAnim(anim, huge.bytes));
    EXPECT_EQ(XBITMAP_ERR_TRUNCATED, anim.error);
    EXPECT_EQ(0u, anim.GetFrameCount());

    // A screen the same data could paint loads: 20 x 20 from a few dozen bytes.
    GifWriter small(20, 20, kMap4);
    small.Image(0, 0, 1, 1, {1});
    small.End();
    ASSERT_EQ(1, fixtures::LoadAnim(anim, small.bytes));
    EXPECT_EQ(1u, anim.GetFrameCount());
    EXPECT_EQ(20, anim.frames[0].bitmap->width);
}

TEST(XLibGif, FramesFromReusedBlocksShowNothingOfTheirOldPixels)
{
    // 256 x 256 at 32 bits: 256 KiB a frame, blocks the pool keeps.
    const int n = 256;
    GifWriter old(n, n, kMap4);
    for (int i = 0; i < 8; i++) {
        old.Control(0, 4, -1);
        old.Image(0, 0, n, n, Filled(n, n, static_cast<uint8_t>(i & 3)));
    }
    old.End();
    // Frames that leave most of the screen transparent or as the frame before: a
    // first image short of the screen, a transparent index, restore to background and
    // to previous.
    GifWriter g(n, n, kMap4);
    g.Control(1, 4, -1);
    g.Image(16, 16, 64, 64, Filled(64, 64, 0));
    Bytes holed = Filled(32, 32, 1);
    std::fill(holed.begin(), holed.begin() + 32 * 16, 3); // index 3 is transparent here
    g.Control(2, 4, 3);
    g.Image(40, 40, 32, 32, holed);
    g.Control(3, 4, -1);
    g.Image(0, 200, n, 8, Filled(n, 8, 2));
    g.Control(0, 4, -1);
    g.Image(200, 0, 8, 8, Filled(8, 8, 3));
    g.End();
    // The canvas and each new frame need room beside the frames so far: a budget of
    // four frames' bytes holds three of the four.
    fixtures::ExpectFramesFromReusedBlocks(old.bytes, g.bytes, 4 * 256 * 1024);
}
