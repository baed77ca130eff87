// The JPEG codec over files made at test time.
#include "tests/image/CodecFixtures.h"

#include "image/XBitmapRowConverter.h"
#include "image/XCmykConverter.h"
#include "image/XColorManagement.h"
#include "image/XExifReader.h"
#include "image/codecs/XLibJpeg.h"

using namespace codectest;

namespace {

// Left half one colour, right half another (R, G, B) - easy to check after lossy coding.
JpegSpec TwoColourRgb(int w, int h)
{
    JpegSpec s;
    s.width = w;
    s.height = h;
    // The lambda copies w because it runs inside MakeJpeg, after this function has returned.
    s.fill = [w](int, uint8_t* row) {
        for (int x = 0; x < w; x++) {
            // The split is at w / 2 rounded down, so an image one pixel wide has no left half: w =
            // 1 gives 0 and its only column takes the right colour.
            const bool left = x < w / 2;
            // The two colours are 0xC8281E on the left and 0x1478DC on the right, the constants
            // that the tests below compare pixels with.
            row[x * 3] = left ? 200 : 20;
            row[x * 3 + 1] = left ? 40 : 120;
            row[x * 3 + 2] = left ? 30 : 220;
        }
    };
    return s;
}

// Inverted CMYK (255 = no ink): cyan ink on the left, nothing on the right.
JpegSpec CmykSpec(J_COLOR_SPACE stored)
{
    // The size stays at the defaults of JpegSpec. The fill writes 16 pixels of 4 bytes, so it
    // needs a row of at least 64 bytes.
    JpegSpec s;
    s.components = 4;
    s.input = JCS_CMYK;
    s.stored = stored;
    s.fill = [](int, uint8_t* row) {
        for (int x = 0; x < 16; x++) {
            row[x * 4] = x < 8 ? 0 : 255;
            row[x * 4 + 1] = row[x * 4 + 2] = row[x * 4 + 3] = 255;
        }
    };
    return s;
}

// The formula's colour of a CMYK sample, as the decoder's plain path computes it.
uint32_t FormulaColour(uint8_t c, uint8_t m, uint8_t y, uint8_t k)
{
    const uint8_t in[4] = {c, m, y, k};
    uint8_t out[3];
    CmykRowToBgr24(1, in, out);
    // The row function writes blue first, so out[2] is red and goes to the top. The result is
    // 0xRRGGBB, the layout the tests compare with Pixel.
    return uint32_t(out[2]) << 16 | uint32_t(out[1]) << 8 | out[0];
}

// A stream that takes no bytes: Write reports 0 written whatever the length, which is how the
// encoder is made to see a failed write.
class FailingStream : public XBitmapMemoryStream
{
public:
    FailingStream() : XBitmapMemoryStream(nullptr, 0, false, true) {}
    int Write(const void*, int) override { return 0; }
};

// Asks for cancellation once the reported row reaches stopRow and counts the reports, so a test
// can check both that decoding stopped and how often progress was called.
class CancelAt : public XBitmapProgress
{
public:
    explicit CancelAt(int row) : stopRow(row) {}
    void OnProgress(int row, int, int* cancel) override
    {
        // Counted before the check, so the call that cancels is included in the total.
        calls++;
        if (row >= stopRow)
            *cancel = 1;
    }
    int stopRow;
    int calls = 0;
};

// The offset of the first byte after the entropy-coded data that starts at `from`: the
// next marker that is neither a stuffed zero nor a restart marker.
size_t EndOfScanData(const Bytes& b, size_t from)
{
    // FF 00 and FF D0 to FF D7 belong to the scan and are passed over; FF C4 or FF DA, for
    // example, ends it. The bound i + 1 keeps the second byte inside the buffer, also when it is
    // empty.
    for (size_t i = from; i + 1 < b.size(); i++)
        if (b[i] == 0xFF && b[i + 1] != 0 && (b[i + 1] < 0xD0 || b[i + 1] > 0xD7))
            return i;
    return b.size();
}

// The offset of the first marker of the given code at or after `from`.
size_t FindMarker(const Bytes& b, uint8_t code, size_t from = 2)
{
    // Starts at 2 by default to step over the start-of-image marker. This is a plain search for
    // the byte pair and does not follow segment lengths. A missing marker gives b.size(), which
    // callers must test before they index with the result.
    for (size_t i = from; i + 1 < b.size(); i++)
        if (b[i] == 0xFF && b[i + 1] == code)
            return i;
    return b.size();
}

// A progressive 64 x 64 file of busy pixels.
Bytes BusyProgressive(int w = 64, int h = 64)
{
    JpegSpec s = TwoColourRgb(w, h);
    s.progressive = true;
    s.fill = [w](int y, uint8_t* row) {
        // The product of x and y under the XOR makes neighbouring samples differ widely, so the
        // file compresses badly and its scans are long. The cast keeps the low byte: x = 2, y = 1
        // gives 333 ^ 2 = 335, stored as 79.
        for (int x = 0; x < w * 3; x++)
            row[x] = static_cast<uint8_t>((x * 131 + y * 71) ^ (x * y));
    };
    return MakeJpeg(s);
}

} // namespace

