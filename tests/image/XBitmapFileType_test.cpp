#include "image/XBitmapFileType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/XBitmapMemoryStream.h"

namespace {

// A 26-byte header: the given bytes, the rest zero.
std::vector<uint8_t> Header(std::initializer_list<int> bytes, size_t at = 0,
                            std::vector<uint8_t> base = {})
{
    std::vector<uint8_t> h = base.empty() ? std::vector<uint8_t>(XBITMAP_SNIFF_SIZE, 0) : base;
    size_t i = at;
    for (int b : bytes)
        h[i++] = static_cast<uint8_t>(b);
    return h;
}

std::vector<uint8_t> Text(const char* s, size_t at = 0, std::vector<uint8_t> base = {})
{
    std::vector<uint8_t> h = base.empty() ? std::vector<uint8_t>(XBITMAP_SNIFF_SIZE, 0) : base;
    memcpy(h.data() + at, s, strlen(s));
    return h;
}

struct DetectCase
{
    const char* what;
    std::vector<uint8_t> header;
    const wchar_t* path;
    XBitmapFileType expected;
};

std::vector<uint8_t> PsdHeader(int version, int height, int width, int mode)
{
    auto h = Text("8BPS");
    h[5] = static_cast<uint8_t>(version);
    h[17] = static_cast<uint8_t>(height);
    h[21] = static_cast<uint8_t>(width);
    h[25] = static_cast<uint8_t>(mode);
    return h;
}

std::vector<uint8_t> PcxHeader(int version)
{
    return Header({0x0A, version, 1, 8});
}

std::vector<uint8_t> TgaHeader(int mapLength)
{
    auto h = Header({0, 0, 2});
    h[5] = static_cast<uint8_t>(mapLength & 0xFF);
    h[6] = static_cast<uint8_t>(mapLength >> 8);
    h[12] = 10; // width
    h[14] = 10; // height
    h[16] = 24; // depth
    return h;
}

const std::vector<uint8_t> kTiffII = Text("II*");
const std::vector<uint8_t> kTiffMM = Header({'M', 'M', 0, '*'});
const std::vector<uint8_t> kCiff = Header({'I', 'I', 0x1A, 0, 0, 0});
const std::vector<uint8_t> kPng = Text("IHDR", 12, Header({0x89, 'P', 'N', 'G', 13, 10, 26, 10}));

} // namespace

