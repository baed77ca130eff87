// The decoders' fuzz runner (not a test by itself: tools/fuzz.sh runs it and keeps the
// reproducers). Many files go through one process, since every start under wine costs
// time:
//
//   image_fuzz --seeds DIR --work DIR --repro DIR [--seed N] [--first I] [--count N]
//              [--time-ms T] [--memory-mb M] [--budget-mb B[,B...]]
//   image_fuzz --replay FILE [--budget-mb B[,B...]]   loads one file (a reproducer) under
//                                                     each budget and says what each
//                                                     load gave
//
// File i of a run is seed file (h % seeds) of DIR with 1 to 3 mutations, h a hash of the
// run's seed and i, so that any file of a run can be made again from its number. Each
// file is written to WORK\current.<ext> (its extension is the seed's: it helps type
// detection) with WORK\current.txt naming it, then loaded through XBitmap::LoadFromFile
// (every other file with the embedded preview of a raw or DNG file asked for, and
// decoded in place of the image, and with the orientation applied by the decoders that
// can) and XAnimBitmap::Load, both with a frame budget of B MiB; with several budgets
// file i takes budget i % count. A budget of 0 sets none: the loads keep to the
// library's default budget (an eighth of the memory), as a caller without one does.
//
// Findings. A load that fails without an error code, or that reports success without
// pixels, is copied to the reproducer folder and the run goes on. A file that takes
// longer than T ms or lifts the process above M MiB, and a crash, end the process: a
// watchdog thread (or the crash filter) writes the reason into WORK\current.reason and
// terminates with exit code 3 (time), 4 (memory) or 5 (crash); the driver keeps
// WORK\current.* as the reproducer and goes on with file i + 1.
//
// Prints "FINDING <kind> <i> <seed file> <reproducer>" for each finding, a progress line
// every 1000 files and "image_fuzz: <n> files, <k> findings" at the end; exit code 0,
// or 1 when there were findings.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapFileStream.h"
#include "image/XBitmapLoadContext.h"
#include "image/XExifReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- what the watchdog and the crash filter need; written by the main thread ----

std::wstring g_work;                   // WORK folder
std::atomic<int64_t> g_fileStart{0};   // tick of the current file's start; 0 between files
DWORD g_timeLimitMs = 10000;
uint64_t g_memoryLimit = 1024ull << 20;

uint64_t Now()
{
    return GetTickCount64();
}

// Writes the reason beside the current file and ends the process at once (no
// destructor of a decoder in an unknown state runs).
[[noreturn]] void Abort(const char* reason, UINT code)
{
    const std::wstring path = g_work + L"\\current.reason";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        WriteFile(h, reason, static_cast<DWORD>(strlen(reason)), &n, nullptr);
        CloseHandle(h);
    }
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), code);
    for (;;)
        Sleep(1000);
}

uint64_t ProcessMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return std::max<uint64_t>(counters.WorkingSetSize, counters.PagefileUsage);
}

DWORD WINAPI Watchdog(void*)
{
    for (;;) {
        Sleep(10);
        const int64_t start = g_fileStart.load();
        if (!start)
            continue;
        if (Now() - static_cast<uint64_t>(start) > g_timeLimitMs)
            Abort("time", 3);
        if (ProcessMemory() > g_memoryLimit)
            Abort("memory", 4);
    }
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info)
{
    char reason[64];
    snprintf(reason, sizeof(reason), "crash 0x%08lX",
             info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0ul);
    Abort(reason, 5);
}

void Terminated()
{
    Abort("crash uncaught exception", 5);
}

// ---- files ----

bool ReadFileBytes(const std::wstring& path, Bytes* out)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(h, nullptr);
    out->resize(size);
    DWORD got = 0;
    const bool ok = size == 0 || (ReadFile(h, out->data(), size, &got, nullptr) && got == size);
    CloseHandle(h);
    return ok;
}

bool WriteFileBytes(const std::wstring& path, const void* data, size_t size)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const bool ok = size == 0 || (WriteFile(h, data, static_cast<DWORD>(size), &n, nullptr) &&
                                  n == static_cast<DWORD>(size));
    CloseHandle(h);
    return ok;
}

std::vector<std::wstring> ListSeeds(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::sort(names.begin(), names.end()); // the same order on every machine
    return names;
}

