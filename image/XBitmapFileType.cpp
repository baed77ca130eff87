#include "image/XBitmapFileType.h"

#include <cstring>
#include <cwchar>

#include "image/XBitmapStream.h"

namespace {

const wchar_t* const kFileTypeNames[] = {
    L"Unknown", L"Jpeg", L"PNG", L"GIF",  L"TIFF", L"TGA", L"JXR", L"BMP", L"PNM",
    L"PSD",     L"JP2",  L"J2K", L"WebP", L"DDS",  L"PCX", L"BPG", L"DNG", L"CR2",
    L"CRW",     L"NEF",  L"NRW", L"ORF",  L"RW2",  L"PEF", L"SR2", L"SRW", L"3FR",
    L"ARW",     L"ERF",  L"KDC", L"MEF",  L"MOS",  L"RAF", L"X3F", L"MRW", L"Ugoira",
};

// clang-format off
const wchar_t* const kPixelFormatNames[] = {
    L"Unknown",      L"RGB16",          L"RGB24",        L"RGB32",
    L"RGBA32",       L"R4G4B4",         L"RGB24(Lossy)", L"RGBA32(Lossy)",
    L"RGB24(Lossless)", L"RGBA32(Lossless)", L"RGB16BPP", L"RGBA16BPP",
    L"CMYK",         L"CMYKA",          L"CMYK16BPP",    L"CMYKA16BPP",
    L"YUV",          L"YCCK",           L"YCgCo",        L"YCbCr_BT709",
    L"YCgCo_BT2020", L"B&W",            L"GRAY4BPP",     L"GRAY8BPP",
    L"GRAY16BPP",    L"GRAY8ALPHA8",    L"GRAY16ALPHA16", L"LAB8",
    L"LAB8A8",       L"LAB16",          L"LAB16A16",     L"DXT1",
    L"DXT3",         L"DXT5",           L"ABGR16F",      L"GR16F",
    L"ABGR32F",      L"R32F",           L"R16F",         L"CXUV",
    L"PAL1",         L"PAL2",           L"PAL3",         L"PAL4",
    L"PAL5",         L"PAL6",           L"PAL7",         L"PAL8",
};
// clang-format on

static_assert(sizeof(kFileTypeNames) / sizeof(kFileTypeNames[0]) == XBFT_UGOIRA + 1,
              "one name per file type");
static_assert(sizeof(kPixelFormatNames) / sizeof(kPixelFormatNames[0]) == XBPF_PAL8 + 1,
              "one name per pixel format");

// Extensions of test 6: TIFF-structured camera files, decided by the name alone.
struct ExtensionType
{
    const wchar_t* ext;
    XBitmapFileType type;
};
const ExtensionType kTiffRawExtensions[] = {
    {L".DNG", XBFT_DNG}, {L".CR2", XBFT_CR2}, {L".CRW", XBFT_CRW}, {L".NEF", XBFT_NEF},
    {L".NRW", XBFT_NRW}, {L".ORF", XBFT_ORF}, {L".RW2", XBFT_RW2}, {L".PEF", XBFT_PEF},
    {L".SR2", XBFT_SR2}, {L".SRW", XBFT_SRW}, {L".3FR", XBFT_3FR}, {L".ARW", XBFT_ARW},
    {L".ERF", XBFT_ERF}, {L".KDC", XBFT_KDC}, {L".MEF", XBFT_MEF},
};

// The text from the last '.' of the path to its end; null when there is none.
const wchar_t* FindExtension(const wchar_t* path)
{
    return path ? wcsrchr(path, L'.') : nullptr;
}

bool ExtensionIs(const wchar_t* ext, const wchar_t* wanted)
{
    return ext && _wcsicmp(ext, wanted) == 0;
}

bool BytesAre(const uint8_t* p, const char* text, size_t n)
{
    return memcmp(p, text, n) == 0;
}

unsigned BigEndian16(const uint8_t* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

unsigned LittleEndian16(const uint8_t* p)
{
    return p[0] | (unsigned(p[1]) << 8);
}

bool IsPcxHeader(const uint8_t* h)
{
    const uint8_t version = h[1];
    const uint8_t encoding = h[2];
    const uint8_t bits = h[3];
    return h[0] == 0x0A &&
           (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (encoding == 0 || encoding == 1) && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

bool IsTgaHeader(const uint8_t* h)
{
    const uint8_t depth = h[16];
    const uint8_t type = h[2];
    return LittleEndian16(h + 12) != 0 && LittleEndian16(h + 14) != 0 &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32) &&
           LittleEndian16(h + 5) <= 256 &&
           (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11);
}

bool IsPsdHeader(const uint8_t* h)
{
    const unsigned version = BigEndian16(h + 4);
    return BytesAre(h, "8BPS", 4) && (version == 1 || version == 2) && BigEndian32(h + 14) != 0 &&
           BigEndian32(h + 18) != 0 && BigEndian16(h + 24) <= 9;
}

bool IsPnmHeader(const uint8_t* h)
{
    const uint8_t c = h[2];
    return h[0] == 'P' && h[1] >= '1' && h[1] <= '7' &&
           (c == '\t' || c == '\n' || c == '\r' || c == ' ');
}

} // namespace

const wchar_t* GetFileTypeName(XBitmapFileType type)
{
    if (type < XBFT_UNKNOWN || type > XBFT_UGOIRA)
        return L"Err";
    return kFileTypeNames[type];
}

const wchar_t* GetPixelFormatName(XBitmapPixelFormat format)
{
    if (format < XBPF_UNKNOWN || format > XBPF_PAL8)
        return L"Error";
    return kPixelFormatNames[format];
}

XBitmapFileType SniffFileType(XBitmapStream* stream, const wchar_t* path)
{
    if (!stream)
        return XBFT_UNKNOWN;
    const int start = stream->Tell();
    // A valid file can be shorter than the header the tests look at (a 1 x 1 grey map
    // or TGA): what there is is tested, padded with zeros.
    uint8_t header[XBITMAP_SNIFF_SIZE] = {};
    const int left = stream->GetSize() - start;
    const int n = left < XBITMAP_SNIFF_SIZE ? left : XBITMAP_SNIFF_SIZE;
    if (n <= 0 || !stream->Read(header, n))
        return XBFT_UNKNOWN;
    stream->Seek(start, XBITMAP_SEEK_BEGIN);
    return DetectFileType(header, path);
}

XBitmapFileType DetectFileType(const uint8_t header[XBITMAP_SNIFF_SIZE], const wchar_t* path)
{
    const uint8_t* h = header;
    const wchar_t* ext = FindExtension(path);

    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
        return XBFT_JPEG;
    if (BytesAre(h, "\x89PNG\r\n\x1A\n", 8) && BytesAre(h + 12, "IHDR", 4))
        return XBFT_PNG;
    if (BytesAre(h, "BM", 2))
        return XBFT_BMP;
    if (BytesAre(h, "II\xBC\x01", 4))
        return XBFT_JXR;
    if (BytesAre(h, "GIF8", 4) && (BytesAre(h + 4, "9a", 2) || BytesAre(h + 4, "7a", 2)))
        return XBFT_GIF;
    if (ext && (BytesAre(h, "MM", 2) || BytesAre(h, "II", 2))) {
        if (ExtensionIs(ext, L".MOS"))
            return XBFT_MOS;
        for (const ExtensionType& e : kTiffRawExtensions) {
            if (ExtensionIs(ext, e.ext))
                return e.type;
        }
    }
    if (BytesAre(h, "MM\0*", 4) || BytesAre(h, "II*\0", 4) || BytesAre(h, "MM\0+", 4) ||
        BytesAre(h, "II+\0", 4))
        return XBFT_TIFF;
    if (BytesAre(h + 4, "jP  ", 4))
        return XBFT_JP2;
    if (BytesAre(h, "\xFF\x4F\xFF\x51", 4))
        return XBFT_J2K;
    if (IsPsdHeader(h))
        return XBFT_PSD;
    if ((!path || ExtensionIs(ext, L".pcx")) && IsPcxHeader(h))
        return XBFT_PCX;
    if (ExtensionIs(ext, L".tga") && IsTgaHeader(h))
        return XBFT_TGA;
    if (BytesAre(h, "RIFF", 4) && BytesAre(h + 8, "WEBP", 4))
        return XBFT_WEBP;
    if (BytesAre(h, "BPG\xFB", 4))
        return XBFT_BPG;
    if (BytesAre(h, "DDS \x7C\0\0\0", 8))
        return XBFT_DDS;
    if (ext && IsPnmHeader(h) &&
        (ExtensionIs(ext, L".ppm") || ExtensionIs(ext, L".pgm") || ExtensionIs(ext, L".pbm") ||
         ExtensionIs(ext, L".pnm")))
        return XBFT_PNM;
    if (BytesAre(h, "FUJIFILMCCD-RAW ", 16))
        return XBFT_RAF;
    if (BytesAre(h, "FOV", 3) && ExtensionIs(ext, L".x3f"))
        return XBFT_X3F;
    if (BytesAre(h, "\0MRM", 4) && ExtensionIs(ext, L".mrw"))
        return XBFT_MRW;
    if (BytesAre(h, "PK\x03\x04", 4))
        return XBFT_UGOIRA;
    if (BytesAre(h, "HCS0", 4))
        return XBFT_HCS0;
    return XBFT_UNKNOWN;
}
