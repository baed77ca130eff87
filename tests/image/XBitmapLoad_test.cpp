// The load and save paths of XBitmap through the codec registry, with test codecs put in
// front of the registry.
#include "image/XBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/XPath.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapGlobals.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "image/XExifReader.h"
#include "image/codecs/XLibBmp.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

// What the test decoder reports and does.
struct FakeSpec
{
    int width = 8;
    int height = 4;
    int nativeBpp = 32;
    bool canScale = false;
    bool anyDepth = false;
    std::set<int> writes = {4}; // the bytes per pixel it writes
    int headerError = 0;        // ReadHeader fails with it when non-zero
    int failAfterRows = -1;     // Decode fails after so many rows
    int failError = XBITMAP_ERR_READ;
};

FakeSpec g_spec;
int g_decodeCalls;
int g_lastW, g_lastH;

// Pixel (x, y) of the test image: B = x, G = y, R = 0x80, A by column: 0, 128, else 255.
uint8_t FakeAlpha(int x)
{
    return x == 0 ? 0 : x == 1 ? 128 : 255;
}

class FakeDecoder : public XBitmapDecoder
{
public:
    int ReadHeader(XBitmapLoadContext* ctx) override
    {
        if (g_spec.headerError) {
            m_error = g_spec.headerError;
            return 0;
        }
        ctx->width = g_spec.width;
        ctx->height = g_spec.height;
        ctx->nativeBpp = g_spec.nativeBpp;
        ctx->canScale = g_spec.canScale;
        ctx->anyDepth = g_spec.anyDepth;
        ctx->pixelFormat = XBPF_RGB24;
        return 1;
    }
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int, int bpp) override
    {
        g_decodeCalls++;
        if (!g_spec.writes.count(bpp)) {
            m_error = XBITMAP_ERR_PIXEL_SIZE;
            return 0;
        }
        int w = ctx->width, h = ctx->height;
        if (ctx->canScale && ctx->denom > 1) {
            w = (w + ctx->denom - 1) / ctx->denom;
            h = (h + ctx->denom - 1) / ctx->denom;
        }
        g_lastW = w;
        g_lastH = h;
        for (int y = 0; y < h; y++) {
            if (y == g_spec.failAfterRows) {
                m_error = g_spec.failError;
                return 0;
            }
            for (int x = 0; x < w; x++) {
                uint8_t* p = bits + y * stride + x * bpp;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = 0x80;
                if (bpp == 4)
                    p[3] = FakeAlpha(x);
            }
        }
        return 1;
    }
    void Close() override {}
    int GetError() override { return m_error; }

private:
    int m_error = 0;
};

XBitmapDecoder* CreateFakeDecoder()
{
    return new FakeDecoder();
}

// The test decoder serves bitmap files ("BM") while the scope lives.
class FakeBmpScope
{
public:
    FakeBmpScope() : m_front({CreateFakeDecoder, nullptr, XBFT_BMP})
    {
        g_spec = FakeSpec();
        g_decodeCalls = 0;
    }

private:
    FrontCodec m_front;
};

// Enough bytes to be sniffed as a bitmap file.
Bytes BmBytes()
{
    Bytes b(64, 0);
    b[0] = 'B';
    b[1] = 'M';
    return b;
}

int LoadFake(XBitmap& bmp, XBitmapLoadContext& ctx)
{
    static const Bytes bytes = BmBytes();
    return bmp.LoadFromMemory(&ctx, bytes.data(), static_cast<int>(bytes.size()));
}

// An encoder that writes a few bytes and then fails.
class FailingEncoder : public XBitmapEncoder
{
public:
    int Save(const XBitmap*, XBitmapStream* stream, const XBitmapSaveOptions*) override
    {
        stream->Write("partial", 7);
        return 0;
    }
    int GetError() override { return XBITMAP_ERR_WRITE; }
};

XBitmapEncoder* CreateFailingEncoder()
{
    return new FailingEncoder();
}

} // namespace

// The damaged-file tests rely on the guard page: the byte after the block must fault.
TEST(ImageTestSupport, GuardedBlockEndsAtAnUntouchablePage)
{
    for (size_t n : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(5000)}) {
        const GuardedBlock block(Bytes(n, 7));
        ASSERT_EQ(static_cast<int>(n), block.size());
        if (n) {
            EXPECT_EQ(7, block.data()[n - 1]);
        }
        EXPECT_TRUE(IsBadReadPtr(block.data() + n, 1)) << n;
    }
}