TEST(DetectFileType, EveryRuleInOrder)
{
    const std::vector<DetectCase> cases = {
        // 1 JPEG
        {"jpeg", Header({0xFF, 0xD8, 0xFF}), nullptr, XBFT_JPEG},
        {"jpeg third byte not FF", Header({0xFF, 0xD8, 0xFE}), nullptr, XBFT_UNKNOWN},
        // 2 PNG needs IHDR at 12
        {"png", kPng, nullptr, XBFT_PNG},
        {"png without IHDR", Header({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), nullptr, XBFT_UNKNOWN},
        // 3 BMP
        {"bmp", Text("BM"), L"a.bmp", XBFT_BMP},
        // 4 JXR comes before the camera extensions
        {"jxr", Header({'I', 'I', 0xBC, 0x01}), L"a.nef", XBFT_JXR},
        // 5 GIF
        {"gif89a", Text("GIF89a"), nullptr, XBFT_GIF},
        {"gif87a", Text("GIF87a"), nullptr, XBFT_GIF},
        {"gif88a", Text("GIF88a"), nullptr, XBFT_UNKNOWN},
        // 6 camera files by extension
        {"tiff named .nef", kTiffII, L"C:\\p\\photo.nef", XBFT_NEF},
        {"tiff named .tif", kTiffII, L"photo.tif", XBFT_TIFF},
        {"tiff without path", kTiffII, nullptr, XBFT_TIFF},
        {"tiff named .mos", kTiffMM, L"x.mos", XBFT_MOS},
        {"tiff named .MOS", kTiffMM, L"x.MOS", XBFT_MOS},
        {"ciff named .CRW", kCiff, L"IMG_1.CRW", XBFT_CRW},
        {"ciff named .raw", kCiff, L"IMG_1.raw", XBFT_UNKNOWN},
        {"ciff without path", kCiff, nullptr, XBFT_UNKNOWN},
        // 7 TIFF, classic and big
        {"tiff MM", kTiffMM, nullptr, XBFT_TIFF},
        {"bigtiff II", Text("II+"), nullptr, XBFT_TIFF},
        {"bigtiff MM", Header({'M', 'M', 0, '+'}), nullptr, XBFT_TIFF},
        // 8 JP2, 9 J2K
        {"jp2", Text("jP  ", 4), nullptr, XBFT_JP2},
        {"j2k", Header({0xFF, 0x4F, 0xFF, 0x51}), nullptr, XBFT_J2K},
        // 10 PSD
        {"psd", PsdHeader(1, 10, 10, 3), nullptr, XBFT_PSD},
        {"psb", PsdHeader(2, 10, 10, 9), nullptr, XBFT_PSD},
        {"psd version 3", PsdHeader(3, 10, 10, 3), nullptr, XBFT_UNKNOWN},
        {"psd height 0", PsdHeader(1, 0, 10, 3), nullptr, XBFT_UNKNOWN},
        {"psd mode 10", PsdHeader(1, 10, 10, 10), nullptr, XBFT_UNKNOWN},
        // 11 PCX only without a path or as .pcx
        {"pcx without path", PcxHeader(5), nullptr, XBFT_PCX},
        {"pcx named .PCX", PcxHeader(5), L"a.PCX", XBFT_PCX},
        {"pcx named .bmp", PcxHeader(5), L"a.bmp", XBFT_UNKNOWN},
        {"pcx without extension", PcxHeader(5), L"pcxfile", XBFT_UNKNOWN},
        {"pcx version 1", PcxHeader(1), nullptr, XBFT_UNKNOWN},
        // 12 TGA only as .tga
        {"tga", TgaHeader(0), L"a.tga", XBFT_TGA},
        {"tga named .dat", TgaHeader(0), L"a.dat", XBFT_UNKNOWN},
        {"tga colour map 257", TgaHeader(257), L"a.TGA", XBFT_UNKNOWN},
        // 13-15
        {"webp", Text("WEBP", 8, Text("RIFF")), nullptr, XBFT_WEBP},
        {"riff wave", Text("WAVE", 8, Text("RIFF")), nullptr, XBFT_UNKNOWN},
        {"bpg", Header({'B', 'P', 'G', 0xFB}), nullptr, XBFT_BPG},
        {"dds", Header({'D', 'D', 'S', ' ', 0x7C, 0, 0, 0}), nullptr, XBFT_DDS},
        // 16 PNM only with its extensions
        {"ppm", Text("P6\n"), L"a.ppm", XBFT_PNM},
        {"pgm tab", Text("P5\t"), L"a.PGM", XBFT_PNM},
        {"ppm named .txt", Text("P6\n"), L"a.txt", XBFT_UNKNOWN},
        {"ppm without path", Text("P6\n"), nullptr, XBFT_UNKNOWN},
        {"p8", Text("P8\n"), L"a.pnm", XBFT_UNKNOWN},
        // 17-19
        {"raf", Text("FUJIFILMCCD-RAW "), nullptr, XBFT_RAF},
        {"raf without trailing space", Text("FUJIFILMCCD-RAW0"), nullptr, XBFT_UNKNOWN},
        {"x3f", Text("FOVb"), L"a.X3F", XBFT_X3F},
        {"x3f named .jpg", Text("FOVb"), L"a.jpg", XBFT_UNKNOWN},
        {"mrw", Header({0, 'M', 'R', 'M'}), L"a.mrw", XBFT_MRW},
        {"mrw without path", Header({0, 'M', 'R', 'M'}), nullptr, XBFT_UNKNOWN},
        // 20 any zip, 21 HCS0, 22 the rest
        {"zip", Header({'P', 'K', 3, 4}), L"a.cbz", XBFT_UGOIRA},
        {"hcs0", Text("HCS0"), nullptr, XBFT_HCS0},
        {"zeros", Header({}), L"a.jpg", XBFT_UNKNOWN},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.header.size(), size_t(XBITMAP_SNIFF_SIZE));
        EXPECT_EQ(c.expected, DetectFileType(c.header.data(), c.path));
    }
}

