// Measurement program of the archive library "Vor32.dll" (not a test: tools/bench/vor-bench.sh
// runs it under wine64 beside bsdtar on the same archives and prints the ratios).
//
//   vor_bench DLL ARCHIVE RUNS FOLDER NAME...
//   vor_bench --serve DLL ARCHIVE FOLDER NAME...
//
// Prints the best time of RUNS runs, in ms, of
//   "list"           a new object opening the archive (every entry listed);
//   "cold NAME"      a new object opening the archive and extracting the entry into memory;
//   "open NAME"      extracting the entry with the archive already open, right after
//                    another entry was extracted (the viewer paging through an archive);
//   "all"            a new object opening the archive and extracting every entry into a
//                    new folder below FOLDER (the viewer's road for a solid archive);
//   "floor"          writing files of the same number and sizes with plain CreateFileW and
//                    WriteFile into a new folder: what the file system costs alone (under
//                    wine far more per file than natively);
//   "viewer first"   the viewer's road to its first page: the engine's archive manager (a
//                    new one, this process's temporary folder emptied first) opens the
//                    archive and extracts the first NAME into memory;
//   "viewer forwards" the same manager then every entry into memory in the archive's
//                    order (a reader paging through the book);
//   "... whole"      both with every solid archive extracted whole into files first (the
//                    manager's pass-over limit below zero: the road before pages near the
//                    reader came from the archive).
// With --serve, tools/bench/alternate.py asks for one run at a time by these names
// ("list", "cold NAME", "open NAME", "all", "floor") and gets its time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dlls/vor/IVor.h"
#include "engine/CArchiveManager.h"
#include "engine/CMemVorOutStrea.h"
#include "engine/CVorLib.h"
#include "tools/bench/BenchTiming.h"

namespace {

// Keeps the entry in memory, as the engine's stream does.
class MemoryStream : public IVorSimpleOutStream
{
public:
    int Open(const wchar_t*) override
    {
        written = 0;
        return 1;
    }
    int SetSize(INT64 size) override
    {
        if (static_cast<INT64>(block.size()) < size)
            block.resize(static_cast<size_t>(size));
        return 1;
    }
    int Write(const void* data, UINT length) override
    {
        if (written + length > block.size())
            return 0;
        memcpy(block.data() + written, data, length);
        written += length;
        return 1;
    }
    int Flush() override { return 1; }
    int Close(int) override { return 1; }

    std::vector<char> block;
    size_t written = 0;
};

PFN_CreateVor g_createVor;

IVor* OpenArchive(const wchar_t* archive)
{
    IVor* vor = g_createVor(VOR_INTERFACE_VERSION);
    if (!vor || !vor->Open(archive, L"")) {
        fwprintf(stderr, L"cannot open %ls\n", archive);
        exit(1);
    }
    return vor;
}

size_t Extract(IVor* vor, const wchar_t* name, MemoryStream& stream)
{
    int index = vor->FindFileIndex(name, nullptr, 0);
    if (index < 0 || !vor->ExtractToStream(index, &stream)) {
        fwprintf(stderr, L"cannot extract %ls: 0x%lx\n", name, vor->GetLastErrorCode());
        exit(1);
    }
    return stream.written;
}

// Times one "open NAME" run: another entry first (untimed), so that the reader does not
// stand at this one, then the entry.
double OpenRun(IVor* vor, const wchar_t* name, const wchar_t* other, MemoryStream& stream)
{
    Extract(vor, other, stream);
    const double t0 = Now();
    Extract(vor, name, stream);
    return Now() - t0;
}

// A new object opening the archive and extracting every entry into the new folder target.
bool ExtractAllInto(const wchar_t* archive, const std::wstring& target)
{
    IVor* vor = OpenArchive(archive);
    const bool ok = vor->ExtractAll(target.c_str()) != 0;
    if (!ok)
        fwprintf(stderr, L"cannot extract all: 0x%lx\n", vor->GetLastErrorCode());
    vor->Release();
    return ok;
}

// Writes files of the given sizes with plain CreateFileW and WriteFile into the new
// folder target.
bool WriteFloor(const std::wstring& target, const std::vector<INT64>& sizes)
{
    static std::vector<char> bytes(1024 * 1024, 'x');
    if (!CreateDirectoryW(target.c_str(), nullptr))
        return false;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::wstring path = target + L"\\" + std::to_wstring(i);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        for (INT64 left = sizes[i]; left > 0;) {
            DWORD n = static_cast<DWORD>(std::min<INT64>(left, bytes.size()));
            DWORD written = 0;
            WriteFile(file, bytes.data(), n, &written, nullptr);
            left -= n;
        }
        CloseHandle(file);
    }
    return true;
}

// The viewer's road through the engine's archive manager, from an empty temporary folder:
// the first page, or every page in the archive's order (everyPage). The pass-over limit
// below zero extracts a solid archive whole first.
double ViewerRun(const wchar_t* archive, const wchar_t* first, bool everyPage, bool whole)
{
    CArchiveManager::DeleteProcessTempFolder();
    CMemVorOutStrea stream;
    const double t0 = Now();
    CArchiveManager manager(g_createVor);
    if (whole)
        manager.SetPassOverLimit(-1);
    if (!manager.Open(archive, nullptr, nullptr, false))
        return -1.0;
    if (!everyPage)
        return manager.ExtractToMemory(first, nullptr, &stream) ? Now() - t0 : -1.0;
    CVorLib* lib = manager.Current();
    for (int i = 0; i < lib->GetFileItemCount(); ++i) {
        const CVorFileItem* item = lib->GetFileItem(i);
        if (!manager.ExtractToMemory(item->name, item->name8, &stream, i))
            return -1.0;
    }
    return Now() - t0;
}

