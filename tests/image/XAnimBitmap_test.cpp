#include "image/XAnimBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapFileStream.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

XBitmap* NewFrame(int w, int h, int bpp)
{
    XBitmap* b = new XBitmap();
    b->Create(w, h, bpp);
    return b;
}

// A decoder that stands for a multi-frame loader: while it decodes it adds 10 x 10
// frames (400 bytes each) to the animation being loaded, checked against its budget.
XAnimBitmap* g_target;
int g_framesWanted;

class FrameAddingDecoder : public XBitmapDecoder
{
public:
    int ReadHeader(XBitmapLoadContext* ctx) override
    {
        ctx->width = 10;
        ctx->height = 10;
        ctx->nativeBpp = 32;
        return 1;
    }
    int Decode(XBitmapLoadContext*, uint8_t*, int, int, int) override
    {
        for (int i = 0; i < g_framesWanted; i++)
            g_target->AddFrameChecked(NewFrame(10, 10, 32), 40, true);
        return 1;
    }
    void Close() override {}
    int GetError() override { return 0; }
};

XBitmapDecoder* CreateFrameAddingDecoder()
{
    return new FrameAddingDecoder();
}

// A decoder whose header claims a 65536-pixel-wide picture of g_claimedRows rows and
// counts the decodes it was asked for.
int g_claimedRows;
int g_decodes;

class HugeHeaderDecoder : public XBitmapDecoder
{
public:
    int ReadHeader(XBitmapLoadContext* ctx) override
    {
        ctx->width = 65536;
        ctx->height = g_claimedRows;
        ctx->nativeBpp = 32;
        return 1;
    }
    int Decode(XBitmapLoadContext*, uint8_t*, int, int, int) override
    {
        g_decodes++;
        return 1;
    }
    void Close() override {}
    int GetError() override { return 0; }
};

XBitmapDecoder* CreateHugeHeaderDecoder()
{
    return new HugeHeaderDecoder();
}

} // namespace

TEST(XAnimBitmap, CheckBudgetRefusesWhatWouldPassTheBudget)
{
    XAnimBitmap anim;
    anim.budget = 1000;
    anim.AddFrame(NewFrame(10, 10, 32), 10); // 400 bytes
    EXPECT_NO_THROW(anim.CheckBudget(600));
    EXPECT_THROW(anim.CheckBudget(601), XBITMAP_ERR);
    EXPECT_THROW(anim.CheckBudget(UINT64_MAX), XBITMAP_ERR) << "no wrap-around";
    EXPECT_EQ(1u, anim.GetFrameCount());
}

TEST(XAnimBitmap, AStillLoadWithoutABudgetKeepsToTheDefaultOne)
{
    // Without a caller's budget a still bitmap past the library's default budget is not
    // made (a header alone made one of gigabytes); one within it is.
    FrontCodec front({CreateHugeHeaderDecoder, nullptr, XBFT_BMP});
    Bytes bytes(64, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    const int fitting = static_cast<int>(DefaultFrameBudget() / (65536 * 4));
    for (const int rows : {fitting + 1, 2}) {
        SCOPED_TRACE(rows);
        g_claimedRows = rows;
        g_decodes = 0;
        XBitmapMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
        XBitmapLoadContext ctx;
        ctx.stream = &stream;
        XBitmap bmp;
        const bool fits = rows == 2;
        EXPECT_EQ(fits ? 1 : 0, bmp.Load(&ctx));
        EXPECT_EQ(fits ? 0 : XBITMAP_ERR_NO_MEMORY, bmp.error);
        EXPECT_EQ(fits ? 1 : 0, g_decodes);
        ctx.stream = nullptr;
    }
}

TEST(XAnimBitmap, BudgetStopsAfterTheFrameThatPassedIt)
{
    XAnimBitmap anim;
    anim.budget = 1000;
    anim.AddFrameChecked(NewFrame(10, 10, 32), 10, true);
    anim.AddFrameChecked(NewFrame(10, 10, 32), 10, true);
    EXPECT_EQ(800u, anim.byteTotal);
    try {
        anim.AddFrameChecked(NewFrame(10, 10, 32), 10, true);
        FAIL() << "no throw";
    } catch (XBITMAP_ERR e) {
        EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, e);
    }
    EXPECT_EQ(3u, anim.GetFrameCount());
    EXPECT_EQ(1200u, anim.byteTotal);
    // Unchecked frames pass any budget.
    anim.AddFrameChecked(NewFrame(10, 10, 32), 10, false);
    EXPECT_EQ(4u, anim.GetFrameCount());
    EXPECT_EQ(1600u, anim.GetFrameBytes());
}

