// The TGA decoder over files built here, compared pixel by pixel.
#include "image/codecs/XLibTga.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

const int W = 4, H = 3;

// The reference image, 0xRRGGBB.
uint32_t Colour(int x, int y)
{
    return uint32_t(40 * x + 10) << 16 | uint32_t(60 * y + 20) << 8 | uint32_t(x * y * 20 + 5);
}

struct TgaSpec
{
    int idLength = 0;
    int mapType = 0;
    int imageType = 2;
    int mapFirst = 0;
    int mapLength = 0;
    int mapBits = 0;
    int width = W;
    int height = H;
    int depth = 24;
    int descriptor = 0;
    Bytes map;
    Bytes data;
};

Bytes MakeTga(const TgaSpec& s)
{
    Bytes b;
    Put8(b, s.idLength);
    Put8(b, s.mapType);
    Put8(b, s.imageType);
    Put16(b, s.mapFirst);
    Put16(b, s.mapLength);
    Put8(b, s.mapBits);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, s.width);
    Put16(b, s.height);
    Put8(b, s.depth);
    Put8(b, s.descriptor);
    for (int i = 0; i < s.idLength; i++)
        Put8(b, 'i');
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.data.begin(), s.data.end());
    if (b.size() < 26) // what detection reads
        b.resize(26, 0);
    return b;
}

void PutBgr(Bytes& b, uint32_t c)
{
    Put8(b, c);
    Put8(b, c >> 8);
    Put8(b, c >> 16);
}

