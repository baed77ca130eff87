// The PCX decoder over files built here, compared pixel by pixel.
#include "image/codecs/XLibPcx.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

struct PcxSpec
{
    int encoding = 1;
    int bits = 8;
    int planes = 3;
    int width = 5;
    int height = 3;
    int bytesPerLine = 6; // even, as writers make it
    int paletteInfo = 1;
    uint8_t palette16[48] = {};
    Bytes data;
};

Bytes MakePcx(const PcxSpec& s)
{
    Bytes b;
    Put8(b, 0x0A);
    Put8(b, 5);
    Put8(b, s.encoding);
    Put8(b, s.bits);
    Put16(b, 10); // x min
    Put16(b, 20); // y min
    Put16(b, 10 + s.width - 1);
    Put16(b, 20 + s.height - 1);
    Put16(b, 72);
    Put16(b, 72);
    b.insert(b.end(), s.palette16, s.palette16 + 48);
    Put8(b, 0);
    Put8(b, s.planes);
    Put16(b, s.bytesPerLine);
    Put16(b, s.paletteInfo);
    b.resize(128, 0);
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// Run-length codes for one scan line: runs of equal bytes and bytes of 0xC0 and above
// get a count byte.
void Encode(Bytes& out, const Bytes& line)
{
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63)
            n++;
        if (n > 1 || line[i] >= 0xC0)
            Put8(out, 0xC0 | static_cast<uint32_t>(n));
        Put8(out, line[i]);
        i += n;
    }
}

uint32_t Colour(int x, int y)
{
    return uint32_t(x * 50) << 16 | uint32_t(y * 100) << 8 | uint32_t(x == 2 ? 0xC3 : 7);
}

// A memory stream that counts the calls that cost a system call on a file stream.
class CountingStream : public XBitmapMemoryStream
{
public:
    explicit CountingStream(Bytes& b) : XBitmapMemoryStream(b.data(), static_cast<int>(b.size()))
    {
    }
    int Read(void* dst, int n) override
    {
        reads++;
        return XBitmapMemoryStream::Read(dst, n);
    }
    int GetSize() override
    {
        sizes++;
        return XBitmapMemoryStream::GetSize();
    }
    int reads = 0;
    int sizes = 0;
};

} // namespace

TEST(XLibPcx, TwentyFourBitPlanes)
{
    for (int encoding : {1, 0}) {
        PcxSpec s;
        s.encoding = encoding;
        for (int y = 0; y < s.height; y++) {
            Bytes line(static_cast<size_t>(s.bytesPerLine * 3), 0);
            for (int x = 0; x < s.width; x++) {
                const uint32_t c = Colour(x, y);
                line[x] = static_cast<uint8_t>(c >> 16);
                line[s.bytesPerLine + x] = static_cast<uint8_t>(c >> 8);
                line[2 * s.bytesPerLine + x] = static_cast<uint8_t>(c);
            }
            if (encoding == 1)
                Encode(s.data, line);
            else
                s.data.insert(s.data.end(), line.begin(), line.end());
        }
        for (int bpp : {32, 24}) {
            SCOPED_TRACE(testing::Message() << "encoding " << encoding << ", " << bpp);
            XBitmap bmp;
            ASSERT_EQ(1, LoadBytes(bmp, MakePcx(s), L"a.pcx", bpp)) << bmp.error;
            ASSERT_EQ(5, bmp.width);
            ASSERT_EQ(3, bmp.height);
            EXPECT_EQ(bpp, bmp.bitsPerPixel);
            const uint32_t alpha = bpp == 32 ? 0xFF000000 : 0;
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 5; x++)
                    EXPECT_EQ(alpha | Colour(x, y), Pixel(bmp, x, y)) << x << "," << y;
        }
    }
}

