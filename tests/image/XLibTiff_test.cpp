// The TIFF decoder and the page loader over files written with libtiff in memory (any tag
// can be set there), and over the tool-made files of make-codec-fixtures.sh.
#include "image/codecs/XLibTiff.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XBitmapRowConverter.h"
#include "image/XCmykConverter.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/FixtureFiles.h"

using imagetest::Bytes;
using imagetest::Pixel;

namespace {

// A growable file in memory for libtiff's writer.
struct MemFile
{
    Bytes data;
    size_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n)
{
    MemFile* f = static_cast<MemFile*>(h);
    const size_t k = std::min<size_t>(static_cast<size_t>(n), f->data.size() - std::min(f->pos, f->data.size()));
    memcpy(buf, f->data.data() + f->pos, k);
    f->pos += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n)
{
    MemFile* f = static_cast<MemFile*>(h);
    if (f->pos + static_cast<size_t>(n) > f->data.size())
        f->data.resize(f->pos + static_cast<size_t>(n));
    memcpy(f->data.data() + f->pos, buf, static_cast<size_t>(n));
    f->pos += static_cast<size_t>(n);
    return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence)
{
    MemFile* f = static_cast<MemFile*>(h);
    const int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(f->pos)
                         : whence == SEEK_END ? static_cast<int64_t>(f->data.size())
                                              : 0;
    f->pos = static_cast<size_t>(base + static_cast<int64_t>(off));
    return f->pos;
}
int MemClose(thandle_t)
{
    return 0;
}
toff_t MemSize(thandle_t h)
{
    return static_cast<MemFile*>(h)->data.size();
}
int MemMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void MemUnmap(thandle_t, void*, toff_t) {}

// One page: the tags to set and the rows (each of the scanline's size).
struct Page
{
    uint32_t width = 4, height = 2;
    uint16_t samples = 3, bits = 8, photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    uint32_t rowsPerStrip = 0; // 0: one strip
    uint32_t tile = 0;         // square tiles of this size instead of strips
    std::function<void(TIFF*)> tags;
    std::function<void(uint32_t y, int plane, uint8_t* row)> fill;
};

Bytes MakeTiff(const std::vector<Page>& pages)
{
    MemFile file;
    TIFF* t = TIFFClientOpen("mem", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                             MemMap, MemUnmap);
    EXPECT_NE(nullptr, t);
    for (const Page& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, p.planar);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, p.sampleFormat);
        if (p.tile) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, p.tile);
            TIFFSetField(t, TIFFTAG_TILELENGTH, p.tile);
        } else {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
        }
        if (p.tags)
            p.tags(t);
        const int planes = p.planar == PLANARCONFIG_SEPARATE ? p.samples : 1;
        if (p.tile) {
            const tmsize_t tileSize = TIFFTileSize(t);
            Bytes row(static_cast<size_t>(TIFFScanlineSize(t)));
            const size_t rowBytes = row.size();
            for (int plane = 0; plane < planes; plane++) {
                std::vector<Bytes> image(p.height, Bytes(rowBytes));
                for (uint32_t y = 0; y < p.height; y++)
                    p.fill(y, plane, image[y].data());
                const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(t));
                for (uint32_t y0 = 0; y0 < p.height; y0 += p.tile)
                    for (uint32_t x0 = 0; x0 < p.width; x0 += p.tile) {
                        Bytes tile(static_cast<size_t>(tileSize), 0);
                        const size_t at = x0 / p.tile * tileRow;
                        for (uint32_t r = 0; r < p.tile && y0 + r < p.height; r++)
                            memcpy(tile.data() + r * tileRow, image[y0 + r].data() + at,
                                   std::min(tileRow, rowBytes - at));
                        TIFFWriteTile(t, tile.data(), x0, y0, 0, static_cast<uint16_t>(plane));
                    }
            }
        } else {
            Bytes row(static_cast<size_t>(TIFFScanlineSize(t)));
            for (int plane = 0; plane < planes; plane++)
                for (uint32_t y = 0; y < p.height; y++) {
                    p.fill(y, plane, row.data());
                    TIFFWriteScanline(t, row.data(), y, static_cast<uint16_t>(plane));
                }
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return file.data;
}

