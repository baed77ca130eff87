// The entry point of every test program: GoogleTest with two guards for runs nobody watches.
// - A crash (an exception no code handles, on any thread) writes one line to stderr naming
//   the exception, where it happened (module+offset) and the running test, and ends the
//   process at once with exit code 3: no debugger is started and no dialog waits for a click.
// - Every block this program frees or moves is checked first, and after every test each heap
//   of the process is validated, so a write past a block or into a freed block ends the
//   program (report as for a crash) or fails the test that made it. How much a check can
//   see depends on the heap's own checking: tools/wine-run.sh switches on wine's tail and
//   free checking for the test runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {

const UINT kCrashExitCode = 3;

// A line built in place: the crash report must not touch a heap, whose lock the crashed
// thread may hold and whose blocks may be damaged.
struct ReportLine
{
    char text[1024];
    size_t length = 0;

    void Add(const char* s)
    {
        while (*s && length + 1 < sizeof(text))
            text[length++] = *s++;
    }
    void AddWide(const wchar_t* s)
    {
        for (; *s && length + 1 < sizeof(text); ++s)
            text[length++] = *s < 0x80 ? static_cast<char>(*s) : '?';
    }
    void AddHex(ULONG_PTR value)
    {
        char digits[2 + 2 * sizeof(value) + 1];
        char* p = digits + sizeof(digits) - 1;
        *p = 0;
        do {
            *--p = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        *--p = 'x';
        *--p = '0';
        Add(p);
    }
    // Adds the test's name as "suite.name".
    void AddTest(const testing::TestInfo& test)
    {
        Add(test.test_suite_name());
        Add(".");
        Add(test.name());
    }
    // Writes the line to stderr at once (unbuffered, no heap).
    void Write() const
    {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written,
                  nullptr);
    }
};

// Completes the report with the running test, writes it to stderr and ends the process.
void EndWithReport(ReportLine& line)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test) {
        line.Add(", in test ");
        line.AddTest(*test);
    }
    line.Add("\n");
    line.Write();
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    static LONG s_reporting = 0;
    if (InterlockedExchange(&s_reporting, 1) != 0) {
        Sleep(INFINITE); // another thread reports and ends the process
    }
    const EXCEPTION_RECORD* rec = info->ExceptionRecord;
    ReportLine line;
    line.Add("\nCRASH: exception ");
    line.AddHex(rec->ExceptionCode);
    if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2) {
        line.Add(rec->ExceptionInformation[0] == 1   ? " (write to "
                 : rec->ExceptionInformation[0] == 8 ? " (execute at "
                                                     : " (read from ");
        line.AddHex(rec->ExceptionInformation[1]);
        line.Add(")");
    }
    line.Add(" at ");
    const ULONG_PTR address = reinterpret_cast<ULONG_PTR>(rec->ExceptionAddress);
    HMODULE module = nullptr;
    wchar_t modulePath[MAX_PATH];
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<const wchar_t*>(address), &module) &&
        GetModuleFileNameW(module, modulePath, MAX_PATH)) {
        const wchar_t* name = modulePath;
        for (const wchar_t* p = modulePath; *p; ++p)
            if (*p == L'\\' || *p == L'/')
                name = p + 1;
        line.AddWide(name);
        line.Add("+");
        line.AddHex(address - reinterpret_cast<ULONG_PTR>(module));
    } else {
        line.AddHex(address);
    }
    line.Add(", thread ");
    line.AddHex(GetCurrentThreadId());
    EndWithReport(line);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The C run-time's free and realloc as this program imports them, and the heap behind them.
void(__cdecl* g_crtFree)(void*) = nullptr;
void*(__cdecl* g_crtRealloc)(void*, size_t) = nullptr;
HANDLE g_crtHeap = nullptr;

