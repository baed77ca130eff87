// The pool of pixel blocks behind XBitmap::Create and XBitmap::Destroy: reuse of a
// freed block by the next bitmap of the same size, the bounds, threads, and decoding into
// a reused block.
#include "image/XBitmapPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

const int64_t MiB = int64_t(1) << 20;

// Empties the pool and sets known bounds; restores the bounds afterwards.
class BitmapPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XBitmapPool::Instance().GetLimits(&m_blocks, &m_bytes);
        XBitmapPool::Instance().Empty();
        XBitmapPool::Instance().SetLimits(4, 64 * MiB);
    }
    void TearDown() override
    {
        XBitmapPool::Instance().Empty();
        XBitmapPool::Instance().SetLimits(m_blocks, m_bytes);
    }

    // True when the pool holds a block of that size; the block stays there.
    static bool Holds(int w, int h, int bpp)
    {
        HBITMAP handle = nullptr;
        uint8_t* bits = nullptr;
        if (!XBitmapPool::Instance().Take(w, h, bpp, &handle, &bits))
            return false;
        const int stride = ((w * bpp + 31) / 8) & ~3;
        XBitmapPool::Instance().Give(handle, bits, w, h, bpp, int64_t(stride) * h);
        return true;
    }

    // Makes a bitmap, writes a byte into every byte of its block, and frees it.
    static HBITMAP MakeAndFree(int w, int h, int bpp, uint8_t fill = 0xCD)
    {
        XBitmap bmp;
        EXPECT_EQ(1, bmp.Create(w, h, bpp));
        memset(bmp.bits, fill, size_t(bmp.stride) * bmp.height);
        return bmp.handle;
    }

    static bool AllBytes(const XBitmap& bmp, uint8_t value)
    {
        for (size_t i = 0; i < size_t(bmp.stride) * bmp.height; i++)
            if (bmp.bits[i] != value)
                return false;
        return true;
    }

private:
    int m_blocks = 0;
    int64_t m_bytes = 0;
};

TEST_F(BitmapPool, FreedBlockServesTheNextBitmapOfTheSameSize)
{
    // 701 pixels at 24 bits: rows of 2103 bytes and one byte of padding.
    for (bool uncleared : {false, true}) {
        const HBITMAP freed = MakeAndFree(701, 600, 24);
        EXPECT_EQ(1, XBitmapPool::Instance().GetPooledCount());
        EXPECT_EQ(int64_t(2104) * 600, XBitmapPool::Instance().GetPooledBytes());

        XBitmap bmp;
        ASSERT_EQ(1, uncleared ? bmp.CreateUncleared(701, 600, 24) : bmp.Create(701, 600, 24));
        EXPECT_EQ(freed, bmp.handle);
        EXPECT_EQ(0, XBitmapPool::Instance().GetPooledCount());
        EXPECT_EQ(0, XBitmapPool::Instance().GetPooledBytes());
        EXPECT_EQ(2104, bmp.stride);
        EXPECT_EQ(1, bmp.padding);
        if (!uncleared) {
            // Create gives the same bytes as a new section.
            EXPECT_TRUE(AllBytes(bmp, 0));
        } else {
            // The pixels stay for a caller that overwrites them; the padding is cleared.
            for (int y = 0; y < bmp.height; y++) {
                const uint8_t* row = bmp.bits + size_t(y) * bmp.stride;
                ASSERT_EQ(0xCD, row[0]) << y;
                ASSERT_EQ(0xCD, row[2102]) << y;
                ASSERT_EQ(0, row[2103]) << y;
            }
        }
        // The DIB is still a working GDI bitmap of that size.
        BITMAP info = {};
        ASSERT_NE(0, GetObjectW(bmp.handle, sizeof(info), &info));
        EXPECT_EQ(701, info.bmWidth);
        EXPECT_EQ(600, info.bmHeight);
        EXPECT_EQ(24, info.bmBitsPixel);
        bmp.Destroy();
        XBitmapPool::Instance().Empty();
    }
}

TEST_F(BitmapPool, CopiesAndConversionsReuseBlocksAndKeepTheirBytes)
{
    XBitmap src;
    CreateRandom(src, 701, 600, 24, 7);
    MakeAndFree(701, 600, 24);
    MakeAndFree(701, 600, 32);
    XBitmap copy;
    ASSERT_EQ(1, copy.CopyFrom(src));
    EXPECT_EQ(0, memcmp(copy.bits, src.bits, size_t(src.stride) * src.height));
    ASSERT_EQ(1, copy.ConvertBpp(32));
    MakeAndFree(701, 600, 24); // the block the conversion back will take
    ASSERT_EQ(1, copy.ConvertBpp(24));
    // Through 32 bits and back: the padding is zero as in a new section.
    EXPECT_EQ(0, memcmp(copy.bits, src.bits, size_t(src.stride) * src.height));
}

