#include "image/XBitmap.h"

#include "ipp/XIppParallel.h"
#include "tests/support/TestAlone.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// A bitmap whose pixel (x, y) is B = x, G = y, R = 100 + x + y, A = 200 (32 bits).
void Pattern(XBitmap& b, int w, int h, int bpp)
{
    ASSERT_EQ(1, b.Create(w, h, bpp));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            b.SetPixel(x, y, RGB(100 + x + y, y, x) | (200u << 24));
}

void SetProperties(XBitmap& b)
{
    b.reduced = 1;
    b.originalWidth = 400;
    b.originalHeight = 300;
    b.imageWidth = 401;
    b.imageHeight = 301;
    b.pixelFormat = XBPF_PAL8;
    b.fileType = XBFT_GIF;
    b.transparentColor = RGB(1, 2, 3);
    b.hasClipRect = 1;
    b.clipRect = {1, 2, 3, 4};
    b.name = L"frame";
}

void ExpectProperties(const XBitmap& b)
{
    EXPECT_EQ(1, b.reduced);
    EXPECT_EQ(400, b.originalWidth);
    EXPECT_EQ(300, b.originalHeight);
    EXPECT_EQ(401, b.imageWidth);
    EXPECT_EQ(301, b.imageHeight);
    EXPECT_EQ(XBPF_PAL8, b.pixelFormat);
    EXPECT_EQ(XBFT_GIF, b.fileType);
    EXPECT_EQ(RGB(1, 2, 3), b.transparentColor);
    EXPECT_EQ(1, b.hasClipRect);
    EXPECT_EQ(3, b.clipRect.right);
    EXPECT_STREQ(L"frame", b.name);
}

} // namespace

TEST(XBitmap, CreateComputesStrideAndPadding)
{
    const struct
    {
        int w, h, bpp, stride, padding;
    } cases[] = {
        {3, 1, 24, 12, 3}, {1, 1, 32, 4, 0},  {1, 1, 24, 4, 1},
        {4, 2, 24, 12, 0}, {5, 3, 32, 20, 0}, {7, 1, 24, 24, 3},
        // from 1 MiB on the pages are mapped ahead by the running workers: still all zeros
        {1000, 700, 32, 4000, 0}, {6001, 201, 24, 18004, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
        XBitmap b;
        ASSERT_EQ(1, b.Create(c.w, c.h, c.bpp));
        EXPECT_EQ(c.stride, b.stride);
        EXPECT_EQ(c.padding, b.padding);
        EXPECT_EQ(c.bpp / 8, b.bytesPerPixel);
        EXPECT_NE(nullptr, b.handle);
        ASSERT_NE(nullptr, b.bits);
        // a new bitmap is black (and transparent)
        const uint8_t* begin = b.bits;
        const uint8_t* end = begin + size_t(c.stride) * size_t(c.h);
        EXPECT_EQ(end, std::find_if(begin, end, [](uint8_t v) { return v != 0; }));
    }
}

// Pages are mapped ahead only on workers already running: the program's first page is made
// before its engine starts them, and starting them there (milliseconds a thread under wine)
// cost more than the faults. So in a process whose pool has not started, a new bitmap of a
// mapped-ahead size starts no thread. Run alone in a copy of this program, as other tests
// start the pool.
TEST(XBitmap, ANewBitmapStartsNoWorkerThread)
{
    if (!testalone::IsAloneCopy()) {
        EXPECT_EQ(0u, testalone::RunThisTestAlone());
        return;
    }
    ASSERT_EQ(0, xipp::GetRunningWorkers());
    const int before = testalone::CountThreads();
    XBitmap b;
    ASSERT_EQ(1, b.Create(1000, 700, 32));
    EXPECT_EQ(0, xipp::GetRunningWorkers());
    EXPECT_EQ(before, testalone::CountThreads());
}

TEST(XBitmap, CreateRefusesBadSizesAndDepths)
{
    XBitmap b;
    b.fileType = XBFT_PNG;
    // an empty size or a depth other than 24/32 changes nothing
    EXPECT_EQ(0, b.Create(0, 10, 24));
    EXPECT_EQ(0, b.Create(10, -1, 32));
    EXPECT_EQ(0, b.Create(10, 10, 16));
    EXPECT_EQ(XBFT_PNG, b.fileType);
    EXPECT_EQ(0, b.error);
    EXPECT_EQ(nullptr, b.handle);

    // sizes whose pixel block passes 2 GiB fail as out of memory, the bitmap left empty
    const struct
    {
        int w, h;
    } huge[] = {{100000, 100000}, {INT_MAX, 1}, {1, INT_MAX}, {30000, 30000}};
    for (const auto& c : huge) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        XBitmap big;
        big.fileType = XBFT_PNG;
        EXPECT_EQ(0, big.Create(c.w, c.h, 32));
        EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, big.error);
        EXPECT_EQ(nullptr, big.handle);
        EXPECT_EQ(nullptr, big.bits);
        EXPECT_EQ(0, big.width);
        EXPECT_EQ(XBFT_UNKNOWN, big.fileType);
    }
}

