// Page turns of the real program as a user makes them (not a test: run it with
// tools/bench/page-turn-bench.sh, which also times bsdtar and djpeg on the same archive).
//
//   page_turn_bench --make DIR COUNT         writes p01.jpg .. 6000 x 4000 photo-like
//                                            pages, each with a large marker block of its
//                                            own colour in the middle
//   page_turn_bench --run EXE FOLDER CBZ     starts the program (a release copy set up by
//                                            the script) and presses keys with SendInput
//   page_turn_bench --window                 the reference: a bare window of the program's
//                                            size that paints the first page's marker colour
//
// The driver times from the key press until the middle of the canvas shows the marker of
// the page that should come: prefetched pages (the program left idle for 3 s before each
// press, so its prefetch has run) and cold pages (jumps pressed right after the first page
// came, before any idle step). Then the time from the start to the first page of the CBZ
// (median and minimum of seven starts) beside a bare window's start to its first paint (this
// program with --window, started alternately with the CBZ in the same run).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tools/bench/BenchTiming.h"

namespace {

// Starts of the bare window and of the program on the CBZ, alternately.
const size_t kStarts = 7;

// The marker colours, COLORREF; page n (1-based) has kMarkers[(n - 1) % 6].
const COLORREF kMarkers[6] = {RGB(230, 30, 30), RGB(30, 200, 40), RGB(40, 60, 230),
                              RGB(230, 200, 20), RGB(200, 40, 200), RGB(20, 210, 210)};

COLORREF Marker(int page)
{
    return kMarkers[(page - 1) % 6];
}

int MakePages(const wchar_t* folder, int count)
{
    XBitmap bmp;
    if (!bmp.Create(6000, 4000, 24))
        return 1;
    for (int page = 1; page <= count; page++) {
        uint32_t state = static_cast<uint32_t>(page) * 2654435761u + 1;
        const COLORREF marker = Marker(page);
        for (int y = 0; y < bmp.height; y++) {
            uint8_t* row = bmp.bits + static_cast<size_t>(y) * bmp.stride;
            const bool band = y >= 1000 && y < 3000;
            for (int x = 0; x < bmp.width; x++) {
                state = state * 1664525u + 1013904223u;
                const int noise = static_cast<int>(state >> 28) - 8;
                if (band && x >= 2000 && x < 4000) {
                    row[x * 3] = GetBValue(marker);
                    row[x * 3 + 1] = GetGValue(marker);
                    row[x * 3 + 2] = GetRValue(marker);
                    continue;
                }
                row[x * 3] = static_cast<uint8_t>((x * 255 / 6000 + noise) & 255);
                row[x * 3 + 1] = static_cast<uint8_t>((y * 255 / 4000 + noise) & 255);
                row[x * 3 + 2] = static_cast<uint8_t>(((x + y) * 255 / 10000 + page * 7 + noise) & 255);
            }
        }
        const std::wstring path = std::wstring(folder) + (page < 10 ? L"\\p0" : L"\\p") +
                                  std::to_wstring(page) + L".jpg";
        const XBitmapSaveOptions options = {85, 0, 0, XBFT_JPEG};
        if (!bmp.SaveToFile(path.c_str(), &options))
            return 1;
    }
    return 0;
}

// The bare window: the program's size and place (the script's setting.ini), its client
// painted with page 1's marker. Runs until it is closed.
const wchar_t kBareClass[] = L"PageTurnBareWindow";

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(Marker(1));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int RunBareWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kBareClass;
    if (!RegisterClassW(&wc))
        return 1;
    HWND window = CreateWindowW(kBareClass, L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80,
                                1000, 700, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window)
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

bool Near(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 24 && abs(GetGValue(a) - GetGValue(b)) <= 24 &&
           abs(GetBValue(a) - GetBValue(b)) <= 24;
}

struct Running
{
    const wchar_t* windowClass = L"PixelnestClassX";
    PROCESS_INFORMATION pi = {};
    HWND window = nullptr;
    double started = 0;

    ~Running()
    {
        if (window)
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
};

BOOL CALLBACK FindMain(HWND window, LPARAM lParam)
{
    auto* run = reinterpret_cast<Running*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (pid == run->pi.dwProcessId && IsWindowVisible(window) && wcscmp(name, run->windowClass) == 0) {
        run->window = window;
        return FALSE;
    }
    return TRUE;
}

bool Start(Running& run, const wchar_t* exe, const wchar_t* argument)
{
    std::wstring line = std::wstring(L"\"") + exe + L"\" " +
                        (argument[0] == L'-' ? std::wstring(argument) : L"\"" + std::wstring(argument) + L"\"");
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    std::wstring folder = exe;
    folder.resize(folder.rfind(L'\\'));
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    run.started = Now();
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                        &run.pi))
        return false;
    for (int i = 0; i < 3000 && !run.window; i++) {
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&run));
        if (!run.window)
            Sleep(5);
    }
    if (!run.window)
        return false;
    SetForegroundWindow(run.window);
    return true;
}

