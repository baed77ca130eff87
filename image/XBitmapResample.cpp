// Scaling between bitmaps: the own bilinear stretches (fixed-point and float, and the
// edge-aligned variant of the skin toolkit) and the filtered resize in five
// interpolations (ipp/), with the fit-into-a-frame helper built on it.
//
// All run on the calling thread, except that the filtered resize may split its rows
// over the ipp worker pool (it returns when every row is done). The source and the
// destination must be different bitmaps.
#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "ipp/XIpp.h"

#include <cmath>
#include <cstring>

namespace {

// Scales a rectangle of one bitmap into another of the same depth, either by computing the pixels
// here or by handing row pointers to xipp::Resize8u. The three stretches resolve sizes of -1 to
// the bitmap's own, clip both rectangles with ClipStretchRects and become a plain Blit when the
// sizes then agree. The bilinear pair tabulates the column positions and fractions once and reuses
// them for the rows. StretchToFit computes a centred frame and draws through StretchTo, which may
// call itself once to change to area averaging. A stretch returns 0 when it refuses or fails, so
// callers must check it.
bool IsDepth24or32(int bpp)
{
    return bpp == 24 || bpp == 32;
}

// Mixes the four neighbours of every channel of one pixel with float weights and
// truncates (the float variant of the bilinear stretch).
inline void MixFloat(uint8_t* d, const uint8_t* p00, const uint8_t* p10, const uint8_t* p01,
                     const uint8_t* p11, float w00, float w10, float w01, float w11, int channels)
{
    for (int c = 0; c < channels; c++) {
        // The weights are products of fractions and add up to about 1, but rounding can push the
        // sum slightly past 255, and converting an out-of-range value to a byte would not
        // saturate, hence the clamp. The fraction is dropped: 10 and 21 at half weight give 15.5,
        // stored as 15.
        const float v = p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
        d[c] = static_cast<uint8_t>(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : static_cast<int>(v)));
    }
}

} // namespace