std::wstring ExtensionOf(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// ---- mutations ----

// splitmix64: the generator of one file, seeded from the run's seed and the file number.
struct Random
{
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
};

uint32_t Get32BE(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool IsPng(const Bytes& b)
{
    return b.size() >= 8 && memcmp(b.data(), "\x89PNG\r\n\x1A\n", 8) == 0;
}

bool IsJpeg(const Bytes& b)
{
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8;
}

// The [start, end) spans of a PNG's chunks (length, type, data, CRC) or of a JPEG's
// marker segments up to its first scan; empty for other files.
std::vector<std::pair<size_t, size_t>> Structure(const Bytes& b)
{
    std::vector<std::pair<size_t, size_t>> spans;
    if (IsPng(b)) {
        for (size_t at = 8; at + 12 <= b.size();) {
            const uint64_t end = at + 12 + uint64_t(Get32BE(&b[at]));
            if (end > b.size())
                break;
            spans.push_back({at, static_cast<size_t>(end)});
            at = static_cast<size_t>(end);
        }
    } else if (IsJpeg(b)) {
        for (size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF;) {
            const size_t end = at + 2 + (size_t(b[at + 2]) << 8 | b[at + 3]);
            if (end > b.size())
                break;
            spans.push_back({at, end});
            if (b[at + 1] == 0xDA)
                break; // the scan's data follow
            at = end;
        }
    }
    return spans;
}

// Writes a field of 2 or 4 bytes at p: 0 or a huge value, in either byte order.
void PutField(Bytes& b, size_t p, Random& r)
{
    static const uint32_t values[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0x7FFF,
                                      0x10000, 1};
    const uint32_t v = values[r.Below(8)];
    const int width = r.Below(2) ? 4 : 2;
    const bool bigEndian = r.Below(2) != 0;
    for (int i = 0; i < width && p + i < b.size(); i++) {
        const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        b[p + i] = static_cast<uint8_t>(v >> shift);
    }
}

// Recomputes every PNG chunk's CRC, so that mutated chunks reach the decoders.
void FixPngCrcs(Bytes& b)
{
    static uint32_t table[256];
    if (!table[1]) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    for (const auto& span : Structure(b)) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = span.first + 4; i < span.second - 4; i++)
            crc = table[(crc ^ b[i]) & 0xFF] ^ (crc >> 8);
        crc ^= 0xFFFFFFFFu;
        for (int i = 0; i < 4; i++)
            b[span.second - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
}

std::string Mutate(Bytes& b, Random& r)
{
    std::string what;
    const int count = 1 + static_cast<int>(r.Below(3));
    for (int m = 0; m < count && !b.empty(); m++) {
        switch (r.Below(6)) {
        case 0: { // bit flips
            const int flips = 1 + static_cast<int>(r.Below(8));
            for (int i = 0; i < flips; i++)
                b[r.Below(b.size())] ^= static_cast<uint8_t>(1u << r.Below(8));
            what += "flip ";
            break;
        }
        case 1: { // bytes set to edge values
            static const uint8_t values[] = {0, 0xFF, 0x7F, 0x80, 1};
            const int n = 1 + static_cast<int>(r.Below(4));
            for (int i = 0; i < n; i++)
                b[r.Below(b.size())] = r.Below(2) ? values[r.Below(5)] : uint8_t(r.Next());
            what += "bytes ";
            break;
        }
        case 2: // truncation
            b.resize(1 + r.Below(b.size()));
            what += "cut ";
            break;
        case 3: { // a duplicated chunk or segment (or a span of bytes)
            const auto spans = Structure(b);
            size_t from, to;
            if (!spans.empty()) {
                const auto& s = spans[r.Below(spans.size())];
                from = s.first;
                to = s.second;
            } else {
                from = r.Below(b.size());
                to = from + 1 + r.Below(std::min<size_t>(512, b.size() - from));
            }
            const Bytes copy(b.begin() + static_cast<std::ptrdiff_t>(from),
                             b.begin() + static_cast<std::ptrdiff_t>(to));
            const int times = r.Below(4) ? 1 : 1 + static_cast<int>(r.Below(64));
            for (int i = 0; i < times; i++)
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), copy.begin(), copy.end());
            what += "duplicate ";
            break;
        }
        case 4: { // a header field set to 0 or a huge value
            const auto spans = Structure(b);
            size_t p;
            if (!spans.empty() && r.Below(2)) {
                const auto& s = spans[r.Below(std::min<size_t>(spans.size(), 4))];
                p = s.first + r.Below(s.second - s.first);
            } else {
                p = r.Below(std::min<size_t>(b.size(), 64));
            }
            PutField(b, p, r);
            what += "field ";
            break;
        }
        default: { // a field anywhere
            PutField(b, r.Below(b.size()), r);
            what += "field-anywhere ";
            break;
        }
        }
    }
    if (IsPng(b) && r.Below(2)) {
        FixPngCrcs(b);
        what += "crc";
    }
    return what;
}