TEST(XBitmapCodecRegistry, BuiltInCodecsKeepTheirOrder)
{
    const XBitmapCodecRegistry& r = XBitmapCodecRegistry::Instance();
    // The position of each type's first entry follows the fixed order of the codecs.
    std::vector<XBitmapFileType> order;
    for (size_t i = 0; i < r.entries.GetCount(); i++)
        order.push_back(r.entries[i].fileType);
    const XBitmapFileType expected[] = {XBFT_TGA, XBFT_BMP, XBFT_PCX, XBFT_PNM};
    size_t last = 0;
    for (XBitmapFileType type : expected) {
        auto it = std::find(order.begin(), order.end(), type);
        ASSERT_NE(order.end(), it) << type;
        const size_t at = static_cast<size_t>(it - order.begin());
        EXPECT_GE(at, last) << type;
        last = at;
    }
    XBitmapDecoder* bmpDecoder = r.CreateDecoder(XBFT_BMP);
    XBitmapEncoder* bmpEncoder = r.CreateEncoder(XBFT_BMP);
    EXPECT_NE(nullptr, bmpDecoder);
    EXPECT_NE(nullptr, bmpEncoder);
    delete bmpDecoder;
    delete bmpEncoder;
    EXPECT_EQ(nullptr, r.CreateEncoder(XBFT_TGA));
    EXPECT_EQ(nullptr, r.CreateDecoder(XBFT_UGOIRA));
    EXPECT_EQ(nullptr, r.CreateDecoder(XBFT_HCS0));
}

TEST(XBitmapLoad, DownscaleFactor)
{
    const struct
    {
        int width, height, wantW, wantH, presetDenom;
        int denom, outW, outH;
    } cases[] = {
        {4000, 3000, 1000, 1000, 0, 4, 1000, 750}, // 4000/8 and 3000/8 fall short
        {10000, 100, 100, 0, 0, 8, 1250, 13},      // the loop reaches 16, cut to 8
        {1001, 1001, 0, 0, 2, 2, 501, 501},        // a preset factor, rounded up
        {800, 600, 1000, 1000, 0, 1, 800, 600},    // already smaller than wanted
        {800, 6000, 0, 1000, 0, 4, 200, 1500},     // height alone decides
    };
    for (const auto& c : cases) {
        FakeBmpScope scope;
        g_spec.width = c.width;
        g_spec.height = c.height;
        g_spec.canScale = true;
        XBitmapLoadContext ctx;
        ctx.wantWidth = c.wantW;
        ctx.wantHeight = c.wantH;
        ctx.denom = c.presetDenom;
        XBitmap bmp;
        ASSERT_EQ(1, LoadFake(bmp, ctx)) << c.width;
        EXPECT_EQ(c.denom, ctx.denom) << c.width;
        EXPECT_EQ(c.outW, bmp.width) << c.width;
        EXPECT_EQ(c.outH, bmp.height) << c.width;
        EXPECT_EQ(c.denom > 1 ? 1 : 0, bmp.reduced) << c.width;
        EXPECT_EQ(c.width, bmp.imageWidth);
        EXPECT_EQ(c.height, bmp.imageHeight);
        EXPECT_EQ(c.denom > 1 ? c.width : 0, bmp.originalWidth);
        EXPECT_EQ(XBFT_BMP, bmp.fileType);
        EXPECT_EQ(XBPF_RGB24, bmp.pixelFormat);
    }
}

TEST(XBitmapLoad, NonScalingDecoderIsNeverMarkedReduced)
{
    FakeBmpScope scope;
    g_spec.width = 4000;
    g_spec.height = 3000;
    XBitmapLoadContext ctx;
    ctx.wantWidth = 1000;
    ctx.denom = 2;
    XBitmap bmp;
    ASSERT_EQ(1, LoadFake(bmp, ctx));
    EXPECT_EQ(4000, bmp.width);
    EXPECT_EQ(0, bmp.reduced);
}

