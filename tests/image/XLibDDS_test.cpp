// The DDS decoder: block-compressed and plain files written by ImageMagick compared with
// ImageMagick's decoding, and every uncompressed layout built here.
#include "image/codecs/XLibDDS.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/ReferenceImages.h"

using namespace imagetest;

namespace {

// Header fields plus the bytes that follow them. The defaults describe a 3 x 2, 24-bit picture,
// which needs 18 bytes; data starts empty, so each test has to supply its own.
struct DdsSpec
{
    // 0x1000 is the pixel format bit. The "no pixel format flag" case below sets 0x7 and so drops
    // it.
    uint32_t flags = 0x100F; // caps, height, width, pitch, pixel format
    uint32_t width = 3;
    uint32_t height = 2;
    // Picks the kind of layout: 0x40 colour masks, 0x4 FourCC, 0x20000 luminance, 0x2 alpha alone,
    // 0x8 and 0x20 palettes of 4 and 8 bits. Adding 0x1 says the alpha mask counts.
    uint32_t pfFlags = 0x40;
    uint32_t fourCC = 0;
    uint32_t bits = 24;
    // In the order red, green, blue, alpha, as they stand in the file.
    uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    Bytes data;
};

// Lays out the 4-byte magic, the 124-byte header and then the data untouched, so pixels or a
// palette start at byte 128. Nothing is checked against the data, which lets tests build headers
// that claim more than the file holds.
Bytes MakeDds(const DdsSpec& s)
{
    Bytes b;
    PutText(b, "DDS ");
    Put32(b, 124);
    Put32(b, s.flags);
    // The format stores height before width; swapping the two would turn the 3 x 2 pictures into 2
    // x 3.
    Put32(b, s.height);
    Put32(b, s.width);
    // Pitch, depth and mipmap count stay zero, so a load that succeeds here cannot have relied on
    // a row size from the header.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    // The eleven reserved words, which bring the file to byte 76, where the pixel format block
    // starts.
    b.resize(b.size() + 44, 0);
    // The size of the pixel format block itself: eight words, the four masks included.
    Put32(b, 32);
    Put32(b, s.pfFlags);
    Put32(b, s.fourCC);
    Put32(b, s.bits);
    for (uint32_t m : s.masks)
        Put32(b, m);
    // The caps words and the last reserved one; they end the header at 108 + 20 = 128 bytes.
    b.resize(b.size() + 20, 0);
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// Packs the first letter into the low byte: "DXT5" gives 0x35545844. The casts through uint8_t
// keep a negative char from spreading its sign over the other bytes. The text needs at least four
// characters.
uint32_t FourCC(const char* t)
{
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// Asks for 32 bits per pixel whatever the file holds, so alpha can be compared along with colour
// in every layout.
int Load(XBitmap& bmp, const Bytes& file)
{
    return LoadBytes(bmp, file, L"x.dds", 32);
}

} // namespace

TEST(XLibDDS, MatchesImageMagick)
{
    // Block colours are interpolated with slightly different rounding by the two.
    const struct
    {
        const char* name;
        // Zero for the uncompressed files, where no interpolation can account for a difference.
        int tolerance;
    } cases[] = {{"dxt1-5x5", 2}, {"dxt1", 2}, {"dxt3", 2}, {"dxt5", 2}, {"rgb24", 0}, {"rgba32", 0}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        const Bytes file = Fixture("dds/" + name + ".dds");
        ASSERT_FALSE(file.empty()) << name;
        XBitmap bmp;
        ASSERT_EQ(1, Load(bmp, file)) << name << " error " << bmp.error;
        ExpectMatches(bmp, ReferenceFixture("dds/" + name + ".ref.pam"), c.tolerance, name);
    }
}

TEST(XLibDDS, BlockImagesReadOnlyTheirBlocks)
{
    // 5 x 5 DXT1: four blocks of 8 bytes; more data after them (mipmaps) is not read,
    // one byte less is refused before any pixel.
    Bytes file = Fixture("dds/dxt1-5x5.dds");
    // Five pixels round up to two blocks each way, so 2 x 2 blocks of 8 bytes follow the 128-byte
    // header.
    ASSERT_EQ(size_t(128 + 4 * 8), file.size());
    XBitmap bmp;
    file.resize(file.size() + 8, 0xEE);
    ASSERT_EQ(1, Load(bmp, file));
    EXPECT_EQ(5, bmp.width);
    // Takes off the added 8 bytes and also the last byte of the fourth block.
    file.resize(128 + 4 * 8 - 1);
    EXPECT_EQ(0, Load(bmp, file));
    EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
    Bytes cut = Fixture("dds/dxt5.dds");
    // A DXT5 block takes 16 bytes, so exactly one whole block is missing.
    cut.resize(cut.size() - 16);
    EXPECT_EQ(0, Load(bmp, cut));
    EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
}

TEST(XLibDDS, UncompressedLayouts)
{
    struct Case
    {
        const char* what;
        uint32_t pfFlags;
        // The float layouts put a plain number here, such as 111, rather than four letters. It is
        // zero where masks describe the pixel.
        uint32_t fourCC;
        uint32_t bits;
        // Needs exactly four entries: the loop below reads indices 0 to 3.
        std::vector<uint32_t> masks;
        Bytes data;                // for 3 x 2 pixels
        // Narrow channels are shifted up without filling the low bits: a full 5-bit channel gives
        // 31 << 3 = 0xF8 and a full 6-bit one 63 << 2 = 0xFC, not 0xFF. Float channels are clamped
        // to 0..1 and truncated, so 0.5 gives 127.5 and then 0x7F, while negative values and NaN
        // give 0.
        std::vector<uint32_t> want; // 0xAARRGGBB, row by row
    };
    // Pixels are little-endian. In "4444" the bytes A5 F3 form 0xF3A5, so alpha is F0, red 30,
    // green A0 and blue 50. In "G16R16" the bytes 1, 2, 3, 4 give red 0x0201 and green 0x0403, of
    // which the high bytes 02 and 04 stay. Channels a layout lacks have fixed values: blue is 0 in
    // the two-channel layouts, and "A8" is pure red under its alpha. Rows follow each other
    // without padding, 9 bytes each at 24 bits.
    const Case cases[] = {
        {"24-bit", 0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A, 0xFF0F0E0D, 0xFF121110}},
        {"32-bit without alpha", 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {0xFF030201, 0xFF070605, 0xFF0B0A09, 0xFF0F0E0D, 0xFF131211, 0xFF171615}},
        {"G16R16", 0x40, 0, 32, {0xFFFF, 0xFFFF0000, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {0xFF020400, 0xFF060800, 0xFF0A0C00, 0xFF0E1000, 0xFF121400, 0xFF161800}},
        {"32-bit with alpha", 0x41, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0x14131211, 0x18171615}},
        {"565", 0x40, 0, 16, {0xF800, 0x07E0, 0x001F, 0},
         {0x1F, 0xF8, 0xE0, 0x07, 0x00, 0xF8, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00},
         {0xFFF800F8, 0xFF00FC00, 0xFFF80000, 0xFF0000F8, 0xFFF8FCF8, 0xFF000000}},
        {"555", 0x40, 0, 16, {0x7C00, 0x03E0, 0x001F, 0},
         {0x1F, 0x7C, 0xE0, 0x03, 0x00, 0x7C, 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x80},
         {0xFFF800F8, 0xFF00F800, 0xFFF80000, 0xFF0000F8, 0xFFF8F8F8, 0xFF000000}},
        {"4444", 0x41, 0, 16, {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0xA5, 0xF3, 0x00, 0x0F, 0x0F, 0x00, 0xF0, 0x00, 0x00, 0xF0, 0xFF, 0xFF},
         {0xF030A050, 0x00F00000, 0x000000F0, 0x0000F000, 0xF0000000, 0xF0F0F0F0}},
        {"1555", 0x41, 0, 16, {0x7C00, 0x03E0, 0x001F, 0x8000},
         {0x1F, 0xFC, 0xE0, 0x03, 0x00, 0xFC, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x80},
         {0xFFF800F8, 0x0000F800, 0xFFF80000, 0x000000F8, 0xFFF8F8F8, 0xFF000000}},
        {"L8", 0x20000, 0, 8, {0xFF, 0, 0, 0}, {0, 10, 20, 30, 40, 255},
         {0xFF000000, 0xFF0A0A0A, 0xFF141414, 0xFF1E1E1E, 0xFF282828, 0xFFFFFFFF}},
        {"L8A8", 0x20001, 0, 16, {0xFF, 0, 0, 0xFF00},
         {10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6},
         {0x010A0A0A, 0x02141414, 0x031E1E1E, 0x04282828, 0x05323232, 0x063C3C3C}},
        {"L16 takes the high byte", 0x20000, 0, 16, {0xFFFF, 0, 0, 0},
         {0xAB, 0x12, 0xFF, 0x00, 0x00, 0xFF, 0x34, 0x80, 0, 0, 0xFF, 0xFF},
         {0xFF121212, 0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF000000, 0xFFFFFFFF}},
        {"A8", 0x2, 0, 8, {0, 0, 0, 0xFF}, {0, 50, 100, 150, 200, 255},
         {0x00FF0000, 0x32FF0000, 0x64FF0000, 0x96FF0000, 0xC8FF0000, 0xFFFF0000}},
        {"half 111", 0x4, 111, 16, {0, 0, 0, 0},
         // 1.0, 2.0, 0.5, the smallest subnormal, -1, NaN
         {0x00, 0x3C, 0x00, 0x40, 0x00, 0x38, 0x01, 0x00, 0x00, 0xBC, 0x00, 0x7E},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F, 0xFF000000, 0xFF000000, 0xFF000000}},
        {"half 112", 0x4, 112, 32, {0, 0, 0, 0},
         {0x00, 0x3C, 0x00, 0x38, 0x00, 0x40, 0x00, 0xBC, 0x00, 0x34, 0x00, 0x7C,
          0, 0, 0, 0, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x38, 0x00, 0x00},
         {0xFFFF7F00, 0xFFFF0000, 0xFF3FFF00, 0xFF000000, 0xFFFFFF00, 0xFF7F0000}},
        {"float 114", 0x4, 114, 32, {0, 0, 0, 0},
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F,
          0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0x3E},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F, 0xFF000000, 0xFF000000, 0xFF3F3F3F}},
    };
    for (const Case& c : cases) {
        DdsSpec s;
        s.pfFlags = c.pfFlags;
        s.fourCC = c.fourCC;
        s.bits = c.bits;
        for (int i = 0; i < 4; i++)
            s.masks[i] = c.masks[static_cast<size_t>(i)];
        s.data = c.data;
        XBitmap bmp;
        ASSERT_EQ(1, Load(bmp, MakeDds(s))) << c.what << " error " << bmp.error;
        // Relies on the default width of 3: i = 4 is column 1 of row 1.
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(c.want[static_cast<size_t>(i)], Pixel(bmp, i % 3, i / 3))
                << c.what << " pixel " << i << " " << std::hex << Pixel(bmp, i % 3, i / 3);
    }
}

