// The PNG codec over files made at test time.
#include "tests/image/CodecFixtures.h"

#include <psapi.h>

#include "image/XAnimBitmap.h"
#include "image/XColorManagement.h"
#include "image/codecs/XLibPng.h"

#include <algorithm>
#include <climits>

using namespace codectest;

namespace {

// A PNG written by libpng itself (for interlacing): rows of 8-bit samples.
Bytes WriteWithLibpng(int w, int h, int colorType, int interlace, const std::vector<Bytes>& rows)
{
    struct Sink
    {
        static void Write(png_structp png, png_bytep data, size_t n)
        {
            Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + n);
        }
        static void Flush(png_structp) {}
    };
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Sink::Write, Sink::Flush);
    png_set_IHDR(png, info, w, h, 8, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> ptrs;
    for (const Bytes& r : rows)
        ptrs.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<Bytes> Gradient(int w, int h, int channels)
{
    std::vector<Bytes> rows(h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < channels; c++)
                rows[y].push_back(static_cast<uint8_t>(x * 17 + y * 5 + c * 60));
    return rows;
}

} // namespace

TEST(LibPng, DecodesColourTypesToBgr)
{
    // 16-bit RGBA: the high bytes are kept.
    PngWriter rgba16;
    rgba16.Ihdr(2, 1, 16, 6);
    rgba16.Idat(Deflate({{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0x01, //
                          0xFF, 0xFF, 0x00, 0x00, 0x40, 0x00, 0x01, 0x00}}));
    rgba16.End();
    // Palette with tRNS: entry 0 red half transparent, entry 1 blue opaque.
    PngWriter pal;
    pal.Ihdr(2, 1, 8, 3);
    pal.Chunk("PLTE", {255, 0, 0, 0, 0, 255});
    pal.Chunk("tRNS", {128});
    pal.Idat(Deflate({{0, 1}}));
    pal.End();
    // 1-bit grey: 1, 0, 1.
    PngWriter grey1;
    grey1.Ihdr(3, 1, 1, 0);
    grey1.Idat(Deflate({{0xA0}}));
    grey1.End();

    const struct
    {
        const char* name;
        Bytes file;
        int wantBpp;
        XBitmapPixelFormat format;
        int nativeBpp;
        std::vector<uint32_t> pixels; // 0xAARRGGBB (A 0 at 24 bits)
    } cases[] = {
        {"16-bit RGBA", rgba16.bytes, 0, XBPF_RGBA32, 32, {0x8012569A, 0x01FF0040}},
        {"16-bit RGBA at 24", rgba16.bytes, 24, XBPF_RGBA32, 24, {0x12569A, 0xFF0040}},
        {"palette tRNS at 32", pal.bytes, 32, XBPF_PAL1, 32, {0x80FF0000, 0xFF0000FF}},
        {"palette tRNS at 24", pal.bytes, 24, XBPF_PAL1, 24, {0xFF0000, 0x0000FF}},
        {"1-bit grey", grey1.bytes, 0, XBPF_GRAY8BPP, 24, {0xFFFFFF, 0x000000, 0xFFFFFF}},
        {"1-bit grey at 32",
         grey1.bytes,
         32,
         XBPF_GRAY8BPP,
         32,
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
    };
    for (const auto& k : cases) {
        MemoryLoad load(k.file);
        load.ctx.wantBpp = k.wantBpp;
        XLibPng dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, k.wantBpp), 1) << k.name;
        EXPECT_EQ(load.ctx.pixelFormat, k.format) << k.name;
        EXPECT_EQ(load.ctx.nativeBpp, k.nativeBpp) << k.name;
        for (size_t i = 0; i < k.pixels.size(); i++)
            EXPECT_EQ(Pixel(bmp, static_cast<int>(i), 0), k.pixels[i])
                << k.name << " " << i << std::hex << " " << Pixel(bmp, static_cast<int>(i), 0);
    }
}

