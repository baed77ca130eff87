// The engine host as the main window uses it: a thread of its own with a window makes the
// calls (the show command keeps the window painting while input waits), the view options
// copied from the settings, the password kept, and archives listed on the caller's thread.
#include "engine/CWorkerHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CFileList.h"
#include "foundation/XAppGlobals.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/foundation/ZipBuilder.h"

using namespace enginetest;

namespace {

Bytes BmpPage(uint32_t rgb)
{
    return imagetest::MakeBmp24(30, 20, [rgb](int, int) { return rgb; });
}

std::vector<std::wstring> Paths(const CArchiveOpenResult& result)
{
    std::vector<std::wstring> paths;
    for (size_t i = 0; i < result.entries.GetCount(); i++)
        paths.push_back(result.entries[i]->path.GetString());
    return paths;
}

// The listed items belong to the caller: handed to a file list, which deletes them.
void DropEntries(CArchiveOpenResult& result)
{
    CFileList list;
    list.AppendItems(result.entries);
}

// What the main window's thread saw while its show command waited.
struct UiThreadRecord
{
    std::wstring page;
    HWND window = nullptr;
    volatile LONG paints = 0;
    volatile LONG keysDuringShow = 0;
    volatile LONG keys = 0;
    volatile LONG inShow = 0;
    bool shown = false;
    uint32_t colour = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

UiThreadRecord* g_ui = nullptr;

LRESULT CALLBACK UiProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        InterlockedIncrement(&g_ui->paints);
        return 0;
    }
    if (msg == WM_KEYDOWN) {
        InterlockedIncrement(&g_ui->keys);
        if (g_ui->inShow)
            InterlockedIncrement(&g_ui->keysDuringShow);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The main window's thread: makes its window, starts the engine, sets the canvas and shows
// the page, then takes its messages until the key arrives.
DWORD WINAPI UiThread(void*)
{
    UiThreadRecord& ui = *g_ui;
    // Shown: only a visible window gets WM_PAINT for an invalidated area.
    WindowHolder window(CreateTestWindow(0, 0, 200, 200, UiProc, WS_POPUP | WS_VISIBLE));
    CWorkerHost host;
    host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState));
    {
        XAutoLock hold(host.viewState.lock);
        host.viewState.viewOption.nCanvasWidth = 100;
        host.viewState.viewOption.nCanvasHeight = 100;
        host.viewState.fileList.AddFile(ui.page.c_str(), nullptr, -1);
    }
    host.UpdateViewOption();
    ui.window = window.get();
    SetEvent(ui.ready);
    InterlockedExchange(&ui.inShow, 1);
    ui.shown = host.ShowCurrent(0, 1);
    InterlockedExchange(&ui.inShow, 0);
    {
        XAutoLock hold(host.viewState.lock);
        if (host.viewState.displayBitmap && host.viewState.displayBitmap->bits)
            ui.colour = At(*host.viewState.displayBitmap, 1, 1);
    }
    MSG msg;
    while (ui.keys == 0 && GetMessageW(&msg, nullptr, 0, 0))
        DispatchMessageW(&msg);
    host.Stop();
    return 0;
}

} // namespace

TEST(CWorkerHost, ShowCurrentPaintsButTakesNoInputWhileTheEngineWorks)
{
    cachetest::CacheSettingsScope cacheSettings;
    EngineSettingsScope engineSettings;
    cachetest::RegisterTestCodec();
    imagetest::ScratchDir dir;
    UiThreadRecord ui;
    ui.page = WritePage(dir, L"slow.hcs", 20, 20, 0xFF30A050, 0, cachetest::kGated);
    g_ui = &ui;
    cachetest::GateScope gate;
    HANDLE thread = CreateThread(nullptr, 0, UiThread, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ui.ready, 20000));
    ASSERT_TRUE(gate.WaitReached()); // the decode stands at the gate: the host is polling

    // Input and a repaint arrive while the engine works on the page (more than 1000 ms).
    PostMessageW(ui.window, WM_KEYDOWN, VK_SPACE, 0);
    const LONG paintsBefore = ui.paints;
    for (int i = 0; i < 2000 && ui.paints == paintsBefore; i++) {
        InvalidateRect(ui.window, nullptr, FALSE);
        Sleep(10);
    }
    EXPECT_GT(ui.paints, paintsBefore) << "the window repaints while the host waits";
    EXPECT_EQ(1, ui.inShow);
    EXPECT_EQ(0, ui.keys);
    gate.Open();

    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
    CloseHandle(thread);
    CloseHandle(ui.ready);
    g_ui = nullptr;
    EXPECT_TRUE(ui.shown);
    EXPECT_EQ(0x30A050u, ui.colour);
    EXPECT_EQ(1, ui.keys) << "the key waited in the queue";
    EXPECT_EQ(0, ui.keysDuringShow);
}