TEST(XLibDDS, WideFloatFormats)
{
    // 113: R, G, B, A halves; 116: R, G, B, A floats. One pixel each: 2.0, 0.5, -1, 1.0
    // and 0.25, 1.5, NaN, 0.5.
    DdsSpec s;
    s.width = 1;
    s.height = 1;
    s.pfFlags = 0x4;
    s.fourCC = 113;
    s.bits = 64;
    // Halves 0x4000, 0x3800, 0xBC00 and 0x3C00: 2.0 clamps to FF, 0.5 gives 7F, -1 gives 0, and
    // the last one is alpha, FF.
    s.data = {0x00, 0x40, 0x00, 0x38, 0x00, 0xBC, 0x00, 0x3C};
    XBitmap bmp;
    ASSERT_EQ(1, Load(bmp, MakeDds(s)));
    EXPECT_EQ(0xFFFF7F00u, Pixel(bmp, 0, 0));
    s.fourCC = 116;
    s.bits = 128;
    // 0.25 gives 63.75 and then 3F, 1.5 clamps to FF, NaN gives 0, and 0.5 as alpha gives 7F.
    s.data = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0xC0, 0x7F,
              0x00, 0x00, 0x00, 0x3F};
    ASSERT_EQ(1, Load(bmp, MakeDds(s)));
    EXPECT_EQ(0x7F3FFF00u, Pixel(bmp, 0, 0));
}