TEST(LibPng, InterlacedEqualsPlain)
{
    const std::vector<Bytes> rows = Gradient(13, 11, 4);
    const Bytes plain = WriteWithLibpng(13, 11, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, rows);
    const Bytes adam7 =
        WriteWithLibpng(13, 11, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, rows);
    ASSERT_NE(plain, adam7);
    XBitmap a, b;
    XBitmapLoadContext ca, cb;
    ASSERT_EQ(a.LoadFromMemory(&ca, plain.data(), static_cast<int>(plain.size())), 1);
    ASSERT_EQ(b.LoadFromMemory(&cb, adam7.data(), static_cast<int>(adam7.size())), 1);
    EXPECT_EQ(a.fileType, XBFT_PNG);
    ASSERT_EQ(a.bitsPerPixel, 32);
    for (int y = 0; y < 11; y++) {
        EXPECT_EQ(memcmp(a.bits + y * a.stride, b.bits + y * b.stride, 13 * 4), 0) << y;
        EXPECT_EQ(Pixel(a, 3, y) & 0xFFFFFF,
                  uint32_t(rows[y][12]) << 16 | uint32_t(rows[y][13]) << 8 | rows[y][14]);
    }
}

TEST(LibPng, PixelAspectStretchesTheWidth)
{
    auto file = [](uint32_t xRes, uint32_t yRes, int unit) {
        PngWriter p;
        p.Ihdr(100, 2, 8, 2);
        Bytes phys;
        Put32BE(phys, xRes);
        Put32BE(phys, yRes);
        phys.push_back(static_cast<uint8_t>(unit));
        p.Chunk("pHYs", phys);
        std::vector<Bytes> rows(2);
        for (Bytes& r : rows)
            for (int x = 0; x < 100; x++)
                r.push_back(static_cast<uint8_t>(x * 2)), r.push_back(0), r.push_back(0);
        p.Idat(Deflate(rows));
        p.End();
        return p.bytes;
    };
    const struct
    {
        const char* name;
        Bytes bytes;
        int correct;
        int width;
    } cases[] = {
        {"2835 x 5670 per metre", file(2835, 5670, 1), 1, 200},
        {"without correction", file(2835, 5670, 1), 0, 100},
        {"no unit", file(2835, 5670, 0), 1, 100},
        {"square", file(2835, 2835, 1), 1, 100},
        {"zero x", file(0, 5670, 1), 1, 100},
        {"absurd ratio", file(1, 0x7FFFFFFF, 1), 1, 100},
    };
    for (const auto& k : cases) {
        MemoryLoad load(k.bytes);
        load.ctx.correctAspect = k.correct;
        XLibPng dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 1) << k.name;
        EXPECT_EQ(bmp.width, k.width) << k.name;
        if (k.width == 200) {
            // Column i comes from position i * 99 / 199 of the file's row (red = 2x).
            for (int i : {0, 1, 100, 199}) {
                const double p = i * 99.0 / 199.0;
                const int l = static_cast<int>(p);
                const int r = l + 1 < 100 ? l + 1 : 99;
                const int expected = static_cast<int>((1 - (p - l)) * (2 * l) + (p - l) * (2 * r));
                EXPECT_EQ(static_cast<int>(Pixel(bmp, i, 1) >> 16), expected) << i;
            }
        }
    }
}

TEST(LibPng, IccProfileIsKeptAndApplied)
{
    const XBitmapBuffer adobe = GetBuiltInAdobeRgbProfile();
    Bytes iccp = {'x', 0, 0}; // name "x", compression 0
    uLongf zsize = compressBound(adobe.size);
    Bytes z(zsize);
    compress2(z.data(), &zsize, static_cast<const Bytef*>(adobe.data), adobe.size, 9);
    iccp.insert(iccp.end(), z.begin(), z.begin() + zsize);
    PngWriter p;
    p.Ihdr(1, 1, 8, 2);
    p.Chunk("iCCP", iccp);
    p.Idat(Deflate({{0, 160, 0}}));
    p.End();
    for (int apply : {0, 1}) {
        MemoryLoad load(p.bytes);
        load.ctx.readIcc = 1;
        load.ctx.applyIcc = apply;
        XLibPng dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 1);
        ASSERT_EQ(load.ctx.icc.size, adobe.size);
        EXPECT_EQ(memcmp(load.ctx.icc.data, adobe.data, adobe.size), 0);
        EXPECT_EQ(load.ctx.colorConverted, apply);
        if (apply)
            EXPECT_NE(Pixel(bmp, 0, 0), 0x00A000u);
        else
            EXPECT_EQ(Pixel(bmp, 0, 0), 0x00A000u);
    }
}