TEST(LibJpeg, DecodesColourSpacesAndDepths)
{
    JpegSpec grey;
    grey.components = 1;
    grey.input = JCS_GRAYSCALE;
    grey.stored = JCS_GRAYSCALE;
    // One byte a pixel here. 90 is 0x5A, and the decoder must repeat it in all three channels,
    // hence 0x5A5A5A in the table.
    grey.fill = [](int, uint8_t* row) { memset(row, 90, 16); };
    JpegSpec progressive = TwoColourRgb(16, 16);
    progressive.progressive = true;
    JpegSpec rgbStored = TwoColourRgb(16, 16);
    rgbStored.stored = JCS_RGB;

    const uint32_t left = 0xC8281E, right = 0x1478DC;
    // The samples are inverted, so 0 in the first place is full cyan and four times 255 is bare
    // paper. The expected colours come from the same formula as the decoder's, not from fixed
    // constants.
    const uint32_t cyan = FormulaColour(0, 255, 255, 255),
                   white = FormulaColour(255, 255, 255, 255);
    const struct
    {
        const char* name;
        JpegSpec spec;
        XBitmapPixelFormat format;
        uint32_t leftColour, rightColour;
    } cases[] = {
        {"baseline YCbCr", TwoColourRgb(16, 16), XBPF_YUV, left, right},
        {"progressive", progressive, XBPF_YUV, left, right},
        {"RGB stored", rgbStored, XBPF_RGB24, left, right},
        {"grey", grey, XBPF_GRAY8BPP, 0x5A5A5A, 0x5A5A5A},
        {"CMYK without profile", CmykSpec(JCS_CMYK), XBPF_CMYK, cyan, white},
        {"YCCK without profile", CmykSpec(JCS_YCCK), XBPF_YCCK, cyan, white},
    };
    for (const auto& k : cases) {
        // A fresh stream, decoder and bitmap for each depth, so nothing carries over from one
        // decode to the next.
        for (int bpp : {24, 32}) {
            MemoryLoad load(MakeJpeg(k.spec));
            XLibJpeg dec;
            XBitmap bmp;
            ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, bpp), 1) << k.name;
            EXPECT_EQ(load.ctx.pixelFormat, k.format) << k.name;
            // Grey and four-component files report 24 as well, since the decoder delivers colour
            // pixels whatever the file stores.
            EXPECT_EQ(load.ctx.nativeBpp, 24);
            EXPECT_TRUE(load.ctx.canScale && load.ctx.anyDepth);
            // A 32-bit result must be opaque. At 24 bits there is no alpha, so the top byte of the
            // expected value stays 0.
            const uint32_t alpha = bpp == 32 ? 0xFF000000u : 0;
            // Columns 2 and 13 lie well away from the colour edge at x = 8, where lossy coding and
            // reduced chroma would smear the two halves into each other.
            EXPECT_TRUE(Near(Pixel(bmp, 2, 8), alpha | k.leftColour, 6))
                << k.name << " " << bpp << std::hex << " " << Pixel(bmp, 2, 8);
            EXPECT_TRUE(Near(Pixel(bmp, 13, 8), alpha | k.rightColour, 6))
                << k.name << " " << bpp << std::hex << " " << Pixel(bmp, 13, 8);
            EXPECT_EQ(load.ctx.colorConverted, 0) << k.name;
        }
    }
}

