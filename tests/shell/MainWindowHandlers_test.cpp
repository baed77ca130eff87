// The main window's command handlers in this process: their rules as tables (quarter-turn
// steps, the animation timer, fitting the window, photo-folder paths, the map address),
// then a real window with the real engine: animation playing and stepping, the photo
// folders, fitting the window, and the dialogs reached through a recording IDialogServices.
#include <gtest/gtest.h>

#include <windows.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "data/resource.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "skin/XSkinControl.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"
#include "tests/shell/RecordingServices.h"

using namespace shelltest;

namespace {

// Looks the key up in the "TEXT" section of the loaded language, so expectations follow whatever
// language is active instead of fixed English words.
std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

} // namespace

// Rotation is a code, not a count of turns: 1 is one step left, 2 is one step right and 3 is the
// half turn that both directions reach on their second step. Adding or subtracting one would
// therefore give a wrong order.
TEST(CommandRules, QuarterTurnsCycleAndOtherValuesStay)
{
    for (UINT id : {CMD_ROTATE_TO_LEFT, CMD_ROTATE_TO_RIGHT}) {
        std::vector<int> seen;
        int rotation = 0;
        // Each result is fed into the next call, so the four steps trace the whole cycle from 0
        // back to 0.
        for (int i = 0; i < 4; i++)
            seen.push_back(rotation = NextRotation(rotation, id));
        EXPECT_EQ((id == CMD_ROTATE_TO_LEFT ? std::vector<int>{1, 3, 2, 0}
                                            : std::vector<int>{2, 3, 1, 0}),
                  seen);
    }
    // Values outside 0 to 3 are not on the cycle and must come back unchanged, in either
    // direction.
    EXPECT_EQ(4, NextRotation(4, CMD_ROTATE_TO_LEFT));
    EXPECT_EQ(-1, NextRotation(-1, CMD_ROTATE_TO_RIGHT));
    EXPECT_EQ(2, NextRotation(2, CMD_ROTATION_L90)) << "only the two step commands turn";
}