TEST(XLibPcx, PalettesAndPlanes)
{
    // 256 colours with the trailing palette, and without its marker: grey levels.
    for (bool marker : {true, false}) {
        PcxSpec s;
        s.planes = 1;
        s.width = 3;
        s.height = 1;
        s.bytesPerLine = 4;
        Encode(s.data, {0, 1, 200, 0});
        Put8(s.data, marker ? 12 : 13);
        for (int i = 0; i < 256; i++) {
            Put8(s.data, i);       // R
            Put8(s.data, 255 - i); // G
            Put8(s.data, i / 2);   // B
        }
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, MakePcx(s), nullptr, 32)) << bmp.error;
        if (marker) {
            EXPECT_EQ(0xFF00FF00u, Pixel(bmp, 0, 0));
            EXPECT_EQ(0xFF01FE00u, Pixel(bmp, 1, 0));
            EXPECT_EQ(0xFFC83764u, Pixel(bmp, 2, 0));
        } else {
            EXPECT_EQ(0xFF000000u, Pixel(bmp, 0, 0));
            EXPECT_EQ(0xFFC8C8C8u, Pixel(bmp, 2, 0));
        }
    }
    // Monochrome: 1 is white.
    {
        PcxSpec s;
        s.planes = 1;
        s.bits = 1;
        s.width = 10;
        s.height = 1;
        s.bytesPerLine = 2;
        Encode(s.data, {0xA0, 0x40});
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, MakePcx(s), L"m.pcx", 32));
        const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
        const uint32_t expect[10] = {W, K, W, K, K, K, K, K, K, W};
        for (int x = 0; x < 10; x++)
            EXPECT_EQ(expect[x], Pixel(bmp, x, 0)) << x;
    }
    // 16 colours in 4 planes of 1 bit, the header's palette.
    {
        PcxSpec s;
        s.planes = 4;
        s.bits = 1;
        s.width = 4;
        s.height = 1;
        s.bytesPerLine = 2;
        for (int i = 0; i < 16; i++) {
            s.palette16[3 * i] = static_cast<uint8_t>(i * 16);      // R
            s.palette16[3 * i + 1] = static_cast<uint8_t>(i);       // G
            s.palette16[3 * i + 2] = static_cast<uint8_t>(255 - i); // B
        }
        // Pixel indices 1, 2, 4, 15: plane p holds bit p.
        Encode(s.data, {0x90, 0, 0x50, 0, 0x30, 0, 0x10, 0});
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, MakePcx(s), L"p.pcx", 32));
        const int index[4] = {1, 2, 4, 15};
        for (int x = 0; x < 4; x++) {
            const uint32_t i = static_cast<uint32_t>(index[x]);
            EXPECT_EQ(0xFF000000u | (i * 16) << 16 | i << 8 | (255 - i), Pixel(bmp, x, 0)) << x;
        }
    }
}

TEST(XLibPcx, RunsEndWithTheirScanLine)
{
    // A run of 6 in a line of 4 bytes is cut; the next line starts with a new code.
    PcxSpec s;
    s.planes = 1;
    s.width = 4;
    s.height = 2;
    s.bytesPerLine = 4;
    s.data = {0xC6, 9, 0xC4, 10};
    XBitmap a;
    ASSERT_EQ(1, LoadBytes(a, MakePcx(s), L"r.pcx", 32));
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(0xFF090909u, Pixel(a, x, 0));
        EXPECT_EQ(0xFF0A0A0Au, Pixel(a, x, 1));
    }
    // 0xC0 counts 256.
    s.width = 300;
    s.height = 2;
    s.bytesPerLine = 300;
    s.data = {0xC0, 0x11, 0xEC, 0x22, 0xC0, 0x33};
    XBitmap b;
    ASSERT_EQ(1, LoadBytes(b, MakePcx(s), L"r.pcx", 32));
    EXPECT_EQ(0xFF111111u, Pixel(b, 255, 0));
    EXPECT_EQ(0xFF222222u, Pixel(b, 256, 0));
    EXPECT_EQ(0xFF222222u, Pixel(b, 299, 0));
    EXPECT_EQ(0xFF333333u, Pixel(b, 255, 1));
    // The data runs out: the rest of the image is built from nothing.
    EXPECT_EQ(0xFF000000u, Pixel(b, 256, 1));
}