// A close waiting while the show command waits for a page deep in an archive: the engine
// gives the page up, the wait ends, and the close is left in the queue for the window.
TEST(CWorkerHost, ACloseEndsTheWaitForAPageOfALongExtraction)
{
    cachetest::CacheSettingsScope cacheSettings;
    EngineSettingsScope engineSettings;
    imagetest::ScratchDir dir;
    const std::wstring archive = WriteBombBeforePage(dir, 0x00102030);
    WindowHolder window(CreateTestWindow(0, 0, 100, 100));
    CWorkerHost host;
    host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState));
    {
        XAutoLock hold(host.viewState.lock);
        host.viewState.viewOption.nCanvasWidth = 100;
        host.viewState.viewOption.nCanvasHeight = 100;
        CFileItem* item = new CFileItem();
        item->archiveIndex = 2;
        item->SetPath((archive + L"|p.bmp").c_str());
        item->SetArchiveName("p.bmp");
        CAtlArray<CFileItem*> items;
        items.Add(item);
        host.viewState.fileList.AppendItems(items);
        host.viewState.fileList.SetCurrent(0);
    }
    host.UpdateViewOption();
    PostMessageW(window.get(), WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    host.ShowCurrent(0, 1);
    // a bound far above the wait's own time and far below the bomb's
    EXPECT_LT(GetTickCount() - start, 15000u);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, window.get(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
    host.Stop();
}

TEST(CWorkerHost, ViewOptionsComeFromTheSettingsAndTheRunState)
{
    CWorkerHost host;
    ASSERT_TRUE(host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState)));
    const int savedA = g_settings.nStretchModeA, savedN = g_settings.nStretchModeN;
    const int savedArchive = g_appState.bArchiveSource, savedNegative = g_appState.bNegative;
    const COLORREF savedBack = g_settings.clrBkgnd;
    g_settings.nStretchModeA = SHOWMODE_TWO_L2R;
    g_settings.nStretchModeN = SHOWMODE_FIT_WIDTH;
    g_settings.clrBkgnd = 0x123456;
    g_appState.bNegative = 1;
    {
        XAutoLock hold(host.viewState.lock);
        host.viewState.viewOption.nCanvasWidth = 640;
        host.viewState.viewOption.nCanvasHeight = 480;
    }
    for (int archive : {1, 0}) {
        g_appState.bArchiveSource = archive;
        ASSERT_TRUE(host.UpdateViewOption());
        XAutoLock hold(host.viewState.lock);
        const CViewOption& o = host.viewState.viewOption;
        EXPECT_EQ(archive ? SHOWMODE_TWO_L2R : SHOWMODE_FIT_WIDTH, o.nStretchMode);
        EXPECT_EQ(1, o.bNegative);
        EXPECT_EQ(0x123456u, o.clrBkgnd);
        EXPECT_EQ(640, o.nCanvasWidth) << "the canvas stays the main window's";
        EXPECT_EQ(480, o.nCanvasHeight);
        EXPECT_EQ(0, CompareViewOptions(o, host.worker.viewOption)) << "the engine took them";
    }
    g_settings.nStretchModeA = savedA;
    g_settings.nStretchModeN = savedN;
    g_settings.clrBkgnd = savedBack;
    g_appState.bArchiveSource = savedArchive;
    g_appState.bNegative = savedNegative;
    host.Stop();
    EXPECT_FALSE(host.worker.IsRunning());
}

