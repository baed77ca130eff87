// Test support for the image cache: a running cache that is stopped at the end, the cache's
// settings set for a test and restored afterwards, and a test codec registered for the
// "HCS0" type (which no built-in codec serves) whose files name their size, colour and how
// long the decode takes, and whose decode can be held at a gate.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/CImageMan.h"
#include "engine/CSettings.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "tests/image/ImageTestSupport.h"

namespace cachetest {

using imagetest::Bytes;
using imagetest::Pixel;

// The settings the cache reads, set to plain values for a test (caching on, a roomy limit,
// no monitor profile, whose pixels depend on the machine) and restored afterwards.
class CacheSettingsScope
{
public:
    CacheSettingsScope()
        : m_cache(g_settings.bCacheImage), m_limit(g_settings.nCacheMemorySizeMB),
          m_exif(g_settings.bExifRotation), m_icc(g_settings.bApplyICC),
          m_monitor(g_settings.bApplyMonitorICC), m_raw(g_settings.bReadThumbnailWhenLoadRaw)
    {
        g_settings.bCacheImage = 1;
        g_settings.nCacheMemorySizeMB = 300;
        g_settings.bExifRotation = 1;
        g_settings.bApplyICC = 1;
        g_settings.bApplyMonitorICC = 0;
        g_settings.bReadThumbnailWhenLoadRaw = 0;
    }
    ~CacheSettingsScope()
    {
        g_settings.bCacheImage = m_cache;
        g_settings.nCacheMemorySizeMB = m_limit;
        g_settings.bExifRotation = m_exif;
        g_settings.bApplyICC = m_icc;
        g_settings.bApplyMonitorICC = m_monitor;
        g_settings.bReadThumbnailWhenLoadRaw = m_raw;
    }
    CacheSettingsScope(const CacheSettingsScope&) = delete;
    CacheSettingsScope& operator=(const CacheSettingsScope&) = delete;

private:
    int m_cache, m_limit, m_exif, m_icc, m_monitor, m_raw;
};

inline void RegisterTestCodec();

// A cache whose thread runs while the object lives, under the scope's settings.
class RunningCache
{
public:
    explicit RunningCache(bool preview = false)
    {
        RegisterTestCodec();
        EXPECT_TRUE(cache.Start(0));
        cache.isPreview = preview ? 1 : 0;
    }
    ~RunningCache() { cache.Stop(); }
    RunningCache(const RunningCache&) = delete;
    RunningCache& operator=(const RunningCache&) = delete;

    CImageMan* operator->() { return &cache; }