TEST(XLibPcx, RefusedLayouts)
{
    const struct
    {
        const char* what;
        int planes, bits, bytesPerLine;
        int error;
    } cases[] = {
        {"two planes", 2, 8, 6, XBITMAP_ERR_NOT_SUPPORTED},
        {"one plane of 4 bits", 1, 4, 6, XBITMAP_ERR_NOT_SUPPORTED},
        {"lines shorter than the width", 3, 8, 4, XBITMAP_ERR_BAD_HEADER},
        {"1-bit lines shorter than the width", 1, 1, 0, XBITMAP_ERR_BAD_HEADER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PcxSpec s;
        s.planes = c.planes;
        s.bits = c.bits;
        s.bytesPerLine = c.bytesPerLine;
        s.data = Bytes(100, 1);
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, MakePcx(s), L"x.pcx"));
        EXPECT_EQ(c.error, bmp.error);
    }
    // A header cut short.
    PcxSpec s;
    Bytes file = MakePcx(s);
    file.resize(100);
    XBitmap bmp;
    EXPECT_EQ(0, LoadBytes(bmp, file, L"x.pcx"));
    EXPECT_EQ(XBITMAP_ERR_BAD_HEADER, bmp.error);
}

TEST(XLibPcx, WorkStaysWithTheDataTheFileHolds)
{
    // Headers that claim far more lines than their data could fill are refused before
    // the image is made: a 128-byte header claiming 160 x 20000 took 21 s and reported
    // success; 1 x 65535 with 65535 bytes per line ran for hours.
    const struct
    {
        const char* what;
        int width, height, bytesPerLine, encoding;
        size_t dataBytes;
    } claims[] = {
        {"160 x 20000, no data", 160, 20000, 160, 1, 0},
        {"1 x 65000 with 65535 bytes per line", 1, 65000, 65535, 1, 0},
        {"raw 1000 x 1000 with 1000 bytes", 1000, 1000, 1000, 0, 1000},
    };
    for (const auto& c : claims) {
        SCOPED_TRACE(c.what);
        PcxSpec s;
        s.planes = 1;
        s.width = c.width;
        s.height = c.height;
        s.bytesPerLine = c.bytesPerLine;
        s.encoding = c.encoding;
        s.data = Bytes(c.dataBytes, 0x41);
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, MakePcx(s), L"x.pcx"));
        EXPECT_EQ(XBITMAP_ERR_TRUNCATED, bmp.error);
    }

    // A file cut short decodes what it holds; once the data has ended no further byte
    // costs a call to the stream (each cost a file-size system call).
    PcxSpec s;
    s.planes = 1;
    s.width = 64;
    s.height = 400;
    s.bytesPerLine = 64;
    for (int y = 0; y < 100; y++)
        Encode(s.data, Bytes(64, static_cast<uint8_t>(y + 1)));
    Bytes file = MakePcx(s);
    CountingStream stream(file);
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    ctx.path = L"x.pcx";
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Load(&ctx)) << bmp.error;
    EXPECT_EQ(0x010101u, Pixel(bmp, 0, 0));
    EXPECT_EQ(0x646464u, Pixel(bmp, 63, 99));
    EXPECT_EQ(0u, Pixel(bmp, 5, 100));
    EXPECT_EQ(0u, Pixel(bmp, 63, 399));
    EXPECT_LT(stream.reads + stream.sizes, 20);
    ctx.Free();
}

TEST(XLibPcx, DamagedFilesFailCleanly)
{
    PcxSpec s;
    s.planes = 1;
    s.width = 6;
    s.height = 4;
    s.bytesPerLine = 6;
    s.data = {0xC3, 1, 2, 3, 4, 0xC0, 5, 0xC6, 6, 7, 8, 9, 10, 11, 12, 0xC2, 13};
    Put8(s.data, 12);
    for (int i = 0; i < 768; i++)
        Put8(s.data, i);
    ForEachDamagedCopy(MakePcx(s), 128, 300, [](const Bytes& b) { LoadDamaged(b, L"x.pcx"); });
}