TEST_F(BitmapPool, SizesAndDepthsAreNotMixed)
{
    const HBITMAP freed = MakeAndFree(600, 600, 24);
    const struct
    {
        int w, h, bpp;
    } others[] = {{600, 600, 32}, {601, 600, 24}, {600, 601, 24}, {599, 600, 24}, {600, 599, 24}};
    for (const auto& o : others) {
        XBitmap bmp;
        ASSERT_EQ(1, bmp.Create(o.w, o.h, o.bpp));
        EXPECT_NE(freed, bmp.handle) << o.w << "x" << o.h << "x" << o.bpp;
        bmp.Destroy();
        EXPECT_TRUE(Holds(600, 600, 24));
    }
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(600, 600, 24));
    EXPECT_EQ(freed, bmp.handle);
}

TEST_F(BitmapPool, BoundedInBlocksAndBytesOldestGoesFirst)
{
    // Blocks of 1.5 MB, 2.0 MB, 2.5 MB and 3 MB (32 bits, 512 wide).
    const int heights[] = {768, 1024, 1280, 1536};
    auto bytesOf = [](int h) { return int64_t(2048) * h; };

    // Count bound: three blocks kept, the oldest dropped for the fourth.
    XBitmapPool::Instance().SetLimits(3, 64 * MiB);
    for (int h : heights)
        MakeAndFree(512, h, 32);
    EXPECT_EQ(3, XBitmapPool::Instance().GetPooledCount());
    EXPECT_FALSE(Holds(512, heights[0], 32));
    for (int i = 1; i < 4; i++)
        EXPECT_TRUE(Holds(512, heights[i], 32)) << i;

    // Lowering the byte bound drops the oldest blocks at once until the rest fits.
    XBitmapPool::Instance().SetLimits(3, bytesOf(heights[3]) + bytesOf(heights[2]));
    EXPECT_EQ(2, XBitmapPool::Instance().GetPooledCount());
    EXPECT_EQ(bytesOf(heights[2]) + bytesOf(heights[3]), XBitmapPool::Instance().GetPooledBytes());
    EXPECT_FALSE(Holds(512, heights[1], 32));

    // A new block that would pass the byte bound pushes out the oldest.
    MakeAndFree(512, heights[1], 32);
    EXPECT_LE(XBitmapPool::Instance().GetPooledBytes(), bytesOf(heights[3]) + bytesOf(heights[2]));
    EXPECT_TRUE(Holds(512, heights[1], 32));
    EXPECT_FALSE(Holds(512, heights[2], 32));
    EXPECT_TRUE(Holds(512, heights[3], 32));

    // Blocks larger than the byte bound or below MIN_BLOCK_BYTES are not kept; nor is
    // anything when the pool keeps no blocks.
    XBitmapPool::Instance().Empty();
    XBitmapPool::Instance().SetLimits(3, 2 * MiB);
    MakeAndFree(512, 1280, 32); // 2.5 MB
    const int minRows = static_cast<int>(XBitmapPool::MIN_BLOCK_BYTES / 1024);
    MakeAndFree(256, minRows - 1, 32); // one row under the least block kept
    EXPECT_EQ(0, XBitmapPool::Instance().GetPooledCount());
    MakeAndFree(256, minRows, 32);
    EXPECT_EQ(1, XBitmapPool::Instance().GetPooledCount());
    XBitmapPool::Instance().Empty();
    XBitmapPool::Instance().SetLimits(0, 64 * MiB);
    MakeAndFree(512, 768, 32);
    EXPECT_EQ(0, XBitmapPool::Instance().GetPooledCount());
    EXPECT_EQ(0, XBitmapPool::Instance().GetPooledBytes());
}