TEST(DetectFileType, CameraExtensionsOfTiffFiles)
{
    const struct
    {
        const wchar_t* path;
        XBitmapFileType type;
    } cases[] = {
        {L"a.DNG", XBFT_DNG},
        {L"a.cr2", XBFT_CR2},
        {L"a.Crw", XBFT_CRW},
        {L"a.nef", XBFT_NEF},
        {L"a.nrw", XBFT_NRW},
        {L"a.orf", XBFT_ORF},
        {L"a.rw2", XBFT_RW2},
        {L"a.pef", XBFT_PEF},
        {L"a.sr2", XBFT_SR2},
        {L"a.srw", XBFT_SRW},
        {L"a.3fr", XBFT_3FR},
        {L"a.arw", XBFT_ARW},
        {L"a.erf", XBFT_ERF},
        {L"a.kdc", XBFT_KDC},
        {L"a.mef", XBFT_MEF},
        {L"a.mos", XBFT_MOS},
        // the extension is what follows the last dot
        {L"a.nef.tif", XBFT_TIFF},
        {L"a.tif.nef", XBFT_NEF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(c.type, DetectFileType(kTiffMM.data(), c.path));
    }
}

TEST(SniffFileType, ReadsFromThePositionAndPutsTheStreamBack)
{
    std::vector<uint8_t> data(100, 0);
    memset(data.data(), 'x', 8);
    memcpy(data.data() + 8, kPng.data(), XBITMAP_SNIFF_SIZE);
    XBitmapMemoryStream stream(data.data(), static_cast<int>(data.size()));
    stream.Seek(8, 0);
    EXPECT_EQ(XBFT_PNG, SniffFileType(&stream, L"a.png"));
    EXPECT_EQ(8, stream.Tell());
}

TEST(SniffFileType, ShortStreamsAreTestedOnWhatTheyHold)
{
    // Valid files shorter than 26 bytes: the bytes there, padded with zeros.
    const struct
    {
        const char* what;
        std::vector<uint8_t> data;
        const wchar_t* path;
        XBitmapFileType expected;
    } cases[] = {
        {"25 bytes of a PNG", std::vector<uint8_t>(kPng.begin(), kPng.begin() + 25), nullptr,
         XBFT_PNG},
        {"a 1 x 1 grey map of 12 bytes", {'P', '5', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 7},
         L"dot.pgm", XBFT_PNM},
        {"a 1 x 1 grey TGA of 19 bytes",
         {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 200}, L"dot.tga", XBFT_TGA},
        {"3 bytes of a JPEG", {0xFF, 0xD8, 0xFF}, nullptr, XBFT_JPEG},
        {"the same grey map named .txt", {'P', '5', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 7},
         L"dot.txt", XBFT_UNKNOWN},
        {"one byte", {'P'}, L"a.pgm", XBFT_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = c.data;
        data.insert(data.begin(), {'x', 'x', 'x'});
        XBitmapMemoryStream stream(data.data(), static_cast<int>(data.size()));
        stream.Seek(3, 0);
        EXPECT_EQ(c.expected, SniffFileType(&stream, c.path));
        EXPECT_EQ(3, stream.Tell());
    }

    std::vector<uint8_t> jpeg = Header({0xFF, 0xD8, 0xFF});
    XBitmapMemoryStream atEnd(jpeg.data(), 26);
    atEnd.Seek(26, 0);
    EXPECT_EQ(XBFT_UNKNOWN, SniffFileType(&atEnd, nullptr));

    EXPECT_EQ(XBFT_UNKNOWN, SniffFileType(nullptr, L"a.jpg"));
}

TEST(FileTypeNames, DisplayNamesAndOutOfRange)
{
    EXPECT_STREQ(L"Unknown", GetFileTypeName(XBFT_UNKNOWN));
    EXPECT_STREQ(L"Jpeg", GetFileTypeName(XBFT_JPEG));
    EXPECT_STREQ(L"WebP", GetFileTypeName(XBFT_WEBP));
    EXPECT_STREQ(L"3FR", GetFileTypeName(XBFT_3FR));
    EXPECT_STREQ(L"Ugoira", GetFileTypeName(XBFT_UGOIRA));
    EXPECT_STREQ(L"Err", GetFileTypeName(XBFT_HCS0));
    EXPECT_STREQ(L"Err", GetFileTypeName(static_cast<XBitmapFileType>(-1)));

    EXPECT_STREQ(L"Unknown", GetPixelFormatName(XBPF_UNKNOWN));
    EXPECT_STREQ(L"RGB24(Lossy)", GetPixelFormatName(XBPF_RGB24_LOSSY));
    EXPECT_STREQ(L"B&W", GetPixelFormatName(XBPF_BW));
    EXPECT_STREQ(L"YCgCo", GetPixelFormatName(XBPF_YCGCO));
    EXPECT_STREQ(L"PAL8", GetPixelFormatName(XBPF_PAL8));
    EXPECT_STREQ(L"Error", GetPixelFormatName(static_cast<XBitmapPixelFormat>(48)));
    EXPECT_STREQ(L"Error", GetPixelFormatName(static_cast<XBitmapPixelFormat>(-3)));
}