TEST(LibPng, BrokenFilesFailCleanly)
{
    const Bytes good =
        WriteWithLibpng(8, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, Gradient(8, 8, 3));
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    Bytes badHeaderCrc = good;
    badHeaderCrc[29] ^= 0xFF;
    Bytes corruptData = good;
    for (size_t i = 45; i < corruptData.size() - 20; i++)
        corruptData[i] ^= 0x5A;
    const struct
    {
        const char* name;
        Bytes bytes;
        int headerError; // 0: the header reads, the decode fails with XBITMAP_ERR_READ
    } cases[] = {
        {"bad signature", badSignature, XBITMAP_ERR_BAD_HEADER},
        {"header CRC", badHeaderCrc, XBITMAP_ERR_BAD_HEADER},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20), XBITMAP_ERR_BAD_HEADER},
        {"cut in the data", Bytes(good.begin(), good.end() - 30), 0},
        {"corrupt data", corruptData, 0},
    };
    for (const auto& k : cases) {
        MemoryLoad load(k.bytes);
        XLibPng dec;
        if (k.headerError) {
            EXPECT_EQ(dec.ReadHeader(&load.ctx), 0) << k.name;
            EXPECT_EQ(dec.GetError(), k.headerError) << k.name;
            EXPECT_EQ(dec.readStruct, nullptr) << k.name;
            continue;
        }
        ASSERT_EQ(dec.ReadHeader(&load.ctx), 1) << k.name;
        XBitmap bmp;
        ASSERT_TRUE(bmp.Create(8, 8, 24));
        EXPECT_EQ(dec.Decode(&load.ctx, bmp.bits, bmp.stride, bmp.padding, 3), 0) << k.name;
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_READ) << k.name;
    }
    // Decode without a header; a decode into rows of the wrong pixel size is refused.
    XLibPng dec;
    XBitmapLoadContext ctx;
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(8, 8, 32));
    EXPECT_EQ(dec.Decode(&ctx, bmp.bits, bmp.stride, bmp.padding, 4), 0);
    EXPECT_EQ(dec.GetError(), XBITMAP_ERR_NOT_OPEN);
    MemoryLoad load(good);
    ASSERT_EQ(dec.ReadHeader(&load.ctx), 1);
    EXPECT_EQ(dec.Decode(&load.ctx, bmp.bits, bmp.stride, bmp.padding, 4), 0);
    EXPECT_EQ(dec.GetError(), XBITMAP_ERR_PIXEL_SIZE);
}

