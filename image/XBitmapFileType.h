// File types, pixel formats and file-type detection of the image library.
//
// XBitmapFileType names the format of an image file and is also the key under
// which codecs register. XBitmapPixelFormat names the pixel layout a file stores
// (shown to the user as it stands, without a language file).
#pragma once

#include <cstdint>

class XBitmapStream;

enum XBitmapFileType
{
    XBFT_UNKNOWN = 0,
    XBFT_JPEG = 1,
    XBFT_PNG = 2,
    XBFT_GIF = 3,
    XBFT_TIFF = 4,
    XBFT_TGA = 5,
    XBFT_JXR = 6,
    XBFT_BMP = 7,
    XBFT_PNM = 8,
    XBFT_PSD = 9,
    XBFT_JP2 = 10,
    XBFT_J2K = 11,
    XBFT_WEBP = 12,
    XBFT_DDS = 13,
    XBFT_PCX = 14,
    XBFT_BPG = 15,
    XBFT_DNG = 16,
    XBFT_CR2 = 17,
    XBFT_CRW = 18,
    XBFT_NEF = 19,
    XBFT_NRW = 20,
    XBFT_ORF = 21,
    XBFT_RW2 = 22,
    XBFT_PEF = 23,
    XBFT_SR2 = 24,
    XBFT_SRW = 25,
    XBFT_3FR = 26,
    XBFT_ARW = 27,
    XBFT_ERF = 28,
    XBFT_KDC = 29,
    XBFT_MEF = 30,
    XBFT_MOS = 31,
    XBFT_RAF = 32,
    XBFT_X3F = 33,
    XBFT_MRW = 34,
    XBFT_UGOIRA = 35,
    // Detected for a header that starts with "HCS0"; no display name and no codec.
    XBFT_HCS0 = 36,
};

enum XBitmapPixelFormat
{
    XBPF_UNKNOWN = 0,
    XBPF_RGB16 = 1,
    XBPF_RGB24 = 2,
    XBPF_RGB32 = 3,
    XBPF_RGBA32 = 4,
    XBPF_R4G4B4 = 5,
    XBPF_RGB24_LOSSY = 6,
    XBPF_RGBA32_LOSSY = 7,
    XBPF_RGB24_LOSSLESS = 8,
    XBPF_RGBA32_LOSSLESS = 9,
    XBPF_RGB16BPP = 10,
    XBPF_RGBA16BPP = 11,
    XBPF_CMYK = 12,
    XBPF_CMYKA = 13,
    XBPF_CMYK16BPP = 14,
    XBPF_CMYKA16BPP = 15,
    XBPF_YUV = 16,
    XBPF_YCCK = 17,
    XBPF_YCGCO = 18,
    XBPF_YCBCR_BT709 = 19,
    XBPF_YCGCO_BT2020 = 20,
    XBPF_BW = 21,
    XBPF_GRAY4BPP = 22,
    XBPF_GRAY8BPP = 23,
    XBPF_GRAY16BPP = 24,
    XBPF_GRAY8ALPHA8 = 25,
    XBPF_GRAY16ALPHA16 = 26,
    XBPF_LAB8 = 27,
    XBPF_LAB8A8 = 28,
    XBPF_LAB16 = 29,
    XBPF_LAB16A16 = 30,
    XBPF_DXT1 = 31,
    XBPF_DXT3 = 32,
    XBPF_DXT5 = 33,
    XBPF_ABGR16F = 34,
    XBPF_GR16F = 35,
    XBPF_ABGR32F = 36,
    XBPF_R32F = 37,
    XBPF_R16F = 38,
    XBPF_CXUV = 39,
    XBPF_PAL1 = 40,
    XBPF_PAL2 = 41,
    XBPF_PAL3 = 42,
    XBPF_PAL4 = 43,
    XBPF_PAL5 = 44,
    XBPF_PAL6 = 45,
    XBPF_PAL7 = 46,
    XBPF_PAL8 = 47,
};

// Number of header bytes that detection looks at.
const int XBITMAP_SNIFF_SIZE = 26;

// Display name of a file type ("Jpeg", "PNG", ...); "Err" for any other value
// (XBFT_HCS0 included). The text is static.
const wchar_t* GetFileTypeName(XBitmapFileType type);

// Display name of a pixel format ("RGB24", "PAL8", ...); "Error" for any other value.
const wchar_t* GetPixelFormatName(XBitmapPixelFormat format);

// Reads up to 26 bytes from the stream's current position (a shorter stream is tested
// on what it has, padded with zeros) and detects the type from them and the path's
// extension (path may be null); the stream is then put back where it was. A null or
// empty stream, or a failed read, gives XBFT_UNKNOWN.
XBitmapFileType SniffFileType(XBitmapStream* stream, const wchar_t* path);

// Decides the type from the magic bytes of a 26-byte header, using the path's
// extension (compared case-insensitively) where the bytes alone do not decide.
// Never fails: XBFT_UNKNOWN when nothing matches.
XBitmapFileType DetectFileType(const uint8_t header[XBITMAP_SNIFF_SIZE], const wchar_t* path);
