// A real main window in this process with the real engine: the next and previous folder or
// archive on trees made by the test, opening a folder (with its sub-folders, and through the
// folder chooser answered by the test), the reaction to changes in the shown page's folder,
// and the page-turn effects ending on the new page.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/resource.h"
#include "foundation/XLanguage.h"
#include "foundation/XWindowMessages.h"
#include "shell/CPageTurnEffect.h"
#include "shell/FolderWalk.h"
#include "skin/XSkinControl.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// The tests go from plain functions to the whole window. GetWalkSource, IsWalkableFolder and
// ListWalkSiblings are checked first on names and small trees, then GoToNextPath and the path
// commands are run on a LiveWindow over folders filled by WritePages. Later tests open folders,
// change the shown folder behind the window's back and turn pages with each effect. Results are
// read from the shown path, title, message, page count and the canvas colour, for which pages are
// given numbered colours. Folder changes arrive through a window timer, so those tests wait for
// the reload count before they look at the list.
std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// Writes count pages p01.. into the folder (made when missing).
void WritePages(const std::wstring& folder, int count, int firstColour = 1)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int page = 1; page <= count; page++) {
        wchar_t name[16];
        swprintf(name, 16, L"\\p%02d.png", page);
        // Colours count on from firstColour: with 4, p01 gets colour 4 and p02 colour 5.
        const std::string bytes = PageBytes(PageColour(firstColour + page - 1));
        HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // WriteFile needs this pointer when no OVERLAPPED is given, even though the count is not
        // used.
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
}

std::wstring ShownPath(LiveWindow& live)
{
    return live.window.GetCurrentPath().GetString();
}

bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// The colour at the middle of the canvas in the skin's back buffer (what the window shows).
COLORREF CanvasColour(LiveWindow& live)
{
    XSkinControl* canvas = live.window.GetSkinRoot().GetControl(STATIC_CANVAS);
    // CLR_INVALID has its top byte set, while the value returned below is masked to 24 bits, so a
    // missing canvas cannot pass for a page colour.
    if (!canvas)
        return CLR_INVALID;
    const RECT& r = canvas->GetRect();
    // The middle is the mean of the edges: 100 and 700 give 400. The mask drops the top byte, so
    // the pixel compares equal to a plain RGB value.
    return live.window.GetSkinRoot().GetBackBuffer().GetPixel((r.left + r.right) / 2,
                                                             (r.top + r.bottom) / 2) &
           0xFFFFFF;
}

} // namespace

// ---- the walk's sibling lists ----