TEST(XBitmapLoad, DepthFallbackGoesThroughBlit)
{
    // A decoder that writes only 3 bytes per pixel, asked for 32 bits: alpha 255.
    {
        FakeBmpScope scope;
        g_spec.nativeBpp = 24;
        g_spec.writes = {3};
        XBitmapLoadContext ctx;
        ctx.wantBpp = 32;
        XBitmap bmp;
        ASSERT_EQ(1, LoadFake(bmp, ctx));
        EXPECT_EQ(32, bmp.bitsPerPixel);
        EXPECT_EQ(0xFF800305u, Pixel(bmp, 5, 3));
        EXPECT_EQ(0xFF800000u, Pixel(bmp, 0, 0));
    }
    // A 32-bit decoder asked for 24 bits: composited onto black.
    for (bool anyDepth : {false, true}) {
        FakeBmpScope scope;
        g_spec.anyDepth = anyDepth; // claims any depth but refuses 3 bytes: step 7's path
        XBitmapLoadContext ctx;
        ctx.wantBpp = 24;
        XBitmap bmp;
        ASSERT_EQ(1, LoadFake(bmp, ctx)) << anyDepth;
        EXPECT_EQ(24, bmp.bitsPerPixel);
        EXPECT_EQ(0x000000u, Pixel(bmp, 0, 2)) << "alpha 0 becomes black";
        const uint32_t half = Pixel(bmp, 1, 2);
        EXPECT_NEAR(0x40, (half >> 16) & 0xFF, 1);
        EXPECT_NEAR(1, (half >> 8) & 0xFF, 1);
        EXPECT_EQ(0x800203u, Pixel(bmp, 3, 2)) << "opaque pixels unchanged";
        EXPECT_EQ(anyDepth ? 2 : 1, g_decodeCalls);
    }
}

TEST(XBitmapLoad, FailuresLeaveTheirCode)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int error;
    };
    Bytes unknown(64, 0x55);
    Bytes hcs0(64, 0);
    memcpy(hcs0.data(), "HCS0", 4);
    Bytes zip(64, 0);
    memcpy(zip.data(), "PK\x03\x04", 4);
    Bytes shortBm = {'B', 'M', 0, 0};
    const Case cases[] = {
        {"unknown type", unknown, XBITMAP_ERR_UNKNOWN_TYPE},
        {"HCS0 has no codec", hcs0, XBITMAP_ERR_NOT_SUPPORTED},
        {"a zip is no single image", zip, XBITMAP_ERR_NOT_SUPPORTED},
        // Short files are sniffed on what they hold: this one is a bitmap file whose
        // header is cut.
        {"a bitmap file of four bytes", shortBm, XBITMAP_ERR_BAD_HEADER},
        {"an empty file", Bytes(), XBITMAP_ERR_UNKNOWN_TYPE},
    };
    for (const Case& c : cases) {
        XBitmap bmp;
        EXPECT_EQ(0, LoadBytes(bmp, c.bytes)) << c.what;
        EXPECT_EQ(c.error, bmp.error) << c.what;
        EXPECT_EQ(nullptr, bmp.handle) << c.what;
    }
}

TEST(XBitmapLoad, DecoderStatesAndErrors)
{
    FakeBmpScope scope;
    XBitmapMemoryStream stream;
    const Bytes bytes = BmBytes();
    stream.data = const_cast<uint8_t*>(bytes.data());
    stream.size = static_cast<int>(bytes.size());

    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    XBitmap bmp;
    EXPECT_EQ(0, bmp.Decode(&ctx));
    EXPECT_EQ(XBITMAP_ERR_NOT_OPEN, bmp.error);

    ASSERT_EQ(1, bmp.OpenDecoder(&ctx));
    EXPECT_EQ(0, bmp.OpenDecoder(&ctx));
    EXPECT_EQ(XBITMAP_ERR_ALREADY_OPEN, bmp.error);
    EXPECT_EQ(nullptr, bmp.handle);
    ctx.nativeBpp = 0;
    EXPECT_EQ(0, bmp.Decode(&ctx));
    EXPECT_EQ(XBITMAP_ERR_BAD_DEPTH, bmp.error);
    ctx.CloseDecoder();

    // A header failure keeps the decoder's code; the decoder stays for the owner.
    g_spec.headerError = XBITMAP_ERR_BAD_HEADER;
    stream.Seek(0, XBITMAP_SEEK_BEGIN);
    EXPECT_EQ(0, bmp.Load(&ctx));
    EXPECT_EQ(XBITMAP_ERR_BAD_HEADER, bmp.error);
    EXPECT_NE(nullptr, ctx.decoder);
    ctx.Free();
    EXPECT_EQ(nullptr, ctx.decoder);
}