// 5-5-5 value of a colour, and the colour it decodes to.
uint16_t To555(uint32_t c)
{
    return static_cast<uint16_t>(((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 |
                                 ((c >> 3) & 0x1F));
}
uint32_t From555(uint16_t v)
{
    return uint32_t((v >> 7) & 0xF8) << 16 | uint32_t((v >> 2) & 0xF8) << 8 | ((v & 0x1F) << 3);
}

// File rows in file order: bottom row first unless topDown.
template <typename F> Bytes Pixels(bool topDown, F put)
{
    Bytes b;
    for (int i = 0; i < H; i++) {
        const int y = topDown ? i : H - 1 - i;
        for (int x = 0; x < W; x++)
            put(b, x, y);
    }
    return b;
}

int Index(int x, int y)
{
    return y * W + x;
}

void ExpectImage(const XBitmap& bmp, uint32_t (*expect)(int x, int y))
{
    ASSERT_EQ(W, bmp.width);
    ASSERT_EQ(H, bmp.height);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            EXPECT_EQ(expect(x, y), Pixel(bmp, x, y) & 0xFFFFFF) << x << "," << y;
}

uint32_t Grey(int x, int y)
{
    return (Colour(x, y) & 0xFF) * 0x010101;
}

} // namespace

TEST(XLibTga, VariantsDecodeToTheSameImage)
{
    struct Case
    {
        const char* what;
        TgaSpec spec;
        uint32_t (*expect)(int, int);
        int bpp;
        uint32_t alpha = 0xFF; // of every pixel when bpp is 32
    };
    std::vector<Case> cases;
    auto colour = [](int x, int y) { return Colour(x, y); };
    {
        Case c{"24 bits bottom-up", {}, colour, 24};
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { PutBgr(b, Colour(x, y)); });
        c.spec.idLength = 5;
        cases.push_back(c);
    }
    {
        Case c{"24 bits top-down", {}, colour, 24};
        c.spec.descriptor = 0x20;
        c.spec.data = Pixels(true, [](Bytes& b, int x, int y) { PutBgr(b, Colour(x, y)); });
        cases.push_back(c);
    }
    {
        Case c{"32 bits with alpha 0 is opaque", {}, colour, 32};
        c.spec.depth = 32;
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) {
            PutBgr(b, Colour(x, y));
            Put8(b, 0);
        });
        cases.push_back(c);
    }
    {
        Case c{"16 bits", {}, [](int x, int y) { return From555(To555(Colour(x, y))); }, 24};
        c.spec.depth = 16;
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { Put16(b, To555(Colour(x, y))); });
        cases.push_back(c);
    }
    {
        Case c{"colour map of 24-bit entries", {}, colour, 24};
        c.spec.imageType = 1;
        c.spec.mapType = 1;
        c.spec.mapFirst = 5;
        c.spec.mapLength = W * H;
        c.spec.mapBits = 24;
        c.spec.depth = 8;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                PutBgr(c.spec.map, Colour(x, y));
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { Put8(b, 5 + Index(x, y)); });
        cases.push_back(c);
    }
    {
        Case c{"colour map of 16-bit entries is the same as 16-bit pixels",
               {},
               [](int x, int y) { return From555(To555(Colour(x, y))); },
               24};
        c.spec.imageType = 1;
        c.spec.mapType = 1;
        c.spec.mapLength = W * H;
        c.spec.mapBits = 16;
        c.spec.depth = 8;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                Put16(c.spec.map, To555(Colour(x, y)));
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { Put8(b, Index(x, y)); });
        cases.push_back(c);
    }
    // Maps of 32-bit entries (B, G, R, A) and of 15-bit ones (the 16-bit form) gave an
    // all-black picture.
    {
        Case c{"colour map of 32-bit entries", {}, colour, 24};
        c.spec.imageType = 1;
        c.spec.mapType = 1;
        c.spec.mapLength = W * H;
        c.spec.mapBits = 32;
        c.spec.depth = 8;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                PutBgr(c.spec.map, Colour(x, y));
                Put8(c.spec.map, 0x11);
            }
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { Put8(b, Index(x, y)); });
        cases.push_back(c);
    }
    {
        Case c{"colour map of 15-bit entries, run-length encoded",
               {},
               [](int x, int y) { return From555(To555(Colour(x, y))); },
               24};
        c.spec.imageType = 9;
        c.spec.mapType = 1;
        c.spec.mapFirst = 100;
        c.spec.mapLength = W * H;
        c.spec.mapBits = 15;
        c.spec.depth = 8;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                Put16(c.spec.map, To555(Colour(x, y)));
        c.spec.data = {static_cast<uint8_t>(W * H - 1)};
        const Bytes px = Pixels(false, [](Bytes& b, int x, int y) { Put8(b, 100 + Index(x, y)); });
        c.spec.data.insert(c.spec.data.end(), px.begin(), px.end());
        cases.push_back(c);
    }
    // 16-bit greyscale is a grey byte and an alpha byte: it decoded as 5-5-5 colour, and
    // then without its alpha.
    {
        Case c{"greyscale of 16 bits (grey, alpha)", {}, Grey, 32};
        c.spec.imageType = 3;
        c.spec.depth = 16;
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) {
            Put8(b, Colour(x, y));
            Put8(b, 0x80);
        });
        c.alpha = 0x80;
        cases.push_back(c);
    }
    {
        Case c{"run-length greyscale of 16 bits", {}, Grey, 32};
        c.spec.imageType = 11;
        c.spec.depth = 16;
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) {
            Put8(b, 0x80); // a run of one
            Put8(b, Colour(x, y));
            Put8(b, 0x40);
        });
        c.alpha = 0x40;
        cases.push_back(c);
    }
    {
        Case c{"a 32-bit colour map before true-colour pixels is read past", {}, colour, 24};
        c.spec.mapType = 1;
        c.spec.mapLength = 3;
        c.spec.mapBits = 32;
        c.spec.map = Bytes(12, 0xEE);
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { PutBgr(b, Colour(x, y)); });
        cases.push_back(c);
    }
    {
        Case c{"greyscale", {}, Grey, 24};
        c.spec.imageType = 3;
        c.spec.depth = 8;
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) { Put8(b, Colour(x, y)); });
        cases.push_back(c);
    }
    {
        // One literal packet of all twelve pixels: it crosses two row ends.
        Case c{"run-length literal across rows", {}, colour, 24};
        c.spec.imageType = 10;
        c.spec.data = {static_cast<uint8_t>(W * H - 1)};
        const Bytes px = Pixels(false, [](Bytes& b, int x, int y) { PutBgr(b, Colour(x, y)); });
        c.spec.data.insert(c.spec.data.end(), px.begin(), px.end());
        cases.push_back(c);
    }
    {
        Case c{"run-length greyscale, one packet per pixel", {}, Grey, 24};
        c.spec.imageType = 11;
        c.spec.depth = 8;
        c.spec.data = Pixels(false, [](Bytes& b, int x, int y) {
            Put8(b, 0x80); // a run of one
            Put8(b, Colour(x, y));
        });
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap bmp;
        ASSERT_EQ(1, LoadBytes(bmp, MakeTga(c.spec), L"image.TGA")) << bmp.error;
        EXPECT_EQ(c.bpp, bmp.bitsPerPixel);
        ExpectImage(bmp, c.expect);
        if (c.bpp == 32) {
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    EXPECT_EQ(c.alpha, Pixel(bmp, x, y) >> 24) << x << "," << y;
        }
    }
}