TEST(LibJpeg, CmykThroughConverterAndEmbeddedProfile)
{
    XCmykConverter conv;
    ASSERT_EQ(conv.CreateFromFile(CmykProfilePath().c_str()), 1);
    const uint8_t cyanIn[4] = {0, 255, 255, 255};
    uint8_t expected[3];
    // The destination comes before the source here, the reverse of CmykRowToBgr24. The converter's
    // own answer is the expected value, so the test checks that the decoder uses it and not that
    // its colours are right.
    ASSERT_EQ(conv.ConvertRow(1, expected, cyanIn), 1);
    const uint32_t cyan = uint32_t(expected[2]) << 16 | uint32_t(expected[1]) << 8 | expected[0];

    // No profile in the file: the converter serves.
    {
        MemoryLoad load(MakeJpeg(CmykSpec(JCS_CMYK)));
        // The context only points at conv, which therefore has to outlive the decode.
        load.ctx.cmykConverter = &conv;
        XLibJpeg dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, 32), 1);
        EXPECT_TRUE(Near(Pixel(bmp, 2, 2), 0xFF000000u | cyan, 6)) << std::hex << Pixel(bmp, 2, 2);
        // The flag stays 0 although the converter supplied the colours: it is set below, where the
        // file's own profile is applied.
        EXPECT_EQ(load.ctx.colorConverted, 0);
    }
    // The same profile embedded in APP2 pieces and applied: same colours, converted.
    const Bytes profile = ReadWholeFile(CmykProfilePath());
    // 65519 is the most profile data one APP2 segment can hold: 65535 less 2 length bytes and 14
    // bytes of ICC header. A larger profile needs at least two pieces, so the decoder has to join
    // them.
    ASSERT_GT(profile.size(), 65519u);
    JpegSpec spec = CmykSpec(JCS_YCCK);
    for (const Bytes& p : IccPieces(profile, 65519))
        spec.markers.push_back({JPEG_APP0 + 2, p});
    for (int bpp : {24, 32}) {
        MemoryLoad load(MakeJpeg(spec));
        load.ctx.readIcc = 1;
        load.ctx.applyIcc = 1;
        XLibJpeg dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, bpp), 1);
        // The full size shows that the pieces were put together again without their headers.
        EXPECT_EQ(load.ctx.icc.size, static_cast<int>(profile.size()));
        EXPECT_EQ(load.ctx.colorConverted, 1);
        const uint32_t alpha = bpp == 32 ? 0xFF000000u : 0;
        EXPECT_TRUE(Near(Pixel(bmp, 2, 2), alpha | cyan, 6)) << std::hex << Pixel(bmp, 2, 2);
    }
}

TEST(LibJpeg, AdobeRgbExifColourSpaceIsConverted)
{
    JpegSpec spec;
    spec.fill = [](int, uint8_t* row) {
        for (int x = 0; x < 16; x++)
            row[x * 3] = 90, row[x * 3 + 1] = 160, row[x * 3 + 2] = 40;
    };
    // Declared outside the loop because the first pass fills it for the second. The pass with
    // colour space 1 must run first: it leaves the pixel as decoded, without conversion.
    uint8_t plain[3] = {};
    for (int colorSpace : {1, 2}) {
        JpegSpec s = spec;
        s.markers.push_back({JPEG_APP0 + 1, MakeExif(1, colorSpace)});
        MemoryLoad load(MakeJpeg(s));
        load.ctx.applyIcc = 1;
        load.ctx.exifReader = new XExifReader();
        XLibJpeg dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 1);
        EXPECT_EQ(load.ctx.exifReader->info.colorSpace, colorSpace);
        EXPECT_EQ(load.ctx.colorConverted, colorSpace == 2 ? 1 : 0);
        // Column 4 of row 4 at three bytes a pixel. The whole image has one colour, so the choice
        // of pixel does not matter.
        const uint8_t* px = bmp.bits + 4 * bmp.stride + 4 * 3;
        if (colorSpace == 1) {
            memcpy(plain, px, 3);
            continue;
        }
        // The pixels went through the built-in Adobe RGB profile to sRGB.
        XColorTransform t;
        ASSERT_EQ(CreateProfileTransformBgr(GetBuiltInAdobeRgbProfile(), {}, &t), 1);
        uint8_t expected[3];
        // The transform is applied to the decoded pixel of the first pass and not to the source
        // colour 90, 160, 40. Coding loss is then the same on both sides, and a tolerance of 1 is
        // enough.
        t.ApplyToRow(plain, expected, 1);
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(px[c], expected[c], 1) << c;
        // Without this check the test could pass with a profile that changes nothing.
        EXPECT_NE(memcmp(px, plain, 3), 0);
    }
}

