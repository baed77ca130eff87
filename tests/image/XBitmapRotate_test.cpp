// The tiled rotation against the pixel formula, on sizes that do not fill whole tiles.
#include "image/XBitmapRotate.h"

#include <gtest/gtest.h>

#include "image/XBitmap.h"
#include "image/XExifReader.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

TEST(RotateBits, EveryKindMovesEveryPixelWhereTheFormulaSays)
{
    // (x, y) of a W x H source goes to the destination pixel given for its kind.
    struct Kind
    {
        int kind;
        bool quarter;
        void (*to)(int x, int y, int w, int h, int* dx, int* dy);
    };
    const Kind kinds[] = {
        {0, true, [](int x, int y, int, int h, int* dx, int* dy) { *dx = h - 1 - y, *dy = x; }},
        {1, true, [](int x, int y, int w, int, int* dx, int* dy) { *dx = y, *dy = w - 1 - x; }},
        {2, false,
         [](int x, int y, int w, int h, int* dx, int* dy) { *dx = w - 1 - x, *dy = h - 1 - y; }},
        {3, true, [](int x, int y, int, int, int* dx, int* dy) { *dx = y, *dy = x; }},
        {4, true,
         [](int x, int y, int w, int h, int* dx, int* dy) { *dx = h - 1 - y, *dy = w - 1 - x; }},
    };
    for (int bpp : {24, 32}) {
        for (const auto& size : {std::pair<int, int>{1, 1}, {131, 70}, {64, 129}}) {
            XBitmap src;
            CreateRandom(src, size.first, size.second, bpp, 7);
            for (const Kind& k : kinds) {
                SCOPED_TRACE(testing::Message() << "kind " << k.kind << ", " << bpp << " bits, "
                                                << size.first << " x " << size.second);
                XBitmap dst;
                ASSERT_EQ(1, dst.Create(k.quarter ? src.height : src.width,
                                        k.quarter ? src.width : src.height, bpp));
                RotateBits(dst, src, k.kind);
                int wrong = 0;
                for (int y = 0; y < src.height; y++)
                    for (int x = 0; x < src.width; x++) {
                        int dx, dy;
                        k.to(x, y, src.width, src.height, &dx, &dy);
                        wrong += memcmp(PixelAt(dst, dx, dy), PixelAt(src, x, y), bpp / 8) != 0;
                    }
                EXPECT_EQ(0, wrong);
            }
        }
    }
}

TEST(ApplyExifOrientation, EveryOrientationAndDepthMatchesAPixelByPixelReference)
{
    // The upright output pixel (X, Y) of each orientation comes from this source pixel
    // of a W x H image.
    struct Orientation
    {
        int value;
        bool quarter;
        void (*from)(int X, int Y, int w, int h, int* sx, int* sy);
    };
    const Orientation orientations[] = {
        {1, false, [](int X, int Y, int, int, int* sx, int* sy) { *sx = X, *sy = Y; }},
        {2, false, [](int X, int Y, int w, int, int* sx, int* sy) { *sx = w - 1 - X, *sy = Y; }},
        {3, false,
         [](int X, int Y, int w, int h, int* sx, int* sy) { *sx = w - 1 - X, *sy = h - 1 - Y; }},
        {4, false, [](int X, int Y, int, int h, int* sx, int* sy) { *sx = X, *sy = h - 1 - Y; }},
        {5, true, [](int X, int Y, int, int, int* sx, int* sy) { *sx = Y, *sy = X; }},
        {6, true, [](int X, int Y, int, int h, int* sx, int* sy) { *sx = Y, *sy = h - 1 - X; }},
        {7, true,
         [](int X, int Y, int w, int h, int* sx, int* sy) { *sx = w - 1 - Y, *sy = h - 1 - X; }},
        {8, true, [](int X, int Y, int w, int, int* sx, int* sy) { *sx = w - 1 - Y, *sy = X; }},
    };
    // One pixel, one row, one column, whole tiles, a tile and a bit, rows whose bytes
    // are not a multiple of 4 (24 bits), and a 24-bit bitmap whose last pixel ends a
    // page, so a read past it would fault.
    const std::pair<int, int> sizes[] = {{1, 1},   {1, 77},  {77, 1},   {64, 64},  {65, 63},
                                         {131, 70}, {5, 130}, {130, 5}, {1024, 4}, {7, 9}};
    for (int bpp : {24, 32}) {
        for (const auto& size : sizes) {
            XBitmap src;
            CreateRandom(src, size.first, size.second, bpp, 11);
            for (const Orientation& o : orientations) {
                SCOPED_TRACE(testing::Message() << "orientation " << o.value << ", " << bpp
                                                << " bits, " << size.first << " x "
                                                << size.second);
                XBitmap b;
                ASSERT_EQ(1, b.CopyFrom(src));
                XExifReader r;
                r.info.valid = 1;
                r.info.orientation = o.value;
                ASSERT_EQ(1, ApplyExifOrientation(&r, &b));
                ASSERT_EQ(o.quarter ? src.height : src.width, b.width);
                ASSERT_EQ(o.quarter ? src.width : src.height, b.height);
                ASSERT_EQ(bpp, b.bitsPerPixel);
                int wrong = 0;
                for (int Y = 0; Y < b.height; Y++)
                    for (int X = 0; X < b.width; X++) {
                        int sx, sy;
                        o.from(X, Y, src.width, src.height, &sx, &sy);
                        wrong += memcmp(PixelAt(b, X, Y), PixelAt(src, sx, sy), bpp / 8) != 0;
                    }
                EXPECT_EQ(0, wrong);
            }
        }
    }
}

