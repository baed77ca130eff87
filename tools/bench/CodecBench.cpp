// Measurement program of the PSD, DDS, JPEG XR and JPEG 2000 decoders (not a test:
// tools/bench/codec-bench.sh runs it under wine64 beside the reference decoders on the
// same files).
//
//   codec_bench --dds PATH              writes a 6000 x 4000 DXT5 DDS of seeded blocks
//   codec_bench --decode PATH SECONDS   decodes the file (held in memory) through
//                                       XBitmap::Load at the decoder's own depth; prints
//                                       the best ms, and the best ms of making and first
//                                       touching a target bitmap of that size and depth
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapLoadContext.h"

namespace {

double Milliseconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The fastest of at least three runs of op, repeated for `seconds`; -1 when op fails.
template <typename Op> double Fastest(double seconds, Op op)
{
    double fastest = 1e30;
    int runs = 0;
    for (const double end = Milliseconds() + seconds * 1000.0;;) {
        const double t0 = Milliseconds();
        if (!op())
            return -1;
        const double t = Milliseconds() - t0;
        fastest = t < fastest ? t : fastest;
        if (++runs >= 3 && Milliseconds() > end)
            return fastest;
    }
}

int WriteDds(const wchar_t* path)
{
    const int w = 6000, h = 4000;
    std::vector<uint8_t> b(128, 0);
    auto put = [&b](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
    memcpy(&b[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x81007);
    put(12, h);
    put(16, w);
    put(76, 32);
    put(80, 0x4);
    memcpy(&b[84], "DXT5", 4);
    // Blocks of seeded bytes: any 16 bytes are a valid DXT5 block, and decoding costs
    // the same whatever they hold.
    uint32_t state = 12345;
    const size_t blocks = static_cast<size_t>(w / 4) * (h / 4);
    for (size_t i = 0; i < blocks * 16; i++) {
        state = state * 1664525u + 1013904223u;
        b.push_back(static_cast<uint8_t>(state >> 24));
    }
    FILE* f = _wfopen(path, L"wb");
    if (!f)
        return 1;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok ? 0 : 1;
}

int Decode(const wchar_t* path, double seconds)
{
    std::vector<uint8_t> file;
    if (FILE* f = _wfopen(path, L"rb")) {
        for (int c; (c = fgetc(f)) != EOF;)
            file.push_back(static_cast<uint8_t>(c));
        fclose(f);
    }
    if (file.empty())
        return 1;
    int w = 0, h = 0, bpp = 0;
    const double decode = Fastest(seconds, [&] {
        XBitmapLoadContext ctx;
        XBitmap bmp;
        if (!bmp.LoadFromMemory(&ctx, file.data(), static_cast<int>(file.size())))
            return false;
        w = bmp.width;
        h = bmp.height;
        bpp = bmp.bitsPerPixel;
        return true;
    });
    const double target = Fastest(seconds / 4, [&] {
        XBitmap bmp;
        if (!bmp.Create(w, h, bpp))
            return false;
        memset(bmp.bits, 1, static_cast<size_t>(bmp.stride) * h);
        return true;
    });
    printf("decode %dx%dx%d %.2f ms\ntarget %.2f ms\n", w, h, bpp, decode, target);
    return decode < 0 ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && wcscmp(argv[1], L"--dds") == 0)
        return WriteDds(argv[2]);
    if (argc == 4 && wcscmp(argv[1], L"--decode") == 0)
        return Decode(argv[2], _wtof(argv[3]));
    fprintf(stderr, "usage: codec_bench --dds PATH | --decode PATH SECONDS\n");
    return 2;
}
