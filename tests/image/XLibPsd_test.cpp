// The PSD decoder: files written by ImageMagick compared with ImageMagick's own
// decoding, and layouts built here byte by byte.
#include "image/codecs/XLibPsd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "image/XCmykConverter.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/ReferenceImages.h"

using namespace imagetest;

namespace {

void PutBe16(Bytes& b, uint32_t v)
{
    Put8(b, v >> 8);
    Put8(b, v);
}
void PutBe32(Bytes& b, uint32_t v)
{
    PutBe16(b, v >> 16);
    PutBe16(b, v & 0xFFFF);
}

// PackBits of one row: repeats of three or more bytes as runs, the rest as literals.
Bytes PackBits(const uint8_t* s, size_t n)
{
    Bytes out;
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && s[i + run] == s[i])
            run++;
        if (run >= 3) {
            Put8(out, static_cast<uint32_t>(257 - run)); // -(run - 1)
            Put8(out, s[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        while (i + lit < n && lit < 128 &&
               !(i + lit + 2 < n && s[i + lit] == s[i + lit + 1] && s[i + lit] == s[i + lit + 2]))
            lit++;
        Put8(out, static_cast<uint32_t>(lit - 1));
        out.insert(out.end(), s + i, s + i + lit);
        i += lit;
    }
    return out;
}

struct PsdSpec
{
    int version = 1;
    int channels = 3;
    uint32_t rows = 3;
    uint32_t columns = 4;
    int depth = 8;
    int mode = 3;
    Bytes colourData;
    Bytes resources = Bytes(12, 0x5A);
    Bytes layers = Bytes(6, 0);
    int compression = 0;
    std::vector<Bytes> planes; // one per channel, rows * row bytes each
};

int RowBytes(const PsdSpec& s)
{
    return s.depth == 1 ? (static_cast<int>(s.columns) + 7) / 8
                        : static_cast<int>(s.columns) * s.depth / 8;
}

Bytes MakePsd(const PsdSpec& s)
{
    Bytes b;
    PutText(b, "8BPS");
    PutBe16(b, s.version);
    b.resize(b.size() + 6, 0);
    PutBe16(b, s.channels);
    PutBe32(b, s.rows);
    PutBe32(b, s.columns);
    PutBe16(b, s.depth);
    PutBe16(b, s.mode);
    PutBe32(b, static_cast<uint32_t>(s.colourData.size()));
    b.insert(b.end(), s.colourData.begin(), s.colourData.end());
    PutBe32(b, static_cast<uint32_t>(s.resources.size()));
    b.insert(b.end(), s.resources.begin(), s.resources.end());
    if (s.version == 2)
        PutBe32(b, 0);
    PutBe32(b, static_cast<uint32_t>(s.layers.size()));
    b.insert(b.end(), s.layers.begin(), s.layers.end());
    PutBe16(b, s.compression);
    if (s.compression != 1) {
        for (const Bytes& p : s.planes)
            b.insert(b.end(), p.begin(), p.end());
        return b;
    }
    const int rowBytes = RowBytes(s);
    std::vector<Bytes> packed;
    for (const Bytes& p : s.planes)
        for (uint32_t y = 0; y < s.rows; y++)
            packed.push_back(PackBits(p.data() + y * rowBytes, rowBytes));
    for (const Bytes& r : packed) {
        if (s.version == 2)
            PutBe32(b, static_cast<uint32_t>(r.size()));
        else
            PutBe16(b, static_cast<uint32_t>(r.size()));
    }
    for (const Bytes& r : packed)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

// A plane of the described file's size whose byte i is f(i).
template <typename F> Bytes Plane(const PsdSpec& s, F f)
{
    Bytes p(static_cast<size_t>(RowBytes(s)) * s.rows);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = static_cast<uint8_t>(f(static_cast<int>(i)));
    return p;
}

Bytes FloatPlane(const std::vector<float>& values)
{
    Bytes p;
    for (float v : values) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        PutBe32(p, bits);
    }
    return p;
}

int Load(XBitmap& bmp, const Bytes& file, int bpp)
{
    return LoadBytes(bmp, file, L"x.psd", bpp);
}

} // namespace

TEST(XLibPsd, MatchesImageMagick)
{
    struct Case
    {
        const char* name;
        int tolerance;
    };
    // CMYK goes through the plain formula, ImageMagick's differs by rounding.
    const Case cases[] = {
        {"rgb8-none", 0},      {"rgb8-rle", 0},      {"rgba8-none", 0},    {"rgba8-rle", 0},
        {"gray8-none", 0},     {"gray8-rle", 0},     {"graya8-none", 0},   {"graya8-rle", 0},
        {"cmyk8-none", 3},     {"cmyk8-rle", 3},     {"cmyka8-none", 3},   {"cmyka8-rle", 3},
        {"rgb16-none", 0},     {"rgba16-none", 0},   {"gray16-none", 0},   {"graya16-none", 0},
        {"cmyk16-none", 3},    {"cmyka16-none", 3},  {"rgb8psb-rle", 0},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string ext = name.find("psb") != std::string::npos ? ".psb" : ".psd";
        const Bytes file = Fixture("psd/" + name + ext);
        ASSERT_FALSE(file.empty()) << name;
        const RefImage ref = ReferenceFixture("psd/" + name + ".ref.pam");
        XBitmap bmp32, bmp24;
        ASSERT_EQ(1, Load(bmp32, file, 32)) << name << " error " << bmp32.error;
        ExpectMatches(bmp32, ref, c.tolerance, name);
        // At 3 bytes per pixel the alpha plane is dropped and the colours stay.
        ASSERT_EQ(1, Load(bmp24, file, 24)) << name;
        for (int y = 0; y < bmp24.height; y++)
            for (int x = 0; x < bmp24.width; x++)
                ASSERT_EQ(Pixel(bmp32, x, y) & 0xFFFFFF, Pixel(bmp24, x, y)) << name;
    }
}

TEST(XLibPsd, SixteenBitPackBits)
{
    // PackBits packs the rows' bytes whatever the depth: 16-bit samples were refused.
    // Each sample shows its high byte.
    PsdSpec s;
    s.depth = 16;
    s.compression = 1;
    for (int c = 0; c < 3; c++)
        s.planes.push_back(Plane(s, [c](int i) { return i % 2 ? 0x11 : (i / 2) * 9 + c * 70; }));
    XBitmap bmp;
    ASSERT_EQ(1, Load(bmp, MakePsd(s), 32)) << bmp.error;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            const uint32_t i = static_cast<uint32_t>(y * 4 + x);
            const uint32_t r = i * 9, g = i * 9 + 70, b = i * 9 + 140;
            EXPECT_EQ(0xFF000000u | r << 16 | g << 8 | b, Pixel(bmp, x, y)) << x << "," << y;
        }
    // ImageMagick's file of the kind decodes to its reference.
    const Bytes file = Fixture("psd/rgb16-rle.psd");
    if (file.empty())
        return;
    XBitmap im;
    ASSERT_EQ(1, Load(im, file, 32)) << im.error;
    ExpectMatches(im, ReferenceFixture("psd/rgb16-rle.ref.pam"), 0, "rgb16-rle");
}

