// The engine thread driven as the main window drives it: the commands and their replies,
// the background placeholder, the view rendered ahead kept or dropped by the view options,
// pages from folders and zip archives made in the test, broken and vanished pages, previews
// while a decode is slow, thumbnails, and the order of the shutdown.
#include "engine/CWorkerThread.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <string>
#include <vector>

#include "image/XBitmapPool.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/image/CodecFixtures.h"
#include "tests/image/RawTestSupport.h"
#include "tests/foundation/ZipBuilder.h"

using namespace enginetest;

namespace {

const uint32_t kRed = 0xFFC01010;
const uint32_t kGreen = 0xFF10C010;
const uint32_t kBlue = 0xFF1010C0;

void ExpectClip(const XBitmap& b, LONG l, LONG t, LONG r, LONG bottom)
{
    RECT clip = {};
    ASSERT_TRUE(b.GetClipRect(&clip));
    EXPECT_EQ(l, clip.left);
    EXPECT_EQ(t, clip.top);
    EXPECT_EQ(r, clip.right);
    EXPECT_EQ(bottom, clip.bottom);
}

void SetCanvas(RunningEngine& e, int w, int h, int mode = SHOWMODE_FIT)
{
    e.SetOptions([&](CViewOption& o) {
        o.nCanvasWidth = w;
        o.nCanvasHeight = h;
        o.nStretchMode = mode;
    });
}

// The colour shown at (x, y) of the current view.
uint32_t Shown(RunningEngine& e, int x, int y)
{
    XBitmap view;
    e.CopyView(view);
    return view.bits ? At(view, x, y) : 0xFFFFFFFF;
}

// The 640 x 480 placeholder of a page: white with black diagonals.
void ExpectPlaceholder(RunningEngine& e)
{
    XBitmap view;
    e.CopyView(view);
    ASSERT_TRUE(view.bits);
    ExpectClip(view, 0, 0, 640, 480);
    EXPECT_EQ(0xFFFFFFu, At(view, 320, 40));
    EXPECT_EQ(0xFFFFFFu, At(view, 600, 460));
    EXPECT_EQ(0u, At(view, 0, 0)) << "diagonal";
    EXPECT_EQ(0u, At(view, 4, 3)) << "diagonal";
    EXPECT_EQ(0u, At(view, 636, 3)) << "diagonal";
}

// Waits (racing the engine thread on one int, as a test may) until the idle steps have
// rendered the view of the page ahead.
bool WaitRenderedAhead(RunningEngine& e, int page)
{
    for (int i = 0; i < 1000; i++) {
        if (*static_cast<volatile int*>(&e.engine.renderedView.pageIndex) == page)
            return true;
        Sleep(10);
    }
    return false;
}

} // namespace

TEST(CWorkerThread, BackgroundOfAMissingFileIsAPlaceholderInTheFillColour)
{
    RunningEngine e;
    SetCanvas(e, 1000, 800);
    EXPECT_EQ(0, e.Send(WORKER_CMD_SET_BACKGROUND, const_cast<wchar_t*>(L"C:\\no\\such.png"), 0));
    XBitmap view;
    e.CopyView(view);
    ASSERT_TRUE(view.bits);
    ExpectClip(view, 0, 0, 640, 480); // show mode 1, the page smaller than the canvas
    EXPECT_EQ(0u, At(view, 0, 0));
    EXPECT_EQ(0u, At(view, 639, 479));
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(0, e.state.bAnimated);
    }

    // -1: the engine's background colour; an empty list shows the background again
    e.SetOptions([](CViewOption& o) { o.clrBkgnd = RGB(0x12, 0x34, 0x56); });
    EXPECT_EQ(0, e.Send(WORKER_CMD_SET_BACKGROUND, const_cast<wchar_t*>(L""), -1));
    EXPECT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0x123456u, Shown(e, 320, 240));

    // an image that loads is the background
    imagetest::ScratchDir dir;
    const std::wstring bmp =
        dir.Write(L"bg.bmp", imagetest::MakeBmp24(50, 40, [](int, int) { return 0x00A0B0C0u; }));
    EXPECT_EQ(0, e.Send(WORKER_CMD_SET_BACKGROUND, const_cast<wchar_t*>(bmp.c_str()), 0));
    e.CopyView(view);
    ExpectClip(view, 0, 0, 50, 40);
    EXPECT_EQ(0xA0B0C0u, At(view, 25, 20));
}

