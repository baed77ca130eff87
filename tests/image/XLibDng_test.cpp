// The DNG decoder (image/codecs/XLibDng) and, for the same files named as camera raw
// files, the real "libraw32.dll" through XLibRaw: DNGs from the writer of
// RawTestSupport.h, developed pixels against dcraw_emu with the same options.
#include "image/codecs/XLibDng.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/RawTestSupport.h"

using namespace rawtest;
using imagetest::LoadBytes;
using imagetest::Pixel;
using imagetest::ScratchDir;

namespace {

// Loads the file from disk as the viewer does.
int LoadFile(XBitmap& bmp, const std::wstring& path, int applyOrientation, int wantBpp = 0)
{
    XBitmapLoadContext ctx;
    ctx.applyOrientation = applyOrientation;
    ctx.wantBpp = wantBpp;
    return bmp.LoadFromFile(&ctx, path.c_str());
}

Bytes SmallJpeg(int w, int h, uint8_t shade)
{
    codectest::JpegSpec spec;
    spec.width = w;
    spec.height = h;
    spec.fill = [&](int, uint8_t* row) { memset(row, shade, static_cast<size_t>(w) * 3); };
    return codectest::MakeJpeg(spec);
}

} // namespace

// Each kind of raw data, a default crop and an orientation, developed by XLibDng (as
// .DNG) and by the library (the same bytes as .NEF), against dcraw_emu with the same
// options: the DNG decoder crops to the default crop and turns only when asked; the
// library shows the whole sensor area, always turned. A monochrome file carries the
// writer's three-value as-shot neutral: it is developed without white balance (dcraw_emu
// without "-w"); with it, LibRaw scaled the one channel by 1 / 0.55 and clipped it, which
// the brightness measure then hid unless pixels clipped: the small file matched and the
// large one came out brighter.
TEST(XLibDng, DevelopsAsDcrawEmuDoes)
{
    struct Case
    {
        const char* name;
        DngSpec spec;
        int applyOrientation;
    };
    std::vector<Case> cases;
    cases.push_back({"RGGB", DngSpec(), 1});
    DngSpec bggr;
    bggr.layout = RawLayout::Bggr;
    cases.push_back({"BGGR", bggr, 1});
    DngSpec linear;
    linear.layout = RawLayout::Linear;
    cases.push_back({"linear raw", linear, 1});
    for (int size : {48, 200}) {
        DngSpec mono;
        mono.layout = RawLayout::Mono;
        mono.width = size;
        mono.height = size * 3 / 4;
        mono.sample = [](int x, int y, int) { return uint32_t(100 + 10 * (x + y)); };
        cases.push_back({size == 48 ? "mono 48 x 36" : "mono 200 x 150", mono, 1});
    }
    DngSpec cropped;
    cropped.cropX = 4;
    cropped.cropY = 2;
    cropped.cropWidth = 30;
    cropped.cropHeight = 24;
    cases.push_back({"default crop", cropped, 1});
    DngSpec turned;
    turned.orientation = 6;
    cases.push_back({"orientation 6, applied", turned, 1});
    cases.push_back({"orientation 6, not applied", turned, 0});

    ScratchDir dir;
    const std::string crop = "-R " + std::to_string(DngRawProcessingOptions());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = MakeDng(c.spec);
        const std::wstring dng = dir.Write(L"case.DNG", file);
        XBitmap bmp;
        ASSERT_EQ(1, LoadFile(bmp, dng, c.applyOrientation)) << bmp.error;
        const bool balance = c.spec.layout != RawLayout::Mono;
        RgbImage ref;
        ASSERT_TRUE(DcrawEmu(dng, crop + (c.applyOrientation ? "" : " -t 0"), &ref, balance));
        EXPECT_EQ("", CompareWithRgb(bmp, ref, 1));
        // The scene is there: red grows to the right (in the stored image).
        if ((!c.applyOrientation || c.spec.orientation == 1) && !c.spec.sample) {
            EXPECT_GT(Pixel(bmp, bmp.width - 1, 0) >> 16 & 255, (Pixel(bmp, 0, 0) >> 16 & 255) + 40);
        }

        const std::wstring nef = dir.Write(L"case.NEF", file);
        XBitmap viaLibrary;
        ASSERT_EQ(1, LoadFile(viaLibrary, nef, 1)) << viaLibrary.error;
        RgbImage whole;
        ASSERT_TRUE(DcrawEmu(nef, "", &whole, balance));
        EXPECT_EQ("", CompareWithRgb(viaLibrary, whole, 1));
    }
}