    CacheSettingsScope settings; // built before the cache, restored after it
    CImageMan cache;
};

// ---- the test codec ----

// The gate the test decoder waits at while it is closed, and the signal that a decode has
// reached it. Open unless a GateScope holds it closed.
struct DecodeGate
{
    HANDLE open = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE reached = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

inline DecodeGate& Gate()
{
    static DecodeGate gate;
    return gate;
}

// Closes the gate; opens it again when the scope ends, so that no decode is left waiting.
class GateScope
{
public:
    GateScope()
    {
        ResetEvent(Gate().reached);
        ResetEvent(Gate().open);
    }
    ~GateScope() { Open(); }
    void Open() { SetEvent(Gate().open); }
    // Waits until a decode stands at the gate.
    bool WaitReached() { return WaitForSingleObject(Gate().reached, 20000) == WAIT_OBJECT_0; }
};

// The slowness of a test file: slowFullOnly makes the delay and the gate apply only to
// decodes outside the preview cache (those that do not take an EXIF thumbnail), so that a
// page's preview comes at once while its full decode is slow.
enum TestImageSlowness
{
    kNotGated = 0,
    kGated = 1,
    kSlowFullOnly = 2,
};

// A test file: "HCS0", width, height, B, G, R, A of its one colour, the milliseconds its
// decode takes and whether it waits at the gate (TestImageSlowness; little-endian 32-bit
// numbers), padded to the length type detection reads.
inline Bytes MakeTestImage(int width, int height, uint32_t argb, int delayMs = 0,
                           int gated = kNotGated, const char* magic = "HCS0")
{
    Bytes b;
    imagetest::PutText(b, magic);
    b.resize(4);
    imagetest::Put32(b, width);
    imagetest::Put32(b, height);
    imagetest::Put32(b, argb);
    imagetest::Put32(b, delayMs);
    imagetest::Put32(b, static_cast<uint32_t>(gated));
    b.resize(std::max<size_t>(b.size(), 32), 0);
    return b;
}

class TestDecoder : public XBitmapDecoder
{
public:
    int ReadHeader(XBitmapLoadContext* ctx) override
    {
        uint8_t h[24];
        if (!ctx->stream || ctx->stream->Seek(0, XBITMAP_SEEK_BEGIN) != 0 ||
            !ctx->stream->Read(h, sizeof(h))) {
            m_error = XBITMAP_ERR_BAD_HEADER;
            return 0;
        }
        memcpy(m_fields, h + 4, sizeof(m_fields));
        ctx->width = m_fields[0];
        ctx->height = m_fields[1];
        ctx->nativeBpp = 32;
        ctx->anyDepth = 1;
        ctx->pixelFormat = XBPF_RGBA32;
        return 1;
    }
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int, int bytesPerPixel) override
    {
        const bool slow = m_fields[4] != kSlowFullOnly || !ctx->useExifThumbnail;
        if (m_fields[4] == kGated || (m_fields[4] == kSlowFullOnly && slow)) {
            SetEvent(Gate().reached);
            WaitForSingleObject(Gate().open, 30000);
        }
        if (m_fields[3] > 0 && slow)
            Sleep(m_fields[3]);
        const uint32_t c = m_fields[2];
        for (int y = 0; y < ctx->height; y++) {
            uint8_t* p = bits + static_cast<size_t>(y) * stride;
            for (int x = 0; x < ctx->width; x++, p += bytesPerPixel) {
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c >> 16);
                if (bytesPerPixel == 4)
                    p[3] = static_cast<uint8_t>(c >> 24);
            }
        }
        return 1;
    }
    void Close() override {}
    int GetError() override { return m_error; }

private:
    uint32_t m_fields[5] = {}; // width, height, colour, delay, gated
    int m_error = 0;
};

inline XBitmapDecoder* CreateTestDecoder()
{
    return new TestDecoder();
}

// Registers the test decoder for "HCS0" files once per process, through the registry's
// public interface; called before any cache thread loads.
inline void RegisterTestCodec()
{
    static const bool once = [] {
        const XBitmapCodecEntry entry = {CreateTestDecoder, nullptr, XBFT_HCS0};
        RegisterCodec(&entry);
        return true;
    }();
    (void)once;
}

// Loads a byte block into the cache as page `path` with the cache's current options.
inline CImageRef LoadBytes(CImageMan& cache, const std::wstring& path, const Bytes& bytes,
                           DWORD timeoutMs = INFINITE, int* busy = nullptr,
                           bool skipLookup = false)
{
    const CStringW key = MakeCacheKey(cache, path.c_str(), L"");
    return cache.LoadFromMemory(path.c_str(), key, bytes.data(), static_cast<int>(bytes.size()),
                                timeoutMs, busy, skipLookup);
}

// The image of a page as a lookup with the cache's current options finds it.
inline CImageRef Find(CImageMan& cache, const std::wstring& path)
{
    return cache.FindBucket(path.c_str(), MakeCacheKey(cache, path.c_str(), L""), nullptr);
}

// Waits until the cache thread has nothing to do (a load that timed out has ended).
inline bool WaitIdle(CImageMan& cache)
{
    for (int i = 0; i < 20000 && !cache.IsReady(); i++)
        Sleep(1);
    return cache.IsReady();
}

// Every pixel of every frame equals argb.
inline bool IsSolid(const XAnimBitmap& image, uint32_t argb)
{
    for (size_t f = 0; f < image.GetFrameCount(); f++) {
        const XBitmap& b = *image.frames[f].bitmap;
        for (int y = 0; y < b.height; y++)
            for (int x = 0; x < b.width; x++)
                if (Pixel(b, x, y) != argb)
                    return false;
    }
    return image.GetFrameCount() > 0;
}

} // namespace cachetest
