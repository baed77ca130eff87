// The BPG decoder and "libbpg32.dll": files around x265's streams of every format, colour
// space, range, depth and fourth plane (make-bpg-fixtures.sh), the rebuilt parameter sets
// against dec265's pictures of the same streams, the writer's round trips, animations
// and damaged files.
#include "image/codecs/XLibBpg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "dlls/bpg/XBpgDecoder.h"
#include "dlls/bpg/XBpgParameterSets.h"
#include "image/XAnimBitmap.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/BpgTestSupport.h"
#include "tests/image/FixtureFiles.h"
#include "tests/image/ReferenceImages.h"

using imagetest::Bytes;
using imagetest::PixelAt;

namespace {

// Saves through the registry (XBitmap::Save) into memory; empty on failure.
Bytes SaveBpg(const XBitmap& bmp, int quality, int* error = nullptr)
{
    XBitmapMemoryStream out(nullptr, 0, true, true);
    XBitmapSaveOptions o = {quality, 0, 0, XBFT_BPG};
    XBitmap& b = const_cast<XBitmap&>(bmp);
    const int r = b.Save(&out, &o);
    if (error)
        *error = b.error;
    if (!r)
        return Bytes();
    return Bytes(out.data, out.data + out.position); // size is the block's
}

// 0 up to top and down again, over and over.
int Triangle(int v, int top)
{
    v %= 2 * top;
    return v < top ? v : 2 * top - v;
}

// A photograph-like picture: gentle colour ramps of a fixed slope (whatever the size)
// with a little luma texture; alpha a ramp when 32-bit.
void Smooth(XBitmap& bmp, int w, int h, int bpp)
{
    ASSERT_EQ(1, bmp.Create(w, h, bpp));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint8_t* p = PixelAt(bmp, x, y);
            const int t = (x * 7 + y * 3) & 3;
            p[0] = static_cast<uint8_t>(60 + Triangle(x / 3, 120) + t);
            p[1] = static_cast<uint8_t>(200 - Triangle(2 * y, 100) + t);
            p[2] = static_cast<uint8_t>(90 + Triangle((x + y) / 4, 80) + t);
            if (bpp == 32)
                p[3] = static_cast<uint8_t>(255 * x / (w > 1 ? w - 1 : 1));
        }
    }
}

double Psnr(const XBitmap& a, const XBitmap& b, int channels)
{
    double sum = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            for (int c = 0; c < channels; c++) {
                const double d = PixelAt(a, x, y)[c] - PixelAt(b, x, y)[c];
                sum += d * d;
            }
    const double mse = sum / (double(a.width) * a.height * channels);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The header facts through XLibBpg::ReadHeader.
int ReadHeader(const Bytes& file, XBitmapLoadContext& ctx, int* error)
{
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    ctx.stream = &stream;
    XLibBpg dec;
    const int r = dec.ReadHeader(&ctx);
    *error = dec.error;
    ctx.stream = nullptr;
    return r;
}

// The animation of `frames` pictures, each a flat shade (frame f: luma 40 + 60 f), with
// the frame period num / den; `counts` the duration count SEI of each frame (0: none).
Bytes Animation(int frames, uint32_t num, uint32_t den, const int* counts)
{
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    const Bytes stream = bpgtest::Encode(enc, 32, 24, 1, 10, 0, 0, frames,
                                         [](int plane, int, int, int f) {
                                             return plane == 0 ? 40 + 60 * f : 128;
                                         });
    // A prefix SEI unit with the frame duration (payload 257) before each frame's first
    // slice.
    Bytes withSei;
    int frame = 0;
    for (size_t at = 0; at < stream.size();) {
        const int n = FindNalEnd(stream.data() + at, static_cast<int>(stream.size() - at));
        if (n < 0)
            return Bytes();
        const int sc = StartCodeLength(stream.data() + at, n);
        const uint8_t* unit = stream.data() + at + sc;
        if (NalType(unit) < 32 && (unit[2] & 0x80) && frame < frames) {
            if (counts && counts[frame]) {
                const uint8_t sei[] = {0, 0, 0, 1, 0x4E, 0x01, 0xFF, 0x02, 0x02,
                                       static_cast<uint8_t>(counts[frame] >> 8),
                                       static_cast<uint8_t>(counts[frame]), 0x80};
                withSei.insert(withSei.end(), sei, sei + sizeof(sei));
            }
            frame++;
        }
        withSei.insert(withSei.end(), stream.data() + at, stream.data() + at + n);
        at += static_cast<size_t>(n);
    }
    bpgtest::FileSpec s;
    s.width = 32;
    s.height = 24;
    s.animation = true;
    s.periodNum = num;
    s.periodDen = den;
    return bpgtest::MakeFile(s, withSei);
}

} // namespace