Bytes MakeTiff(const Page& page)
{
    return MakeTiff(std::vector<Page>{page});
}

// Decodes through the registry into a bitmap of bpp bits (0: the decoder's own).
int Decode(XBitmap& bmp, const Bytes& file, int bpp = 32, XBitmapLoadContext* given = nullptr)
{
    const imagetest::GuardedBlock block(file);
    XBitmapLoadContext local;
    XBitmapLoadContext* ctx = given ? given : &local;
    ctx->wantBpp = bpp;
    const int r = bmp.LoadFromMemory(ctx, block.data(), block.size());
    ctx->stream = nullptr;
    return r;
}

// Pixel (x, y) of a 4 x 2 RGB page: distinct colours.
void Rgb8(uint32_t y, int, uint8_t* row)
{
    for (int x = 0; x < 4; x++) {
        row[3 * x] = static_cast<uint8_t>(40 * x + 10);
        row[3 * x + 1] = static_cast<uint8_t>(100 + 50 * static_cast<int>(y));
        row[3 * x + 2] = static_cast<uint8_t>(200 - 30 * x);
    }
}
uint32_t Rgb8Pixel(int x, int y)
{
    return 0xFF000000u | uint32_t(40 * x + 10) << 16 | uint32_t(100 + 50 * y) << 8 |
           uint32_t(200 - 30 * x);
}

} // namespace