TEST(LibJpeg, CommentAndExifInEitherOrder)
{
    // Five bytes without a terminating zero, as a COM segment stores them. EXPECT_STREQ below
    // therefore also checks that the reader ends the string itself.
    const Bytes comment = {'h', 'e', 'l', 'l', 'o'};
    const struct
    {
        const char* name;
        std::vector<std::pair<int, Bytes>> markers;
        int orientation;
    } cases[] = {
        {"comment before EXIF", {{JPEG_COM, comment}, {JPEG_APP0 + 1, MakeExif(6)}}, 6},
        {"comment after EXIF", {{JPEG_APP0 + 1, MakeExif(6)}, {JPEG_COM, comment}}, 6},
        {"two EXIF blocks: the first wins",
         {{JPEG_APP0 + 1, MakeExif(3)}, {JPEG_COM, comment}, {JPEG_APP0 + 1, MakeExif(8)}},
         3},
        {"a non-EXIF APP1 first",
         {{JPEG_APP0 + 1, {'h', 't', 't', 'p'}}, {JPEG_COM, comment}, {JPEG_APP0 + 1, MakeExif(5)}},
         5},
    };
    for (const auto& k : cases) {
        JpegSpec spec = TwoColourRgb(16, 16);
        spec.markers = k.markers;
        MemoryLoad load(MakeJpeg(spec));
        load.ctx.exifReader = new XExifReader();
        XLibJpeg dec;
        // The header alone is read: EXIF and comment must be complete before any pixel is decoded.
        ASSERT_EQ(dec.ReadHeader(&load.ctx), 1) << k.name;
        const XExifInfo& info = load.ctx.exifReader->info;
        EXPECT_TRUE(info.valid) << k.name;
        EXPECT_EQ(info.orientation, k.orientation) << k.name;
        ASSERT_NE(info.comment, nullptr) << k.name;
        EXPECT_STREQ(info.comment, "hello") << k.name;
    }
}

TEST(LibJpeg, TruncatedFilesAndUnsupportedProcesses)
{
    // Busy pixels, so that the image data dwarf the header.
    JpegSpec busy = TwoColourRgb(128, 128);
    busy.fill = [](int y, uint8_t* row) {
        for (int x = 0; x < 128 * 3; x++)
            row[x] = static_cast<uint8_t>((x * 131 + y * 71) ^ (x * y));
    };
    const Bytes whole = MakeJpeg(busy);
    // Cut inside the image data: decodes, the library fills the rest.
    {
        // Three quarters of the file keep the whole header and part of the scan. A missing tail is
        // not an error: the decode returns 1 at the full size.
        MemoryLoad load(Bytes(whole.begin(), whole.begin() + whole.size() * 3 / 4));
        XLibJpeg dec;
        XBitmap bmp;
        EXPECT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 1);
        EXPECT_EQ(bmp.width, 128);
    }
    // Cut inside the header.
    {
        MemoryLoad load(Bytes(whole.begin(), whole.begin() + 100));
        XLibJpeg dec;
        EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_BAD_HEADER);
    }
    // A lossless frame header.
    {
        Bytes lossless = whole;
        // Turns the first SOF0 (FF C0, baseline) into SOF3 (FF C3, lossless) and leaves the rest
        // of the segment alone, so the process is the only thing the decoder can object to.
        for (size_t i = 2; i + 1 < lossless.size(); i++) {
            if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) {
                lossless[i + 1] = 0xC3;
                break;
            }
        }
        MemoryLoad load(lossless);
        XLibJpeg dec;
        EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_UNSUPPORTED_VARIANT) << dec.errorManager->msg_code;
    }
    // Not a JPEG at all.
    {
        // There is no start-of-image marker, so the library itself gives up. That has a code of
        // its own, distinct from the bad header of a file cut short.
        MemoryLoad load(Bytes(300, 0x42));
        XLibJpeg dec;
        EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_LIBRARY);
    }
    // Garbage in the middle of the scan: no crash, a result either way.
    {
        Bytes broken = whole;
        for (size_t i = broken.size() / 2; i < broken.size() / 2 + 40; i++)
            broken[i] = static_cast<uint8_t>(i * 37);
        MemoryLoad load(broken);
        XLibJpeg dec;
        XBitmap bmp;
        DecodeWith(dec, load.ctx, bmp, 32);
    }
}