// The middle of the window's canvas on the screen.
COLORREF Middle(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return colour;
}

// Milliseconds until the middle shows the marker of the page (-1 after 20 s).
double WaitForPage(HWND window, int page, double from)
{
    const COLORREF want = Marker(page);
    while (Now() - from < 20000) {
        if (Near(Middle(window), want))
            return Now() - from;
    }
    return -1;
}

double Press(HWND window, WORD key, WORD modifier, int page)
{
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (modifier)
        add(modifier, false);
    add(key, false);
    add(key, true);
    if (modifier)
        add(modifier, true);
    const double t0 = Now();
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return WaitForPage(window, page, t0);
}

void Print(const char* what, std::vector<double> times)
{
    if (times.empty()) {
        printf("%-28s no samples\n", what);
        return;
    }
    std::sort(times.begin(), times.end());
    printf("%-28s median %8.2f ms  max %8.2f ms  (%zu turns)\n", what, times[times.size() / 2],
           times.back(), times.size());
}

// The starts' median and minimum, "-1" for both unless every start came; the median.
double PrintStarts(const char* what, const std::vector<double>& times)
{
    const bool all = times.size() == kStarts;
    const RunStats stats = all ? StatsOf(times) : RunStats{-1, -1, -1};
    printf("%-28s median %8.2f ms  min %8.2f ms  (%d starts)\n", what, stats.median, stats.least,
           static_cast<int>(kStarts));
    return stats.median;
}

int RunBench(const wchar_t* exe, const wchar_t* folder, const wchar_t* cbz)
{
    std::vector<double> prefetched, cold;
    bool failed = false;
    {
        Running run;
        if (!Start(run, exe, folder) || WaitForPage(run.window, 1, run.started) < 0) {
            fprintf(stderr, "the program did not show the first page\n");
            return 1;
        }
        // Cold: jumps pressed at once, before the program has been idle for a second.
        const struct
        {
            WORD key, modifier;
            int page;
        } jumps[] = {{VK_END, 0, 60}, {VK_PRIOR, VK_CONTROL, 50}, {VK_PRIOR, VK_CONTROL, 40},
                     {VK_PRIOR, VK_CONTROL, 30}, {VK_PRIOR, VK_CONTROL, 20}};
        for (const auto& jump : jumps) {
            const double t = Press(run.window, jump.key, jump.modifier, jump.page);
            failed = failed || t < 0;
            if (t >= 0)
                cold.push_back(t);
        }
        // Prefetched: 3 s idle before each press.
        for (int page = 21; page <= 40 && !failed; page++) {
            Sleep(3000);
            const double t = Press(run.window, VK_NEXT, 0, page);
            failed = failed || t < 0;
            if (t >= 0)
                prefetched.push_back(t);
        }
    }
    // The first page of the CBZ: kStarts starts, each after a start of the bare window.
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::vector<double> fromStart, fromWindow, bare;
    for (size_t run = 0; run < kStarts; run++) {
        {
            Running reference;
            reference.windowClass = kBareClass;
            if (!Start(reference, self, L"--window"))
                break;
            const double t = WaitForPage(reference.window, 1, reference.started);
            if (t < 0)
                break;
            bare.push_back(t);
        }
        Running program;
        if (!Start(program, exe, cbz))
            break;
        const double window = Now();
        const double t = WaitForPage(program.window, 1, program.started);
        if (t < 0)
            break;
        fromStart.push_back(t);
        fromWindow.push_back(program.started + t - window);
    }
    Print("prefetched page on screen", prefetched);
    Print("cold page on screen", cold);
    const double firstPage = PrintStarts("CBZ first page from start", fromStart);
    PrintStarts("CBZ first page from window", fromWindow);
    PrintStarts("bare window first paint", bare);
    return failed || firstPage < 0 ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && wcscmp(argv[1], L"--window") == 0)
        return RunBareWindow();
    if (argc == 4 && wcscmp(argv[1], L"--make") == 0)
        return MakePages(argv[2], _wtoi(argv[3]));
    if (argc == 5 && wcscmp(argv[1], L"--run") == 0)
        return RunBench(argv[2], argv[3], argv[4]);
    fprintf(stderr, "usage: page_turn_bench --make DIR COUNT | --run EXE FOLDER CBZ\n");
    return 2;
}
