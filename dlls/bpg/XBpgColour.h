// XBpgRowConverter: turns the decoded planes of a BPG picture into rows of 8-bit B, G, R
// (, A) pixels: chroma brought up to the luma's size at its sample position (centred, as
// in JPEG, or co-sited horizontally, as in video), YCbCr of BT.601, BT.709 or BT.2020,
// YCgCo or RGB to RGB, full or limited range, samples of 8 to 14 bits, and the fourth
// plane as straight alpha, premultiplied alpha, or W (the colour multiplied by it).
//
// Chroma is interpolated linearly between its samples (weights 3/4 and 1/4 at a quarter
// sample, 1/2 at a half), which reproduces a linear ramp exactly; edges repeat their
// last sample. The converter reads the planes in place; one thread.
#pragma once

#include <cstdint>
#include <vector>

// One decoded plane: samples of 1 byte (bit depth 8) or 2 bytes (deeper), rows `stride`
// bytes apart, at least as large as the picture (chroma: half of it rounded up in each
// halved direction).
struct BpgPlane
{
    const uint8_t* data = nullptr;
    int stride = 0;
};

enum BpgAlphaMode
{
    kBpgNoAlpha = 0,
    kBpgStraightAlpha = 1,
    kBpgPremultipliedAlpha = 2,
    kBpgWPlane = 3,
};

struct BpgConvertSetup
{
    int format = 0;      // BpgFormat of the file (0 grey ... 5)
    int colourSpace = 0; // BpgColourSpace
    int bitDepth = 8;
    bool limitedRange = false;
    int alphaMode = kBpgNoAlpha;
    int width = 0; // the picture's size (the planes may be larger)
    int height = 0;
};

class XBpgRowConverter
{
public:
    // planes: Y, Cb, Cr (unused for grey) and the fourth plane (unused without one).
    void Setup(const BpgConvertSetup& setup, const BpgPlane planes[4]);
    // Writes row y of the picture: width pixels of 3 or 4 bytes (alpha 255 without an
    // alpha plane).
    void ConvertRow(int y, uint8_t* out, int bytesPerPixel);

private:
    void LoadRow(const BpgPlane& plane, int row, int count, int32_t* dst) const;
    void ChromaRow(const BpgPlane& plane, int y, int32_t* dst);

    BpgConvertSetup m_s;
    BpgPlane m_planes[4];
    int m_chromaWidth = 0;  // chroma samples that belong to the picture
    int m_chromaHeight = 0;
    bool m_halfWidth = false;
    bool m_halfHeight = false;
    bool m_centred = true;  // chroma centred horizontally (else co-sited)
    int m_chromaShift = 0;  // the interpolation's scale: 1 << m_chromaShift

    // Fixed-point conversion: out = (sum + round) >> m_shift.
    int m_shift = 0;
    int32_t m_round = 0;
    int32_t m_yOffset = 0, m_cOffset = 0;
    int32_t m_cy = 0, m_crR = 0, m_cbG = 0, m_crG = 0, m_cbB = 0;
    int32_t m_alphaScale = 0; // alpha (W) to 8 bits: (a * m_alphaScale + round) >> m_shift

    std::vector<int32_t> m_y, m_cb, m_cr, m_a, m_tmp, m_above;
};
