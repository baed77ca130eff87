// Measurement program of the JPEG decoder (not a test: tools/bench/jpeg-bench.sh runs it
// under wine64 beside tjbench, libturbojpeg and libvips on the same files).
//
//   jpeg_bench --make PATH SEED         writes a 6000 x 4000 baseline 4:2:0 JPEG
//   jpeg_bench --decode PATH RUNS       decodes it through XBitmap::Load to 24-bit BGR at
//                                       1/1, 1/2, 1/4 and 1/8, once with the bitmap pool
//                                       (the block of the previous decode is reused) and
//                                       once with a new DIB section made and deleted in
//                                       every run
//   jpeg_bench --serve PATH...         serves tools/bench/alternate.py one run at a time:
//                                       "pooled 1/D" and "new 1/D" decode the first PATH
//                                       as --decode does, "fit T" fits every PATH as
//                                       --fit does with T threads
//   jpeg_bench --fit RUNS THREADS PATH...
//                                       loads every file reduced (wantWidth 1920,
//                                       wantHeight 1080) and fits it into a 1920 x 1080
//                                       bitmap, all files per run; THREADS for the resize
//                                       (0 = all)
//
// Every run is timed on its own; after one untimed warm-up run the program prints the
// median and the minimum of RUNS runs: "name<TAB>median ms<TAB>min ms<TAB>runs".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapPool.h"
#include "ipp/XIpp.h"
#include "tools/bench/BenchPool.h"
#include "tools/bench/BenchTiming.h"

namespace {

std::vector<uint8_t> ReadAll(const wchar_t* path)
{
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

// Something like a photograph: smooth light, a few edges and fine noise.
int Make(const wchar_t* path, unsigned seed)
{
    XBitmap bmp;
    if (!bmp.Create(6000, 4000, 24))
        return 1;
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < bmp.height; y++) {
        uint8_t* row = bmp.bits + static_cast<size_t>(y) * bmp.stride;
        for (int x = 0; x < bmp.width; x++) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28) - 8;
            const int band = ((x / 397 + y / 311 + static_cast<int>(seed)) % 5) * 30;
            int b = (x * 255 / 6000 + band + noise) & 255;
            int g = (y * 255 / 4000 + noise) & 255;
            int r = ((x + y) * 255 / 10000 + band / 2 + noise) & 255;
            row[x * 3] = static_cast<uint8_t>(b);
            row[x * 3 + 1] = static_cast<uint8_t>(g);
            row[x * 3 + 2] = static_cast<uint8_t>(r);
        }
    }
    // Quality 74 keeps the 2 x 2 chroma subsampling of camera files.
    XBitmapSaveOptions options = {74, 0, 0, XBFT_JPEG};
    return bmp.SaveToFile(path, &options) ? 0 : 1;
}

// Times op (which returns false on failure) runs times after one warm-up; prints the
// median and the minimum. false when a run failed.
template <typename Op> bool Report(const char* name, int runs, Op op)
{
    if (!op())
        return false;
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        const double t0 = Now();
        if (!op())
            return false;
        times.push_back(Now() - t0);
    }
    const RunStats stats = StatsOf(times);
    printf("%s\t%.2f\t%.2f\t%d\n", name, stats.median, stats.least, runs);
    fflush(stdout);
    return true;
}

// Decodes file to 24-bit BGR at 1/denom; false when the result is not of that size.
bool DecodeAt(const std::vector<uint8_t>& file, int denom)
{
    XBitmapLoadContext ctx;
    ctx.wantBpp = 24;
    ctx.wantWidth = denom > 1 ? 6000 / denom : 0;
    XBitmap bmp;
    return bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())) &&
           bmp.width == (6000 + denom - 1) / denom;
}

