// The bitmap-file codec over files built here: every header size, every depth, RLE8,
// RLE4 and bit fields, and the 24-bit writer.
#include "image/codecs/XLibBmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

struct BmpSpec
{
    int headerSize = 40;
    int width = 3;
    int height = 2; // negative: top row first
    int bitCount = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha (in the header when it has room)
    Bytes afterHeader;      // the 12 mask bytes of a 40-byte bit-field file (before the palette)
    Bytes pixels;           // the stored rows, as they lie in the file
};

Bytes MakeBmp(const BmpSpec& s)
{
    const bool core = s.headerSize == 12;
    const int paletteBytes = static_cast<int>(s.palette.size()) * (core ? 3 : 4);
    const uint32_t offset =
        14 + s.headerSize + paletteBytes + static_cast<int>(s.afterHeader.size());
    Bytes b;
    PutText(b, "BM");
    Put32(b, offset + static_cast<uint32_t>(s.pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    Bytes info;
    Put32(info, s.headerSize);
    if (core) {
        Put16(info, s.width);
        Put16(info, s.height);
        Put16(info, 1);
        Put16(info, s.bitCount);
    } else {
        Put32(info, s.width);
        Put32(info, static_cast<uint32_t>(s.height));
        Put16(info, 1);
        Put16(info, s.bitCount);
        Put32(info, s.compression);
        Put32(info, 0); // image size: worked out by the reader
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, s.colorsUsed);
        Put32(info, 0);
        for (uint32_t m : s.masks)
            Put32(info, m);
        info.resize(static_cast<size_t>(s.headerSize), 0);
    }
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), s.afterHeader.begin(), s.afterHeader.end());
    for (uint32_t c : s.palette) {
        Put8(b, c);
        Put8(b, c >> 8);
        Put8(b, c >> 16);
        if (!core)
            Put8(b, 0x77); // the fourth byte is not used
    }
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// Rows of 24-bit pixels, each padded to 4 bytes.
Bytes Rows24(const std::vector<std::vector<uint32_t>>& rows)
{
    Bytes b;
    for (const auto& row : rows) {
        for (uint32_t c : row) {
            Put8(b, c);
            Put8(b, c >> 8);
            Put8(b, c >> 16);
        }
        while (b.size() % 4)
            Put8(b, 0);
    }
    return b;
}

// The 3 x 2 test image, top row first, as 0xRRGGBB.
const uint32_t kImage[2][3] = {{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x010203}};

void ExpectImage(const XBitmap& bmp, uint32_t alpha = 0xFF)
{
    ASSERT_EQ(3, bmp.width);
    ASSERT_EQ(2, bmp.height);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(alpha << 24 | kImage[y][x], Pixel(bmp, x, y)) << x << "," << y;
}

// Grid of 0xAARRGGBB values, top row first.
void ExpectGrid(const XBitmap& bmp, const std::vector<std::vector<uint32_t>>& grid)
{
    ASSERT_EQ(grid.size(), static_cast<size_t>(bmp.height));
    for (size_t y = 0; y < grid.size(); y++) {
        ASSERT_EQ(grid[y].size(), static_cast<size_t>(bmp.width));
        for (size_t x = 0; x < grid[y].size(); x++)
            EXPECT_EQ(grid[y][x], Pixel(bmp, static_cast<int>(x), static_cast<int>(y)))
                << "pixel " << x << "," << y;
    }
}

int HeaderOf(const Bytes& file, XBitmapLoadContext& ctx, XLibBmp& dec)
{
    XBitmapMemoryStream* stream =
        new XBitmapMemoryStream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    ctx.stream = stream;
    const int r = dec.ReadHeader(&ctx);
    delete stream;
    ctx.stream = nullptr;
    return r;
}

} // namespace

TEST(XLibBmp, EveryHeaderSizeGivesTheSameImage)
{
    const Bytes bottomUp = Rows24(
        {{kImage[1][0], kImage[1][1], kImage[1][2]}, {kImage[0][0], kImage[0][1], kImage[0][2]}});
    for (int size : {12, 40, 52, 56, 64, 108, 124, 20}) {
        SCOPED_TRACE(size);
        BmpSpec s;
        s.headerSize = size;
        s.pixels = bottomUp;
        Bytes file = MakeBmp(s);
        if (size == 20) // read as a 40-byte header: 20 more bytes before the pixels
            file.insert(file.begin() + 14 + 20, 20, 0), file[10] += 20;
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, file)) << bmp.error;
        ExpectImage(bmp);
        EXPECT_EQ(32, bmp.bitsPerPixel);
        EXPECT_EQ(XBFT_BMP, bmp.fileType);
    }
}

