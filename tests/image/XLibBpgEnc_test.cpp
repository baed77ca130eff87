// The BPG writer: its file header, quantisers, the colour conversion and chroma
// reduction against the formulas worked through independently here, and its failures.
#include "image/codecs/XLibBpgEnc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "dlls/bpg/XBpgBitstream.h"
#include "image/XBitmapMemoryStream.h"
#include "image/codecs/XBpgPicture.h"
#include "tests/image/BpgTestSupport.h"

using imagetest::Bytes;
using imagetest::PixelAt;

namespace {

Bytes Save(XLibBpgEnc& enc, const XBitmap& bmp, int quality)
{
    XBitmapMemoryStream out(nullptr, 0, true, true);
    XBitmapSaveOptions o = {quality, 0, 0, XBFT_BPG};
    if (!enc.Save(&bmp, &out, &o))
        return Bytes();
    return Bytes(out.data, out.data + out.position); // size is the block's
}

// A stream whose writes all fail.
class FailingStream : public XBitmapMemoryStream
{
public:
    int Write(const void*, int) override
    {
        writes++;
        return 0;
    }
    int writes = 0;
};

} // namespace

TEST(XLibBpgEnc, QuantisersOfQualities)
{
    const int cases[][2] = {{100, 0}, {90, 6}, {75, 13}, {0, 51}, {101, 0}, {-5, 51}, {50, 26}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], BpgQuantiserOfQuality(c[0])) << "quality " << c[0];
}

TEST(XLibBpgEnc, Ue7Numbers)
{
    const struct
    {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        Bytes out;
        WriteUe7(out, c.value);
        EXPECT_EQ(c.bytes, out) << c.value;
        size_t pos = 0;
        uint32_t back = 1;
        ASSERT_TRUE(ReadUe7(out.data(), out.size(), &pos, &back));
        EXPECT_EQ(c.value, back);
        EXPECT_EQ(out.size(), pos);
    }
    // Refused: six bytes, a leading empty group, cut short, above 32 bits.
    const Bytes bad[] = {{0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, {0x80, 0x01}, {0x81}, {0x90, 0x80, 0x80, 0x80, 0x00}};
    for (const Bytes& b : bad) {
        size_t pos = 0;
        uint32_t v = 0;
        EXPECT_FALSE(ReadUe7(b.data(), b.size(), &pos, &v));
        EXPECT_EQ(0u, pos);
    }
}

TEST(XLibBpgEnc, FileHeaders)
{
    XLibBpgEnc enc;
    ASSERT_NE(nullptr, enc.bpgLib);
    XBitmap one;
    ASSERT_EQ(1, one.Create(1, 1, 24));
    Bytes file = Save(enc, one, 90);
    ASSERT_GT(file.size(), 9u);
    EXPECT_EQ((Bytes{0x42, 0x50, 0x47, 0xFB, 0x20, 0x00, 0x01, 0x01, 0x00}),
              Bytes(file.begin(), file.begin() + 9));
    // 32 bits: an alpha picture even when every pixel is opaque; width 200 in two bytes.
    XBitmap wide;
    ASSERT_EQ(1, wide.Create(200, 3, 32));
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 200; x++)
            PixelAt(wide, x, y)[3] = 255;
    file = Save(enc, wide, 75);
    ASSERT_GT(file.size(), 10u);
    EXPECT_EQ((Bytes{0x42, 0x50, 0x47, 0xFB, 0x30, 0x00, 0x81, 0x48, 0x03, 0x00}),
              Bytes(file.begin(), file.begin() + 10));
    // The header of other pictures: co-sited formats, W plane, premultiplied, range.
    BpgPicture p = {};
    p.format = 1;
    p.bitDepth = 10;
    p.colourSpace = 3;
    p.limitedRange = 1;
    p.chromaPhase = 0;
    Bytes h;
    WriteBpgFileHeader(p, false, 5, 6, &h);
    EXPECT_EQ((Bytes{0x42, 0x50, 0x47, 0xFB, 0x82, 0x32, 0x05, 0x06, 0x00}), h);
    p.format = 2;
    p.premultipliedAlpha = 1;
    WriteBpgFileHeader(p, true, 5, 6, &h);
    EXPECT_EQ(0xB2, h[4]);
    EXPECT_EQ(0x36, h[5]);
    p.hasWPlane = 1;
    WriteBpgFileHeader(p, true, 5, 6, &h);
    EXPECT_EQ(0xA2, h[4]);
    EXPECT_EQ(0x36, h[5]);
}

TEST(XLibBpgEnc, ColourConversionMatchesTheFormula)
{
    // Full-range BT.601 of every 17th level of each channel, against the formula in
    // floating point (ties left out: the fixed-point coefficients may round them either
    // way).
    const double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    int compared = 0;
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                int y, cb, cr;
                BpgPixelToYCbCr(r, g, b, &y, &cb, &cr);
                const double want[3] = {kr * r + kg * g + kb * b,
                                        128 + (b - (kr * r + kg * g + kb * b)) / (2 * (1 - kb)),
                                        128 + (r - (kr * r + kg * g + kb * b)) / (2 * (1 - kr))};
                const int got[3] = {y, cb, cr};
                for (int c = 0; c < 3; c++) {
                    const double frac = want[c] - std::floor(want[c]);
                    if (std::fabs(frac - 0.5) < 1e-4)
                        continue;
                    const double clamped = want[c] < 0 ? 0 : want[c] > 255 ? 255 : want[c];
                    EXPECT_EQ(static_cast<int>(std::floor(clamped + 0.5)), got[c])
                        << r << "," << g << "," << b << " component " << c;
                    compared++;
                }
            }
    EXPECT_GT(compared, 10000);

    // The picture of a 32-bit bitmap: 4:4:4, 16-bit samples, the alpha as it is, rows
    // of the width rounded up to 16 samples.
    XBitmap bmp;
    imagetest::CreateRandom(bmp, 5, 3, 32, 7);
    BpgPicture* p = BpgPictureFromBitmap(bmp);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(3, p->format);
    EXPECT_EQ(1, p->sampleShift);
    EXPECT_EQ(1, p->chromaPhase);
    EXPECT_EQ(1, p->hasAlpha);
    EXPECT_EQ(32, p->rowSteps[0]);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            const uint8_t* s = PixelAt(bmp, x, y);
            int yy, cb, cr;
            BpgPixelToYCbCr(s[2], s[1], s[0], &yy, &cb, &cr);
            auto at = [&](int plane) {
                return reinterpret_cast<const uint16_t*>(p->planes[plane] + y * p->rowSteps[plane])[x];
            };
            EXPECT_EQ(yy, at(0));
            EXPECT_EQ(cb, at(1));
            EXPECT_EQ(cr, at(2));
            EXPECT_EQ(s[3], at(3));
        }
    FreeBpgPicture(p);
}