// Loads every file reduced to 1920 x 1080 and fits it into a new bitmap of that size.
bool FitAll(const std::vector<std::vector<uint8_t>>& files)
{
    for (const auto& file : files) {
        XBitmapLoadContext ctx;
        ctx.wantBpp = 24;
        ctx.wantWidth = 1920;
        ctx.wantHeight = 1080;
        XBitmap bmp, fit;
        if (!bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())) ||
            !fit.Create(1920, 1080, 24) || !bmp.StretchToFit(fit))
            return false;
    }
    return true;
}

int Decode(const wchar_t* path, int runs)
{
    const std::vector<uint8_t> file = ReadAll(path);
    if (file.empty())
        return 1;
    XBitmapPool& pool = XBitmapPool::Instance();
    int blocks = 0;
    int64_t bytes = 0;
    pool.GetLimits(&blocks, &bytes);
    for (bool pooled : {true, false}) {
        // Without the pool every run makes a new section and deletes it again.
        pool.Empty();
        pool.SetLimits(pooled ? blocks : 0, bytes);
        for (int denom : {1, 2, 4, 8}) {
            char name[64];
            snprintf(name, sizeof(name), "%s_1/%d", pooled ? "pooled" : "new", denom);
            const bool ok = Report(name, runs, [&] { return DecodeAt(file, denom); });
            if (!ok)
                return 1;
        }
    }
    pool.SetLimits(blocks, bytes);
    return 0;
}

int Serve(int count, wchar_t** paths)
{
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < count; i++) {
        files.push_back(ReadAll(paths[i]));
        if (files.back().empty())
            return 1;
    }
    XBitmapPool& pool = XBitmapPool::Instance();
    int blocks = 0;
    int64_t bytes = 0;
    pool.GetLimits(&blocks, &bytes);
    std::vector<BenchCase> cases;
    for (int denom : {1, 2, 4, 8}) {
        for (bool pooled : {true, false}) {
            cases.push_back({std::string(pooled ? "pooled" : "new") + " 1/" + std::to_string(denom),
                             [&, denom, pooled] {
                                 // Without the pool every run makes a new section and deletes
                                 // it again; the pool is set before the clock starts.
                                 if (!pooled)
                                     pool.Empty();
                                 pool.SetLimits(pooled ? blocks : 0, bytes);
                                 const double t0 = Now();
                                 const bool ok = DecodeAt(files[0], denom);
                                 const double t = Now() - t0;
                                 pool.SetLimits(blocks, bytes);
                                 return ok ? t : -1.0;
                             }});
        }
    }
    for (int threads = 0; threads <= 64; threads++)
        cases.push_back({"fit " + std::to_string(threads), [&, threads] {
                             xipp::SetMaxThreads(threads);
                             const double t0 = Now();
                             const bool ok = FitAll(files);
                             return ok ? Now() - t0 : -1.0;
                         }});
    return ServeCases(cases);
}

int Fit(int runs, int threads, int count, wchar_t** paths)
{
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < count; i++) {
        files.push_back(ReadAll(paths[i]));
        if (files.back().empty())
            return 1;
    }
    xipp::SetMaxThreads(threads);
    char name[64];
    snprintf(name, sizeof(name), "fit_%d", count);
    const bool ok = Report(name, runs, [&] { return FitAll(files); });
    return ok ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    StartWorkersAsTheProgramDoes();
    if (argc == 4 && wcscmp(argv[1], L"--make") == 0)
        return Make(argv[2], static_cast<unsigned>(_wtoi(argv[3])));
    if (argc == 4 && wcscmp(argv[1], L"--decode") == 0)
        return Decode(argv[2], std::max(1, _wtoi(argv[3])));
    if (argc >= 5 && wcscmp(argv[1], L"--fit") == 0)
        return Fit(std::max(1, _wtoi(argv[2])), std::max(0, _wtoi(argv[3])), argc - 4, argv + 4);
    if (argc >= 3 && wcscmp(argv[1], L"--serve") == 0)
        return Serve(argc - 2, argv + 2);
    fprintf(stderr, "usage: jpeg_bench --make PATH SEED | --decode PATH RUNS | "
                    "--fit RUNS THREADS PATH... | --serve PATH...\n");
    return 2;
}
