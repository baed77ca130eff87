// XBpgFile: the BPG file header as the library reads it, from the magic bytes to the
// start of the HEVC data: the picture's format, size, colour space, range, alpha or W
// plane, the extensions (of which the animation control is used) and the compact HEVC
// header of each picture stream.
//
// Parsing only reads the caller's bytes and checks every length against them; a header
// that is cut short, malformed, or outside what the decoder handles is refused. Any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dlls/bpg/IBpgLib.h"
#include "dlls/bpg/XBpgBitstream.h"

// Pixel format codes of the file header.
enum BpgFormat
{
    kBpgGrey = 0,
    kBpg420 = 1,
    kBpg422 = 2,
    kBpg444 = 3,
    kBpg420Video = 4, // 4:2:0 with chroma co-sited horizontally
    kBpg422Video = 5, // 4:2:2 with chroma co-sited
};

// Colour space codes.
enum BpgColourSpace
{
    kBpgYCbCr = 0,
    kBpgRgb = 1,
    kBpgYCgCo = 2,
    kBpgYCbCr709 = 3,
    kBpgYCbCr2020 = 4,
};

// The largest picture the library decodes: (width + 128) x (height + 128) below 2^28,
// the bound of the format's reference decoder (16383 x 16383 is refused, 16000 x 16000
// is not).
const uint64_t kBpgMaxPaddedPixels = uint64_t(1) << 28;
const uint32_t kBpgSizePadding = 128;

// The most coding tree blocks of the first picture one byte of HEVC data can code: the
// first picture is intra, and every intra block codes its first prediction unit's luma
// mode with at least one bypass bin, which takes a whole bit. A header whose picture
// has more blocks than the data has bits cannot be what the data holds.
const uint64_t kBpgMostBlocksPerByte = 8;

// Why a header was refused.
enum BpgFileError
{
    kBpgFileOk = 0,
    kBpgFileNotBpg = -1,      // no magic bytes
    kBpgFileTruncated = -2,   // the header runs past the bytes given
    kBpgFileMalformed = -3,   // a bad ue7 number or a length that cannot be
    kBpgFileUnsupported = -4, // a format, depth, colour space or size not decoded here
    kBpgFileTooLittleData = kBpgLibTooLittleData, // fewer bits of HEVC data than the
                                                  // picture has blocks
};

struct BpgFileHeader
{
    int format = 0;      // BpgFormat
    bool alpha1 = false; // the file's two alpha flags
    bool alpha2 = false;
    int bitDepth = 8;
    int colourSpace = 0; // BpgColourSpace
    bool extensions = false;
    bool limitedRange = false;
    bool animation = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pictureDataLength = 0; // 0: up to the end of the file

    // Animation control (extension tag 5), when the file has it.
    bool animationControl = false;
    uint32_t loopCount = 0;
    uint32_t framePeriodNum = 0;
    uint32_t framePeriodDen = 0;

    // A second picture stream (alpha or W) exists.
    bool hasAlphaStream = false;
    BpgHevcHeader alphaHeader;
    BpgHevcHeader colourHeader;

    size_t dataOffset = 0; // the first byte of the HEVC data (its first NAL unit's header)
    size_t dataEnd = 0;    // one past the last byte of the HEVC data

    // alpha1 without alpha2 or with it: an alpha plane (premultiplied with alpha2).
    bool HasAlpha() const { return alpha1; }
    bool Premultiplied() const { return alpha1 && alpha2; }
    // alpha2 alone: the fourth plane is W (CMYK).
    bool HasWPlane() const { return !alpha1 && alpha2; }
};

// The coding tree blocks of a picture of the header's size in a stream of the compact
// header's block sizes.
uint64_t BpgCodingTreeBlocks(const BpgFileHeader& header, const BpgHevcHeader& stream);

// Reads the header of the file in data[0, size). kBpgFileOk or a BpgFileError.
int ParseBpgFile(const uint8_t* data, size_t size, BpgFileHeader* header);

// The facts that IBpgLib::GetInfoFromBuf reports.
void FillBpgImageInfo(const BpgFileHeader& header, BpgImageInfo* info);
