#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapRowConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Palette entry i = B i, G 255 - i, R i / 2 (a distinct colour per index up to 255;
// entries above 255 repeat the pattern of i & 0xFF).
std::vector<RGBQUAD> MakePalette(int n)
{
    std::vector<RGBQUAD> p(n);
    for (int i = 0; i < n; i++) {
        p[i].rgbBlue = static_cast<BYTE>(i & 0xFF);
        p[i].rgbGreen = static_cast<BYTE>(255 - (i & 0xFF));
        p[i].rgbRed = static_cast<BYTE>((i & 0xFF) / 2);
        p[i].rgbReserved = 0x5A;
    }
    return p;
}

// Checks that pixel i of dst (bytesPerPixel 3 or 4) is palette entry index[i].
void ExpectEntries(const std::vector<uint8_t>& dst, int bpp, const std::vector<RGBQUAD>& pal,
                   const std::vector<int>& index)
{
    for (size_t i = 0; i < index.size(); i++) {
        SCOPED_TRACE(testing::Message() << "pixel " << i << " index " << index[i]);
        const RGBQUAD& e = pal[index[i]];
        EXPECT_EQ(e.rgbBlue, dst[i * bpp + 0]);
        EXPECT_EQ(e.rgbGreen, dst[i * bpp + 1]);
        EXPECT_EQ(e.rgbRed, dst[i * bpp + 2]);
        if (bpp == 4) {
            EXPECT_EQ(255, dst[i * bpp + 3]);
        }
    }
}

} // namespace

