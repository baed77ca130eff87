// Filter weights of the resize: exact weights in double precision, folded at the
// edges, then quantised to integers that sum to exactly 1 << bits.
#include "ipp/XIppResizeTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace xipp {

namespace {

const double kPi = 3.14159265358979323846;

double LinearKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Cubic B-spline (the B = 1, C = 0 member of the two-parameter cubic family).
double BSplineKernel(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (3.0 * x * x * x - 6.0 * x * x + 4.0) / 6.0;
    if (x < 2.0) {
        double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}

// Weights of one output position, in caller-owned storage of MaxCount() entries:
// source indices (ascending, distinct, inside the source) and their weights.
struct OutputWeights
{
    int count = 0;
    int* idx = nullptr;
    double* w = nullptr;
    // Adds weight v at index i (indices arrive in ascending order after folding).
    void Add(int i, double v)
    {
        if (count > 0 && idx[count - 1] == i) {
            w[count - 1] += v;
            return;
        }
        idx[count] = i;
        w[count] = v;
        ++count;
    }
};

// Computes the exact weights of output d. The kernel variant folds indices outside the
// source onto its edge pixels (edge replication) and normalises the sum to 1.
class ExactWeights
{
public:
    bool Init(int srcLen, int dstLen, Interpolation interpolation)
    {
        srcLen_ = srcLen;
        dstLen_ = dstLen;
        mode_ = interpolation;
        switch (interpolation) {
        case XIPP_SUPER:
            if (dstLen > srcLen)
                return false;
            // an output covers srcLen / dstLen inputs, touching at most one more
            maxCount_ = static_cast<int>((static_cast<int64_t>(srcLen) + dstLen - 1) / dstLen) + 1;
            return true;
        case XIPP_LINEAR:
            kernel_ = LinearKernel;
            radius_ = 1;
            break;
        case XIPP_CUBIC:
            kernel_ = BSplineKernel;
            radius_ = 2;
            break;
        case XIPP_LANCZOS:
            kernel_ = nullptr; // see LanczosWeights
            radius_ = 3;
            break;
        default:
            return false;
        }
        maxCount_ = 2 * radius_;
        scale_ = static_cast<double>(srcLen) / dstLen;
        return true;
    }
    int MaxCount() const { return maxCount_; }

    void Compute(int d, OutputWeights& out) const
    {
        out.count = 0;
        if (mode_ == XIPP_SUPER) {
            // Output d covers [d * srcLen, (d + 1) * srcLen) and input s covers
            // [s * dstLen, (s + 1) * dstLen), both in units of 1 / dstLen source pixels.
            int64_t lo = static_cast<int64_t>(d) * srcLen_, hi = lo + srcLen_;
            int s0 = static_cast<int>(lo / dstLen_);
            int s1 = static_cast<int>((hi + dstLen_ - 1) / dstLen_);
            for (int s = s0; s < s1 && s < srcLen_; ++s) {
                int64_t a = std::max(lo, static_cast<int64_t>(s) * dstLen_);
                int64_t b = std::min(hi, static_cast<int64_t>(s + 1) * dstLen_);
                if (b > a)
                    out.Add(s, static_cast<double>(b - a) / static_cast<double>(srcLen_));
            }
            return;
        }
        double x = (d + 0.5) * scale_ - 0.5;
        int base = static_cast<int>(std::floor(x));
        double v[6];
        if (kernel_) {
            for (int j = 1 - radius_; j <= radius_; ++j)
                v[j + radius_ - 1] = kernel_(x - (base + j));
        } else {
            LanczosWeights(x - base, v);
        }
        double sum = 0.0;
        for (int j = 1 - radius_; j <= radius_; ++j) {
            int i = base + j;
            sum += v[j + radius_ - 1];
            out.Add(std::min(std::max(i, 0), srcLen_ - 1), v[j + radius_ - 1]);
        }
        for (int k = 0; k < out.count; ++k)
            out.w[k] /= sum;
    }

private:
    // Lanczos-3 at the six distances f - j, j = -2..3, 0 <= f < 1:
    // sinc(t) sinc(t / 3) = 3 sin(pi t) sin(pi t / 3) / (pi t)^2 with
    // sin(pi (f - j)) = (-1)^j sin(pi f) and
    // sin(pi (f - j) / 3) = sin(pi f / 3) cos(pi j / 3) - cos(pi f / 3) sin(pi j / 3),
    // so three library calls serve all six taps.
    static void LanczosWeights(double f, double v[6])
    {
        static const double kCos[6] = {-0.5, 0.5, 1.0, 0.5, -0.5, -1.0};
        static const double kSin[6] = {-0.86602540378443865, -0.86602540378443865, 0.0,
                                       0.86602540378443865,  0.86602540378443865,  0.0};
        const double s1 = std::sin(kPi * f), s3 = std::sin(kPi * f / 3.0),
                     c3 = std::cos(kPi * f / 3.0);
        for (int k = 0; k < 6; ++k) {
            int j = k - 2;
            double t = f - j;
            if (std::fabs(t) < 1e-12) {
                v[k] = 1.0;
                continue;
            }
            double a = (j & 1) ? -s1 : s1;
            double b = s3 * kCos[k] - c3 * kSin[k];
            v[k] = 3.0 * a * b / (kPi * kPi * t * t);
        }
    }

    int srcLen_ = 0, dstLen_ = 0, radius_ = 0, maxCount_ = 0;
    Interpolation mode_ = XIPP_LINEAR;
    double scale_ = 1.0;
    double (*kernel_)(double) = nullptr;
};

// Largest-remainder rounding of the weights times `one` so that they sum to `one`.
// `rest` is scratch space.
void Quantise(const OutputWeights& in, int64_t one, std::vector<int64_t>& q,
              std::vector<std::pair<double, int>>& rest)
{
    const int n = in.count;
    q.resize(n);
    rest.resize(n);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        double v = in.w[i] * static_cast<double>(one);
        double f = std::floor(v);
        q[i] = static_cast<int64_t>(f);
        sum += q[i];
        rest[i] = {v - f, i};
    }
    int64_t left = one - sum; // 0 <= left < n up to rounding of the double sum
    if (left == 0 || n == 0)
        return;
    auto larger = [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    std::sort(rest.begin(), rest.begin() + n, larger);
    for (int i = 0; left > 0; ++i, --left)
        q[rest[i % n].second] += 1;
    for (int i = 0; left < 0; ++i, ++left)
        q[rest[n - 1 - (i % n)].second] -= 1;
}

} // namespace

bool BuildResizeAxis(ResizeAxis& axis, int srcLen, int dstLen, Interpolation interpolation,
                     int inputBound)
{
    ExactWeights exact;
    if (srcLen <= 0 || dstLen <= 0 || !exact.Init(srcLen, dstLen, interpolation))
        return false;
    try {
        // First sweep: the exact weights, and the bounds that decide the precision.
        const size_t stride = static_cast<size_t>(exact.MaxCount());
        std::vector<int> allIdx(stride * dstLen);
        std::vector<double> allW(stride * dstLen);
        std::vector<OutputWeights> all(dstLen);
        double maxWeight = 0.0, absSum = 0.0;
        int maxCount = 0;
        for (int d = 0; d < dstLen; ++d) {
            OutputWeights& ow = all[d];
            ow.idx = &allIdx[stride * d];
            ow.w = &allW[stride * d];
            exact.Compute(d, ow);
            double s = 0.0;
            for (int k = 0; k < ow.count; ++k) {
                maxWeight = std::max(maxWeight, std::fabs(ow.w[k]));
                s += std::fabs(ow.w[k]);
            }
            absSum = std::max(absSum, s);
            maxCount = std::max(maxCount, ow.count);
        }
        // As many bits as the 16-bit weights and the 32-bit sums allow (each weight may
        // round up by one unit; one rounding term), at least 7 so that the vertical pass
        // keeps 6 fraction bits, at most 22.
        int bits = 7;
        for (int b = 22; b >= 7; --b) {
            double one = std::ldexp(1.0, b);
            if (maxWeight * one + 1.0 > 32767.0)
                continue;
            double sumBound = static_cast<double>(inputBound) * (absSum * one + maxCount) +
                              std::ldexp(1.0, b + 5);
            if (sumBound >= 2147483647.0)
                continue;
            bits = b;
            break;
        }
        const int64_t one = int64_t(1) << bits;

        // Second sweep: quantise, trim zero ends, remember each output's window.
        std::vector<int16_t> flat(static_cast<size_t>(dstLen) * maxCount, 0);
        std::vector<int> first(dstLen), span(dstLen);
        std::vector<int64_t> q;
        std::vector<std::pair<double, int>> rest;
        int taps = 1;
        double absSumQ = 0.0;
        for (int d = 0; d < dstLen; ++d) {
            const OutputWeights& ow = all[d];
            Quantise(ow, one, q, rest);
            int lo = -1, hi = -1;
            double s = 0.0;
            for (int k = 0; k < ow.count; ++k) {
                s += std::fabs(static_cast<double>(q[k]));
                if (q[k] != 0) {
                    if (lo < 0)
                        lo = ow.idx[k];
                    hi = ow.idx[k];
                }
            }
            if (lo < 0)
                return false; // cannot happen: the weights sum to one
            int16_t* row = &flat[static_cast<size_t>(d) * maxCount];
            for (int k = 0; k < ow.count; ++k)
                if (ow.idx[k] >= lo && ow.idx[k] <= hi)
                    row[ow.idx[k] - lo] = static_cast<int16_t>(q[k]);
            first[d] = lo;
            span[d] = hi - lo + 1;
            taps = std::max(taps, span[d]);
            absSumQ = std::max(absSumQ, s / static_cast<double>(one));
        }
        if (taps & 1)
            ++taps;

        axis.taps = taps;
        axis.bits = bits;
        axis.absSum = absSumQ;
        axis.start.assign(dstLen, 0);
        axis.weights.assign(static_cast<size_t>(dstLen) * taps, 0);
        for (int d = 0; d < dstLen; ++d) {
            // keep the window inside the source where it fits (zero taps go first);
            // a source shorter than the window leaves the last tap at index srcLen
            int s = std::min(first[d], std::max(0, srcLen - taps));
            int pad = first[d] - s;
            axis.start[d] = s;
            std::copy(&flat[static_cast<size_t>(d) * maxCount],
                      &flat[static_cast<size_t>(d) * maxCount] + span[d],
                      &axis.weights[static_cast<size_t>(d) * taps + pad]);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

struct CacheEntry
{
    int srcLen, dstLen, interpolation, inputBound;
    std::shared_ptr<const ResizeAxis> axis;
};

const size_t kCacheSize = 8;
std::mutex g_cacheMutex;
std::vector<CacheEntry> g_cache; // most recent first

} // namespace

std::shared_ptr<const ResizeAxis> GetResizeAxis(int srcLen, int dstLen, Interpolation interpolation,
                                                int inputBound)
{
    try {
        {
            std::lock_guard<std::mutex> lock(g_cacheMutex);
            for (size_t i = 0; i < g_cache.size(); ++i) {
                const CacheEntry& e = g_cache[i];
                if (e.srcLen == srcLen && e.dstLen == dstLen && e.interpolation == interpolation &&
                    e.inputBound == inputBound) {
                    CacheEntry hit = e;
                    g_cache.erase(g_cache.begin() + i);
                    g_cache.insert(g_cache.begin(), hit);
                    return hit.axis;
                }
            }
        }
        // built outside the lock: another thread may build the same table meanwhile
        auto axis = std::make_shared<ResizeAxis>();
        if (!BuildResizeAxis(*axis, srcLen, dstLen, interpolation, inputBound))
            return nullptr;
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        g_cache.insert(g_cache.begin(),
                       CacheEntry{srcLen, dstLen, interpolation, inputBound, axis});
        if (g_cache.size() > kCacheSize)
            g_cache.pop_back();
        return axis;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace xipp
