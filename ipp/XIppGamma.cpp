// GammaFwd8u: the ITU-R BT.709 forward transfer function through a table.
#include "ipp/XIpp.h"
#include "ipp/XIppCpu.h"

#include <cmath>

namespace xipp {

namespace {

struct GammaTable
{
    uint8_t v[256];
    GammaTable()
    {
        for (int i = 0; i < 256; ++i) {
            // the linear segment 255 x 4.5 x (i / 255) is exactly 4.5 i
            double y =
                (i / 255.0 < 0.018) ? 4.5 * i : 255.0 * (1.099 * std::pow(i / 255.0, 0.45) - 0.099);
            // nearest, an exact half to the even neighbour, whatever the rounding mode
            double f = std::floor(y), r = y - f;
            double n = (r > 0.5 || (r == 0.5 && std::fmod(f, 2.0) != 0.0)) ? f + 1.0 : f;
            v[i] = static_cast<uint8_t>(n < 0.0 ? 0.0 : (n > 255.0 ? 255.0 : n));
        }
    }
};

} // namespace

const uint8_t* GetGammaFwdTable()
{
    static const GammaTable table; // thread-safe one-time construction
    return table.v;
}

Status GammaFwd8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi,
                  int channels, bool keepAlpha)
{
    const Status st = CheckRegion(src, srcStep, dst, dstStep, roi, channels);
    if (st != XIPP_OK)
        return st;
    const uint8_t* t = GetGammaFwdTable();
    const int n = roi.width * channels;
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStep;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
        if (channels == 4 && keepAlpha) {
            for (int i = 0; i < n; i += 4) {
                d[i] = t[s[i]];
                d[i + 1] = t[s[i + 1]];
                d[i + 2] = t[s[i + 2]];
            }
        } else {
            for (int i = 0; i < n; ++i)
                d[i] = t[s[i]];
        }
    }
    return XIPP_OK;
}

} // namespace xipp