TEST(LibJpeg, TrailerAfterTheImage)
{
    const Bytes jpeg = MakeJpeg(TwoColourRgb(16, 16));
    // Builds a tail of n bytes that starts with the tag; n must be at least 4. The bytes after the
    // tag are all 0x11, so the RIFF length field does not match the real size, and the expected
    // trailer size is that of the bytes present.
    auto riff = [](size_t n, const char* tag) {
        Bytes b(n, 0x11);
        memcpy(b.data(), tag, 4);
        return b;
    };
    // The 63 and 64 byte cases sit on both sides of the smallest tail that is kept.
    const struct
    {
        const char* name;
        Bytes tail;
        bool kept;
    } cases[] = {
        {"64-byte RIFF", riff(64, "RIFF"), true},
        {"large RIFF", riff(5000, "RIFF"), true},
        {"63-byte RIFF", riff(63, "RIFF"), false},
        {"not RIFF", riff(200, "JUNK"), false},
        {"nothing", {}, false},
    };
    for (const auto& k : cases) {
        Bytes file = jpeg;
        file.insert(file.end(), k.tail.begin(), k.tail.end());
        MemoryLoad load(file);
        load.ctx.keepTrailer = 1;
        XLibJpeg dec;
        XBitmap bmp;
        ASSERT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 1) << k.name;
        if (k.kept) {
            ASSERT_EQ(load.ctx.trailer.size, static_cast<int>(k.tail.size())) << k.name;
            EXPECT_EQ(memcmp(load.ctx.trailer.data, k.tail.data(), k.tail.size()), 0) << k.name;
        } else {
            EXPECT_EQ(load.ctx.trailer.size, 0) << k.name;
        }
    }
}

TEST(LibJpeg, ScaledDecodeSizesThroughTheLoader)
{
    // Sizes are divided and rounded up: 750 / 8 = 93.75 gives 94 and 1001 / 2 gives 501. A wanted
    // size of 0 sets no limit for that side, and with both 0 the denominator stays 0. For 1001 the
    // factor is 2 because 4 would give 251, less than the 500 wanted.
    const struct
    {
        int w, h, wantW, wantH;
        int outW, outH, denom;
    } cases[] = {
        {1000, 750, 125, 0, 125, 94, 8},
        {1001, 1001, 500, 500, 501, 501, 2},
        {4000, 3000, 1000, 1000, 1000, 750, 4},
        {1000, 750, 0, 0, 1000, 750, 0},
    };
    for (const auto& k : cases) {
        JpegSpec spec = TwoColourRgb(k.w, k.h);
        spec.quality = 50;
        const Bytes file = MakeJpeg(spec);
        XBitmapLoadContext ctx;
        ctx.wantWidth = k.wantW;
        ctx.wantHeight = k.wantH;
        ctx.wantBpp = 32;
        XBitmap bmp;
        ASSERT_EQ(bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())), 1);
        EXPECT_EQ(bmp.width, k.outW) << k.w;
        EXPECT_EQ(bmp.height, k.outH) << k.w;
        EXPECT_EQ(bmp.bitsPerPixel, 32);
        EXPECT_EQ(ctx.denom, k.denom) << k.w;
        EXPECT_EQ(bmp.fileType, XBFT_JPEG);
        // Pixel 1, 1 is in the left half at every scale in the table.
        EXPECT_TRUE(Near(Pixel(bmp, 1, 1), 0xFFC8281E, 8)) << std::hex << Pixel(bmp, 1, 1);
    }
}

