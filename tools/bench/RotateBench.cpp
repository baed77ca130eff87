// Measurement program of the EXIF rotation (not a test: tools/bench/rotate-bench.sh runs
// it under wine64). For each depth it times, on the same W x H bitmap, a plain copy and
// the orientations that turn the image by a quarter (6 and 8: XBitmap::Rotate; 5 and 7:
// TransposeBitmap), both ways: into a new bitmap (the copy through XBitmap::CopyFrom,
// as the rotation makes one) and the pixel loop alone into a bitmap made before (the
// copy a memcpy), and prints the best ms of each with its ratio to the copy.
//
//   rotate_bench [WIDTH HEIGHT [SECONDS [THREADS]]]    default 6000 x 4000 (24 MP), 2 s each,
//                                                   the worker pool's own thread count
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapRotate.h"
#include "ipp/XIpp.h"
#include "tools/bench/BenchTiming.h"

int main(int argc, char** argv)
{
    const int w = argc > 2 ? atoi(argv[1]) : 6000;
    const int h = argc > 2 ? atoi(argv[2]) : 4000;
    const double seconds = argc > 3 ? atof(argv[3]) : 2.0;
    if (argc > 4)
        xipp::SetMaxThreads(atoi(argv[4]));
    printf("%d x %d (%.1f MP); best of each over %.1f s\n", w, h, w * static_cast<double>(h) / 1e6,
           seconds);
    printf("A: into a new bitmap, as the cache's orientation step does it (the new bitmap's\n"
           "   first touch is part of both); B: the pixel loop alone, into a bitmap made and\n"
           "   touched before, against memcpy of the same bytes. The copy is one memcpy on one\n"
           "   thread; the turn runs in bands on the worker pool (up to %d threads).\n",
           xipp::GetMaxThreads());
    printf("%-5s %-28s %9s %7s %9s %7s\n", "bits", "operation", "A ms", "A/copy", "B ms",
           "B/copy");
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
        const size_t bytes = static_cast<size_t>(source.stride) * source.height;
        const double copyNew = Best(seconds, [&] {
            XBitmap fresh;
            return fresh.CopyFrom(source) == 1;
        });
        XBitmap target;
        if (!target.CopyFrom(source))
            return 1;
        const double copyLoop = Best(seconds, [&] {
            memcpy(target.bits, source.bits, bytes);
            return true;
        });
        printf("%-5d %-28s %9.1f %7.2f %9.1f %7.2f\n", bpp, "plain copy", copyNew, 1.0, copyLoop,
               1.0);
        struct Op
        {
            const char* name;
            int kind; // RotateBits kind: 0, 1 through Rotate; 3, 4 through TransposeBitmap
        };
        const Op ops[] = {{"orientation 6 (Rotate 0)", 0},
                          {"orientation 8 (Rotate 1)", 1},
                          {"orientation 5 (transpose)", 3},
                          {"orientation 7 (transverse)", 4}};
        XBitmap work;
        XBitmap turned;
        if (!turned.Create(h, w, bpp))
            return 1;
        memset(turned.bits, 0, static_cast<size_t>(turned.stride) * turned.height);
        for (const Op& op : ops) {
            // A: each run turns a fresh copy of the source, timed from the new bitmap on.
            double whole = 1e30;
            const double end = Now() + seconds * 1000.0;
            for (int i = 0; i < 3 || Now() < end; i++) {
                if (!work.CopyFrom(source))
                    return 1;
                const double t0 = Now();
                const int ok =
                    op.kind < 3 ? work.Rotate(op.kind) : TransposeBitmap(&work, op.kind == 4);
                const double t = Now() - t0;
                if (!ok)
                    return 1;
                if (t < whole)
                    whole = t;
            }
            const double loop = Best(seconds, [&] {
                RotateBits(turned, source, op.kind);
                return true;
            });
            printf("%-5d %-28s %9.1f %7.2f %9.1f %7.2f\n", bpp, op.name, whole, whole / copyNew,
                   loop, loop / copyLoop);
        }
    }
    return 0;
}