TEST(XBitmapLoad, BrokenDecodeKeepsTheRowsItWrote)
{
    FakeBmpScope scope;
    g_spec.failAfterRows = 2;
    XBitmapLoadContext ctx;
    XBitmap bmp;
    EXPECT_EQ(0, LoadFake(bmp, ctx));
    EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
    ASSERT_NE(nullptr, bmp.handle);
    EXPECT_EQ(0xFF800105u, Pixel(bmp, 5, 1));
    EXPECT_EQ(0u, Pixel(bmp, 5, 3));
}

TEST(XBitmapLoad, ExifThumbnailInsteadOfTheImage)
{
    const Bytes thumb = MakeBmp24(4, 3, [](int x, int y) { return 0x102030u + x; });
    const Bytes image = MakeBmp24(40, 30, [](int, int) { return 0xFFFFFFu; });
    for (bool goodThumb : {true, false}) {
        XBitmapLoadContext ctx;
        ctx.exifReader = new XExifReader();
        ctx.exifReader->info.valid = 1;
        const size_t n = goodThumb ? thumb.size() : 10;
        ctx.exifReader->info.thumbnail = static_cast<uint8_t*>(malloc(n));
        memcpy(ctx.exifReader->info.thumbnail, thumb.data(), n);
        ctx.exifReader->info.thumbnailSize = static_cast<int>(n);
        ctx.useExifThumbnail = 1;
        XBitmap bmp;
        ASSERT_EQ(1, bmp.LoadFromMemory(&ctx, image.data(), static_cast<int>(image.size())));
        EXPECT_EQ(0, ctx.useExifThumbnail);
        if (goodThumb) {
            EXPECT_EQ(4, bmp.width);
            EXPECT_EQ(1, bmp.reduced);
            EXPECT_EQ(40, bmp.originalWidth);
            EXPECT_EQ(30, bmp.imageHeight);
            EXPECT_EQ(0xFF102032u, Pixel(bmp, 2, 0));
        } else {
            // A broken thumbnail: the image itself, read from where the load began.
            EXPECT_EQ(40, bmp.width);
            EXPECT_EQ(0, bmp.reduced);
        }
    }
}

// A bitmap decoder that, from its second header on (the nested load of a thumbnail),
// parses EXIF data into the context's reader first, as a JPEG decoder does when the
// thumbnail carries an APP1 block of its own: the reader's info is cleared.
int g_headersRead;

class ExifParsingBmpDecoder : public XLibBmp
{
public:
    int ReadHeader(XBitmapLoadContext* ctx) override
    {
        if (++g_headersRead > 1 && ctx->exifReader)
            ctx->exifReader->Reset();
        return XLibBmp::ReadHeader(ctx);
    }
};

XBitmapDecoder* CreateExifParsingBmpDecoder()
{
    return new ExifParsingBmpDecoder();
}

TEST(XBitmapLoad, ThumbnailSurvivesANestedExifParse)
{
    FrontCodec front({CreateExifParsingBmpDecoder, nullptr, XBFT_BMP});
    g_headersRead = 0;
    const Bytes thumb = MakeBmp24(4, 3, [](int x, int y) { return 0x102030u + x; });
    const Bytes image = MakeBmp24(40, 30, [](int, int) { return 0xFFFFFFu; });
    XBitmapLoadContext ctx;
    ctx.exifReader = new XExifReader();
    ctx.exifReader->info.valid = 1;
    ctx.exifReader->info.thumbnail = static_cast<uint8_t*>(malloc(thumb.size()));
    memcpy(ctx.exifReader->info.thumbnail, thumb.data(), thumb.size());
    ctx.exifReader->info.thumbnailSize = static_cast<int>(thumb.size());
    ctx.useExifThumbnail = 1;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.LoadFromMemory(&ctx, image.data(), static_cast<int>(image.size())));
    EXPECT_EQ(2, g_headersRead);
    EXPECT_EQ(4, bmp.width);
    EXPECT_EQ(0xFF102032u, Pixel(bmp, 2, 0));
    // The block that was read was not freed under the nested load: it is still the
    // reader's thumbnail.
    ASSERT_NE(nullptr, ctx.exifReader->info.thumbnail);
    ASSERT_EQ(static_cast<int>(thumb.size()), ctx.exifReader->info.thumbnailSize);
    EXPECT_EQ(0, memcmp(thumb.data(), ctx.exifReader->info.thumbnail, thumb.size()));
}