// The frames of an animation: hundreds of blocks, more than one turn of the lock
// deletes. 256 pixels wide at 32 bits, one KiB a row, each height once.
TEST_F(BitmapPool, ManyBlocksAreKeptAndTrimmedOldestFirst)
{
    XBitmapPool& pool = XBitmapPool::Instance();
    const int minRows = static_cast<int>(XBitmapPool::MIN_BLOCK_BYTES / 1024);
    pool.SetLimits(XBitmapPool::MAX_BLOCK_COUNT, 512 * MiB);
    {
        std::vector<XBitmap> frames(100);
        for (size_t i = 0; i < frames.size(); i++)
            ASSERT_EQ(1, frames[i].Create(256, minRows + static_cast<int>(i), 32));
        for (XBitmap& f : frames)
            f.Destroy(); // first to last: the last is the newest
    }
    EXPECT_EQ(100, pool.GetPooledCount());

    // Lowering the bounds drops the oldest, however many go.
    pool.SetLimits(3, 512 * MiB);
    EXPECT_EQ(3, pool.GetPooledCount());
    EXPECT_FALSE(Holds(256, minRows + 96, 32));
    for (int i = 97; i < 100; i++)
        EXPECT_TRUE(Holds(256, minRows + i, 32)) << i;
    pool.SetLimits(XBitmapPool::MAX_BLOCK_COUNT, int64_t(1024) * (minRows + 99));
    EXPECT_EQ(1, pool.GetPooledCount());
    EXPECT_TRUE(Holds(256, minRows + 99, 32));
    pool.Empty();

    // A full list gives up its oldest block for a new one.
    pool.SetLimits(XBitmapPool::MAX_BLOCK_COUNT, 512 * MiB);
    {
        std::vector<XBitmap> frames(XBitmapPool::MAX_BLOCK_COUNT + 1);
        ASSERT_EQ(1, frames[0].Create(256, minRows + 1, 32));
        for (size_t i = 1; i < frames.size(); i++)
            ASSERT_EQ(1, frames[i].Create(256, minRows, 32));
        for (XBitmap& f : frames)
            f.Destroy();
    }
    EXPECT_EQ(XBitmapPool::MAX_BLOCK_COUNT, pool.GetPooledCount());
    EXPECT_EQ(int64_t(XBitmapPool::MAX_BLOCK_COUNT) * XBitmapPool::MIN_BLOCK_BYTES,
              pool.GetPooledBytes());
    EXPECT_FALSE(Holds(256, minRows + 1, 32));
}

TEST_F(BitmapPool, EmptyGivesEveryBlockBack)
{
    MakeAndFree(512, 768, 32);
    MakeAndFree(512, 1024, 32);
    EXPECT_EQ(2, XBitmapPool::Instance().GetPooledCount());
    XBitmapPool::Instance().Empty();
    EXPECT_EQ(0, XBitmapPool::Instance().GetPooledCount());
    EXPECT_EQ(0, XBitmapPool::Instance().GetPooledBytes());
    EXPECT_FALSE(Holds(512, 768, 32));
}

// Threads that make, fill, check and free bitmaps of the same few sizes, as the cache
// threads and the user-interface thread do: no block ever serves two bitmaps at once,
// and no bitmap sees another's writes.
TEST_F(BitmapPool, ThreadsNeverShareABlock)
{
    XBitmapPool::Instance().SetLimits(2, 64 * MiB);
    std::mutex lock;
    std::set<HBITMAP> inUse;
    std::atomic<int> faults{0};
    auto worker = [&](int id) {
        for (int i = 0; i < 150; i++) {
            XBitmap bmp;
            const int h = 512 + 64 * ((i + id) % 2);
            if (!(i % 3 ? bmp.CreateUncleared(512, h, 32) : bmp.Create(512, h, 32))) {
                faults++;
                continue;
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                if (!inUse.insert(bmp.handle).second)
                    faults++;
            }
            const uint8_t mark = static_cast<uint8_t>(id * 50 + i % 50);
            memset(bmp.bits, mark, size_t(bmp.stride) * bmp.height);
            std::this_thread::yield();
            for (size_t k = 0; k < size_t(bmp.stride) * bmp.height; k += 4093)
                if (bmp.bits[k] != mark) {
                    faults++;
                    break;
                }
            {
                std::lock_guard<std::mutex> hold(lock);
                inUse.erase(bmp.handle);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; id++)
        threads.emplace_back(worker, id);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, faults.load());
    EXPECT_LE(XBitmapPool::Instance().GetPooledCount(), 2);
}

// ---- decoding into a reused block ----

codectest::Bytes NoiseJpeg(int w, int h)
{
    codectest::JpegSpec spec;
    spec.width = w;
    spec.height = h;
    spec.fill = [w](int y, uint8_t* row) {
        uint32_t s = 2654435761u * uint32_t(y + 1);
        for (int i = 0; i < w * 3; i++) {
            s = s * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>((i / 3 + y) * 3 + (s >> 28));
        }
    };
    return codectest::MakeJpeg(spec);
}

int LoadJpeg(XBitmap& bmp, const codectest::Bytes& file, int wantBpp,
             XBitmapProgress* progress = nullptr)
{
    XBitmapLoadContext ctx;
    ctx.wantBpp = wantBpp;
    ctx.progress = progress;
    return bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size()));
}

