// A real main window in this process with the real engine: moving through the pages, what
// happens at either end of the list (actions 0-3), the slideshow on an injected clock,
// zoom steps on a shown page, the page slider dragged with the mouse, and the work that
// waits while an archive is listed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/shell/ProgramDriver.h"

#include "data/resource.h"
#include "foundation/XLanguage.h"
#include "skin/XSkinControl.h"
#include "skin/XSkinSlider.h"
#include "tests/engine/ImageCacheTestSupport.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/PageFixtures.h"

using namespace shelltest;

namespace {

std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// A folder of count pages p01.. (distinct colours).
struct PageFolder
{
    // The pages opened in the window (the folder as its command line).
    void OpenIn(LiveWindow& live) const
    {
        live.window.OpenPath((L"\"" + folder.Path() + L"\"").c_str());
    }
    explicit PageFolder(int count)
    {
        for (int page = 1; page <= count; page++) {
            wchar_t name[16];
            swprintf(name, 16, L"p%02d.png", page);
            folder.WriteFile(name, PageBytes(PageColour(page)));
        }
    }
    ScratchFolder folder;
};

// The WM_COMMAND ids posted to the window and still waiting in its queue (taken out).
std::vector<UINT> PostedCommands(HWND window)
{
    std::vector<UINT> ids;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        ids.push_back(LOWORD(msg.wParam));
    return ids;
}

bool Shown(LiveWindow& live, UINT id)
{
    XSkinControl* control = live.window.GetSkinRoot().GetControl(id);
    return control && control->IsShown();
}

} // namespace

TEST(MainWindowNavigation, EndOfListActions)
{
    PageFolder pages(3);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    pages.OpenIn(live);
    ASSERT_EQ(3, live.Count());
    const struct
    {
        int action;
        int atEnd;
        const wchar_t* message; // the on-screen message, or null
        UINT posted;            // the command posted, or 0
        bool panel;             // the ask panel is shown
    } cases[] = {
        {0, 1, L"TEXT_MSG_LASTPAGE", 0, false},
        {0, 0, L"TEXT_MSG_FIRSTPAGE", 0, false},
        {1, 1, nullptr, 0, true},
        {2, 1, nullptr, CMD_HOME_WITH_MESSAGE, false},
        {2, 0, nullptr, CMD_END_WITH_MESSAGE, false},
        {3, 1, nullptr, CMD_NEXTPATH, false},
        {3, 0, nullptr, CMD_PREVPATH, false},
    };
    g_settings.bNoCenterMessage2 = 0; // the centred pair
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action * 10 + c.atEnd);
        g_settings.nLastFileActionImage = c.action;
        live.window.GoToPage(c.atEnd ? 2 : 0);
        live.window.ShowMessageText(L"");
        live.window.HideAskNextActionPanel(0);
        PostedCommands(live.window.m_hWnd);
        live.window.MovePage(c.atEnd ? 1 : -1, 1, 0);
        EXPECT_EQ(c.atEnd ? 2 : 0, live.Current()) << "the page does not change";
        EXPECT_EQ(c.message ? Text(c.message) : std::wstring(), live.Message());
        const std::vector<UINT> posted = PostedCommands(live.window.m_hWnd);
        EXPECT_EQ(c.posted ? 1u : 0u, posted.size());
        if (c.posted && !posted.empty()) {
            EXPECT_EQ(c.posted, posted[0]);
        }
        EXPECT_EQ(c.panel, Shown(live, STATIC_ASKNEXTACTION_PANEL1));
        if (c.panel) {
            EXPECT_EQ(Text(L"TEXT_MSG_LASTPAGE"),
                      live.window.GetSkinRoot().GetControl(STATIC_ASKNEXTACTION1)->GetText().GetString());
        }
    }
    // Moves inside the list: by one, then clamped by the page count.
    live.window.GoToPage(0);
    live.window.MovePage(1, 1, 0);
    EXPECT_EQ(1, live.Current());
    EXPECT_NE(std::wstring::npos, live.Title().find(L"p02.png [2/3]"));
    live.window.MovePage(10, 1, 0);
    EXPECT_EQ(2, live.Current());

    // With one page, the jump of action 2 becomes the notice.
    PageFolder single(1);
    live.window.ClearFileList();
    single.OpenIn(live);
    ASSERT_EQ(1, live.Count());
    g_settings.nLastFileActionImage = 2;
    live.window.MovePage(1, 1, 0);
    EXPECT_TRUE(PostedCommands(live.window.m_hWnd).empty());
    EXPECT_EQ(Text(L"TEXT_MSG_LASTPAGE"), live.Message());
}