// A factor the library cannot honour exactly (it would scale 1/3 by 3/8 and 1/16 by 1/8,
// both more rows than ceil(height / denom)) fails without writing past the caller's rows.
TEST(LibJpeg, ScaleFactorsOtherThanPowersOfTwoFailInsideTheRows)
{
    const Bytes file = MakeJpeg(TwoColourRgb(1, 48));
    for (int denom : {3, 5, 16}) {
        MemoryLoad load(file);
        load.ctx.denom = denom;
        XLibJpeg dec;
        ASSERT_EQ(dec.ReadHeader(&load.ctx), 1);
        // The rows a caller would allocate, rounded up: 16, 10 and 3 for the three factors. The
        // library would make 18 rows for 1/3 and 6 for 1/16.
        const int rows = (48 + denom - 1) / denom;
        // One pixel of 3 bytes and 1 byte of padding, the values handed to Decode below.
        const int stride = 4;
        // Eight guard rows follow the real ones and are filled with a known byte. They give
        // surplus rows somewhere to land inside the buffer, where the loop below finds them.
        std::vector<uint8_t> buffer(static_cast<size_t>(rows + 8) * stride, 0xA5);
        EXPECT_EQ(dec.Decode(&load.ctx, buffer.data(), stride, 1, 3), 0) << denom;
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_FAILED) << denom;
        // Starts at the first guard byte. Rows within the caller's share may have been written
        // before the failure and are not checked.
        for (size_t i = static_cast<size_t>(rows) * stride; i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], 0xA5) << "denom " << denom << " wrote byte " << i;
    }
    for (int denom : {1, 2, 4, 8}) {
        MemoryLoad load(file);
        load.ctx.denom = denom;
        XLibJpeg dec;
        XBitmap bmp;
        EXPECT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 1) << denom;
        EXPECT_EQ(bmp.height, (48 + denom - 1) / denom);
    }
}

TEST(LibJpeg, SaveSamplingByQualityAndReadBack)
{
    for (int bpp : {24, 32}) {
        // 74 and 75 are the two sides of the threshold at which the encoder changes its chroma
        // sampling.
        for (int quality : {74, 75}) {
            XBitmap bmp;
            ASSERT_TRUE(bmp.Create(32, 16, bpp));
            // The RGB macro puts red in the low byte, so the left colour is passed as 0x1E28C8,
            // while Pixel returns it as 0xC8281E further down.
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 32; x++)
                    bmp.SetPixel(x, y, x < 16 ? RGB(200, 40, 30) : RGB(20, 120, 220));
            XBitmapMemoryStream out(nullptr, 0, false, true);
            XBitmapSaveOptions options = {quality, 0, 0, XBFT_JPEG};
            ASSERT_EQ(bmp.Save(&out, &options), 1);
            // Tell gives the number of bytes written. They are copied out before the stream's
            // buffer is freed, and everything below works on the copy.
            const Bytes file(out.data, out.data + out.Tell());
            free(out.data);

            // The file is opened with the library directly, because the sampling factors are not
            // visible through XBitmap. The error manager has to be set before
            // jpeg_create_decompress, which may already report through it.
            jpeg_decompress_struct d;
            jpeg_error_mgr err;
            d.err = jpeg_std_error(&err);
            jpeg_create_decompress(&d);
            jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
            ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
            EXPECT_EQ(d.num_components, 3);
            // From 75 up luma has factor 1 like chroma, so nothing is subsampled. Below that luma
            // has 2 x 2 samples for each chroma sample, which is 4:2:0.
            const int sampling = quality >= 75 ? 1 : 2;
            EXPECT_EQ(d.comp_info[0].h_samp_factor, sampling) << quality;
            EXPECT_EQ(d.comp_info[0].v_samp_factor, sampling) << quality;
            EXPECT_EQ(d.comp_info[1].h_samp_factor, 1);
            EXPECT_EQ(d.marker_list, nullptr); // no metadata written
            jpeg_destroy_decompress(&d);

            XBitmap back;
            XBitmapLoadContext ctx;
            // No depth is requested, and the expected colours have no alpha byte, also for the
            // file saved from a 32-bit bitmap.
            ASSERT_EQ(back.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())), 1);
            EXPECT_TRUE(Near(Pixel(back, 4, 4), 0xC8281E, 8)) << std::hex << Pixel(back, 4, 4);
            EXPECT_TRUE(Near(Pixel(back, 28, 4), 0x1478DC, 8)) << std::hex << Pixel(back, 28, 4);
        }
    }
}