TEST(XLibBpg, FixtureFilesDecodeToTheirPixels)
{
    SKIP_WITHOUT_BPG_FIXTURES();
    int checked = 0;
    for (const bpgtest::Fixture& x : bpgtest::Fixtures()) {
        if (x.kind == "check")
            continue;
        SCOPED_TRACE(x.name);
        const Bytes file = bpgtest::FixtureFile(x);
        ASSERT_FALSE(file.empty()) << GetLastBpgDiagnostic();
        const Bytes rgba = bpgtest::ReadFixture(x.name + ".rgba");
        ASSERT_EQ(size_t(x.width) * x.height * 4, rgba.size());
        XBitmap bmp;
        ASSERT_EQ(1, imagetest::LoadBytes(bmp, file, L"x.bpg", 32)) << bmp.error;
        ASSERT_EQ(x.width, bmp.width);
        ASSERT_EQ(x.height, bmp.height);
        if (x.alphaMode == 2) {
            // premultiplied: colour where alpha shows, compared premultiplied
            EXPECT_EQ("", fixtures::CompareFrame(bmp, rgba.data(), x.tolerance));
        } else {
            // The chroma position files hold ramps, which interpolation reproduces
            // away from the edges (there it repeats the outer sample).
            const int edge = x.kind == "phase" ? 1 : 0;
            int bad = 0;
            for (int y = edge; y < x.height - edge && bad < 3; y++)
                for (int px = edge; px < x.width - edge && bad < 3; px++) {
                    const uint8_t* p = PixelAt(bmp, px, y);
                    const uint8_t* r = rgba.data() + (size_t(y) * x.width + px) * 4;
                    const int got[4] = {p[2], p[1], p[0], p[3]};
                    for (int c = 0; c < 4; c++)
                        if (std::abs(got[c] - r[c]) > x.tolerance && bad++ < 3)
                            ADD_FAILURE() << "pixel " << px << "," << y << " channel " << c
                                          << ": " << got[c] << " against " << int(r[c]);
                }
        }
        checked++;
    }
    EXPECT_EQ(13, checked);
}

TEST(XLibBpg, RebuiltParameterSetsDecodeAsTheEncodersOwn)
{
    // The same x265 streams decoded by dec265 with their own parameter sets and by the
    // library from a BPG file: every sample of the picture equal.
    SKIP_WITHOUT_BPG_FIXTURES();
    int checked = 0;
    for (const bpgtest::Fixture& x : bpgtest::Fixtures()) {
        if (x.kind != "check")
            continue;
        SCOPED_TRACE(x.name);
        const Bytes file = bpgtest::FixtureFile(x);
        ASSERT_FALSE(file.empty()) << GetLastBpgDiagnostic();
        const Bytes ref = bpgtest::ReadFixture(x.name + ".dec.yuv");
        ASSERT_FALSE(ref.empty());
        XBpgDecoder dec;
        ASSERT_EQ(kBpgDecodeOk, dec.Decode(file.data(), file.size()));
        ASSERT_EQ(kBpgDecodeOk, dec.Start(1));
        const int bytes = x.depth > 8 ? 2 : 1;
        const int sx = x.format == 1 || x.format == 2 ? 1 : 0;
        const int sy = x.format == 1 ? 1 : 0;
        const int planes = x.format == 0 ? 1 : 3;
        // dec265 writes the cropped picture, plane after plane.
        const size_t lumaSize = size_t(x.width) * x.height;
        const size_t chromaSize = size_t(x.width >> sx) * (x.height >> sy);
        ASSERT_EQ((lumaSize + (planes - 1) * chromaSize) * bytes, ref.size());
        size_t at = 0;
        for (int p = 0; p < planes; p++) {
            const int w = p ? x.width >> sx : x.width, h = p ? x.height >> sy : x.height;
            const BpgPlane plane = dec.GetPlane(p);
            ASSERT_NE(nullptr, plane.data);
            int bad = 0;
            for (int y = 0; y < h; y++) {
                if (memcmp(plane.data + size_t(y) * plane.stride, ref.data() + at,
                           size_t(w) * bytes) != 0)
                    bad++;
                at += size_t(w) * bytes;
            }
            EXPECT_EQ(0, bad) << "rows of plane " << p << " differ";
        }
        checked++;
    }
    EXPECT_EQ(5, checked);
}