// Rows are written at the stride the caller gives: a stride shorter than a row in bytes
// (though longer than the row in pixels) is refused with its code and nothing is written,
// the exact row size decodes.
TEST(LibPng, StrideShorterThanTheRowIsRefused)
{
    const int w = 8, h = 8;
    const struct
    {
        int colorType, bytesPerPixel, stride;
        bool decodes;
    } cases[] = {
        {PNG_COLOR_TYPE_RGB, 3, w * 3, true},
        {PNG_COLOR_TYPE_RGB, 3, w * 3 - 1, false},
        {PNG_COLOR_TYPE_RGB, 3, w, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 4, w * 4, true},
        {PNG_COLOR_TYPE_RGB_ALPHA, 4, w * 4 - 1, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 4, w * 3, false},
    };
    for (const auto& k : cases) {
        const int channels = k.bytesPerPixel;
        const Bytes file =
            WriteWithLibpng(w, h, k.colorType, PNG_INTERLACE_NONE, Gradient(w, h, channels));
        MemoryLoad load(file);
        XLibPng dec;
        ASSERT_EQ(dec.ReadHeader(&load.ctx), 1) << k.stride;
        // The rows, then a guard that a write past the last row would change.
        const size_t rowsBytes = static_cast<size_t>(k.stride) * h;
        Bytes buffer(rowsBytes + 64, 0xA5);
        const int padding = k.stride - w * k.bytesPerPixel;
        const int result = dec.Decode(&load.ctx, buffer.data(), k.stride, padding, k.bytesPerPixel);
        const auto untouched = [&](size_t from, size_t to) {
            return std::all_of(buffer.begin() + from, buffer.begin() + to,
                               [](uint8_t b) { return b == 0xA5; });
        };
        EXPECT_TRUE(untouched(rowsBytes, buffer.size())) << k.stride << ": written past the rows";
        if (k.decodes) {
            EXPECT_EQ(result, 1) << k.stride;
            // Last pixel of the last row, B G R from the gradient's R G B.
            const uint8_t* last = buffer.data() + (h - 1) * k.stride + (w - 1) * k.bytesPerPixel;
            EXPECT_EQ(last[2], static_cast<uint8_t>((w - 1) * 17 + (h - 1) * 5)) << k.stride;
        } else {
            EXPECT_EQ(result, 0) << k.stride;
            EXPECT_EQ(dec.GetError(), XBITMAP_ERR_READ) << k.stride;
            EXPECT_TRUE(untouched(0, rowsBytes)) << k.stride << ": nothing is written";
        }
    }
}

// The most memory the process has used so far.
uint64_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

TEST(LibPng, ChunksAreNotAllocatedAtTheLengthTheyDeclare)
{
    // A text or palette chunk declaring 2 GiB in a file of a few bytes: libpng only
    // warned and allocated (and cleared) the declared length, 1-2 GB per load.
    ASSERT_GT(PeakMemory(), 0u);
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT"}) {
        SCOPED_TRACE(type);
        PngWriter p;
        p.Ihdr(4, 4, 8, 2);
        Put32BE(p.bytes, 0x7FFFFFF0);
        p.bytes.insert(p.bytes.end(), type, type + 4);
        p.bytes.insert(p.bytes.end(), {'k', 0, 't', 'e', 'x', 't'});
        const uint64_t before = PeakMemory();
        MemoryLoad load(p.bytes);
        XLibPng dec;
        EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_BAD_HEADER);
        EXPECT_LT(PeakMemory() - before, 64u << 20);
    }
    // A large text chunk that is really there is skipped and the image loads.
    PngWriter p;
    p.Ihdr(2, 1, 8, 2);
    Bytes text = {'k', 0};
    text.resize(12 << 20, 'x');
    p.Chunk("tEXt", text);
    p.Idat(Deflate({{1, 2, 3, 4, 5, 6}}));
    p.End();
    XBitmap bmp;
    ASSERT_EQ(imagetest::LoadBytes(bmp, p.bytes), 1) << bmp.error;
    EXPECT_EQ(Pixel(bmp, 1, 0) & 0xFFFFFF, 0x040506u);
}

TEST(LibPng, HeadersClaimingMoreRowsThanTheDataHoldAreRefused)
{
    // 60000 x 60000 from a few bytes of image data: more than deflate can pack into them.
    PngWriter p;
    p.Ihdr(60000, 60000, 8, 6);
    p.Idat(Deflate({{1, 2, 3, 4}}));
    p.End();
    MemoryLoad load(p.bytes);
    XLibPng dec;
    EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
    EXPECT_EQ(dec.GetError(), XBITMAP_ERR_TRUNCATED);
}