TEST(XBitmapLoad, EmbeddedPreviewFromSixtyFourKiB)
{
    const Bytes image = MakeBmp24(40, 30, [](int, int) { return 0xFFFFFFu; });
    Bytes small = MakeBmp24(8, 8, [](int, int) { return 0x0000FFu; });
    for (int size : {65535, 65536}) {
        Bytes preview = small;
        preview.resize(static_cast<size_t>(size), 0);
        XBitmapLoadContext ctx;
        ctx.preview.Assign(size, preview.data());
        ctx.useEmbeddedPreview = 1;
        ctx.wantPreview = 1;
        XBitmap bmp;
        ASSERT_EQ(1, bmp.LoadFromMemory(&ctx, image.data(), static_cast<int>(image.size())));
        EXPECT_EQ(size == 65536 ? 8 : 40, bmp.width) << size;
        EXPECT_EQ(size == 65536 ? 0 : 1, ctx.useEmbeddedPreview) << size;
        EXPECT_EQ(size, ctx.preview.size) << "the preview stays for the caller";
    }
}

TEST(XBitmapLoad, FilesWithAndWithoutAContext)
{
    ScratchDir dir;
    const Bytes bytes = MakeBmp24(5, 2, [](int x, int y) { return 0x010203u * (x + y); });
    const std::wstring path = dir.Write(L"five.bmp", bytes);
    XBitmap a;
    ASSERT_EQ(1, a.LoadFromFile(nullptr, path.c_str()));
    EXPECT_EQ(5, a.width);
    EXPECT_EQ(32, a.bitsPerPixel);
    EXPECT_EQ(0xFF030609u, Pixel(a, 2, 1));

    XBitmapLoadContext ctx;
    ctx.wantBpp = 24;
    XBitmap b;
    ASSERT_EQ(1, b.LoadFromFile(&ctx, path.c_str()));
    EXPECT_EQ(24, b.bitsPerPixel);
    EXPECT_EQ(path.c_str(), ctx.path);
    EXPECT_EQ(nullptr, ctx.stream);

    // A type known only by its extension loads without a caller's context too.
    // 18 header bytes, two grey pixels, and padding up to what detection reads.
    const uint8_t tga[28] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0, 10, 200};
    const std::wstring tgaPath = dir.Write(L"grey.tga", Bytes(tga, tga + sizeof(tga)));
    XBitmap c;
    ASSERT_EQ(1, c.LoadFromFile(nullptr, tgaPath.c_str()));
    EXPECT_EQ(0x00C8C8C8u, Pixel(c, 1, 0));

    XBitmap missing;
    EXPECT_EQ(0, missing.LoadFromFile(nullptr, dir.Path(L"none.bmp").c_str()));
}

TEST(XBitmapSave, NoEncoderOrAFailedEncoderLeavesNoFile)
{
    ScratchDir dir;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(3, 2, 24));

    const XBitmapSaveOptions gif = {90, 0, 0, XBFT_GIF};
    const std::wstring gifPath = dir.Path(L"out.gif");
    EXPECT_EQ(0, bmp.SaveToFile(gifPath.c_str(), &gif));
    EXPECT_EQ(XBITMAP_ERR_NOT_SUPPORTED, bmp.error);
    EXPECT_FALSE(FileExistsAt(gifPath));

    FrontCodec failing({nullptr, CreateFailingEncoder, XBFT_TIFF});
    const XBitmapSaveOptions tiff = {0, 0, 0, XBFT_TIFF};
    const std::wstring tiffPath = dir.Path(L"out.tif");
    EXPECT_EQ(0, bmp.SaveToFile(tiffPath.c_str(), &tiff));
    EXPECT_EQ(XBITMAP_ERR_WRITE, bmp.error);
    EXPECT_FALSE(FileExistsAt(tiffPath));

    bmp.error = 77;
    EXPECT_EQ(0, bmp.Save(nullptr, nullptr));
    EXPECT_EQ(77, bmp.error);
    EXPECT_EQ(0, bmp.SaveToFile(dir.Path(L"no\\such\\folder.bmp").c_str(), &tiff));
}