TEST(XLibPsd, CmykThroughTheConverter)
{
    XCmykConverter converter;
    ASSERT_EQ(1, converter.CreateFromFile(codectest::CmykProfilePath().c_str()));
    const Bytes file = Fixture("psd/cmyka8-none.psd");
    for (int bpp : {24, 32}) {
        XBitmap plain, managed;
        ASSERT_EQ(1, Load(plain, file, bpp));
        const GuardedBlock block(file);
        XBitmapLoadContext ctx;
        ctx.wantBpp = bpp;
        ctx.cmykConverter = &converter;
        ASSERT_EQ(1, managed.LoadFromMemory(&ctx, block.data(), block.size()));
        // The profile's colours are not the formula's; the alpha plane stays.
        int differ = 0;
        for (int y = 0; y < plain.height; y++)
            for (int x = 0; x < plain.width; x++) {
                differ += !codectest::Near(Pixel(plain, x, y), Pixel(managed, x, y), 4);
                EXPECT_EQ(Pixel(plain, x, y) >> 24, Pixel(managed, x, y) >> 24);
            }
        EXPECT_GT(differ, plain.width * plain.height / 4);
        // The converter's rows are given back after the image.
        EXPECT_EQ(0, converter.capacity);
        EXPECT_EQ(nullptr, converter.inRow);
    }
}