TEST(XLibDDS, Palettes)
{
    // Entries are R, G, B, A; entry i = (i, 2i, 3i, 255 - i).
    auto palette = [](int n) {
        Bytes p;
        for (int i = 0; i < n; i++) {
            Put8(p, i);
            Put8(p, 2 * i);
            Put8(p, 3 * i);
            Put8(p, 255 - i);
        }
        return p;
    };
    // The expected pixel for entry i. It holds only up to i = 85, where 3i is 255; beyond that the
    // blue term would spill into green, so keep tested indices at 85 or below.
    auto colour = [](int i) {
        return uint32_t(255 - i) << 24 | uint32_t(i) << 16 | uint32_t(2 * i) << 8 | uint32_t(3 * i);
    };
    // 4 bits, width 3: the nibbles run on across rows, low nibble first, so the second
    // row starts with the high nibble of the byte that ends the first.
    DdsSpec s;
    s.pfFlags = 0x8;
    s.bits = 4;
    s.data = palette(16);
    // Read low nibble first these are 1, 2, 3, 4, 5, 6. Three bytes hold all six indices; rows
    // padded to whole bytes would need four.
    s.data.insert(s.data.end(), {0x21, 0x43, 0x65});
    XBitmap bmp;
    ASSERT_EQ(1, Load(bmp, MakeDds(s)));
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(colour(i + 1), Pixel(bmp, i % 3, i / 3)) << i;
    // 8 bits.
    s.pfFlags = 0x20;
    s.bits = 8;
    s.data = palette(256);
    s.data.insert(s.data.end(), {0, 1, 50, 80, 84, 85});
    ASSERT_EQ(1, Load(bmp, MakeDds(s)));
    const int index[] = {0, 1, 50, 80, 84, 85};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(colour(index[i]), Pixel(bmp, i % 3, i / 3)) << i;
    // A header claiming fewer bits than the indices take: the bytes the 8-bit indices
    // need are not there.
    s.bits = 1;
    // One index byte is left after the 1024 bytes of palette. Six pixels at the claimed 1 bit
    // would fit in it, but 8-bit indices need six bytes, so a size check that trusted the header's
    // bits would let the file through.
    s.data.resize(256 * 4 + 1);
    EXPECT_EQ(0, Load(bmp, MakeDds(s)));
    EXPECT_EQ(XBITMAP_ERR_READ, bmp.error);
}