TEST(FolderWalk, SourcesAndWhichFoldersAreVisited)
{
    // The source of a loose page is its folder with the closing backslash; that of an archive page
    // is the archive file. For a nested archive the path is cut at the "?", so
    // "b.zip?in.zip|p.png" gives the outer "b.zip".
    bool archive = false;
    EXPECT_EQ(L"C:\\books\\Vol 1\\", std::wstring(GetWalkSource(L"C:\\books\\Vol 1\\p.png", &archive)));
    EXPECT_FALSE(archive);
    EXPECT_EQ(L"C:\\a\\b.zip", std::wstring(GetWalkSource(L"C:\\a\\b.zip|x\\p.png", &archive)));
    EXPECT_TRUE(archive);
    EXPECT_EQ(L"C:\\a\\b.zip", std::wstring(GetWalkSource(L"C:\\a\\b.zip?in.zip|p.png", &archive)));
    EXPECT_TRUE(archive);

    // Read-only does not matter, while hidden folders and reparse points are left out. The recycle
    // bin is matched by its exact capitals, so the same name in small letters counts as an
    // ordinary folder.
    const struct
    {
        const wchar_t* name;
        DWORD attributes;
        bool visited;
    } cases[] = {
        {L"Vol 1", FILE_ATTRIBUTE_DIRECTORY, true},
        {L"Vol 1", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, true},
        {L"Hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, false},
        {L"Junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {L"$RECYCLE.BIN", FILE_ATTRIBUTE_DIRECTORY, false},
        {L"$recycle.bin", FILE_ATTRIBUTE_DIRECTORY, true},
        {L"file.png", FILE_ATTRIBUTE_ARCHIVE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.visited, IsWalkableFolder(c.name, c.attributes)) << c.name;
}

TEST(FolderWalk, SiblingsInNaturalOrder)
{
    ScratchFolder root;
    // Created out of order and with mixed case. Of the five, four are expected in the list, since
    // the recycle bin is not walkable.
    for (const wchar_t* name : {L"Vol 10", L"vol 2", L"Vol 1", L"Vol", L"$RECYCLE.BIN"})
        CreateDirectoryW((root / name).c_str(), nullptr);
    // One byte is enough: siblings are picked by name, and the files are not valid archives.
    root.WriteFile(L"b.cbz", "x");
    root.WriteFile(L"a10.zip", "x");
    root.WriteFile(L"a9.rar", "x");
    root.WriteFile(L"c.png", "x");
    CAtlArray<CStringW> list;
    // The folder is passed with its closing backslash, the form in which GetWalkSource returns it.
    ASSERT_TRUE(ListWalkSiblings((root / L"Vol 1\\").c_str(), false, list));
    ASSERT_EQ(4u, list.GetCount());
    EXPECT_EQ(root / L"Vol\\", std::wstring(list[0])) << "a name before the longer ones";
    EXPECT_EQ(root / L"Vol 1\\", std::wstring(list[1]));
    // Case is ignored and digits count as a number, so 2 comes before 10. Compared character by
    // character, "Vol 10" would come before "vol 2".
    EXPECT_EQ(root / L"vol 2\\", std::wstring(list[2]));
    EXPECT_EQ(root / L"Vol 10\\", std::wstring(list[3]));
    // The list still holds the four folders here; a count of 3 shows that a call replaces the old
    // entries.
    ASSERT_TRUE(ListWalkSiblings((root / L"b.cbz").c_str(), true, list));
    ASSERT_EQ(3u, list.GetCount()) << "folders and plain images are passed over";
    EXPECT_EQ(root / L"a9.rar", std::wstring(list[0]));
    EXPECT_EQ(root / L"a10.zip", std::wstring(list[1]));
    EXPECT_EQ(root / L"b.cbz", std::wstring(list[2]));
    // A parent folder that cannot be listed is reported as false, not as an empty list.
    EXPECT_FALSE(ListWalkSiblings((root / L"missing\\x\\").c_str(), false, list));

    // A name that another one continues with a digit comes first.
    ScratchFolder pages;
    // Comparing whole paths by character code would go wrong here: the backslash after "pages" is
    // 0x5C and the "2" is 0x32, which would put "pages2\" first.
    CreateDirectoryW((pages / L"pages2").c_str(), nullptr);
    CreateDirectoryW((pages / L"pages").c_str(), nullptr);
    ASSERT_TRUE(ListWalkSiblings((pages / L"pages\\").c_str(), false, list));
    ASSERT_EQ(2u, list.GetCount());
    EXPECT_EQ(pages / L"pages\\", std::wstring(list[0]));
    EXPECT_EQ(pages / L"pages2\\", std::wstring(list[1]));
}

// ---- the walk in the window ----

TEST(MainWindowFolders, NextAndPreviousFolderPassOverEmptyOnesAndStopAtTheEnds)
{
    ScratchFolder root;
    WritePages(root / L"Vol 1", 1);
    WritePages(root / L"Vol 2", 2);
    CreateDirectoryW((root / L"Vol 3").c_str(), nullptr); // no pages
    WritePages(root / L"Vol 10", 3);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((root / L"Vol 1\\p01.png").c_str());
    ASSERT_EQ(1, live.Count());

    // The second argument is the direction, 1 for next and -1 for previous. The result is 1 when
    // another folder was opened and 0 when the page list stayed.
    EXPECT_EQ(1, live.window.GoToNextPath(live.window.GetCurrentPath(), 1));
    EXPECT_EQ(2, live.Count());
    EXPECT_TRUE(Contains(ShownPath(live), L"\\Vol 2\\"));
    EXPECT_EQ(Text(L"TEXT_NEXTPATH_OPENFOLDER") + root / L"Vol 2\\", live.Message());

    // "Vol 3" has no pages: passed over to "Vol 10" (natural order).
    EXPECT_EQ(1, live.window.GoToNextPath(live.window.GetCurrentPath(), 1));
    EXPECT_EQ(3, live.Count());
    EXPECT_TRUE(Contains(live.Title(), L"Vol 10\\p01.png [1/3]"));

    // The last folder: its message, the pages kept.
    EXPECT_EQ(0, live.window.GoToNextPath(live.window.GetCurrentPath(), 1));
    EXPECT_EQ(Text(L"TEXT_NEXTPATH_LASTFOLDER"), live.Message());
    EXPECT_EQ(3, live.Count());
    EXPECT_TRUE(Contains(ShownPath(live), L"\\Vol 10\\"));

    // Back through the commands of "[" and the empty folder again.
    live.window.SendMessage(WM_COMMAND, CMD_PREVPATH, 0);
    EXPECT_TRUE(Contains(live.Title(), L"Vol 2\\p01.png [1/2]"));
    live.window.SendMessage(WM_COMMAND, CMD_PREVPATH, 0);
    EXPECT_TRUE(Contains(live.Title(), L"Vol 1\\p01.png [1/1]"));
    // "Vol 1" is the first folder, so the command shows its message and keeps the one page.
    live.window.SendMessage(WM_COMMAND, CMD_PREVPATH, 0);
    EXPECT_EQ(Text(L"TEXT_PREVPATH_LASTFOLDER"), live.Message());
    EXPECT_EQ(1, live.Count());
    live.window.SendMessage(WM_COMMAND, CMD_NEXTPATH, 0);
    EXPECT_TRUE(Contains(live.Title(), L"Vol 2\\p01.png [1/2]"));

    // With an empty path there is nothing to walk from: 0 is returned in both directions and the
    // two pages of "Vol 2" stay listed.
    EXPECT_EQ(0, live.window.GoToNextPath(L"", 1));
    EXPECT_EQ(Text(L"TEXT_NEXTPATH_NOFILE"), live.Message());
    EXPECT_EQ(0, live.window.GoToNextPath(L"", -1));
    EXPECT_EQ(2, live.Count());
}

// The image and the folder sort between the archives, so reaching d.zip from a.cbz shows that they
// are passed over.
TEST(MainWindowFolders, ArchiveWalkGoesOverTheArchivesBesideTheOuterOne)
{
    ScratchFolder root;
    root.WriteFile(L"a.cbz", ZipOf(PageEntries(1)));
    root.WriteFile(L"b.png", PageBytes(PageColour(1)));
    CreateDirectoryW((root / L"c folder").c_str(), nullptr);
    root.WriteFile(L"d.zip", ZipOf(PageEntries(2)));
    root.WriteFile(L"e.cbz", ZipOf(PageEntries(3)));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((root / L"a.cbz").c_str());
    ASSERT_EQ(1, live.Count());
    EXPECT_EQ(1, live.window.GoToNextPath(live.window.GetCurrentPath(), 1));
    EXPECT_EQ(root / L"d.zip|p01.png", ShownPath(live));
    EXPECT_EQ(1, live.window.GoToNextPath(live.window.GetCurrentPath(), 1));
    EXPECT_EQ(root / L"e.cbz|p01.png", ShownPath(live));
    EXPECT_EQ(0, live.window.GoToNextPath(live.window.GetCurrentPath(), 1));
    EXPECT_EQ(Text(L"TEXT_NEXTPATH_LASTFOLDER"), live.Message());
    // A page of an archive inside "a.cbz" walks the siblings of "a.cbz".
    EXPECT_EQ(1, live.window.GoToNextPath((root / L"a.cbz?inner.zip|p01.png").c_str(), 1));
    EXPECT_EQ(root / L"d.zip|p01.png", ShownPath(live));
}

TEST(MainWindowFolders, EndOfListActionThreeOpensTheNextFolder)
{
    ScratchFolder root;
    WritePages(root / L"Vol 1", 2);
    WritePages(root / L"Vol 2", 3);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    // The setting takes effect when the user moves on from the last page, so the test opens
    // p02.png of two and goes one page forward.
    g_settings.nLastFileActionImage = 3;
    live.window.OpenPath((root / L"Vol 1\\p02.png").c_str());
    ASSERT_EQ(2, live.Count());
    live.window.MovePage(1, 1, 0);
    // Waits because the next folder may open after MovePage has returned. Its three pages tell it
    // from the two of "Vol 1".
    EXPECT_TRUE(WaitFor([&] { return Contains(ShownPath(live), L"\\Vol 2\\"); }));
    EXPECT_EQ(3, live.Count());
}

// ---- opening folders ----

TEST(MainWindowFolders, FolderContentsListTheFolderThenEachSubFolder)
{
    ScratchFolder root;
    WritePages(root.Path(), 2);
    WritePages(root / L"A", 1, 3);
    WritePages(root / L"B", 2, 4);
    CreateDirectoryW((root / L"A\\deeper").c_str(), nullptr);
    WritePages(root / L"A\\deeper", 1);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenFolderContents(root.Path().c_str());
    // The folder and its direct sub-folders A and B; deeper levels are not visited.
    std::vector<std::wstring> paths;
    {
        // The list is read under the state's lock and the paths are copied out, so the comparison
        // can run without holding it.
        XAutoLock hold(live.State().lock);
        for (int i = 0; i < live.State().fileList.GetCount(); i++)
            paths.push_back(live.State().fileList.GetItem(i)->path.GetString());
    }
    // Sorted, because this test is about which files are listed and not their order. Capitals come
    // before small letters here, so A and B precede the folder's own pages.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ((std::vector<std::wstring>{root / L"A\\p01.png", root / L"B\\p01.png",
                                         root / L"B\\p02.png", root / L"p01.png",
                                         root / L"p02.png"}),
              paths);
}