TEST(XLibPsd, IndexedImageWith240Entries)
{
    PsdSpec s;
    s.mode = 2;
    s.channels = 1;
    s.rows = 16;
    s.columns = 16;
    for (int part = 0; part < 3; part++)
        for (int i = 0; i < 240; i++)
            Put8(s.colourData, (i * (part + 3)) & 255);
    s.planes = {Plane(s, [](int i) { return i; })};
    for (int compression : {0, 1}) {
        s.compression = compression;
        XBitmap bmp;
        ASSERT_EQ(1, Load(bmp, MakePsd(s), 32));
        for (int i = 0; i < 256; i++) {
            const uint32_t want = i < 240 ? 0xFF000000u | uint32_t(i * 3 & 255) << 16 |
                                                uint32_t(i * 4 & 255) << 8 | uint32_t(i * 5 & 255)
                                          : 0;
            EXPECT_EQ(want, Pixel(bmp, i % 16, i / 16)) << "index " << i;
        }
    }
}

TEST(XLibPsd, BitmapWithPackBits)
{
    PsdSpec s;
    s.mode = 0;
    s.channels = 1;
    s.depth = 1;
    s.rows = 5;
    s.columns = 13; // two bytes a row, the last three bits unused
    s.compression = 1;
    s.planes = {Plane(s, [](int i) { return i % 2 ? 0xF8 : 0xA5; })};
    XBitmap bmp;
    ASSERT_EQ(1, Load(bmp, MakePsd(s), 24));
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 13; x++) {
            const int byte = x < 8 ? 0xA5 : 0xF8;
            const bool black = byte >> (7 - x % 8) & 1;
            EXPECT_EQ(black ? 0u : 0xFFFFFFu, Pixel(bmp, x, y)) << x << "," << y;
        }
}

TEST(XLibPsd, LabColours)
{
    // L, a, b samples and the sRGB they show: black, near white (L 99), mid grey (L 50),
    // and the Lab of sRGB red.
    struct Lab
    {
        int l, a, b;
        uint32_t rgb;
    };
    const Lab cases[] = {{0, 128, 128, 0x000000},
                         {255, 128, 128, 0xFDFDFD},
                         {128, 128, 128, 0x777777},
                         {136, 208, 195, 0xFF0000}};
    for (int depth : {8, 16}) {
        PsdSpec s;
        s.mode = 9;
        s.channels = 4;
        s.depth = depth;
        s.rows = 1;
        s.columns = 4;
        for (int c = 0; c < 4; c++) {
            Bytes p;
            for (const Lab& lab : cases) {
                const int v = c == 0 ? lab.l : c == 1 ? lab.a : c == 2 ? lab.b : 200;
                Put8(p, v);
                if (depth == 16)
                    Put8(p, 0x77); // low bytes are not used
            }
            s.planes.push_back(p);
        }
        XBitmap bmp;
        ASSERT_EQ(1, Load(bmp, MakePsd(s), 32));
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(codectest::Near(0xC8000000u | cases[i].rgb, Pixel(bmp, i, 0), 2))
                << depth << " " << i << " " << std::hex << Pixel(bmp, i, 0);
    }
}