TEST(XBitmapSave, SaveToNewFileNeverReplacesAFile)
{
    ScratchDir dir;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(4, 3, 24));
    const XBitmapSaveOptions bmpOptions = {0, 0, 4, XBFT_BMP};
    const std::wstring path = dir.Path(L"taken.bmp");
    dir.WriteFile(L"taken.bmp", "someone's file");
    EXPECT_EQ(0, bmp.SaveToNewFile(path.c_str(), &bmpOptions));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
    const Bytes kept = ReadWholeFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone's file");

    const std::wstring fresh = dir.Path(L"fresh.bmp");
    EXPECT_EQ(1, bmp.SaveToNewFile(fresh.c_str(), &bmpOptions));
    XBitmap back;
    EXPECT_EQ(1, back.LoadFromFile(nullptr, fresh.c_str()));
    EXPECT_EQ(4, back.width);
    // a failed encoder leaves no file behind, as with SaveToFile
    const XBitmapSaveOptions gif = {90, 0, 0, XBFT_GIF};
    EXPECT_EQ(0, bmp.SaveToNewFile(dir.Path(L"out.gif").c_str(), &gif));
    EXPECT_FALSE(FileExistsAt(dir.Path(L"out.gif")));
}

TEST(XBitmapSave, SaveAsBmpReadsBack)
{
    ScratchDir dir;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(7, 3, 24));
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 7; x++)
            bmp.SetPixel(x, y, RGB(10 * x, 20 * y, 7));
    const std::wstring path = dir.Path(L"saved.bmp");
    ASSERT_EQ(1, bmp.SaveAsBmp(path.c_str()));
    EXPECT_EQ(0, bmp.error);
    EXPECT_EQ(54u + 24 * 3, ReadWholeFile(path).size());

    XBitmapLoadContext ctx;
    ctx.wantBpp = 24;
    XBitmap back;
    ASSERT_EQ(1, back.LoadFromFile(&ctx, path.c_str()));
    ASSERT_EQ(7, back.width);
    ASSERT_EQ(3, back.height);
    for (int y = 0; y < 3; y++)
        EXPECT_EQ(0, memcmp(bmp.bits + y * bmp.stride, back.bits + y * back.stride, 21)) << y;

    XBitmap deep;
    ASSERT_EQ(1, deep.Create(3, 1, 32));
    EXPECT_EQ(0, deep.SaveAsBmp(dir.Path(L"deep.bmp").c_str()));
    EXPECT_EQ(XBITMAP_ERR_BAD_DEPTH, deep.error);
    EXPECT_FALSE(FileExistsAt(dir.Path(L"deep.bmp")));
}

TEST(XBitmapGlobals, LibrariesLoadOnceAcrossThreads)
{
    // Both libraries are the build's own, in the "dll" folder beside this program (the
    // default paths). The codecs' tests rely on the first answers, so they must be the
    // real libraries.
    XBitmapGlobals& g = XBitmapGlobals::Instance();
    EXPECT_EQ(GetAppFolder() + L"dll\\libraw32.dll", g.rawDllPath);
    EXPECT_EQ(GetAppFolder() + L"dll\\libbpg32.dll", g.bpgDllPath);
    std::vector<HMODULE> bpg(8), raw(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([&, i] {
            bpg[i] = g.GetBpgDll();
            raw[i] = g.GetRawDll();
        });
    for (auto& t : threads)
        t.join();
    ASSERT_NE(nullptr, raw[0]);
    ASSERT_NE(nullptr, bpg[0]);
    EXPECT_NE(raw[0], bpg[0]);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(raw[0], raw[i]);
        EXPECT_EQ(bpg[0], bpg[i]);
    }
    // The first answer is final.
    g.bpgDllPath = L"version.dll";
    EXPECT_EQ(bpg[0], g.GetBpgDll());
    g.rawDllPath = L"version.dll";
    EXPECT_EQ(raw[0], g.GetRawDll());
    g.rawDllPath = GetAppFolder() + L"dll\\libraw32.dll";
    g.bpgDllPath = GetAppFolder() + L"dll\\libbpg32.dll";
}