// The rule under test: a frame moves on once now - start reaches the delay. Its successor is dated
// start + delay, so small lateness does not add up. After a long stall it is dated now, so the
// animation does not race through the missed frames. The table puts the limit between 500 ms late,
// which still catches up, and 600 ms late, which restarts.
TEST(CommandRules, AnimationTimerKeepsThePaceAndRestartsAfterLongStalls)
{
    struct Case
    {
        const char* name;
        DWORD now, start;
        // showFrames and stateFrames can disagree, and the smaller one bounds the next frame. With
        // frame 1, showFrames 3 and stateFrames 2, frame 2 would be past the end, so the answer is
        // 0.
        int delay, frame, showFrames, stateFrames;
        bool advance;
        int next;
        // When nothing advances, the start passed in must come back untouched, or the wait would
        // begin again at every timer call.
        DWORD nextStart;
    } cases[] = {
        {"before the delay", 1099, 1000, 100, 0, 3, 3, false, 0, 1000},
        {"on time", 1100, 1000, 100, 0, 3, 3, true, 1, 1100},
        {"300 ms late: the next frame started 300 ms ago", 1400, 1000, 100, 1, 3, 3, true, 2, 1100},
        {"500 ms late still catches up", 1600, 1000, 100, 1, 3, 3, true, 2, 1100},
        {"600 ms late: the next frame starts now", 1700, 1000, 100, 1, 3, 3, true, 2, 1700},
        {"the last frame wraps", 1100, 1000, 100, 2, 3, 3, true, 0, 1100},
        {"fewer frames in the view now", 1100, 1000, 100, 1, 3, 2, true, 0, 1100},
        {"delay 0 holds the frame", 900000, 1000, 0, 1, 3, 3, false, 1, 1000},
        {"the tick count wraps", 0x40, 0xFFFFFF00u, 100, 0, 3, 3, true, 1, 0xFFFFFF64u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrap case relies on unsigned subtraction: 0x40 - 0xFFFFFF00 is 0x140, or 320 ms,
        // which is past the delay of 100. The new start is 0xFFFFFF00 + 100 = 0xFFFFFF64, still
        // before the wrap.
        const AnimationTick tick =
            ComputeAnimationTick(c.now, c.start, c.delay, c.frame, c.showFrames, c.stateFrames);
        EXPECT_EQ(c.advance, tick.advance);
        EXPECT_EQ(c.next, tick.frame);
        EXPECT_EQ(c.nextStart, tick.frameStart);
    }
}

// Two calculations work together here: the size the image needs, then the window rectangle that
// gives the canvas that size.
TEST(CommandRules, FittingTheWindowKeepsTheCentreAndTheMinimum)
{
    // page size, two pages, zoom: the size the window makes room for
    EXPECT_EQ(400, ComputeFitImageSize({400, 300}, 0, 0, 100).cx);
    EXPECT_EQ(800, ComputeFitImageSize({400, 300}, 1, 0, 100).cx) << "two pages side by side";
    // With the third argument set, the size is scaled by the percentage and not doubled, although
    // the second argument is 1: 400 * 150 / 100 = 600 and 300 * 150 / 100 = 450.
    const SIZE zoomed = ComputeFitImageSize({400, 300}, 1, 1, 150);
    EXPECT_EQ(600, zoomed.cx) << "the zoom scales the view as drawn";
    EXPECT_EQ(450, zoomed.cy);

    // Expected rectangles follow from room = window - (canvas - margins), new size = image + room,
    // and an origin moved by half the difference in size. For the first case the width is 1000 +
    // 20 = 1020, and the left edge is 100 + (800 - 1020) / 2 = -10.
    struct Case
    {
        const char* name;
        RECT window, canvas, margins;
        SIZE image;
        RECT expected;
    } cases[] = {
        // window 800 x 600 with a canvas of 780 x 540: 20 x 60 of frame and bars
        {"grows around the centre", {100, 100, 900, 700}, {10, 40, 790, 580}, {0, 0, 0, 0},
         {1000, 700}, {-10, 20, 1010, 780}},
        {"shrinks around the centre", {100, 100, 900, 700}, {10, 40, 790, 580}, {0, 0, 0, 0},
         {500, 400}, {240, 170, 760, 630}},
        {"locked bars take their room from the canvas", {100, 100, 900, 700},
         {10, 40, 790, 580}, {0, 30, 0, 40}, {500, 400}, {240, 135, 760, 665}},
        {"never below 320 x 240", {100, 100, 900, 700}, {10, 40, 790, 580}, {0, 0, 0, 0},
         {16, 16}, {340, 280, 660, 520}},
        {"odd differences round towards zero", {0, 0, 401, 301}, {0, 0, 401, 301},
         {0, 0, 0, 0}, {500, 400}, {-49, -49, 451, 351}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With locked bars of 30 and 40 the usable canvas height is 540 - 70 = 470, so the room is
        // 130 and the window becomes 400 + 130 = 530 high. In the odd case (401 - 500) / 2 gives
        // -49, where rounding down would give -50. The minimum applies to the window, not to the
        // image: 16 + 20 = 36 is raised to 320.
        const RECT r = ComputeFitWindowRect(c.window, c.canvas, c.margins, c.image);
        EXPECT_EQ(c.expected.left, r.left);
        EXPECT_EQ(c.expected.top, r.top);
        EXPECT_EQ(c.expected.right, r.right);
        EXPECT_EQ(c.expected.bottom, r.bottom);
    }
}

// A setting that starts with "./" or ".\" is taken from the folder of the file shown. For a path
// of the form archive|entry that is the folder holding the archive, not the folder inside it. An
// absolute path passes through, and an empty setting stays empty instead of turning into the
// page's folder.
TEST(CommandRules, PhotoFolderPaths)
{
    CStringW app = GetAppFolder();
    // The expected path adds its own backslash, so a trailing one here would double it.
    RemoveTrailingSlash(app);
    const struct
    {
        const wchar_t* setting;
        const wchar_t* shown;
        std::wstring expected;
    } cases[] = {
        {L"./sub", L"C:\\pics\\a.jpg", L"C:\\pics\\sub"},
        {L".\\sub\\deeper", L"C:\\pics\\a.jpg", L"C:\\pics\\sub\\deeper"},
        {L"./sub", L"C:\\pics\\book.zip|dir\\a.jpg", L"C:\\pics\\sub"},
        {L"%appfolder%\\photos", L"C:\\pics\\a.jpg", std::wstring(app) + L"\\photos"},
        {L"D:\\keep", L"C:\\pics\\a.jpg", L"D:\\keep"},
        {L"", L"C:\\pics\\a.jpg", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, std::wstring(ResolvePhotoFolder(c.setting, c.shown))) << c.setting;
}

// The map address needs a point in its numbers whatever the C locale says, because a comma already
// separates latitude from longitude.
TEST(CommandRules, MapAddressKeepsTheDecimalPointUnderACommaLocale)
{
    // Copied into a string at once, since later setlocale calls may overwrite the buffer the
    // returned pointer refers to.
    const std::string before = setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    // Run-time libraries know the same locale by different names, so several spellings are tried
    // and the first accepted one is used.
    for (const char* name : {"German_Germany.1252", "German", "de-DE", "de_DE"}) {
        if (setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    }
    if (!comma) {
        setlocale(LC_ALL, before.c_str());
        GTEST_SKIP() << "no locale with a decimal comma here";
    }
    // What another thread's locale does to the run-time library's own formatting.
    char probe[32];
    // Shows that the locale really is in force for printf formatting. Without this a pass could
    // just mean that no comma was ever at stake.
    snprintf(probe, sizeof(probe), "%.1f", 1.5);
    const std::string commaProbe = probe;
    const CStringW text = FormatMapCoordinates(37.5665, -126.978);
    // Both values lie below half of the sixth decimal, so they must print as plain zeros and not
    // in exponent form.
    const CStringW small = FormatMapCoordinates(0.0000004, 1e-7);
    // Read before the old locale is put back, to show that the formatting did not get its point by
    // switching the locale of the whole process.
    const std::string after = setlocale(LC_ALL, nullptr);
    // Restored ahead of the checks, so that the code after this line, including the reporting of
    // failures, runs under the former locale.
    setlocale(LC_ALL, before.c_str());
    EXPECT_EQ("1,5", commaProbe) << "the locale " << comma << " writes a comma";
    EXPECT_EQ(L"37.566500,-126.978000", std::wstring(text));
    EXPECT_EQ(L"0.000000,0.000000", std::wstring(small));
    EXPECT_NE(std::string::npos, after.find(comma[0] == 'G' ? "German" : "de")) << "locale left alone";
}

namespace {

// The colour at the centre of the page's area of the canvas (moved by dx, dy) as the skin
// last painted it.
COLORREF CanvasCentre(CMainWindow& window, int dx = 0, int dy = 0)
{
    // The bars may cover part of the canvas, so the centre is that of the canvas less the bar
    // margins. Taking the bare canvas would miss the page's centre when the margins differ from
    // side to side.
    const RECT canvas = window.GetSkinRoot().GetControl(STATIC_CANVAS)->GetRect();
    const RECT bars = window.GetBarMargins();
    const XBitmap& buffer = window.GetSkinRoot().GetBackBuffer();
    const int x = (canvas.left + bars.left + canvas.right - bars.right) / 2 + dx;
    const int y = (canvas.top + bars.top + canvas.bottom - bars.bottom) / 2 + dy;
    // Rows are counted from the top and pixels are stored blue, green, red, hence the reversed
    // indices in the RGB call.
    const BYTE* p = buffer.bits + y * buffer.stride + x * (buffer.bitsPerPixel / 8);
    return RGB(p[2], p[1], p[0]);
}

// The centre pixel of the clipboard's bitmap (1 when there is none).
COLORREF ClipboardCentre()
{
    // The fallback also covers a clipboard that cannot be opened, so a failed read shows up as a
    // colour mismatch.
    COLORREF colour = 1;
    if (!OpenClipboard(nullptr))
        return colour;
    if (HANDLE dib = GetClipboardData(CF_DIB)) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        // A DIB height is negative when its rows run from the top down. The middle row serves for
        // either direction as long as the picture has one colour.
        const int width = header->biWidth, height = abs(header->biHeight);
        const int bytes = header->biBitCount / 8;
        // DIB rows are padded to a multiple of four bytes: 3 pixels of 3 bytes make 9, which
        // becomes (9 + 3) & ~3 = 12.
        const int stride = (width * bytes + 3) & ~3;
        // The pixels are taken to start right after the header, which holds for a bitmap without
        // colour table or masks.
        const BYTE* p = reinterpret_cast<const BYTE*>(header) + header->biSize +
                        (height / 2) * stride + (width / 2) * bytes;
        colour = RGB(p[2], p[1], p[0]);
        // The handle belongs to the clipboard, so it is unlocked but not freed.
        GlobalUnlock(dib);
    }
    CloseClipboard();
    return colour;
}

std::wstring AnimInfo(CMainWindow& window)
{
    // A skin without this control gives a readable text in the failure message instead of a null
    // access.
    XSkinControl* info = window.GetSkinRoot().GetControl(STATIC_ANIMINFO);
    return info ? std::wstring(info->GetText()) : L"(no control)";
}

// A live window on the fake clock with the recording dialogs.
struct HandlerWindow
{
    // The clock and the dialogs are set before Open, so the first page shown already takes its
    // start time from the fake clock.
    HandlerWindow()
    {
        live.window.SetTickSource(FakeTickCount);
        live.window.SetDialogServices(&services);
    }
    bool Open(const std::wstring& path)
    {
        if (!live.Open())
            return false;
        live.window.OpenPath(path.c_str());
        // An opened window is not enough: the path must also have put at least one page into the
        // list.
        return live.Count() > 0;
    }
    // Opens a page "p01.png" of its own folder (its path in page).
    bool OpenPage()
    {
        page = folder.WriteFile(L"p01.png", PageBytes(PageColour(1)));
        return Open(page);
    }
    // Declared before the window and therefore destroyed after it, so the files are still there
    // while the window shuts down.
    ScratchFolder folder;
    std::wstring page;
    LiveWindow live;
    RecordingServices services;
};

using dialogtest::DialogWith;

// Script steps: wait for the program's message box, keep its caption, press its first
// button.
void AnswerBox(dialogtest::Script& script, std::wstring* caption)
{
    // This only queues the steps; they take effect while the script runs. The caption is written
    // through the pointer at that time, so the string must outlive the run.
    script.Then([] { return DialogWith(XMessageBox::ID_BUTTON1) != nullptr; }).Do([caption] {
        HWND box = DialogWith(XMessageBox::ID_BUTTON1);
        *caption = WindowText(box);
        // Posted, not sent, so the step returns at once and the box handles the click in its own
        // message loop.
        PostMessageW(GetDlgItem(box, XMessageBox::ID_BUTTON1), BM_CLICK, 0, 0);
    });
}

} // namespace

TEST(MainWindowHandlers, AnimationPlaysStepsAndPauses)
{
    ScratchFolder folder;
    const COLORREF red = RGB(220, 30, 30), green = RGB(30, 200, 40), blue = RGB(40, 60, 230);
    // One solid colour per frame lets a single pixel tell which frame is on screen. The delay is
    // 100 ms.
    const std::wstring gif = folder.WriteFile(L"anim.gif", AnimatedGifBytes({red, green, blue}, 320, 240, 100));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(gif));
    CMainWindow& window = w.live.window;
    EXPECT_EQ(red, CanvasCentre(window));
    EXPECT_EQ(L"1 / 3", AnimInfo(window));

    // The frames follow their delays on the window's clock.
    FakeNow() += 99;
    window.OnAnimationTimer();
    EXPECT_EQ(red, CanvasCentre(window)) << "not yet";
    // Red after blue shows the wrap from the last frame to the first; ending on green explains the
    // "2 / 3" below.
    for (COLORREF next : {green, blue, red, green}) {
        FakeNow() += 100;
        window.OnAnimationTimer();
        EXPECT_EQ(next, CanvasCentre(window));
    }
    EXPECT_EQ(L"2 / 3", AnimInfo(window));

    // Stepping pauses: the timer no longer moves on.
    window.OnCommand(CMD_ANIM_NEXT);
    EXPECT_EQ(blue, CanvasCentre(window));
    EXPECT_EQ(L"3 / 3", AnimInfo(window));
    window.OnCommand(CMD_ANIM_NEXT);
    EXPECT_EQ(L"3 / 3", AnimInfo(window)) << "the last frame is the end";
    // Ten times the delay, so a timer that still ran would certainly have changed the frame.
    FakeNow() += 1000;
    window.OnAnimationTimer();
    EXPECT_EQ(blue, CanvasCentre(window)) << "paused";
    // One step more than needed: from the third frame two steps reach the first and the extra one
    // must stop there, where playing would wrap round.
    for (int i = 0; i < 3; i++)
        window.OnCommand(CMD_ANIM_PREV);
    EXPECT_EQ(red, CanvasCentre(window)) << "back from the first frame stays there";
    EXPECT_EQ(L"1 / 3", AnimInfo(window));

    // The copy takes the frame shown.
    window.OnCommand(CMD_ANIM_NEXT);
    window.OnCommand(CMD_COPY2CLIPBOARD);
    EXPECT_EQ(Text(L"TEXT_MSG_COPY2CLIPBOARD"), w.live.Message());
    // Green is the second frame, so a copy that always took the first frame would fail here.
    EXPECT_EQ(green, ClipboardCentre());

    // A new show plays again from the first frame.
    window.ShowImage(0, 0, 0, -1);
    // One delay later the second frame shows, which proves both that the pause is over and that
    // the show began again at the first frame.
    FakeNow() += 100;
    window.OnAnimationTimer();
    EXPECT_EQ(green, CanvasCentre(window));
}

// The steps build on each other: the copy and the refused move must leave the list at three pages,
// so that the real move can be seen to take it to two.
TEST(MainWindowHandlers, PhotoFolderCopiesBelowThePageAndMovesOutOfTheList)
{
    ScratchFolder folder;
    CreateDirectoryW((folder / L"pages").c_str(), nullptr);
    for (int page = 1; page <= 3; page++)
        folder.WriteFile(L"pages\\p0" + std::to_wstring(page) + L".png", PageBytes(PageColour(page)));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(folder / L"pages\\p01.png"));
    ASSERT_EQ(3, w.live.Count());

    // A copy into "./kept", made on the way.
    g_settings.sStoreFilePath = L"./kept";
    w.live.window.OnCommand(CMD_STOREFILE);
    EXPECT_EQ(ReadFileBytes(folder / L"pages\\p01.png"), ReadFileBytes(folder / L"pages\\kept\\p01.png"));
    EXPECT_EQ(Text(L"TEXT_COPY_TO_PHOTOFOLDER1") + L" p01.png", w.live.Message());
    EXPECT_EQ(3, w.live.Count());

    // The page's own folder: the file is already there, nothing changes.
    g_settings.sStoreFilePath = (folder / L"pages").c_str();
    // Cleared first, because the message of the copy above would otherwise still be standing and
    // hide whether this command wrote one.
    w.live.window.SetMessagePanelText(L"", 0);
    w.live.window.OnCommand(CMD_MOVEFILE);
    EXPECT_EQ(3, w.live.Count());
    EXPECT_TRUE(FileExists((folder / L"pages\\p01.png").c_str()));
    EXPECT_EQ(L"", w.live.Message());

    // A move: the page leaves the list, the next one shows.
    g_settings.sStoreFilePath = (folder / L"moved").c_str();
    w.live.window.OnCommand(CMD_MOVEFILE);
    EXPECT_EQ(2, w.live.Count());
    EXPECT_FALSE(FileExists((folder / L"pages\\p01.png").c_str()));
    EXPECT_TRUE(FileExists((folder / L"moved\\p01.png").c_str()));
    EXPECT_EQ(Text(L"TEXT_MOVE_TO_PHOTOFOLDER1") + L" p01.png", w.live.Message());
    // After the first page leaves, the old second page must be on show and not an empty view.
    EXPECT_NE(std::wstring::npos, w.live.Title().find(L"p02.png"));
}

TEST(MainWindowHandlers, PhotoFolderFailuresLoseNothing)
{
    ScratchFolder folder;
    CreateDirectoryW((folder / L"pages").c_str(), nullptr);
    folder.WriteFile(L"pages\\p01.png", PageBytes(PageColour(1)));
    folder.WriteFile(L"pages\\p02.png", PageBytes(PageColour(2)));
    // An ordinary file takes the name, so no folder can be created below it.
    folder.WriteFile(L"a file", "not a folder");
    HandlerWindow w;
    ASSERT_TRUE(w.Open(folder / L"pages\\p01.png"));

    // A folder that cannot be made: the box, then the settings on the photo-folder page.
    g_settings.sStoreFilePath = (folder / L"a file\\sub").c_str();
    std::wstring box;
    dialogtest::Script invalid;
    AnswerBox(invalid, &box);
    // The command blocks inside the message box until the script's step presses the button, so it
    // has to run under the script.
    invalid.Run([&] { w.live.window.OnCommand(CMD_STOREFILE); });
    EXPECT_EQ(Text(L"TEXT_APP_NAME"), box) << "the box of TEXT_MSG_INVALID_PHOTOFOLDER";
    EXPECT_EQ(std::vector<std::wstring>{L"settings 8"}, w.services.calls);

    // The store itself fails (a folder stands where the file would go): the notice, the
    // page stays in the list and on disk.
    CreateDirectoryW((folder / L"store").c_str(), nullptr);
    // The store folder exists and passes the folder check, but a folder with the page's name makes
    // the file operation itself fail. That separates this case from the one above.
    CreateDirectoryW((folder / L"store\\p01.png").c_str(), nullptr);
    g_settings.sStoreFilePath = (folder / L"store").c_str();
    box.clear();
    dialogtest::Script failed;
    AnswerBox(failed, &box);
    w.live.window.SetMessagePanelText(L"", 0);
    failed.Run([&] { w.live.window.OnCommand(CMD_MOVEFILE); });
    EXPECT_EQ(Text(L"TEXT_APP_NAME"), box) << "the box of TEXT_MSG_STOREFILE_FAILED";
    EXPECT_EQ(L"", w.live.Message()) << "no success message";
    // The one call is the "settings 8" recorded in the first half; a failed store must not add
    // another.
    EXPECT_EQ(1u, w.services.calls.size()) << "no settings this time";
    EXPECT_EQ(2, w.live.Count());
    EXPECT_TRUE(FileExists((folder / L"pages\\p01.png").c_str()));
}

TEST(MainWindowHandlers, ExistingTargetAsksAndKeepBothStoresANumberedName)
{
    ScratchFolder folder;
    CreateDirectoryW((folder / L"pages").c_str(), nullptr);
    CreateDirectoryW((folder / L"store").c_str(), nullptr);
    folder.WriteFile(L"pages\\p01.png", PageBytes(PageColour(1)));
    // The file already stored has another colour than the page, so an overwrite would show in its
    // bytes.
    folder.WriteFile(L"store\\p01.png", PageBytes(PageColour(2)));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(folder / L"pages\\p01.png"));
    g_settings.sStoreFilePath = (folder / L"store").c_str();

    dialogtest::Script cancel;
    // The question is recognised by its rename button, which also tells it apart from a plain
    // message box.
    cancel.Then([] { return DialogWith(IDC_BTN_RENAME) != nullptr; }).Do([] {
        PostMessageW(DialogWith(IDC_BTN_RENAME), WM_COMMAND, IDCANCEL, 0);
    });
    cancel.Run([&] { w.live.window.OnCommand(CMD_STOREFILE); });
    EXPECT_FALSE(FileExists((folder / L"store\\p01 (2).png").c_str())) << "cancel stores nothing";

    dialogtest::Script keepBoth;
    keepBoth.Then([] { return DialogWith(IDC_BTN_RENAME) != nullptr; }).Do([] {
        dialogtest::Click(GetDlgItem(DialogWith(IDC_BTN_RENAME), IDC_BTN_RENAME));
    });
    // The second name is free because the cancelled attempt above left nothing behind; otherwise
    // the number would not be 2.
    keepBoth.Run([&] { w.live.window.OnCommand(CMD_STOREFILE); });
    EXPECT_EQ(ReadFileBytes(folder / L"pages\\p01.png"), ReadFileBytes(folder / L"store\\p01 (2).png"));
    EXPECT_EQ(PageBytes(PageColour(2)), ReadFileBytes(folder / L"store\\p01.png"));
    // The message names the file as stored, not as it is called in the page's folder.
    EXPECT_EQ(Text(L"TEXT_COPY_TO_PHOTOFOLDER1") + L" p01 (2).png", w.live.Message());
}