TEST(LibJpeg, SaveAndDecodeFailuresAreReported)
{
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(300, 300, 24));
    FailingStream failing;
    XBitmapSaveOptions options = {90, 0, 0, XBFT_JPEG};
    XLibJpeg enc;
    EXPECT_EQ(enc.Save(&bmp, &failing, &options), 0);
    EXPECT_EQ(enc.GetError(), XBITMAP_ERR_WRITE);
    // Null options must be survived; the stream still refuses every byte, so the result is 0
    // again.
    EXPECT_EQ(enc.Save(&bmp, &failing, nullptr), 0);

    MemoryLoad load(MakeJpeg(TwoColourRgb(16, 64)));
    XLibJpeg dec;
    ASSERT_EQ(dec.ReadHeader(&load.ctx), 1);
    XBitmap small;
    ASSERT_TRUE(small.Create(16, 64, 24));
    // Two bytes a pixel is not an output format of the decoder and has its own error code.
    EXPECT_EQ(dec.Decode(&load.ctx, small.bits, small.stride, small.padding, 2), 0);
    EXPECT_EQ(dec.GetError(), XBITMAP_ERR_PIXEL_SIZE);
    // Sixteen pixels of 3 bytes need 48 bytes a row, and the stride given is 24.
    EXPECT_EQ(dec.Decode(&load.ctx, small.bits, 8 * 3, 0, 3), 0); // stride too small
    EXPECT_EQ(dec.GetError(), XBITMAP_ERR_FAILED);

    MemoryLoad again(MakeJpeg(TwoColourRgb(16, 64)));
    CancelAt cancel(32);
    again.ctx.progress = &cancel;
    XLibJpeg dec2;
    XBitmap out;
    EXPECT_EQ(DecodeWith(dec2, again.ctx, out, 24), 0);
    EXPECT_EQ(dec2.GetError(), XBITMAP_ERR_CANCELLED);
    // Progress comes every 16 rows. The report for row 32 asks to stop, and the count shows that
    // row 48 was never reported.
    EXPECT_EQ(cancel.calls, 3); // rows 0, 16, 32
}