TEST(CWorkerThread, CommandsItDoesNotServeAreAnsweredAndChangeNothing)
{
    RunningEngine e;
    SetCanvas(e, 300, 200);
    EXPECT_EQ(0, e.Send(WORKER_CMD_SET_BACKGROUND, const_cast<wchar_t*>(L""), RGB(9, 9, 9)));
    for (int command : {0, 3, 4, 5, 6, 10, 21, 25, 1000})
        EXPECT_EQ(0, e.Send(command)) << command;
    // served elsewhere, never answered as done
    for (int command : {14, 16, 17, 18})
        EXPECT_EQ(E_FAIL, e.Send(command)) << command;
    EXPECT_EQ(0x090909u, Shown(e, 10, 10));
    EXPECT_EQ(0, e.Send(WORKER_CMD_CLEAR_CACHE));
    EXPECT_EQ(0, e.Send(WORKER_CMD_CLOSE_ARCHIVE));
    EXPECT_EQ(0, e.Send(WORKER_CMD_SET_PASSWORD, const_cast<wchar_t*>(L"secret")));
    EXPECT_EQ(L"secret", e.engine.password);
    EXPECT_EQ(0, e.Send(WORKER_CMD_SET_PASSWORD, nullptr));
    EXPECT_TRUE(e.engine.password.IsEmpty());
}

TEST(CWorkerThread, SameViewOptionsKeepTheViewRenderedAheadAnyChangeDropsIt)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    const std::wstring p0 = WritePage(dir, L"p0.hcs", 40, 60, kRed);
    const std::wstring p1 = WritePage(dir, L"p1.hcs", 40, 60, kGreen);
    const std::wstring p2 = WritePage(dir, L"p2.hcs", 40, 60, kBlue);
    SetCanvas(e, 200, 150);
    e.SetPages({p0, p1, p2});
    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0xC01010u, Shown(e, 5, 5));

    // The idle steps load pages 1 and 2 and render page 1 ahead. A page whose file then
    // changes shows what was rendered ahead exactly when the view was kept.
    ASSERT_TRUE(WaitRenderedAhead(e, 1));
    WritePage(dir, L"p1.hcs", 41, 60, 0xFF202020);
    EXPECT_EQ(0, e.SetOptions([](CViewOption&) {}));
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0x10C010u, Shown(e, 5, 5)) << "the view rendered ahead was copied";

    // again from page 0, and this time the canvas grows by one pixel
    e.SetCurrent(0);
    ASSERT_EQ(0, e.ShowCurrent());
    ASSERT_TRUE(WaitRenderedAhead(e, 1));
    WritePage(dir, L"p1.hcs", 42, 60, kBlue);
    EXPECT_EQ(0, e.SetOptions([](CViewOption& o) { o.nCanvasWidth++; }));
    EXPECT_EQ(-99, e.engine.renderedView.pageIndex);
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0x1010C0u, Shown(e, 5, 5)) << "rendered from the changed file";
}

TEST(CWorkerThread, QuitIsAnsweredBeforeTheCachesEnd)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    g_settings.bUsePreviewMode = 1;
    cachetest::GateScope gate;
    // The full decode waits at the gate; the preview comes at once.
    const std::wstring slow = WritePage(dir, L"slow.jpg", 30, 20, kGreen, 0, cachetest::kSlowFullOnly);
    SetCanvas(e, 300, 200);
    e.SetPages({slow});
    ASSERT_EQ(0, e.ShowCurrent());
    ASSERT_TRUE(gate.WaitReached());
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(1, e.state.bPreviewShown);
    }
    EXPECT_EQ(0x10C010u, Shown(e, 1, 1)) << "the preview";

    // The reply comes while the full-size cache still decodes behind the closed gate, and
    // the engine thread waits for that cache before it ends.
    EXPECT_EQ(0, e.Send(WORKER_CMD_QUIT));
    EXPECT_TRUE(e.engine.IsRunning()) << "answered before the caches ended";
    gate.Open();
    e.engine.Join();
    EXPECT_FALSE(e.engine.IsRunning());
}