// Samples at srcX + i * (srcW - 1) / dstW, so the first destination column hits the first source
// column while the last one stops short of the last source column. Three pixels [10, 21, 40] drawn
// to four columns step by 0.5 and give 10, 15, 21, 30.
int XBitmap::StretchBilinear(XBitmap& dst, int dstX, int dstY, int dstW, int dstH, int srcW,
                             int srcH) const
{
    if (!bits || !dst.bits || bitsPerPixel != dst.bitsPerPixel || !IsDepth24or32(bitsPerPixel))
        return 0;
    // -1 stands for the full width of the bitmap, not for what remains to the right of dstX; the
    // clipping below deals with the excess.
    if (dstW == -1)
        dstW = dst.width;
    if (dstH == -1)
        dstH = dst.height;
    if (srcW == -1)
        srcW = width;
    if (srcH == -1)
        srcH = height;
    if (srcW < 2 || srcH < 2 || dstW <= 0 || dstH <= 0)
        return 0;
    int srcX = 0, srcY = 0;
    // The rectangles are passed by reference and come back clipped, so the sizes and origins used
    // from here on may differ from the arguments.
    if (!ClipStretchRects(*this, dst.width, dst.height, dstX, dstY, dstW, dstH, srcX, srcY, srcW,
                          srcH))
        return 0;
    // Tested before the minimum size below, so a 2 x 2 source can still be copied to 2 x 2
    // although it cannot be interpolated.
    if (dstW == srcW && dstH == srcH)
        return dst.Blit(*this, dstX, dstY, srcX, srcY, dstW, dstH, false);

    // The number of intervals between source pixels, not of pixels. With fewer than two intervals
    // in a direction, that is, a source of two pixels, the stretch is refused.
    const int sw = srcW - 1, sh = srcH - 1;
    if (sw <= 1 || sh <= 1)
        return 0;
    const int bpp = bytesPerPixel;
    // The last sampled column and row keep their right and lower neighbours inside the
    // source rectangle.
    const int lastCol = srcX + sw - 1, lastRow = srcY + sh - 1;

    // Three ints per destination column: byte offset of the left neighbour and the two
    // column weights (fixed point) or, in the float variant, offset and fraction.
    XBitmapAutoPtr<int> cols;
    // Allocated before any pixel is written, so a failure here leaves the destination as it was.
    if (!cols.Alloc(dstW * 3))
        return 0;

    const int64_t one = int64_t(1) << 18;
    const int64_t stepX = int64_t(sw) * one / dstW; // trunc(sw / dstW x 2^18)
    const int64_t stepY = int64_t(sh) * one / dstH;
    // Keeps the largest accumulated position below 2^31. As a step times its count is at most sw x
    // 2^18, this holds for spans of up to 8191 intervals (8191 x 2^18 = 2^31 - 2^18, leaving room
    // for srcX); a source 9000 pixels wide takes the float variant.
    const bool fixedPoint =
        stepX * dstW + srcX < (int64_t(1) << 31) && stepY * dstH + srcY < (int64_t(1) << 31);

    if (fixedPoint) {
        for (int i = 0; i < dstW; i++) {
            const int64_t acc = stepX * i;
            int col = srcX + static_cast<int>(acc >> 18);
            if (col > lastCol)
                col = lastCol;
            // The low 18 bits are the fraction between two source columns. Shifting by 9 leaves
            // weights of 0 to 512, so a column weight times a row weight is at most 2^18, and four
            // weighted bytes sum to less than 2^26, well inside an int. Both shifts truncate: for
            // fx = 1 the pair is 511 and 0 rather than 512, which can darken a pixel by one level.
            const int fx = static_cast<int>(acc & (one - 1));
            cols[3 * i] = col * bpp;
            cols[3 * i + 1] = static_cast<int>((one - fx) >> 9); // left neighbour
            cols[3 * i + 2] = fx >> 9;                           // right neighbour
        }
        for (int j = 0; j < dstH; j++) {
            const int64_t acc = stepY * j;
            int row = srcY + static_cast<int>(acc >> 18);
            if (row > lastRow)
                row = lastRow;
            const int fy = static_cast<int>(acc & (one - 1));
            const int wy0 = static_cast<int>((one - fy) >> 9), wy1 = fy >> 9;
            const uint8_t* r0 = bits + size_t(row) * stride;
            // Reading the next row stays inside the source because row is at most lastRow, one
            // above the last row of the rectangle.
            const uint8_t* r1 = r0 + stride;
            uint8_t* d = dst.bits + size_t(dstY + j) * dst.stride + size_t(dstX) * bpp;
            for (int i = 0; i < dstW; i++, d += bpp) {
                const int off = cols[3 * i];
                const int w00 = cols[3 * i + 1] * wy0, w10 = cols[3 * i + 2] * wy0;
                const int w01 = cols[3 * i + 1] * wy1, w11 = cols[3 * i + 2] * wy1;
                const uint8_t* p00 = r0 + off;
                const uint8_t* p01 = r1 + off;
                for (int c = 0; c < bpp; c++)
                    d[c] = static_cast<uint8_t>(
                        (p00[c] * w00 + p00[bpp + c] * w10 + p01[c] * w01 + p01[bpp + c] * w11) >>
                        18);
            }
        }
        return 1;
    }

    // Float variant for very large sources.
    const float fStepX = static_cast<float>(sw) / static_cast<float>(dstW);
    const float fStepY = static_cast<float>(sh) / static_cast<float>(dstH);
    // The fractions get a float table of their own; of cols, this variant fills just the first int
    // of each triple, the byte offset.
    XBitmapAutoPtr<float> fracX;
    if (!fracX.Alloc(dstW))
        return 0;
    for (int i = 0; i < dstW; i++) {
        const float x = static_cast<float>(srcX) + fStepX * static_cast<float>(i);
        int col = static_cast<int>(std::floor(x));
        const float fx = x - std::floor(x);
        // Float rounding can carry a position near the right end up to the next whole column,
        // whose right neighbour would lie outside the source rectangle.
        if (col > lastCol)
            col = lastCol;
        cols[3 * i] = col * bpp;
        fracX[i] = fx;
    }
    for (int j = 0; j < dstH; j++) {
        const float y = static_cast<float>(srcY) + fStepY * static_cast<float>(j);
        int row = static_cast<int>(std::floor(y));
        const float fy = y - std::floor(y);
        if (row > lastRow)
            row = lastRow;
        const uint8_t* r0 = bits + size_t(row) * stride;
        const uint8_t* r1 = r0 + stride;
        uint8_t* d = dst.bits + size_t(dstY + j) * dst.stride + size_t(dstX) * bpp;
        for (int i = 0; i < dstW; i++, d += bpp) {
            const float fx = fracX[i];
            const uint8_t* p00 = r0 + cols[3 * i];
            const uint8_t* p01 = r1 + cols[3 * i];
            MixFloat(d, p00, p00 + bpp, p01, p01 + bpp, (1.0f - fx) * (1.0f - fy), fx * (1.0f - fy),
                     (1.0f - fx) * fy, fx * fy, bpp);
        }
    }
    return 1;
}