TEST(XLibBmp, TopDownAndBottomUpAgree)
{
    BmpSpec s;
    s.height = -2;
    s.pixels = Rows24(
        {{kImage[0][0], kImage[0][1], kImage[0][2]}, {kImage[1][0], kImage[1][1], kImage[1][2]}});
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, MakeBmp(s)));
    ExpectImage(bmp);
    // Asked for 24 bits, the 32-bit decoder output is converted.
    XBitmap narrow;
    ASSERT_EQ(1, LoadBytes(narrow, MakeBmp(s), nullptr, 24));
    EXPECT_EQ(24, narrow.bitsPerPixel);
    ExpectImage(narrow, 0);
}

TEST(XLibBmp, EveryDepth)
{
    const uint32_t R = 0xFFFF0000, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;
    struct Case
    {
        const char* what;
        BmpSpec spec;
        std::vector<std::vector<uint32_t>> expect;
        XBitmapPixelFormat format;
    };
    std::vector<Case> cases;
    {
        Case c{"1 bit with a table", {}, {}, XBPF_UNKNOWN};
        c.spec.bitCount = 1;
        c.spec.width = 10;
        c.spec.palette = {0xFF0000, 0x0000FF};
        c.spec.pixels = {0xA0, 0x40, 0, 0, 0x00, 0x80, 0, 0}; // bottom row, then top row
        c.expect = {{R, R, R, R, R, R, R, R, B, R}, {B, R, B, R, R, R, R, R, R, B}};
        cases.push_back(c);
    }
    {
        Case c{"1 bit without a table is black and white", {}, {}, XBPF_UNKNOWN};
        c.spec.bitCount = 1;
        c.spec.width = 2;
        c.spec.height = 1;
        c.spec.colorsUsed = 1; // one entry: black and white are used
        c.spec.palette = {0x00FF00};
        c.spec.pixels = {0x40, 0, 0, 0};
        c.expect = {{K, W}};
        cases.push_back(c);
    }
    {
        Case c{"4 bits", {}, {}, XBPF_PAL4};
        c.spec.bitCount = 4;
        c.spec.width = 3;
        c.spec.height = 1;
        for (uint32_t i = 0; i < 16; i++)
            c.spec.palette.push_back(i * 0x010101);
        c.spec.pixels = {0x1F, 0x20, 0, 0};
        c.expect = {{0xFF010101, 0xFF0F0F0F, 0xFF020202}};
        cases.push_back(c);
    }
    {
        Case c{"8 bits, indices beyond the table unwritten", {}, {}, XBPF_PAL8};
        c.spec.bitCount = 8;
        c.spec.width = 3;
        c.spec.height = 1;
        c.spec.colorsUsed = 16;
        for (uint32_t i = 0; i < 16; i++)
            c.spec.palette.push_back(0x100000 * i + 7);
        c.spec.pixels = {15, 16, 255, 0};
        c.expect = {{0xFFF00007, 0, 0}};
        cases.push_back(c);
    }
    {
        Case c{"16 bits 5-5-5", {}, {}, XBPF_RGB16};
        c.spec.bitCount = 16;
        c.spec.width = 2;
        c.spec.height = 1;
        c.spec.pixels = {0x1F, 0x00, 0x00, 0xFC}; // blue; red (top bit ignored)
        c.expect = {{0xFF0000FF, 0xFFFF0000}};     // 5 bits scaled: 31 is 255
        cases.push_back(c);
    }
    {
        Case c{"32 bits: the fourth byte is not alpha", {}, {}, XBPF_RGB32};
        c.spec.bitCount = 32;
        c.spec.width = 2;
        c.spec.height = 1;
        c.spec.pixels = {1, 2, 3, 0, 4, 5, 6, 9};
        c.expect = {{0xFF030201, 0xFF060504}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, MakeBmp(c.spec))) << bmp.error;
        ExpectGrid(bmp, c.expect);
        EXPECT_EQ(c.format, bmp.pixelFormat);
    }
}