TEST_F(BitmapPool, DecodeIntoAReusedBlockGivesTheSamePixelsAsIntoANewOne)
{
    const codectest::Bytes file = NoiseJpeg(701, 500);
    for (int bpp : {24, 32}) {
        XBitmapPool::Instance().Empty();
        XBitmap fresh;
        ASSERT_EQ(1, LoadJpeg(fresh, file, bpp)) << bpp;
        ASSERT_EQ(bpp, fresh.bitsPerPixel);

        const HBITMAP dirty = MakeAndFree(701, 500, bpp, 0xCD);
        XBitmap reused;
        ASSERT_EQ(1, LoadJpeg(reused, file, bpp)) << bpp;
        EXPECT_EQ(dirty, reused.handle) << bpp;
        ASSERT_EQ(fresh.stride, reused.stride);
        // Every byte of the block, the row padding included.
        EXPECT_EQ(0, memcmp(fresh.bits, reused.bits, size_t(fresh.stride) * fresh.height)) << bpp;
    }
}

// Stops the decode at a row.
class CancelAt : public XBitmapProgress
{
public:
    explicit CancelAt(int row) : m_row(row) {}
    void OnProgress(int row, int, int* cancel) override { *cancel = row >= m_row; }

private:
    int m_row;
};

TEST_F(BitmapPool, ADecodeThatBreaksOffNeverShowsAnEarlierImage)
{
    const codectest::Bytes file = NoiseJpeg(701, 500);
    XBitmap full;
    ASSERT_EQ(1, LoadJpeg(full, file, 24));
    full.Destroy(); // its block, full of that image, goes to the pool

    CancelAt cancel(128);
    XBitmap part;
    EXPECT_EQ(0, LoadJpeg(part, file, 24, &cancel));
    EXPECT_EQ(XBITMAP_ERR_CANCELLED, part.error);
    ASSERT_NE(nullptr, part.bits); // the rows written so far stay
    int firstBlack = -1;
    for (int y = 0; y < part.height && firstBlack < 0; y++) {
        const uint8_t* row = part.bits + size_t(y) * part.stride;
        bool black = true;
        for (int i = 0; i < part.stride && black; i++)
            black = row[i] == 0;
        if (black)
            firstBlack = y;
    }
    ASSERT_GE(firstBlack, 128);
    EXPECT_LT(firstBlack, 160);
    for (size_t i = size_t(firstBlack) * part.stride; i < size_t(part.stride) * part.height; i++)
        ASSERT_EQ(0, part.bits[i]) << "byte " << i;
}

// A decoder that writes only its first row and promises nothing.
class FirstRowDecoder : public XBitmapDecoder
{
public:
    int ReadHeader(XBitmapLoadContext* ctx) override
    {
        ctx->width = 512;
        ctx->height = 600;
        ctx->nativeBpp = 32;
        ctx->pixelFormat = XBPF_RGB24;
        return 1;
    }
    int Decode(XBitmapLoadContext*, uint8_t* bits, int stride, int, int) override
    {
        memset(bits, 0x11, size_t(stride));
        return 1;
    }
    void Close() override {}
    int GetError() override { return 0; }
};

XBitmapDecoder* CreateFirstRowDecoder()
{
    return new FirstRowDecoder();
}

// Decoders that do not promise to write every pixel get a cleared block, also after a
// decoder that did promise it loaded through the same context.
TEST_F(BitmapPool, OtherDecodersGetAClearedBlock)
{
    const codectest::Bytes jpeg = NoiseJpeg(16, 16);
    const Bytes bmpFile = MakeBmp24(4, 4, [](int, int) { return 0x102030u; });
    FrontCodec front({CreateFirstRowDecoder, nullptr, XBFT_BMP});

    XBitmapLoadContext ctx;
    XBitmap first;
    ASSERT_EQ(1, first.LoadFromMemory(&ctx, jpeg.data(), static_cast<int>(jpeg.size())));
    EXPECT_EQ(1, ctx.fillsTarget);
    ctx.Free();

    const HBITMAP dirty = MakeAndFree(512, 600, 32, 0xCD);
    XBitmap bmp;
    ASSERT_EQ(1, bmp.LoadFromMemory(&ctx, bmpFile.data(), static_cast<int>(bmpFile.size())));
    EXPECT_EQ(0, ctx.fillsTarget);
    EXPECT_EQ(dirty, bmp.handle);
    EXPECT_EQ(0x11, bmp.bits[0]);
    for (size_t i = size_t(bmp.stride); i < size_t(bmp.stride) * bmp.height; i++)
        ASSERT_EQ(0, bmp.bits[i]) << "byte " << i;
}

} // namespace