// Unlike StretchBilinear, spreads srcW - 1 intervals over dstW - 1, so the first and last pixels
// of source and destination coincide. Two pixels [10, 21] drawn to three columns step by 0.5 and
// give 10, 15, 21. Sources two pixels wide or high are therefore accepted.
int XBitmap::StretchBilinearEdgeAligned(const XBitmap& src, XBitmap& dst, int dstX, int dstW,
                                        int dstH, int srcX, int srcW, int srcH)
{
    if (!src.bits || !dst.bits || src.bitsPerPixel != dst.bitsPerPixel ||
        !IsDepth24or32(src.bitsPerPixel))
        return 0;
    if (dstW == -1)
        dstW = dst.width;
    if (dstH == -1)
        dstH = dst.height;
    if (srcW == -1)
        srcW = src.width;
    if (srcH == -1)
        srcH = src.height;
    if (srcW < 2 || srcH < 2 || dstW <= 0 || dstH <= 0)
        return 0;
    int dstY = 0, srcY = 0;
    if (!ClipStretchRects(src, dst.width, dst.height, dstX, dstY, dstW, dstH, srcX, srcY, srcW,
                          srcH))
        return 0;
    if (dstW == srcW && dstH == srcH)
        return dst.Blit(src, dstX, dstY, srcX, srcY, dstW, dstH, false);

    // A single destination column would divide by zero. The substitute step has no effect on the
    // result, since the one column has i = 0 and samples srcX itself.
    const float stepX = dstW == 1 ? static_cast<float>(srcW)
                                  : static_cast<float>(srcW - 1) / static_cast<float>(dstW - 1);
    const float stepY = dstH == 1 ? static_cast<float>(srcH)
                                  : static_cast<float>(srcH - 1) / static_cast<float>(dstH - 1);
    const int bpp = src.bytesPerPixel;

    XBitmapAutoPtr<int> colX;
    XBitmapAutoPtr<float> colF;
    if (!colX.Alloc(dstW) || !colF.Alloc(dstW))
        return 0;
    for (int i = 0; i < dstW; i++) {
        const float x = static_cast<float>(srcX) + static_cast<float>(i) * stepX;
        colX[i] = static_cast<int>(std::floor(x));
        colF[i] = x - std::floor(x);
    }
    for (int j = 0; j < dstH; j++) {
        const float y = static_cast<float>(srcY) + static_cast<float>(j) * stepY;
        int row = static_cast<int>(static_cast<float>(j) * stepY); // trunc
        if (row > srcH - 1)
            row = srcH - 1;
        const float fy = y - std::floor(y);
        if (row < 0 || row >= src.height)
            return 0;
        const uint8_t* r0 = src.bits + size_t(row) * src.stride;
        // a lower neighbour outside the bitmap is replaced by the top-left pixel
        const bool hasBelow = row + 1 < src.height;
        uint8_t* d = dst.bits + size_t(dstY + j) * dst.stride + size_t(dstX) * bpp;
        for (int i = 0; i < dstW; i++, d += bpp) {
            const int col = colX[i];
            // Checked while drawing, so a 0 returned from here can leave earlier rows already
            // written.
            if (col < 0 || col >= src.width)
                return 0;
            const float fx = colF[i];
            const uint8_t* p00 = r0 + size_t(col) * bpp;
            // Measured against the bitmap, not the source rectangle. On the last column the
            // fraction is 0 apart from rounding, so the neighbour carries next to no weight, but
            // it is still read and must exist.
            const bool hasRight = col + 1 < src.width;
            const uint8_t* p10 = hasRight ? p00 + bpp : p00;
            const uint8_t* p01 = hasBelow ? p00 + src.stride : p00;
            const uint8_t* p11 = (hasRight && hasBelow) ? p00 + src.stride + bpp : p00;
            MixFloat(d, p00, p10, p01, p11, (1.0f - fx) * (1.0f - fy), fx * (1.0f - fy),
                     (1.0f - fx) * fy, fx * fy, bpp);
        }
    }
    return 1;
}

