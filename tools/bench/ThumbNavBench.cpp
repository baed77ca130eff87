// Measurement program of the page chooser's thumbnail strip (not a test:
// tools/bench/thumbnav-bench.sh runs it under wine64 on a folder of 24 MP JPEGs beside
// Pillow's draft + thumbnail of the same files). A strip 1920 pixels wide and HEIGHT high
// over every *.jpg of the folder (name order), the middle page current, fed by the engine
// thread as in the page chooser:
//
//   cold  the engine's caches cleared (not timed), the strip attached to the list: the time
//         until every visible cell (the current page and its neighbours) shows its thumbnail
//   warm  the strip attached again (its entries emptied) while the engine's preview cache
//         still holds the thumbnails
//
// Rows: "name<TAB>median ms<TAB>max ms<TAB>runs". Then the pages of the visible cells, one
// per line ("page<TAB>path"), for the peer to decode the same files.
//
//   thumbnav_bench FOLDER [HEIGHT] [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/CThumbNavWindow.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAutoHandle.h"
#include "foundation/XStartup.h"
#include "tools/bench/BenchTiming.h"

namespace {

const int kStripWidth = 1920;

void Row(const char* name, const std::vector<double>& times)
{
    if (times.empty())
        return;
    const RunStats stats = StatsOf(times);
    printf("%s\t%.2f\t%.2f\t%d\n", name, stats.median, stats.most, static_cast<int>(times.size()));
    fflush(stdout);
}

// Pumps the thread's messages until every cell of first..last holds a thumbnail (up to
// 120 s); the milliseconds since start, or -1.
double WaitVisible(const CThumbNavWindow& strip, int first, int last, double start)
{
    const double end = start + 120000.0;
    for (;;) {
        bool all = true;
        for (int i = first; i <= last && all; i++)
            all = strip.HasThumbnail(i);
        if (all)
            return Now() - start;
        if (Now() > end)
            return -1;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: thumbnav_bench FOLDER [HEIGHT] [RUNS]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int height = argc > 2 ? std::max(20, _wtoi(argv[2])) : 160;
    const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 3;

    std::vector<std::wstring> files;
    WIN32_FIND_DATAW fd;
    XAutoFindHandle find((folder + L"\\*.jpg").c_str(), fd);
    if (find.IsValid()) {
        do
            files.push_back(folder + L"\\" + fd.cFileName);
        while (find.Next(fd));
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        fprintf(stderr, "thumbnav_bench: no JPEG in the folder\n");
        return 1;
    }

    static const XStartupHook kHooks[] = {
        {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
    };
    XStartupScope startup(kHooks, ARRAYSIZE(kHooks));
    g_settings.bCacheImage = 1;
    g_settings.bApplyMonitorICC = 0;

    CWorkerHost host;
    if (!host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState)))
        return 1;
    const int current = static_cast<int>(files.size()) / 2;
    {
        XAutoLock hold(host.viewState.lock);
        for (const std::wstring& f : files)
            host.viewState.fileList.AddFile(f.c_str(), nullptr, -1);
        host.viewState.fileList.SetCurrent(current);
    }

    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ThumbNavBenchHost";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"strip", WS_POPUP | WS_VISIBLE, 0, 0,
                                  kStripWidth, height, nullptr, nullptr, wc.hInstance, nullptr);
    CThumbNavWindow strip;
    strip.pWorkerHost = &host;
    strip.AttachFileList(&host.viewState);
    RECT rect = {0, 0, kStripWidth, height};
    if (!window || !strip.Create(window, rect, nullptr, WS_CHILD | WS_VISIBLE))
        return 1;
    const int n = strip.GetNeighbours();
    const int first = std::max(0, current - n);
    const int last = std::min(static_cast<int>(files.size()) - 1, current + n);

    printf("%d JPEGs, strip %d x %d: %d visible cells (pages %d..%d), one engine thread\n",
           static_cast<int>(files.size()), kStripWidth, height, last - first + 1, first, last);
    // One run: the strip's entries emptied and the chain started as the page chooser does.
    auto fill = [&](std::vector<double>& times) {
        const double start = Now();
        strip.AttachFileList(&host.viewState);
        strip.UpdateThumbnail(current);
        const double t = WaitVisible(strip, first, last, start);
        times.push_back(t);
        return t >= 0;
    };
    std::vector<double> cold, warm;
    for (int run = 0; run < runs; run++) {
        host.worker.SendCommand(WORKER_CMD_CLEAR_CACHE, nullptr, 0, INFINITE, nullptr);
        if (!fill(cold))
            return 1;
    }
    for (int run = 0; run < runs; run++) {
        if (!fill(warm))
            return 1;
    }
    strip.DestroyWindow();
    DestroyWindow(window);
    host.Stop();

    Row("cold", cold);
    Row("warm", warm);
    printf("cell\t%d\n", height);
    for (int i = first; i <= last; i++) {
        char path[MAX_PATH * 3] = "";
        WideCharToMultiByte(CP_UTF8, 0, files[static_cast<size_t>(i)].c_str(), -1, path,
                            sizeof(path), nullptr, nullptr);
        printf("page\t%s\n", path);
    }
    return 0;
}
