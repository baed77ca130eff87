// Measurement program of the JPEG decoder (not a test: tools/bench/jpeg-bench.sh runs
// it under wine64 beside tjbench and vipsthumbnail on the same files).
//
//   jpeg_bench --make PATH SEED        writes a 6000 x 4000 baseline 4:2:0 JPEG
//   jpeg_bench --decode PATH SECONDS   decodes it through XBitmap::Load to 24-bit BGR at
//                                      1/1, 1/2, 1/4 and 1/8; prints the best ms of each
//   jpeg_bench --fit SECONDS PATH...   loads each file reduced (wantWidth 1920, wantHeight
//                                      1080) and fits it into 1920 x 1080; prints the best
//                                      total ms for all files
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"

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

// Best time of op over at least `seconds` (and at least 3 runs).
template <typename Op> double Best(double seconds, Op op)
{
    double best = 1e30;
    const double start = Now();
    for (int runs = 0; runs < 3 || Now() - start < seconds * 1000.0; runs++) {
        const double t0 = Now();
        if (!op())
            return -1;
        const double t = Now() - t0;
        if (t < best)
            best = t;
    }
    return best;
}

int Decode(const wchar_t* path, double seconds)
{
    const std::vector<uint8_t> file = ReadAll(path);
    if (file.empty())
        return 1;
    for (int denom : {1, 2, 4, 8}) {
        int w = 0, h = 0;
        const double ms = Best(seconds, [&] {
            XBitmapLoadContext ctx;
            ctx.wantBpp = 24;
            ctx.wantWidth = denom > 1 ? 6000 / denom : 0;
            XBitmap bmp;
            if (!bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())))
                return false;
            w = bmp.width;
            h = bmp.height;
            return true;
        });
        printf("decode 1/%d %dx%d %.2f ms\n", denom, w, h, ms);
        // What a load pays that a decode into a reused buffer does not: a new target
        // bitmap whose pages are touched for the first time.
        const double alloc = Best(seconds / 4, [&] {
            XBitmap target;
            if (!target.Create(w, h, 24))
                return false;
            for (int y = 0; y < h; y++)
                memset(target.bits + static_cast<size_t>(y) * target.stride, 1,
                       static_cast<size_t>(w) * 3);
            return true;
        });
        printf("target 1/%d %.2f ms\n", denom, alloc);
    }
    return 0;
}

int Fit(double seconds, int count, wchar_t** paths)
{
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < count; i++) {
        files.push_back(ReadAll(paths[i]));
        if (files.back().empty())
            return 1;
    }
    const double ms = Best(seconds, [&] {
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
    });
    printf("fit %d files %.2f ms\n", count, ms);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"--make") == 0)
        return Make(argv[2], static_cast<unsigned>(_wtoi(argv[3])));
    if (argc == 4 && wcscmp(argv[1], L"--decode") == 0)
        return Decode(argv[2], _wtof(argv[3]));
    if (argc >= 4 && wcscmp(argv[1], L"--fit") == 0)
        return Fit(_wtof(argv[2]), argc - 3, argv + 3);
    fprintf(stderr, "usage: jpeg_bench --make PATH SEED | --decode PATH SECONDS | "
                    "--fit SECONDS PATH...\n");
    return 2;
}
