// The timing of the measurement programs in tools/bench: a millisecond clock, the best
// time of an operation over a measuring time, and the median, least and most of timed runs.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// Milliseconds of the performance counter.
inline double Now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

// Best time of op over at least `seconds` (and at least 3 runs); -1 when op fails
// (returns false).
template <typename Op> double Best(double seconds, Op op)
{
    double best = 1e30;
    const double end = Now() + seconds * 1000.0;
    for (int runs = 0; runs < 3 || Now() < end; runs++) {
        const double t0 = Now();
        if (!op())
            return -1;
        const double t = Now() - t0;
        if (t < best)
            best = t;
    }
    return best;
}

// The median (of an even count, the mean of the middle two), the least and the most of
// run times.
struct RunStats
{
    double median;
    double least;
    double most;
};

// The stats of at least one run time.
inline RunStats StatsOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return {n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2, times[0], times[n - 1]};
}
