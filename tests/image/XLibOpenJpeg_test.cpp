// The JPEG 2000 decoder: JP2 files and J2K codestreams written by opj_compress compared
// with what opj_decompress decodes from them.
#include "image/codecs/XLibOpenJpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/ReferenceImages.h"

using namespace imagetest;

TEST(XLibOpenJpeg, MatchesOpjDecompress)
{
    // 16- and 12-bit samples show their top 8 bits, signed ones are offset by half their
    // range; 4:2:0 YCC is spread over its pixels and turned into RGB as opj_decompress
    // does, to within its float rounding; an image whose first component is sampled
    // 2 x 2 is that component's size, its tiles clipped to it.
    const struct
    {
        const char* file;
        const char* ref;
        int tolerance;
    } cases[] = {
        {"gray8.jp2", "gray8.ref.pgm", 0},     {"gray16.jp2", "gray16.ref.pgm", 0},
        {"rgb.jp2", "rgb.ref.ppm", 0},         {"rgb.j2k", "rgb.ref.ppm", 0},
        {"lossy.jp2", "lossy.ref.ppm", 0},     {"tiles.j2k", "tiles.ref.ppm", 0},
        {"rgba.jp2", "rgba.ref.pam", 0},       {"graya.jp2", "graya.ref.pam", 0},
        {"gray12.j2k", "gray12.ref.pgm", 0},   {"signed8.j2k", "signed8.ref.pgm", 0},
        {"ycc420.j2k", "ycc420.ref.ppm", 1},  {"sub22.j2k", "sub22.ref.ppm", 0},
    };
    for (const auto& c : cases) {
        const Bytes file = Fixture(std::string("jp2/") + c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        const RefImage ref = ReferenceFixture(std::string("jp2/") + c.ref);
        XBitmap bmp32, bmp24;
        ASSERT_EQ(1, LoadBytes(bmp32, file, nullptr, 32)) << c.file << " error " << bmp32.error;
        ExpectMatches(bmp32, ref, c.tolerance, c.file);
        // At 3 bytes per pixel the alpha is dropped, the colours stay.
        ASSERT_EQ(1, LoadBytes(bmp24, file, nullptr, 24)) << c.file;
        ExpectMatches(bmp24, ref, c.tolerance, c.file);
    }
}

TEST(XLibOpenJpeg, EitherSignatureWhateverTheType)
{
    // A codestream detected as JP2 by its name is still read as a codestream, and the
    // other way round: the first bytes decide.
    for (const char* name : {"rgb.j2k", "rgb.jp2"}) {
        codectest::MemoryLoad load(Fixture(std::string("jp2/") + name));
        XLibOpenJpeg jp2;
        XBitmap bmp;
        ASSERT_EQ(1, codectest::DecodeWith(jp2, load.ctx, bmp, 24)) << name;
        EXPECT_EQ(150, bmp.width);
        EXPECT_EQ(24, load.ctx.nativeBpp);
    }
}

TEST(XLibOpenJpeg, FailuresHaveACode)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int error;
    };
    Bytes header = Fixture("jp2/rgb.j2k");
    header.resize(60);
    // A height of 2^30 rows in the SIZ segment: millions of tiles in a file of a few
    // hundred bytes, refused before the library sets them up.
    auto tall = [](Bytes b) {
        const uint8_t siz[4] = {0xFF, 0x4F, 0xFF, 0x51};
        const auto at = std::search(b.begin(), b.end(), siz, siz + 4) - b.begin();
        b.at(static_cast<size_t>(at) + 12) = 0x40;
        return b;
    };
    const Case cases[] = {
        {"a codestream claiming millions of tiles", tall(Fixture("jp2/rgb.j2k")),
         XBITMAP_ERR_TRUNCATED},
        {"a JP2 file claiming millions of tiles", tall(Fixture("jp2/rgba.jp2")),
         XBITMAP_ERR_TRUNCATED},
        {"no signature", Bytes(64, 0x11), XBITMAP_ERR_FAILED},
        {"shorter than a signature", Bytes(8, 0xFF), XBITMAP_ERR_BAD_HEADER},
        {"a codestream cut in its header", header, XBITMAP_ERR_BAD_HEADER},
    };
    for (const Case& c : cases) {
        codectest::MemoryLoad load(c.bytes);
        XLibOpenJpeg jp2;
        EXPECT_EQ(0, jp2.ReadHeader(&load.ctx)) << c.what;
        EXPECT_EQ(c.error, jp2.GetError()) << c.what;
    }
    // Decode without a header.
    codectest::MemoryLoad load(Fixture("jp2/rgb.j2k"));
    XLibOpenJpeg jp2;
    XBitmap bmp;
    ASSERT_EQ(1, bmp.Create(4, 4, 24));
    EXPECT_EQ(0, jp2.Decode(&load.ctx, bmp.bits, bmp.stride, bmp.padding, 3));
    EXPECT_EQ(XBITMAP_ERR_NOT_OPEN, jp2.GetError());
}

TEST(XLibOpenJpeg, DamagedFilesFailCleanly)
{
    for (const char* name : {"rgb.j2k", "rgba.jp2", "tiles.j2k", "ycc420.j2k", "gray12.j2k"})
        LoadDamagedCopies(Fixture(std::string("jp2/") + name), nullptr);
}