TEST(CWorkerHost, ThePasswordIsKeptWithoutARunningEngine)
{
    CWorkerHost host;
    EXPECT_FALSE(host.SetArchivePassword(L"secret")) << "no engine: the send fails";
    EXPECT_EQ(0, host.archivePassword.Compare(L"secret"));
    XBitmap target;
    EXPECT_LT(host.GetThumbnail(&target, 0, 100, 100), 0);
    EXPECT_FALSE(host.ShowCurrent(0, 0));
    host.Stop(); // nothing runs: returns at once
}

TEST(CWorkerHost, ArchivesAreListedOnTheCallersThread)
{
    imagetest::ScratchDir dir;
    const Bytes inner = ZipBuilder().Add({"b.png", BmpPage(0x00102030), 8}).Build();
    const Bytes innermost = ZipBuilder().Add({"deep.jpg", BmpPage(0x00102030), 8}).Build();
    const Bytes middle = ZipBuilder()
                             .Add({"c.jpg", BmpPage(0x00405060), 8})
                             .Add({"z.zip", innermost, 0})
                             .Build();
    const std::wstring archive = dir.Write(
        L"a.zip", ZipBuilder()
                      .Add({"a.jpg", BmpPage(0x00102030), 8})
                      .Add({"notes.txt", Bytes{'h', 'i'}, 8})
                      .Add({"empty/", Bytes{}, 0})
                      .Add({"inner.zip", inner, 0})
                      .Add({"mid.zip", middle, 0})
                      .Add({"what?.jpg", BmpPage(0x00708090), 8})
                      .Build());
    CWorkerHost host; // the engine need not run
    CArchiveOpenResult result;
    HRESULT code = E_FAIL;
    ASSERT_TRUE(host.OpenArchive(archive.c_str(), &result, &code, nullptr, false));
    EXPECT_EQ(0, code);
    const std::vector<std::wstring> expected = {
        archive + L"|a.jpg",
        archive + L"?inner.zip|b.png",
        archive + L"?mid.zip|c.jpg", // the archive inside it is not listed
        archive + L"|what_.jpg",
    };
    EXPECT_EQ(Paths(result), expected);
    ASSERT_EQ(4u, result.entries.GetCount());
    EXPECT_STREQ("what?.jpg", result.entries[3]->archiveName.c_str());
    EXPECT_EQ(VOR_FORMAT_ZIP, result.info.format);
    EXPECT_EQ(0, result.hasAnimationJson);

    // The items go to the file list.
    CFileList list;
    list.AppendItems(result.entries);
    EXPECT_EQ(4, list.GetCount());

    CArchiveOpenResult missing;
    EXPECT_FALSE(host.OpenArchive((dir / L"none.zip").c_str(), &missing, &code, nullptr, false));
    EXPECT_LT(code, 0);
}

TEST(CWorkerHost, AnUgoiraZipIsMarkedOnlyWhenAnimationsAreWanted)
{
    imagetest::ScratchDir dir;
    const std::string json = "{\"frames\":[]}";
    const std::wstring archive = dir.Write(
        L"u.zip", ZipBuilder()
                      .Add({"000000.jpg", BmpPage(0x00102030), 8})
                      .Add({"animation.json", Bytes(json.begin(), json.end()), 8})
                      .Build());
    const int saved = g_settings.bUgoiraAsAnimation;
    CWorkerHost host;
    for (int wanted : {0, 1}) {
        g_settings.bUgoiraAsAnimation = wanted;
        CArchiveOpenResult result;
        HRESULT code = E_FAIL;
        ASSERT_TRUE(host.OpenArchive(archive.c_str(), &result, &code, nullptr, false));
        EXPECT_EQ(wanted, result.hasAnimationJson);
        DropEntries(result);
    }
    g_settings.bUgoiraAsAnimation = saved;
}

