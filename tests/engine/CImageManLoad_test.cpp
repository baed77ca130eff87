// What a cache load makes of a file: the steps after decoding in their order (EXIF
// orientation, flattening of transparency, rotation of every frame, negative and the flips
// of the first frame), reduced decodes, the facts kept with an image, and the placeholder
// of a file that does not decode.
#include "engine/CImageMan.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/XColorManagement.h"
#include "tests/engine/ImageCacheTestSupport.h"
#include "tests/image/CodecFixtures.h"

using namespace cachetest;

namespace {

// One GIF image of the whole screen: its palette indices and its transparent index (-1
// none).
struct GifFrame
{
    Bytes indices;
    int transparent;
};

// A GIF file written through giflib.
Bytes MakeGif(int w, int h, const std::vector<uint32_t>& rgbMap, const std::vector<GifFrame>& frames)
{
    Bytes out;
    auto write = [](GifFileType* gif, const GifByteType* data, int n) {
        Bytes* b = static_cast<Bytes*>(gif->UserData);
        b->insert(b->end(), data, data + n);
        return n;
    };
    int err = 0;
    GifFileType* gif = EGifOpen(&out, write, &err);
    if (!gif)
        return out;
    std::vector<GifColorType> colours;
    for (uint32_t c : rgbMap)
        colours.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                           static_cast<GifByteType>(c)});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 10, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        Bytes rows = f.indices;
        for (int y = 0; y < h; y++)
            EGifPutLine(gif, rows.data() + y * w, w);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// A 40 x 20 RGBA PNG: columns 0-9 transparent blue, 10-19 red at alpha 128, 20-39 opaque
// green.
Bytes MakeTransparentPng()
{
    std::vector<Bytes> rows(20, Bytes(40 * 4));
    for (Bytes& row : rows) {
        for (int x = 0; x < 40; x++) {
            uint8_t* p = &row[x * 4];
            if (x < 10) {
                p[2] = 255;
                p[3] = 0;
            } else if (x < 20) {
                p[0] = 255;
                p[3] = 128;
            } else {
                p[1] = 255;
                p[3] = 255;
            }
        }
    }
    codectest::PngWriter png;
    png.Ihdr(40, 20, 8, 6);
    png.Idat(codectest::Deflate(rows));
    png.End();
    return png.bytes;
}

// A JPEG whose left half is red and right half blue, with optional APP markers.
Bytes MakeHalvesJpeg(int w, int h, std::vector<std::pair<int, Bytes>> markers = {})
{
    codectest::JpegSpec spec;
    spec.width = w;
    spec.height = h;
    spec.quality = 100;
    spec.markers = std::move(markers);
    spec.fill = [w](int, uint8_t* row) {
        for (int x = 0; x < w; x++) {
            row[x * 3] = x < w / 2 ? 255 : 0;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = x < w / 2 ? 0 : 255;
        }
    };
    return codectest::MakeJpeg(spec);
}

CImageRef LoadWith(RunningCache& c, const CImageLoadOptions& o, const std::wstring& path,
                   const Bytes& bytes)
{
    c->SetLoadOptions(o);
    return LoadBytes(c.cache, path, bytes);
}

const uint32_t kRedArgb = 0xFFFF0000, kBlueArgb = 0xFF0000FF;

} // namespace

