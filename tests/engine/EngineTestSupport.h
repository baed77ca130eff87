// Test support for the engine thread: an engine that runs while the object lives, driven as
// the main window drives it, from a thread with a window: commands sent through the
// channel, the show command waiting 1000 ms and then polling while only WM_PAINT messages
// are let through; the view options and the pages changed under the view-state lock first.
// The window notes any message another thread sends to it (the engine may only post).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/CSettings.h"
#include "engine/CWorkerThread.h"
#include "tests/engine/ImageCacheTestSupport.h"
#include "tests/foundation/TarGzBomb.h"
#include "tests/foundation/TestWindows.h"
#include "tests/image/ImageTestSupport.h"

namespace enginetest {

using cachetest::MakeTestImage;

// Messages sent to the test windows from another thread (InSendMessage) since the start.
inline volatile LONG& CrossThreadSends()
{
    static volatile LONG count = 0;
    return count;
}

inline LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (InSendMessage())
        InterlockedIncrement(&CrossThreadSends());
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// 0xRRGGBB of a COLORREF (0x00BBGGRR), to compare with the pixels of imagetest::Pixel.
inline uint32_t Rgb(COLORREF c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// 0xRRGGBB of the pixel.
inline uint32_t At(const XBitmap& b, int x, int y)
{
    return imagetest::Pixel(b, x, y) & 0xFFFFFF;
}

// The settings the engine reads, with previews off unless a test turns them on.
class EngineSettingsScope
{
public:
    EngineSettingsScope() : m_preview(g_settings.bUsePreviewMode)
    {
        g_settings.bUsePreviewMode = 0;
    }
    ~EngineSettingsScope() { g_settings.bUsePreviewMode = m_preview; }
    EngineSettingsScope(const EngineSettingsScope&) = delete;
    EngineSettingsScope& operator=(const EngineSettingsScope&) = delete;

private:
    int m_preview;
};

class RunningEngine
{
public:
    // With a start path the engine begins with that path's first page
    // (CWorkerThread::SetStartPath); the view options are set before the start.
    explicit RunningEngine(const wchar_t* startPath = nullptr,
                           const std::function<void(CViewOption&)>& options = nullptr)
        : window(CreateTestWindow(0, 0, 200, 100, HostWindowProc))
    {
        cachetest::RegisterTestCodec();
        sendsBefore = CrossThreadSends();
        if (options)
            options(state.viewOption);
        engine.SetStartPath(startPath);
        EXPECT_TRUE(engine.Start(reinterpret_cast<INT_PTR>(&state)));
    }
    ~RunningEngine()
    {
        engine.Stop();
        EXPECT_EQ(sendsBefore, CrossThreadSends()) << "the engine sent to a window";
    }
    RunningEngine(const RunningEngine&) = delete;
    RunningEngine& operator=(const RunningEngine&) = delete;

    // A command without a time limit, as the host sends all but the show command.
    int Send(int command, void* data = nullptr, INT_PTR param = 0)
    {
        return engine.SendCommand(command, data, param, INFINITE, nullptr);
    }

    // WORKER_CMD_SHOW_CURRENT as the host sends it: 1000 ms, then polling every 10 ms
    // while only WM_PAINT messages are dispatched. The reply (0) once the engine is idle.
    int ShowCurrent(int fullSize = 0, int waitForFull = 0)
    {
        int status = XThread::SEND_NOT_RUNNING;
        const int reply = engine.SendCommand(WORKER_CMD_SHOW_CURRENT,
                                             reinterpret_cast<void*>(INT_PTR(fullSize)),
                                             waitForFull, 1000, &status);
        if (reply >= 0 || status != XThread::SEND_TIMED_OUT)
            return reply;
        while (!engine.IsReady()) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(10);
        }
        return 0;
    }

    // Changes the shared options under the lock, then hands them to the engine.
    int SetOptions(const std::function<void(CViewOption&)>& change)
    {
        {
            XAutoLock hold(state.lock);
            change(state.viewOption);
        }
        return Send(WORKER_CMD_SET_VIEW_OPTION);
    }

    // Replaces the pages (files added as they are) and makes one current.
    void SetPages(const std::vector<std::wstring>& paths, int current = 0)
    {
        XAutoLock hold(state.lock);
        state.fileList.Clear();
        for (const std::wstring& p : paths)
            state.fileList.AddFile(p.c_str(), nullptr, -1);
        state.fileList.SetCurrent(current);
    }
    // Appends one entry of an archive: "archive|name".
    // An archive entry as the listing makes it; archiveIndex its position in the archive.
    void AddArchivePage(const std::wstring& archive, const char* name, int archiveIndex = -1)
    {
        CFileItem* item = new CFileItem();
        item->archiveIndex = archiveIndex;
        std::wstring path = archive + L"|";
        for (const char* c = name; *c; ++c)
            path += static_cast<wchar_t>(*c);
        item->SetPath(path.c_str());
        item->SetArchiveName(name);
        CAtlArray<CFileItem*> items;
        items.Add(item);
        XAutoLock hold(state.lock);
        state.fileList.AppendItems(items);
    }
    void SetCurrent(int index)
    {
        XAutoLock hold(state.lock);
        state.fileList.SetCurrent(index);
    }

    // A copy of the displayed still view (empty while an animation is shown).
    void CopyView(XBitmap& out)
    {
        XAutoLock hold(state.lock);
        out.Destroy();
        if (state.displayBitmap)
            out.CopyFrom(*state.displayBitmap);
    }

    cachetest::CacheSettingsScope cacheSettings; // built before the engine, restored after
    EngineSettingsScope engineSettings;
    WindowHolder window;
    LONG sendsBefore = 0;
    CViewState state;
    CWorkerThread engine;
};

// A page file of one colour (the test codec's format) in the folder.
inline std::wstring WritePage(const imagetest::ScratchDir& dir, const wchar_t* name, int width,
                              int height, uint32_t argb, int delayMs = 0,
                              int slowness = cachetest::kNotGated)
{
    return dir.Write(name, MakeTestImage(width, height, argb, delayMs, slowness));
}

// An archive bomb with a page at its end: a tar.gz of 16 GiB of zeros in two entries (16 MB
// on disk), then "p.bmp" (entry 2), a 30 x 20 page of the colour. Listing the archive or
// reaching the page decodes all the zeros: far longer than any wait of these tests.
inline std::wstring WriteBombBeforePage(const imagetest::ScratchDir& dir, uint32_t rgb)
{
    const std::vector<uint8_t> page = imagetest::MakeBmp24(30, 20, [rgb](int, int) { return rgb; });
    const unsigned long long zeros = 8ULL * 1024 * 1024 * 1024 - 1024 * 1024;
    const std::string bomb = bombtest::TarGzBomb({{"zeros1.bin", "", zeros},
                                                   {"zeros2.bin", "", zeros},
                                                   {"p.bmp", std::string(page.begin(), page.end()), 0}});
    return dir.WriteFile(L"bomb.tar.gz", bomb);
}

} // namespace enginetest