// Orientation 6 (a quarter turn clockwise): with applyOrientation the size is swapped and
// the image stands upright; without it the stored image comes as it is.
TEST(XLibDng, OrientationTurnsTheImageOnlyWhenAsked)
{
    DngSpec spec;
    spec.orientation = 6;
    ScratchDir dir;
    const std::wstring path = dir.Write(L"turned.dng", MakeDng(spec));
    XBitmap stored, upright;
    ASSERT_EQ(1, LoadFile(stored, path, 0));
    ASSERT_EQ(1, LoadFile(upright, path, 1));
    ASSERT_EQ(spec.width, stored.width);
    ASSERT_EQ(spec.height, stored.height);
    ASSERT_EQ(spec.height, upright.width);
    ASSERT_EQ(spec.width, upright.height);
    for (int y = 0; y < upright.height; y++)
        for (int x = 0; x < upright.width; x++)
            ASSERT_EQ(Pixel(stored, y, stored.height - 1 - x), Pixel(upright, x, y))
                << x << "," << y;
}

// A default scale of 1 x 2 (pixels twice as tall as wide) gives twice the rows; the
// default crop's size is the reported size.
TEST(XLibDng, DefaultCropAndScaleMakeTheReportedSize)
{
    DngSpec spec;
    spec.cropX = 2;
    spec.cropY = 2;
    spec.cropWidth = 32;
    spec.cropHeight = 22;
    XBitmap cropped;
    ASSERT_EQ(1, LoadBytes(cropped, MakeDng(spec), L"crop.dng"));
    EXPECT_EQ(32, cropped.width);
    EXPECT_EQ(22, cropped.height);
    spec.scaleX = 1.0;
    spec.scaleY = 2.0;
    XBitmap tall;
    ASSERT_EQ(1, LoadBytes(tall, MakeDng(spec), L"tall.dng"));
    EXPECT_EQ(32, tall.width);
    EXPECT_EQ(44, tall.height);
}

// Previews: the walk visits IFD 0, then its SubIFDs in order; the last JPEG it meets is
// the preview. A preview whose bytes lie past the end of the file is not taken (and the
// raw data still decodes).
TEST(XLibDng, ThePreviewIsTheLastJpegOfTheWalk)
{
    const Bytes first = SmallJpeg(24, 16, 60), second = SmallJpeg(32, 24, 200);
    DngSpec spec;
    for (int previews = 1; previews <= 2; previews++) {
        SCOPED_TRACE(previews);
        spec.previews = {first, second};
        spec.previews.resize(previews);
        const Bytes file = MakeDng(spec);
        imagetest::KeepSeed(file, L"previews.dng");
        codectest::MemoryLoad load(file);
        load.ctx.wantPreview = 1;
        XLibDng dec;
        XBitmap bmp;
        ASSERT_EQ(1, codectest::DecodeWith(dec, load.ctx, bmp, 24));
        const Bytes& want = previews == 1 ? first : second;
        ASSERT_EQ(static_cast<int>(want.size()), load.ctx.preview.size);
        EXPECT_EQ(0, memcmp(want.data(), load.ctx.preview.data, want.size()));
    }

    // The second preview's strip said to lie past the end: the first one is taken.
    spec.previewPastTheEnd = 1;
    const Bytes file = MakeDng(spec);
    codectest::MemoryLoad load(file);
    load.ctx.wantPreview = 1;
    XLibDng dec;
    XBitmap bmp;
    ASSERT_EQ(1, codectest::DecodeWith(dec, load.ctx, bmp, 24));
    ASSERT_EQ(static_cast<int>(first.size()), load.ctx.preview.size);
}

// Decoding at 4 bytes per pixel gives the same colours with alpha 255 everywhere.
TEST(XLibDng, FourBytesPerPixelAreOpaque)
{
    const Bytes file = MakeDng(DngSpec());
    XBitmap rgb, rgba;
    ASSERT_EQ(1, LoadBytes(rgb, file, L"a.dng", 24));
    ASSERT_EQ(1, LoadBytes(rgba, file, L"a.dng", 32));
    ASSERT_EQ(32, rgba.bitsPerPixel);
    for (int y = 0; y < rgb.height; y++)
        for (int x = 0; x < rgb.width; x++)
            ASSERT_EQ(Pixel(rgb, x, y) | 0xFF000000u, Pixel(rgba, x, y)) << x << "," << y;
}