TEST(XLibTga, RunsCarryOverIntoTheNextRow)
{
    // 200 x 2, top-down: 190 literal pixels, a run of 128 (10 in row 0, 118 in row 1),
    // then 82 literal pixels.
    TgaSpec s;
    s.width = 200;
    s.height = 2;
    s.descriptor = 0x20;
    s.imageType = 10;
    auto lit = [](int i) { return uint32_t(i & 0xFF) | 0x800000; };
    Put8(s.data, 0x7F); // 128 literal
    for (int i = 0; i < 128; i++)
        PutBgr(s.data, lit(i));
    Put8(s.data, 61); // 62 literal
    for (int i = 128; i < 190; i++)
        PutBgr(s.data, lit(i));
    Put8(s.data, 0xFF); // a run of 128
    PutBgr(s.data, 0x00FF00);
    Put8(s.data, 81);
    for (int i = 0; i < 82; i++)
        PutBgr(s.data, 0x0000FF);
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, MakeTga(s), L"wide.tga")) << bmp.error;
    for (int x = 0; x < 200; x++) {
        const uint32_t row0 = x < 190 ? lit(x) : 0x00FF00;
        const uint32_t row1 = x < 118 ? 0x00FF00 : 0x0000FF;
        ASSERT_EQ(row0, Pixel(bmp, x, 0) & 0xFFFFFF) << x;
        ASSERT_EQ(row1, Pixel(bmp, x, 1) & 0xFFFFFF) << x;
    }
}

TEST(XLibTga, ShortAndBrokenFiles)
{
    // Uncompressed data that ends early still decodes.
    TgaSpec s;
    s.data = Pixels(false, [](Bytes& b, int x, int y) { PutBgr(b, Colour(x, y)); });
    s.data.resize(W * 3 + 5); // the bottom row and a bit
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, MakeTga(s), L"cut.tga"));
    EXPECT_EQ(Colour(2, 2), Pixel(bmp, 2, 2));

    // Run-length data that ends inside a packet fails.
    TgaSpec r;
    r.imageType = 10;
    r.data = {0x85, 1, 2, 3, 0x03, 1, 2, 3};
    XBitmap rle;
    EXPECT_EQ(0, LoadBytes(rle, MakeTga(r), L"cut.tga"));
    EXPECT_EQ(XBITMAP_ERR_READ, rle.error);

    struct Case
    {
        const char* what;
        void (*change)(TgaSpec&);
        int error;
    };
    const Case refused[] = {
        {"map of 257 entries", [](TgaSpec& t) { t.mapLength = 257; }, XBITMAP_ERR_BAD_HEADER},
        {"depth 12", [](TgaSpec& t) { t.depth = 12; }, XBITMAP_ERR_BAD_HEADER},
        {"no width", [](TgaSpec& t) { t.width = 0; }, XBITMAP_ERR_BAD_HEADER},
        {"first 200, length 100",
         [](TgaSpec& t) {
             t.mapType = 1;
             t.mapFirst = 200;
             t.mapLength = 100;
             t.mapBits = 24;
         },
         XBITMAP_ERR_BAD_HEADER},
        {"image type 5", [](TgaSpec& t) { t.imageType = 5; }, XBITMAP_ERR_NOT_SUPPORTED},
        // Far more pixels than the data could hold: refused before the image is made.
        {"65535 x 65535 with the data of 12 pixels",
         [](TgaSpec& t) { t.width = t.height = 65535; }, XBITMAP_ERR_TRUNCATED},
        {"run-length 65535 x 65535 with 36 bytes",
         [](TgaSpec& t) {
             t.imageType = 10;
             t.width = t.height = 65535;
         },
         XBITMAP_ERR_TRUNCATED},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        TgaSpec t;
        t.data = Bytes(W * H * 3, 0);
        c.change(t);
        const Bytes file = MakeTga(t);
        XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()),
                                   static_cast<int>(file.size()));
        XBitmapLoadContext ctx;
        ctx.stream = &stream;
        XLibTga dec;
        int ok = dec.ReadHeader(&ctx);
        if (ok) {
            XBitmap target;
            ASSERT_EQ(1, target.Create(ctx.width, ctx.height, 24));
            ok = dec.Decode(&ctx, target.bits, target.stride, target.padding, 3);
        }
        EXPECT_EQ(0, ok);
        EXPECT_EQ(c.error, dec.GetError());
    }
}

TEST(XLibTga, FilesShorterThanTheDetectionHeaderLoad)
{
    // 18 header bytes and one grey pixel: detection tests what there is.
    const Bytes file = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 200};
    XBitmap bmp;
    ASSERT_EQ(1, LoadBytes(bmp, file, L"dot.tga")) << bmp.error;
    EXPECT_EQ(0xC8C8C8u, Pixel(bmp, 0, 0));
}

TEST(XLibTga, DamagedFilesFailCleanly)
{
    TgaSpec rle;
    rle.imageType = 9;
    rle.mapType = 1;
    rle.mapLength = 4;
    rle.mapBits = 24;
    rle.map = Bytes(12, 0x40);
    rle.depth = 8;
    rle.data = {0x83, 1, 0x02, 2, 3, 0, 0x85, 3, 0x00, 1};
    TgaSpec raw16;
    raw16.depth = 16;
    raw16.imageType = 10;
    raw16.data = {0x8B, 0x34, 0x12};
    for (const TgaSpec& s : {rle, raw16}) {
        ForEachDamagedCopy(MakeTga(s), 18, 300, [](const Bytes& b) { LoadDamaged(b, L"x.tga"); });
    }
}
