// The camera-RAW decoder (image/codecs/XLibRaw) over the stand-in library of
// dlls/libraw/fake, whose behaviour each test file dictates, and over no library at all;
// the real "libraw32.dll" is tested with DNG content in XLibDng_test.cpp.
#include "image/codecs/XLibRaw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/RawTestSupport.h"

using namespace rawtest;
using imagetest::LoadBytes;
using imagetest::Pixel;

namespace {

// A stand-in library of the test build (fake_libraw32.dll or
// fake_libraw32_noexport.dll), loaded by path and kept.
HMODULE FakeLibrary(const char* name)
{
    return LoadLibraryW(WinePath(std::string(PN_TEST_DLL_DIR "/") + name).c_str());
}

HMODULE FakeModule()
{
    static const HMODULE module = FakeLibrary("fake_libraw32.dll");
    return module;
}

// What the registry's raw entries make while a FakeDecoders scope lives.
HMODULE g_library = nullptr;

XBitmapDecoder* CreateOverLibrary()
{
    return new XLibRaw(g_library);
}

// Puts raw decoders over the given library (or none) in front of the registry for the
// ".NEF" type while it lives.
class NefOver
{
public:
    explicit NefOver(HMODULE library) : m_front({CreateOverLibrary, nullptr, XBFT_NEF})
    {
        g_library = library;
    }
    ~NefOver() { g_library = nullptr; }

private:
    imagetest::FrontCodec m_front;
};

} // namespace

TEST(XLibRaw, RegisteredForTheEighteenRawTypes)
{
    const XBitmapCodecRegistry& r = XBitmapCodecRegistry::Instance();
    int raw = 0;
    XBitmapFileType expected = XBFT_CR2;
    for (size_t i = 0; i < r.entries.GetCount(); i++) {
        if (r.entries[i].createDecoder != CreateRawDecoder)
            continue;
        EXPECT_EQ(expected, r.entries[i].fileType);
        expected = static_cast<XBitmapFileType>(expected + 1);
        raw++;
    }
    EXPECT_EQ(18, raw);
}

// Pixels half as tall as wide: twice the library's height is reported, and every
// developed row is shown twice.
TEST(XLibRaw, HalfHeightPixelsShowEachRowTwice)
{
    ASSERT_NE(nullptr, FakeModule());
    NefOver over(FakeModule());
    FakeRawSpec spec;
    spec.width = 12;
    spec.height = 5;
    spec.aspectPerMille = 500;
    XBitmapLoadContext ctx;
    ctx.path = L"half.nef";
    const Bytes file = MakeFakeRaw(spec);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    ctx.stream = &stream;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Load(&ctx)) << bmp.error;
    EXPECT_EQ(0.5, ctx.pixelAspect);
    ASSERT_EQ(12, bmp.width);
    ASSERT_EQ(10, bmp.height);
    for (int y = 0; y < bmp.height; y++)
        for (int x = 0; x < bmp.width; x++)
            ASSERT_EQ(FakePixel(x, y / 2), Pixel(bmp, x, y)) << x << "," << y;
    ctx.stream = nullptr;
}

// The library's size must still be the reported one when it writes, whatever its aspect
// (with aspects other than 0.5 and 1.0 nothing used to be checked, and a wider image
// was written past the target); failures of the library's steps fail the decode.
TEST(XLibRaw, ALibraryThatChangesOrFailsFailsTheDecode)
{
    ASSERT_NE(nullptr, FakeModule());
    NefOver over(FakeModule());
    struct Case
    {
        const char* name;
        int aspect, change, flags;
    };
    const Case cases[] = {
        {"wider at decode", 1000, 4, 0},
        {"narrower at decode", 1000, -4, 0},
        {"wider at decode, half-height pixels", 500, 4, 0},
        {"wider at decode, aspect 0.75", 750, 4, 0},
        {"unpack fails", 1000, 0, 1},
        {"development fails", 1000, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRawSpec spec;
        spec.aspectPerMille = c.aspect;
        spec.widthChangeAtUnpack = c.change;
        spec.flags = c.flags;
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, MakeFakeRaw(spec), L"changing.nef"));
        EXPECT_EQ(XBITMAP_ERR_FAILED, bmp.error);
    }
    // Only 3 bytes per pixel are written: 4 is refused with its code (the loader then
    // converts, since the decoder cannot write any depth).
    codectest::MemoryLoad load(MakeFakeRaw(FakeRawSpec()));
    XLibRaw dec(FakeModule());
    XBitmap bmp;
    EXPECT_EQ(0, codectest::DecodeWith(dec, load.ctx, bmp, 32));
    EXPECT_EQ(XBITMAP_ERR_PIXEL_SIZE, dec.GetError());
    XBitmap deep;
    ASSERT_EQ(1, LoadBytes(deep, MakeFakeRaw(FakeRawSpec()), L"deep.nef", 32));
    EXPECT_EQ(0xFF000000u | FakePixel(5, 3), Pixel(deep, 5, 3));
}