TEST(XLibBpg, HeaderFacts)
{
    SKIP_WITHOUT_BPG_FIXTURES();
    struct Case
    {
        const char* name;
        XBitmapPixelFormat format;
        int bpp;
    };
    const Case cases[] = {
        {"rgb", XBPF_RGB24, 24},          {"wplane", XBPF_RGB24, 24},
        {"straight", XBPF_YUV, 32},       {"cs709", XBPF_YCBCR_BT709, 24},
        {"cs2020_10", XBPF_YCGCO_BT2020, 24}, {"ycgco", XBPF_YCGCO, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bpgtest::Fixture& x : bpgtest::Fixtures()) {
            if (x.name != c.name)
                continue;
            XBitmapLoadContext ctx;
            int error = 0;
            ASSERT_EQ(1, ReadHeader(bpgtest::FixtureFile(x), ctx, &error));
            EXPECT_EQ(x.width, ctx.width);
            EXPECT_EQ(x.height, ctx.height);
            EXPECT_EQ(c.bpp, ctx.nativeBpp);
            EXPECT_EQ(c.format, ctx.pixelFormat);
            EXPECT_EQ(1, ctx.anyDepth);
        }
    }
    // RGB with alpha: 32-bit RGB.
    bpgtest::FileSpec s;
    s.format = 3;
    s.colourSpace = 1;
    s.alpha1 = 1;
    s.width = s.height = 16;
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    const Bytes file = bpgtest::MakeFile(s, bpgtest::Encode(enc, 16, 16, 3, 20, 0, 0),
                                         bpgtest::Encode(enc, 16, 16, 0, 20, 0, 0));
    XBitmapLoadContext ctx;
    int error = 0;
    ASSERT_EQ(1, ReadHeader(file, ctx, &error));
    EXPECT_EQ(XBPF_RGB32, ctx.pixelFormat);
    EXPECT_EQ(32, ctx.nativeBpp);
}

TEST(XLibBpg, WriterRoundTrips)
{
    struct Case
    {
        int w, h, bpp, quality;
        double psnr;
    };
    const Case cases[] = {
        {1, 1, 24, 90, 40},     {17, 9, 24, 90, 40},   {17, 9, 32, 90, 40},
        {4097, 3, 24, 90, 40},  {200, 120, 32, 90, 40}, {64, 64, 24, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bpp));
        XBitmap src;
        Smooth(src, c.w, c.h, c.bpp);
        const Bytes file = SaveBpg(src, c.quality);
        ASSERT_FALSE(file.empty());
        XBitmap back;
        ASSERT_EQ(1, imagetest::LoadBytes(back, file, L"x.bpg", c.bpp)) << back.error;
        ASSERT_EQ(c.w, back.width);
        ASSERT_EQ(c.h, back.height);
        EXPECT_GT(Psnr(src, back, 3), c.psnr);
        if (c.bpp == 32) {
            // alpha is coded on its own, at the colour's quantiser
            EXPECT_GT(Psnr(src, back, 4), c.psnr);
            EXPECT_LE(std::abs(PixelAt(back, 0, 0)[3] - 0), 3);
            EXPECT_LE(std::abs(PixelAt(back, c.w - 1, 0)[3] - 255), 3);
        }
    }
}

