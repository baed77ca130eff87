// Measurement program of the batch conversion worker (not a test: tools/bench/
// transform-bench.sh runs it under wine64 beside mogrify and vipsthumbnail).
//
//   transform_bench --make PATH           writes a 4000 x 3000 (12 MP) JPEG, quality 90
//   transform_bench INFOLDER OUTFOLDER    converts every *.jpg of INFOLDER through the
//                                         worker: keep ratio into 1920 x 1080, JPEG quality
//                                         90, into OUTFOLDER; prints the seconds
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "atl/XAtl.h"
#include "dialogs/CTransformWorker.h"
#include "foundation/XFileSystem.h"
#include "foundation/XWindowMessages.h"
#include "image/XBitmapCodec.h"
#include "tools/bench/BenchTiming.h"

namespace {

int Make(const wchar_t* path)
{
    XBitmap bmp;
    if (!bmp.Create(4000, 3000, 24))
        return 1;
    // smooth gradients with some detail, like a photo's mix
    for (int y = 0; y < bmp.height; y++) {
        uint8_t* row = bmp.bits + size_t(y) * bmp.stride;
        for (int x = 0; x < bmp.width; x++) {
            row[x * 3] = uint8_t(x * 255 / bmp.width);
            row[x * 3 + 1] = uint8_t(y * 255 / bmp.height);
            row[x * 3 + 2] = uint8_t(((x ^ y) & 63) * 2 + ((x * 7 + y * 13) % 17));
        }
    }
    const XBitmapSaveOptions options = {90, 0, 4, XBFT_JPEG};
    return bmp.SaveToFile(path, &options) ? 0 : 1;
}

int Convert(const wchar_t* in, const wchar_t* out)
{
    CAtlArray<CStringW> files;
    ListFiles(CStringW(in) + L"\\*.jpg", files, false);
    if (files.IsEmpty()) {
        fprintf(stderr, "no *.jpg in the input folder\n");
        return 1;
    }
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
    CTransformOption options;
    options.resize = 1;
    options.resize_cx = 1920;
    options.resize_cy = 1080;
    options.format = 1;
    options.format_quality = 90;
    options.target_folder = 2;
    options.sTargetFolder = out;
    options.sFileNameHeader = L"";

    XWinThreadObject<CTransformWorker> worker;
    worker.Start(owner);
    int errors = 0;
    const double t0 = Now();
    worker.StartBatch(options, files);
    for (bool done = false; !done;) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        if (msg.message == WM_EDIT_WORKER_NOTIFY_WORKING) {
            free((void*)msg.wParam);
            free((void*)msg.lParam);
        } else if (msg.message == WM_EDIT_WORKER_NOTIFY_ERROR) {
            free((void*)msg.lParam);
            errors++;
        } else if (msg.message == WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB) {
            done = true;
        }
    }
    const double seconds = (Now() - t0) / 1000.0;
    worker.Stop();
    DestroyWindow(owner);
    printf("worker: %d files in %.2f s, %.4f s per file, %d errors\n", (int)files.GetCount(),
           seconds, seconds / (double)files.GetCount(), errors);
    return errors ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && wcscmp(argv[1], L"--make") == 0)
        return Make(argv[2]);
    if (argc == 3)
        return Convert(argv[1], argv[2]);
    fprintf(stderr, "usage: transform_bench --make PATH | INFOLDER OUTFOLDER\n");
    return 2;
}
