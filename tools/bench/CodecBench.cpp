// Measurement program of the GIF, TIFF and WebP codecs (not a test: tools/bench/
// codec-bench.sh runs it under wine64 beside Pillow, dwebp and cwebp on the same files).
//
//   codec_bench --load PATH SECONDS
//       loads the file through XAnimBitmap::Load (every frame, from the file on disk);
//       prints the best ms and the frame count, and the best ms of making as many new
//       bitmaps of the frames' size and depth and writing every byte of them once (the
//       first touch of fresh pages, which is dear under wine and which a decoder that
//       reuses one buffer does not pay)
//   codec_bench --save IN OUT QUALITY METHOD SECONDS
//       loads IN as one 24-bit bitmap and saves it as lossy WebP (the encoder's own
//       settings: sharper RGB-to-YUV conversion, one extra thread); prints the best ms
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"
#include "tools/bench/BenchTiming.h"

namespace {

int Load(const wchar_t* path, double seconds)
{
    size_t frames = 0;
    const double ms = Best(seconds, [&] {
        XAnimBitmap anim;
        if (!anim.LoadFromFile(path))
            return false;
        frames = anim.GetFrameCount();
        return true;
    });
    XAnimBitmap anim;
    if (ms < 0 || !anim.LoadFromFile(path))
        return 1;
    const XBitmap& first = *anim.frames[0].bitmap;
    const double fresh = Best(seconds, [&] {
        for (size_t i = 0; i < frames; i++) {
            XBitmap b;
            if (!b.Create(first.width, first.height, first.bitsPerPixel))
                return false;
            memset(b.bits, 1, static_cast<size_t>(b.stride) * b.height);
        }
        return true;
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

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"--load") == 0)
        return Load(argv[2], _wtof(argv[3]));
    if (argc == 7 && wcscmp(argv[1], L"--save") == 0)
        return Save(argv[2], argv[3], _wtoi(argv[4]), _wtoi(argv[5]), _wtof(argv[6]));
    fprintf(stderr, "usage: codec_bench --load PATH SECONDS | "
                    "--save IN OUT QUALITY METHOD SECONDS\n");
    return 2;
}