TEST(XLibTiff, LayoutsAndDepths)
{
    Page rgb8;
    rgb8.fill = Rgb8;

    Page rgb16 = rgb8;
    rgb16.bits = 16;
    rgb16.fill = [](uint32_t y, int, uint8_t* row) {
        uint8_t b[12];
        Rgb8(y, 0, b);
        uint16_t* r = reinterpret_cast<uint16_t*>(row);
        for (int i = 0; i < 12; i++)
            r[i] = static_cast<uint16_t>(b[i] * 257);
    };

    Page rgba = rgb8;
    rgba.samples = 4;
    rgba.tags = [](TIFF* t) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    };
    rgba.fill = [](uint32_t y, int, uint8_t* row) {
        uint8_t b[12];
        Rgb8(y, 0, b);
        for (int x = 0; x < 4; x++) {
            memcpy(row + 4 * x, b + 3 * x, 3);
            row[4 * x + 3] = static_cast<uint8_t>(x == 0 ? 0 : x == 1 ? 128 : 255);
        }
    };

    // Palette with a 16-bit map: entry i = (i * 4369) on every channel (17 in 8 bits).
    auto palette = [](uint16_t bits) {
        Page p;
        p.samples = 1;
        p.bits = bits;
        p.photometric = PHOTOMETRIC_PALETTE;
        p.tags = [bits](TIFF* t) {
            std::vector<uint16_t> map(1u << bits);
            for (size_t i = 0; i < map.size(); i++)
                map[i] = static_cast<uint16_t>((i * 65535 / (map.size() - 1)));
            TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        };
        p.fill = [bits](uint32_t y, int, uint8_t* row) {
            // Indices 0, 1, 2, 3 (masked to the depth) packed most significant bit first.
            uint32_t acc = 0;
            int n = 0, at = 0;
            for (int x = 0; x < 4; x++) {
                acc = acc << bits | ((x + y) & ((1u << bits) - 1));
                n += bits;
                while (n >= 8) {
                    row[at++] = static_cast<uint8_t>(acc >> (n - 8));
                    n -= 8;
                }
            }
            if (n > 0)
                row[at] = static_cast<uint8_t>(acc << (8 - n));
        };
        return p;
    };
    auto palettePixel = [](uint16_t bits) {
        return [bits](int x, int y) {
            const uint32_t max = (1u << bits) - 1;
            const uint32_t v = ((x + y) & max) * 65535 / max * 255 / 65535;
            return 0xFF000000u | v * 0x010101u;
        };
    };

    Page grey16;
    grey16.samples = 1;
    grey16.bits = 16;
    grey16.photometric = PHOTOMETRIC_MINISWHITE;
    grey16.fill = [](uint32_t y, int, uint8_t* row) {
        uint16_t* r = reinterpret_cast<uint16_t*>(row);
        for (int x = 0; x < 4; x++)
            r[x] = static_cast<uint16_t>(x * 20000 + y * 1000);
    };

    Page tiled = rgb8;
    tiled.width = 40; // three tile columns of 16, the last one cut at 8
    tiled.height = 20;
    tiled.tile = 16;
    tiled.fill = [](uint32_t y, int, uint8_t* row) {
        for (int x = 0; x < 40; x++) {
            row[3 * x] = static_cast<uint8_t>(x * 6);
            row[3 * x + 1] = static_cast<uint8_t>(y * 12);
            row[3 * x + 2] = 77;
        }
    };

    Page tiledPalette = palette(8);
    tiledPalette.width = 20;
    tiledPalette.height = 18;
    tiledPalette.tile = 16;
    tiledPalette.fill = [](uint32_t y, int, uint8_t* row) {
        for (int x = 0; x < 20; x++)
            row[x] = static_cast<uint8_t>(x * 10 + y);
    };

    Page lab;
    lab.photometric = PHOTOMETRIC_CIELAB;
    lab.fill = [](uint32_t, int, uint8_t* row) {
        const uint8_t v[12] = {255, 0, 0, 0, 0, 0, 128, 0, 0, 128, 40, 0xD8};
        memcpy(row, v, 12);
    };

    struct Case
    {
        const char* what;
        Page page;
        std::function<uint32_t(int, int)> pixel;
        int tolerance;
    } cases[] = {
        {"RGB 8", rgb8, Rgb8Pixel, 0},
        {"RGB 16", rgb16, Rgb8Pixel, 0},
        {"RGBA, straight alpha",
         rgba,
         [](int x, int y) {
             const uint32_t a = x == 0 ? 0 : x == 1 ? 128 : 255;
             return x == 0 ? 0 : (Rgb8Pixel(x, y) & 0xFFFFFF) | a << 24;
         },
         2},
        {"palette 1", palette(1), palettePixel(1), 0},
        {"palette 2", palette(2), palettePixel(2), 0},
        {"palette 4", palette(4), palettePixel(4), 0},
        {"palette 8", palette(8), palettePixel(8), 0},
        {"16-bit min-is-white",
         grey16,
         [](int x, int y) {
             const uint32_t g = 255 - (x * 20000 + y * 1000) * 255 / 65535;
             return 0xFF000000u | g * 0x010101u;
         },
         1},
        {"tiled, partial last column",
         tiled,
         [](int x, int y) { return 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 12) << 8 | 77; },
         0},
        {"tiled palette",
         tiledPalette,
         [](int x, int y) {
             const uint32_t v = static_cast<uint8_t>(x * 10 + y) * 65535u / 255 * 255 / 65535;
             return 0xFF000000u | v * 0x010101u;
         },
         0},
        {"CIE L*a*b*",
         lab,
         [](int x, int) {
             // L 100, 0 and 50 (the formula has no linear part near black) and a
             // purple, by the decoder's formula.
             const uint32_t v[4] = {0xFFFFFEFE, 0xFF080808, 0xFF777777, 0xFF985FBC};
             return v[x];
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = MakeTiff(c.page);
        XBitmap bmp;
        ASSERT_EQ(1, Decode(bmp, file));
        ASSERT_EQ(static_cast<int>(c.page.width), bmp.width);
        ASSERT_EQ(static_cast<int>(c.page.height), bmp.height);
        EXPECT_EQ(XBFT_TIFF, bmp.fileType);
        for (int y = 0; y < bmp.height; y++)
            for (int x = 0; x < bmp.width; x++)
                EXPECT_TRUE(codectest::Near(Pixel(bmp, x, y), c.pixel(x, y), c.tolerance))
                    << x << "," << y << ": " << std::hex << Pixel(bmp, x, y) << " against "
                    << c.pixel(x, y);
    }
}

