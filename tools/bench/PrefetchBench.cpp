// Measurement program of page turns with prefetching (not a test: tools/bench/prefetch-bench.sh
// runs it under wine64 on a folder of 24 MP JPEGs). The pages are shown fitted into a
// 1920 x 1080 canvas (show mode 1, bilinear) through WORKER_CMD_SHOW_CURRENT as the main
// window sends it (1000 ms, then polling), with caching on:
//
//   prefetched  each page turned to after the idle steps have loaded it (and the one after
//               it) and rendered its view ahead: the turn the user makes while reading
//   not ahead   a turn made after 5 s of idle steps that had not rendered its view ahead
//   cold        the cache cleared before the turn (not timed): decode and render
//   empty command  a command that does nothing, sent right before each prefetched turn:
//               the channel's own round trip (thread wake-ups, the events' calls), which
//               every turn pays
//
// Rows: "name<TAB>median ms<TAB>95th percentile ms<TAB>max ms<TAB>turns". Then the peak of
// the full-size cache's image bytes, sampled every 2 ms over the whole run, against the
// budget.
//
//   prefetch_bench FOLDER [BUDGET_MB]     every *.jpg of the folder, in name order
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/CSettings.h"
#include "engine/CWorkerThread.h"
#include "foundation/XAutoHandle.h"
#include "foundation/XStartup.h"
#include "tools/bench/BenchTiming.h"

namespace {

const int kCanvasW = 1920, kCanvasH = 1080;

struct Sampler
{
    CImageMan* cache = nullptr;
    volatile LONG stop = 0;
    int64_t peak = 0;
};

DWORD WINAPI Sample(void* param)
{
    Sampler& s = *static_cast<Sampler*>(param);
    while (!s.stop) {
        int64_t bytes;
        {
            XAutoLock hold(s.cache->lock);
            bytes = s.cache->cachedBytes;
        }
        s.peak = std::max(s.peak, bytes);
        Sleep(2);
    }
    return 0;
}

void Row(const char* name, const std::vector<double>& times)
{
    if (times.empty())
        return;
    const RunStats stats = StatsOf(times);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // the nearest rank: the smallest time that at least 95 % of the turns do not exceed
    const size_t rank = (sorted.size() * 95 + 99) / 100;
    const double p95 = sorted[std::max<size_t>(rank, 1) - 1];
    printf("%s\t%.2f\t%.2f\t%.2f\t%d\n", name, stats.median, p95, stats.most,
           static_cast<int>(times.size()));
    fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: prefetch_bench FOLDER [BUDGET_MB]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int budget = argc > 2 ? std::max(1, _wtoi(argv[2])) : 300;

    std::vector<std::wstring> files;
    WIN32_FIND_DATAW fd;
    XAutoFindHandle find((folder + L"\\*.jpg").c_str(), fd);
    if (find.IsValid()) {
        do
            files.push_back(folder + L"\\" + fd.cFileName);
        while (find.Next(fd));
    }
    std::sort(files.begin(), files.end());
    if (files.size() < 3) {
        fprintf(stderr, "prefetch_bench: fewer than 3 JPEGs in the folder\n");
        return 1;
    }

    static const XStartupHook kHooks[] = {
        {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
    };
    XStartupScope startup(kHooks, ARRAYSIZE(kHooks));
    g_settings.bCacheImage = 1;
    g_settings.nCacheMemorySizeMB = budget;
    g_settings.bApplyMonitorICC = 0;
    g_settings.bUsePreviewMode = 0;

    CViewState state;
    CWorkerThread engine;
    if (!engine.Start(reinterpret_cast<INT_PTR>(&state)))
        return 1;
    {
        XAutoLock hold(state.lock);
        state.viewOption.nStretchMode = SHOWMODE_FIT;
        state.viewOption.nFilterMode = 1;
        state.viewOption.nCanvasWidth = kCanvasW;
        state.viewOption.nCanvasHeight = kCanvasH;
        for (const std::wstring& f : files)
            state.fileList.AddFile(f.c_str(), nullptr, -1);
    }
    engine.SendCommand(WORKER_CMD_SET_VIEW_OPTION, nullptr, 0, INFINITE, nullptr);

    Sampler sampler;
    sampler.cache = &engine.fullCache;
    HANDLE samplerThread = CreateThread(nullptr, 0, Sample, &sampler, 0, nullptr);

    auto setCurrent = [&](int index) {
        XAutoLock hold(state.lock);
        state.fileList.SetCurrent(index);
    };
    // The show command as the host sends it; its time until the view is ready.
    auto show = [&]() -> double {
        const double t0 = Now();
        int status = XThread::SEND_NOT_RUNNING;
        int reply = engine.SendCommand(WORKER_CMD_SHOW_CURRENT, nullptr, 0, 1000, &status);
        while (reply < 0 && status != XThread::SEND_NOT_RUNNING)
            reply = engine.SendCommand(WORKER_CMD_NONE, nullptr, 0, 10, &status);
        return reply >= 0 ? Now() - t0 : -1;
    };
    // Waits (up to 5 s) until the idle steps rendered the view of the page ahead.
    auto waitAhead = [&](int page) {
        for (int i = 0; i < 500; i++) {
            if (*static_cast<volatile int*>(&engine.renderedView.pageIndex) == page)
                return true;
            Sleep(10);
        }
        return false;
    };

    printf("%d JPEGs fitted into %d x %d (bilinear), cache budget %d MB\n",
           static_cast<int>(files.size()), kCanvasW, kCanvasH, budget);
    std::vector<double> prefetched, notAhead, cold, empty;
    const int last = static_cast<int>(files.size()) - 1;
    setCurrent(0);
    if (show() < 0)
        return 1;
    for (int page = 1; page < last; page++) {
        const bool ahead = waitAhead(page);
        if (ahead) {
            const double t0 = Now();
            engine.SendCommand(WORKER_CMD_NONE, nullptr, 0, INFINITE, nullptr);
            empty.push_back(Now() - t0);
        }
        setCurrent(page);
        const double t = show();
        if (t < 0)
            return 1;
        (ahead ? prefetched : notAhead).push_back(t);
    }
    for (int page = 0; page < static_cast<int>(files.size()); page += 3) {
        engine.SendCommand(WORKER_CMD_CLEAR_CACHE, nullptr, 0, INFINITE, nullptr);
        setCurrent(page);
        const double t = show();
        if (t < 0)
            return 1;
        cold.push_back(t);
    }
    sampler.stop = 1;
    WaitForSingleObject(samplerThread, INFINITE);
    CloseHandle(samplerThread);
    engine.Stop();

    Row("prefetched", prefetched);
    Row("not ahead in 5 s", notAhead);
    Row("cold", cold);
    Row("empty command", empty);
    const double peakMb = static_cast<double>(sampler.peak) / (1024.0 * 1024.0);
    printf("peak cached image bytes\t%.1f MB\tbudget %d MB\t%s\n", peakMb, budget,
           peakMb <= budget ? "within" : "OVER");
    printf("target: prefetched median < 10 ms, 95th percentile < 16 ms, every turn prefetched, "
           "peak <= budget\n");
    return 0;
}
