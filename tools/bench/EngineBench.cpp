// Measurement program of the engine thread (not a test: tools/bench/engine-bench.sh runs it
// under wine64 on a 6000 x 4000 JPEG that jpeg_bench makes). It shows one page fitted into
// a 1920 x 1080 canvas (show mode 1, bilinear) through WORKER_CMD_SHOW_CURRENT, sent as the
// main window sends it, and times beside it the same work done directly through the image
// library in the same process:
//
//   engine_uncached  the cache cleared before each run (not timed): decode at reduced
//                    size in the cache thread, render into the view state
//   plain_decode_fit XBitmap load at the same reduced size (32 bits, as the cache decodes
//                    a JPEG) and the same resize into a 1920 x 1080 bitmap
//   engine_cached    the page already in the cache: render only
//   plain_fit        the same resize of an already decoded image
//
// Each row: "name<TAB>median ms<TAB>max ms<TAB>runs" after one untimed warm-up run, then
// the two ratios engine / plain of the medians (the engine's own overhead).
//
//   engine_bench PATH [RUNS]     default 50 runs
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/CSettings.h"
#include "engine/CWorkerThread.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XStartup.h"
#include "image/XBitmapLoadContext.h"
#include "tools/bench/BenchTiming.h"

namespace {

const int kCanvasW = 1920, kCanvasH = 1080;

// Times op runs times after one warm-up, with prepare (not timed) before each run; prints
// the row and returns the median (-1 when a run failed).
template <typename Prepare, typename Op>
double Report(const char* name, int runs, Prepare prepare, Op op)
{
    prepare();
    if (!op())
        return -1;
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        prepare();
        const double t0 = Now();
        if (!op())
            return -1;
        times.push_back(Now() - t0);
    }
    const RunStats stats = StatsOf(times);
    printf("%s\t%.2f\t%.2f\t%d\n", name, stats.median, stats.most, runs);
    fflush(stdout);
    return stats.median;
}

// The resize the engine does in show mode 1 with filter 1 and bilinear interpolation.
bool Fit(const XBitmap& page, XBitmap& target)
{
    if (!target.bits && !target.Create(kCanvasW, kCanvasH, 32))
        return false;
    const RECT canvas = {0, 0, kCanvasW, kCanvasH};
    RECT r;
    FitRectToAspect(canvas, r, page.width, page.height, true, false, true);
    return page.StretchTo(target, 2, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, -1,
                          -1, true) == 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: engine_bench PATH [RUNS]\n");
        return 2;
    }
    const wchar_t* path = argv[1];
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 50;

    static const XStartupHook kHooks[] = {
        {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
    };
    XStartupScope startup(kHooks, ARRAYSIZE(kHooks));
    g_settings.bCacheImage = 1;
    g_settings.nCacheMemorySizeMB = 300;
    g_settings.bApplyMonitorICC = 0;

    CViewState state;
    CWorkerThread engine;
    if (!engine.Start(reinterpret_cast<INT_PTR>(&state)))
        return 1;
    {
        XAutoLock hold(state.lock);
        state.viewOption.nStretchMode = SHOWMODE_FIT;
        state.viewOption.nFilterMode = 1;
        state.viewOption.nInterpolateMode = 0;
        state.viewOption.nCanvasWidth = kCanvasW;
        state.viewOption.nCanvasHeight = kCanvasH;
        state.fileList.AddFile(path, nullptr, -1);
    }
    engine.SendCommand(WORKER_CMD_SET_VIEW_OPTION, nullptr, 0, INFINITE, nullptr);
    // Full-size flag 0, wait-for-full flag 1: the page itself, never a preview.
    auto show = [&] {
        return engine.SendCommand(WORKER_CMD_SHOW_CURRENT, nullptr, 1, INFINITE, nullptr) == 0;
    };
    auto clear = [&] { engine.SendCommand(WORKER_CMD_CLEAR_CACHE, nullptr, 0, INFINITE, nullptr); };
    auto nothing = [] {};

    printf("6000 x 4000 JPEG fitted into %d x %d (bilinear); median and max of %d runs\n",
           kCanvasW, kCanvasH, runs);
    const double engineUncached = Report("engine_uncached", runs, clear, show);
    XBitmap target;
    const double plainDecodeFit = Report("plain_decode_fit", runs, nothing, [&] {
        XBitmapLoadContext ctx;
        ctx.wantBpp = 32;
        ctx.wantWidth = kCanvasW;
        ctx.wantHeight = kCanvasW; // the larger side, as the cache asks with EXIF rotation on
        XBitmap page;
        return page.LoadFromFile(&ctx, path) && Fit(page, target);
    });
    const double engineCached = Report("engine_cached", runs, nothing, show);
    XBitmap decoded;
    {
        XBitmapLoadContext ctx;
        ctx.wantBpp = 32;
        ctx.wantWidth = kCanvasW;
        ctx.wantHeight = kCanvasW;
        if (!decoded.LoadFromFile(&ctx, path))
            return 1;
    }
    const double plainFit = Report("plain_fit", runs, nothing, [&] { return Fit(decoded, target); });
    engine.Stop();

    if (engineUncached <= 0 || plainDecodeFit <= 0 || engineCached <= 0 || plainFit <= 0) {
        fprintf(stderr, "engine_bench: a run failed\n");
        return 1;
    }
    printf("ratio engine_uncached / plain_decode_fit\t%.3f\t(target <= 1.15)\n",
           engineUncached / plainDecodeFit);
    printf("ratio engine_cached / plain_fit\t%.3f\n", engineCached / plainFit);
    return 0;
}