TEST(XLibTiff, FloatRgbIsClampedAndNanIsBlack)
{
    Page p;
    p.bits = 32;
    p.sampleFormat = SAMPLEFORMAT_IEEEFP;
    p.fill = [](uint32_t, int, uint8_t* row) {
        const float v[12] = {1.0f, 2.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.25f,
                             0.0f,  1.0f, 0.0f,  0.1f, 0.2f, 0.3f};
        memcpy(row, v, sizeof(v));
    };
    XBitmap bmp;
    ASSERT_EQ(1, Decode(bmp, MakeTiff(p)));
    EXPECT_EQ(0xFFFFFF00u, Pixel(bmp, 0, 0)); // 1.0, 2.0, -0.5
    EXPECT_EQ(0xFF007F3Fu, Pixel(bmp, 1, 0)); // NaN, 0.5, 0.25
    EXPECT_EQ(0xFF00FF00u, Pixel(bmp, 2, 0));
    EXPECT_EQ(0xFF19334Cu, Pixel(bmp, 3, 1));
}

TEST(XLibTiff, FloatGreyAndGreyOrPaletteWithAlpha)
{
    // Float grey was read as integers; grey and palette indices with an alpha sample
    // lost the alpha or were refused. Four pixels each, in the still and the
    // animation load.
    struct Case
    {
        const char* what;
        Page page;
        uint32_t expect[4]; // 0xAARRGGBB
    };
    auto level = [](double v) { return 0xFF000000u | static_cast<uint32_t>(v * 255.0) * 0x010101u; };
    std::vector<Case> cases;
    {
        Case c{"32-bit float grey", {}, {level(0.0), level(0.25), level(0.5), level(1.0)}};
        c.page.samples = 1;
        c.page.bits = 32;
        c.page.photometric = PHOTOMETRIC_MINISBLACK;
        c.page.sampleFormat = SAMPLEFORMAT_IEEEFP;
        c.page.height = 1;
        c.page.fill = [](uint32_t, int, uint8_t* row) {
            const float v[4] = {0.0f, 0.25f, 0.5f, 1.0f};
            memcpy(row, v, sizeof(v));
        };
        cases.push_back(c);
    }
    {
        // Unassociated alpha: the grey stays as stored.
        Case c{"8-bit grey and alpha", {}, {0x80C8C8C8u, 0xFF0A0A0Au, 0x00000000u, 0x40FFFFFFu}};
        c.page.samples = 2;
        c.page.bits = 8;
        c.page.photometric = PHOTOMETRIC_MINISBLACK;
        c.page.height = 1;
        c.page.tags = [](TIFF* t) {
            uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        };
        c.page.fill = [](uint32_t, int, uint8_t* row) {
            const uint8_t v[8] = {200, 0x80, 10, 0xFF, 0, 0, 255, 0x40};
            memcpy(row, v, sizeof(v));
        };
        cases.push_back(c);
    }
    {
        Case c{"8-bit palette and alpha", {}, {0x80010203u, 0xFF040506u, 0x00010203u, 0x40040506u}};
        c.page.samples = 2;
        c.page.bits = 8;
        c.page.photometric = PHOTOMETRIC_PALETTE;
        c.page.height = 1;
        c.page.tags = [](TIFF* t) {
            static uint16_t r[256], g[256], b[256];
            r[1] = 1 * 257, g[1] = 2 * 257, b[1] = 3 * 257;
            r[2] = 4 * 257, g[2] = 5 * 257, b[2] = 6 * 257;
            TIFFSetField(t, TIFFTAG_COLORMAP, r, g, b);
            uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        };
        c.page.fill = [](uint32_t, int, uint8_t* row) {
            const uint8_t v[8] = {1, 0x80, 2, 0xFF, 1, 0, 2, 0x40};
            memcpy(row, v, sizeof(v));
        };
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(4u, c.page.width);
        const Bytes file = MakeTiff(c.page);
        XBitmap bmp;
        ASSERT_EQ(1, Decode(bmp, file, 0)) << bmp.error;
        EXPECT_EQ(c.page.samples == 2 ? 32 : 24, bmp.bitsPerPixel);
        XAnimBitmap anim;
        ASSERT_EQ(1, fixtures::LoadAnim(anim, file)) << anim.error;
        for (int x = 0; x < 4; x++) {
            const uint32_t want = bmp.bitsPerPixel == 32 ? c.expect[x] : c.expect[x] & 0xFFFFFFu;
            EXPECT_EQ(want, Pixel(bmp, x, 0)) << x;
            EXPECT_EQ(c.expect[x], Pixel(*anim.frames[0].bitmap, x, 0)) << x;
        }
    }
}