TEST(LibJpeg, HostileFilesAreRefusedWithACode)
{
    // A small progressive file whose frame header claims 26000 x 26000: the bitmap and the
    // library's whole-image arrays took 6 GB. Refused before the image is made.
    {
        Bytes big = BusyProgressive();
        const size_t sof = FindMarker(big, 0xC2);
        ASSERT_LT(sof, big.size());
        // In a frame header the height is at offsets 5 and 6 from the marker and the width at 7
        // and 8, high byte first. 26000 is 0x6590, so the bytes are 0x65 and 0x90.
        big[sof + 5] = big[sof + 7] = 26000 >> 8;
        big[sof + 6] = big[sof + 8] = 26000 & 0xFF;
        MemoryLoad load(big);
        XLibJpeg dec;
        EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_TRUNCATED);
    }
    // A baseline 4:2:0 file whose one scan carries all three components, raised to a
    // size of 128 luma blocks per byte of the file: its chroma alone would fit the file,
    // all the blocks of the scan cannot (a 71 KB file claimed 46340 x 11585).
    {
        Bytes big = MakeJpeg(TwoColourRgb(48, 40));
        const size_t sof = FindMarker(big, 0xC0);
        ASSERT_LT(sof, big.size());
        // Finds the smallest square of luma blocks with at least 128 blocks for each byte of the
        // file, then turns blocks into pixels. A file of 1000 bytes would need 128000 blocks: 358
        // a side, or 2864 pixels. The result has to fit the 16-bit size fields, which holds for a
        // file this small.
        int side = 1;
        while (uint64_t(side) * side < 128 * big.size())
            side++;
        side *= 8;
        big[sof + 5] = big[sof + 7] = static_cast<uint8_t>(side >> 8);
        big[sof + 6] = big[sof + 8] = static_cast<uint8_t>(side & 0xFF);
        MemoryLoad load(big);
        XLibJpeg dec;
        EXPECT_EQ(dec.ReadHeader(&load.ctx), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_TRUNCATED);
    }
    // The whole-image arrays of a progressive file stay within the load's memory limit.
    {
        MemoryLoad load(BusyProgressive(512, 512));
        // The limit is 262144 bytes and the coefficients come to 1572864, six times as much.
        load.ctx.frameBudget = 256 * 1024; // below the 512 x 512 x 3 x 2 bytes of coefficients
        XLibJpeg dec;
        XBitmap bmp;
        EXPECT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_NO_MEMORY);
    }
    // A scan repeated 600 times: each could cost a pass over every block.
    {
        Bytes many = BusyProgressive();
        const size_t sos = FindMarker(many, 0xDA);
        ASSERT_LT(sos, many.size());
        // The two bytes after the marker are the length of the scan header, high byte first, and
        // it counts itself. Adding it to sos + 2 gives the first byte of coded data.
        const size_t end = EndOfScanData(many, sos + 2 + (many[sos + 2] << 8 | many[sos + 3]));
        // Header and data are copied to a vector of their own, because a range inserted into a
        // vector must not come from that same vector.
        const Bytes scan(many.begin() + static_cast<std::ptrdiff_t>(sos),
                         many.begin() + static_cast<std::ptrdiff_t>(end));
        // Each copy goes in at the same offset, straight after the first scan. The iterator is
        // made anew from the offset every time, since an insertion can move the storage.
        for (int i = 0; i < 600; i++)
            many.insert(many.begin() + static_cast<std::ptrdiff_t>(end), scan.begin(), scan.end());
        MemoryLoad load(many);
        XLibJpeg dec;
        XBitmap bmp;
        EXPECT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_UNSUPPORTED_VARIANT);
    }
    // A library error inside the image data returned 0 with error 0: an impossible
    // progression in the second scan header.
    {
        Bytes bad = BusyProgressive();
        // The search resumes 2 bytes past the first scan marker. If there was none, the start lies
        // beyond the end, the loop does not run and the size comes back, which the assertion below
        // catches.
        const size_t sos = FindMarker(bad, 0xDA, FindMarker(bad, 0xDA) + 2);
        ASSERT_LT(sos, bad.size());
        // The component count is at offset 4 and each component takes two bytes, so Ss follows at
        // 5 + 2n: offset 7 for one component, 11 for three.
        const size_t n = bad[sos + 4]; // components in the scan
        bad[sos + 5 + 2 * n] = 70;     // Ss beyond 63
        MemoryLoad load(bad);
        XLibJpeg dec;
        XBitmap bmp;
        EXPECT_EQ(DecodeWith(dec, load.ctx, bmp, 24), 0);
        EXPECT_EQ(dec.GetError(), XBITMAP_ERR_LIBRARY);
    }
}

TEST(LibJpeg, DamagedFilesFailWithACode)
{
    const Bytes baseline = MakeJpeg(TwoColourRgb(48, 40));
    const Bytes progressive = BusyProgressive(48, 40);
    // Both kinds are damaged because they are decoded differently: a baseline file row by row, a
    // progressive one through whole-image coefficient arrays.
    for (const Bytes* f : {&baseline, &progressive})
        imagetest::ForEachDamagedCopy(*f, 2, 400,
                                      [](const Bytes& b) { imagetest::LoadDamaged(b); });
}