// An entry cannot be moved out of its archive, so the move command falls back to a copy, and its
// message says so as well.
TEST(MainWindowHandlers, MovingAnArchiveEntryCopiesItAndKeepsTheEntry)
{
    ScratchFolder folder;
    folder.WriteFile(L"book.zip", ZipOf(PageEntries(3)));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(folder / L"book.zip"));
    ASSERT_EQ(3, w.live.Count());
    g_settings.sStoreFilePath = (folder / L"store").c_str();
    w.live.window.OnCommand(CMD_MOVEFILE);
    // The stored name joins archive and entry with a hyphen, so equal entry names from different
    // archives do not collide.
    EXPECT_EQ(PageBytes(PageColour(1)), ReadFileBytes(folder / L"store\\book.zip-p01.png"));
    EXPECT_EQ(3, w.live.Count());
    // Position 0 means that the message begins with the text for a copy; what follows it is left
    // open.
    EXPECT_EQ(0u, w.live.Message().find(Text(L"TEXT_COPY_TO_PHOTOFOLDER1")));
}

TEST(MainWindowHandlers, FitWindowGivesThePageItsSize)
{
    ScratchFolder folder;
    const std::wstring page = folder.WriteFile(L"page.png", PageBytes(PageColour(1), 400, 300));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(page));
    CMainWindow& window = w.live.window;
    RECT before;
    window.GetWindowRect(&before);

    window.OnCommand(CMD_FIT_WINDOW_TO_IMAGE);
    RECT after;
    window.GetWindowRect(&after);
    const RECT canvas = window.GetSkinRoot().GetControl(STATIC_CANVAS)->GetRect();
    const RECT margins = window.GetBarMargins();
    // The page's size must match the canvas less the bars, not the window or the whole canvas.
    EXPECT_EQ(400, canvas.right - canvas.left - margins.left - margins.right);
    EXPECT_EQ(300, canvas.bottom - canvas.top - margins.top - margins.bottom);
    // One pixel of slack, since halving an odd difference in size rounds.
    EXPECT_NEAR((before.left + before.right) / 2, (after.left + after.right) / 2, 1);
    EXPECT_NEAR((before.top + before.bottom) / 2, (after.top + after.bottom) / 2, 1);

    // Full screen: only the forced command restores the window first.
    g_settings.bResizeImageToFitImge = 1;
    window.SetFullScreen();
    ASSERT_EQ(WINDOWMODE_FULLSCREEN, window.GetWindowMode());
    window.FitWindowToImage(0);
    EXPECT_EQ(WINDOWMODE_FULLSCREEN, window.GetWindowMode());
    window.FitWindowToImage(1);
    // Messages are pumped until the mode changes, because leaving full screen need not be complete
    // when the call returns.
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return window.GetWindowMode() == WINDOWMODE_NORMAL; }));
}