TEST(XLibBpg, AnimationFramesAndDurations)
{
    // A period of 1/25 s; frame 2 lasts 3 periods by its SEI.
    const int counts[3] = {0, 3, 0};
    const Bytes file = Animation(3, 1, 25, counts);
    ASSERT_FALSE(file.empty()) << GetLastBpgDiagnostic();
    XAnimBitmap anim;
    ASSERT_EQ(1, fixtures::LoadAnim(anim, file, L"x.bpg")) << anim.error;
    ASSERT_EQ(3u, anim.GetFrameCount());
    const int delays[3] = {40, 120, 40};
    for (int f = 0; f < 3; f++) {
        SCOPED_TRACE(f);
        const XBitmap& frame = *anim.frames[f].bitmap;
        EXPECT_EQ(delays[f], anim.frames[f].delay);
        EXPECT_EQ(XBFT_BPG, frame.fileType);
        EXPECT_EQ(32, frame.width);
        EXPECT_EQ(24, frame.height);
        EXPECT_NEAR(40 + 60 * f, PixelAt(frame, 5, 5)[1], 3);
    }
    // A period of 0: each frame 100 ms.
    const Bytes zero = Animation(3, 0, 25, nullptr);
    XAnimBitmap still;
    ASSERT_EQ(1, fixtures::LoadAnim(still, zero, L"x.bpg"));
    ASSERT_EQ(3u, still.GetFrameCount());
    for (size_t f = 0; f < 3; f++)
        EXPECT_EQ(100, still.frames[f].delay);
    // The still-image path shows frame 1.
    XBitmap first;
    ASSERT_EQ(1, imagetest::LoadBytes(first, file, L"x.bpg"));
    EXPECT_NEAR(40, PixelAt(first, 5, 5)[1], 3);
    // The longest time a frame can ask for is kept as the longest delay, not wrapped.
    const int longest[1] = {0xFFFF};
    XAnimBitmap one;
    ASSERT_EQ(1, fixtures::LoadAnim(one, Animation(1, 0xFFFF, 1, longest), L"x.bpg"));
    ASSERT_EQ(1u, one.GetFrameCount());
    EXPECT_EQ(INT_MAX, one.frames[0].delay);
}

namespace {

// A library that reports a 3 x 2 picture of two frames lasting 1 / 0 seconds, and counts
// its open decoders.
class FakeLibrary : public IBpgLib
{
public:
    void Reserved() override {}
    int GetInfoFromBuf(BpgImageInfo* info, void*, const uint8_t*, int) override
    {
        memset(info, 0, sizeof(*info));
        info->width = 3;
        info->height = 2;
        info->colourSpace = 1;
        return 0;
    }
    BpgDecoderHandle OpenDecoder() override
    {
        open++;
        return this;
    }
    void CloseDecoder(BpgDecoderHandle) override { open--; }
    int Decode(BpgDecoderHandle, const uint8_t*, int) override { return decodes ? 0 : -1; }
    int Start(BpgDecoderHandle, int format) override
    {
        lastFormat = format;
        row = 0;
        return frames-- > 0 ? 0 : -1;
    }
    void GetLine(BpgDecoderHandle, uint8_t* out) override
    {
        memset(out, 10 + row++, static_cast<size_t>(3 * (lastFormat ? 4 : 3)));
    }
    void GetFrameDuration(BpgDecoderHandle, int* num, int* den) override
    {
        *num = 1;
        *den = 0;
    }
    IBpgHevcEncoder* GetHevcEncoder() override { return nullptr; }

    int open = 0;
    bool decodes = true;
    int frames = 2;
    int lastFormat = -1;
    int row = 0;
};

} // namespace

TEST(XLibBpg, DecodeFrameOverTheLibraryContract)
{
    FakeLibrary lib;
    XLibBpg dec(&lib);
    const Bytes file(16, 0);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), 16);
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    ASSERT_EQ(1, dec.ReadHeader(&ctx));
    EXPECT_EQ(XBPF_RGB24, ctx.pixelFormat);
    EXPECT_EQ(24, ctx.nativeBpp);
    // A pixel size other than 3 and 4; then a frame of 1 / 0 seconds: 0 seconds, every
    // row written, format 1 for 4 bytes.
    uint8_t rows[2][16] = {};
    double seconds = -1;
    EXPECT_EQ(0, dec.DecodeFrame(&lib, &ctx, rows[0], 16, &seconds, 2));
    EXPECT_EQ(XBITMAP_ERR_BAD_DEPTH, dec.error);
    EXPECT_EQ(0, seconds);
    seconds = -1;
    ASSERT_EQ(1, dec.DecodeFrame(&lib, &ctx, rows[0], 16, &seconds, 4));
    EXPECT_EQ(0, seconds);
    EXPECT_EQ(1, lib.lastFormat);
    EXPECT_EQ(10, rows[0][11]);
    EXPECT_EQ(11, rows[1][11]);
    EXPECT_EQ(0, rows[1][12]);
    // Decode takes the first frame and closes its decoder; a file the library refuses
    // fails with DECODE and leaves no decoder open.
    lib.frames = 2;
    EXPECT_EQ(1, dec.Decode(&ctx, rows[0], 16, 0, 3));
    EXPECT_EQ(0, lib.open);
    lib.decodes = false;
    EXPECT_EQ(0, dec.Decode(&ctx, rows[0], 16, 0, 3));
    EXPECT_EQ(XBITMAP_ERR_DECODE, dec.error);
    EXPECT_EQ(0, lib.open);
    ctx.stream = nullptr;
}

