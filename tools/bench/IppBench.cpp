// Times the resize and the sharpen of our image primitives on a 6000 x 4000 24-bit image.
//
// usage: ipp_bench [--write-ppm path] [--repeat n | --serve] [--threads n]
// Prints one line per measurement: "name<TAB>median ms<TAB>min ms<TAB>n" over n timed
// runs after one untimed warm-up, after a header with the processor level and thread
// count; with --serve it runs the measurements one at a time as tools/bench/alternate.py
// asks for them by name instead. With --write-ppm the test image is also written as a
// binary PPM so that another program can time the same pixels.
#include "ipp/XIpp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/bench/BenchTiming.h"

namespace {

const int kWidth = 6000, kHeight = 4000, kChannels = 3;

// A photo-like test image: smooth gradients, fine texture and hard-edged shapes.
void MakeImage(std::vector<uint8_t>& img)
{
    img.resize(static_cast<size_t>(kWidth) * kHeight * kChannels);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = &img[static_cast<size_t>(y) * kWidth * kChannels];
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = static_cast<int>((seed >> 24) & 15) - 8;
            bool disc = ((x - 3000) * (x - 3000) + (y - 2000) * (y - 2000)) < 1500 * 1500;
            bool stripe = ((x / 40) % 7) == 0;
            int b = x * 255 / kWidth, g = y * 255 / kHeight, r = ((x + y) / 23) % 256;
            if (disc) {
                b = 255 - b;
                r = 200;
            }
            if (stripe)
                g = 30;
            row[3 * x] = static_cast<uint8_t>(std::min(255, std::max(0, b + noise)));
            row[3 * x + 1] = static_cast<uint8_t>(std::min(255, std::max(0, g + noise)));
            row[3 * x + 2] = static_cast<uint8_t>(std::min(255, std::max(0, r + noise)));
        }
    }
}

bool WritePpm(const char* path, const std::vector<uint8_t>& img)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    bool ok = std::fwrite(img.data(), 1, img.size(), f) == img.size();
    return std::fclose(f) == 0 && ok;
}

// Times op repeat times after one warm-up (page faults of the destination, thread
// start-up); fills the median and the minimum.
void Measure(int repeat, const std::function<void()>& op, double* median, double* least)
{
    op();
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        op();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const RunStats stats = StatsOf(times);
    *median = stats.median;
    *least = stats.least;
}

} // namespace

int main(int argc, char** argv)
{
    const char* ppm = nullptr;
    int repeat = 5;
    int threads = 0;
    bool serve = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--write-ppm") && i + 1 < argc)
            ppm = argv[++i];
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--serve"))
            serve = true;
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: ipp_bench [--write-ppm path] [--repeat n | --serve] "
                         "[--threads n]\n");
            return 2;
        }
    }
    std::vector<uint8_t> src;
    MakeImage(src);
    if (ppm && !WritePpm(ppm, src)) {
        std::fprintf(stderr, "cannot write %s\n", ppm);
        return 1;
    }
    const char* levels[] = {"scalar", "sse2", "avx2"};
    const int all = threads > 0 ? threads : xipp::GetMaxThreads();
    std::printf("# cpu level %s, threads %d, image %dx%d 24-bit\n", levels[xipp::GetCpuLevel()],
                all, kWidth, kHeight);

    const int srcStep = kWidth * kChannels;
    std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight * kChannels);
    bool failed = false;
    auto resize = [&](int w, int h, xipp::Interpolation mode, int threads) {
        return [&, w, h, mode, threads] {
            if (xipp::Resize8u(src.data(), srcStep, {kWidth, kHeight}, dst.data(), w * kChannels,
                               {w, h}, kChannels, mode, threads) != xipp::XIPP_OK)
                failed = true;
        };
    };
    struct Case
    {
        const char* name;
        std::function<void()> op;
    };
    std::vector<Case> cases = {
        {"lanczos_1620x1080_1t", resize(1620, 1080, xipp::XIPP_LANCZOS, 1)},
        {"lanczos_1620x1080_mt", resize(1620, 1080, xipp::XIPP_LANCZOS, all)},
        {"cubic_1620x1080_1t", resize(1620, 1080, xipp::XIPP_CUBIC, 1)},
        {"cubic_1620x1080_mt", resize(1620, 1080, xipp::XIPP_CUBIC, all)},
        {"super_800x533_1t", resize(800, 533, xipp::XIPP_SUPER, 1)},
        {"super_800x533_mt", resize(800, 533, xipp::XIPP_SUPER, all)},
        {"sharpen_1t",
         [&] {
             // the interior, as the bitmap's sharpen does
             if (xipp::FilterSharpen8u(
                     src.data() + srcStep + kChannels, srcStep, dst.data() + srcStep + kChannels,
                     srcStep, {kWidth - 2, kHeight - 2}, kChannels, false) != xipp::XIPP_OK)
                 failed = true;
         }},
    };
    if (serve) {
        std::vector<BenchCase> served;
        for (const Case& c : cases)
            served.push_back({c.name, TimedWhole([&failed, &c] {
                                  c.op();
                                  return !failed;
                              })});
        std::fflush(stdout);
        return ServeCases(served);
    }
    for (const Case& c : cases) {
        double median = 0, least = 0;
        Measure(repeat, c.op, &median, &least);
        std::printf("%s\t%.2f\t%.2f\t%d\n", c.name, median, least, repeat);
    }
    if (failed) {
        std::fprintf(stderr, "an operation failed\n");
        return 1;
    }
    return 0;
}