TEST(MainWindowFolders, OpenFolderCommandOpensWhatTheChooserReturns)
{
    ScratchFolder root;
    WritePages(root / L"start", 1);
    WritePages(root / L"chosen", 2);
    WritePages(root / L"chosen\\A", 1);
    for (const bool withSubfolders : {false, true}) {
        LiveWindow live;
        ASSERT_TRUE(live.Open());
        live.window.OpenPath((root / L"start\\p01.png").c_str());
        // A recent folder that no longer exists: the chooser starts at its parent.
        g_settings.sRecentFolder = (root / L"gone\\deeper").c_str();
        // Filled by the script's condition and used by its action, so it has to outlive both.
        HWND chooser = nullptr;
        std::wstring shownFirst;
        dialogtest::Script script;
        script
            .Then([&] {
                EnumThreadWindows(
                    GetCurrentThreadId(),
                    [](HWND w, LPARAM lParam) -> BOOL {
                        // The chooser is known by its folder box, which tells it from the main
                        // window and other windows of this thread.
                        if (IsWindowVisible(w) && GetDlgItem(w, IDC_COMBO_FOLDER)) {
                            *reinterpret_cast<HWND*>(lParam) = w;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&chooser));
                // Waiting for text as well as the window makes sure the starting folder has been
                // filled in before it is read and overwritten.
                return chooser && !dialogtest::WindowText(GetDlgItem(chooser, IDC_COMBO_FOLDER)).empty();
            })
            .Do([&] {
                // Read before the box gets the new path. Neither "gone" nor "deeper" exists, so
                // the chooser has to go up two levels, to the root.
                shownFirst = dialogtest::WindowText(GetDlgItem(chooser, IDC_COMBO_FOLDER));
                SetDlgItemTextW(chooser, IDC_COMBO_FOLDER, (root / L"chosen").c_str());
                SendDlgItemMessageW(chooser, IDC_CHK_OPEN_SUBFOLDER, BM_SETCHECK,
                                    withSubfolders ? BST_CHECKED : BST_UNCHECKED, 0);
                // Posted like a real click on OK, so the step ends before the dialog closes.
                PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
            });
        // The command returns only after the chooser has closed, so the script must answer it in
        // the meantime.
        script.Run([&] { live.window.SendMessage(WM_COMMAND, CMD_OPENFOLDER, 0); });
        EXPECT_EQ(root.Path(), shownFirst);
        // "chosen" holds two pages and its sub-folder A one more, so the check box makes the
        // difference between 2 and 3.
        EXPECT_EQ(withSubfolders ? 3 : 2, live.Count());
        EXPECT_EQ(0, live.Current());
        // With sub-folders, which of the pages comes first is left open.
        if (!withSubfolders) {
            EXPECT_EQ(root / L"chosen\\p01.png", ShownPath(live));
        }
        EXPECT_EQ(root / L"chosen", std::wstring(g_settings.sRecentFolder));
    }
}

// ---- watching the shown page's folder ----

namespace {

// Deletes the file once nobody holds it (the engine may be reading a page ahead).
void Delete(const std::wstring& path)
{
    // A file in use makes DeleteFileW fail with another error, so the wait tries again. A file
    // that is already gone counts as done.
    WaitFor([&] { return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; });
}

// Pumps until the window's change-monitor timer has ticked the given number of times.
bool PumpMonitorTicks(HWND window, int ticks)
{
    int seen = 0;
    // The messages are taken out here, one by one, so that the timer's can be counted. Each is
    // counted after its dispatch, so the window has handled that tick by then.
    return WaitFor([&] {
        MSG msg;
        while (seen < ticks && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (msg.hwnd == window && msg.message == WM_TIMER &&
                msg.wParam == TIMER_CHANGE_MONITORS)
                seen++;
        }
        return seen >= ticks;
    });
}

} // namespace

TEST(MainWindowFolders, ACopiedImageJoinsTheListAndTheShownPageAndZoomStay)
{
    ScratchFolder folder;
    WritePages(folder.Path(), 3);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((folder / L"p02.png").c_str());
    ASSERT_EQ(3, live.Count());
    // A zoom and scroll position of its own, so that a reload which reset the view would show in
    // the checks below.
    live.window.ZoomBy(10);
    live.window.ZoomBy(10);
    ASSERT_TRUE(live.window.IsZoomActive());
    const int zoom = live.window.GetZoomPercent();
    const POINT scroll = live.window.GetScroll();

    // p00.png sorts before the shown page and moves it from second to third place. The window must
    // therefore find its page again by name and not by position.
    CopyFileW((folder / L"p01.png").c_str(), (folder / L"p00.png").c_str(), FALSE);
    EXPECT_TRUE(WaitFor([&] { return live.window.GetFolderReloadCount() == 1; }));
    EXPECT_EQ(4, live.Count());
    EXPECT_EQ(L"p02.png", live.CurrentName());
    EXPECT_TRUE(live.window.IsZoomActive());
    EXPECT_EQ(zoom, live.window.GetZoomPercent());
    EXPECT_EQ(scroll.x, live.window.GetScroll().x);
    EXPECT_EQ(scroll.y, live.window.GetScroll().y);

    // Removing a listed page reloads the list again.
    Delete(folder / L"p03.png");
    EXPECT_TRUE(WaitFor([&] { return live.window.GetFolderReloadCount() == 2; }));
    EXPECT_EQ(3, live.Count());
    EXPECT_EQ(L"p02.png", live.CurrentName());
}

TEST(MainWindowFolders, ABurstOfFiftyImagesAndATextReloadsOnce)
{
    ScratchFolder folder;
    WritePages(folder.Path(), 2);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((folder / L"p01.png").c_str());
    ASSERT_EQ(2, live.Count());
    HWND window = live.window.m_hWnd;
    // The notices are delivered at the monitor's tick: the burst is written between two.
    KillTimer(window, TIMER_CHANGE_MONITORS);
    // Not an image, so it must not count: 2 pages and 50 new ones make 52.
    folder.WriteFile(L"read me.txt", "not a page");
    const std::string bytes = PageBytes(PageColour(3));
    for (int i = 0; i < 50; i++) {
        wchar_t name[16];
        swprintf(name, 16, L"b%02d.png", i);
        folder.WriteFile(name, bytes);
    }
    // Same id and no callback, so the ticks reach the window as WM_TIMER again.
    SetTimer(window, TIMER_CHANGE_MONITORS, 1000, nullptr);
    EXPECT_TRUE(WaitFor([&] { return live.window.GetFolderReloadCount() >= 1; }));
    EXPECT_EQ(52, live.Count());
    EXPECT_EQ(L"p01.png", live.CurrentName());
    // Two more ticks give a late second reload time to happen; without them the count of 1 would
    // prove little.
    ASSERT_TRUE(PumpMonitorTicks(window, 2));
    EXPECT_EQ(1, live.window.GetFolderReloadCount());
    // KillTimer fails when there is no such timer, which shows that no further reload is waiting.
    EXPECT_FALSE(KillTimer(window, TIMER_FOLDER_CHANGED));
}

// ---- page-turn effects in the window ----

TEST(MainWindowFolders, EachEffectEndsOnTheNewPageInBothDirections)
{
    ScratchFolder folder;
    WritePages(folder.Path(), 3);
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((folder / L"p01.png").c_str());
    ASSERT_EQ(PageColour(1), CanvasColour(live));
    // 7: a stored number of no effect draws the page at once.
    for (const int effect : {PAGETURN_FLIP, PAGETURN_FADE, PAGETURN_SLIDE, 7}) {
        g_settings.nPageTurnEffect = effect;
        live.window.MovePage(1, 1, 0);
        // Read without waiting, so the effect must have finished, with the new page drawn, by the
        // time MovePage returns.
        EXPECT_EQ(PageColour(2), CanvasColour(live)) << effect;
        live.window.MovePage(-1, 1, 0);
        EXPECT_EQ(PageColour(1), CanvasColour(live)) << effect;
    }
    XBitmap* first = nullptr;
    XBitmap* second = nullptr;
    // Both buffers must cover the whole skin; the width is checked on one and the height on the
    // other.
    ASSERT_TRUE(live.window.GetBackBuffers(&first, &second));
    EXPECT_GE(first->width, live.window.GetSkinRoot().GetWidth());
    EXPECT_GE(second->height, live.window.GetSkinRoot().GetHeight());
    EXPECT_EQ(32, first->bitsPerPixel);
}
