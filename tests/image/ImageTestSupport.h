// Helpers shared by the image library's tests: a scratch folder, little-endian byte
// builders, a scope that puts a test codec in front of the registry, and loading a byte
// block through the whole load path.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapFileType.h"
#include "image/XBitmapLoadContext.h"
#include "tests/foundation/ScratchFolder.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline void Put8(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
}
inline void Put16(Bytes& b, uint32_t v)
{
    Put8(b, v);
    Put8(b, v >> 8);
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v);
    Put16(b, v >> 16);
}
inline void PutText(Bytes& b, const char* s)
{
    while (*s)
        Put8(b, static_cast<uint8_t>(*s++));
}

// A bottom-up 24-bit bitmap file with a 40-byte header; colour(x, y) gives 0xRRGGBB.
// extra bytes are appended after the pixels (to reach a wanted file size).
inline Bytes MakeBmp24(int w, int h, const std::function<uint32_t(int, int)>& colour,
                       size_t extra = 0)
{
    const int row = (w * 3 + 3) & ~3;
    Bytes b;
    PutText(b, "BM");
    Put32(b, 54 + row * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, row * h);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            const uint32_t c = colour(x, y);
            Put8(b, c);
            Put8(b, c >> 8);
            Put8(b, c >> 16);
        }
        for (int i = w * 3; i < row; i++)
            Put8(b, 0);
    }
    b.resize(b.size() + extra, 0);
    return b;
}

// ---- the fuzz runner's seeds ----
//
// When the environment variable PN_FUZZ_SEEDS names a folder (as a Unix path under wine,
// or a Windows path), every intact image file that a test hands to the load helpers
// (LoadBytes, ScratchDir::Write, codectest::MemoryLoad) is written there once, named by
// a hash of its bytes with the extension of its name or of its detected type: the seeds
// of tools/fuzz.sh. Damaged copies (ForEachDamagedCopy) are left out. A test that loads
// a fixture some other way calls KeepSeed itself.

// Non-zero while damaged copies are being handed out.
inline int& SeedPause()
{
    static int depth = 0;
    return depth;
}

// The seed folder as a Windows path; empty when none is asked for.
inline const std::wstring& SeedFolder()
{
    static const std::wstring folder = [] {
        const char* v = getenv("PN_FUZZ_SEEDS");
        if (!v || !*v)
            return std::wstring();
        std::wstring path = v[0] == '/' ? WinePath(v) : std::wstring(v, v + strlen(v));
        for (size_t i = 1; i <= path.size(); i++)
            if (i == path.size() || path[i] == L'\\')
                CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        return path;
    }();
    return folder;
}

// The extension a seed of this type is given when its name has none.
inline const wchar_t* SeedExtension(XBitmapFileType type)
{
    switch (type) {
    case XBFT_JPEG: return L".jpg";
    case XBFT_PNG: return L".png";
    case XBFT_GIF: return L".gif";
    case XBFT_TIFF: return L".tif";
    case XBFT_BMP: return L".bmp";
    case XBFT_JXR: return L".jxr";
    case XBFT_PSD: return L".psd";
    case XBFT_JP2: return L".jp2";
    case XBFT_J2K: return L".j2k";
    case XBFT_WEBP: return L".webp";
    case XBFT_DDS: return L".dds";
    case XBFT_PCX: return L".pcx";
    case XBFT_BPG: return L".bpg";
    default: return nullptr;
    }
}

inline void KeepSeed(const uint8_t* data, size_t size, const wchar_t* name)
{
    const std::wstring& folder = SeedFolder();
    if (folder.empty() || SeedPause() || size == 0 || size > (4u << 20))
        return;
    uint8_t header[XBITMAP_SNIFF_SIZE] = {};
    memcpy(header, data, size < sizeof(header) ? size : sizeof(header));
    const XBitmapFileType type = DetectFileType(header, name);
    if (type == XBFT_UNKNOWN)
        return;
    const wchar_t* dot = name ? wcsrchr(name, L'.') : nullptr;
    const wchar_t* ext = dot && !wcschr(dot, L'\\') ? dot : SeedExtension(type);
    if (!ext)
        return;
    uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ data[i]) * 1099511628211ULL;
    std::wstring path = folder + L"\\";
    for (int shift = 60; shift >= 0; shift -= 4)
        path += L"0123456789abcdef"[(hash >> shift) & 15];
    path += ext;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return; // kept already
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);
}

inline void KeepSeed(const Bytes& bytes, const wchar_t* name)
{
    if (!bytes.empty())
        KeepSeed(bytes.data(), bytes.size(), name);
}

// Calls use(bytes) with damaged copies of base: every length from `from` up to the
// whole (cut short), then `count` copies with one to four bytes at or after `from`
// changed at random (a fixed seed, so a failure repeats).
// Keeps what is loaded during its life out of the seeds (damaged copies).
struct SeedPauseScope
{
    SeedPauseScope() { SeedPause()++; }
    ~SeedPauseScope() { SeedPause()--; }
};

template <typename F> void ForEachDamagedCopy(const Bytes& base, size_t from, int count, F use)
{
    const SeedPauseScope pause;
    for (size_t n = from; n < base.size(); n++)
        use(Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n)));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < count && base.size() > from; i++) {
        Bytes b = base;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < changes; k++)
            b[from + next() % (base.size() - from)] = static_cast<uint8_t>(next());
        use(b);
    }
}

