// The GIF, TIFF, WebP and Ugoira files that tests/image/make-codec-fixtures.sh makes with
// Debian's tools before the image tests run (ctest's image_fixtures), with the frames that
// independent decoders give for them, and loading through the whole multi-frame path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "image/XBitmapPool.h"
#include "tests/image/ImageTestSupport.h"

namespace fixtures {

using imagetest::Bytes;

// One line of list.txt: a file, the tolerance of its comparison and its frame count.
struct Listed
{
    std::string name;
    int tolerance;
    int frames;
};

inline std::string Dir()
{
    return PN_TEST_TMP "/image-fixtures";
}

// The file's bytes; empty when the fixtures were not made (the test is then skipped).
inline Bytes Read(const std::string& name)
{
    return imagetest::ReadWholeFile(WinePath(Dir() + "/" + name));
}

inline std::vector<Listed> List()
{
    std::vector<Listed> out;
    const Bytes text = Read("list.txt");
    std::istringstream in(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Listed l = {"", 0, 1};
        if (fields >> l.name >> l.tolerance) {
            fields >> l.frames;
            out.push_back(l);
        }
    }
    return out;
}

#define SKIP_WITHOUT_FIXTURES()                                                              \
    if (fixtures::Read("list.txt").empty())                                                  \
    GTEST_SKIP() << "no fixture files: run through ctest (image_fixtures makes them)"

// Loads the bytes through XAnimBitmap::Load as a file of that name; the bytes end right
// before an unreadable page.
inline int LoadAnim(XAnimBitmap& anim, const Bytes& bytes, const wchar_t* name = nullptr,
                    XBitmapLoadContext* given = nullptr)
{
    const imagetest::GuardedBlock block(bytes);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(block.data()), block.size());
    XBitmapLoadContext local;
    XBitmapLoadContext* ctx = given ? given : &local;
    ctx->stream = &stream;
    ctx->path = name;
    const int result = anim.Load(ctx);
    ctx->stream = nullptr;
    return result;
}

// Empties the bitmap pool and sets its bounds for a scope; empties it again and puts the
// old bounds back at the end.
class PoolScope
{
public:
    PoolScope(int maxBlocks, int64_t maxBytes)
    {
        XBitmapPool::Instance().GetLimits(&m_blocks, &m_bytes);
        XBitmapPool::Instance().Empty();
        XBitmapPool::Instance().SetLimits(maxBlocks, maxBytes);
    }
    ~PoolScope()
    {
        XBitmapPool::Instance().Empty();
        XBitmapPool::Instance().SetLimits(m_blocks, m_bytes);
    }
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;

private:
    int m_blocks = 0;
    int64_t m_bytes = 0;
};

// Frames taken from blocks that earlier frames gave back to the bitmap pool. `second`
// is loaded into fresh sections (the pool keeping nothing), then again right after
// `first`, an animation of the same frame size with more frames, was loaded and freed,
// its blocks full of its own pixels. Expected: every frame of each later load equals
// the fresh one byte for byte, row padding included; every frame took a pooled block
// and the working blocks went back; freeing gives every block back, so the pool does
// not grow over repeated loads. Then `second` under `budget`, which must end it early:
// pooled blocks count against the budget as new ones do (the same frames, the same
// error, the budget kept). The frames must be at least XBitmapPool::MIN_BLOCK_BYTES.
inline void ExpectFramesFromReusedBlocks(const Bytes& first, const Bytes& second, int64_t budget)
{
    XBitmapPool& pool = XBitmapPool::Instance();
    XBitmapLoadContext budgeted;
    budgeted.frameBudget = budget;
    PoolScope scope(0, 0); // the pool keeps nothing: fresh sections
    XAnimBitmap fresh, freshCut;
    ASSERT_EQ(1, LoadAnim(fresh, second));
    ASSERT_GT(fresh.GetFrameCount(), 1u);
    LoadAnim(freshCut, second, nullptr, &budgeted);
    ASSERT_LT(freshCut.GetFrameCount(), fresh.GetFrameCount()) << "the budget must cut";
    ASSERT_EQ(XBITMAP_ERR_NO_MEMORY, freshCut.error);

    pool.SetLimits(XBitmapPool::MAX_BLOCK_COUNT, int64_t(64) << 20);
    {
        XAnimBitmap old;
        ASSERT_EQ(1, LoadAnim(old, first));
        ASSERT_GT(old.GetFrameCount(), fresh.GetFrameCount());
    }
    const int pooled = pool.GetPooledCount();
    const int64_t pooledBytes = pool.GetPooledBytes();
    ASSERT_GT(pooled, static_cast<int>(fresh.GetFrameCount()))
        << "the frames of the first animation wait in the pool";
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        XAnimBitmap again;
        ASSERT_EQ(1, LoadAnim(again, second));
        ASSERT_EQ(fresh.GetFrameCount(), again.GetFrameCount());
        EXPECT_EQ(pooled - static_cast<int>(again.GetFrameCount()), pool.GetPooledCount())
            << "each frame takes a pooled block; the working blocks go back";
        for (size_t i = 0; i < fresh.GetFrameCount(); i++) {
            const XBitmap& a = *fresh.frames[i].bitmap;
            const XBitmap& b = *again.frames[i].bitmap;
            ASSERT_EQ(a.stride, b.stride) << "frame " << i;
            ASSERT_EQ(a.height, b.height) << "frame " << i;
            EXPECT_EQ(0, memcmp(a.bits, b.bits, static_cast<size_t>(a.stride) * a.height))
                << "frame " << i;
        }
        again.Clear();
        EXPECT_EQ(pooled, pool.GetPooledCount()) << "freeing gives every block back";
        EXPECT_EQ(pooledBytes, pool.GetPooledBytes());
    }
    XAnimBitmap cut;
    LoadAnim(cut, second, nullptr, &budgeted);
    EXPECT_EQ(freshCut.GetFrameCount(), cut.GetFrameCount());
    EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, cut.error);
    EXPECT_LE(cut.byteTotal, static_cast<uint64_t>(budget));
}

// Pixel x, y of a frame as premultiplied R, G, B and alpha, the form in which every
// reference can be compared (the TIFF references come premultiplied).
inline void Premultiplied(const uint8_t* bgra, int bytesPerPixel, int out[4])
{
    const int a = bytesPerPixel == 4 ? bgra[3] : 255;
    out[0] = (bgra[2] * a + 127) / 255;
    out[1] = (bgra[1] * a + 127) / 255;
    out[2] = (bgra[0] * a + 127) / 255;
    out[3] = a;
}

// Compares a frame with reference R, G, B, A bytes (straight or premultiplied: both are
// premultiplied here, once more for premultiplied ones, which changes nothing at alpha 0
// and 255). Returns the first difference as a text, empty when within tolerance.
inline std::string CompareFrame(const XBitmap& frame, const uint8_t* rgba, int tolerance)
{
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            int ours[4];
            Premultiplied(imagetest::PixelAt(frame, x, y), frame.bytesPerPixel, ours);
            const uint8_t* r = rgba + (static_cast<size_t>(y) * frame.width + x) * 4;
            const uint8_t refBgra[4] = {r[2], r[1], r[0], r[3]};
            int ref[4];
            Premultiplied(refBgra, 4, ref);
            for (int c = 0; c < 4; c++) {
                if (std::abs(ours[c] - ref[c]) > tolerance) {
                    std::ostringstream s;
                    s << "pixel " << x << "," << y << " channel " << c << ": " << ours[c]
                      << " against " << ref[c];
                    return s.str();
                }
            }
        }
    }
    return std::string();
}

} // namespace fixtures