TEST(XLibBmp, BitFields)
{
    struct Case
    {
        const char* what;
        int headerSize, bitCount;
        uint32_t red, green, blue, alphaMask;
        Bytes pixel; // one pixel
        uint32_t expect;
    };
    const uint32_t B = 0xFF; // the blue mask of B, G, R files
    // A channel of n bits scaled to 8 as peers scale it: v * 255 / (2^n - 1), rounded.
    auto scale = [](uint32_t v, int bits) { return (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); };
    auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
    const Case cases[] = {
        {"5-6-5 masks after a 40-byte header", 40, 16, 0xF800, 0x07E0, 0x1F, 0, {0xE0, 0x07},
         argb(255, 0, 255, 0)},
        {"5-6-5 red", 40, 16, 0xF800, 0x07E0, 0x1F, 0, {0x00, 0xF8}, 0xFFFF0000},
        {"5-6-5 mid values", 40, 16, 0xF800, 0x07E0, 0x1F, 0, {0x21, 0x84}, // 16, 33, 1
         argb(255, scale(16, 5), scale(33, 6), scale(1, 5))},
        {"5-5-5", 56, 16, 0x7C00, 0x03E0, 0x1F, 0, {0x1F, 0x00}, 0xFF0000FF},
        {"4-4-4", 56, 16, 0x0F00, 0x00F0, 0x0F, 0, {0x21, 0x03}, 0xFF332211},
        {"2-3-1 with a 1-bit alpha", 56, 16, 0x30, 0x0E, 0x01, 0x40, {0x5B, 0x00}, // a1 r1 g5 b1
         argb(255, scale(1, 2), scale(5, 3), 255)},
        {"masks of a 52-byte header", 52, 16, 0xF800, 0x07E0, 0x1F, 0, {0x1F, 0x00}, 0xFF0000FF},
        {"B, G, R, A with an alpha mask", 56, 32, 0xFF0000, 0xFF00, B, 0xFF000000, {1, 2, 3, 0x40},
         0x40030201},
        {"B, G, R, A without an alpha mask", 40, 32, 0xFF0000, 0xFF00, B, 0, {1, 2, 3, 0x40},
         0xFF030201},
        {"A, B, G, R", 108, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, {0x40, 1, 2, 3}, 0x40030201},
        // The layout was picked from the red mask alone: these were read as B, G, R, A
        // and A, B, G, R.
        {"red at bits 16-23, the others swapped", 56, 32, 0xFF0000, 0xFF, 0xFF00, 0,
         {1, 2, 3, 0x40}, 0xFF030102},
        {"red at the top byte, alpha at 16-23", 108, 32, 0xFF000000, 0xFF, 0xFF00, 0xFF0000,
         {1, 2, 3, 4}, 0x03040102},
        {"R, G, B, A", 56, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {1, 2, 3, 0x40}, 0x40010203},
        {"R, G, B, A after a 40-byte header (no alpha)", 40, 32, 0xFF, 0xFF00, 0xFF0000, 0,
         {1, 2, 3, 0x40}, 0xFF010203},
        {"10-10-10-2", 56, 32, 0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000,
         {0x01, 0x00, 0xF8, 0xFF}, 0xFFFF8000},
        {"16 bits of 3-6-7 bits", 56, 16, 0x0007, 0x01F8, 0xFE00, 0, {0xFF, 0x01}, 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool withTable : {false, true}) {
            // A colour table (allowed beside bit fields) changes nothing: it lies after
            // the masks of a 40-byte header.
            BmpSpec s;
            s.headerSize = c.headerSize;
            s.width = 1;
            s.height = 1;
            s.bitCount = c.bitCount;
            s.compression = 3;
            if (withTable) {
                s.palette = {0x123456, 0x654321};
                s.colorsUsed = 2;
            }
            if (c.headerSize == 40) {
                Put32(s.afterHeader, c.red);
                Put32(s.afterHeader, c.green);
                Put32(s.afterHeader, c.blue);
            } else {
                s.masks[0] = c.red;
                s.masks[1] = c.green;
                s.masks[2] = c.blue;
                s.masks[3] = c.alphaMask;
            }
            s.pixels = c.pixel;
            s.pixels.resize(4, 0);
            XBitmap bmp;
            ASSERT_EQ(1, LoadBytes(bmp, MakeBmp(s))) << bmp.error;
            EXPECT_EQ(c.expect, Pixel(bmp, 0, 0)) << "table " << withTable;
        }
    }
    BmpSpec odd;
    odd.headerSize = 56;
    odd.width = 1;
    odd.height = 1;
    odd.bitCount = 16;
    odd.compression = 3;
    odd.masks[1] = 0x0FF0;
    odd.pixels = {0, 0, 0, 0};
    XBitmap bmp;
    EXPECT_EQ(0, LoadBytes(bmp, MakeBmp(odd)));
    EXPECT_EQ(XBITMAP_ERR_UNSUPPORTED_VARIANT, bmp.error);
    // 32 bits without colour masks: no image, and a code that says so.
    odd.bitCount = 32;
    odd.masks[1] = 0xFF00;
    XBitmap none;
    EXPECT_EQ(0, LoadBytes(none, MakeBmp(odd)));
    EXPECT_EQ(XBITMAP_ERR_UNSUPPORTED_VARIANT, none.error);
}