int Serve(const wchar_t* archive, const std::wstring& folder, wchar_t** names, int count)
{
    MemoryStream stream;
    IVor* open = OpenArchive(archive);
    std::vector<INT64> sizes;
    for (int i = 0; i < open->GetFileItemCount(); ++i)
        sizes.push_back(open->GetFileItem(i)->size);
    int run = 0; // numbers the new folders
    std::vector<BenchCase> cases = {
        {"list", TimedWhole([&] {
             OpenArchive(archive)->Release();
             return true;
         })},
        {"all", TimedWhole([&] {
             return ExtractAllInto(archive, folder + L"\\run" + std::to_wstring(run++));
         })},
        {"floor", TimedWhole([&] {
             return WriteFloor(folder + L"\\floor" + std::to_wstring(run++), sizes);
         })},
        {"viewer first", [&] { return ViewerRun(archive, names[0], false, false); }},
        {"viewer first whole", [&] { return ViewerRun(archive, names[0], false, true); }},
        {"viewer forwards", [&] { return ViewerRun(archive, names[0], true, false); }},
        {"viewer forwards whole", [&] { return ViewerRun(archive, names[0], true, true); }},
    };
    for (int n = 0; n < count; ++n) {
        const wchar_t* name = names[n];
        const wchar_t* other = names[n == 0 ? count - 1 : 0];
        char narrow[260];
        WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
        cases.push_back({std::string("cold ") + narrow, TimedWhole([&, name] {
                             IVor* vor = OpenArchive(archive);
                             Extract(vor, name, stream);
                             vor->Release();
                             return true;
                         })});
        cases.push_back({std::string("open ") + narrow,
                         [&, name, other] { return OpenRun(open, name, other, stream); }});
    }
    const int result = ServeCases(cases);
    open->Release();
    CArchiveManager::DeleteProcessTempFolder();
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool serve = argc > 1 && wcscmp(argv[1], L"--serve") == 0;
    if (serve) {
        argv++;
        argc--;
    }
    if (argc < (serve ? 5 : 6)) {
        fwprintf(stderr, L"usage: vor_bench DLL ARCHIVE RUNS FOLDER NAME...\n"
                         L"       vor_bench --serve DLL ARCHIVE FOLDER NAME...\n");
        return 2;
    }
    HMODULE module = LoadLibraryW(argv[1]);
    g_createVor =
        module ? reinterpret_cast<PFN_CreateVor>(GetProcAddress(module, "CreateVor")) : nullptr;
    if (!g_createVor) {
        fwprintf(stderr, L"cannot load %ls\n", argv[1]);
        return 1;
    }
    const wchar_t* archive = argv[2];
    if (serve)
        return Serve(archive, argv[3], argv + 4, argc - 4);
    int runs = _wtoi(argv[3]);
    std::wstring folder = argv[4];
    const int firstName = 5;
    MemoryStream stream;

    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        double t0 = Now();
        IVor* vor = OpenArchive(archive);
        best = std::min(best, Now() - t0);
        vor->Release();
    }
    wprintf(L"list %.3f\n", best);

    for (int n = firstName; n < argc; ++n) {
        best = 1e30;
        for (int run = 0; run < runs; ++run) {
            double t0 = Now();
            IVor* vor = OpenArchive(archive);
            Extract(vor, argv[n], stream);
            best = std::min(best, Now() - t0);
            vor->Release();
        }
        wprintf(L"cold %ls %.3f\n", argv[n], best);
    }

    IVor* vor = OpenArchive(archive);
    for (int n = firstName; n < argc; ++n) {
        best = 1e30;
        for (int run = 0; run < runs; ++run) {
            best = std::min(
                best, OpenRun(vor, argv[n], argv[n == firstName ? argc - 1 : firstName], stream));
        }
        wprintf(L"open %ls %.3f\n", argv[n], best);
    }
    vor->Release();

    best = 1e30;
    for (int run = 0; run < runs; ++run) {
        double t0 = Now();
        if (!ExtractAllInto(archive, folder + L"\\run" + std::to_wstring(run)))
            return 1;
        best = std::min(best, Now() - t0);
    }
    wprintf(L"all %.3f\n", best);

    vor = OpenArchive(archive);
    std::vector<INT64> sizes;
    for (int i = 0; i < vor->GetFileItemCount(); ++i)
        sizes.push_back(vor->GetFileItem(i)->size);
    vor->Release();
    best = 1e30;
    for (int run = 0; run < runs; ++run) {
        double t0 = Now();
        if (!WriteFloor(folder + L"\\floor" + std::to_wstring(run), sizes))
            return 1;
        best = std::min(best, Now() - t0);
    }
    wprintf(L"floor %.3f\n", best);
    return 0;
}
