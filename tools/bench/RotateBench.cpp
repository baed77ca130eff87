// Measurement program of the EXIF rotation (not a test: tools/bench/rotate-bench.sh runs
// it under wine64). For each depth it times, on the same W x H bitmap, a plain copy
// into a new bitmap (XBitmap::CopyFrom) and the orientations that turn the image by a
// quarter (6 and 8: XBitmap::Rotate; 5 and 7: TransposeBitmap), each into a new bitmap
// as the rotation makes one, and prints the best ms of each with its ratio to the copy.
//
//   rotate_bench [WIDTH HEIGHT [SECONDS]]    default 6000 x 4000 (24 MP), 2 s each
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapRotate.h"

namespace {

double Now()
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

// Best time of op over at least `seconds` (and at least 3 runs).
template <typename Op> double Best(double seconds, Op op)
{
    double best = 1e30;
    const double end = Now() + seconds * 1000.0;
    for (int i = 0; i < 3 || Now() < end; i++) {
        const double t0 = Now();
        if (!op())
            return -1;
        const double t = Now() - t0;
        if (t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int w = argc > 2 ? atoi(argv[1]) : 6000;
    const int h = argc > 2 ? atoi(argv[2]) : 4000;
    const double seconds = argc > 3 ? atof(argv[3]) : 2.0;
    printf("%d x %d (%.1f MP)\n", w, h, w * static_cast<double>(h) / 1e6);
    printf("%-5s %-28s %10s %8s\n", "bits", "operation", "best ms", "/ copy");
    for (int bpp : {32, 24}) {
        XBitmap source;
        if (!source.Create(w, h, bpp)) {
            fprintf(stderr, "rotate_bench: no %d-bit bitmap of that size\n", bpp);
            return 1;
        }
        uint32_t state = 12345;
        for (int y = 0; y < h; y++) {
            uint8_t* row = source.bits + static_cast<size_t>(y) * source.stride;
            for (int i = 0; i < w * source.bytesPerPixel; i++) {
                state = state * 1664525u + 1013904223u;
                row[i] = static_cast<uint8_t>(state >> 24);
            }
        }
        // The copy makes a new bitmap each time, as the rotation does.
        const double copy = Best(seconds, [&] {
            XBitmap fresh;
            return fresh.CopyFrom(source) == 1;
        });
        XBitmap work;
        struct Op
        {
            const char* name;
            int kind; // RotateBits kind: 0, 1 through Rotate; 3, 4 through TransposeBitmap
        };
        const Op ops[] = {{"orientation 6 (Rotate 0)", 0},
                          {"orientation 8 (Rotate 1)", 1},
                          {"orientation 5 (transpose)", 3},
                          {"orientation 7 (transverse)", 4}};
        printf("%-5d %-28s %10.1f %8.2f\n", bpp, "plain copy (CopyFrom)", copy, 1.0);
        for (const Op& op : ops) {
            // Each run turns a fresh copy, timed from the new bitmap on, as the cache's
            // orientation step does it.
            double best = 1e30;
            const double end = Now() + seconds * 1000.0;
            for (int i = 0; i < 3 || Now() < end; i++) {
                if (!work.CopyFrom(source))
                    return 1;
                const double t0 = Now();
                const int ok = op.kind < 3 ? work.Rotate(op.kind) : TransposeBitmap(&work, op.kind == 4);
                const double t = Now() - t0;
                if (!ok)
                    return 1;
                if (t < best)
                    best = t;
            }
            printf("%-5d %-28s %10.1f %8.2f\n", bpp, op.name, best, best / copy);
            // The pixel loop alone, into a destination made and touched before.
            XBitmap turned;
            if (!turned.Create(h, w, bpp))
                return 1;
            memset(turned.bits, 0, static_cast<size_t>(turned.stride) * turned.height);
            const double loop = Best(seconds, [&] {
                RotateBits(turned, source, op.kind);
                return true;
            });
            printf("%-5d %-28s %10.1f %8.2f\n", bpp, "  its pixel loop alone", loop, loop / copy);
        }
    }
    return 0;
}