TEST(MainWindowHandlers, DialogsGetWhatTheyNeedAndCancelChangesNothing)
{
    HandlerWindow w;
    ASSERT_TRUE(w.OpenPage());
    CMainWindow& window = w.live.window;
    RecordingServices& services = w.services;

    // Print: the page as the engine renders it at full size, its name, the stored options;
    // the transparency option is 1 only while the dialog runs.
    g_settings.nImageTransOption = 2;
    g_settings.printInfo.nMarginLMM = 7;
    int transWhileOpen = -1;
    services.whileOpen = [&] { transWhileOpen = g_settings.nImageTransOption; };
    // The dialog's answer, 33, differs from the stored 7, so the two runs show which one was kept:
    // 7 after a cancel, 33 after OK.
    services.printAnswer.nMarginLMM = 33;
    window.OnCommand(CMD_PRINT);
    EXPECT_EQ(320, services.printImage.cx);
    EXPECT_EQ(240, services.printImage.cy);
    EXPECT_EQ(PageColour(1), services.printImageCentre);
    EXPECT_EQ(L"p01.png", services.documentName);
    EXPECT_EQ(7, services.printOptions.nMarginLMM);
    EXPECT_EQ(1, transWhileOpen);
    EXPECT_EQ(2, g_settings.nImageTransOption);
    EXPECT_EQ(7, g_settings.printInfo.nMarginLMM) << "cancelled: the options stay";
    services.result = IDOK;
    window.OnCommand(CMD_PRINT);
    EXPECT_EQ(33, g_settings.printInfo.nMarginLMM) << "OK keeps the dialog's options";
    EXPECT_EQ(2, g_settings.nImageTransOption);

    // Wallpaper: the engine host; batch conversion: the page alone, closing when done.
    services.whileOpen = nullptr;
    services.calls.clear();
    window.OnCommand(CMD_WALLPAPER);
    EXPECT_EQ(window.GetWorkerHost(), services.workerHost);
    window.OnCommand(CMD_TRANSFORMDLG);
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(window.GetCurrentPath())}, services.files);
    EXPECT_FALSE(services.showFileList);
    EXPECT_TRUE(services.closeWhenDone);
    EXPECT_EQ((std::vector<std::wstring>{L"wallpaper", L"transform"}), services.calls);
}