TEST(CImageManLoad, FlatteningPutsTransparencyOnTheChosenBackground)
{
    RunningCache c;
    const Bytes png = MakeTransparentPng();
    const uint32_t grey = 0xFFC8C8C8, white = 0xFFFFFFFF;
    const struct
    {
        int option;
        uint32_t at5x5, at5x17; // inside the transparent columns, checker squares apart
        uint32_t semi;          // red at alpha 128 over the background at (15, 17)
    } cases[] = {
        {0, 0xFF000000, 0xFF000000, 0xFF800000}, // the PNG's colour key: black
        {1, white, white, 0xFFFF7F7F},
        {2, grey, white, 0xFFFF7F7F},            // 16-pixel squares: grey at the top left
        {3, 0x00000000, 0x00000000, 0x80800000}, // no background: alpha stays
    };
    for (const auto& k : cases) {
        CImageLoadOptions o;
        o.imageTransOption = k.option;
        o.gifTransOption = (k.option + 1) % 3; // not used for a PNG
        CImageRef image = LoadWith(c, o, L"t.png", png);
        ASSERT_TRUE(image) << k.option;
        ASSERT_EQ(1u, image->GetFrameCount());
        const XBitmap& f = *image->frames[0].bitmap;
        ASSERT_EQ(32, f.bitsPerPixel);
        EXPECT_EQ(k.at5x5, Pixel(f, 5, 5)) << k.option;
        EXPECT_EQ(k.at5x17, Pixel(f, 5, 17)) << k.option;
        EXPECT_TRUE(codectest::Near(k.semi, Pixel(f, 15, 17), 2))
            << k.option << " " << std::hex << Pixel(f, 15, 17);
        EXPECT_EQ(0xFF00FF00u, Pixel(f, 25, 5)) << "opaque pixels stay";
    }
}

TEST(CImageManLoad, GifsTakeTheGifOptionAndItsColourKey)
{
    RunningCache c;
    // One 4 x 2 frame: index 1 (transparent, mapped to blue) left, index 0 (red) right.
    const Bytes gif = MakeGif(4, 2, {0xFF0000, 0x0000FF}, {{{1, 1, 0, 0, 1, 1, 0, 0}, 1}});
    CImageLoadOptions o;
    o.gifTransOption = 0;
    o.imageTransOption = 1;
    CImageRef image = LoadWith(c, o, L"k.gif", gif);
    ASSERT_TRUE(image);
    const XBitmap& f = *image->frames[0].bitmap;
    EXPECT_EQ(kBlueArgb, Pixel(f, 0, 0)) << "the transparent entry's own colour";
    EXPECT_EQ(kRedArgb, Pixel(f, 3, 1));
    o.gifTransOption = 1;
    image = LoadWith(c, o, L"k.gif", gif);
    EXPECT_EQ(0xFFFFFFFFu, Pixel(*image->frames[0].bitmap, 0, 0));
}

TEST(CImageManLoad, A32BitJpegIsNotFlattened)
{
    RunningCache c;
    // A decoder standing in for JPEG that writes alpha 128: a flattened frame would be opaque.
    imagetest::FrontCodec front({CreateTestDecoder, nullptr, XBFT_JPEG});
    CImageLoadOptions o;
    o.imageTransOption = 1;
    CImageRef image = LoadWith(c, o, L"a.jpg", MakeTestImage(6, 4, 0x80112233, 0, false, "\xFF\xD8\xFF\xE0"));
    ASSERT_TRUE(image);
    const XBitmap& f = *image->frames[0].bitmap;
    EXPECT_EQ(XBFT_JPEG, f.fileType);
    EXPECT_EQ(32, f.bitsPerPixel);
    EXPECT_EQ(0x80112233u, Pixel(f, 3, 2));
}

