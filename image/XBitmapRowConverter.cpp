/*
 * Expands single rows of packed palette indices, grey samples or inverted CMYK into B, G, R or B,
 * G, R, A bytes, and converts between those two layouts. The public 24- and 32-bit entry points
 * pass 3 or 4 as the pixel size to one shared loop, so both forms compute the same colours.
 * Palette depths are dispatched to a direct loop or to a bit reader, which the grey path also
 * uses. No state survives a call, and a count of zero or less writes nothing.
 */
#include "image/XBitmapRowConverter.h"

namespace {

inline void PutEntry(uint8_t* d, const RGBQUAD& e, int dstBytesPerPixel)
{
    d[0] = e.rgbBlue;
    d[1] = e.rgbGreen;
    d[2] = e.rgbRed;
    if (dstBytesPerPixel == 4)
        d[3] = 255;
}

inline void PutGrey(uint8_t* d, uint8_t g, int dstBytesPerPixel)
{
    d[0] = d[1] = d[2] = g;
    if (dstBytesPerPixel == 4)
        d[3] = 255;
}

// Reads n-bit values (1 to 32 bits) packed most significant bit first across bytes.
class BitReader
{
public:
    // Reading starts at the top bit of src, so each row needs a reader of its own. The reader
    // knows no end of row: the caller must not ask for more bits than src holds.
    explicit BitReader(const uint8_t* src) : m_src(src), m_bitPos(0) {}

    uint32_t Next(int n)
    {
        uint32_t value = 0;
        while (n > 0) {
            // Bits still unread in the current byte, 1 to 8. Reading 6-bit values, the second
            // starts at bit 6: it takes the 2 low bits of byte 0, then the 4 high bits of byte 1.
            const int inByte = 8 - static_cast<int>(m_bitPos & 7);
            const int take = n < inByte ? n : inByte;
            // Loaded only while bits are still wanted, so a value that ends on a byte boundary
            // does not touch the next byte.
            const uint8_t byte = m_src[m_bitPos >> 3];
            const uint32_t bits = (byte >> (inByte - take)) & ((1u << take) - 1);
            value = (value << take) | bits;
            m_bitPos += take;
            n -= take;
        }
        return value;
    }

private:
    const uint8_t* m_src;
    size_t m_bitPos;
};

int ExpandPaletteRow(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                     int bitsPerIndex, int dstBytesPerPixel)
{
    // Indices of 2, 4 and 8 bits never straddle a byte and get direct loops; 6-bit ones can, and
    // 16-bit ones span two bytes.
    switch (bitsPerIndex) {
    case 1:
    case 6:
    case 16:
        ExpandPaletteBitsRow(count, src, dst, palette, bitsPerIndex, dstBytesPerPixel);
        return 1;
    case 2:
        ExpandPalette2Row(count, src, dst, palette, dstBytesPerPixel);
        return 1;
    case 4:
        ExpandPalette4Row(count, src, dst, palette, dstBytesPerPixel);
        return 1;
    case 8:
        ExpandPalette8Row(count, src, dst, palette, dstBytesPerPixel);
        return 1;
    default:
        return 0;
    }
}

int ExpandGrayRow(int count, const uint8_t* src, uint8_t* dst, int bitsPerSample, bool invert,
                  int dstBytesPerPixel)
{
    if (bitsPerSample < 1 || bitsPerSample > 32)
        return 0;
    // 64 bits wide because a shift by 32 would be undefined in a 32-bit type.
    const uint64_t maxValue = (uint64_t(1) << bitsPerSample) - 1;
    BitReader reader(src);
    for (int i = 0; i < count; i++, dst += dstBytesPerPixel) {
        const uint64_t v = reader.Next(bitsPerSample);
        // The 64-bit product cannot overflow even for 32-bit samples. A 4-bit 7 gives 7 * 255 / 15
        // = 119, and the largest sample gives exactly 255.
        uint8_t g = static_cast<uint8_t>(v * 255 / maxValue);
        if (invert)
            g = static_cast<uint8_t>(255 - g);
        PutGrey(dst, g, dstBytesPerPixel);
    }
    return 1;
}

// Inverted C, M, Y, K bytes (255 = no ink) by the plain formula.
void CmykRow(int count, const uint8_t* src, uint8_t* dst, int dstBytesPerPixel)
{
    for (int i = 0; i < count; i++, src += 4, dst += dstBytesPerPixel) {
        const int k = src[3];
        // The source order C, M, Y is reversed into B, G, R. With K = 0 the pixel is black
        // whatever the inks; 255 * 255 >> 8 gives 254, the highest value reached.
        dst[0] = static_cast<uint8_t>((src[2] * k) >> 8);
        dst[1] = static_cast<uint8_t>((src[1] * k) >> 8);
        dst[2] = static_cast<uint8_t>((src[0] * k) >> 8);
        if (dstBytesPerPixel == 4)
            dst[3] = 255;
    }
}

} // namespace