TEST(CWorkerThread, BrokenAndVanishedPagesShowAPlaceholderAndTheNextCommandWorks)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    const std::wstring good = WritePage(dir, L"good.hcs", 64, 48, kRed);
    const std::wstring broken = dir.Write(L"broken.png", imagetest::Bytes{0x89, 'P', 'N', 'G', 13,
                                                                          10, 26, 10, 0, 0, 0, 13,
                                                                          'I', 'H', 'D', 'R', 1});
    const std::wstring vanished = WritePage(dir, L"vanished.hcs", 64, 48, kBlue);
    SetCanvas(e, 640, 480);
    e.SetPages({good, broken, vanished, good});

    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0xC01010u, Shown(e, 10, 10));
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    ExpectPlaceholder(e);

    // A file that is gone by the time it is shown gives no image at all: never the image
    // of the page before, but the page's placeholder.
    e.SetCurrent(0);
    ASSERT_EQ(0, e.ShowCurrent());
    ASSERT_TRUE(DeleteFileW(vanished.c_str()));
    e.SetCurrent(2);
    ASSERT_EQ(0, e.ShowCurrent());
    ExpectPlaceholder(e);
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(0, e.state.bAnimated);
        EXPECT_EQ(0, e.state.bPreviewShown);
    }

    e.SetCurrent(3);
    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0xC01010u, Shown(e, 10, 10));
}

TEST(CWorkerThread, PagesOfAZipArchive)
{
    imagetest::ScratchDir dir;
    auto page = [](uint32_t rgb) {
        return imagetest::MakeBmp24(30, 20, [rgb](int, int) { return rgb; });
    };
    const Bytes zip = ZipBuilder()
                          .Add({"one.bmp", page(0x00102030), 8})
                          .Add({"sub/two.bmp", page(0x00405060), 0})
                          .Build();
    const std::wstring archive = dir.Write(L"pages.zip", zip);
    RunningEngine e;
    SetCanvas(e, 300, 200);
    e.AddArchivePage(archive, "one.bmp");
    e.AddArchivePage(archive, "sub\\two.bmp"); // the listing's form of the name
    e.AddArchivePage(archive, "missing.bmp");
    e.SetCurrent(0);

    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0x102030u, Shown(e, 3, 3));
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(30, e.state.bucketInfo.width);
        const CFileItem* item = e.state.fileList.GetItem(0);
        EXPECT_EQ(30, item->width);
        EXPECT_EQ(20, item->height);
        EXPECT_EQ(1, item->frameCount);
    }
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(0x405060u, Shown(e, 3, 3));

    // an entry the archive does not hold: the cache's placeholder of the page
    SetCanvas(e, 640, 480);
    e.SetCurrent(2);
    ASSERT_EQ(0, e.ShowCurrent());
    ExpectPlaceholder(e);

    CAtlArray<CStringW> volumes;
    EXPECT_EQ(0, e.Send(WORKER_CMD_GET_ARCHIVE_VOLUMES, &volumes));
    ASSERT_EQ(1u, volumes.GetCount());
    EXPECT_EQ(0, volumes[0].CompareNoCase(archive.c_str()));
}

// Entries of the same name are different pages: each is loaded by its position and cached
// as its own page.
TEST(CWorkerThread, EntriesOfTheSameNameShowTheirOwnPages)
{
    imagetest::ScratchDir dir;
    auto page = [](uint32_t rgb) {
        return imagetest::MakeBmp24(30, 20, [rgb](int, int) { return rgb; });
    };
    const Bytes zip = ZipBuilder()
                          .Add({"p.bmp", page(0x00102030), 8})
                          .Add({"p.bmp", page(0x00405060), 0})
                          .Add({"p.bmp", page(0x00708090), 8})
                          .Build();
    const std::wstring archive = dir.Write(L"twins.zip", zip);
    RunningEngine e;
    SetCanvas(e, 300, 200);
    for (int i = 0; i < 3; i++)
        e.AddArchivePage(archive, "p.bmp", i);
    const uint32_t expected[] = {0x102030u, 0x405060u, 0x708090u, 0x405060u};
    const int order[] = {0, 1, 2, 1};
    for (int step = 0; step < 4; step++) {
        e.SetCurrent(order[step]);
        ASSERT_EQ(0, e.ShowCurrent());
        EXPECT_EQ(expected[step], Shown(e, 3, 3)) << "page " << order[step];
    }
}

// Stop ends the engine soon while it is deep in an archive: the listing and extraction of a
// bomb stop at their next block instead of decoding gigabytes first.
TEST(CWorkerThread, StopEndsALongArchiveExtraction)
{
    imagetest::ScratchDir dir;
    const std::wstring archive = WriteBombBeforePage(dir, 0x00102030);
    RunningEngine e;
    SetCanvas(e, 300, 200);
    e.AddArchivePage(archive, "p.bmp", 2);
    e.SetCurrent(0);
    int status = XThread::SEND_NOT_RUNNING;
    e.engine.SendCommand(WORKER_CMD_SHOW_CURRENT, nullptr, 0, 1000, &status);
    ASSERT_EQ(XThread::SEND_TIMED_OUT, status) << "the engine is at the page";
    const DWORD start = GetTickCount();
    e.engine.Stop();
    // a bound far above the stop's own time and far below the bomb's
    EXPECT_LT(GetTickCount() - start, 15000u);
}