TEST(CImageManLoad, AnimationsKeepAlphaNegativeTouchesFrameZeroRotationEveryFrame)
{
    RunningCache c;
    // Two 4 x 2 frames; the first has a transparent left half.
    const Bytes gif = MakeGif(4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                              {{{3, 3, 0, 0, 3, 3, 0, 0}, 3}, {{1, 1, 1, 1, 2, 2, 2, 2}, -1}});
    CImageLoadOptions o;
    o.negative = 1;
    CImageRef image = LoadWith(c, o, L"anim.gif", gif);
    ASSERT_TRUE(image);
    ASSERT_EQ(2u, image->GetFrameCount());
    const XBitmap& f0 = *image->frames[0].bitmap;
    const XBitmap& f1 = *image->frames[1].bitmap;
    EXPECT_EQ(32, f0.bitsPerPixel);
    EXPECT_EQ(32, f1.bitsPerPixel);
    EXPECT_EQ(0u, Pixel(f0, 0, 0) >> 24) << "not flattened: alpha kept";
    EXPECT_EQ(0xFF00FFFFu, Pixel(f0, 3, 0)) << "red inverted on the first frame";
    EXPECT_EQ(0xFF00FF00u, Pixel(f1, 0, 0)) << "the second frame is not inverted";

    o = CImageLoadOptions();
    o.rotation = 2; // a quarter turn clockwise, every frame
    image = LoadWith(c, o, L"anim.gif", gif);
    ASSERT_TRUE(image);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(2, image->frames[i].bitmap->width) << i;
        EXPECT_EQ(4, image->frames[i].bitmap->height) << i;
    }
    // Clockwise: the old bottom-left corner goes to the top left.
    EXPECT_EQ(0xFF0000FFu, Pixel(*image->frames[1].bitmap, 0, 0));
    EXPECT_EQ(0xFF00FF00u, Pixel(*image->frames[1].bitmap, 1, 0));
}

TEST(CImageManLoad, StepsRunInOrderExifOrientationRotationThenFirstFrameFlips)
{
    RunningCache c;
    // 32 x 16, red left, blue right, stored with EXIF orientation 6 (turn clockwise).
    const Bytes jpeg = MakeHalvesJpeg(32, 16, {{JPEG_APP0 + 1, codectest::MakeExif(6)}});
    const struct
    {
        const char* what;
        CImageLoadOptions options;
        int width, height;
        uint32_t topLeft, bottomRight;
    } cases[] = {
        // upright: the left half (red) becomes the top.
        {"orientation", [] { CImageLoadOptions o; o.exifRotation = 1; return o; }(), 16, 32,
         kRedArgb, kBlueArgb},
        {"no orientation", CImageLoadOptions(), 32, 16, kRedArgb, kBlueArgb},
        // turned back by a quarter turn to the left, then mirrored.
        {"orientation, rotation, mirror",
         [] { CImageLoadOptions o; o.exifRotation = 1; o.rotation = 1; o.mirror = 1; return o; }(),
         32, 16, kBlueArgb, kRedArgb},
        {"rotation 3 and flip", [] { CImageLoadOptions o; o.rotation = 3; o.flip = 1; return o; }(),
         32, 16, kBlueArgb, kRedArgb},
        {"negative", [] { CImageLoadOptions o; o.negative = 1; return o; }(), 32, 16, 0xFF00FFFF,
         0xFFFFFF00},
    };
    for (const auto& k : cases) {
        CImageRef image = LoadWith(c, k.options, L"o.jpg", jpeg);
        ASSERT_TRUE(image) << k.what;
        const XBitmap& f = *image->frames[0].bitmap;
        EXPECT_EQ(k.width, f.width) << k.what;
        EXPECT_EQ(k.height, f.height) << k.what;
        EXPECT_TRUE(codectest::Near(k.topLeft, Pixel(f, 1, 1), 8)) << k.what;
        EXPECT_TRUE(codectest::Near(k.bottomRight, Pixel(f, f.width - 2, f.height - 2), 8)) << k.what;
    }
}