// ---- loading ----

struct Options
{
    std::wstring seeds, work, repro;
    std::wstring replay; // one file to load, saying what each load gave
    uint64_t seed = 1;
    uint64_t first = 0;
    uint64_t count = 1000;
    // The frame budgets the files are loaded under, one after the other by file number;
    // 0 leaves the context's budget unset, so the library's default applies.
    std::vector<int64_t> budgets = {256ll << 20};
};

// "256,0" as budgets in bytes; false for an empty or malformed list.
bool ParseBudgets(const wchar_t* text, std::vector<int64_t>* budgets)
{
    budgets->clear();
    for (const wchar_t* p = text; *p;) {
        wchar_t* end = nullptr;
        const uint64_t mb = _wcstoui64(p, &end, 10);
        if (end == p || mb > (1ull << 40))
            return false;
        budgets->push_back(static_cast<int64_t>(mb << 20));
        if (*end != L',' && *end != 0)
            return false;
        p = *end ? end + 1 : end;
    }
    return !budgets->empty();
}

// What each load of a replayed file gave.
bool g_verbose = false;

// Both load paths over the file; the name of a finding, or null.
const char* LoadBoth(const std::wstring& path, int64_t budget, uint64_t index)
{
    {
        XBitmap bmp;
        XBitmapLoadContext ctx;
        ctx.frameBudget = budget;
        ctx.readIcc = 1;
        ctx.applyIcc = 1;
        ctx.keepTrailer = 1;
        ctx.correctAspect = 1;
        ctx.wantBpp = index % 3 == 0 ? 0 : index % 3 == 1 ? 24 : 32;
        ctx.wantPreview = static_cast<int>(index % 2);
        ctx.useEmbeddedPreview = static_cast<int>(index % 2);
        ctx.applyOrientation = static_cast<int>(index % 2);
        ctx.exifReader = new XExifReader();
        const int ok = bmp.LoadFromFile(&ctx, path.c_str());
        if (g_verbose)
            printf("XBitmap::LoadFromFile: result %d, error %d, %d x %d, %d bits\n", ok, bmp.error,
                   bmp.width, bmp.height, bmp.bitsPerPixel);
        if (ok && (!bmp.bits || bmp.width <= 0 || bmp.height <= 0))
            return "success-without-pixels";
        if (!ok && bmp.error == 0)
            return "failure-without-code";
        if (ok)
            ApplyExifOrientation(ctx.exifReader, &bmp);
        ctx.Free();
    }
    XBitmapFileStream stream;
    stream.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    stream.ownsHandle = true;
    XBitmapLoadContext ctx;
    ctx.path = path.c_str();
    ctx.stream = &stream;
    ctx.frameBudget = budget;
    ctx.readIcc = 1;
    ctx.applyIcc = 1;
    XAnimBitmap anim;
    const int ok = anim.Load(&ctx);
    ctx.Free();
    if (g_verbose)
        printf("XAnimBitmap::Load: result %d, error %d, %u frames\n", ok, anim.error,
               static_cast<unsigned>(anim.GetFrameCount()));
    if (ok && anim.GetFrameCount() == 0)
        return "success-without-frames";
    if (!ok && anim.GetFrameCount() == 0 && anim.error == 0)
        return "failure-without-code";
    return nullptr;
}