TEST(XBitmap, CreateKeepsPropertiesAndRecreateDestroys)
{
    XBitmap b;
    SetProperties(b);
    ASSERT_EQ(1, b.Create(4, 4, 24));
    ExpectProperties(b);
    // creating again replaces the pixels and keeps the properties
    ASSERT_EQ(1, b.Create(8, 2, 32));
    EXPECT_EQ(8, b.width);
    EXPECT_EQ(32, b.bitsPerPixel);
    ExpectProperties(b);

    ASSERT_EQ(1, b.Recreate(2, 2, 24));
    EXPECT_EQ(XBFT_UNKNOWN, b.fileType);
    EXPECT_TRUE(b.name.IsEmpty());

    b.Destroy();
    EXPECT_EQ(nullptr, b.handle);
    EXPECT_EQ(0, b.width);
    EXPECT_EQ(0, b.Fill(0));
}

TEST(XBitmap, DeviceContextIsSharedAndFreedByItsLastUser)
{
    XBitmap empty;
    EXPECT_EQ(nullptr, empty.GetDC());

    XBitmap b;
    ASSERT_EQ(1, b.Create(4, 4, 32));
    HDC a = b.GetDC();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b.GetDC());
    EXPECT_EQ(2, b.dcUseCount);
    b.ReleaseDC();
    EXPECT_EQ(a, b.memDC);
    b.ReleaseDC();
    EXPECT_EQ(nullptr, b.memDC);
    EXPECT_EQ(0, b.dcUseCount);
    b.ReleaseDC(); // never below 0
    EXPECT_EQ(0, b.dcUseCount);

    // GDI drawing through the DC reaches the pixels
    HDC dc = b.GetDC();
    RECT r = {1, 1, 2, 2};
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    ::FillRect(dc, &r, brush);
    DeleteObject(brush);
    GdiFlush();
    EXPECT_EQ(RGB(10, 20, 30), b.GetPixel(1, 1));
    b.FreeDC();
    EXPECT_EQ(nullptr, b.memDC);
}

TEST(XBitmap, CopyFromAndCopyConstructorAreDeep)
{
    XBitmap src;
    Pattern(src, 5, 4, 32);
    SetProperties(src);

    XBitmap dst;
    ASSERT_EQ(1, dst.Create(2, 2, 24));
    ASSERT_EQ(1, dst.CopyFrom(src));
    EXPECT_EQ(5, dst.width);
    EXPECT_EQ(32, dst.bitsPerPixel);
    EXPECT_NE(src.bits, dst.bits);
    EXPECT_EQ(0, memcmp(src.bits, dst.bits, src.stride * src.height));
    ExpectProperties(dst);
    EXPECT_EQ(1, dst.CopyFrom(dst));

    XBitmap copy(src);
    EXPECT_EQ(0, memcmp(src.bits, copy.bits, src.stride * src.height));
    ExpectProperties(copy);

    XBitmap fromEmpty{XBitmap()};
    EXPECT_EQ(nullptr, fromEmpty.handle);
}

TEST(XBitmap, CopyConstructorThrowsOneWhenTheCopyCannotBeMade)
{
    // a source whose size no bitmap can hold (its fields set by hand)
    uint8_t pixel[4] = {};
    XBitmap impossible;
    impossible.width = 0x7FFFFFFF;
    impossible.height = 2;
    impossible.bitsPerPixel = 32;
    impossible.bytesPerPixel = 4;
    impossible.bits = pixel;
    int thrown = 0;
    try {
        XBitmap copy(impossible);
    } catch (int value) {
        thrown = value;
    }
    EXPECT_EQ(1, thrown);
    XBitmap target;
    EXPECT_EQ(0, target.CopyFrom(impossible));
    EXPECT_EQ(XBITMAP_ERR_NO_MEMORY, target.error);
    impossible.Init();
}