TEST(XLibBpg, WithoutTheLibraryEveryFileFails)
{
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    bpgtest::FileSpec s;
    s.width = s.height = 16;
    const Bytes file = bpgtest::MakeFile(s, bpgtest::Encode(enc, 16, 16, 1, 20, 0, 0));
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    XLibBpg dec(nullptr);
    EXPECT_EQ(0, dec.ReadHeader(&ctx));
    EXPECT_EQ(XBITMAP_ERR_FAILED, dec.error);
    ctx.stream = nullptr;
}

TEST(XLibBpg, BadFilesFailWithACode)
{
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    const Bytes colour = bpgtest::Encode(enc, 40, 24, 1, 20, 0, 0);
    const Bytes alpha = bpgtest::Encode(enc, 40, 24, 0, 20, 0, 0);
    bpgtest::FileSpec s;
    s.width = 40;
    s.height = 24;
    const Bytes good = bpgtest::MakeFile(s, colour);
    XBitmap ok;
    ASSERT_EQ(1, imagetest::LoadBytes(ok, good, L"x.bpg"));

    auto fails = [](const Bytes& file, const char* what) {
        XBitmap bmp;
        EXPECT_EQ(0, imagetest::LoadBytes(bmp, file, L"x.bpg")) << what;
        EXPECT_NE(0, bmp.error) << what;
    };
    // A six-byte ue7 width, sizes 0 and 2^32, a size far beyond the data.
    Bytes longUe7 = {0x42, 0x50, 0x47, 0xFB, 0x20, 0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00,
                     0x10, 0x00};
    longUe7.insert(longUe7.end(), good.begin() + 9, good.end());
    fails(longUe7, "six-byte ue7");
    bpgtest::FileSpec zero = s;
    zero.width = 0;
    fails(bpgtest::MakeFile(zero, colour), "width 0");
    zero = s;
    zero.height = 0;
    fails(bpgtest::MakeFile(zero, colour), "height 0");
    Bytes huge = {0x42, 0x50, 0x47, 0xFB, 0x20, 0x00, 0x90, 0x80, 0x80, 0x80, 0x00, 0x18, 0x00};
    huge.insert(huge.end(), good.begin() + 9, good.end());
    fails(huge, "width 2^32");
    bpgtest::FileSpec big = s;
    big.width = 30000;
    big.height = 20000;
    fails(bpgtest::MakeFile(big, colour), "600 megapixels over a small stream");
    // The alpha flag without alpha units, and alpha units without the flag.
    bpgtest::FileSpec flagged = s;
    flagged.alpha1 = 1;
    fails(bpgtest::MakeFile(flagged, colour), "alpha flag, no alpha stream");
    XBitmap withAlpha;
    const Bytes both = bpgtest::MakeFile(flagged, colour, alpha);
    ASSERT_EQ(1, imagetest::LoadBytes(withAlpha, both, L"x.bpg", 32));

    // A header size other than the stream's: a picture of the header's size or a
    // failure with a code, never a crash or rows left unwritten.
    for (uint32_t w : {8u, 24u, 41u, 64u, 200u}) {
        bpgtest::FileSpec other = s;
        other.width = w;
        XBitmap bmp;
        if (imagetest::LoadBytes(bmp, bpgtest::MakeFile(other, colour), L"x.bpg"))
            EXPECT_EQ(int(w), bmp.width);
        else
            EXPECT_NE(0, bmp.error);
    }
    // A header format other than the stream's: the picture does not fit it.
    bpgtest::FileSpec grey = s;
    grey.format = 3;
    fails(bpgtest::MakeFile(grey, colour), "4:4:4 header over 4:2:0");
    bpgtest::FileSpec deep = s;
    deep.bitDepth = 10;
    fails(bpgtest::MakeFile(deep, colour), "10-bit header over 8 bits");

    // Cut and changed copies, with and without alpha.
    imagetest::LoadDamagedCopies(good, L"x.bpg");
    imagetest::LoadDamagedCopies(both, L"x.bpg");
    const int counts[3] = {0, 0, 0};
    imagetest::LoadDamagedCopies(Animation(3, 1, 25, counts), L"x.bpg", 100);
}

