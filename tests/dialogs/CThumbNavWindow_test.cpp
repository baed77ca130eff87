// The thumbnail strip in a test host window over pages made by the test, with the real
// engine thread: the order of the background requests, the neighbours by the strip's size,
// a thumbnail's place in its cell, a page the engine cannot give, an empty list, removing
// pages; a screenshot of the strip is kept in the build's scratch folder.
#include "dialogs/CThumbNavWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "atl/XWindowSubclass.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestWindows.h"

namespace {

COLORREF PageColour(int page)
{
    return RGB(40 + (page * 53) % 200, 60 + (page * 97) % 180, 30 + (page * 31) % 210);
}

bool Near(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 8 && abs(GetGValue(a) - GetGValue(b)) <= 8 &&
           abs(GetBValue(a) - GetBValue(b)) <= 8;
}

std::string Show(const std::vector<int>& pages)
{
    std::string text;
    for (int page : pages)
        text += std::to_string(page) + " ";
    return text;
}

// Pages "pNN.bmp" of one colour each (page 3 is 50 x 200), listed in the engine's shared
// list, and the engine thread running over it.
class StripFixture
{
public:
    explicit StripFixture(int pages, int current) : cacheImage(g_settings.bCacheImage)
    {
        // The engine keeps the thumbnails it makes only while caching is on.
        g_settings.bCacheImage = 1;
        for (int i = 0; i < pages; i++) {
            XBitmap page;
            const bool tall = i == 3;
            page.Create(tall ? 50 : 160, tall ? 200 : 120, 24);
            page.Fill(PageColour(i));
            const std::wstring path = folder / (L"p" + std::to_wstring(100 + i) + L".bmp");
            page.SaveAsBmp(path.c_str());
            XAutoLock hold(host.viewState.lock);
            host.viewState.fileList.AddFile(path.c_str(), nullptr, -1);
        }
        {
            XAutoLock hold(host.viewState.lock);
            host.viewState.fileList.SetCurrent(current);
        }
        started = host.worker.Start(reinterpret_cast<INT_PTR>(&host.viewState));
        window = CreateTestWindow(0, 0, 1200, 120, nullptr, WS_POPUP);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        strip.pWorkerHost = &host;
        strip.AttachFileList(&host.viewState);
    }
    ~StripFixture()
    {
        if (strip.m_hWnd)
            strip.DestroyWindow();
        DestroyWindow(window);
        host.Stop();
        g_settings.bCacheImage = cacheImage;
    }

    // Makes the strip over the host's client area of width x height, watching the ready
    // notices it receives.
    bool Create(int width, int height)
    {
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rect = {0, 0, width, height};
        if (!strip.Create(window, rect, nullptr, WS_CHILD | WS_VISIBLE))
            return false;
        return ATL::XSubclassWindow(strip.m_hWnd, WatchReady, 1, reinterpret_cast<DWORD_PTR>(&ready));
    }

    // Pumps until the background filling has nothing left to ask for.
    bool WaitFilled()
    {
        return dialogtest::PumpUntil([&] { return strip.NextMissingThumbnail() < 0; }, 30000);
    }

    int cacheImage;
    CWorkerHost host;
    bool started = false;
    ScratchFolder folder;
    HWND window = nullptr;
    CThumbNavWindow strip;
    std::vector<int> ready; // the pages of the ready notices, in their order

private:
    static LRESULT CALLBACK WatchReady(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR ref)
    {
        if (message == WM_THUMBNAIL_READY)
            reinterpret_cast<std::vector<int>*>(ref)->push_back(static_cast<int>(wParam));
        if (message == WM_NCDESTROY)
            ATL::XUnsubclassWindow(hwnd, WatchReady, 1);
        return ATL::XCallNextSubclassProc(hwnd, message, wParam, lParam);
    }
};

// The folder of the screenshots, below the build's scratch folder.
std::wstring ArtefactPath(const wchar_t* name)
{
    std::wstring path = WinePath(PN_TEST_TMP);
    CreateDirectoryW(path.c_str(), nullptr);
    path += L"\\dialogs";
    CreateDirectoryW(path.c_str(), nullptr);
    return path + L"\\" + name;
}

} // namespace