namespace {

// An engine with one page, a 20 x 20 one of the colour, gated or not, and this thread's
// window as the one WM_SHOW_DONE goes to.
struct ShowFixture
{
    ShowFixture(uint32_t argb, int slowness)
    {
        cachetest::RegisterTestCodec();
        page = WritePage(dir, L"page.hcs", 20, 20, argb, 0, slowness);
        host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState));
        host.worker.SetShowDoneWindow(window.get());
        {
            XAutoLock hold(host.viewState.lock);
            host.viewState.viewOption.nCanvasWidth = 100;
            host.viewState.viewOption.nCanvasHeight = 100;
            host.viewState.fileList.AddFile(page.c_str(), nullptr, -1);
            host.viewState.fileList.SetCurrent(0);
        }
        host.CopyViewOption(); // the show takes them
    }
    ~ShowFixture() { host.Stop(); }
    // Waits for WM_SHOW_DONE in the window's queue (taken out).
    bool WaitShowDone()
    {
        const DWORD start = GetTickCount();
        MSG msg;
        while (!PeekMessageW(&msg, window.get(), WM_SHOW_DONE, WM_SHOW_DONE, PM_REMOVE)) {
            if (GetTickCount() - start > 20000)
                return false;
            Sleep(5);
        }
        return true;
    }
    uint32_t ShownColour()
    {
        XAutoLock hold(host.viewState.lock);
        const XBitmap* shown = host.viewState.displayBitmap;
        return shown && shown->bits ? At(*shown, 1, 1) : 0;
    }

    cachetest::CacheSettingsScope cacheSettings;
    EngineSettingsScope engineSettings;
    imagetest::ScratchDir dir;
    std::wstring page;
    WindowHolder window{CreateTestWindow(0, 0, 100, 100)};
    CWorkerHost host;
};

} // namespace

// A page the engine renders within the wait is shown when BeginShow returns; one it does
// not is pending: the view state is free meanwhile (the load runs without its lock), and
// WM_SHOW_DONE comes when the page is in it.
TEST(CWorkerHost, BeginShowLeavesASlowPagePendingAndReportsItsEnd)
{
    {
        ShowFixture quick(0xFF204060, cachetest::kNotGated);
        EXPECT_EQ(CWorkerHost::SHOW_DONE, quick.host.BeginShow(0, 1, 20000));
        EXPECT_TRUE(quick.host.IsShowDone());
        EXPECT_EQ(0x204060u, quick.ShownColour());
    }
    ShowFixture slow(0xFF30A050, cachetest::kGated);
    cachetest::GateScope gate;
    EXPECT_EQ(CWorkerHost::SHOW_PENDING, slow.host.BeginShow(0, 1, 50));
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_FALSE(slow.host.IsShowDone());
    // the window may draw and move in the list while the page decodes
    ASSERT_TRUE(TryEnterCriticalSection(slow.host.viewState.lock));
    LeaveCriticalSection(slow.host.viewState.lock);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, slow.window.get(), WM_SHOW_DONE, WM_SHOW_DONE, PM_NOREMOVE));
    gate.Open();
    ASSERT_TRUE(slow.WaitShowDone());
    EXPECT_TRUE(slow.host.IsShowDone());
    EXPECT_EQ(0x30A050u, slow.ShownColour());
}

// A stop with a time limit while a decode runs (it cannot be given up) leaves the engine
// running and says so; once the decode is over the engine stops as usual.
TEST(CWorkerHost, AStopWithATimeLimitLeavesABusyEngineRunning)
{
    ShowFixture slow(0xFF30A050, cachetest::kGated);
    cachetest::GateScope gate;
    EXPECT_EQ(CWorkerHost::SHOW_PENDING, slow.host.BeginShow(0, 1, 50));
    ASSERT_TRUE(gate.WaitReached());
    const DWORD start = GetTickCount();
    EXPECT_FALSE(slow.host.Stop(200));
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_TRUE(slow.host.worker.IsRunning());
    gate.Open();
    EXPECT_TRUE(slow.host.Stop());
    EXPECT_FALSE(slow.host.worker.IsRunning());
}
