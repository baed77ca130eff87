// Measurement program of the BPG decoder and writer (not a test: tools/bench/bpg-bench.sh
// runs it under wine64 beside libde265's dec265 and the x265 command line on the same
// pictures).
//
//   bpg_bench --load PATH SECONDS
//       loads the BPG file through XAnimBitmap::LoadFromFile; prints the best ms
//   bpg_bench --save IN OUT QUALITY SECONDS
//       loads IN as one 24-bit bitmap and saves it as BPG (XBitmap::SaveToFile); prints
//       the best ms
//   bpg_bench --stream IN OUT
//       writes the colour picture stream of the BPG file IN as an HEVC stream with its
//       rebuilt parameter sets (what dec265 decodes)
//
// The library is the build's own "dll\libbpg32.dll" two folders up.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "dlls/bpg/XBpgParameterSets.h"
#include "foundation/XPath.h"
#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapGlobals.h"
#include "image/XBitmapLoadContext.h"
#include "tools/bench/BenchTiming.h"

namespace {

std::vector<uint8_t> ReadAll(const wchar_t* path)
{
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path, L"rb");
    if (!f)
        return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

int Load(const wchar_t* path, double seconds)
{
    const double ms = Best(seconds, [&] {
        XAnimBitmap anim;
        return anim.LoadFromFile(path) && anim.GetFrameCount() == 1;
    });
    printf("load %.2f ms\n", ms);
    return ms < 0 ? 1 : 0;
}

int Save(const wchar_t* in, const wchar_t* out, int quality, double seconds)
{
    XBitmapLoadContext ctx;
    ctx.wantBpp = 24;
    XBitmap bmp;
    if (!bmp.LoadFromFile(&ctx, in))
        return 1;
    const XBitmapSaveOptions options = {quality, 0, 0, XBFT_BPG};
    const double ms = Best(seconds, [&] { return bmp.SaveToFile(out, &options) != 0; });
    printf("save %.2f ms\n", ms);
    return ms < 0 ? 1 : 0;
}

int Stream(const wchar_t* in, const wchar_t* out)
{
    const std::vector<uint8_t> file = ReadAll(in);
    const std::vector<uint8_t> stream = BuildBpgHevcStream(file.data(), file.size(), false);
    FILE* f = _wfopen(out, L"wb");
    if (stream.empty() || !f)
        return 1;
    fwrite(stream.data(), 1, stream.size(), f);
    fclose(f);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    XBitmapGlobals::Instance().bpgDllPath = GetAppFolder() + L"..\\..\\dll\\libbpg32.dll";
    if (argc == 4 && wcscmp(argv[1], L"--load") == 0)
        return Load(argv[2], _wtof(argv[3]));
    if (argc == 6 && wcscmp(argv[1], L"--save") == 0)
        return Save(argv[2], argv[3], _wtoi(argv[4]), _wtof(argv[5]));
    if (argc == 4 && wcscmp(argv[1], L"--stream") == 0)
        return Stream(argv[2], argv[3]);
    fprintf(stderr, "usage: bpg_bench --load PATH SECONDS | --save IN OUT QUALITY SECONDS | "
                    "--stream IN OUT\n");
    return 2;
}