TEST(MainWindowHandlers, AboutBoxRunsWithTheModalFlagUp)
{
    HandlerWindow w;
    CMainWindow& window = w.live.window;
    RecordingServices& services = w.services;
    bool modal = false;
    // The flag can be observed only from inside the dialog, since it is down again by the time the
    // command returns.
    services.whileOpen = [&] { modal = window.IsModalDialogOpen(); };
    window.OnCommand(CMD_ABOUT);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(window.IsModalDialogOpen());
    EXPECT_EQ((std::vector<std::wstring>{L"about"}), services.calls);
}

TEST(MainWindowHandlers, SettingsDialogAppliesWhatItChanged)
{
    HandlerWindow w;
    ASSERT_TRUE(w.OpenPage());
    CMainWindow& window = w.live.window;
    RecordingServices& services = w.services;
    CAtlArray<CStringW> trace;

    // The flag is up while the dialog runs; a cancel applies nothing.
    bool modal = false;
    // Plays the user's part by changing a setting while the dialog is open. Whether the window
    // takes it up must then depend on the dialog's result.
    services.whileOpen = [&] {
        modal = window.IsModalDialogOpen();
        g_settings.bAlwaysOnTop = 1;
    };
    window.OnCommand(CMD_BOOKMARK_SETTING);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(window.IsModalDialogOpen());
    EXPECT_EQ(window.m_hWnd, services.mainWindow);
    EXPECT_EQ(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // OK: the new values take effect.
    services.result = IDOK;
    // The hook runs again and sets the same value; this time OK makes the window topmost.
    window.OnCommand(CMD_SETTING);
    EXPECT_EQ(WS_EX_TOPMOST, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The argument selects the page to open: 6 from the bookmark command, -1 from the general one,
    // which asks for no particular page.
    EXPECT_EQ((std::vector<std::wstring>{L"settings 6", L"settings -1"}), services.calls);

    // A restart asked for: the notice, then the window closes (seen in the trace).
    services.whileOpen = [] { g_appState.bRestart = 1; };
    window.SetCommandTrace(&trace);
    std::wstring box;
    dialogtest::Script restart;
    AnswerBox(restart, &box);
    restart.Run([&] { window.ShowSettingsDialog(-1); });
    // The window holds a pointer to the trace, which is destroyed before the window, so it must be
    // detached here.
    window.SetCommandTrace(nullptr);
    // These settings are global to the process and would carry over into later tests.
    g_appState.bRestart = 0;
    g_settings.bAlwaysOnTop = 0;
    EXPECT_EQ(Text(L"TEXT_APP_NAME"), box) << "the box of TEXT_MSG_NOTICE_RESTART";
    ASSERT_EQ(1u, trace.GetCount());
    EXPECT_EQ(L"PostClose()", std::wstring(trace[0]));
}

TEST(MainWindowHandlers, BookmarkEditorOpensTheChosenBookmark)
{
    ScratchFolder folder;
    folder.WriteFile(L"p01.png", PageBytes(PageColour(1)));
    folder.WriteFile(L"p02.png", PageBytes(PageColour(2)));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(folder / L"p01.png"));
    g_settings.bookmarkList.RemoveAll();
    g_settings.bookmarkList.Add((folder / L"p01.png").c_str());
    g_settings.bookmarkList.Add((folder / L"p02.png").c_str());
    // An index into the list, so 1 stands for p02.png. It is set before both runs, which shows
    // that a cancelled choice is ignored even when one was made.
    w.services.chosenBookmark = 1;
    w.live.window.OnCommand(CMD_BOOKMARK_EDIT);
    EXPECT_NE(std::wstring::npos, w.live.Title().find(L"p01.png")) << "cancelled: nothing opens";
    w.services.result = IDOK;
    w.live.window.OnCommand(CMD_BOOKMARK_EDIT);
    EXPECT_NE(std::wstring::npos, w.live.Title().find(L"p02.png"));

    // The most recent one: the first of the list, with its message.
    w.live.window.OnCommand(CMD_BOOKMARK_LOADRECENT);
    EXPECT_NE(std::wstring::npos, w.live.Title().find(L"p01.png"));
    EXPECT_EQ(Text(L"TEXT_MSG_LOADRECENTBOOKMARK") + L" " + (folder / L"p01.png"), w.live.Message());
}

TEST(MainWindowHandlers, ExternalProgramGetsThePageAndAMissingOneLeadsToTheSettings)
{
    HandlerWindow w;
    const std::wstring record = w.folder / L"args.txt";
    // Set before the program starts, since a child process gets its copy of the environment at
    // that moment.
    SetEnvironmentVariableW(L"PN_ARGS_RECORD", record.c_str());
    ASSERT_TRUE(w.OpenPage());
    const std::wstring& page = w.page;

    const std::wstring recorder = WinePath(PN_ARGS_RECORDER);
    g_settings.sExtProg0 = recorder.c_str();
    w.live.window.SetMessagePanelText(L"", 0);
    w.live.window.OnCommand(CMD_EXTPROG0);
    EXPECT_EQ(L"", w.live.Message()) << "a started program is no error";
    std::wstring line;
    // The program runs in its own process, so its record may be missing or half written at first.
    // The closing newline marks it as complete; the bytes are read as two-byte characters.
    EXPECT_TRUE(dialogtest::PumpUntil([&] {
        const std::string bytes = ReadFileBytes(record);
        line.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        return line.find(L'\n') != std::wstring::npos;
    }));
    // Program and page are each quoted, so that a path with spaces stays one argument.
    EXPECT_EQ(L"\"" + recorder + L"\" \"" + page + L"\"\n", line);

    // Not there: the box, then the settings page of the external program.
    g_settings.sExtProg0 = (w.folder / L"missing.exe").c_str();
    std::wstring box;
    dialogtest::Script missing;
    AnswerBox(missing, &box);
    missing.Run([&] { w.live.window.OnCommand(CMD_EXTPROG0); });
    // Removed again so that programs started later do not write to this test's file.
    SetEnvironmentVariableW(L"PN_ARGS_RECORD", nullptr);
    EXPECT_EQ(Text(L"TEXT_APP_NAME"), box) << "the box of TEXT_MSG_EXTPROGERR_NOTSET";
    EXPECT_EQ(std::vector<std::wstring>{L"settings 8"}, w.services.calls);
}

TEST(MainWindowHandlers, SkinReloadKeepsThePageAndRotationTurnsIt)
{
    ScratchFolder folder;
    // Quadrants: red top left, green top right, blue bottom left, yellow bottom right.
    XBitmap quad;
    ASSERT_TRUE(quad.Create(200, 200, 24));
    const COLORREF colours[4] = {RGB(220, 30, 30), RGB(30, 200, 40), RGB(40, 60, 230),
                                 RGB(230, 200, 20)};
    for (int q = 0; q < 4; q++) {
        // The quadrant number splits into q / 2 for the lower half and q % 2 for the right half.
        // Quadrant 1, for example, starts at row 0 and byte 300, which is pixel 100 of 24 bits.
        for (int y = 0; y < 100; y++) {
            BYTE* row = quad.bits + (y + (q / 2) * 100) * quad.stride + (q % 2) * 100 * 3;
            for (int x = 0; x < 100; x++) {
                row[x * 3] = GetBValue(colours[q]);
                row[x * 3 + 1] = GetGValue(colours[q]);
                row[x * 3 + 2] = GetRValue(colours[q]);
            }
        }
    }
    const std::wstring page = folder / L"quad.png";
    // PNG stores the pixels without loss, so the colours can be compared exactly later on.
    const XBitmapSaveOptions options = {95, 0, 0, XBFT_PNG};
    ASSERT_TRUE(quad.SaveToFile(page.c_str(), &options));
    HandlerWindow w;
    ASSERT_TRUE(w.Open(page));
    CMainWindow& window = w.live.window;
    // The top-left quadrant's colour, a little up and left of the canvas's centre.
    const auto topLeft = [&window] { return CanvasCentre(window, -30, -30); };
    ASSERT_EQ(colours[0], topLeft());

    window.OnCommand(CMD_RELOAD_SKIN);
    EXPECT_EQ(colours[0], topLeft()) << "the page is drawn into the new skin";

    window.OnCommand(CMD_ROTATE_TO_LEFT);
    EXPECT_EQ(colours[1], topLeft()) << "a quarter turn left brings the top right up";
    window.OnCommand(CMD_ROTATE_TO_RIGHT);
    EXPECT_EQ(colours[0], topLeft());
    window.OnCommand(CMD_ROTATE_TO_RIGHT);
    EXPECT_EQ(colours[2], topLeft()) << "a quarter turn right brings the bottom left up";
    // The rotation lives in the global state, not in the window, so it would turn the pages of
    // later tests.
    g_appState.nRotation = 0;
}

TEST(MainWindowHandlers, ClipboardTakesThePageItsPathAndTheInformationText)
{
    HandlerWindow w;
    ASSERT_TRUE(w.OpenPage());
    const std::wstring& page = w.page;
    CMainWindow& window = w.live.window;
    // Failure to open the clipboard gives its own text, so it is not mistaken for an empty
    // clipboard.
    const auto clipboardText = [&window]() -> std::wstring {
        std::wstring text;
        if (!OpenClipboard(window))
            return L"(clipboard busy)";
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            // The text is copied into the string before the unlock, as the pointer is not valid
            // afterwards.
            text = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    };

    window.OnCommand(CMD_COPY2CLIPBOARD);
    EXPECT_EQ(Text(L"TEXT_MSG_COPY2CLIPBOARD"), w.live.Message());
    ASSERT_TRUE(OpenClipboard(window));
    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_TRUE(dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(320, header->biWidth);
    EXPECT_EQ(240, abs(header->biHeight));
    GlobalUnlock(dib);
    CloseClipboard();

    window.OnCommand(CMD_COPY_FILE2CLIPBOARD);
    EXPECT_EQ(page, clipboardText());
    window.OnCommand(CMD_COPY_EXIFINFO);
    EXPECT_EQ(std::wstring(window.GetInfoText()), clipboardText());
    // Without this the comparison above could pass with two empty texts.
    EXPECT_NE(std::wstring::npos, clipboardText().find(L"p01.png"));
}

TEST(MainWindowHandlers, SoundBlockOfAPhotoIsWrittenForPlaying)
{
    ScratchFolder folder;
    // A RIFF/WAVE block of 8-bit silence after the JPEG's end.
    std::string wave = "RIFF";
    // The length is given because the block contains zero bytes, which would end an ordinary
    // string literal early. It is the 8 bytes of the chunk's head plus 16 of content.
    const std::string format("fmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0", 24);
    const std::string samples(200, '\x80');
    // The RIFF size leaves out its own 8 bytes of head: 4 for "WAVE", 24 for the format chunk, 8
    // for the head of the data chunk and 200 samples make 236.
    const uint32_t riffSize = static_cast<uint32_t>(4 + format.size() + 8 + samples.size());
    wave.append(reinterpret_cast<const char*>(&riffSize), 4);
    wave += "WAVE" + format + "data";
    const uint32_t dataSize = static_cast<uint32_t>(samples.size());
    wave.append(reinterpret_cast<const char*>(&dataSize), 4);
    wave += samples;
    const std::wstring photo =
        folder.WriteFile(L"shot.jpg", PageBytes(PageColour(1), 320, 240, true) + wave);
    const std::wstring played = std::wstring(GetTempFolder()) + L"pn_playnshot.wav";
    // A file left by an earlier run would satisfy the comparison below without anything being
    // written.
    DeleteFileW(played.c_str());
    HandlerWindow w;
    ASSERT_TRUE(w.Open(photo));
    XSkinControl* button = w.live.window.GetSkinRoot().GetControl(CMD_PLAY_SOUNDNSHOT);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->IsShown()) << "the sound button shows for such a photo";
    w.live.window.OnCommand(CMD_PLAY_SOUNDNSHOT);
    // The bytes must equal the appended block exactly, with none of the JPEG before it.
    EXPECT_EQ(wave, ReadFileBytes(played));
    // Stops the sound that may still be playing from the file, so that the file can then be
    // deleted.
    PlaySoundW(nullptr, nullptr, 0);
    DeleteFileW(played.c_str());
}

TEST(MainWindowHandlers, AlwaysOnTopAnimInfoAndDeletingAllBookmarks)
{
    HandlerWindow w;
    ASSERT_TRUE(w.OpenPage());
    const std::wstring& page = w.page;
    CMainWindow& window = w.live.window;

    window.OnCommand(CMD_ALWAYSONTOP);
    EXPECT_EQ(Text(L"TEXT_MSG_ALWAYSONTOP_ON"), w.live.Message());
    EXPECT_EQ(WS_EX_TOPMOST, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    window.OnCommand(CMD_ALWAYSONTOP);
    EXPECT_EQ(Text(L"TEXT_MSG_ALWAYSONTOP_OFF"), w.live.Message());
    EXPECT_EQ(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The info panel's switch flips the run-time flag and the panel with it.
    XSkinControl* panel = window.GetSkinRoot().GetControl(STATIC_ANIMINFOPANEL);
    ASSERT_TRUE(panel);
    // The starting value is read rather than assumed, and two switches must lead back to it.
    const int hidden = g_appState.bHideAnimInfo;
    window.OnCommand(CMD_SHOWHIDE_ANIMINFO);
    EXPECT_EQ(hidden == 0 ? 1 : 0, g_appState.bHideAnimInfo);
    EXPECT_EQ(g_appState.bHideAnimInfo == 0, panel->IsShown());
    window.OnCommand(CMD_SHOWHIDE_ANIMINFO);
    EXPECT_EQ(hidden, g_appState.bHideAnimInfo);

    // Deleting all bookmarks asks first: No keeps them, Yes empties the list.
    g_settings.bookmarkList.RemoveAll();
    g_settings.bookmarkList.Add(page.c_str());
    // The order matters: No comes first and must leave the bookmark in place, so that Yes has
    // something to delete.
    for (int button : {XMessageBox::ID_BUTTON2, XMessageBox::ID_BUTTON1}) {
        dialogtest::Script script;
        // Waits for the second button, so a box with nothing but an OK button would not count as
        // the question.
        script.Then([] { return DialogWith(XMessageBox::ID_BUTTON2) != nullptr; }).Do([button] {
            HWND box = DialogWith(XMessageBox::ID_BUTTON2);
            PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        });
        script.Run([&] { window.OnCommand(CMD_BOOKMARK_DELALL); });
        EXPECT_EQ(button == XMessageBox::ID_BUTTON2 ? 1u : 0u, g_settings.bookmarkList.GetCount());
    }
}