TEST(XLibTiff, CmykThroughTheFormulaAndTheProfile)
{
    // C, M, Y, K as stored (ink amounts); the decoder turns them into inverted bytes.
    const uint8_t ink[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 128, 255, 0}, {0, 0, 0, 200}};
    auto page = [&](uint16_t bits, uint16_t planar) {
        Page p;
        p.samples = 4;
        p.bits = bits;
        p.photometric = PHOTOMETRIC_SEPARATED;
        p.planar = planar;
        p.height = 1;
        p.fill = [&, bits, planar](uint32_t, int plane, uint8_t* row) {
            for (int x = 0; x < 4; x++)
                for (int c = 0; c < 4; c++) {
                    if (planar == PLANARCONFIG_SEPARATE && c != plane)
                        continue;
                    const int at = planar == PLANARCONFIG_SEPARATE ? x : 4 * x + c;
                    if (bits == 16)
                        reinterpret_cast<uint16_t*>(row)[at] = static_cast<uint16_t>(ink[x][c] * 257);
                    else
                        row[at] = ink[x][c];
                }
        };
        return p;
    };
    // The plain formula of the inverted bytes.
    uint8_t inverted[16];
    for (int x = 0; x < 4; x++)
        for (int c = 0; c < 4; c++)
            inverted[4 * x + c] = static_cast<uint8_t>(255 - ink[x][c]);
    uint8_t expected[16];
    CmykRowToBgra32(4, inverted, expected);

    XCmykConverter converter;
    ASSERT_EQ(1, converter.CreateFromFile(codectest::CmykProfilePath().c_str()));
    uint8_t profiled[16];
    ASSERT_EQ(1, converter.ConvertRowToBgra(profiled, inverted, 4));

    const struct
    {
        const char* what;
        Page page;
    } cases[] = {
        {"8-bit", page(8, PLANARCONFIG_CONTIG)},
        {"16-bit", page(16, PLANARCONFIG_CONTIG)},
        {"8-bit planes", page(8, PLANARCONFIG_SEPARATE)},
        {"16-bit planes", page(16, PLANARCONFIG_SEPARATE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = MakeTiff(c.page);
        for (bool withProfile : {false, true}) {
            XBitmapLoadContext ctx;
            ctx.cmykConverter = withProfile ? &converter : nullptr;
            XBitmap bmp;
            ASSERT_EQ(1, Decode(bmp, file, 32, &ctx));
            EXPECT_EQ(XBPF_CMYK, bmp.pixelFormat);
            const uint8_t* want = withProfile ? profiled : expected;
            for (int x = 0; x < 4; x++)
                EXPECT_EQ(0, memcmp(imagetest::PixelAt(bmp, x, 0), want + 4 * x, 4))
                    << "pixel " << x << (withProfile ? " with the profile" : "");
        }
    }
}

TEST(XLibTiff, AspectCorrectionStretchesRgbAndCmyk)
{
    SKIP_WITHOUT_FIXTURES();
    for (const char* name : {"aspect.tif", "aspect-cmyk.tif"}) {
        SCOPED_TRACE(name);
        const Bytes file = fixtures::Read(name);
        // The reference: the same file without the aspect.
        XBitmap full;
        ASSERT_EQ(1, Decode(full, file));
        ASSERT_EQ(40, full.width);
        XBitmapLoadContext ctx;
        ctx.correctAspect = 1;
        XBitmap narrow;
        ASSERT_EQ(1, Decode(narrow, file, 32, &ctx));
        ASSERT_EQ(20, narrow.width);
        ASSERT_EQ(30, narrow.height);
        for (int y = 0; y < 30; y += 7)
            for (int i = 0; i < 20; i++) {
                const double p = i * 39.0 / 19.0;
                const int l = static_cast<int>(p), r = std::min(l + 1, 39);
                const double f = p - l;
                for (int c = 0; c < 3; c++) {
                    const int want = static_cast<int>((1 - f) * imagetest::PixelAt(full, l, y)[c] +
                                                      f * imagetest::PixelAt(full, r, y)[c]);
                    EXPECT_NEAR(want, imagetest::PixelAt(narrow, i, y)[c], 1) << i << "," << y;
                }
            }
    }
    // 150 across and 300 down leaves the width alone.
    Page p;
    p.fill = Rgb8;
    p.tags = [](TIFF* t) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
    };
    XBitmapLoadContext ctx;
    ctx.correctAspect = 1;
    XBitmap bmp;
    ASSERT_EQ(1, Decode(bmp, MakeTiff(p), 32, &ctx));
    EXPECT_EQ(4, bmp.width);
}