TEST(MainWindowNavigation, SlideshowTicksOnTheInjectedClock)
{
    PageFolder pages(3);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    pages.OpenIn(live);
    live.window.SetTickSource(FakeTickCount);
    const DWORD t = FakeNow() = 200000;
    live.window.StartSlideshow(3);
    EXPECT_EQ(3, live.window.GetSlideshowInterval());
    EXPECT_NE(std::wstring::npos, live.Message().find(L"3"));

    FakeNow() = t + 3000;
    live.window.OnSlideshowTick();
    EXPECT_EQ(0, live.Current()) << "exactly 3000 ms is not enough";
    FakeNow() = t + 3100;
    live.window.OnSlideshowTick();
    EXPECT_EQ(1, live.Current());

    // A manual move starts the interval anew.
    FakeNow() = t + 5000;
    live.window.GoToPage(0);
    FakeNow() = t + 6200;
    live.window.OnSlideshowTick();
    EXPECT_EQ(0, live.Current()) << "only 1200 ms after the manual move";
    FakeNow() = t + 8100;
    live.window.OnSlideshowTick();
    EXPECT_EQ(1, live.Current());

    // At the end: the loop posts the jump to the first page; without it the show stops.
    live.window.GoToPage(2);
    PostedCommands(live.window.m_hWnd);
    g_settings.bSlideshowLoop = 1;
    FakeNow() = t + 20000;
    live.window.OnSlideshowTick();
    const std::vector<UINT> posted = PostedCommands(live.window.m_hWnd);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(static_cast<UINT>(CMD_HOME), posted[0]);
    g_settings.bSlideshowLoop = 0;
    FakeNow() = t + 30000;
    live.window.OnSlideshowTick();
    EXPECT_EQ(0, live.window.GetSlideshowInterval());
    EXPECT_EQ(Text(L"TEXT_MSG_SLIDESHOWSTOP"), live.Message());
}

TEST(MainWindowNavigation, ZoomStepsOnAShownPageAndAMoveResetsThem)
{
    PageFolder pages(2);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.ZoomBy(10);
    EXPECT_FALSE(live.window.IsZoomActive()) << "nothing happens with an empty list";
    pages.OpenIn(live);
    // A 320 x 240 page, not enlarged, is shown at 100 %.
    live.window.ZoomBy(10);
    EXPECT_EQ(110, live.window.GetZoomPercent());
    EXPECT_EQ(L"110%", live.Message());
    live.window.ZoomBy(-1);
    EXPECT_EQ(109, live.window.GetZoomPercent());
    live.window.ZoomReset();
    EXPECT_EQ(100, live.window.GetZoomPercent());
    EXPECT_TRUE(live.window.IsZoomActive());
    live.window.MovePage(1, 1, 0);
    EXPECT_FALSE(live.window.IsZoomActive()) << "a page move resets the zoom";
    g_settings.bZoomFix = 1;
    live.window.ZoomBy(10);
    live.window.MovePage(-1, 1, 0);
    EXPECT_EQ(110, live.window.GetZoomPercent()) << "unless the zoom is kept";
}

TEST(MainWindowNavigation, PageSliderDraggedWithTheMouseChangesThePage)
{
    PageFolder pages(41);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    pages.OpenIn(live);
    ASSERT_EQ(41, live.Count());
    XSkinSlider* slider = live.window.GetPageSlider();
    ASSERT_TRUE(slider);
    ASSERT_TRUE(dialogtest::PumpUntil([&] {
        const RECT& r = slider->GetRect();
        return slider->IsShown() && r.right - r.left == 123;
    })) << "3 pixels a page: " << slider->IsShown() << " " << slider->GetRect().left << ".."
        << slider->GetRect().right;
    SetForegroundWindow(live.window.m_hWnd);
    const RECT r = slider->GetRect();
    POINT from = {r.left + 3, (r.top + r.bottom) / 2};
    POINT to = {r.right - 2, from.y};
    live.window.ClientToScreen(&from);
    live.window.ClientToScreen(&to);
    const auto send = [](DWORD flags) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof(input));
    };
    SetCursorPos(from.x, from.y);
    dialogtest::PumpUntil([] { return false; }, 100);
    send(MOUSEEVENTF_LEFTDOWN);
    for (int x = from.x; x <= to.x; x += 10) {
        SetCursorPos(x, to.y);
        send(MOUSEEVENTF_MOVE);
        dialogtest::PumpUntil([] { return false; }, 20);
    }
    SetCursorPos(to.x, to.y);
    send(MOUSEEVENTF_MOVE);
    send(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return live.Current() >= 35; }))
        << live.Current();
    EXPECT_NE(std::wstring::npos, live.Title().find(L"[" + std::to_wstring(live.Current() + 1) + L"/41]"));
}

TEST(MainWindowNavigation, ZoomNavigatorFollowsAScrollableZoom)
{
    PageFolder pages(1);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    pages.OpenIn(live);
    while (live.window.GetZoomPercent() < 400)
        live.window.ZoomBy(10);
    EXPECT_TRUE(Shown(live, STATIC_ZOOMPANEL)) << "a 320 x 240 page at 400 % does not fit";
    live.window.CloseZoomPanel();
    EXPECT_FALSE(Shown(live, STATIC_ZOOMPANEL));
    live.window.ZoomBy(10);
    EXPECT_FALSE(Shown(live, STATIC_ZOOMPANEL)) << "closed by the user, it stays closed";
    live.window.ToggleZoomPanel();
    EXPECT_TRUE(Shown(live, STATIC_ZOOMPANEL));
    live.window.ZoomReset();
    EXPECT_FALSE(Shown(live, STATIC_ZOOMPANEL)) << "the page fits again";
}