TEST(XAnimBitmap, LoadCatchesTheBudgetAndKeepsTheFrames)
{
    FrontCodec front({CreateFrameAddingDecoder, nullptr, XBFT_BMP});
    Bytes bytes(64, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    XAnimBitmap anim;
    g_target = &anim;
    g_framesWanted = 100;
    XBitmapMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    ctx.frameBudget = 1000;
    EXPECT_EQ(0, anim.Load(&ctx));
    EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, anim.error);
    EXPECT_EQ(1000u, anim.budget);
    EXPECT_EQ(3u, anim.GetFrameCount());
    EXPECT_EQ(XBFT_BMP, anim.fileType);
    EXPECT_EQ(XBFT_BMP, ctx.fileType);
    EXPECT_EQ(40, anim.frames[2].delay);
}

TEST(XAnimBitmap, StillImagesBecomeOneFrame)
{
    ScratchDir dir;
    const std::wstring path =
        dir.Write(L"still.bmp", MakeBmp24(6, 4, [](int x, int y) { return 0x010101u * x; }));
    XAnimBitmap anim;
    ASSERT_EQ(1, anim.LoadFromFile(path.c_str()));
    ASSERT_EQ(1u, anim.GetFrameCount());
    EXPECT_EQ(0, anim.frames[0].delay);
    EXPECT_EQ(XBFT_BMP, anim.fileType);
    EXPECT_EQ(0, anim.error);
    EXPECT_EQ(6, anim.frames[0].bitmap->width);
    EXPECT_EQ(4u * 24, anim.byteTotal);
    EXPECT_FALSE(IsPortraitFrame(anim));

    // A reload starts from nothing; a failed one leaves no frame.
    const std::wstring junk = dir.Write(L"junk.bmp", Bytes(64, 0x11));
    EXPECT_EQ(0, anim.LoadFromFile(junk.c_str()));
    EXPECT_EQ(0u, anim.GetFrameCount());
    EXPECT_EQ(XBITMAP_ERR_UNKNOWN_TYPE, anim.error);
    EXPECT_EQ(0, anim.LoadFromFile(dir.Path(L"missing.bmp").c_str()));

    // A file that breaks off after its first rows keeps them as the one frame.
    Bytes cut = MakeBmp24(6, 4, [](int, int) { return 0xFFFFFFu; });
    cut.resize(cut.size() - 30);
    const std::wstring cutPath = dir.Write(L"cut.bmp", cut);
    ASSERT_EQ(1, anim.LoadFromFile(cutPath.c_str()));
    ASSERT_EQ(1u, anim.GetFrameCount());
    EXPECT_EQ(XBITMAP_ERR_READ, anim.error);
    EXPECT_EQ(0xFFFFFFFFu, Pixel(*anim.frames[0].bitmap, 0, 3)) << "the bottom row was read";
    EXPECT_EQ(0u, Pixel(*anim.frames[0].bitmap, 0, 0));
}

TEST(XAnimBitmap, DefaultBudgetIsAShareOfTheMemory)
{
    // It was 10 GiB whatever the machine: an APNG of 8000 x 8000 with 40 tiny frames
    // became 40 full canvases.
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    const uint64_t share = std::max<uint64_t>(status.ullTotalPhys / 8, 256u << 20);
    EXPECT_EQ(share, DefaultFrameBudget());
    XAnimBitmap anim;
    EXPECT_EQ(DefaultFrameBudget(), anim.budget);

    // A still image larger than the budget is refused before it is made.
    ScratchDir dir;
    const std::wstring path = dir.Write(L"big.bmp", MakeBmp24(100, 100, [](int, int) { return 0u; }));
    XBitmapFileStream stream;
    stream.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    stream.ownsHandle = true;
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    ctx.frameBudget = 100 * 100 * 4 - 1;
    EXPECT_EQ(0, anim.Load(&ctx));
    EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, anim.error);
    EXPECT_EQ(0u, anim.GetFrameCount());
    EXPECT_EQ(100 * 100 * 4 - 1, ctx.frameBudget) << "the caller's budget is put back";
    ctx.Free();
}

TEST(XAnimBitmap, ConvertTo32BppRecountsTheBytes)
{
    XAnimBitmap anim;
    for (int i = 0; i < 3; i++)
        anim.AddFrame(NewFrame(100, 100, 24), 0);
    EXPECT_EQ(3u * 100 * 300, anim.byteTotal);
    EXPECT_EQ(1, anim.ConvertTo32Bpp());
    EXPECT_EQ(3u * 100 * 400, anim.byteTotal);
    EXPECT_EQ(32, anim.frames[1].bitmap->bitsPerPixel);
    anim.loopCount = 2;
    anim.fileType = XBFT_GIF;
    anim.Clear();
    EXPECT_EQ(0u, anim.GetFrameCount());
    EXPECT_EQ(0u, anim.byteTotal);
    EXPECT_EQ(0, anim.loopCount);
    EXPECT_EQ(XBFT_GIF, anim.fileType);
}
