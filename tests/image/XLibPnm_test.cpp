// The PNM decoder over files built here, compared pixel by pixel.
#include "image/codecs/XLibPnm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;

uint32_t Grey(uint32_t v)
{
    return 0xFF000000u | v * 0x010101u;
}

} // namespace

TEST(XLibPnm, EveryKind)
{
    struct Case
    {
        const char* what;
        Bytes file;
        std::vector<std::vector<uint32_t>> expect;
        XBitmapPixelFormat format;
    };
    const Case cases[] = {
        {"P6, 8 bits",
         Concat(Text("P6\n2 1\n255\n"), {1, 2, 3, 250, 251, 252}),
         {{0xFF010203, 0xFFFAFBFC}},
         XBPF_RGB24},
        {"P3 with comments between the numbers",
         Text("P3\n# made by hand\n2 # width\n# height next\n1\n255\n1 2 3\n\n250 251 252"),
         {{0xFF010203, 0xFFFAFBFC}},
         XBPF_RGB24},
        {"P5, maxval 100: scaled by 255 / 100, rounded; above maxval is white",
         Concat(Text("P5 4 1 100\n"), {100, 1, 64, 101}),
         {{Grey(255), Grey(3), Grey(163), Grey(255)}},
         XBPF_UNKNOWN},
        {"P5, maxval 1023: two bytes, 10 bits, scaled",
         Concat(Text("P5\n3 1\n1023\n"), {0xFF, 0xFF, 0x01, 0x00, 0x00, 0x02}),
         {{Grey(255), Grey(64), Grey(0)}},
         XBPF_UNKNOWN},
        {"P5, maxval 1: 1 is white",
         Concat(Text("P5 2 1 1\n"), {1, 0}),
         {{Grey(255), Grey(0)}},
         XBPF_UNKNOWN},
        {"P5, 16 bits",
         Concat(Text("P5\n2 1\n65535\n"), {0x12, 0x34, 0xAB, 0xCD}),
         {{Grey(0x12), Grey(0xAB)}},
         XBPF_GRAY16BPP},
        {"P2, maxval 15: 15 is white",
         Text("P2\n2 2\n15\n0 15\n8 1\n"),
         {{Grey(0), Grey(255)}, {Grey(136), Grey(17)}},
         XBPF_GRAY4BPP},
        {"P6, 16 bits",
         Concat(Text("P6\n1 1\n65535\n"), {0x10, 0, 0x20, 0, 0x30, 0}),
         {{0xFF102030}},
         XBPF_RGB16BPP},
        {"P1: 0 is white", Text("P1\n3 2\n0 1 0\n1 1 0\n"), {{W, K, W}, {K, K, W}}, XBPF_BW},
        {"P1: the digits need no separators, comments may come between",
         Text("P1\n3 2\n010\n1# a comment\n10"), {{W, K, W}, {K, K, W}}, XBPF_BW},
        {"P4: 10 wide takes 2 bytes a row; a first byte of 0x0A is data",
         Concat(Text("P4\n10 2\n"), {0x0A, 0xFF, 0x80, 0x40}),
         {{W, W, W, W, K, W, K, W, K, K}, {K, W, W, W, W, W, W, W, W, K}},
         XBPF_BW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, Concat(c.file, Bytes(26, ' ')), L"image.PNM")) << bmp.error;
        ASSERT_EQ(c.expect.size(), static_cast<size_t>(bmp.height));
        ASSERT_EQ(c.expect[0].size(), static_cast<size_t>(bmp.width));
        EXPECT_EQ(32, bmp.bitsPerPixel);
        EXPECT_EQ(c.format, bmp.pixelFormat);
        for (size_t y = 0; y < c.expect.size(); y++)
            for (size_t x = 0; x < c.expect[y].size(); x++)
                EXPECT_EQ(c.expect[y][x], Pixel(bmp, static_cast<int>(x), static_cast<int>(y)))
                    << x << "," << y;
    }
}

TEST(XLibPnm, RefusedFiles)
{
    const struct
    {
        const char* what;
        Bytes file;
        int error;
    } cases[] = {
        {"maxval 70000", Concat(Text("P5\n1 1\n70000\n"), Bytes(30, 0)), XBITMAP_ERR_BAD_HEADER},
        {"P7", Concat(Text("P7\n1 1\n255\n"), Bytes(30, 0)), XBITMAP_ERR_BAD_HEADER},
        {"no width", Concat(Text("P5\n0 1\n255\n"), Bytes(30, 0)), XBITMAP_ERR_BAD_HEADER},
        {"the header ends before the height", Text("P2\n# only a comment and a width\n12 "),
         XBITMAP_ERR_BAD_HEADER},
        {"P1 with a digit other than 0 and 1", Text("P1\n2 1\n02\n"), XBITMAP_ERR_READ},
        {"P3 with too few samples", Text("P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10\n"), XBITMAP_ERR_READ},
        {"P6 cut short", Concat(Text("P6\n4 4\n255\n"), Bytes(30, 7)), XBITMAP_ERR_READ},
        // A maxval of 0 read no byte per sample: 42 bytes made a 2 GB image.
        {"maxval 0", Concat(Text("P5\n23170 23170\n0\n"), Bytes(26, 0)), XBITMAP_ERR_BAD_HEADER},
        {"P3 maxval 0", Text("P3\n1 1\n0\n0 0 0\n"), XBITMAP_ERR_BAD_HEADER},
        // Far more samples than the data could hold: refused before the image is made.
        {"P6 claiming 20 x 20 with 30 bytes", Concat(Text("P6\n20 20\n255\n"), Bytes(30, 7)),
         XBITMAP_ERR_TRUNCATED},
        {"P4 claiming 8000 x 8000 with 40 bytes", Concat(Text("P4\n8000 8000\n"), Bytes(40, 7)),
         XBITMAP_ERR_TRUNCATED},
        {"P2 claiming 5000 x 5000", Concat(Text("P2\n5000 5000\n255\n"), Bytes(40, ' ')),
         XBITMAP_ERR_TRUNCATED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, c.file, L"bad.ppm"));
        EXPECT_EQ(c.error, bmp.error);
    }
}

TEST(XLibPnm, FilesShorterThanTheDetectionHeaderLoad)
{
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, Concat(Text("P5\n1 1\n255\n"), {7}), L"dot.pgm")) << bmp.error;
    EXPECT_EQ(Grey(7), Pixel(bmp, 0, 0));
}

TEST(XLibPnm, DamagedFilesFailCleanly)
{
    // Only the samples are damaged: a damaged size could ask for a huge bitmap.
    const Bytes p3 = Text("P3\n# c\n3 2\n1000\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n");
    const Bytes p4 = Concat(Text("P4\n13 3\n"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const Bytes p6 = Concat(Text("P6\n2 2\n65535\n"), Bytes(30, 0x7F));
    for (const Bytes* f : {&p3, &p4, &p6}) {
        const size_t header = f == &p3 ? 17 : f == &p4 ? 8 : 15;
        ForEachDamagedCopy(*f, header, 300, [](const Bytes& b) {
            LoadDamaged(Concat(b, Bytes(26, ' ')), L"x.ppm");
        });
    }
}
