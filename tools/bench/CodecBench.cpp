// Measurement program of the GIF, TIFF and WebP codecs (not a test: tools/bench/
// codec-bench.sh runs it under wine64 beside Pillow, dwebp and cwebp on the same files).
//
//   codec_bench --load PATH SECONDS
//       loads the file through XAnimBitmap::Load (every frame, from the file on disk);
//       prints the best ms and the frame count, and the best ms of making as many new
//       bitmaps of the frames' size and depth, all alive at once as the frames are, and
//       writing every byte of them once (the first touch of fresh pages, which is dear
//       under wine and which a decoder that reuses one buffer does not pay)
//   codec_bench --save IN OUT QUALITY METHOD SECONDS
//       loads IN as one 24-bit bitmap and saves it as lossy WebP (the encoder's own
//       settings: sharper RGB-to-YUV conversion, one extra thread); prints the best ms
//   codec_bench --serve IN OUT QUALITY METHOD PATH...
//       serves tools/bench/alternate.py: "load I" and "new I" are the two measurements
//       of --load for the I-th PATH (from 0), one run each; "first I" is "load I" with
//       the bitmap pool emptied before it (untimed), so that every frame is a fresh
//       section as on the first load of that size; "save" one run of --save; "frames I"
//       prints the frame count of the I-th PATH and answers 0
//
// A load takes its frames from the blocks the previous load of the same size gave
// back to the bitmap pool; the new bitmaps of --load and "new I" never come from the
// pool (it keeps nothing while they are made), since they show what fresh pages cost.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapPool.h"
#include "tools/bench/BenchPool.h"
#include "tools/bench/BenchTiming.h"

namespace {

bool LoadOnce(const wchar_t* path, size_t* frames)
{
    XAnimBitmap anim;
    if (!anim.LoadFromFile(path))
        return false;
    *frames = anim.GetFrameCount();
    return true;
}

// Makes `frames` new bitmaps of the first frame's size and depth, all alive together as
// a loaded animation's frames are, and writes every byte of each once. The pool keeps
// nothing meanwhile: every bitmap is a fresh section, and none is kept when freed.
bool MakeFrames(size_t frames, int width, int height, int bpp)
{
    XBitmapPool& pool = XBitmapPool::Instance();
    int blocks = 0;
    int64_t bytes = 0;
    pool.GetLimits(&blocks, &bytes);
    pool.SetLimits(0, bytes);
    bool ok = true;
    {
        std::vector<XBitmap> kept(frames);
        for (XBitmap& b : kept) {
            if (!b.Create(width, height, bpp)) {
                ok = false;
                break;
            }
            memset(b.bits, 1, static_cast<size_t>(b.stride) * b.height);
        }
    }
    pool.SetLimits(blocks, bytes);
    return ok;
}

int Load(const wchar_t* path, double seconds)
{
    size_t frames = 0;
    const double ms = Best(seconds, [&] { return LoadOnce(path, &frames); });
    XAnimBitmap anim;
    if (ms < 0 || !anim.LoadFromFile(path))
        return 1;
    const XBitmap& first = *anim.frames[0].bitmap;
    const double fresh = Best(seconds, [&] {
        return MakeFrames(frames, first.width, first.height, first.bitsPerPixel);
    });
    printf("load %.2f ms frames %u new %.2f ms\n", ms, static_cast<unsigned>(frames), fresh);
    return 0;
}

int Save(const wchar_t* in, const wchar_t* out, int quality, int method, double seconds)
{
    XBitmapLoadContext ctx;
    ctx.wantBpp = 24;
    XBitmap bmp;
    if (!bmp.LoadFromFile(&ctx, in))
        return 1;
    const XBitmapSaveOptions options = {quality, 0, method, XBFT_WEBP};
    const double ms = Best(seconds, [&] { return bmp.SaveToFile(out, &options) != 0; });
    printf("save %.2f ms\n", ms);
    return ms < 0 ? 1 : 0;
}

int Serve(const wchar_t* in, const wchar_t* out, int quality, int method,
          const std::vector<const wchar_t*>& paths)
{
    XBitmapLoadContext ctx;
    ctx.wantBpp = 24;
    XBitmap picture;
    if (!picture.LoadFromFile(&ctx, in))
        return 1;
    const XBitmapSaveOptions options = {quality, 0, method, XBFT_WEBP};
    std::vector<BenchCase> cases = {
        {"save", TimedWhole([&] { return picture.SaveToFile(out, &options) != 0; })}};
    for (size_t i = 0; i < paths.size(); i++) {
        XAnimBitmap anim;
        if (!anim.LoadFromFile(paths[i]))
            return 1;
        const size_t frames = anim.GetFrameCount();
        const XBitmap& first = *anim.frames[0].bitmap;
        const int w = first.width, h = first.height, bpp = first.bitsPerPixel;
        const wchar_t* path = paths[i];
        const std::string n = std::to_string(i);
        cases.push_back({"load " + n, TimedWhole([path] {
                             size_t count = 0;
                             return LoadOnce(path, &count);
                         })});
        cases.push_back({"first " + n, [path] {
                             XBitmapPool::Instance().Empty();
                             size_t count = 0;
                             const double t0 = Now();
                             return LoadOnce(path, &count) ? Now() - t0 : -1.0;
                         }});
        cases.push_back({"new " + n, TimedWhole([=] { return MakeFrames(frames, w, h, bpp); })});
        cases.push_back({"frames " + n, [=] {
                             printf("frames %u %dx%d %d bits\n", static_cast<unsigned>(frames), w,
                                    h, bpp);
                             return 0.0;
                         }});
    }
    return ServeCases(cases);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    StartWorkersAsTheProgramDoes();
    if (argc == 4 && wcscmp(argv[1], L"--load") == 0)
        return Load(argv[2], _wtof(argv[3]));
    if (argc == 7 && wcscmp(argv[1], L"--save") == 0)
        return Save(argv[2], argv[3], _wtoi(argv[4]), _wtoi(argv[5]), _wtof(argv[6]));
    if (argc >= 6 && wcscmp(argv[1], L"--serve") == 0)
        return Serve(argv[2], argv[3], _wtoi(argv[4]), _wtoi(argv[5]),
                     std::vector<const wchar_t*>(argv + 6, argv + argc));
    fprintf(stderr, "usage: codec_bench --load PATH SECONDS | "
                    "--save IN OUT QUALITY METHOD SECONDS | "
                    "--serve IN OUT QUALITY METHOD PATH...\n");
    return 2;
}