// Ends the process with a report when the block about to be freed or moved fails its check
// (with wine's tail checking: a write past its end). Wine checks a block's tail only when
// asked, and its free fills the block, tail included, so an overflow of a block freed
// within the test would otherwise leave no trace.
void CheckBlock(void* p)
{
    if (!p || HeapValidate(g_crtHeap, 0, p))
        return;
    ReportLine line;
    line.Add("\nHEAP: block ");
    line.AddHex(reinterpret_cast<ULONG_PTR>(p));
    line.Add(" was written past its end or is no heap block");
    EndWithReport(line);
}

void __cdecl CheckedFree(void* p)
{
    CheckBlock(p);
    g_crtFree(p);
}

void* __cdecl CheckedRealloc(void* p, size_t size)
{
    CheckBlock(p);
    return g_crtRealloc(p, size);
}

// Points this program's imports of msvcrt's free and realloc at the checked forms. Every
// library linked into the program (libstdc++'s operator delete, the codecs' libraries)
// frees through these imports; system libraries keep their own.
void CheckFreedBlocks()
{
    HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
    if (!crt)
        return;
    typedef intptr_t(__cdecl * GetHeapHandleFn)();
    GetHeapHandleFn getHeap =
        reinterpret_cast<GetHeapHandleFn>(GetProcAddress(crt, "_get_heap_handle"));
    if (!getHeap)
        return;
    g_crtHeap = reinterpret_cast<HANDLE>(getHeap());
    g_crtFree = reinterpret_cast<void(__cdecl*)(void*)>(GetProcAddress(crt, "free"));
    g_crtRealloc = reinterpret_cast<void*(__cdecl*)(void*, size_t)>(GetProcAddress(crt, "realloc"));
    if (!g_crtHeap || !g_crtFree || !g_crtRealloc)
        return;
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return;
    for (const IMAGE_IMPORT_DESCRIPTOR* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "msvcrt.dll") != 0)
            continue;
        IMAGE_THUNK_DATA* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; thunk->u1.Function; ++thunk) {
            void* target = nullptr;
            if (thunk->u1.Function == reinterpret_cast<ULONG_PTR>(g_crtFree))
                target = reinterpret_cast<void*>(&CheckedFree);
            else if (thunk->u1.Function == reinterpret_cast<ULONG_PTR>(g_crtRealloc))
                target = reinterpret_cast<void*>(&CheckedRealloc);
            if (!target)
                continue;
            DWORD old = 0;
            if (VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), PAGE_READWRITE,
                               &old)) {
                thunk->u1.Function = reinterpret_cast<ULONG_PTR>(target);
                VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), old, &old);
            }
        }
    }
}

// Fails the test that just ended when a heap of the process no longer validates.
class HeapCheck : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override
    {
        HANDLE heaps[256];
        const DWORD count = GetProcessHeaps(256, heaps);
        for (DWORD i = 0; i < count && i < 256; ++i) {
            if (!HeapValidate(heaps[i], 0, nullptr)) {
                ADD_FAILURE() << "heap " << heaps[i]
                              << " is damaged (a write past a block or into a freed one)";
            }
        }
    }
};

// Names a test that runs for minutes (once per test), so that a program ended at its
// time-out says where it hung. Changes nothing else.
DWORD WINAPI WatchForLongTests(void*)
{
    const testing::TestInfo* reported = nullptr;
    const testing::TestInfo* seen = nullptr;
    ULONGLONG since = GetTickCount64();
    for (;;) {
        Sleep(1000);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        if (test != seen) {
            seen = test;
            since = GetTickCount64();
        } else if (test && test != reported && GetTickCount64() - since > 120000) {
            reported = test;
            ReportLine line;
            line.Add("\nSLOW: running for 2 minutes");
            line.Add(", test ");
            line.AddTest(*test);
            line.Add("\n");
            line.Write();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // No dialog for a crash or a missing disk, no debugger: the filter above reports instead.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    // Unbuffered, so what the tests printed before a crash is in the log.
    setvbuf(stdout, nullptr, _IONBF, 0);
    CheckFreedBlocks();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new HeapCheck);
    CloseHandle(CreateThread(nullptr, 0, WatchForLongTests, nullptr, 0, nullptr));
    return RUN_ALL_TESTS();
}