TEST(RowConverters, PaletteDepths)
{
    const std::vector<RGBQUAD> pal = MakePalette(65536);
    const struct
    {
        const char* what;
        int bits;
        std::vector<uint8_t> src;
        std::vector<int> index;
    } cases[] = {
        {"8 bits", 8, {0, 7, 255, 128}, {0, 7, 255, 128}},
        {"4 bits, high nibble first", 4, {0x1F, 0xA0}, {1, 15, 10}},
        {"2 bits, highest first", 2, {0xE4, 0x80}, {3, 2, 1, 0, 2}},
        {"1 bit", 1, {0xA5, 0x80}, {1, 0, 1, 0, 0, 1, 0, 1, 1}},
        // 6-bit indices across byte edges: 000001 000010 111111 101010
        {"6 bits", 6, {0x04, 0x2F, 0xEA}, {1, 2, 63, 42}},
        {"16 bits, most significant byte first", 16, {0x01, 0x02, 0xFF, 0xFE}, {0x0102, 0xFFFE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.index.size());
        for (int bpp : {3, 4}) {
            SCOPED_TRACE(bpp);
            std::vector<uint8_t> dst(count * bpp + 4, 0xCC);
            const int r =
                bpp == 3 ? ExpandPaletteRow24(count, c.src.data(), dst.data(), pal.data(), c.bits)
                         : ExpandPaletteRow32(count, c.src.data(), dst.data(), pal.data(), c.bits);
            EXPECT_EQ(1, r);
            ExpectEntries(dst, bpp, pal, c.index);
            // exactly count pixels written
            EXPECT_EQ(0xCC, dst[count * bpp]);
        }
    }
}

TEST(RowConverters, UnsupportedPaletteDepthWritesNothing)
{
    const std::vector<RGBQUAD> pal = MakePalette(256);
    const uint8_t src[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (int bits : {0, 3, 5, 7, 12, 32}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> dst(16, 0xCC);
        EXPECT_EQ(0, ExpandPaletteRow24(4, src, dst.data(), pal.data(), bits));
        EXPECT_EQ(0, ExpandPaletteRow32(4, src, dst.data(), pal.data(), bits));
        EXPECT_EQ(std::vector<uint8_t>(16, 0xCC), dst);
    }
}

TEST(RowConverters, GreyDepths)
{
    const struct
    {
        const char* what;
        int bits;
        bool invert;
        std::vector<uint8_t> src;
        std::vector<int> grey;
    } cases[] = {
        {"16 bits", 16, false, {0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00}, {0, 255, 127}},
        {"16 bits inverted", 16, true, {0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00}, {255, 0, 128}},
        {"1 bit", 1, false, {0x80}, {255, 0}},
        {"1 bit min-is-white", 1, true, {0x80}, {0, 255}},
        // 12-bit samples across bytes: 0xFFF, 0x800, 0x001 (36 bits: the row has 5 bytes)
        {"12 bits", 12, false, {0xFF, 0xF8, 0x00, 0x00, 0x10}, {255, 0x800 * 255 / 4095, 0}},
        {"9 bits", 9, false, {0xFF, 0x80, 0x00}, {255, 0}},
        {"32 bits",
         32,
         false,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00},
         {255, int(0x80000000ull * 255 / 0xFFFFFFFFull)}},
        {"24 bits", 24, false, {0x12, 0x34, 0x56}, {int(0x123456ull * 255 / 0xFFFFFFull)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.grey.size());
        for (int bpp : {3, 4}) {
            SCOPED_TRACE(bpp);
            std::vector<uint8_t> dst(count * bpp + 4, 0xCC);
            const int r = bpp == 3
                              ? ExpandGrayRow24(count, c.src.data(), dst.data(), c.bits, c.invert)
                              : ExpandGrayRow32(count, c.src.data(), dst.data(), c.bits, c.invert);
            EXPECT_EQ(1, r);
            for (int i = 0; i < count; i++) {
                EXPECT_EQ(c.grey[i], dst[i * bpp]) << i;
                EXPECT_EQ(c.grey[i], dst[i * bpp + 1]) << i;
                EXPECT_EQ(c.grey[i], dst[i * bpp + 2]) << i;
                if (bpp == 4) {
                    EXPECT_EQ(255, dst[i * bpp + 3]);
                }
            }
            EXPECT_EQ(0xCC, dst[count * bpp]);
        }
    }
    std::vector<uint8_t> dst(8, 0xCC);
    const uint8_t src[8] = {};
    EXPECT_EQ(0, ExpandGrayRow24(1, src, dst.data(), 0, false));
    EXPECT_EQ(0, ExpandGrayRow32(1, src, dst.data(), 33, false));
    EXPECT_EQ(std::vector<uint8_t>(8, 0xCC), dst);
}

TEST(RowConverters, RepackingAndCmyk)
{
    const uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
    uint8_t bgra[8];
    CopyRow24To32(2, bgr, bgra);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}),
              std::vector<uint8_t>(bgra, bgra + 8));
    uint8_t back[6];
    const uint8_t withAlpha[8] = {1, 2, 3, 9, 4, 5, 6, 0};
    CopyRow32To24(2, withAlpha, back);
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 6), std::vector<uint8_t>(back, back + 6));

    // C, M, Y, K stored inverted: 255 = no ink
    const uint8_t cmyk[16] = {255, 255, 255, 255, 0, 0, 0, 255, 200, 100, 50, 0, 200, 100, 50, 128};
    uint8_t out24[12], out32[16];
    CmykRowToBgr24(4, cmyk, out24);
    CmykRowToBgra32(4, cmyk, out32);
    const uint8_t expected[4][3] = {{254, 254, 254},
                                    {0, 0, 0},
                                    {0, 0, 0},
                                    {(50 * 128) >> 8, (100 * 128) >> 8, (200 * 128) >> 8}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(expected[i][c], out24[i * 3 + c]);
            EXPECT_EQ(expected[i][c], out32[i * 4 + c]);
        }
        EXPECT_EQ(255, out32[i * 4 + 3]);
    }
}

TEST(XBitmapAutoPtr, AllocReplacesAndFrees)
{
    XBitmapAutoPtr<float> f;
    EXPECT_EQ(nullptr, f.data);
    EXPECT_EQ(0, f.count);
    ASSERT_EQ(1, f.Alloc(10));
    EXPECT_EQ(10, f.count);
    f[9] = 1.5f;
    ASSERT_EQ(1, f.Alloc(3));
    EXPECT_EQ(3, f.count);
    EXPECT_EQ(0, f.Alloc(-1));
    EXPECT_EQ(nullptr, f.data);
    EXPECT_EQ(0, f.count);

    XBitmapAutoByte bytes(100);
    ASSERT_NE(nullptr, bytes.data);
    EXPECT_EQ(100, bytes.count);
    XBitmapAutoPtr<unsigned char*> rows;
    EXPECT_EQ(1, rows.Alloc(0));
    EXPECT_NE(nullptr, rows.data);
}
