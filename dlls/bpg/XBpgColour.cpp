#include "dlls/bpg/XBpgColour.h"

#include <cmath>

#include "dlls/bpg/XBpgFile.h"

namespace {

inline uint8_t Clamp8(int32_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

int32_t Fixed(double v, int shift)
{
    return static_cast<int32_t>(std::lround(std::ldexp(v, shift)));
}

} // namespace

void XBpgRowConverter::Setup(const BpgConvertSetup& s, const BpgPlane planes[4])
{
    m_s = s;
    for (int i = 0; i < 4; i++)
        m_planes[i] = planes[i];
    m_halfWidth = s.format == kBpg420 || s.format == kBpg422 || s.format == kBpg420Video ||
                  s.format == kBpg422Video;
    m_halfHeight = s.format == kBpg420 || s.format == kBpg420Video;
    m_centred = s.format == kBpg420 || s.format == kBpg422;
    m_chromaWidth = m_halfWidth ? (s.width + 1) / 2 : s.width;
    m_chromaHeight = m_halfHeight ? (s.height + 1) / 2 : s.height;
    m_chromaShift = (m_halfWidth ? 2 : 0) + (m_halfHeight ? 2 : 0);

    const int d = s.bitDepth;
    const double maxValue = double((1 << d) - 1);
    const double scale8 = double(1 << (d - 8));
    m_shift = 14 + (d - 8);
    m_round = 1 << (m_shift - 1);
    const double yRange = s.limitedRange ? 219 * scale8 : maxValue;
    const double cRange = s.limitedRange ? 224 * scale8 : maxValue;
    m_yOffset = s.limitedRange ? 16 << (d - 8) : 0;
    m_cOffset = 1 << (d - 1);
    m_cy = Fixed(255 / yRange, m_shift);
    m_alphaScale = Fixed(255 / maxValue, m_shift);
    double kr = 0.299, kb = 0.114;
    if (s.colourSpace == kBpgYCbCr709) {
        kr = 0.2126;
        kb = 0.0722;
    } else if (s.colourSpace == kBpgYCbCr2020) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double kg = 1 - kr - kb;
    const double c = 255 / cRange;
    m_crR = Fixed(c * 2 * (1 - kr), m_shift);
    m_cbB = Fixed(c * 2 * (1 - kb), m_shift);
    m_cbG = Fixed(c * 2 * kb * (1 - kb) / kg, m_shift);
    m_crG = Fixed(c * 2 * kr * (1 - kr) / kg, m_shift);

    const size_t w = static_cast<size_t>(s.width > 0 ? s.width : 0);
    m_y.resize(w);
    m_a.resize(w);
    m_cb.resize(w + 1);
    m_cr.resize(w + 1);
    m_tmp.resize(w + 1);
    m_above.resize(w + 1);
}

void XBpgRowConverter::LoadRow(const BpgPlane& plane, int row, int count, int32_t* dst) const
{
    const uint8_t* p = plane.data + static_cast<ptrdiff_t>(row) * plane.stride;
    if (m_s.bitDepth == 8) {
        for (int x = 0; x < count; x++)
            dst[x] = p[x];
    } else {
        const uint16_t* q = reinterpret_cast<const uint16_t*>(p);
        for (int x = 0; x < count; x++)
            dst[x] = q[x];
    }
}

void XBpgRowConverter::ChromaRow(const BpgPlane& plane, int y, int32_t* dst)
{
    const int cw = m_chromaWidth;
    int32_t* t = m_tmp.data();
    if (m_halfHeight) {
        // Chroma rows lie between luma rows: row y is 1/4 sample from its own chroma row
        // towards the next (odd y) or the previous (even y).
        const int i = y >> 1;
        const int other = (y & 1) ? (i + 1 < m_chromaHeight ? i + 1 : i) : (i > 0 ? i - 1 : 0);
        LoadRow(plane, i, cw, t);
        LoadRow(plane, other, cw, m_above.data());
        const int32_t* o = m_above.data();
        for (int x = 0; x < cw; x++)
            t[x] = 3 * t[x] + o[x];
    } else {
        LoadRow(plane, y, cw, t);
    }
    const int w = m_s.width;
    if (!m_halfWidth) {
        for (int x = 0; x < w; x++)
            dst[x] = t[x];
    } else {
        t[cw] = t[cw - 1]; // the right edge repeats
        if (m_centred) {
            // luma 2i is 1/4 sample left of chroma i, luma 2i + 1 1/4 right of it
            dst[0] = 4 * t[0];
            for (int i = 1; 2 * i < w; i++)
                dst[2 * i] = 3 * t[i] + t[i - 1];
            for (int i = 0; 2 * i + 1 < w; i++)
                dst[2 * i + 1] = 3 * t[i] + t[i + 1];
        } else {
            // luma 2i is on chroma i, luma 2i + 1 half way to the next
            for (int i = 0; 2 * i < w; i++)
                dst[2 * i] = 4 * t[i];
            for (int i = 0; 2 * i + 1 < w; i++)
                dst[2 * i + 1] = 2 * (t[i] + t[i + 1]);
        }
    }
    const int shift = m_chromaShift;
    if (shift) {
        const int32_t round = 1 << (shift - 1);
        for (int x = 0; x < w; x++)
            dst[x] = (dst[x] + round) >> shift;
    }
}

void XBpgRowConverter::ConvertRow(int y, uint8_t* out, int bytesPerPixel)
{
    const int w = m_s.width;
    if (y < 0 || y >= m_s.height || w <= 0)
        return;
    int32_t* Y = m_y.data();
    int32_t* Cb = m_cb.data();
    int32_t* Cr = m_cr.data();
    int32_t* A = m_a.data();
    LoadRow(m_planes[0], y, w, Y);
    const bool grey = m_s.format == kBpgGrey;
    if (!grey) {
        ChromaRow(m_planes[1], y, Cb);
        ChromaRow(m_planes[2], y, Cr);
    }
    const bool fourth = m_s.alphaMode != kBpgNoAlpha;
    if (fourth)
        LoadRow(m_planes[3], y, w, A);

    const int shift = m_shift;
    const int32_t round = m_round;
    const int32_t yo = m_yOffset, co = m_cOffset, cy = m_cy;
    const int bpp = bytesPerPixel;
    uint8_t* o = out;
    if (grey) {
        for (int x = 0; x < w; x++, o += bpp)
            o[0] = o[1] = o[2] = Clamp8(((Y[x] - yo) * cy + round) >> shift);
    } else if (m_s.colourSpace == kBpgRgb || m_s.colourSpace == kBpgYCgCo) {
        const bool ycgco = m_s.colourSpace == kBpgYCgCo;
        for (int x = 0; x < w; x++, o += bpp) {
            int32_t r, g, b;
            if (ycgco) {
                const int32_t cg = Cb[x] - co, cop = Cr[x] - co;
                const int32_t t = Y[x] - cg;
                g = Y[x] + cg;
                r = t + cop;
                b = t - cop;
            } else {
                g = Y[x];
                b = Cb[x];
                r = Cr[x];
            }
            o[0] = Clamp8(((b - yo) * cy + round) >> shift);
            o[1] = Clamp8(((g - yo) * cy + round) >> shift);
            o[2] = Clamp8(((r - yo) * cy + round) >> shift);
        }
    } else {
        const int32_t crR = m_crR, cbG = m_cbG, crG = m_crG, cbB = m_cbB;
        for (int x = 0; x < w; x++, o += bpp) {
            const int32_t l = (Y[x] - yo) * cy + round;
            const int32_t cb = Cb[x] - co, cr = Cr[x] - co;
            o[0] = Clamp8((l + cbB * cb) >> shift);
            o[1] = Clamp8((l - cbG * cb - crG * cr) >> shift);
            o[2] = Clamp8((l + crR * cr) >> shift);
        }
    }

    // The fourth plane, and the alpha byte of 4-byte pixels.
    o = out;
    const int32_t as = m_alphaScale;
    switch (fourth ? m_s.alphaMode : kBpgNoAlpha) {
    case kBpgStraightAlpha:
        if (bpp == 4)
            for (int x = 0; x < w; x++, o += 4)
                o[3] = Clamp8((A[x] * as + round) >> shift);
        break;
    case kBpgPremultipliedAlpha:
        for (int x = 0; x < w; x++, o += bpp) {
            const int32_t a = Clamp8((A[x] * as + round) >> shift);
            for (int c = 0; c < 3; c++) {
                // colour / alpha, at most 1; white where alpha is 0
                const int32_t v = a ? (o[c] * 255 + a / 2) / a : 255;
                o[c] = Clamp8(v);
            }
            if (bpp == 4)
                o[3] = static_cast<uint8_t>(a);
        }
        break;
    case kBpgWPlane:
        for (int x = 0; x < w; x++, o += bpp) {
            const int32_t wv = Clamp8((A[x] * as + round) >> shift);
            for (int c = 0; c < 3; c++)
                o[c] = static_cast<uint8_t>((o[c] * wv + 127) / 255);
            if (bpp == 4)
                o[3] = 255;
        }
        break;
    default:
        if (bpp == 4)
            for (int x = 0; x < w; x++, o += 4)
                o[3] = 255;
        break;
    }
}