namespace {

// Shows the current page, expects the colour at (3, 3), and expects the process's peak
// working set (it never comes down) to stay within allowance bytes above the working set
// before the show. Skips the test when an earlier one of the process already peaked above
// that bound.
void ExpectShownWithinPeak(RunningEngine& e, uint32_t shown, unsigned long long allowance)
{
    PROCESS_MEMORY_COUNTERS before = {};
    before.cb = sizeof(before);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before)));
    const unsigned long long bound = before.WorkingSetSize + allowance;
    if (before.PeakWorkingSetSize > bound)
        GTEST_SKIP() << "an earlier test of this process peaked above the bound";
    ASSERT_EQ(0, e.ShowCurrent());
    EXPECT_EQ(shown, Shown(e, 3, 3));
    PROCESS_MEMORY_COUNTERS after = {};
    after.cb = sizeof(after);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after)));
    EXPECT_LT(after.PeakWorkingSetSize, bound)
        << "peak " << (after.PeakWorkingSetSize - before.WorkingSetSize) / (1 << 20)
        << " MiB above the start, " << allowance / (1 << 20) << " MiB allowed";
}

} // namespace

// One load of a large archive entry holds its bytes once: the decode reads the extracted
// block itself, not a copy. The peak working set (it never comes down) is read around the
// load; the ctest entry engine_peak_memory runs this alone in a process of its own, a run
// where an earlier test already peaked above the bound skips it.
TEST(CWorkerPeakMemory, ALargeEntryIsHeldOnceWhileItLoads)
{
    constexpr unsigned long long kEntry = 256ULL << 20;
    imagetest::ScratchDir dir;
    const std::vector<uint8_t> page = imagetest::MakeBmp24(30, 20, [](int, int) { return 0x00405060u; });
    // the page, then zeros up to the entry's size (the decoder reads only the page)
    const bombtest::DeflatedParts packed =
        bombtest::DeflateParts({{std::string(page.begin(), page.end()), kEntry - page.size()}});
    ZipItem item;
    item.name = "big.bmp";
    item.deflated.assign(packed.stream.begin(), packed.stream.end());
    item.declaredCrc = packed.crc;
    item.declaredSize = static_cast<long long>(packed.size);
    const std::wstring archive = dir.Write(L"big.zip", ZipBuilder().Add(item).Build());
    RunningEngine e;
    SetCanvas(e, 300, 200);
    e.AddArchivePage(archive, "big.bmp", 0);
    e.SetCurrent(0);
    // the entry once, and half of it for everything else; a second copy passes it
    ExpectShownWithinPeak(e, 0x405060u, kEntry * 3 / 2);
}

namespace {

// An 8-bit grey TIFF of side x side, deflated in strips of 64 rows (the library's reader
// then holds one strip at a time, not the image).
Bytes LargeGreyTiff(int side, uint8_t grey)
{
    const int rowsPerStrip = 64;
    rawtest::TiffFile file;
    std::vector<uint32_t> offsets, counts;
    for (int top = 0; top < side; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, side - top);
        const Bytes raw(static_cast<size_t>(rows) * side, grey);
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        Bytes z(size);
        compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
        z.resize(size);
        offsets.push_back(file.Add(z));
        counts.push_back(static_cast<uint32_t>(z.size()));
    }
    rawtest::TiffIfd ifd;
    ifd.entries = {rawtest::Longs(256, {uint32_t(side)}),
                   rawtest::Longs(257, {uint32_t(side)}),
                   rawtest::Shorts(258, {8}),
                   rawtest::Shorts(259, {8}),
                   rawtest::Shorts(262, {1}),
                   rawtest::Longs(273, offsets),
                   rawtest::Shorts(277, {1}),
                   rawtest::Longs(278, {uint32_t(rowsPerStrip)}),
                   rawtest::Longs(279, counts)};
    return file.Finish({ifd});
}

