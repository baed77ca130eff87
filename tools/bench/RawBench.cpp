// Measurement program of the DNG and camera-RAW decoders (not a test: tools/bench/
// raw-bench.sh runs it under wine64 beside dcraw_emu on the same files).
//
//   raw_bench --make PATH
//       writes a 6000 x 4000 colour-filter-array DNG (16-bit samples of a noisy
//       photograph-like scene, camera white balance, a 1600 x 1066 JPEG preview) with the
//       tests' DNG writer
//   raw_bench --load PATH SECONDS [--preview]
//       loads the file through XBitmap::LoadFromFile (the type from its name: ".dng"
//       through the DNG decoder, ".nef" through "libraw32.dll"; orientation applied);
//       with --preview the embedded preview is asked for and decoded instead. Prints the
//       best ms and the size.
//   raw_bench --dng-options
//       prints the raw processing options the DNG decoder gives LibRaw (dcraw_emu's -R)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>

#include "image/XBitmap.h"
#include "image/XBitmapGlobals.h"
#include "image/XBitmapLoadContext.h"
#include "image/codecs/XLibDng.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/RawTestSupport.h"
#include "tools/bench/BenchTiming.h"

namespace {

int Make(const wchar_t* path)
{
    // Soft gradients with sensor noise, in 12 bits.
    std::mt19937 rng(7);
    std::vector<uint16_t> noise(1 << 16);
    for (uint16_t& n : noise)
        n = static_cast<uint16_t>(rng() % 96);
    rawtest::DngSpec spec;
    spec.width = 6000;
    spec.height = 4000;
    spec.sample = [&](int x, int y, int c) {
        const uint32_t base = c == 0 ? 300 + x / 3 : c == 1 ? 500 + y / 2 : 200 + (x + y) / 5;
        return (base + noise[static_cast<uint32_t>(x * 7919 + y * 104729 + c) & 0xFFFF]) & 4095;
    };
    codectest::JpegSpec preview;
    preview.width = 1600;
    preview.height = 1066;
    preview.fill = [](int y, uint8_t* row) {
        for (int x = 0; x < 1600 * 3; x++)
            row[x] = static_cast<uint8_t>((x * 13 + y * 7) ^ (x * y >> 6));
    };
    spec.previews = {codectest::MakeJpeg(preview)};
    const rawtest::Bytes file = rawtest::MakeDng(spec);
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == file.size() ? 0 : 1;
}

int Load(const wchar_t* path, double seconds, bool preview)
{
    int width = 0, height = 0;
    const double ms = Best(seconds, [&] {
        XBitmapLoadContext ctx;
        ctx.applyOrientation = 1;
        ctx.wantPreview = preview;
        ctx.useEmbeddedPreview = preview;
        XBitmap bmp;
        if (!bmp.LoadFromFile(&ctx, path))
            return false;
        width = bmp.width;
        height = bmp.height;
        return true;
    });
    if (ms < 0) {
        printf("load failed\n");
        return 1;
    }
    printf("load %.2f ms size %d x %d\n", ms, width, height);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // The build's library; this program does not sit beside its "dll" folder.
    XBitmapGlobals::Instance().rawDllPath = WinePath(PN_RAW_DLL).c_str();
    if (argc == 2 && wcscmp(argv[1], L"--dng-options") == 0) {
        printf("%u\n", DngRawProcessingOptions());
        return 0;
    }
    if (argc == 3 && wcscmp(argv[1], L"--make") == 0)
        return Make(argv[2]);
    if ((argc == 4 || argc == 5) && wcscmp(argv[1], L"--load") == 0)
        return Load(argv[2], _wtof(argv[3]), argc == 5 && wcscmp(argv[4], L"--preview") == 0);
    fprintf(stderr, "usage: raw_bench --make PATH | --load PATH SECONDS [--preview]\n");
    return 2;
}
