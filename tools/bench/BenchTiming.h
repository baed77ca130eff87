// The timing of the measurement programs in tools/bench: a millisecond clock, the best
// time of an operation over a measuring time, and the median, least and most of timed runs.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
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

// One measurement a served benchmark can run: its name and the run, which returns its own
// time in ms (what it times may leave out its setting up) or a negative number when it
// failed.
using BenchCase = std::pair<std::string, std::function<double()>>;

// A run timed whole: op returns false when it failed.
inline std::function<double()> TimedWhole(std::function<bool()> op)
{
    return [op] {
        const double t0 = Now();
        const bool ok = op();
        const double t = Now() - t0;
        return ok ? t : -1.0;
    };
}

// Serves timing requests from tools/bench/alternate.py, which runs this side and a peer
// alternately: each line read from standard input names a case; the case runs once and
// the time it gives in ms is written on a line of its own ("error" when it failed, "unknown" for
// a name not served), flushed at once; "ping" answers 0 once everything before it is
// done. Ends at the end of the input or at "quit".
inline int ServeCases(const std::vector<BenchCase>& cases)
{
    char line[512];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        if (strcmp(line, "quit") == 0)
            break;
        if (strcmp(line, "ping") == 0) {
            printf("0\n");
            fflush(stdout);
            continue;
        }
        const BenchCase* found = nullptr;
        for (const BenchCase& c : cases)
            if (c.first == line)
                found = &c;
        if (!found) {
            printf("unknown\n");
        } else {
            const double t = found->second();
            if (t >= 0)
                printf("%.4f\n", t);
            else
                printf("error\n");
        }
        fflush(stdout);
    }
    return 0;
}