TEST(XBitmap, SwapWithAndWithoutClipRect)
{
    for (bool withClip : {false, true}) {
        SCOPED_TRACE(withClip);
        XBitmap a, b;
        Pattern(a, 3, 3, 24);
        SetProperties(a);
        ASSERT_EQ(1, b.Create(7, 1, 32));
        b.hasClipRect = 0;
        b.clipRect = {9, 9, 9, 9};
        b.name = L"other";
        HBITMAP ha = a.handle, hb = b.handle;

        a.Swap(b, withClip);
        EXPECT_EQ(hb, a.handle);
        EXPECT_EQ(ha, b.handle);
        EXPECT_EQ(7, a.width);
        EXPECT_EQ(3, b.width);
        EXPECT_EQ(XBFT_GIF, b.fileType);
        EXPECT_EQ(400, b.originalWidth);
        EXPECT_STREQ(L"frame", b.name);
        EXPECT_STREQ(L"other", a.name);
        if (withClip) {
            EXPECT_EQ(1, b.hasClipRect);
            EXPECT_EQ(0, a.hasClipRect);
            EXPECT_EQ(9, a.clipRect.left);
        } else {
            EXPECT_EQ(1, a.hasClipRect);
            EXPECT_EQ(1, a.clipRect.left);
            EXPECT_EQ(0, b.hasClipRect);
            EXPECT_EQ(9, b.clipRect.left);
        }
    }
}

TEST(XBitmap, ConvertBpp)
{
    XBitmap b;
    Pattern(b, 5, 3, 24);
    SetProperties(b);
    ASSERT_EQ(1, b.ConvertBpp(32));
    EXPECT_EQ(32, b.bitsPerPixel);
    EXPECT_EQ(20, b.stride);
    ExpectProperties(b);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            ASSERT_EQ((255u << 24) | RGB(100 + x + y, y, x), b.GetPixelWithAlpha(x, y));

    // the same depth returns at once without touching the pixels
    b.bits[3] = 7;
    const HBITMAP same = b.handle;
    EXPECT_EQ(1, b.ConvertBpp(32));
    EXPECT_EQ(same, b.handle);
    EXPECT_EQ(7, b.bits[3]);

    ASSERT_EQ(1, b.ConvertBpp(24));
    EXPECT_EQ(24, b.bitsPerPixel);
    EXPECT_EQ(16, b.stride);
    EXPECT_EQ(RGB(104, 2, 2), b.GetPixel(2, 2));
    ExpectProperties(b);

    EXPECT_EQ(0, b.ConvertBpp(16));
    EXPECT_EQ(24, b.bitsPerPixel);
    XBitmap empty;
    EXPECT_EQ(0, empty.ConvertBpp(32));
}

TEST(XBitmap, FillsAndPixelAccess)
{
    XBitmap b;
    ASSERT_EQ(1, b.Create(5, 4, 32));
    ASSERT_EQ(1, b.Fill(0x80112233));
    EXPECT_EQ(0x80112233u, b.GetPixelWithAlpha(4, 3));
    EXPECT_EQ(0x11, b.bits[0]); // B is the COLORREF's third byte
    EXPECT_EQ(0x33, b.bits[2]);
    EXPECT_EQ(0x80, b.bits[3]);
    b.FillWithAlpha(0xFF445566, 0x10);
    EXPECT_EQ(0x10445566u, b.GetPixelWithAlpha(0, 0));

    // FillRect is clipped to the bitmap; nothing left gives 0
    RECT r = {-2, 2, 2, 10};
    EXPECT_EQ(1, b.FillRect(&r, 0x01ABCDEF));
    EXPECT_EQ(0x01ABCDEFu, b.GetPixelWithAlpha(1, 3));
    EXPECT_EQ(0x10445566u, b.GetPixelWithAlpha(2, 3));
    EXPECT_EQ(0x10445566u, b.GetPixelWithAlpha(1, 1));
    RECT outside = {5, 0, 9, 4};
    EXPECT_EQ(0, b.FillRect(&outside, 0));
    b.FillRectWithAlpha(&r, 0xFF000000, 0x22);
    EXPECT_EQ(0x22000000u, b.GetPixelWithAlpha(0, 2));

    // pixel access outside and on other depths
    EXPECT_EQ(0, b.SetPixel(5, 0, 0));
    EXPECT_EQ(0, b.SetPixel(0, -1, 0));
    EXPECT_EQ(0xFFFFFFFFu, b.GetPixel(-1, 0));
    EXPECT_EQ(0xFFFFFFFFu, b.GetPixel(5, 0));
    EXPECT_EQ(0xFFFFFFFFu, b.GetPixelWithAlpha(0, 4));
    XBitmap b24;
    ASSERT_EQ(1, b24.Create(2, 2, 24));
    EXPECT_EQ(1, b24.SetPixel(1, 1, 0xFF010203));
    EXPECT_EQ(RGB(3, 2, 1), b24.GetPixel(1, 1));
    EXPECT_EQ(1, b24.bits[b24.stride + 3]);
    EXPECT_EQ(0u, b24.GetPixelWithAlpha(1, 1));
    EXPECT_EQ(0u, b24.GetPixelWithAlpha(9, 9));
    // 24-bit fills write no alpha byte into the padding
    ASSERT_EQ(1, b24.Fill(RGB(9, 9, 9)));
    EXPECT_EQ(0, b24.bits[6]);
    EXPECT_EQ(0, b24.bits[7]);

    RECT clip;
    EXPECT_EQ(0, b.GetClipRect(&clip));
    b.hasClipRect = 1;
    b.clipRect = {1, 1, 3, 3};
    EXPECT_EQ(1, b.GetClipRect(&clip));
    EXPECT_EQ(3, clip.bottom);
}