TEST(XLibBpg, DamagedAnimationsKeepTheFramesBefore)
{
    const int counts[3] = {0, 0, 0};
    // A header size other than a 48 x 48 stream's (three rows of 16-pixel blocks, coded
    // in wavefronts): the first picture's slices do not fit it, and that picture is the
    // last decoded (each further one would cost the decoder a whole picture of the
    // header's size again). The still image shows it as decoded.
    for (const uint32_t side : {64u, 96u, 160u}) {
        SCOPED_TRACE(side);
        bpgtest::FileSpec spec;
        spec.width = spec.height = side;
        spec.animation = true;
        const Bytes other = bpgtest::MakeFile(
            spec, bpgtest::Encode(bpgtest::Encoder(), 48, 48, 1, 10, 0, 0, 3));
        XBpgDecoder dec;
        ASSERT_EQ(kBpgDecodeOk, dec.Decode(other.data(), other.size()));
        EXPECT_EQ(kBpgDecodeOk, dec.Start(0));
        EXPECT_EQ(kBpgDecodeNoFrame, dec.Start(0));
        XAnimBitmap shown;
        ASSERT_EQ(1, fixtures::LoadAnim(shown, other, L"x.bpg")) << shown.error;
        EXPECT_EQ(1u, shown.GetFrameCount());
        XBitmap still;
        EXPECT_EQ(1, imagetest::LoadBytes(still, other, L"x.bpg")) << still.error;
    }
    const Bytes file = Animation(3, 1, 25, counts);
    // Cut inside the last frame: the first frames stay.
    XAnimBitmap anim;
    const Bytes cut(file.begin(), file.end() - 8);
    const int r = fixtures::LoadAnim(anim, cut, L"x.bpg");
    EXPECT_EQ(1, r);
    EXPECT_GE(anim.GetFrameCount(), 2u);
    EXPECT_LE(anim.GetFrameCount(), 3u);
}

TEST(XLibBpg, HeadersTheDataCannotCodeAreRefusedAtOnce)
{
    // A first picture is intra: each of its coding tree blocks takes at least a bit. A
    // 64 x 48 stream codes 16-pixel blocks; its header's size is set one block at a time
    // around as many blocks as the HEVC data has bits.
    IBpgLib* lib = bpgtest::Library();
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    const Bytes small = bpgtest::Encode(enc, 64, 48, 1, 40, 0, 0);
    bpgtest::FileSpec s;
    s.width = 64;
    s.height = 48;
    const Bytes plain = bpgtest::MakeFile(s, small);
    BpgFileHeader h;
    ASSERT_EQ(kBpgFileOk, ParseBpgFile(plain.data(), plain.size(), &h));
    ASSERT_EQ(16u, 1u << (h.colourHeader.log2MinCbSizeMinus3 + 3 +
                          h.colourHeader.log2DiffMaxMinCbSize));
    const uint32_t bits = static_cast<uint32_t>(8 * (h.dataEnd - h.dataOffset));
    auto info = [&](uint32_t w, uint32_t hgt, const Bytes& stream) {
        bpgtest::FileSpec t = s;
        t.width = w;
        t.height = hgt;
        const Bytes f = bpgtest::MakeFile(t, stream);
        BpgImageInfo i;
        return lib->GetInfoFromBuf(&i, nullptr, f.data(), static_cast<int>(f.size()));
    };
    EXPECT_EQ(0, info(16 * bits, 16, small));
    EXPECT_EQ(kBpgLibTooLittleData, info(16 * bits + 1, 16, small));
    EXPECT_EQ(kBpgLibTooLittleData, info(1024, 1024, small));
    // The load says the file is cut short, before any bitmap or decoder is made.
    bpgtest::FileSpec claimed = s;
    claimed.width = claimed.height = 1024;
    XBitmap bmp;
    EXPECT_EQ(0, imagetest::LoadBytes(bmp, bpgtest::MakeFile(claimed, small), L"x.bpg"));
    EXPECT_EQ(XBITMAP_ERR_TRUNCATED, bmp.error);
    XBitmapLoadContext ctx;
    int error = 0;
    EXPECT_EQ(0, ReadHeader(bpgtest::MakeFile(claimed, small), ctx, &error));
    EXPECT_EQ(XBITMAP_ERR_TRUNCATED, error);

    // The largest size is the format's reference decoder's: (w + 128) x (h + 128) below
    // 2^28. A stream of 64-pixel blocks with data enough for 16000 x 16000.
    const Bytes large =
        bpgtest::Encode(enc, 256, 192, 1, 20, 0, 0, 1, [](int plane, int x, int y, int) {
            const unsigned v = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
            return plane == 0 ? static_cast<int>((v >> 7) & 255)
                              : 128 + static_cast<int>((v >> 3) & 31) - 16;
        });
    EXPECT_EQ(0, info(16000, 16000, large));
    EXPECT_EQ(kBpgFileUnsupported, info(16383, 16383, large));
    EXPECT_EQ(kBpgFileUnsupported, info(16384 * 16384 / 1000, 1000, large));
}