TEST(ApplyExifOrientation, ATurnIntoAPooledBlockLeavesNoneOfItsFormerPixels)
{
    // The turned bitmap is made without clearing: a block the pool hands back holds its
    // former bitmap's bytes, and every one of them must be overwritten (row padding too).
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        const int w = 1001, h = 523; // above the pool's smallest block; odd rows at 24 bits
        const uint8_t* formerBits = nullptr;
        {
            XBitmap former;
            ASSERT_EQ(1, former.Create(h, w, bpp));
            memset(former.bits, 0xAB, static_cast<size_t>(former.stride) * former.height);
            formerBits = former.bits;
        } // its block goes to the pool
        XBitmap src, b;
        CreateRandom(src, w, h, bpp, 5);
        ASSERT_EQ(1, b.CopyFrom(src));
        XExifReader r;
        r.info.valid = 1;
        r.info.orientation = 6;
        ASSERT_EQ(1, ApplyExifOrientation(&r, &b));
        ASSERT_EQ(formerBits, b.bits) << "the turn took the pooled block";
        int wrong = 0;
        for (int Y = 0; Y < b.height; Y++) {
            for (int X = 0; X < b.width; X++)
                wrong += memcmp(PixelAt(b, X, Y), PixelAt(src, Y, h - 1 - X), bpp / 8) != 0;
            for (int i = b.width * (bpp / 8); i < b.stride; i++)
                wrong += PixelAt(b, 0, Y)[i] != 0;
        }
        EXPECT_EQ(0, wrong);
    }
}

TEST(TransposeBitmap, IsAMirrorAndAQuarterTurnInOnePass)
{
    for (bool transverse : {false, true}) {
        XBitmap a, b;
        CreateRandom(a, 90, 70, 32, 3);
        ASSERT_EQ(1, b.CopyFrom(a));
        a.reduced = 1;
        a.originalWidth = 900;
        a.originalHeight = 700;
        ASSERT_EQ(1, TransposeBitmap(&a, transverse));
        ASSERT_EQ(1, b.MirrorHorizontal());
        ASSERT_EQ(1, b.Rotate(transverse ? 0 : 1));
        EXPECT_TRUE(SamePixels(a, b));
        EXPECT_EQ(700, a.originalWidth);
        EXPECT_EQ(900, a.originalHeight);
    }
    XBitmap empty;
    EXPECT_EQ(0, TransposeBitmap(&empty, false));
    EXPECT_EQ(XBITMAP_ERR_BAD_ORIENTATION, empty.error);
    EXPECT_EQ(0, TransposeBitmap(nullptr, true));
}