TEST(CThumbNavWindow, ThumbnailPlaceInItsCell)
{
    struct Case
    {
        int tw, th, cw, ch;
        RECT place;
    } const cases[] = {
        {50, 200, 100, 100, {37, 0, 62, 100}}, // r = 2: 25 x 100, centred
        {200, 50, 100, 100, {0, 37, 100, 62}},
        {40, 40, 100, 100, {0, 0, 100, 100}},  // smaller than the cell: enlarged
        {100, 100, 120, 120, {0, 0, 120, 120}},
        {0, 50, 100, 100, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT place = FitThumbnailInCell(c.tw, c.th, c.cw, c.ch);
        EXPECT_TRUE(EqualRect(&place, &c.place))
            << c.tw << "x" << c.th << ": " << place.left << "," << place.top << " "
            << place.right << "," << place.bottom;
    }
}

TEST(CThumbNavWindow, NeighboursFollowTheStripsSize)
{
    WindowHolder host(CreateTestWindow(0, 0, 1000, 200, nullptr, WS_POPUP));
    CThumbNavWindow strip;
    RECT rect = {0, 0, 100, 100};
    ASSERT_TRUE(strip.Create(host.get(), rect, nullptr, WS_CHILD | WS_VISIBLE));
    struct Case
    {
        int w, h, neighbours;
    } const cases[] = {{199, 100, 0}, {200, 100, 1}, {299, 100, 1}, {300, 100, 2},
                       {800, 120, 4}, {1200, 120, 6}};
    for (const Case& c : cases) {
        strip.MoveWindow(0, 0, c.w, c.h, FALSE);
        EXPECT_EQ(c.neighbours, strip.GetNeighbours()) << c.w << "x" << c.h;
        EXPECT_EQ(c.h, strip.GetCellSize());
    }
    // An empty list: a black strip, nothing to ask for.
    EXPECT_EQ(-1, strip.NextMissingThumbnail());
    const XBitmap& shown = strip.GetStripBitmap();
    ASSERT_TRUE(shown.bits);
    EXPECT_EQ(0u, shown.GetPixel(600, 60));
    EXPECT_EQ(0u, shown.GetPixel(0, 0));
    strip.DestroyWindow();
}

// With one neighbour each side, the background filling asks for the current page, then
// +1, -1, +2 ... up to five pages away; the page six away waits until the strip is wider.
TEST(CThumbNavWindow, FillsFromTheCurrentPageOutwardsWithTheRealEngine)
{
    StripFixture f(12, 5);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Create(240, 120));
    EXPECT_EQ(1, f.strip.GetNeighbours());
    ASSERT_TRUE(f.WaitFilled());
    EXPECT_EQ(Show({5, 6, 4, 7, 3, 8, 2, 9, 1, 10, 0}), Show(f.ready));
    EXPECT_FALSE(f.strip.HasThumbnail(11));

    // The 50 x 200 page fits its 120 x 120 cell as 30 x 120 at (45, 0), on the thumbnail
    // background.
    const XBitmap* tall = f.strip.GetEntry(3);
    ASSERT_TRUE(tall && tall->bits);
    EXPECT_EQ(120, tall->width);
    EXPECT_EQ(THUMBNAV_THUMB_BACKGROUND, tall->GetPixel(44, 60));
    EXPECT_TRUE(Near(PageColour(3), tall->GetPixel(45, 0)));
    EXPECT_TRUE(Near(PageColour(3), tall->GetPixel(73, 119)));
    EXPECT_EQ(THUMBNAV_THUMB_BACKGROUND, tall->GetPixel(76, 60));

    // Wider: six neighbours; the owner's update starts the chain again, which fetches the
    // last page.
    SetWindowPos(f.window, nullptr, 0, 0, 1200, 120, SWP_NOZORDER | SWP_NOACTIVATE);
    f.strip.MoveWindow(0, 0, 1200, 120, FALSE);
    EXPECT_EQ(6, f.strip.GetNeighbours());
    f.strip.UpdateThumbnail(5);
    ASSERT_TRUE(f.WaitFilled());
    EXPECT_TRUE(f.strip.HasThumbnail(11));
    EXPECT_EQ(11, f.ready.back());

    // The strip as drawn: black edges, the current page in the middle cell inside its
    // orange frame, neighbours on both sides.
    const XBitmap& shown = f.strip.GetStripBitmap();
    const int x0 = (1200 - 120) / 2;
    EXPECT_EQ(0u, shown.GetPixel(2, 2));
    EXPECT_EQ(THUMBNAV_FRAME, shown.GetPixel(x0 + 2, 60));
    EXPECT_EQ(THUMBNAV_FRAME, shown.GetPixel(x0 + 4, 60));
    EXPECT_TRUE(Near(PageColour(5), shown.GetPixel(x0 + 60, 60)));
    EXPECT_TRUE(Near(PageColour(6), shown.GetPixel(x0 + 120 + 40, 60)));
    EXPECT_TRUE(Near(PageColour(4), shown.GetPixel(x0 - 40, 60)));
    // ... and on the screen.
    POINT middle = {x0 + 60, 60};
    ClientToScreen(f.strip.m_hWnd, &middle);
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return Near(PageColour(5), GetPixel(screen, middle.x, middle.y)); }));
    ReleaseDC(nullptr, screen);

    XBitmap shot;
    ASSERT_TRUE(shot.CopyFrom(shown));
    shot.ConvertBpp(24);
    EXPECT_TRUE(shot.SaveAsBmp(ArtefactPath(L"thumbnav-strip.bmp").c_str()));
}