TEST(XLibBpg, AFrameOfAnotherSizeEndsTheAnimation)
{
    // Two 32 x 24 frames, then the same two behind parameter sets of a 1024 x 1024
    // sequence: the frames of the header's size stay, the others are never decoded. (A
    // parameter set of the header's own size, which the writer's single pictures carry,
    // goes on: every other test decodes such files.)
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    const Bytes two = bpgtest::Encode(enc, 32, 24, 1, 30, 0, 0, 2);
    bpgtest::FileSpec s;
    s.width = 32;
    s.height = 24;
    s.animation = true;
    const Bytes plain = bpgtest::MakeFile(s, two);
    BpgFileHeader h;
    ASSERT_EQ(kBpgFileOk, ParseBpgFile(plain.data(), plain.size(), &h));
    Bytes stream = two;
    size_t at = 0;
    for (int unit = 0; unit < 2; unit++) // the encoder's own VPS and SPS
        at += static_cast<size_t>(FindNalEnd(two.data() + at, static_cast<int>(two.size() - at)));
    for (uint32_t side : {1024u, 32u}) {
        SCOPED_TRACE(side);
        BpgFileHeader other = h;
        other.width = side;
        other.height = side == 32 ? 24 : side;
        std::vector<uint8_t> vps, sps;
        BuildBpgParameterSets(other, false, &vps, &sps);
        Bytes more = stream;
        const uint8_t startCode[4] = {0, 0, 0, 1};
        for (const std::vector<uint8_t>* unit : {&vps, &sps}) {
            more.insert(more.end(), startCode, startCode + 4);
            more.insert(more.end(), unit->begin(), unit->end());
        }
        more.insert(more.end(), two.begin() + static_cast<ptrdiff_t>(at), two.end());
        const Bytes file = bpgtest::MakeFile(s, more);
        ASSERT_FALSE(file.empty());
        XBpgDecoder dec;
        ASSERT_EQ(kBpgDecodeOk, dec.Decode(file.data(), file.size()));
        EXPECT_EQ(kBpgDecodeOk, dec.Start(0));
        EXPECT_EQ(kBpgDecodeOk, dec.Start(0));
        if (side == 32) { // the header's own size: all four frames
            EXPECT_EQ(kBpgDecodeOk, dec.Start(0));
            EXPECT_EQ(kBpgDecodeOk, dec.Start(0));
            EXPECT_EQ(kBpgDecodeNoFrame, dec.Start(0));
            continue;
        }
        EXPECT_EQ(kBpgDecodeWrongPicture, dec.Start(0));
        EXPECT_EQ(kBpgDecodeWrongPicture, dec.Start(0));
        XAnimBitmap anim;
        ASSERT_EQ(1, fixtures::LoadAnim(anim, file, L"x.bpg")) << anim.error;
        EXPECT_EQ(2u, anim.GetFrameCount());
    }
}