bool ParseArgs(int argc, wchar_t** argv, Options* o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring key = argv[i];
        const wchar_t* v = argv[i + 1];
        if (key == L"--replay")
            o->replay = v;
        else if (key == L"--seeds")
            o->seeds = v;
        else if (key == L"--work")
            o->work = v;
        else if (key == L"--repro")
            o->repro = v;
        else if (key == L"--seed")
            o->seed = _wcstoui64(v, nullptr, 10);
        else if (key == L"--first")
            o->first = _wcstoui64(v, nullptr, 10);
        else if (key == L"--count")
            o->count = _wcstoui64(v, nullptr, 10);
        else if (key == L"--time-ms")
            g_timeLimitMs = static_cast<DWORD>(_wcstoui64(v, nullptr, 10));
        else if (key == L"--memory-mb")
            g_memoryLimit = _wcstoui64(v, nullptr, 10) << 20;
        else if (key == L"--budget-mb") {
            if (!ParseBudgets(v, &o->budgets))
                return false;
        }
        else
            return false;
    }
    return !o->replay.empty() || (!o->seeds.empty() && !o->work.empty() && !o->repro.empty());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        fprintf(stderr, "usage: image_fuzz --seeds DIR --work DIR --repro DIR [--seed N] "
                        "[--first I] [--count N] [--time-ms T] [--memory-mb M] "
                        "[--budget-mb B[,B...]] (0: the library's default)\n");
        return 2;
    }
    if (!o.replay.empty()) {
        g_verbose = true;
        const char* finding = nullptr;
        for (const int64_t budget : o.budgets) {
            printf("budget %lld MiB%s:\n", static_cast<long long>(budget >> 20),
                   budget ? "" : " (the library's default)");
            const char* found = LoadBoth(o.replay, budget, 0);
            printf("%s\n", found ? found : "no finding");
            finding = finding ? finding : found;
        }
        return finding ? 1 : 0;
    }
    g_work = o.work;
    CreateDirectoryW(o.work.c_str(), nullptr);
    CreateDirectoryW(o.repro.c_str(), nullptr);
    const std::vector<std::wstring> seeds = ListSeeds(o.seeds);
    if (seeds.empty()) {
        fprintf(stderr, "image_fuzz: no seed files in the seed folder\n");
        return 2;
    }
    // The libraries' warnings about the damaged data would drown the findings. Fully
    // buffered: a damaged JPEG XR directory makes its library print a line per unknown
    // tag (thousands for one file), and under wine every unbuffered line is a write call
    // that can cost a loaded machine the watchdog's whole time.
    freopen("NUL", "w", stderr);
    setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    // Failures end the process through Abort; no error box may wait for a user.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(CrashFilter);
    std::set_terminate(Terminated);
    CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));

    uint64_t findings = 0, done = 0;
    Bytes bytes;
    std::wstring previous;
    for (uint64_t i = o.first; i < o.first + o.count; i++) {
        Random r{o.seed * 0x100000001B3ULL ^ (i * 0x9E3779B97F4A7C15ULL)};
        const std::wstring& name = seeds[r.Below(seeds.size())];
        if (!ReadFileBytes(o.seeds + L"\\" + name, &bytes) || bytes.empty())
            continue;
        const std::string what = Mutate(bytes, r);
        const std::wstring ext = ExtensionOf(name);
        const std::wstring current = o.work + L"\\current" + ext;
        // One current file at a time: the driver keeps the one named in current.txt.
        if (current != previous)
            DeleteFileW(previous.c_str());
        previous = current;
        const std::string note = std::to_string(i) + " " + Narrow(name) + " " + what + "\n";
        if (!WriteFileBytes(current, bytes.data(), bytes.size()) ||
            !WriteFileBytes(o.work + L"\\current.txt", note.data(), note.size())) {
            fprintf(stderr, "image_fuzz: cannot write the work folder\n");
            return 2;
        }

        g_fileStart.store(static_cast<int64_t>(Now()));
        const char* finding = LoadBoth(current, o.budgets[i % o.budgets.size()], i);
        g_fileStart.store(0);
        done++;
        if (finding) {
            findings++;
            const std::wstring kept = o.repro + L"\\" +
                                      std::wstring(finding, finding + strlen(finding)) + L"-" +
                                      std::to_wstring(i) + ext;
            CopyFileW(current.c_str(), kept.c_str(), FALSE);
            printf("FINDING %s %llu %s %s\n", finding, static_cast<unsigned long long>(i),
                   Narrow(name).c_str(), Narrow(kept).c_str());
        }
        if (done % 1000 == 0) {
            printf("image_fuzz: %llu files\n", static_cast<unsigned long long>(done));
            fflush(stdout);
        }
    }
    printf("image_fuzz: %llu files, %llu findings\n", static_cast<unsigned long long>(done),
           static_cast<unsigned long long>(findings));
    return findings ? 1 : 0;
}