// Files that are not DNGs fail the header with BAD_HEADER: raw samples in a TIFF without
// a DNG version, and an ordinary RGB TIFF, both named ".DNG".
TEST(XLibDng, FilesThatAreNotDngsAreRefused)
{
    DngSpec plain;
    plain.dngVersion = false;
    TiffFile rgb;
    const uint32_t at = rgb.Add(Bytes(32 * 32 * 3, 90));
    TiffIfd ifd;
    ifd.entries = {Longs(256, {32}),     Longs(257, {32}), Shorts(258, {8, 8, 8}),
                   Shorts(259, {1}),     Shorts(262, {2}), Longs(273, {at}),
                   Shorts(277, {3}),     Longs(278, {32}), Longs(279, {32 * 32 * 3})};
    const Bytes tiff = rgb.Finish({ifd});
    for (const Bytes& file : {MakeDng(plain), tiff}) {
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, file, L"camera.DNG"));
        EXPECT_EQ(XBITMAP_ERR_BAD_HEADER, bmp.error);
    }
    // Named ".tif", the RGB file is a TIFF.
    XBitmap asTiff;
    EXPECT_EQ(1, LoadBytes(asTiff, tiff, L"camera.tif"));
}

// Damaged and hostile files fail with a code, within bounded memory, and never crash:
// cut and changed copies, a strip past the end, sizes the data cannot hold.
TEST(XLibDng, HostileFilesFailWithACode)
{
    DngSpec small;
    small.width = 24;
    small.height = 22;
    const Bytes base = MakeDng(small);
    // The writer puts the samples first: the damage goes into the IFD and its values.
    // Every copy goes through the DNG decoder, every other one through the library too
    // (each load develops: a few dozen milliseconds under wine).
    const size_t ifdStart = 8 + small.width * small.height * 2;
    int copy = 0;
    imagetest::ForEachDamagedCopy(base, ifdStart, 200, [&copy](const Bytes& b) {
        imagetest::LoadDamaged(b, L"damaged.dng");
        if (copy++ % 2)
            imagetest::LoadDamaged(b, L"damaged.nef");
    });

    struct Case
    {
        const char* name;
        uint32_t width, height, strip;
        int error;
    };
    const Case cases[] = {
        {"65535 x 65535", 65535, 65535, 0, XBITMAP_ERR_BAD_HEADER},
        {"60000 x 60000", 60000, 60000, 0, XBITMAP_ERR_TRUNCATED},
        {"strip past the end", 0, 0, 0x7FFFFF00, XBITMAP_ERR_FAILED},
    };
    const uint64_t before = imagetest::PeakMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DngSpec spec = small;
        spec.declaredWidth = c.width;
        spec.declaredHeight = c.height;
        spec.stripOffset = c.strip;
        const Bytes file = MakeDng(spec);
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, file, L"hostile.dng"));
        EXPECT_EQ(c.error, bmp.error);
        XBitmap viaLibrary;
        EXPECT_EQ(0, LoadBytes(viaLibrary, file, L"hostile.nef"));
        EXPECT_EQ(XBITMAP_ERR_FAILED, viaLibrary.error);
    }
    EXPECT_LT(imagetest::PeakMemory() - before, 64u << 20);
}

// A colour filter pattern of 36 entries after a repeat that is not 6 x 6 once made
// LibRaw write past the pattern over its own object while it read the header, until a
// call through its overwritten stream ended the process. Both decoders now finish, with
// either repeat: a success has the file's size, a failure a code.
TEST(XLibDng, AnXTransPatternIsReadWithinThePattern)
{
    for (const int repeat : {2, 6}) {
        SCOPED_TRACE(std::to_string(repeat));
        DngSpec spec;
        spec.layout = RawLayout::XTrans;
        spec.patternRepeat = repeat;
        const Bytes file = MakeDng(spec);
        for (const wchar_t* name : {L"xtrans.dng", L"xtrans.nef"}) {
            SCOPED_TRACE(name);
            XBitmap bmp;
            if (LoadBytes(bmp, file, name)) {
                EXPECT_EQ(spec.width, bmp.width);
                EXPECT_EQ(spec.height, bmp.height);
            } else {
                EXPECT_NE(0, bmp.error);
            }
        }
    }
}

// Two threads decode at once, each with its own objects, through both decoders: every
// result is the one a lone load gives.
TEST(XLibDng, TwoThreadsAtOnce)
{
    const Bytes file = MakeDng(DngSpec());
    XBitmap dngAlone, nefAlone;
    ASSERT_EQ(1, LoadBytes(dngAlone, file, L"a.dng"));
    ASSERT_EQ(1, LoadBytes(nefAlone, file, L"a.nef"));
    std::atomic<int> bad(0);
    auto work = [&] {
        for (int i = 0; i < 20; i++) {
            XBitmap dng, nef;
            if (!LoadBytes(dng, file, L"a.dng") || !imagetest::SamePixels(dng, dngAlone))
                bad++;
            if (!LoadBytes(nef, file, L"a.nef") || !imagetest::SamePixels(nef, nefAlone))
                bad++;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(0, bad.load());
}