// The tests' scratch folder (removed with what is in it), naming and writing files by
// wide names and byte vectors.
class ScratchDir : public ScratchFolder
{
public:
    std::wstring Path(const wchar_t* name) const { return *this / name; }
    std::wstring Write(const wchar_t* name, const Bytes& bytes) const
    {
        KeepSeed(bytes, name);
        return WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }
};

inline bool FileExistsAt(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline Bytes ReadWholeFile(const std::wstring& path)
{
    Bytes bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty())
        ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

// Puts an entry in front of the registry for the scope's lifetime, so that it serves
// its type first; the registry is restored afterwards.
class FrontCodec
{
public:
    explicit FrontCodec(const XBitmapCodecEntry& entry)
    {
        XBitmapCodecRegistry& r = XBitmapCodecRegistry::Instance();
        m_saved.Copy(r.entries);
        r.entries.InsertAt(0, entry);
    }
    ~FrontCodec()
    {
        XBitmapCodecRegistry& r = XBitmapCodecRegistry::Instance();
        r.entries.RemoveAll();
        r.entries.Copy(m_saved);
    }

private:
    CAtlArray<XBitmapCodecEntry> m_saved;
};

// A copy of the bytes that ends right before a page that may not be touched, so that a
// read past the end faults at once instead of passing unseen.
class GuardedBlock
{
public:
    explicit GuardedBlock(const Bytes& bytes) : m_size(bytes.size())
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        const size_t page = si.dwPageSize;
        const size_t used = (m_size + page - 1) / page * page;
        m_base = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, used + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!m_base)
            throw std::bad_alloc();
        DWORD old = 0;
        VirtualProtect(m_base + used, page, PAGE_NOACCESS, &old);
        m_data = m_base + used - m_size;
        if (m_size)
            memcpy(m_data, bytes.data(), m_size);
    }
    ~GuardedBlock() { VirtualFree(m_base, 0, MEM_RELEASE); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    const uint8_t* data() const { return m_data; }
    int size() const { return static_cast<int>(m_size); }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size;
};

// Loads the bytes as a file of that name would load (the name helps detection). The
// bytes lie in a GuardedBlock, so a decoder that reads past them faults.
inline int LoadBytes(XBitmap& bmp, const Bytes& bytes, const wchar_t* name = nullptr,
                     int wantBpp = 0)
{
    KeepSeed(bytes, name);
    const GuardedBlock block(bytes);
    XBitmapLoadContext ctx;
    ctx.path = name;
    ctx.wantBpp = wantBpp;
    return bmp.LoadFromMemory(&ctx, block.data(), block.size());
}

// Loads a damaged file: it may fail, but never crash or read past its bytes; a load
// that reports success has pixels of the size it states, and a failed one says why.
inline void LoadDamaged(const Bytes& bytes, const wchar_t* name = nullptr)
{
    XBitmap bmp;
    if (LoadBytes(bmp, bytes, name)) {
        EXPECT_NE(nullptr, bmp.bits);
        EXPECT_GT(bmp.width, 0);
        EXPECT_GT(bmp.height, 0);
    } else {
        EXPECT_NE(0, bmp.error) << "a failed load without an error code";
    }
}

// B, G, R, A of a 32-bit pixel (or B, G, R, 0 of a 24-bit one) as 0xAARRGGBB.
inline uint32_t Pixel(const XBitmap& bmp, int x, int y)
{
    const uint8_t* p =
        bmp.bits + static_cast<size_t>(y) * bmp.stride + static_cast<size_t>(x) * bmp.bytesPerPixel;
    const uint32_t a = bmp.bytesPerPixel == 4 ? p[3] : 0;
    return a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The address of pixel (x, y).
inline const uint8_t* PixelAt(const XBitmap& bmp, int x, int y)
{
    return bmp.bits + static_cast<size_t>(y) * bmp.stride +
           static_cast<size_t>(x) * bmp.bytesPerPixel;
}
inline uint8_t* PixelAt(XBitmap& bmp, int x, int y)
{
    return bmp.bits + static_cast<size_t>(y) * bmp.stride +
           static_cast<size_t>(x) * bmp.bytesPerPixel;
}

// The most memory the process has used so far (its peak working set).
inline uint64_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// Creates a w x h bitmap of bpp bits whose pixel bytes come from a seeded generator.
inline void CreateRandom(XBitmap& bmp, int w, int h, int bpp, uint32_t seed)
{
    ASSERT_EQ(1, bmp.Create(w, h, bpp));
    std::mt19937 rng(seed);
    for (int y = 0; y < h; y++)
        for (int i = 0; i < w * bmp.bytesPerPixel; i++)
            PixelAt(bmp, 0, y)[i] = static_cast<uint8_t>(rng());
}

// The same size, depth and pixel bytes (row padding left out).
inline bool SamePixels(const XBitmap& a, const XBitmap& b)
{
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel)
        return false;
    for (int y = 0; y < a.height; y++)
        if (memcmp(PixelAt(a, 0, y), PixelAt(b, 0, y),
                   static_cast<size_t>(a.width) * a.bytesPerPixel) != 0)
            return false;
    return true;
}

} // namespace imagetest