TEST(XBitmap, FillCheckerPaintsEightPixelSquares)
{
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        XBitmap b;
        ASSERT_EQ(1, b.Create(20, 20, bpp));
        b.Fill(0xFF000000);
        b.FillChecker();
        const COLORREF grey = RGB(230, 230, 230), white = RGB(255, 255, 255);
        EXPECT_EQ(grey, b.GetPixel(0, 0));
        EXPECT_EQ(grey, b.GetPixel(15, 15));
        EXPECT_EQ(white, b.GetPixel(8, 0));
        EXPECT_EQ(white, b.GetPixel(0, 8));
        EXPECT_EQ(white, b.GetPixel(7, 8));
        EXPECT_EQ(grey, b.GetPixel(16, 16));
        EXPECT_EQ(grey, b.GetPixel(19, 19));
        if (bpp == 32) {
            EXPECT_EQ(0u, b.GetPixelWithAlpha(5, 5) >> 24);
        }
    }
    XBitmap empty;
    empty.FillChecker(); // nothing to paint, no crash
}

TEST(XBitmap, ClipCopyRects)
{
    XBitmap src;
    ASSERT_EQ(1, src.Create(20, 10, 24));
    const struct
    {
        const char* what;
        int srcX, srcY, dstX, dstY, w, h;
        int dstWidth, dstHeight;
        int result;
        int outSrcX, outSrcY, outDstX, outDstY, outW, outH;
    } cases[] = {
        {"dstX -5 w 10", 2, 0, -5, 0, 10, 5, 30, 30, 1, 7, 0, 0, 0, 5, 5},
        {"whole source clipped by destination", 0, 0, 0, 0, -1, -1, 15, 8, 1, 0, 0, 0, 0, 15, 8},
        {"whole source fits", 0, 0, 3, 4, -1, -1, 100, 100, 1, 0, 0, 3, 4, 20, 10},
        {"negative source origin", -3, -2, 1, 1, 10, 10, 100, 100, 1, 0, 0, 4, 3, 7, 8},
        {"source edge", 15, 8, 0, 0, 10, 10, 100, 100, 1, 15, 8, 0, 0, 5, 2},
        {"dstY -4 w,h -1", 0, 0, 0, -4, -1, -1, 30, 30, 1, 0, 4, 0, 0, 20, 6},
        {"beyond destination", 0, 0, 30, 0, 5, 5, 30, 30, 0},
        {"beyond source", 20, 0, 0, 0, 5, 5, 30, 30, 0},
        {"zero width", 0, 0, 0, 0, 0, 5, 30, 30, 0},
        {"far negative", 0, 0, INT_MIN, INT_MIN, 10, 10, 30, 30, 0},
        {"far positive", INT_MAX, 0, 0, 0, INT_MAX, 10, 30, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int sx = c.srcX, sy = c.srcY, dx = c.dstX, dy = c.dstY, w = c.w, h = c.h;
        EXPECT_EQ(c.result,
                  XBitmap::ClipCopyRects(sx, sy, dx, dy, w, h, src, c.dstWidth, c.dstHeight));
        if (c.result != 0) {
            EXPECT_EQ(c.outSrcX, sx);
            EXPECT_EQ(c.outSrcY, sy);
            EXPECT_EQ(c.outDstX, dx);
            EXPECT_EQ(c.outDstY, dy);
            EXPECT_EQ(c.outW, w);
            EXPECT_EQ(c.outH, h);
        }
    }
}

TEST(XBitmap, ClipToDestinationHonoursTheClipRectangle)
{
    XBitmap src, dst;
    ASSERT_EQ(1, src.Create(20, 20, 24));
    ASSERT_EQ(1, dst.Create(20, 20, 24));

    int dx = 0, dy = 0, sx = 0, sy = 0, w = -1, h = -1;
    EXPECT_EQ(1, XBitmap::ClipToDestination(dst, src, dx, dy, sx, sy, w, h));
    EXPECT_EQ(20, w);

    dst.hasClipRect = 1;
    dst.clipRect = {5, 6, 10, 16};
    dx = 0, dy = 0, sx = 2, sy = 1, w = 15, h = 15;
    EXPECT_EQ(1, XBitmap::ClipToDestination(dst, src, dx, dy, sx, sy, w, h));
    EXPECT_EQ(5, dx);
    EXPECT_EQ(6, dy);
    EXPECT_EQ(7, sx);
    EXPECT_EQ(7, sy);
    EXPECT_EQ(5, w);
    EXPECT_EQ(9, h);

    // inside the clip rectangle: unchanged
    dx = 6, dy = 7, sx = 0, sy = 0, w = 2, h = 2;
    EXPECT_EQ(1, XBitmap::ClipToDestination(dst, src, dx, dy, sx, sy, w, h));
    EXPECT_EQ(6, dx);
    EXPECT_EQ(2, w);

    // beside it: nothing
    dx = 12, dy = 0, sx = 0, sy = 0, w = 5, h = 5;
    EXPECT_EQ(0, XBitmap::ClipToDestination(dst, src, dx, dy, sx, sy, w, h));
}

TEST(XBitmap, ClipStretchRects)
{
    XBitmap src;
    ASSERT_EQ(1, src.Create(100, 100, 24));
    const struct
    {
        const char* what;
        int dstWidth, dstHeight;
        int dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH;
        int result;
        int oDstX, oDstY, oDstW, oDstH, oSrcX, oSrcY, oSrcW, oSrcH;
    } cases[] = {
        {"inside", 200, 200, 10, 20, 50, 50, 0, 0, -1, -1, 1, 10, 20, 50, 50, 0, 0, 100, 100},
        {"destination cut at both ends",
         50,
         50,
         -10,
         0,
         100,
         100,
         0,
         0,
         100,
         100,
         1,
         0,
         0,
         50,
         50,
         10,
         0,
         50,
         50},
        {"scale 2 cut on all sides",
         30,
         30,
         -10,
         -10,
         50,
         50,
         0,
         0,
         -1,
         -1,
         1,
         0,
         0,
         30,
         30,
         20,
         20,
         60,
         60},
        {"source before its start",
         200,
         200,
         0,
         0,
         50,
         50,
         -20,
         0,
         100,
         100,
         1,
         10,
         0,
         40,
         50,
         0,
         0,
         80,
         100},
        {"source past its end",
         200,
         200,
         0,
         0,
         100,
         100,
         50,
         50,
         100,
         100,
         1,
         0,
         0,
         50,
         50,
         50,
         50,
         50,
         50},
        {"enlarging 4x, cut",
         100,
         100,
         -40,
         0,
         400,
         400,
         0,
         0,
         100,
         100,
         1,
         0,
         0,
         100,
         100,
         10,
         0,
         25,
         25},
        {"zero destination width", 100, 100, 0, 0, 0, 10, 0, 0, -1, -1, 0},
        {"negative source height", 100, 100, 0, 0, 10, 10, 0, 0, 10, -5, 0},
        {"destination beside", 100, 100, 100, 0, 50, 50, 0, 0, -1, -1, 0},
        {"source beside", 100, 100, 0, 0, 50, 50, 100, 0, 10, 10, 0},
        {"far away", 100, 100, INT_MIN + 1, 0, INT_MAX, 10, 0, 0, -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int dx = c.dstX, dy = c.dstY, dw = c.dstW, dh = c.dstH;
        int sx = c.srcX, sy = c.srcY, sw = c.srcW, sh = c.srcH;
        EXPECT_EQ(c.result, XBitmap::ClipStretchRects(src, c.dstWidth, c.dstHeight, dx, dy, dw, dh,
                                                      sx, sy, sw, sh));
        if (c.result) {
            EXPECT_EQ(c.oDstX, dx);
            EXPECT_EQ(c.oDstY, dy);
            EXPECT_EQ(c.oDstW, dw);
            EXPECT_EQ(c.oDstH, dh);
            EXPECT_EQ(c.oSrcX, sx);
            EXPECT_EQ(c.oSrcY, sy);
            EXPECT_EQ(c.oSrcW, sw);
            EXPECT_EQ(c.oSrcH, sh);
        }
    }
}

TEST(XBitmap, EnsureBitmapSize)
{
    XBitmap b;
    ASSERT_EQ(1, b.Create(200, 200, 24));
    b.name = L"view";
    const HBITMAP before = b.handle;
    EXPECT_EQ(1, EnsureBitmapSize(100, 50, b));
    EXPECT_EQ(before, b.handle);
    EXPECT_STREQ(L"view", b.name);

    // growing in one direction keeps the other size and the depth
    EXPECT_EQ(1, EnsureBitmapSize(300, 10, b));
    EXPECT_EQ(300, b.width);
    EXPECT_EQ(200, b.height);
    EXPECT_EQ(24, b.bitsPerPixel);

    XBitmap empty;
    EXPECT_EQ(1, EnsureBitmapSize(10, 20, empty));
    EXPECT_EQ(32, empty.bitsPerPixel);
    EXPECT_EQ(10, empty.width);

    // a size that cannot be had is halved until it can
    XBitmap huge;
    EXPECT_EQ(1, EnsureBitmapSize(60000, 60000, huge));
    EXPECT_LT(huge.width, 60000);
    EXPECT_EQ(huge.width, huge.height);
    EXPECT_EQ(32, huge.bitsPerPixel);
    EXPECT_NE(nullptr, huge.bits);

    // nothing can be had: 0 and an empty bitmap
    XBitmap hopeless;
    ASSERT_EQ(1, hopeless.Create(4, 4, 24));
    EXPECT_EQ(0, EnsureBitmapSize(700000000, 1, hopeless));
    EXPECT_EQ(nullptr, hopeless.bits);
}

TEST(XBitmap, IsPortraitBitmap)
{
    const struct
    {
        int w, h;
        bool portrait;
    } cases[] = {{100, 100, true}, {101, 100, false}, {99, 100, true}, {1, 2, true}, {3, 2, false}};
    for (const auto& c : cases) {
        XBitmap b;
        ASSERT_EQ(1, b.Create(c.w, c.h, 24));
        EXPECT_EQ(c.portrait, IsPortraitBitmap(b)) << c.w << "x" << c.h;
    }
    XBitmap empty;
    EXPECT_FALSE(IsPortraitBitmap(empty));
}

TEST(XBitmap, DeleteBitmapFreesAHeapBitmap)
{
    XBitmap* b = new XBitmap;
    ASSERT_EQ(1, b->Create(3, 3, 32));
    b->GetDC();
    b->name = L"x";
    DeleteBitmap(b);
    DeleteBitmap(nullptr);

    CStringW s1 = L"one", s2 = L"two";
    SwapStrings(s1, s2);
    EXPECT_STREQ(L"two", s1);
    EXPECT_STREQ(L"one", s2);
}

TEST(XBitmap, CopyToClipboardRoundTrip)
{
    XBitmap b;
    Pattern(b, 5, 3, 24);
    ASSERT_EQ(1, b.CopyToClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(nullptr, data);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(data));
    ASSERT_NE(nullptr, p);
    ASSERT_GE(GlobalSize(data), SIZE_T(44 + b.stride * b.height));
    BITMAPINFOHEADER header;
    memcpy(&header, p, sizeof(header));
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(5, header.biWidth);
    EXPECT_EQ(3, header.biHeight); // bottom-up
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(DWORD(BI_RGB), header.biCompression);
    EXPECT_EQ(DWORD(b.stride * b.height), header.biSizeImage);
    // the first row on the clipboard is the bitmap's last
    const uint8_t* rows = p + 40;
    for (int y = 0; y < 3; y++)
        EXPECT_EQ(0, memcmp(rows + (2 - y) * b.stride, b.bits + y * b.stride, 15)) << y;
    GlobalUnlock(data);
    CloseClipboard();

    XBitmap empty;
    EXPECT_EQ(0, empty.CopyToClipboard());
}