TEST(XLibTiff, VariantsItCannotShowFailWithACode)
{
    Page threeBit;
    threeBit.samples = 1;
    threeBit.bits = 3;
    threeBit.photometric = PHOTOMETRIC_PALETTE;
    threeBit.tags = [](TIFF* t) {
        std::vector<uint16_t> map(8, 0x8000);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    };
    threeBit.fill = [](uint32_t, int, uint8_t* row) { memset(row, 0xFF, 2); };

    Page twoSamples;
    twoSamples.samples = 2;
    twoSamples.photometric = PHOTOMETRIC_SEPARATED; // not CMYK, not for the library's reader
    twoSamples.fill = [](uint32_t, int, uint8_t* row) { memset(row, 1, 8); };

    Page int32Rgb;
    int32Rgb.bits = 32;
    int32Rgb.fill = [](uint32_t, int, uint8_t* row) { memset(row, 1, 48); };

    Page separatePalette = threeBit;
    separatePalette.bits = 8;
    separatePalette.samples = 2;
    separatePalette.planar = PLANARCONFIG_SEPARATE;
    separatePalette.tags = [](TIFF* t) {
        std::vector<uint16_t> map(256, 0x8000);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        const uint16_t extra = EXTRASAMPLE_UNSPECIFIED;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    };
    separatePalette.fill = [](uint32_t, int, uint8_t* row) { memset(row, 1, 4); };

    const struct
    {
        const char* what;
        Page page;
    } cases[] = {
        {"3-bit palette", threeBit},
        {"two samples", twoSamples},
        {"32-bit integer RGB", int32Rgb},
        {"planar-separate palette with an extra sample", separatePalette},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap bmp;
        EXPECT_EQ(0, Decode(bmp, MakeTiff(c.page)));
        EXPECT_EQ(XBITMAP_ERR_UNSUPPORTED_VARIANT, bmp.error);
    }
    XBitmap bmp;
    EXPECT_EQ(0, Decode(bmp, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(XBITMAP_ERR_BAD_HEADER, bmp.error);
}

TEST(XLibTiff, ADeclaredSizeTheDataCannotFillIsRefusedBeforeAllocating)
{
    // One deflate strip of a few bytes whose page is then raised to a size it cannot fill:
    // 60000 x 60000 RGB (10 GB declared), and 65535 x 8192 of 1-bit samples, whose data
    // would be 64 MB but whose bitmap 2 GB.
    const struct
    {
        uint32_t width;
        uint16_t samples, bits, photometric;
        uint16_t height; // written into the header
    } cases[] = {
        {60000, 3, 8, PHOTOMETRIC_RGB, 60000},
        {65535, 1, 1, PHOTOMETRIC_MINISBLACK, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Page p;
        p.width = c.width;
        p.height = 2;
        p.samples = c.samples;
        p.bits = c.bits;
        p.photometric = c.photometric;
        p.tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE); };
        const size_t rowBytes = (size_t(c.width) * c.samples * c.bits + 7) / 8;
        p.fill = [rowBytes](uint32_t, int, uint8_t* row) { memset(row, 0, rowBytes); };
        Bytes file = MakeTiff(p);
        // Raise the height field (inline SHORT or LONG at the first IFD).
        const uint32_t ifd = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
        const int entries = file[ifd] | file[ifd + 1] << 8;
        for (int i = 0; i < entries; i++) {
            uint8_t* e = file.data() + ifd + 2 + 12 * i;
            const int tag = e[0] | e[1] << 8;
            if (tag == TIFFTAG_IMAGELENGTH || tag == TIFFTAG_ROWSPERSTRIP) {
                e[8] = static_cast<uint8_t>(c.height);
                e[9] = static_cast<uint8_t>(c.height >> 8);
            }
        }
        XBitmap bmp;
        EXPECT_EQ(0, Decode(bmp, file));
        EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
        XAnimBitmap anim;
        EXPECT_EQ(0, fixtures::LoadAnim(anim, file));
        EXPECT_EQ(XBITMAP_ERR_READ, anim.error);
    }
}

TEST(XLibTiff, EmbeddedProfileIsApplied)
{
    const XBitmapBuffer adobe = GetBuiltInAdobeRgbProfile();
    Page p;
    p.fill = Rgb8;
    p.tags = [&](TIFF* t) { TIFFSetField(t, TIFFTAG_ICCPROFILE, adobe.size, adobe.data); };
    const Bytes file = MakeTiff(p);
    XBitmap plain;
    ASSERT_EQ(1, Decode(plain, file));
    XBitmapLoadContext ctx;
    ctx.readIcc = 1;
    ctx.applyIcc = 1;
    XBitmap managed;
    ASSERT_EQ(1, Decode(managed, file, 32, &ctx));
    ASSERT_EQ(adobe.size, ctx.icc.size);
    EXPECT_EQ(1, ctx.colorConverted);
    XColorTransform transform;
    ASSERT_EQ(1, CreateProfileTransformBgra(ctx.icc, XBitmapBuffer{}, &transform));
    transform.ApplyToRows(plain.height, plain.bits, plain.width, plain.stride);
    EXPECT_TRUE(imagetest::SamePixels(plain, managed));
    EXPECT_NE(Rgb8Pixel(1, 0), Pixel(managed, 1, 0));
}

TEST(XLibTiff, PagesEndAtACorruptOne)
{
    std::vector<Page> pages(8);
    for (size_t i = 0; i < pages.size(); i++) {
        pages[i].fill = [i](uint32_t, int, uint8_t* row) { memset(row, static_cast<int>(20 * i), 12); };
        pages[i].tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW); };
    }
    Bytes file = MakeTiff(pages);
    // Point page 5's one strip past the end of the file.
    uint32_t ifd = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
    for (int page = 0; page < 4; page++) {
        const int entries = file[ifd] | file[ifd + 1] << 8;
        const size_t next = ifd + 2 + 12 * entries;
        ifd = file[next] | file[next + 1] << 8 | file[next + 2] << 16 | uint32_t(file[next + 3]) << 24;
    }
    const int entries = file[ifd] | file[ifd + 1] << 8;
    for (int i = 0; i < entries; i++) {
        uint8_t* e = file.data() + ifd + 2 + 12 * i;
        if ((e[0] | e[1] << 8) == TIFFTAG_STRIPOFFSETS)
            e[10] = 0x70; // offset + 0x700000
    }
    XAnimBitmap anim;
    EXPECT_EQ(1, fixtures::LoadAnim(anim, file));
    ASSERT_EQ(4u, anim.GetFrameCount());
    EXPECT_NE(0, anim.error);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(0, anim.frames[i].delay);
        EXPECT_EQ(XBFT_TIFF, anim.frames[i].bitmap->fileType);
        EXPECT_EQ(0xFF000000u | 0x010101u * static_cast<uint32_t>(20 * i),
                  Pixel(*anim.frames[i].bitmap, 1, 1));
    }
}

