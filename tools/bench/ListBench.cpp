// Measurement program of an archive listing's memory (tools/bench/list-bench.sh runs it
// beside bsdtar listing the same archive): lists the archive as the main window does
// (ListArchiveEntries through a manager of its own), hands the items to a file list as the
// window does, and prints the entry count, the working set before, the peak working set
// after (MiB) and the time (ms).
// usage: list_bench.exe VOR32_DLL ARCHIVE
#include <windows.h>

#include <psapi.h>

#include <cstdio>

#include "engine/CArchiveListing.h"
#include "engine/CArchiveManager.h"
#include "engine/CFileList.h"

namespace {

double WorkingSetMiB(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return (peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1048576.0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: list_bench VOR32_DLL ARCHIVE\n");
        return 2;
    }
    HMODULE dll = LoadLibraryW(argv[1]);
    auto factory = dll ? reinterpret_cast<PFN_CreateVor>(GetProcAddress(dll, "CreateVor")) : nullptr;
    if (!factory) {
        fprintf(stderr, "no archive library\n");
        return 1;
    }
    const double start = WorkingSetMiB(false);
    const DWORD t0 = GetTickCount();
    CFileList list;
    {
        CArchiveManager manager(factory);
        CArchiveOpenResult result;
        const HRESULT code = ListArchiveEntries(false, manager, argv[2], argv[2], &result.info,
                                                result.entries, nullptr, true);
        if (code != 0) {
            fprintf(stderr, "listing failed: 0x%08lx\n", static_cast<unsigned long>(code));
            return 1;
        }
        list.AppendItems(result.entries);
    }
    const DWORD ms = GetTickCount() - t0;
    printf("entries %d\n", list.GetCount());
    printf("start_mib %.1f\n", start);
    printf("peak_mib %.1f\n", WorkingSetMiB(true));
    printf("ms %lu\n", static_cast<unsigned long>(ms));
    return 0;
}