TEST(XLibBpgEnc, ChromaReductionMatchesTheFilter)
{
    // Odd-sized planes of random chroma, reduced against the two-pass filter written out
    // sample by sample (edges repeat the outer sample).
    const int sizes[][2] = {{1, 1}, {7, 5}, {13, 11}, {2, 9}, {33, 3}};
    for (const auto& sz : sizes) {
        const int w = sz[0], h = sz[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        BpgPicture* p = CreateBpgPicture(w, h, 3, 1, 3);
        ASSERT_NE(nullptr, p);
        uint32_t seed = 99;
        std::vector<int> in[2];
        for (int c = 0; c < 2; c++) {
            in[c].resize(size_t(w) * h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    seed = seed * 1103515245u + 12345u;
                    const int v = static_cast<int>((seed >> 16) & 255);
                    in[c][size_t(y) * w + x] = v;
                    reinterpret_cast<uint16_t*>(p->planes[c + 1] + y * p->rowSteps[c + 1])[x] =
                        static_cast<uint16_t>(v);
                }
        }
        ASSERT_TRUE(DownsampleChroma420(p));
        EXPECT_EQ(1, p->format);
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        const int taps[5] = {57, 17, -8, -4, 2};
        for (int c = 0; c < 2; c++) {
            auto sample = [&](int x, int y) {
                x = x < 0 ? 0 : x >= w ? w - 1 : x;
                y = y < 0 ? 0 : y >= h ? h - 1 : y;
                return in[c][size_t(y) * w + x];
            };
            auto horizontal = [&](int i, int y) {
                int v = 1;
                for (int k = 0; k < 5; k++)
                    v += taps[k] * (sample(2 * i - k, y) + sample(2 * i + 1 + k, y));
                return static_cast<int16_t>(v >> 1);
            };
            for (int j = 0; j < ch; j++)
                for (int i = 0; i < cw; i++) {
                    int v = 4096;
                    for (int k = 0; k < 5; k++)
                        v += taps[k] * (horizontal(i, 2 * j - k) + horizontal(i, 2 * j + 1 + k));
                    v >>= 13;
                    v = v < 0 ? 0 : v > 255 ? 255 : v;
                    const int got =
                        reinterpret_cast<const uint16_t*>(p->planes[c + 1] + j * p->rowSteps[c + 1])[i];
                    EXPECT_EQ(v, got) << "plane " << c << " at " << i << "," << j;
                }
        }
        // Pad to whole 8 x 8 blocks and narrow: the last sample and row repeat.
        PadBpgPicture(p);
        EXPECT_EQ((w + 7) & ~7, p->width);
        EXPECT_EQ((h + 7) & ~7, p->height);
        ASSERT_TRUE(NarrowBpgPicture(p));
        EXPECT_EQ(0, p->sampleShift);
        EXPECT_EQ(p->width, p->rowSteps[0]);
        EXPECT_EQ(p->width / 2, p->rowSteps[1]);
        for (int y = 0; y < p->height; y++)
            for (int x = 0; x < p->width; x++)
                EXPECT_EQ(0, p->planes[0][y * p->rowSteps[0] + x] -
                                 p->planes[0][(y < h ? y : h - 1) * p->rowSteps[0] + (x < w ? x : w - 1)]);
        FreeBpgPicture(p);
    }
}

TEST(XLibBpgEnc, FailuresWriteNothingAndSayWhy)
{
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(16, 16, 24));
    // Without the library: FAILED, no byte written.
    XLibBpgEnc none(nullptr);
    XBitmapMemoryStream out(nullptr, 0, true, true);
    XBitmapSaveOptions o = {90, 0, 0, XBFT_BPG};
    EXPECT_EQ(0, none.Save(&bmp, &out, &o));
    EXPECT_EQ(XBITMAP_ERR_FAILED, none.error);
    EXPECT_EQ(0, out.size);
    // A stream that cannot be written: WRITE, the encoder contexts closed.
    XLibBpgEnc enc;
    FailingStream failing;
    EXPECT_EQ(0, enc.Save(&bmp, &failing, &o));
    EXPECT_EQ(XBITMAP_ERR_WRITE, enc.error);
    EXPECT_EQ(1, failing.writes);
    EXPECT_EQ(nullptr, enc.state);
    // Another save through the same object works.
    EXPECT_FALSE(Save(enc, bmp, 90).empty());
    // An encoder already open refuses a second.
    ASSERT_EQ(1, enc.OpenEncoder(20));
    EXPECT_EQ(0, enc.OpenEncoder(20));
}