// A side x side PNG of one colour: colour type 6 (with alpha) or 2.
Bytes LargePng(int side, int colorType, uint32_t rgb)
{
    const int channels = colorType == 6 ? 4 : 3;
    const uint8_t colour[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    codectest::PngWriter w;
    w.Ihdr(side, side, 8, colorType);
    w.Idat(codectest::DeflateRows(side, size_t(side) * channels, [&](int, Bytes& row) {
        for (size_t i = 0; i < row.size(); i++)
            row[i] = colour[i % channels];
    }));
    w.End();
    return w.bytes;
}

// A comic-book archive of one stored entry.
std::wstring WriteCbz(imagetest::ScratchDir& dir, const wchar_t* name, const char* entry,
                      const Bytes& data)
{
    ZipItem item;
    item.name = entry;
    item.method = 0;
    item.data = data;
    return dir.Write(name, ZipBuilder().Add(item).Build());
}

} // namespace

// A large page of a comic-book archive is decoded straight into the 32-bit bitmap the
// cache keeps: a PNG without alpha is not made at 24 bits and copied into a second bitmap,
// the transparency of one with alpha is flattened without a canvas beside it, and a grey
// TIFF goes through the library's reader without a raster beside the bitmap. Each file in
// an engine of its own, measured from its own start; the ctest entry
// engine_peak_memory_pages runs this alone.
TEST(CWorkerPeakMemory, ALargePageIsDecodedOnce)
{
    constexpr int kSide = 8000;
    constexpr unsigned long long kBitmap = 4ULL * kSide * kSide;
    auto png = [](int colorType, uint32_t rgb) { return LargePng(kSide, colorType, rgb); };
    struct Case
    {
        const char* name;
        Bytes file;
        uint32_t shown;
    };
    // Each case peaks below the next one's bound, so that every one is measured.
    const Case cases[] = {{"page.png", png(6, 0x607080u), 0x607080u},
                          {"page.png", png(2, 0x405060u), 0x405060u},
                          {"page.tif", LargeGreyTiff(kSide, 0x70), 0x707070u}};
    imagetest::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
        ZipItem item;
        item.name = c.name;
        item.method = 0;
        item.data = c.file;
        const std::wstring archive = dir.Write((L"pages" + std::to_wstring(n++) + L".cbz").c_str(),
                                               ZipBuilder().Add(item).Build());
        // pooled blocks of the last case would hide a second bitmap of this one
        XBitmapPool::Instance().Empty();

        RunningEngine e;
        SetCanvas(e, 300, 200);
        e.AddArchivePage(archive, c.name, 0);
        e.SetCurrent(0);
        // the bitmap once, and under a third of it for everything else
        ExpectShownWithinPeak(e, c.shown, kBitmap * 13 / 10);
        if (IsSkipped() || HasFatalFailure())
            return;
    }
}

// A page the window gives up (AbandonWork) while its PNG decodes ends its show long before
// the decode would have ended; nothing of it is cached (no placeholder), it is not marked as
// failed, and shown again it loads whole. The decode's own time is measured first on a copy
// of the archive.
TEST(CWorkerThread, AGivenUpDecodeEndsPromptlyAndLoadsWholeWhenShownAgain)
{
    const Bytes page = LargePng(6000, 2, 0x306090u);
    imagetest::ScratchDir dir;
    const std::wstring measured = WriteCbz(dir, L"measured.cbz", "page.png", page);
    const std::wstring given = WriteCbz(dir, L"given.cbz", "page.png", page);
    RunningEngine e;
    SetCanvas(e, 300, 200);
    e.AddArchivePage(measured, "page.png", 0);
    e.AddArchivePage(given, "page.png", 0);

    e.SetCurrent(0);
    const DWORD start = GetTickCount();
    ASSERT_EQ(0, e.ShowCurrent(0, 1));
    const DWORD whole = GetTickCount() - start;
    ASSERT_EQ(0x306090u, Shown(e, 150, 100));

    e.SetCurrent(1);
    int status = XThread::SEND_NOT_RUNNING;
    const DWORD asked = GetTickCount();
    ASSERT_LT(e.engine.SendCommand(WORKER_CMD_SHOW_CURRENT, nullptr, 1, 0, &status), 0);
    ASSERT_EQ(XThread::SEND_TIMED_OUT, status);
    // the decode is under way once the cache has the load
    while (e.engine.fullCache.IsReady() && !e.engine.IsReady())
        Sleep(1);
    ASSERT_FALSE(e.engine.IsReady()) << "the show ended before its decode began";
    e.engine.AbandonWork();
    const DWORD abandoned = GetTickCount();
    while (!e.engine.IsReady())
        Sleep(5);
    const DWORD ended = GetTickCount();
    EXPECT_LT(ended - abandoned, whole / 2)
        << "the whole show took " << whole << " ms; given up after " << abandoned - asked << " ms";
    // the cache thread is free again at once, and has kept nothing of the page
    while (!e.engine.fullCache.IsReady() && GetTickCount() - ended < whole / 2)
        Sleep(5);
    EXPECT_TRUE(e.engine.fullCache.IsReady());
    {
        const std::wstring path = given + L"|page.png";
        XAutoLock hold(e.engine.fullCache.lock);
        for (const CImageBucket& b : e.engine.fullCache.buckets)
            EXPECT_NE(0, b.path.Compare(path.c_str())) << "the given-up page was cached";
    }
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(0, e.state.fileList.GetItem(1)->prefetchFailed);
    }

    ASSERT_EQ(0, e.ShowCurrent(0, 1));
    EXPECT_EQ(0x306090u, Shown(e, 150, 100));
    XAutoLock hold(e.state.lock);
    EXPECT_EQ(6000, e.state.bucketInfo.width);
}