TEST(LibPng, SaveReadsBackTheSameBytes)
{
    for (int bpp : {24, 32}) {
        XBitmap bmp;
        ASSERT_TRUE(bmp.Create(7, 5, bpp));
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7 * bmp.bytesPerPixel; x++)
                bmp.bits[y * bmp.stride + x] = static_cast<uint8_t>(x * 31 + y * 7);
        XBitmapMemoryStream out(nullptr, 0, false, true);
        XBitmapSaveOptions options = {0, 0, 0, XBFT_PNG};
        ASSERT_EQ(bmp.Save(&out, &options), 1);
        const Bytes file(out.data, out.data + out.Tell());
        free(out.data);
        XBitmap back;
        XBitmapLoadContext ctx;
        ASSERT_EQ(back.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())), 1);
        ASSERT_EQ(back.bitsPerPixel, bpp);
        for (int y = 0; y < 5; y++)
            EXPECT_EQ(memcmp(bmp.bits + y * bmp.stride, back.bits + y * back.stride,
                             7 * bmp.bytesPerPixel),
                      0)
                << bpp << " row " << y;
    }
    // A stream that cannot be written: 0, nothing thrown.
    class Failing : public XBitmapMemoryStream
    {
    public:
        int Write(const void*, int) override { return 0; }
    } failing;
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(4, 4, 24));
    XBitmapSaveOptions options = {0, 0, 0, XBFT_PNG};
    XLibPng enc;
    EXPECT_EQ(enc.Save(&bmp, &failing, &options), 0);
    EXPECT_EQ(enc.GetError(), XBITMAP_ERR_WRITE);
    XBitmap grey;
    EXPECT_EQ(enc.Save(&grey, &failing, &options), 0);
}

namespace {

size_t WorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

} // namespace

TEST(LibPng, ProgressIsReportedAndCancelEndsTheDecode)
{
    const int w = 64, h = 1024;
    const std::vector<Bytes> rows = Gradient(w, h, 4);
    const struct
    {
        const char* name;
        int interlace;
    } kinds[] = {{"plain", PNG_INTERLACE_NONE}, {"interlaced", PNG_INTERLACE_ADAM7}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes file = WriteWithLibpng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, kind.interlace, rows);
        XBitmap reference;
        XBitmapLoadContext plainCtx;
        ASSERT_EQ(reference.LoadFromMemory(&plainCtx, file.data(), static_cast<int>(file.size())),
                  1);

        // Not cancelled: reports every 64 rows (of each pass), rising, below the height; the
        // pixels are those of a load without a sink.
        {
            RowRecorder all(INT_MAX);
            XBitmapLoadContext ctx;
            ctx.progress = &all;
            XBitmap bmp;
            ASSERT_EQ(bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())), 1);
            EXPECT_EQ(all.count, h);
            EXPECT_EQ(all.rows.size(), kind.interlace ? 7u * h / 64 : size_t(h) / 64);
            EXPECT_TRUE(std::is_sorted(all.rows.begin(), all.rows.end()));
            EXPECT_LT(all.rows.back(), h);
            for (int y = 0; y < h; y++)
                ASSERT_EQ(memcmp(bmp.bits + y * bmp.stride, reference.bits + y * reference.stride,
                                 w * 4),
                          0)
                    << y;
        }

        // Cancelled part way, through the single-image load and through the animation
        // loader the cache uses: the load fails with the cancel, keeps no frame, and stops
        // at the report that asked.
        {
            RowRecorder stop(200);
            XBitmapLoadContext ctx;
            ctx.progress = &stop;
            XBitmap bmp;
            EXPECT_EQ(bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())), 0);
            EXPECT_EQ(bmp.error, XBITMAP_ERR_CANCELLED);
            ASSERT_FALSE(stop.rows.empty());
            EXPECT_GE(stop.rows.back(), 200);
            EXPECT_LT(stop.rows.back(), 200 + 64);
        }
        ExpectCancelledPageLoad(file, 200);
    }
}

TEST(LibPng, CancelledDecodesLeaveNothingBehind)
{
    // 256 KiB per image and some 40 KiB per library reader: either left behind by each
    // cancelled decode shows in the working set well before 1000 of them are done.
    const int w = 256, h = 256;
    const Bytes file =
        WriteWithLibpng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, Gradient(w, h, 4));
    for (int i = 0; i < 20; i++)
        ExpectCancelledPageLoad(file, 128); // the heap's own growth first
    const size_t before = WorkingSet();
    for (int i = 0; i < 1000; i++)
        ExpectCancelledPageLoad(file, 128);
    EXPECT_LT(WorkingSet(), before + (16u << 20));
}
