// Measurement program of the file list's sort (not a test: tools/bench/sort-bench.sh runs it
// under wine64). It fills a CFileList with N items of one folder, named as cameras and
// scanners name files and added in a scrambled order, and times CFileList::Sort by name at
// each thread depth (as 1, 2, 4 and 8 processors give them, and as this machine's count
// does) against a plain single-threaded std::sort of the same names with the same
// natural-order comparison: once over the name texts, once over the item pointers with the
// list's own comparator. Each is timed RUNS times after one untimed warm-up (every run on a
// freshly scrambled copy); it prints the median and the least ms of each with the ratio of
// the medians to the std::sort of the names, and checks that every sort gave the same order.
//
//   sort_bench [N [RUNS]]    default 100000 items, 5 timed runs
#include "engine/CFileList.h"
#include "engine/CFileListSort.h"
#include "engine/CSettings.h"
#include "engine/NaturalCompare.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XStartup.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/bench/BenchTiming.h"

namespace {

// Runs prepare (untimed) and op (timed) once as a warm-up and then runs times.
RunStats Measure(int runs, const std::function<void()>& prepare, const std::function<void()>& op)
{
    std::vector<double> times;
    for (int r = 0; r <= runs; r++) {
        prepare();
        const double t0 = Now();
        op();
        if (r > 0)
            times.push_back(Now() - t0);
    }
    return StatsOf(times);
}

std::wstring Number(unsigned value, size_t width)
{
    std::wstring digits = std::to_wstring(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), L'0');
    return digits;
}

// N distinct names in a scrambled order: camera files in several series, scanned pages with
// unpadded numbers (where natural order matters), and a few plain words.
std::vector<std::wstring> MakeNames(int count)
{
    static const wchar_t* const kSeries[] = {L"IMG_", L"DSC", L"P", L"_MG_", L"DSCF"};
    static const wchar_t* const kExts[] = {L".jpg", L".JPG", L".png", L".cr2", L".webp"};
    std::vector<std::wstring> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        const unsigned u = static_cast<unsigned>(i);
        switch (i % 4) {
        case 0:
        case 1:
            names.push_back(kSeries[u % 5] + Number(u / 5, 6) + kExts[(u / 3) % 5]);
            break;
        case 2:
            names.push_back(L"scan volume " + std::to_wstring(u % 97) + L" page " +
                            std::to_wstring(u / 4) + L".png");
            break;
        default:
            names.push_back(L"holiday " + std::to_wstring(u / 4) + L" (" +
                            std::to_wstring(u % 7 + 1) + L").jpeg");
            break;
        }
    }
    unsigned state = 2463534242u;
    for (size_t i = names.size() - 1; i > 0; i--) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::swap(names[i], names[state % (i + 1)]);
    }
    return names;
}

const wchar_t kFolder[] = L"C:\\Users\\someone\\Pictures\\2024 summer\\";

void Fill(CFileList& list, const std::vector<std::wstring>& names)
{
    list.Clear();
    FILETIME time = {0x10000000u, 0x01DA0000u};
    for (size_t i = 0; i < names.size(); i++) {
        time.dwLowDateTime += 10000000u;
        list.AddFile((kFolder + names[i]).c_str(), &time, 1000 + static_cast<INT64>(i % 5000));
    }
}

std::vector<std::wstring> NamesOf(const CFileList& list)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < list.GetCount(); i++)
        names.push_back(list.GetItem(i)->name.GetString());
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    static const XStartupHook kHooks[] = {
        {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
    };
    XStartupScope startup(kHooks, ARRAYSIZE(kHooks));
    const int count = argc > 1 ? atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    if (count < 2 || runs < 1) {
        fprintf(stderr, "usage: sort_bench [N [RUNS]]\n");
        return 2;
    }
    const int machine = g_appState.nProcessorCount;
    g_settings.nSortMethod = 0;
    g_settings.bSortDescending = 0;

    const std::vector<std::wstring> names = MakeNames(count);
    printf("%d items of one folder, scrambled; sort by name (natural order); %d timed runs\n"
           "after a warm-up; this machine: %d processors\n",
           count, runs, machine);

    // Reference 1: std::sort of the name texts with the same natural-order comparison.
    std::vector<std::wstring> sortedNames;
    const RunStats refNames = Measure(
        runs, [&] { sortedNames = names; },
        [&] {
            std::sort(sortedNames.begin(), sortedNames.end(),
                      [](const std::wstring& a, const std::wstring& b) {
                          return NaturalCompare(a.c_str(), b.c_str()) < 0;
                      });
        });

    // Reference 2: std::sort of the item pointers with the list's own comparator.
    CFileList list;
    std::vector<CFileItem*> items;
    bool allSame = true;
    const RunStats refItems = Measure(
        runs,
        [&] {
            Fill(list, names);
            items.clear();
            for (int i = 0; i < list.GetCount(); i++)
                items.push_back(list.GetItem(i));
        },
        [&] {
            std::sort(items.begin(), items.end(), [](CFileItem* const& a, CFileItem* const& b) {
                return CompareItemsByName(&a, &b) < 0;
            });
        });
    for (size_t i = 0; i < items.size(); i++)
        allSame = allSame && sortedNames[i] == items[i]->name.GetString();

    printf("%-44s %10s %10s %8s\n", "sort", "median ms", "least ms", "ratio");
    const auto print = [&](const char* label, const RunStats& t) {
        printf("%-44s %10.1f %10.1f %8.2f\n", label, t.median, t.least, t.median / refNames.median);
    };
    print("std::sort of the names (reference)", refNames);
    print("std::sort of the items, list comparator", refItems);

    std::vector<int> processorCounts = {1, 2, 4, 8};
    if (std::find(processorCounts.begin(), processorCounts.end(), machine) == processorCounts.end())
        processorCounts.push_back(machine);
    for (int processors : processorCounts) {
        g_appState.nProcessorCount = processors;
        const RunStats t = Measure(
            runs, [&] { Fill(list, names); }, [&] { list.Sort(false); });
        allSame = allSame && NamesOf(list) == sortedNames;
        char label[80];
        snprintf(label, sizeof(label), "CFileList::Sort, depth %d (%d processor%s)%s",
                 GetSortDepth(processors), processors, processors == 1 ? "" : "s",
                 processors == machine ? " *" : "");
        print(label, t);
    }
    g_appState.nProcessorCount = machine;
    printf("* this machine's own depth\n");
    printf("orders agree: %s\n", allSame ? "yes" : "NO");
    return allSame ? 0 : 1;
}