TEST(CWorkerThread, SlowDecodesShowAPreviewUntilTheFullImageIsAskedFor)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    g_settings.bUsePreviewMode = 1;
    const std::wstring slow = WritePage(dir, L"a.jpg", 40, 30, kRed, 600, cachetest::kSlowFullOnly);
    const std::wstring slowPng = WritePage(dir, L"b.png", 40, 30, kBlue, 400, cachetest::kNotGated);
    SetCanvas(e, 400, 300);
    e.SetPages({slow, slowPng});

    ASSERT_EQ(0, e.ShowCurrent(0, 0));
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(1, e.state.bPreviewShown);
    }
    EXPECT_EQ(0xC01010u, Shown(e, 1, 1));
    // The host asks again with the wait-for-full flag while a preview is shown. While the
    // timed-out decode still runs, the cache is busy and the answer is the preview again.
    auto previewShown = [&e] {
        XAutoLock hold(e.state.lock);
        return e.state.bPreviewShown;
    };
    for (int asked = 0; asked < 100; asked++) {
        ASSERT_EQ(0, e.ShowCurrent(0, 1));
        if (!previewShown())
            break;
        Sleep(20);
    }
    EXPECT_EQ(0, previewShown());
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(40, e.state.bucketInfo.width);
    }
    // a format that does not decode quickly at reduced size is always waited for
    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent(0, 0));
    {
        XAutoLock hold(e.state.lock);
        EXPECT_EQ(0, e.state.bPreviewShown);
    }
    EXPECT_EQ(0x1010C0u, Shown(e, 1, 1));
}

TEST(CWorkerThread, Thumbnails)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    const std::wstring p = WritePage(dir, L"t.hcs", 50, 30, kGreen);
    e.SetPages({p});
    XBitmap target;
    CThumbnailRequest request;
    request.target = &target;
    request.cacheOnly = 1;
    EXPECT_EQ(1, e.Send(WORKER_CMD_GET_THUMBNAIL, &request)) << "not cached: nothing decoded";
    EXPECT_FALSE(target.bits);
    request.cacheOnly = 0;
    EXPECT_EQ(0, e.Send(WORKER_CMD_GET_THUMBNAIL, &request));
    ASSERT_TRUE(target.bits);
    EXPECT_EQ(0x10C010u, At(target, 0, 0));
    EXPECT_EQ(0, request.animated);
    request.cacheOnly = 1;
    target.Destroy();
    EXPECT_EQ(0, e.Send(WORKER_CMD_GET_THUMBNAIL, &request)) << "now cached";
    request.pageIndex = 1;
    EXPECT_EQ(E_FAIL, e.Send(WORKER_CMD_GET_THUMBNAIL, &request));
    request.pageIndex = -1;
    EXPECT_EQ(E_FAIL, e.Send(WORKER_CMD_GET_THUMBNAIL, &request));
}

TEST(CWorkerThread, ScalableDecodeExtensions)
{
    struct Case
    {
        const wchar_t* name;
        bool fast;
    } cases[] = {
        {L"a.jpg", true},   {L"A.JPEG", true},  {L"b.jpe", true},  {L"c.hdp", true},
        {L"d.jxr", true},   {L"e.WMP", true},   {L"f.png", false}, {L"g.jp2", false},
        {L"jpg", false},    {L"x.jpg.png", false}, {L"h.jpgx", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fast, IsScalableDecodeExtension(c.name)) << c.name;
}