TEST(MainWindowNavigation, CommentOfAJpegIsShownLiterally)
{
    // A JPEG whose comment marker holds markup.
    std::string jpeg = PageBytes(PageColour(1), 64, 48, true);
    const std::string comment = "<b>bold</b> & co";
    std::string marker = "\xFF\xFE";
    marker += static_cast<char>((comment.size() + 2) >> 8);
    marker += static_cast<char>((comment.size() + 2) & 0xFF);
    marker += comment;
    jpeg.insert(2, marker);
    ScratchFolder folder;
    folder.WriteFile(L"noted.jpg", jpeg);
    LiveWindow live;
    g_settings.bShowExif = 1;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((folder / L"noted.jpg").c_str());
    XSkinControl* panel = live.window.GetSkinRoot().GetControl(
        g_settings.bUseSmallExifFont ? STATIC_EXIFINFO2 : STATIC_EXIFINFO1);
    ASSERT_TRUE(panel);
    const std::wstring markup = panel->GetText().GetString();
    EXPECT_NE(std::wstring::npos, markup.find(L"&lt;b&gt;bold&lt;/b&gt; &amp; co")) << "escaped";
    EXPECT_EQ(std::wstring::npos, markup.find(L"<b>"));
    const std::wstring plain = live.window.GetInfoText().GetString();
    EXPECT_NE(std::wstring::npos, plain.find(L": <b>bold</b> & co")) << "the copy as it stands";
    EXPECT_NE(std::wstring::npos, plain.find(L"noted.jpg [1/1]\r\n"));
    EXPECT_TRUE(panel->IsShown());
}

namespace {

// Three pages a, b, c of the engine tests' own format, b decoding only when the test's
// gate opens; b.hcs is in the list, and a is shown.
struct GatedPages
{
    GatedPages()
    {
        cachetest::RegisterTestCodec();
        const char* names[] = {"a.hcs", "b.hcs", "c.hcs"};
        for (int i = 0; i < 3; i++) {
            const auto bytes = cachetest::MakeTestImage(
                40, 30, 0xFF000000u | PageColour(i + 1), 0,
                i == 1 ? cachetest::kGated : cachetest::kNotGated);
            folder.WriteFile(std::wstring(names[i], names[i] + 5),
                             std::string(bytes.begin(), bytes.end()));
        }
    }
    bool OpenIn(LiveWindow& live)
    {
        if (!live.Open())
            return false;
        {
            XAutoLock hold(live.State().lock);
            for (const wchar_t* name : {L"a.hcs", L"b.hcs", L"c.hcs"})
                live.State().fileList.AddFile((folder / name).c_str(), nullptr, -1);
            live.State().fileList.SetCurrent(0);
        }
        live.window.ShowImage(0, 0, 0, -1);
        return WaitFor([&] { return live.Title().find(L"a.hcs [1/3]") != std::wstring::npos; });
    }
    ScratchFolder folder;
};

} // namespace

// A page whose decode takes long leaves its show pending: the window goes on, the last
// page's title stays, and a page turn meanwhile moves the list at once; its show replaces
// the pending one's rest, so the page after it is what is shown in the end.
TEST(MainWindowNavigation, ATurnDuringASlowPageReplacesItsShow)
{
    GatedPages pages;
    cachetest::GateScope gate; // closed before a shows: a read-ahead of b waits at it too
    LiveWindow live;
    ASSERT_TRUE(pages.OpenIn(live));
    live.window.MovePage(1, 1, 0);
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_TRUE(live.window.IsShowPending());
    EXPECT_NE(std::wstring::npos, live.Title().find(L"a.hcs [1/3]"));
    live.window.MovePage(1, 1, 0);
    EXPECT_EQ(2, live.Current()) << "the turn moved the list while b decodes";
    EXPECT_TRUE(live.window.IsShowPending());
    gate.Open();
    EXPECT_TRUE(WaitFor([&] { return !live.window.IsShowPending(); }));
    EXPECT_NE(std::wstring::npos, live.Title().find(L"c.hcs [3/3]"));
}

// A close while a decode runs that cannot be given up does not wait for it: the engine is
// left running (the program then ends its process), and its report of the finished page
// reaches no window.
TEST(MainWindowNavigation, ACloseDuringASlowPageDoesNotWaitForIt)
{
    GatedPages pages;
    cachetest::GateScope gate;
    LiveWindow live;
    ASSERT_TRUE(pages.OpenIn(live));
    live.window.MovePage(1, 1, 0);
    ASSERT_TRUE(gate.WaitReached());
    ASSERT_TRUE(live.window.IsShowPending());
    const DWORD start = GetTickCount();
    live.window.DestroyWindow();
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_TRUE(live.window.IsEngineLeftRunning());
    gate.Open(); // the engine finishes the page and stops with the link
}