void ExpandPalette8Row(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int dstBytesPerPixel)
{
    for (int i = 0; i < count; i++, dst += dstBytesPerPixel)
        PutEntry(dst, palette[src[i]], dstBytesPerPixel);
}

void ExpandPalette4Row(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int dstBytesPerPixel)
{
    for (int i = 0; i < count; i++, dst += dstBytesPerPixel) {
        const uint8_t byte = src[i >> 1];
        // Even pixels use the high nibble. With an odd count the last low nibble is ignored.
        const int index = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        PutEntry(dst, palette[index], dstBytesPerPixel);
    }
}

void ExpandPalette2Row(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int dstBytesPerPixel)
{
    for (int i = 0; i < count; i++, dst += dstBytesPerPixel) {
        // Pixels 0, 1, 2, 3 of a byte shift by 6, 4, 2, 0.
        const int shift = 6 - 2 * (i & 3);
        const int index = (src[i >> 2] >> shift) & 3;
        PutEntry(dst, palette[index], dstBytesPerPixel);
    }
}

void ExpandPaletteBitsRow(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                          int bitsPerIndex, int dstBytesPerPixel)
{
    // Returns without any signal and leaves dst untouched.
    if (bitsPerIndex < 1 || bitsPerIndex > 16)
        return;
    BitReader reader(src);
    for (int i = 0; i < count; i++, dst += dstBytesPerPixel)
        PutEntry(dst, palette[reader.Next(bitsPerIndex)], dstBytesPerPixel);
}

int ExpandPaletteRow24(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int bitsPerIndex)
{
    return ExpandPaletteRow(count, src, dst, palette, bitsPerIndex, 3);
}

int ExpandPaletteRow32(int count, const uint8_t* src, uint8_t* dst, const RGBQUAD* palette,
                       int bitsPerIndex)
{
    return ExpandPaletteRow(count, src, dst, palette, bitsPerIndex, 4);
}

int ExpandGrayRow24(int count, const uint8_t* src, uint8_t* dst, int bitsPerSample, bool invert)
{
    return ExpandGrayRow(count, src, dst, bitsPerSample, invert, 3);
}

int ExpandGrayRow32(int count, const uint8_t* src, uint8_t* dst, int bitsPerSample, bool invert)
{
    return ExpandGrayRow(count, src, dst, bitsPerSample, invert, 4);
}

void CopyRow24To32(int count, const uint8_t* src, uint8_t* dst)
{
    // Must not run in place: the alpha of pixel 0 would overwrite the first byte of source pixel
    // 1.
    for (int i = 0; i < count; i++, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}

void CopyRow32To24(int count, const uint8_t* src, uint8_t* dst)
{
    for (int i = 0; i < count; i++, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

void CmykRowToBgr24(int count, const uint8_t* src, uint8_t* dst)
{
    CmykRow(count, src, dst, 3);
}

void CmykRowToBgra32(int count, const uint8_t* src, uint8_t* dst)
{
    CmykRow(count, src, dst, 4);
}