TEST(XLibPsd, FloatSamplesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values = {1.5f, 1.0f, 0.5f, 0.25f, 0.0f, -1.0f, nan, 1e30f};
    const std::vector<int> want = {255, 255, 127, 63, 0, 0, 0, 255};
    PsdSpec s;
    s.depth = 32;
    s.rows = 1;
    s.columns = static_cast<uint32_t>(values.size());
    // Red carries the values, green a constant 0.75, blue zero.
    s.planes = {FloatPlane(values), FloatPlane(std::vector<float>(values.size(), 0.75f)),
                FloatPlane(std::vector<float>(values.size(), 0.0f))};
    XBitmap rgb;
    ASSERT_EQ(1, Load(rgb, MakePsd(s), 24));
    for (size_t i = 0; i < values.size(); i++)
        EXPECT_EQ(uint32_t(want[i]) << 16 | 191u << 8, Pixel(rgb, static_cast<int>(i), 0)) << i;

    PsdSpec g = s;
    g.mode = 1;
    g.channels = 1;
    g.planes = {FloatPlane(values)};
    XBitmap grey;
    ASSERT_EQ(1, Load(grey, MakePsd(g), 24));
    for (size_t i = 0; i < values.size(); i++)
        EXPECT_EQ(uint32_t(want[i]) * 0x010101u, Pixel(grey, static_cast<int>(i), 0)) << i;
}

TEST(XLibPsd, PackBitsEndingEarlyKeepsWhatWasFilled)
{
    PsdSpec s;
    s.rows = 4;
    s.columns = 4;
    s.compression = 1;
    s.planes = {Plane(s, [](int i) { return 100 + i; }), Plane(s, [](int) { return 50; }),
                Plane(s, [](int) { return 60; })};
    Bytes file = MakePsd(s);
    // The red plane's rows each pack to a literal of 5 bytes; cut the file inside the
    // third row of red: rows 0 and 1 stay, the rest is black.
    const size_t data = file.size() - (4 * 5 + 4 * 2 + 4 * 2);
    file.resize(data + 2 * 5 + 3);
    XBitmap bmp;
    ASSERT_EQ(1, Load(bmp, file, 24));
    EXPECT_EQ(uint32_t(100) << 16, Pixel(bmp, 0, 0));
    EXPECT_EQ(uint32_t(107) << 16, Pixel(bmp, 3, 1));
    EXPECT_EQ(0u, Pixel(bmp, 0, 2));
    EXPECT_EQ(0u, Pixel(bmp, 3, 3));
}

TEST(XLibPsd, LayoutsWithoutARuleFailWithACode)
{
    struct Case
    {
        const char* what;
        void (*change)(PsdSpec&);
        int error;
    };
    const Case cases[] = {
        {"no channels", [](PsdSpec& s) { s.channels = 0; }, XBITMAP_ERR_BAD_HEADER},
        {"indexed at 16 bits", [](PsdSpec& s) { s.mode = 2; s.depth = 16; },
         XBITMAP_ERR_NOT_SUPPORTED},
        {"depth 4", [](PsdSpec& s) { s.depth = 4; }, XBITMAP_ERR_FAILED},
        {"bitmap at 8 bits", [](PsdSpec& s) { s.mode = 0; }, XBITMAP_ERR_FAILED},
        {"RGB of two channels", [](PsdSpec& s) { s.channels = 2; s.planes.pop_back(); },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"RGB of five channels at 32 bits",
         [](PsdSpec& s) { s.channels = 5; s.depth = 32; s.planes.assign(5, Bytes(48, 0)); },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"CMYK at 32 bits",
         [](PsdSpec& s) { s.mode = 4; s.channels = 4; s.depth = 32; s.planes.assign(4, Bytes(48, 0)); },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"CMYK of three channels", [](PsdSpec& s) { s.mode = 4; }, XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"multichannel", [](PsdSpec& s) { s.mode = 7; }, XBITMAP_ERR_NOT_SUPPORTED},
        {"ZIP data", [](PsdSpec& s) { s.compression = 2; }, XBITMAP_ERR_UNSUPPORTED_VARIANT},
    };
    for (const Case& c : cases) {
        PsdSpec s;
        s.planes.assign(3, Bytes(12, 0x40));
        c.change(s);
        XBitmap bmp;
        EXPECT_EQ(0, Load(bmp, MakePsd(s), 24)) << c.what;
        EXPECT_EQ(c.error, bmp.error) << c.what;
    }
}