// With wantPreview the thumbnail is copied: the copy stays right after the decoder (and
// with it the library's block, which the stand-in overwrites when it goes) is gone; the
// loader decodes it instead of the raw data when it is large enough.
TEST(XLibRaw, TheThumbnailCopyOutlivesTheDecoder)
{
    ASSERT_NE(nullptr, FakeModule());
    NefOver over(FakeModule());
    codectest::JpegSpec jpeg;
    jpeg.width = 300;
    jpeg.height = 200;
    jpeg.quality = 100;
    jpeg.fill = [](int y, uint8_t* row) {
        for (int i = 0; i < 900; i++)
            row[i] = static_cast<uint8_t>((i * 37 + y * 91) ^ (i * y));
    };
    FakeRawSpec spec;
    spec.thumbnail = codectest::MakeJpeg(jpeg);
    ASSERT_GE(spec.thumbnail.size(), 65536u);
    const Bytes file = MakeFakeRaw(spec);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    {
        XBitmapLoadContext ctx;
        ctx.path = L"thumb.nef";
        ctx.stream = &stream;
        ctx.wantPreview = 1;
        XBitmap bmp;
        ASSERT_EQ(1, bmp.OpenDecoder(&ctx));
        ctx.CloseDecoder();
        ASSERT_EQ(static_cast<int>(spec.thumbnail.size()), ctx.preview.size);
        EXPECT_EQ(0, memcmp(spec.thumbnail.data(), ctx.preview.data, spec.thumbnail.size()));
        ctx.stream = nullptr;
    }
    XBitmapLoadContext ctx;
    ctx.path = L"thumb.nef";
    stream.Seek(0, XBITMAP_SEEK_BEGIN);
    ctx.stream = &stream;
    ctx.wantPreview = 1;
    ctx.useEmbeddedPreview = 1;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Load(&ctx));
    EXPECT_EQ(300, bmp.width);
    EXPECT_EQ(200, bmp.height);
    ctx.stream = nullptr;
}

// Without the library, or with a library that lacks the export, a raw file fails at the
// header with FAILED; a DNG, decoded by the program itself, is not affected.
TEST(XLibRaw, WithoutTheLibraryRawFilesFailAndDngsStay)
{
    const HMODULE noExport = FakeLibrary("fake_libraw32_noexport.dll");
    ASSERT_NE(nullptr, noExport);
    const Bytes dng = MakeDng(DngSpec());
    for (HMODULE library : {static_cast<HMODULE>(nullptr), noExport}) {
        SCOPED_TRACE(library ? "no export" : "no library");
        NefOver over(library);
        XBitmap nef;
        EXPECT_EQ(0, LoadBytes(nef, dng, L"camera.NEF"));
        EXPECT_EQ(XBITMAP_ERR_FAILED, nef.error);
        XBitmap asDng;
        EXPECT_EQ(1, LoadBytes(asDng, dng, L"camera.DNG"));
    }
}

// The real library's thumbnails: a JPEG comes as the file holds it, a bitmap thumbnail
// as a BMP file of its pixels.
TEST(XLibRaw, TheLibraryHandsOutJpegAndBitmapThumbnails)
{
    codectest::JpegSpec jpeg;
    jpeg.width = 48;
    jpeg.height = 32;
    jpeg.fill = [](int y, uint8_t* row) { memset(row, 40 + y, 48 * 3); };
    DngSpec withJpeg;
    withJpeg.previews = {codectest::MakeJpeg(jpeg)};
    DngSpec withBitmap;
    withBitmap.thumbnailWidth = 16;
    withBitmap.thumbnailHeight = 12;
    for (const DngSpec& spec : {withJpeg, withBitmap}) {
        SCOPED_TRACE(spec.thumbnailWidth ? "bitmap" : "jpeg");
        const Bytes file = MakeDng(spec);
        imagetest::KeepSeed(file, L"thumbnail.nef");
        codectest::MemoryLoad load(file);
        load.ctx.wantPreview = 1;
        XLibRaw dec;
        ASSERT_EQ(1, dec.ReadHeader(&load.ctx)) << dec.GetError();
        ASSERT_GT(load.ctx.preview.size, 0);
        const uint8_t* p = static_cast<const uint8_t*>(load.ctx.preview.data);
        if (!spec.thumbnailWidth) {
            ASSERT_EQ(withJpeg.previews[0].size(), static_cast<size_t>(load.ctx.preview.size));
            EXPECT_EQ(0, memcmp(withJpeg.previews[0].data(), p, load.ctx.preview.size));
            continue;
        }
        XBitmap thumb;
        ASSERT_EQ(1, thumb.LoadFromMemory(nullptr, p, load.ctx.preview.size));
        EXPECT_EQ(XBFT_BMP, thumb.fileType);
        ASSERT_EQ(16, thumb.width);
        ASSERT_EQ(12, thumb.height);
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(ThumbnailPixel(x, y), Pixel(thumb, x, y) & 0xFFFFFF) << x << "," << y;
    }
}