// A page the engine cannot give (the list shrank behind the strip's back) becomes red and is
// never asked for again; removing pages keeps the entries of the others, and removing the
// last page while it is current makes the one before it current.
TEST(CThumbNavWindow, UnavailablePagesAndRemovedPages)
{
    StripFixture f(12, 11);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Create(720, 120)); // four neighbours
    ASSERT_TRUE(f.WaitFilled());
    EXPECT_EQ(Show({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), Show(f.ready));

    // A fresh list of the same pages; then the shared list loses its last two pages.
    f.strip.AttachFileList(&f.host.viewState);
    EXPECT_FALSE(f.strip.HasThumbnail(11));
    {
        XAutoLock hold(f.host.viewState.lock);
        f.host.viewState.fileList.SetCurrent(11);
        f.host.viewState.fileList.RemoveCurrent();
        f.host.viewState.fileList.RemoveCurrent();
    }
    f.strip.UpdateThumbnail(11);
    ASSERT_TRUE(f.strip.HasThumbnail(11));
    EXPECT_EQ(THUMBNAV_NO_THUMBNAIL, f.strip.GetEntry(11)->GetPixel(50, 50));
    EXPECT_NE(11, f.strip.NextMissingThumbnail()) << "a red page is not asked for again";

    f.strip.RemoveItem(11);
    EXPECT_EQ(11, f.strip.GetPageCount());
    EXPECT_EQ(10, f.strip.nCurrent) << "the page before the removed last one";
    const XBitmap* page5 = f.strip.GetEntry(5);
    f.strip.RemoveItem(4);
    EXPECT_EQ(page5, f.strip.GetEntry(4)) << "the later entries move down";
    EXPECT_EQ(10, f.strip.GetPageCount());
    EXPECT_EQ(9, f.strip.nCurrent);
    f.strip.RemoveItem(-1);
    f.strip.RemoveItem(10);
    EXPECT_EQ(10, f.strip.GetPageCount());
}

TEST(CThumbNavWindow, EmptyListDrawsBlackAndAsksNothing)
{
    StripFixture f(0, 0);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Create(600, 100));
    EXPECT_EQ(-1, f.strip.nCurrent);
    EXPECT_EQ(0, f.strip.GetPageCount());
    // The creation's timer fires and asks for nothing.
    dialogtest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(f.ready.empty());
    EXPECT_EQ(-1, f.strip.NextMissingThumbnail());
    const XBitmap& shown = f.strip.GetStripBitmap();
    ASSERT_TRUE(shown.bits);
    EXPECT_EQ(0u, shown.GetPixel(300, 50));
    f.strip.UpdateThumbnail(0);
    f.strip.RemoveItem(0);
    EXPECT_EQ(0u, shown.GetPixel(300, 50));
}