TEST(CImageManLoad, TheBucketKeepsTheFileFacts)
{
    RunningCache c;
    imagetest::ScratchDir dir;
    const XBitmapBuffer srgb = GetBuiltInSrgbProfile();
    ASSERT_GT(srgb.size, 0);
    std::vector<std::pair<int, Bytes>> markers = {{JPEG_APP0 + 1, codectest::MakeExif(3)}};
    const Bytes profile(static_cast<const uint8_t*>(srgb.data),
                        static_cast<const uint8_t*>(srgb.data) + srgb.size);
    for (const Bytes& piece : codectest::IccPieces(profile, 1000))
        markers.push_back({JPEG_APP0 + 2, piece});
    Bytes jpeg = MakeHalvesJpeg(24, 12, markers);
    Bytes trailer(100, 'x');
    memcpy(trailer.data(), "RIFF", 4);
    jpeg.insert(jpeg.end(), trailer.begin(), trailer.end());
    const std::wstring file = dir.Write(L"facts.jpg", jpeg);
    const CStringW key = MakeCacheKey(c.cache, file.c_str(), L"");
    ASSERT_TRUE(c->LoadFromFile(file.c_str(), key, file.c_str(), INFINITE, nullptr, false));

    CBucketInfo info;
    ASSERT_TRUE(c->FindBucket(file.c_str(), key, &info));
    FILETIME created = {}, written = {};
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, &created, nullptr, &written);
    CloseHandle(h);
    EXPECT_EQ(static_cast<int>(jpeg.size()), info.fileSize);
    EXPECT_EQ(0, CompareFileTime(&written, &info.lastWriteTime));
    EXPECT_EQ(0, CompareFileTime(&created, &info.creationTime));
    EXPECT_EQ(24, info.width);
    EXPECT_EQ(12, info.height);
    EXPECT_EQ(24, info.fullWidth);
    EXPECT_EQ(24, info.imageWidth);
    EXPECT_EQ(XBFT_JPEG, info.fileType);
    EXPECT_EQ(1, info.exif.valid);
    EXPECT_EQ(3, info.exif.orientation);
    EXPECT_EQ(XBPF_YUV, info.pixelFormat) << "the file's format, not the cached depth";
    EXPECT_EQ(1, info.hasIccProfile);
    EXPECT_EQ(XICC_OTHER, info.iccProfileKind) << "the built-in profile is not the published one";
    ASSERT_EQ(100, info.trailerSize);
    EXPECT_EQ(0, memcmp(info.trailerData, trailer.data(), 100));

    CBucketInfo copy;
    copy.CopyFrom(info);
    EXPECT_NE(copy.trailerData, info.trailerData) << "a copy owns its trailer";
    EXPECT_EQ(0, memcmp(copy.trailerData, trailer.data(), 100));
    copy.Reset();
    EXPECT_EQ(nullptr, copy.trailerData);
    EXPECT_EQ(-1, copy.exif.flash);
}

TEST(CImageManLoad, AReducedDecodeServesOnlyWhileFullSizeIsNotRequired)
{
    RunningCache c;
    const Bytes jpeg = MakeHalvesJpeg(256, 128);
    const struct
    {
        int exifRotation;
        int width, height; // the largest factor of 1, 2, 4, 8 that still covers the request
    } cases[] = {
        {0, 32, 16}, // 64 x 16 asked: the height decides
        {1, 64, 32}, // the same asked with EXIF rotation on: 64 x 64
    };
    for (const auto& k : cases) {
        CImageLoadOptions o;
        o.exifRotation = k.exifRotation;
        c->useReducedSize = 1;
        c->reducedWidth = 64;
        c->reducedHeight = 16;
        CImageRef image = LoadWith(c, o, L"r.jpg", jpeg);
        c->useReducedSize = 0;
        ASSERT_TRUE(image);
        const XBitmap& f = *image->frames[0].bitmap;
        EXPECT_EQ(1, f.reduced) << k.exifRotation;
        EXPECT_EQ(k.width, f.width) << k.exifRotation;
        EXPECT_EQ(k.height, f.height) << k.exifRotation;

        const CStringW key = MakeCacheKey(c.cache, L"r.jpg", L"");
        o.requireFullSize = 1;
        c->SetLoadOptions(o);
        EXPECT_FALSE(c->FindBucket(L"r.jpg", key, nullptr)) << k.exifRotation;
        CBucketInfo info;
        ASSERT_TRUE(c->GetBucketInfo(L"r.jpg", key, &info)) << "the facts are still there";
        EXPECT_EQ(256, info.fullWidth);
        EXPECT_EQ(128, info.fullHeight);
        EXPECT_EQ(k.width, info.width);
        o.requireFullSize = 0;
        c->SetLoadOptions(o);
        EXPECT_TRUE(c->FindBucket(L"r.jpg", key, nullptr));
    }
    ASSERT_TRUE(LoadBytes(c.cache, L"full.jpg", jpeg));
    EXPECT_EQ(0, c->SendCommand(IMAGEMAN_CMD_DROP_REDUCED, nullptr, 0, INFINITE, nullptr));
    EXPECT_FALSE(c->GetBucketInfo(L"r.jpg", MakeCacheKey(c.cache, L"r.jpg", L""), nullptr));
    EXPECT_TRUE(Find(c.cache, L"full.jpg"));
    EXPECT_EQ(256 * 128 * 4, c->cachedBytes) << "only the full-size page is left";
}

