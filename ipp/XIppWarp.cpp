// WarpPerspectiveQuad8u: the projective transform that takes one quadrilateral onto
// another, applied backwards (destination pixel -> source position).
#include "ipp/XIpp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace xipp {

namespace {

// Solves the 8 x 8 system of the projective map p -> q for four point pairs; h receives
// the 3 x 3 matrix (row-major, h[8] = 1). False when the points are degenerate.
bool SolveHomography(const double p[4][2], const double q[4][2], double h[9])
{
    double a[8][9];
    for (int i = 0; i < 4; ++i) {
        double x = p[i][0], y = p[i][1], u = q[i][0], v = q[i][1];
        double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r0, r0 + 9, a[2 * i]);
        std::copy(r1, r1 + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12)
            return false;
        if (pivot != c)
            std::swap(a[pivot], a[c]);
        for (int r = 0; r < 8; ++r) {
            if (r == c)
                continue;
            double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        h[i] = a[i][8] / a[i][i];
    h[8] = 1.0;
    return std::isfinite(h[0]) && std::isfinite(h[4]) && std::isfinite(h[6]) && std::isfinite(h[7]);
}

bool QuadIsFinite(const double q[4][2])
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(q[i][0]) || !std::isfinite(q[i][1]))
            return false;
    return true;
}

// Intersection of a rectangle with (0, 0, w, h) when w, h > 0 are known.
Rect Intersect(Rect r, int w, int h)
{
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.width, w), y1 = std::min(r.y + r.height, h);
    return Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

} // namespace

Status WarpPerspectiveQuad8u(const uint8_t* src, Size srcSize, int srcStep, Rect srcRoi,
                             const double srcQuad[4][2], uint8_t* dst, int dstStep, Rect dstRoi,
                             const double dstQuad[4][2], int channels, Interpolation interpolation)
{
    if (!src || !dst || !srcQuad || !dstQuad)
        return XIPP_ERR_NULL_PTR;
    if (channels != 3 && channels != 4)
        return XIPP_ERR_CHANNELS;
    if (interpolation != XIPP_LINEAR && interpolation != XIPP_NEAREST)
        return XIPP_ERR_INTERPOLATION;
    if (srcSize.width <= 0 || srcSize.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0 ||
        dstRoi.x < 0 || dstRoi.y < 0)
        return XIPP_ERR_SIZE;
    if (srcStep < srcSize.width * channels || dstStep < (dstRoi.x + dstRoi.width) * channels)
        return XIPP_ERR_STEP;
    srcRoi = Intersect(srcRoi, srcSize.width, srcSize.height);
    if (srcRoi.width <= 0 || srcRoi.height <= 0)
        return XIPP_ERR_SIZE;
    if (!QuadIsFinite(srcQuad) || !QuadIsFinite(dstQuad))
        return XIPP_ERR_QUAD;
    double h[9]; // destination point -> source point
    if (!SolveHomography(dstQuad, srcQuad, h))
        return XIPP_ERR_QUAD;

    // only the destination quadrilateral's bounding box can receive pixels
    double minX = dstQuad[0][0], maxX = minX, minY = dstQuad[0][1], maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, dstQuad[i][0]);
        maxX = std::max(maxX, dstQuad[i][0]);
        minY = std::min(minY, dstQuad[i][1]);
        maxY = std::max(maxY, dstQuad[i][1]);
    }
    int x0 = std::max(dstRoi.x, static_cast<int>(std::max(-1e9, std::floor(minX))));
    int x1 = std::min(dstRoi.x + dstRoi.width, static_cast<int>(std::min(1e9, std::ceil(maxX))));
    int y0 = std::max(dstRoi.y, static_cast<int>(std::max(-1e9, std::floor(minY))));
    int y1 = std::min(dstRoi.y + dstRoi.height, static_cast<int>(std::min(1e9, std::ceil(maxY))));

    const int ch = channels;
    const double left = srcRoi.x, top = srcRoi.y;
    const double right = srcRoi.x + srcRoi.width, bottom = srcRoi.y + srcRoi.height;
    const int lastX = srcRoi.x + srcRoi.width - 1, lastY = srcRoi.y + srcRoi.height - 1;
    for (int y = y0; y < y1; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
        const double py = y + 0.5;
        // The row's terms in y once; per pixel one reciprocal instead of two divisions.
        const double nu0 = h[1] * py + h[2], nv0 = h[4] * py + h[5], w0 = h[7] * py + h[8];
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5;
            const double w = h[6] * px + w0;
            if (w == 0.0)
                continue;
            const double inv = 1.0 / w;
            const double u = (h[0] * px + nu0) * inv;
            const double v = (h[3] * px + nv0) * inv;
            if (!(u >= left && u < right && v >= top && v < bottom))
                continue;
            uint8_t* o = out + x * ch;
            if (interpolation == XIPP_NEAREST) {
                const uint8_t* s = src + static_cast<ptrdiff_t>(static_cast<int>(v)) * srcStep +
                                   static_cast<int>(u) * ch;
                for (int c = 0; c < ch; ++c)
                    o[c] = s[c];
                continue;
            }
            // Sample between pixel centres, edges replicated inside the source rectangle,
            // with weights in 1/2048 steps (within one level of the exact blend): the
            // position less half a pixel, plus one (never negative inside the rectangle),
            // rounded to 1/2048 gives the left or upper neighbour and the weight at once.
            const int64_t fixedX = static_cast<int64_t>(u * 2048.0 + 1024.5);
            const int64_t fixedY = static_cast<int64_t>(v * 2048.0 + 1024.5);
            const int fx0 = static_cast<int>(fixedX >> 11) - 1;
            const int fy0 = static_cast<int>(fixedY >> 11) - 1;
            const int wx = static_cast<int>(fixedX & 2047), wy = static_cast<int>(fixedY & 2047);
            const int ix0 = std::min(std::max(fx0, srcRoi.x), lastX) * ch;
            const int iy0 = std::min(std::max(fy0, srcRoi.y), lastY);
            const int ix1 = std::min(std::max(fx0 + 1, srcRoi.x), lastX) * ch;
            const int iy1 = std::min(std::max(fy0 + 1, srcRoi.y), lastY);
            const uint8_t* r0 = src + static_cast<ptrdiff_t>(iy0) * srcStep;
            const uint8_t* r1 = src + static_cast<ptrdiff_t>(iy1) * srcStep;
            for (int c = 0; c < ch; ++c) {
                const int top_ = r0[ix0 + c] * (2048 - wx) + r0[ix1 + c] * wx;
                const int bot = r1[ix0 + c] * (2048 - wx) + r1[ix1 + c] * wx;
                o[c] = static_cast<uint8_t>((top_ * (2048 - wy) + bot * wy + (1 << 21)) >> 22);
            }
        }
    }
    return XIPP_OK;
}

} // namespace xipp