int XBitmap::StretchTo(XBitmap& dst, int mode, int dstX, int dstY, int dstW, int dstH, int srcX,
                       int srcY, int srcW, int srcH, bool allowSuper) const
{
    if (!bits || !dst.bits || bitsPerPixel != dst.bitsPerPixel)
        return 0;
    // The arguments are kept as given, because the change to mode 8 below starts over and must
    // resolve and clip them itself, just as a direct call with that mode would.
    const int argDstX = dstX, argDstY = dstY, argDstW = dstW, argDstH = dstH;
    const int argSrcX = srcX, argSrcY = srcY, argSrcW = srcW, argSrcH = srcH;
    if (dstW == -1)
        dstW = dst.width;
    if (dstH == -1)
        dstH = dst.height;
    if (srcW == -1)
        srcW = width;
    if (srcH == -1)
        srcH = height;
    // Comes before the clip-rectangle and depth checks, so an equal-size copy is left to Blit even
    // where scaling would be refused.
    if (dstW == srcW && dstH == srcH)
        return dst.Blit(*this, dstX, dstY, srcX, srcY, dstW, dstH, false);
    if (!ClipStretchRects(*this, dst.width, dst.height, dstX, dstY, dstW, dstH, srcX, srcY, srcW,
                          srcH))
        return 0;
    // Resize8u writes straight into the pixel memory and is told nothing of a clip rectangle, so
    // scaling into such a destination is refused instead of drawing outside it.
    if (dst.hasClipRect)
        return 0;
    if (dstW == srcW && dstH == srcH)
        return dst.Blit(*this, dstX, dstY, srcX, srcY, dstW, dstH, false);

    // Both directions must shrink to 70 percent or less, in whole percent after truncation: 701 of
    // 1000 counts as 70 and switches, 710 counts as 71 and does not. The 64-bit product avoids
    // overflow, and passing false with mode 8 ends the recursion after one step.
    if ((mode == 2 || mode == 4 || mode == 16) && allowSuper && int64_t(dstW) * 100 / srcW <= 70 &&
        int64_t(dstH) * 100 / srcH <= 70)
        return StretchTo(dst, 8, argDstX, argDstY, argDstW, argDstH, argSrcX, argSrcY, argSrcW,
                         argSrcH, false);

    int channels;
    if (bitsPerPixel == 24)
        channels = 3;
    else if (bitsPerPixel == 32)
        channels = 4;
    else
        return 0;

    xipp::Interpolation interpolation;
    switch (mode) {
    case 4:
        interpolation = (srcW > 3 && srcH > 3) ? xipp::XIPP_CUBIC : xipp::XIPP_LINEAR;
        break;
    case 16:
        interpolation = (srcW >= 6 && srcH >= 6) ? xipp::XIPP_LANCZOS : xipp::XIPP_LINEAR;
        break;
    case 2:
        interpolation = xipp::XIPP_LINEAR;
        break;
    case 8:
        // Area averaging only reduces; an enlargement in either direction (a page
        // smaller than the zoom navigator, say) is interpolated linearly instead of
        // failing and leaving the destination undrawn.
        interpolation = (dstW <= srcW && dstH <= srcH) ? xipp::XIPP_SUPER : xipp::XIPP_LINEAR;
        break;
    default:
        interpolation = xipp::XIPP_NEAREST;
        break;
    }
    // Second stage of the fallback: a source 1 x 100 in mode 4 is too small for cubic, becomes
    // linear above, and ends as nearest here because linear needs two pixels in each direction.
    if (interpolation == xipp::XIPP_LINEAR && (srcW <= 1 || srcH <= 1))
        interpolation = xipp::XIPP_NEAREST;

    // The clipped origins go into the pointers, while the strides remain those of the whole
    // bitmaps, so the resize steps correctly from row to row of a partial rectangle.
    const uint8_t* s = bits + size_t(srcY) * stride + size_t(srcX) * channels;
    uint8_t* d = dst.bits + size_t(dstY) * dst.stride + size_t(dstX) * channels;
    return xipp::Resize8u(s, stride, xipp::Size{srcW, srcH}, d, dst.stride, xipp::Size{dstW, dstH},
                          channels, interpolation) == xipp::XIPP_OK
               ? 1
               : 0;
}

// Draws the whole bitmap as large as fits in dst with its aspect kept, centred. The margins are
// not painted, so the caller must fill them beforehand.
int XBitmap::StretchToFit(XBitmap& dst) const
{
    if (width == 0 || height == 0 || dst.width == 0 || dst.height == 0)
        return 0;
    const double rw = double(dst.width) / double(width);
    const double rh = double(dst.height) / double(height);
    int x = 0, y = 0, w = dst.width, h = dst.height;
    const double ratio = rw / rh;
    // Within one percent of the same aspect the frame is filled completely, at the price of a
    // slight distortion, which avoids margins a few pixels wide: 400 x 300 into 800 x 601 has a
    // ratio of about 0.998 and covers it all.
    if (!(ratio > 0.99 && ratio < 1.01)) {
        // The smaller factor limits the size. 400 x 300 into 800 x 800 has factors 2 and 2.67, so
        // the width is filled, h becomes 600 and y becomes 100.
        if (rw < rh) {
            h = static_cast<int>(double(dst.width) / (double(width) / double(height)));
            y = (dst.height - h) / 2;
        } else {
            w = static_cast<int>(double(dst.height) / (double(height) / double(width)));
            x = (dst.width - w) / 2;
        }
    }
    // Cubic, with area averaging allowed for strong reductions. The result is dropped: a depth
    // mismatch, for example, draws nothing and still returns 1.
    StretchTo(dst, 4, x, y, w, h, 0, 0, -1, -1, true);
    return 1;
}
