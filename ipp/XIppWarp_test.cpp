// Tests of the quadrilateral warp.
#include "ipp/XIpp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace xipp;

namespace {

struct Img
{
    int w, h, ch, step;
    std::vector<uint8_t> data;
    Img(int w_, int h_, int ch_, uint8_t fill) : w(w_), h(h_), ch(ch_), step(w_ * ch_)
    {
        data.assign(static_cast<size_t>(step) * h, fill);
    }
    uint8_t* At(int x, int y) { return &data[static_cast<size_t>(y) * step + x * ch]; }
};

Status Warp(const Img& src, Img& dst, const double q[4][2], Interpolation mode = XIPP_LINEAR)
{
    const double whole[4][2] = {
        {0, 0}, {double(src.w), 0}, {double(src.w), double(src.h)}, {0, double(src.h)}};
    return WarpPerspectiveQuad8u(src.data.data(), {src.w, src.h}, src.step, {0, 0, src.w, src.h},
                                 whole, dst.data.data(), dst.step, {0, 0, dst.w, dst.h}, q, src.ch,
                                 mode);
}

} // namespace

// The whole image onto itself is an exact copy; onto its mirror image an exact mirror.
TEST(XIppWarp, IdentityAndMirrorAreExact)
{
    for (int ch : {3, 4}) {
        Img src(13, 9, ch, 0);
        std::mt19937 rng(ch);
        for (auto& b : src.data)
            b = static_cast<uint8_t>(rng());
        Img same(13, 9, ch, 1), mirror(13, 9, ch, 1);
        const double id[4][2] = {{0, 0}, {13, 0}, {13, 9}, {0, 9}};
        const double mi[4][2] = {{13, 0}, {0, 0}, {0, 9}, {13, 9}};
        ASSERT_EQ(XIPP_OK, Warp(src, same, id));
        ASSERT_EQ(XIPP_OK, Warp(src, mirror, mi));
        EXPECT_TRUE(same.data == src.data);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                for (int k = 0; k < ch; ++k)
                    ASSERT_EQ(src.At(x, y)[k], mirror.At(12 - x, y)[k]) << x << "," << y;
    }
}

// Scaled and shifted by fractions of a pixel (enlarged and reduced, 3 and 4 channels), every
// pixel inside is the bilinear blend of the source at its position, within one level; a
// wrong neighbour or weight would miss by far more on random pixels.
TEST(XIppWarp, LinearSamplesMatchTheBlendAtTheSourcePosition)
{
    for (int ch : {3, 4}) {
        for (double scale : {1.7, 0.6}) {
            Img src(11, 7, ch, 0);
            std::mt19937 rng(static_cast<unsigned>(ch * 10 + scale * 10));
            for (auto& b : src.data)
                b = static_cast<uint8_t>(rng());
            const double ox = 2.3, oy = 1.6;
            const double q[4][2] = {{ox, oy},
                                    {ox + 11 * scale, oy},
                                    {ox + 11 * scale, oy + 7 * scale},
                                    {ox, oy + 7 * scale}};
            Img dst(24, 16, ch, 9);
            ASSERT_EQ(XIPP_OK, Warp(src, dst, q));
            int inside = 0;
            for (int y = 0; y < dst.h; ++y)
                for (int x = 0; x < dst.w; ++x) {
                    const double u = (x + 0.5 - ox) / scale, v = (y + 0.5 - oy) / scale;
                    // Pixels within a hair of the edge may fall either way.
                    if (u < 0.01 || v < 0.01 || u > 10.99 || v > 6.99)
                        continue;
                    inside++;
                    const double sx = u - 0.5, sy = v - 0.5;
                    const int x0 = static_cast<int>(std::floor(sx));
                    const int y0 = static_cast<int>(std::floor(sy));
                    const double fx = sx - x0, fy = sy - y0;
                    auto at = [&](int px, int py, int k) {
                        return double(
                            src.At(std::min(std::max(px, 0), 10), std::min(std::max(py, 0), 6))[k]);
                    };
                    for (int k = 0; k < ch; ++k) {
                        const double top = at(x0, y0, k) + (at(x0 + 1, y0, k) - at(x0, y0, k)) * fx;
                        const double bot =
                            at(x0, y0 + 1, k) + (at(x0 + 1, y0 + 1, k) - at(x0, y0 + 1, k)) * fx;
                        ASSERT_NEAR(top + (bot - top) * fy, dst.At(x, y)[k], 1.0)
                            << "ch " << ch << " scale " << scale << " at " << x << "," << y;
                    }
                }
            EXPECT_GT(inside, 20);
        }
    }
}

// Half size into the top-left quarter: each pixel is the mean of a 2 x 2 block and
// the pixels outside the quadrilateral keep their value.
TEST(XIppWarp, HalfSizeAveragesAndLeavesTheRestAlone)
{
    Img src(8, 8, 3, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            src.At(x, y)[0] = static_cast<uint8_t>(x * 20 + y * 2);
    Img dst(8, 8, 3, 77);
    const double q[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    ASSERT_EQ(XIPP_OK, Warp(src, dst, q));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x < 4 && y < 4) {
                int mean = (src.At(2 * x, 2 * y)[0] + src.At(2 * x + 1, 2 * y)[0] +
                            src.At(2 * x, 2 * y + 1)[0] + src.At(2 * x + 1, 2 * y + 1)[0] + 2) /
                           4;
                EXPECT_NEAR(mean, dst.At(x, y)[0], 1) << x << "," << y;
            } else {
                EXPECT_EQ(77, dst.At(x, y)[0]) << x << "," << y;
            }
        }
}

// A perspective trapezoid: each corner of the source lands at its destination corner.
TEST(XIppWarp, CornersLandOnTheGivenPoints)
{
    Img src(20, 20, 4, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            src.At(x, y)[0] = static_cast<uint8_t>((x < 10 ? 0 : 100) + (y < 10 ? 0 : 50));
    Img dst(40, 30, 4, 7);
    const double q[4][2] = {{10, 2}, {30, 8}, {30, 22}, {10, 28}};
    ASSERT_EQ(XIPP_OK, Warp(src, dst, q, XIPP_NEAREST));
    EXPECT_EQ(0, dst.At(11, 4)[0]);    // near top-left
    EXPECT_EQ(100, dst.At(28, 10)[0]); // near top-right
    EXPECT_EQ(150, dst.At(28, 20)[0]); // near bottom-right
    EXPECT_EQ(50, dst.At(11, 25)[0]);  // near bottom-left
    EXPECT_EQ(7, dst.At(5, 15)[0]);    // left of the quadrilateral
    EXPECT_EQ(7, dst.At(20, 1)[0]);    // above the slanted top edge
}

TEST(XIppWarp, RejectsDegenerateQuadsAndBadArguments)
{
    Img src(4, 4, 3, 0), dst(4, 4, 3, 9);
    const double point[4][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    const double line[4][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(XIPP_ERR_QUAD, Warp(src, dst, point));
    EXPECT_EQ(XIPP_ERR_QUAD, Warp(src, dst, line));
    const double ok[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(XIPP_ERR_INTERPOLATION, Warp(src, dst, ok, XIPP_CUBIC));
    const double nan[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 0.0 / 0.0}};
    EXPECT_EQ(XIPP_ERR_QUAD, Warp(src, dst, nan));
    for (uint8_t b : dst.data)
        ASSERT_EQ(9, b);
}