TEST(CImageManLoad, AFileThatDoesNotDecodeBecomesThePlaceholder)
{
    RunningCache c;
    const std::wstring path = L"C:\\photos\\" + std::wstring(120, L'x') + L"\\broken.jpg";
    const Bytes garbage(300, 0x55);
    CImageRef image = LoadBytes(c.cache, path, garbage);
    ASSERT_TRUE(image);
    ASSERT_EQ(1u, image->GetFrameCount());
    const XBitmap& f = *image->frames[0].bitmap;
    ASSERT_EQ(IMAGEMAN_PLACEHOLDER_WIDTH, f.width);
    ASSERT_EQ(IMAGEMAN_PLACEHOLDER_HEIGHT, f.height);
    EXPECT_EQ(32, f.bitsPerPixel);
    auto dark = [&](int x, int y) {
        const uint32_t p = Pixel(f, x, y);
        return ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 3 * 128;
    };
    auto darkNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            if (y + dy >= 0 && y + dy < f.height && dark(x, y + dy))
                return true;
        return false;
    };
    for (int x : {8, 40, 160, 480, 600, 630}) {
        EXPECT_TRUE(darkNear(x, x * 3 / 4)) << "falling diagonal at x " << x;
        EXPECT_TRUE(darkNear(x, 479 - x * 3 / 4)) << "rising diagonal at x " << x;
    }
    EXPECT_EQ(0xFFFFFFFFu, Pixel(f, 320, 20)) << "white between the diagonals";
    EXPECT_EQ(0xFFFFFFFFu, Pixel(f, 20, 240));
    // The path on one line through the middle, inside the margins.
    int text = 0, outside = 0;
    for (int y = 220; y < 260; y++) {
        for (int x = 0; x < f.width; x++) {
            if (x > 290 && x < 350)
                continue; // where the diagonals cross
            if (dark(x, y))
                (x >= 10 && x < 630 ? text : outside)++;
        }
    }
    EXPECT_GT(text, 50);
    EXPECT_EQ(0, outside);
    for (int y : {100, 380})
        for (int x = 0; x < f.width; x++)
            if (dark(x, y) && std::abs(x - y * 4 / 3) > 2 && std::abs(x - (479 - y) * 4 / 3) > 2)
                ADD_FAILURE() << "stray pixel at " << x << ", " << y;
    CBucketInfo info;
    ASSERT_TRUE(c->GetBucketInfo(path.c_str(), MakeCacheKey(c.cache, path.c_str(), L""), &info));
    EXPECT_EQ(300, info.fileSize);
    EXPECT_EQ(IMAGEMAN_PLACEHOLDER_WIDTH, info.width);
}

TEST(CImageManLoad, MonitorProfileLeavesSrgbColoursWhenTheMonitorHasNoOtherProfile)
{
    RunningCache c;
    g_settings.bApplyMonitorICC = 1;
    CImageRef image = LoadBytes(
        c.cache, L"m.bmp", imagetest::MakeBmp24(8, 8, [](int, int) { return 0x336699u; }));
    ASSERT_TRUE(image);
    EXPECT_TRUE(codectest::Near(0xFF336699u, Pixel(*image->frames[0].bitmap, 4, 4), 3))
        << std::hex << Pixel(*image->frames[0].bitmap, 4, 4);
}