TEST(XLibBmp, Rle8)
{
    // 4 x 3 image, 4 colours; rows are stored bottom row first.
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.bitCount = 8;
    s.compression = 1;
    s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    s.colorsUsed = 4;
    s.pixels = {
        6, 1,                   // bottom row: a run of 6 stops at the right edge
        0, 0,                   // end of line
        0, 3, 2, 3, 2,          // absolute run of 3, one padding byte
        0,                      // (padding)
        0, 0,                   // end of line
        0, 2, 1, 0,             // delta: one pixel right
        0, 5, 3, 3, 3, 3, 3, 0, // absolute run across the right edge, padded
        0, 0,                   // end of line: now above the top row
        2, 1,                   // stores nothing
        0, 1,                   // end of bitmap
    };
    const uint32_t K = 0, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, MakeBmp(s))) << bmp.error;
    ExpectGrid(bmp, {{K, B, B, B}, {G, B, G, K}, {R, R, R, R}});

    // Data that ends between commands, or inside a run's value, is kept; inside an
    // absolute run it fails.
    BmpSpec cut = s;
    cut.pixels = {6, 1, 0};
    XBitmap a;
    ASSERT_EQ(1, LoadBytes(a, MakeBmp(cut)));
    EXPECT_EQ(R, Pixel(a, 3, 2));
    cut.pixels = {6, 1, 0, 5, 1, 2};
    XBitmap b;
    EXPECT_EQ(0, LoadBytes(b, MakeBmp(cut)));
    EXPECT_EQ(XBITMAP_ERR_READ, b.error);
}

TEST(XLibBmp, Rle4)
{
    BmpSpec s;
    s.width = 8;
    s.height = 2;
    s.bitCount = 4;
    s.compression = 2;
    s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    s.colorsUsed = 4;
    s.pixels = {
        3, 0x12,             // run: 1, 2, 1
        0, 2,    2,    0,    // delta (2, 0)
        0, 3,    0x31, 0x20, // absolute 3, 1, 2 (2 bytes, even: no padding)
        0, 0,                // end of line
        0, 2,    5,    0,    // delta (5, 0)
        5, 0x33,             // run from x = 5 stops at the edge
        0, 1,
    };
    const uint32_t K = 0, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, MakeBmp(s))) << bmp.error;
    ExpectGrid(bmp, {{K, K, K, K, K, B, B, B}, {R, G, R, K, K, B, R, G}});

    BmpSpec cut = s;
    cut.pixels = {3, 0x12, 0, 2, 2};
    XBitmap b;
    EXPECT_EQ(0, LoadBytes(b, MakeBmp(cut)));
    EXPECT_EQ(XBITMAP_ERR_READ, b.error);
}

TEST(XLibBmp, RefusedHeaders)
{
    struct Case
    {
        const char* what;
        void (*change)(BmpSpec&, Bytes&);
        int error;
    };
    const Case cases[] = {
        {"info header of 200 bytes", [](BmpSpec&, Bytes& f) { f[14] = 200; },
         XBITMAP_ERR_BAD_HEADER},
        {"cut inside the info header", [](BmpSpec&, Bytes& f) { f.resize(40); },
         XBITMAP_ERR_BAD_HEADER},
        {"no width", [](BmpSpec&, Bytes& f) { f[18] = 0; }, XBITMAP_ERR_BAD_HEADER},
        {"JPEG inside", [](BmpSpec&, Bytes& f) { f[30] = 4; }, XBITMAP_ERR_NOT_SUPPORTED},
        {"2 bits per pixel", [](BmpSpec&, Bytes& f) { f[28] = 2; }, XBITMAP_ERR_BAD_DEPTH},
        {"pixels cut short", [](BmpSpec&, Bytes& f) { f.resize(f.size() - 1); }, XBITMAP_ERR_READ},
        {"bit fields of 24 bits", [](BmpSpec&, Bytes& f) { f[30] = 3; }, XBITMAP_ERR_BAD_DEPTH},
        // Far more rows than the data could hold: refused before the image is made.
        {"30000 x 30000 with the data of 6 pixels",
         [](BmpSpec&, Bytes& f) {
             f[18] = f[22] = 0x30;
             f[19] = f[23] = 0x75;
         },
         XBITMAP_ERR_TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec s;
        s.pixels = Rows24({{1, 2, 3}, {4, 5, 6}});
        Bytes file = MakeBmp(s);
        c.change(s, file);
        file.resize(std::max<size_t>(file.size(), 26), 0);
        if (c.error == XBITMAP_ERR_READ)
            file.resize(54 + 23); // less than two rows (16 bytes each)
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, file));
        EXPECT_EQ(c.error, bmp.error);
    }
    // The decoder refuses 3 bytes per pixel: the load converts from 4.
    BmpSpec s;
    s.pixels = Rows24({{1, 2, 3}, {4, 5, 6}});
    const Bytes file = MakeBmp(s);
    XLibBmp dec;
    XBitmapLoadContext ctx;
    ASSERT_EQ(1, HeaderOf(file, ctx, dec));
    EXPECT_EQ(32, ctx.nativeBpp);
    EXPECT_EQ(0, ctx.anyDepth);
    uint8_t px[16];
    EXPECT_EQ(0, dec.Decode(&ctx, px, 12, 3, 3));
    EXPECT_EQ(XBITMAP_ERR_PIXEL_SIZE, dec.GetError());
}