TEST(XLibTiff, FloatAndLabFilesOfTheTools)
{
    SKIP_WITHOUT_FIXTURES();
    XBitmap f;
    ASSERT_EQ(1, Decode(f, fixtures::Read("float.tif")));
    // Each pixel: R, G from the cycle 1.0, 2.0, -0.5, NaN; B 0.5.
    const uint32_t want[4] = {0xFFFFFF7F, 0xFFFF007F, 0xFF00007F, 0xFF00FF7F};
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(want[x], Pixel(f, x, 1)) << x;
    XBitmap lab;
    ASSERT_EQ(1, Decode(lab, fixtures::Read("lab.tif")));
    const uint32_t labWant[4] = {0xFFFFFEFE, 0xFF080808, 0xFF777777, 0xFF985FBC};
    for (int x = 0; x < 4; x++)
        EXPECT_TRUE(codectest::Near(labWant[x], Pixel(lab, x, 0), 1)) << x;
}

TEST(XLibTiff, RowPathsReportProgressAndEndOnACancel)
{
    // 8-bit RGB (rows straight from the strips) and float grey (the converting strip path),
    // 300 rows in strips of 16.
    Page rgb;
    rgb.height = 300;
    rgb.rowsPerStrip = 16;
    rgb.fill = [](uint32_t y, int, uint8_t* row) { Rgb8(y % 2, 0, row); };
    Page grey;
    grey.height = 300;
    grey.rowsPerStrip = 16;
    grey.samples = 1;
    grey.bits = 32;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    grey.sampleFormat = SAMPLEFORMAT_IEEEFP;
    grey.fill = [](uint32_t, int, uint8_t* row) {
        const float v[4] = {0.0f, 0.25f, 0.5f, 1.0f};
        memcpy(row, v, sizeof(v));
    };
    const struct
    {
        const char* what;
        Page page;
    } cases[] = {{"8-bit RGB", rgb}, {"float grey", grey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = MakeTiff(c.page);
        {
            codectest::RowRecorder all(INT_MAX);
            XBitmapLoadContext ctx;
            ctx.progress = &all;
            XBitmap bmp;
            ASSERT_EQ(Decode(bmp, file, 32, &ctx), 1) << bmp.error;
            EXPECT_EQ(all.rows, (std::vector<int>{0, 64, 128, 192, 256}));
        }
        {
            codectest::RowRecorder stop(128);
            XBitmapLoadContext ctx;
            ctx.progress = &stop;
            XBitmap bmp;
            EXPECT_EQ(Decode(bmp, file, 32, &ctx), 0);
            EXPECT_EQ(bmp.error, XBITMAP_ERR_CANCELLED);
            EXPECT_EQ(stop.rows, (std::vector<int>{0, 64, 128}));
        }
        codectest::ExpectCancelledPageLoad(file, 64);
    }
}