TEST(XLibDDS, LayoutsWithoutARuleFailWithACode)
{
    struct Case
    {
        const char* what;
        // Applied to a default spec, so each case differs from a loadable 24-bit file only in what
        // it sets here.
        std::function<void(DdsSpec&)> change;
        int error;
    };
    const Case cases[] = {
        {"no pixel format flag", [](DdsSpec& s) { s.flags = 0x7; }, XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"no kind", [](DdsSpec& s) { s.pfFlags = 0; }, XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"16-bit masks without a rule",
         [](DdsSpec& s) { s.bits = 16; s.masks[0] = 0xF000; s.masks[1] = 0x0F00; s.masks[2] = 0xF; },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"8-bit RGB", [](DdsSpec& s) { s.bits = 8; }, XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"4-bit luminance", [](DdsSpec& s) { s.pfFlags = 0x20000; s.bits = 4; },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"16-bit alpha only", [](DdsSpec& s) { s.pfFlags = 0x2; s.bits = 16; },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"FourCC 115", [](DdsSpec& s) { s.pfFlags = 0x4; s.fourCC = 115; },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"DX10 header", [](DdsSpec& s) { s.pfFlags = 0x4; s.fourCC = FourCC("DX10"); },
         XBITMAP_ERR_UNSUPPORTED_VARIANT},
        {"zero width", [](DdsSpec& s) { s.width = 0; }, XBITMAP_ERR_BAD_HEADER},
    };
    for (const Case& c : cases) {
        DdsSpec s;
        // Enough for six pixels of up to 10 bytes, so these cases do not fail for want of data.
        s.data = Bytes(64, 0x55);
        c.change(s);
        XBitmap bmp;
        EXPECT_EQ(0, Load(bmp, MakeDds(s))) << c.what;
        EXPECT_EQ(c.error, bmp.error) << c.what;
    }
    // FourCC 117 names its pixel format and then fails.
    DdsSpec s;
    s.pfFlags = 0x4;
    s.fourCC = 117;
    s.data = Bytes(64, 0);
    const Bytes file = MakeDds(s);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
    XBitmapLoadContext ctx;
    ctx.stream = &stream;
    XBitmap bmp;
    // Opening succeeds and records the pixel format; the refusal comes only from Decode. Load
    // would show just the failure, so the two steps are called apart.
    EXPECT_EQ(1, bmp.OpenDecoder(&ctx));
    EXPECT_EQ(XBPF_CXUV, ctx.pixelFormat);
    EXPECT_EQ(0, bmp.Decode(&ctx));
    EXPECT_EQ(XBITMAP_ERR_UNSUPPORTED_VARIANT, bmp.error);
    ctx.Free();
    ctx.stream = nullptr;
}