TEST(XLibPsd, SizesBeyondTheFileAreRefusedBeforeAnyPixel)
{
    // A PSB header of 300000 x 300000 (rows x columns past 32 bits), raw and packed,
    // with a few bytes of data: refused by the header, no bitmap is made.
    for (int compression : {0, 1}) {
        PsdSpec s;
        s.version = 2;
        s.rows = 300000;
        s.columns = 300000;
        s.compression = compression;
        Bytes file = MakePsd(s);
        file.resize(file.size() + 64, 0x11);
        XBitmapMemoryStream stream(file.data(), static_cast<int>(file.size()));
        XBitmapLoadContext ctx;
        ctx.stream = &stream;
        XLibPsd psd;
        EXPECT_EQ(0, psd.ReadHeader(&ctx)) << compression;
        EXPECT_EQ(XBITMAP_ERR_READ, psd.GetError()) << compression;
    }
    // Raw planes cut short, and section lengths past the end.
    PsdSpec s;
    s.planes.assign(3, Bytes(12, 0x40));
    Bytes cut = MakePsd(s);
    cut.pop_back();
    XBitmap bmp;
    EXPECT_EQ(0, Load(bmp, cut, 24));
    EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
    Bytes longSection = MakePsd(s);
    longSection[26 + 4 + 3] = 0xFF; // image resources: 12 + 0xFF000000 bytes
    longSection[26 + 4] = 0xFF;
    EXPECT_EQ(0, Load(bmp, longSection, 24));
    EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
}

TEST(XLibPsd, PlanesPastTheMemoryLimitAreRefused)
{
    // 32-bit RGBA keeps 16 bytes of planes a pixel for a target of 4: the load's memory
    // limit must refuse the planes even where it would take the bitmap.
    PsdSpec s;
    s.depth = 32;
    s.channels = 4;
    s.rows = 16;
    s.columns = 16;
    s.compression = 0;
    s.planes.assign(4, Bytes(16 * 16 * 4, 0x3F));
    Bytes file = MakePsd(s);
    const int64_t planeBytes = 16 * 16 * 4 * 4;
    for (int64_t budget : {planeBytes - 1, planeBytes}) {
        XBitmapMemoryStream stream(file.data(), static_cast<int>(file.size()));
        XBitmapLoadContext ctx;
        ctx.stream = &stream;
        ctx.frameBudget = budget;
        XLibPsd psd;
        const bool fits = budget >= planeBytes;
        EXPECT_EQ(fits ? 1 : 0, psd.ReadHeader(&ctx)) << budget;
        EXPECT_EQ(fits ? 0 : XBITMAP_ERR_NO_MEMORY, psd.GetError()) << budget;
    }
}

TEST(XLibPsd, DamagedFilesFailCleanly)
{
    for (const char* name : {"rgba8-rle.psd", "cmyka8-none.psd", "graya16-none.psd",
                             "rgb8psb-rle.psb"})
        LoadDamagedCopies(Fixture(std::string("psd/") + name), L"x.psd");
    PsdSpec s;
    s.mode = 2;
    s.channels = 1;
    s.colourData = Bytes(720, 0x33);
    s.compression = 1;
    s.planes = {Bytes(12, 7)};
    LoadDamagedCopies(MakePsd(s), L"x.psd");
}
