#include "dlls/bpg/XBpgFile.h"

#include <cstring>

namespace {

const uint8_t kMagic[4] = {0x42, 0x50, 0x47, 0xFB};
const int kAnimationControlTag = 5;

// The compact header fields hold values that the parameter sets are built from: they
// are bounded here so that no size derived from them can overflow (the HEVC limits are
// narrower still and left to the HEVC decoder).
bool HeaderValuesUsable(const BpgHevcHeader& h)
{
    return h.log2MinCbSizeMinus3 <= 3 && h.log2DiffMaxMinCbSize <= 3 &&
           h.log2MinCbSizeMinus3 + h.log2DiffMaxMinCbSize <= 3 && h.log2MinTbSizeMinus2 <= 3 &&
           h.log2DiffMaxMinTbSize <= 3 && h.maxTransformHierarchyDepthIntra <= 4 &&
           h.log2MinPcmCbSizeMinus3 <= 3 && h.log2DiffMaxMinPcmCbSize <= 3;
}

// One compact header: its ue7 length, then its fields within that many bytes.
int ReadCompactHeader(const uint8_t* data, size_t size, size_t* pos, BpgHevcHeader* header)
{
    uint32_t length = 0;
    if (!ReadUe7(data, size, pos, &length))
        return *pos >= size ? kBpgFileTruncated : kBpgFileMalformed;
    if (length > size - *pos)
        return kBpgFileTruncated;
    if (!ReadBpgHevcHeader(data + *pos, length, header))
        return kBpgFileMalformed;
    if (!HeaderValuesUsable(*header))
        return kBpgFileUnsupported;
    *pos += length;
    return kBpgFileOk;
}

// The extension data: (tag, length, bytes) entries; the animation control is read.
int ReadExtensions(const uint8_t* data, size_t size, BpgFileHeader* h)
{
    size_t pos = 0;
    while (pos < size) {
        uint32_t tag = 0, length = 0;
        if (!ReadUe7(data, size, &pos, &tag) || !ReadUe7(data, size, &pos, &length) ||
            length > size - pos)
            return kBpgFileMalformed;
        if (tag == kAnimationControlTag) {
            size_t p = pos;
            const size_t end = pos + length;
            uint32_t loops = 0, num = 0, den = 0;
            if (!ReadUe7(data, end, &p, &loops) || !ReadUe7(data, end, &p, &num) ||
                !ReadUe7(data, end, &p, &den) || loops > 0xFFFF || num > 0xFFFF || den > 0xFFFF)
                return kBpgFileMalformed;
            h->animationControl = true;
            h->loopCount = loops;
            h->framePeriodNum = num;
            h->framePeriodDen = den;
        }
        pos += length;
    }
    return kBpgFileOk;
}

} // namespace

uint64_t BpgCodingTreeBlocks(const BpgFileHeader& h, const BpgHevcHeader& c)
{
    const uint32_t ctb = 1u << (c.log2MinCbSizeMinus3 + 3 + c.log2DiffMaxMinCbSize);
    return ((uint64_t(h.width) + ctb - 1) / ctb) * ((uint64_t(h.height) + ctb - 1) / ctb);
}

int ParseBpgFile(const uint8_t* data, size_t size, BpgFileHeader* out)
{
    BpgFileHeader h;
    if (!data || size < 6 || memcmp(data, kMagic, 4) != 0)
        return data && size >= 4 && memcmp(data, kMagic, 4) == 0 ? kBpgFileTruncated
                                                                  : kBpgFileNotBpg;
    h.format = data[4] >> 5;
    h.alpha1 = (data[4] >> 4) & 1;
    h.bitDepth = (data[4] & 15) + 8;
    h.colourSpace = data[5] >> 4;
    h.extensions = (data[5] >> 3) & 1;
    h.alpha2 = (data[5] >> 2) & 1;
    h.limitedRange = (data[5] >> 1) & 1;
    h.animation = data[5] & 1;
    if (h.format > kBpg422Video || h.bitDepth > 14 || h.colourSpace > kBpgYCbCr2020)
        return kBpgFileUnsupported;

    size_t pos = 6;
    if (!ReadUe7(data, size, &pos, &h.width) || !ReadUe7(data, size, &pos, &h.height) ||
        !ReadUe7(data, size, &pos, &h.pictureDataLength))
        return pos + kUe7MaxBytes > size ? kBpgFileTruncated : kBpgFileMalformed;
    if (h.width == 0 || h.height == 0)
        return kBpgFileMalformed;
    if ((uint64_t(h.width) + kBpgSizePadding) * (uint64_t(h.height) + kBpgSizePadding) >=
        kBpgMaxPaddedPixels)
        return kBpgFileUnsupported;

    if (h.extensions) {
        uint32_t length = 0;
        if (!ReadUe7(data, size, &pos, &length))
            return pos + kUe7MaxBytes > size ? kBpgFileTruncated : kBpgFileMalformed;
        if (length > size - pos)
            return kBpgFileTruncated;
        const int r = ReadExtensions(data + pos, length, &h);
        if (r != kBpgFileOk)
            return r;
        pos += length;
    }

    // The picture data: the compact header(s), then the HEVC data. Its length, when
    // given, ends it early; a file cut short ends it where the file ends.
    const size_t pictureStart = pos;
    size_t end = size;
    if (h.pictureDataLength != 0 && h.pictureDataLength < size - pictureStart)
        end = pictureStart + h.pictureDataLength;
    h.hasAlphaStream = h.alpha1 || h.alpha2;
    if (h.hasAlphaStream) {
        const int r = ReadCompactHeader(data, end, &pos, &h.alphaHeader);
        if (r != kBpgFileOk)
            return r;
    }
    const int r = ReadCompactHeader(data, end, &pos, &h.colourHeader);
    if (r != kBpgFileOk)
        return r;
    if (end - pos < 2)
        return kBpgFileTruncated; // not even one NAL unit header
    // The decoder sets up and locks a mutex and a condition (kernel objects) for every
    // block of a picture, whatever the data holds: a 54-byte file claiming 2048 x 2048
    // in 16-pixel blocks took 4 s. A picture the data could never code is refused here.
    const uint64_t bits = uint64_t(end - pos) * kBpgMostBlocksPerByte;
    if (BpgCodingTreeBlocks(h, h.colourHeader) > bits ||
        (h.hasAlphaStream && BpgCodingTreeBlocks(h, h.alphaHeader) > bits))
        return kBpgFileTooLittleData;
    h.dataOffset = pos;
    h.dataEnd = end;
    *out = h;
    return kBpgFileOk;
}

void FillBpgImageInfo(const BpgFileHeader& h, BpgImageInfo* info)
{
    memset(info, 0, sizeof(*info));
    info->width = h.width;
    info->height = h.height;
    info->format = static_cast<uint8_t>(h.format);
    info->hasAlpha = h.HasAlpha();
    info->colourSpace = static_cast<uint8_t>(h.colourSpace);
    info->bitDepth = static_cast<uint8_t>(h.bitDepth);
    info->premultipliedAlpha = h.Premultiplied();
    info->hasWPlane = h.HasWPlane();
    info->limitedRange = h.limitedRange;
    info->hasAnimation = h.animation;
    info->loopCount = static_cast<uint16_t>(h.loopCount);
}
