// The JPEG 2000 decoder: JP2 files and J2K codestreams written by opj_compress compared
// with what opj_decompress decodes from them.
#include "image/codecs/XLibOpenJpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/XBitmap.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/image/ReferenceImages.h"

using namespace imagetest;

namespace {

void Be16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void Be32(Bytes& b, uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v);
}

Bytes Box(const char* type, const Bytes& content)
{
    Bytes b;
    Be32(b, static_cast<uint32_t>(8 + content.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), content.begin(), content.end());
    return b;
}

// The codestream of a fixture: from its SOC marker to the end (a JP2 file's codestream
// box is its last).
Bytes Codestream(const Bytes& file)
{
    const uint8_t soc[4] = {0xFF, 0x4F, 0xFF, 0x51};
    return Bytes(std::search(file.begin(), file.end(), soc, soc + 4), file.end());
}

// A JP2 file around a codestream of w x h 8-bit samples in `components` components: the
// signature, file type, a header of image header and "colr" (colour) (an
// enumerated space, or the profile when one is given) and the boxes given, and the
// codestream.
Bytes MakeJp2(const Bytes& codestream, int w, int h, int components, const Bytes& boxes,
              const XBitmapBuffer* profile = nullptr)
{
    Bytes file = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    Bytes ftyp;
    PutText(ftyp, "jp2 ");
    Be32(ftyp, 0);
    PutText(ftyp, "jp2 ");
    const Bytes typeBox = Box("ftyp", ftyp);
    file.insert(file.end(), typeBox.begin(), typeBox.end());
    Bytes ihdr;
    Be32(ihdr, static_cast<uint32_t>(h));
    Be32(ihdr, static_cast<uint32_t>(w));
    Be16(ihdr, static_cast<uint32_t>(components));
    ihdr.insert(ihdr.end(), {7, 7, 0, 0});
    Bytes colr;
    if (profile) {
        colr = {2, 0, 0};
        const uint8_t* icc = static_cast<const uint8_t*>(profile->data);
        colr.insert(colr.end(), icc, icc + profile->size);
    } else {
        colr = {1, 0, 0};
        Be32(colr, components >= 3 ? 16 : 17);
    }
    Bytes header = Box("ihdr", ihdr);
    const Bytes colour = Box("colr", colr);
    header.insert(header.end(), colour.begin(), colour.end());
    header.insert(header.end(), boxes.begin(), boxes.end());
    const Bytes headerBox = Box("jp2h", header);
    file.insert(file.end(), headerBox.begin(), headerBox.end());
    const Bytes data = Box("jp2c", codestream);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace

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
    // Every packet takes a byte at least: a COD segment of the main header claiming more
    // layers than the codestream could carry one packet each of, for each of the three
    // components' six resolutions, even cut to an eighth, is refused before decoding.
    const Bytes rgb = Fixture("jp2/rgb.j2k");
    const uint8_t cod[2] = {0xFF, 0x52};
    const size_t at = static_cast<size_t>(std::search(rgb.begin(), rgb.end(), cod, cod + 2) - rgb.begin());
    ASSERT_LT(at + 10, rgb.size());
    ASSERT_EQ(5, rgb[at + 9]); // five decompositions: six resolutions
    const uint32_t most = static_cast<uint32_t>(8 * rgb.size() / (3 * 6));
    ASSERT_LT(most, 65535u);
    for (const uint32_t layers : {most, most + 1, 65535u}) {
        SCOPED_TRACE(layers);
        Bytes layered = rgb;
        layered[at + 6] = static_cast<uint8_t>(layers >> 8);
        layered[at + 7] = static_cast<uint8_t>(layers);
        codectest::MemoryLoad load(layered);
        XLibOpenJpeg decoder;
        XBitmap bmp;
        const bool fits = layers == most;
        EXPECT_EQ(fits ? 1 : 0, codectest::DecodeWith(decoder, load.ctx, bmp, 24));
        EXPECT_EQ(fits ? 0 : XBITMAP_ERR_TRUNCATED, decoder.GetError());
    }
    // The library's 32-bit samples of a tile count beside the target: 150 x 110 x 3
    // samples take 198,000 bytes, the 24-bit target 49,720.
    for (const int64_t budget : {int64_t(100000), int64_t(400000)}) {
        SCOPED_TRACE(budget);
        codectest::MemoryLoad limited(Fixture("jp2/rgb.j2k"));
        limited.ctx.frameBudget = budget;
        XLibOpenJpeg decoder;
        XBitmap bmp;
        const bool fits = budget > 49720 + 198000;
        EXPECT_EQ(fits ? 1 : 0, codectest::DecodeWith(decoder, limited.ctx, bmp, 24));
        EXPECT_EQ(fits ? 0 : XBITMAP_ERR_NO_MEMORY, decoder.GetError());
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

TEST(XLibOpenJpeg, PaletteChannelDefinitionsAndProfileOfAJp2File)
{
    // They were left out of the tile decode; the pixels are computed here from the plain
    // decode of the same codestream.
    const Bytes grey = Codestream(Fixture("jp2/gray8.jp2"));
    const Bytes rgb = Fixture("jp2/rgb.j2k");
    ASSERT_FALSE(grey.empty());
    ASSERT_FALSE(rgb.empty());
    XBitmap plainGrey, plainRgb;
    ASSERT_EQ(1, LoadBytes(plainGrey, grey, nullptr, 32));
    ASSERT_EQ(1, LoadBytes(plainRgb, rgb, nullptr, 32));
    const int w = plainGrey.width, h = plainGrey.height;

    // A palette of 256 entries of three 8-bit columns, mapped to three channels.
    auto entry = [](uint32_t e) { return 0xFF000000u | (255 - e) << 16 | (e / 2) << 8 | ((e * 3) & 255); };
    Bytes pclr;
    Be16(pclr, 256);
    pclr.insert(pclr.end(), {3, 7, 7, 7});
    for (uint32_t e = 0; e < 256; e++) {
        const uint32_t c = entry(e);
        pclr.insert(pclr.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c)});
    }
    Bytes cmap;
    for (uint8_t column = 0; column < 3; column++)
        cmap.insert(cmap.end(), {0, 0, 1, column});
    Bytes boxes = Box("pclr", pclr);
    const Bytes mapping = Box("cmap", cmap);
    boxes.insert(boxes.end(), mapping.begin(), mapping.end());
    XBitmap indexed;
    ASSERT_EQ(1, LoadBytes(indexed, MakeJp2(grey, w, h, 1, boxes), nullptr, 32)) << indexed.error;
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += Pixel(indexed, x, y) != entry(Pixel(plainGrey, x, y) & 0xFF);
    EXPECT_EQ(0, wrong) << "palette";

    // Channel definitions that make the first component blue and the third red.
    Bytes cdef;
    Be16(cdef, 3);
    for (const uint32_t d : {3u, 2u, 1u}) {
        Be16(cdef, 3 - d); // channel
        Be16(cdef, 0);     // a colour
        Be16(cdef, d);     // blue, green, red
    }
    XBitmap swapped;
    ASSERT_EQ(1, LoadBytes(swapped, MakeJp2(rgb, plainRgb.width, plainRgb.height, 3, Box("cdef", cdef)),
                           nullptr, 32))
        << swapped.error;
    wrong = 0;
    for (int y = 0; y < plainRgb.height; y++)
        for (int x = 0; x < plainRgb.width; x++) {
            const uint32_t p = Pixel(plainRgb, x, y);
            const uint32_t want = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF);
            wrong += Pixel(swapped, x, y) != want;
        }
    EXPECT_EQ(0, wrong) << "channel definitions";

    // An embedded profile: read when asked, and the pixels converted through it.
    const XBitmapBuffer adobe = GetBuiltInAdobeRgbProfile();
    const Bytes managedFile = MakeJp2(rgb, plainRgb.width, plainRgb.height, 3, Bytes(), &adobe);
    codectest::MemoryLoad load(managedFile);
    load.ctx.readIcc = 1;
    load.ctx.applyIcc = 1;
    XLibOpenJpeg decoder;
    XBitmap managed;
    ASSERT_EQ(1, codectest::DecodeWith(decoder, load.ctx, managed, 32));
    ASSERT_EQ(adobe.size, load.ctx.icc.size);
    EXPECT_EQ(1, load.ctx.colorConverted);
    XColorTransform transform;
    ASSERT_EQ(1, CreateProfileTransformBgra(load.ctx.icc, XBitmapBuffer{}, &transform));
    XBitmap expected;
    ASSERT_EQ(1, expected.CopyFrom(plainRgb));
    transform.ApplyToRows(expected.height, expected.bits, expected.width, expected.stride);
    EXPECT_TRUE(SamePixels(expected, managed));
}
