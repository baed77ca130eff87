// Floating-point samples of the decoders (PSD 32-bit, DDS half and single floats) as
// 8-bit values: v x 255 truncated toward zero and clamped to 0..255; negatives and NaN
// give 0, values of 1 and above 255.
#pragma once

#include <cstdint>
#include <cstring>

inline uint8_t FloatSampleToByte(float v)
{
    if (!(v > 0.0f)) // also NaN
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint8_t>(v * 255.0f);
}

inline float FloatFromBits(uint32_t bits)
{
    float v;
    memcpy(&v, &bits, sizeof(v));
    return v;
}

inline float BigEndianFloat(const uint8_t* p)
{
    return FloatFromBits(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                         static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

inline float LittleEndianFloat(const uint8_t* p)
{
    return FloatFromBits(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                         static_cast<uint32_t>(p[1]) << 8 | p[0]);
}

// An IEEE 754 half (little-endian bytes) widened to single precision, subnormals,
// infinities and NaN included.
inline float LittleEndianHalf(const uint8_t* p)
{
    const uint32_t h = static_cast<uint32_t>(p[0] | p[1] << 8);
    const uint32_t sign = (h & 0x8000u) << 16;
    int exponent = static_cast<int>((h >> 10) & 0x1F);
    uint32_t mantissa = h & 0x3FF;
    if (exponent == 0x1F) // infinity or NaN
        return FloatFromBits(sign | 0x7F800000u | mantissa << 13);
    if (exponent == 0) {
        if (mantissa == 0)
            return FloatFromBits(sign);
        // Subnormal: normalise it.
        exponent = 1;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            exponent--;
        }
        mantissa &= 0x3FF;
    }
    return FloatFromBits(sign | static_cast<uint32_t>(exponent + 112) << 23 | mantissa << 13);
}