TEST(XLibBmp, SaveWritesBottomUp24BitFiles)
{
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(3, 1, 24));
    bmp.SetPixel(0, 0, RGB(1, 2, 3));
    bmp.SetPixel(2, 0, RGB(7, 8, 9));
    std::unique_ptr<XBitmapEncoder> enc(CreateBmpEncoder());
    XBitmapMemoryStream out(nullptr, 0, true, true);
    const XBitmapSaveOptions opt = {0, 0, 4, XBFT_BMP};
    ASSERT_EQ(1, enc->Save(&bmp, &out, &opt));
    ASSERT_EQ(66, out.Tell()) << "54 + a 9-byte row padded to 12";
    const uint8_t* f = out.data;
    EXPECT_EQ('B', f[0]);
    EXPECT_EQ(66, f[2]);
    EXPECT_EQ(54, f[10]);
    EXPECT_EQ(40, f[14]);
    EXPECT_EQ(3, f[18]);
    EXPECT_EQ(1, f[22]);
    EXPECT_EQ(24, f[28]);
    EXPECT_EQ(12, f[34]);
    EXPECT_EQ(0, memcmp(f + 54, "\x03\x02\x01\x00\x00\x00\x09\x08\x07", 9));

    XBitmap tall;
    ASSERT_EQ(1, tall.Create(2, 3, 24));
    for (int y = 0; y < 3; y++)
        tall.SetPixel(0, y, RGB(y, 0, 0));
    XBitmapMemoryStream out2(nullptr, 0, true, true);
    ASSERT_EQ(1, enc->Save(&tall, &out2, &opt));
    EXPECT_EQ(2, out2.data[54 + 2]) << "the bottom row comes first";
    EXPECT_EQ(0, out2.data[54 + 16 + 2]);

    XBitmap deep;
    ASSERT_EQ(1, deep.Create(3, 1, 32));
    XLibBmp writer;
    EXPECT_EQ(0, writer.Save(&deep, &out, &opt));
    EXPECT_EQ(XBITMAP_ERR_BAD_DEPTH, writer.GetError());
    XBitmap none;
    EXPECT_EQ(0, writer.Save(&none, &out, &opt));
    EXPECT_EQ(0, writer.Save(&bmp, &out, nullptr));
}

TEST(XLibBmp, DamagedFilesFailCleanly)
{
    std::vector<BmpSpec> specs(4);
    specs[0].width = 4;
    specs[0].height = 3;
    specs[0].bitCount = 8;
    specs[0].compression = 1;
    specs[0].colorsUsed = 2;
    specs[0].palette = {0xFF0000, 0x00FF00};
    specs[0].pixels = {6, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 1, 0, 0, 5, 1, 1, 1, 1, 1, 0, 0, 1};
    specs[1] = specs[0];
    specs[1].bitCount = 4;
    specs[1].compression = 2;
    specs[1].pixels = {3, 0x12, 0, 2, 2, 0, 0, 5, 0x31, 0x20, 0x10, 0, 0, 0, 0, 1};
    specs[2].headerSize = 56;
    specs[2].bitCount = 16;
    specs[2].compression = 3;
    specs[2].masks[1] = 0x07E0;
    specs[2].pixels = Bytes(16, 0x5A);
    specs[3].headerSize = 12;
    specs[3].bitCount = 1;
    specs[3].palette = {0, 0xFFFFFF};
    specs[3].pixels = Bytes(8, 0xA5);
    for (const BmpSpec& s : specs) {
        const Bytes file = MakeBmp(s);
        ForEachDamagedCopy(file, 14 + static_cast<size_t>(s.headerSize), 300,
                           [](const Bytes& b) { LoadDamaged(b); });
    }
}