TEST(XLibDDS, SizesBeyondTheFileAreRefusedBeforeAnyPixel)
{
    // The largest sizes too: their bit counts pass 64 bits.
    const struct
    {
        // 30000 x 20000 at 24 bits needs 1.8 GB against 1000 bytes of data. For the float case,
        // (2^31 - 1)^2 x 128 is 2^69 - 2^39 + 128 bits; cut to a signed 64-bit number that is
        // negative and would pass a plain "needs more than there is" comparison.
        uint32_t width, height, pfFlags, fourCC, bits;
    } cases[] = {
        {30000, 20000, 0x40, 0, 24},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x4, 116, 128}, // 128-bit float RGBA
        {0x7FFFFFFF, 0x7FFFFFFF, 0x40, 0, 32},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x4, FourCC("DXT5"), 0},
    };
    for (const auto& c : cases) {
        DdsSpec s;
        s.width = c.width;
        s.height = c.height;
        s.pfFlags = c.pfFlags;
        s.fourCC = c.fourCC;
        s.bits = c.bits;
        s.data = Bytes(1000, 1);
        const Bytes file = MakeDds(s);
        XBitmapMemoryStream stream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()));
        XBitmapLoadContext ctx;
        ctx.stream = &stream;
        XLibDDS dds;
        // Calls the codec directly, without a bitmap, to show that the header step itself refuses
        // the size.
        EXPECT_EQ(0, dds.ReadHeader(&ctx)) << c.width << " " << c.bits;
        EXPECT_EQ(XBITMAP_ERR_READ, dds.GetError()) << c.width << " " << c.bits;
    }
}

TEST(XLibDDS, DamagedFilesFailCleanly)
{
    // One file for each block size, 8 and 16 bytes, and one uncompressed.
    for (const char* name : {"dxt1-5x5", "dxt5", "rgba32"})
        LoadDamagedCopies(Fixture(std::string("dds/") + name + ".dds"), L"x.dds");
    DdsSpec s;
    s.pfFlags = 0x8;
    s.bits = 4;
    // Sixteen palette entries of 4 bytes, then the six 4-bit indices of a 3 x 2 picture, so damage
    // can also hit the palette and the indices into it.
    s.data = Bytes(16 * 4 + 3, 0x21);
    LoadDamagedCopies(MakeDds(s), L"x.dds");
}
