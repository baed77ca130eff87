// A real main window in this process with the real engine: the command-line forms that
// OpenPath takes, dropped files, the archive library's results (password asked once, a
// wrong password, no images), the progress window of a slow opening, and the work that
// waits while an archive is listed.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "dialogs/COpenProgressDlg.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XWindowMessages.h"
#include "tests/engine/MockVor.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/PageFixtures.h"

using namespace shelltest;

namespace {

std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// A folder of fixtures: "my pages" (p01..p03), book.zip (p01..p03), outer.zip holding
// inner.zip (p01..p04) and cover.png, data.bin (a zip without an archive extension),
// anim.zip (an animation: animation.json and two frames), raw\ (shot.jpg, shot.dng,
// shot2.JPEG), notes.zip (no image), locked.zip (p01..p02 under the password "pw").
struct Fixtures
{
    Fixtures()
    {
        CreateDirectoryW((folder / L"my pages").c_str(), nullptr);
        for (int page = 1; page <= 3; page++)
            folder.WriteFile(L"my pages\\p0" + std::to_wstring(page) + L".png",
                             PageBytes(PageColour(page)));
        folder.WriteFile(L"book.zip", ZipOf(PageEntries(3)));
        const std::string inner = ZipOf(PageEntries(4));
        folder.WriteFile(L"outer.zip", ZipOf({{"inner.zip", inner}, {"cover.png", PageBytes(1)}}));
        folder.WriteFile(L"data.bin", ZipOf(PageEntries(2)));
        folder.WriteFile(L"anim.zip", ZipOf({{"animation.json", "{\"frames\":[]}"},
                                             {"000000.png", PageBytes(PageColour(1))},
                                             {"000001.png", PageBytes(PageColour(2))}}));
        CreateDirectoryW((folder / L"raw").c_str(), nullptr);
        folder.WriteFile(L"raw\\shot.jpg", PageBytes(PageColour(1), 64, 48, true));
        folder.WriteFile(L"raw\\shot.dng", "not really a camera file");
        folder.WriteFile(L"raw\\shot2.JPEG", PageBytes(PageColour(2), 64, 48, true));
        folder.WriteFile(L"notes.zip", ZipOf({{"notes.txt", "no pictures here"}}));
        folder.WriteFile(L"locked.zip", EncryptedZipOf(PageEntries(2), "pw"));
    }
    std::wstring Path(const std::wstring& name) const { return folder / name; }
    ScratchFolder folder;
};

// The first visible window of this thread that passes the test, or null.
HWND ThreadWindow(bool (*test)(HWND window))
{
    struct Search
    {
        bool (*test)(HWND);
        HWND found;
    } search = {test, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (IsWindowVisible(window) && s->test(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The password dialog of this thread once it is shown.
HWND PasswordDialog()
{
    return ThreadWindow([](HWND w) { return GetDlgItem(w, IDC_EDIT_PASSWORD) != nullptr; });
}

// The archive-opening progress window of this thread, while it is shown.
HWND ProgressWindowOfThread()
{
    return ThreadWindow([](HWND w) { return GetDlgItem(w, IDC_PROGRESS_OPEN) != nullptr; });
}

// A message box of this thread (a dialog without the password edit) once it is shown.
HWND MessageBoxOfThread()
{
    return ThreadWindow([](HWND w) {
        wchar_t name[32] = L"";
        GetClassNameW(w, name, 32);
        return wcscmp(name, L"#32770") == 0 && !GetDlgItem(w, IDC_EDIT_PASSWORD) &&
               !GetDlgItem(w, IDC_PROGRESS_OPEN);
    });
}

// Script steps: wait for the password dialog, type the text, press OK (counting dialogs).
void AnswerPassword(dialogtest::Script& script, const std::wstring& password, int* asked)
{
    script.Then([asked] {
              if (!PasswordDialog())
                  return false;
              ++*asked;
              return true;
          })
        .Do([password] {
            HWND dialog = PasswordDialog();
            SetDlgItemTextW(dialog, IDC_EDIT_PASSWORD, password.c_str());
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
}

// A drop block of the files, as the shell hands it to WM_DROPFILES.
HDROP MakeDrop(const std::vector<std::wstring>& files)
{
    size_t chars = 1;
    for (const auto& file : files)
        chars += file.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    wchar_t* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& file : files) {
        memcpy(text, file.c_str(), (file.size() + 1) * sizeof(wchar_t));
        text += file.size() + 1;
    }
    *text = L'\0';
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace

TEST(MainWindowOpen, CommandLineFormsFillTheList)
{
    Fixtures files;
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    const struct
    {
        std::wstring commandLine;
        int skipRawWithJpeg;
        std::wstring names;   // the list after opening
        std::wstring current; // the current page
        const wchar_t* message; // the on-screen message key, or null
    } cases[] = {
        // An unquoted path with a blank: the file with its folder, that file current.
        {files.Path(L"my pages\\p02.png"), 0, L"p01.png,p02.png,p03.png", L"p02.png", nullptr},
        {L"\"" + files.Path(L"my pages\\p03.png") + L"\"", 0, L"p01.png,p02.png,p03.png",
         L"p03.png", nullptr},
        {L"\"" + files.Path(L"my pages") + L"\"", 0, L"p01.png,p02.png,p03.png", L"p01.png",
         nullptr},
        // Several tokens: only those files, the first after sorting current.
        {L"\"" + files.Path(L"my pages\\p03.png") + L"\" \"" + files.Path(L"my pages\\p01.png") +
             L"\"",
         0, L"p01.png,p03.png", L"p01.png", nullptr},
        {L"\"" + files.Path(L"book.zip") + L"|p02.png\"", 0, L"p01.png,p02.png,p03.png",
         L"p02.png", nullptr},
        {L"\"" + files.Path(L"outer.zip") + L"?inner.zip|p04.png\"", 0,
         L"p01.png,p02.png,p03.png,p04.png,cover.png", L"p04.png", nullptr},
        {L"\"" + files.Path(L"missing.zip") + L"|p01.png\"", 0, L"", L"",
         L"TEXT_MSG_CANTOPENBOOKMARK"},
        {files.Path(L"data.bin"), 0, L"p01.png,p02.png", L"p01.png", nullptr},
        {files.Path(L"anim.zip"), 0, L"anim.zip", L"anim.zip", nullptr},
        {files.Path(L"raw\\shot2.JPEG"), 1, L"shot2.JPEG,shot.jpg", L"shot2.JPEG", nullptr},
        {files.Path(L"raw\\shot2.JPEG"), 0, L"shot2.JPEG,shot.dng,shot.jpg", L"shot2.JPEG",
         nullptr},
        {files.Path(L"notes.zip"), 0, L"", L"", L"TEXT_MSG_NOIMAGEFILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
        live.window.ClearFileList();
        live.window.ShowMessageText(L"");
        g_settings.bSkipRawImageWhenJpgExist = c.skipRawWithJpeg;
        live.window.OpenPath(c.commandLine.c_str());
        EXPECT_EQ(c.names, live.Names());
        EXPECT_EQ(c.current, live.CurrentName());
        if (c.message) {
            EXPECT_EQ(0u, live.Message().find(Text(c.message)));
        }
        if (!c.current.empty()) {
            EXPECT_NE(std::wstring::npos, live.Title().find(c.current + L" ["));
        }
    }
}

// The path the engine starts loading before the window exists: the one OpenPath opens.
TEST(MainWindowOpen, StartPagePathIsTheOnePathTheCommandLineOpens)
{
    Fixtures files;
    const std::wstring page = files.Path(L"my pages\\p02.png");
    const std::wstring book = files.Path(L"book.zip");
    const struct
    {
        std::wstring commandLine;
        std::wstring path;
    } cases[] = {
        {page, page}, // unquoted, with a blank
        {L"\"" + page + L"\"", page},
        {L"\"" + files.Path(L"my pages") + L"\"", files.Path(L"my pages")},
        {L"\"" + book + L"\"", book},
        {L"\"" + page + L"\" \"" + book + L"\"", L""}, // several: none
        {L"\"" + book + L"|p02.png\"", L""},          // a bookmark: none
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
        EXPECT_EQ(c.path, std::wstring(StartPagePath(c.commandLine.c_str())));
    }
}

TEST(MainWindowOpen, TwoDroppedImagesOpenOnlyThoseTwo)
{
    Fixtures files;
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath(files.Path(L"book.zip").c_str());
    ASSERT_EQ(3, live.Count());
    live.window.OnDropFiles(
        MakeDrop({files.Path(L"my pages\\p03.png"), files.Path(L"my pages\\p02.png")}));
    EXPECT_EQ(L"p02.png,p03.png", live.Names());
    EXPECT_EQ(0, live.Current());
    EXPECT_EQ(0, g_appState.bArchiveSource) << "the archive was left";
}

TEST(MainWindowOpen, PasswordIsAskedOnceAndAWrongOneIsReported)
{
    Fixtures files;
    {
        LiveWindow live;
        ASSERT_TRUE(live.Open());
        int asked = 0;
        dialogtest::Script script;
        AnswerPassword(script, L"pw", &asked);
        script.Run([&] { live.window.OpenPath(files.Path(L"locked.zip").c_str()); });
        EXPECT_EQ(1, asked) << "the check after opening does not ask again";
        EXPECT_EQ(L"p01.png,p02.png", live.Names());
        EXPECT_NE(std::wstring::npos, live.Title().find(L"p01.png [1/2]"));
        // The page shows: the engine extracted it with the password.
        XAutoLock hold(live.State().lock);
        EXPECT_EQ(320, live.State().bucketInfo.width);
    }
    {
        LiveWindow live;
        ASSERT_TRUE(live.Open());
        int asked = 0;
        std::wstring boxCaption;
        std::wstring messageAtBox = L"none";
        dialogtest::Script script;
        AnswerPassword(script, L"wrong", &asked);
        script.Then([] { return MessageBoxOfThread() != nullptr; })
            .Do([&] {
                // The box comes first; the on-screen message follows once it is closed.
                HWND box = MessageBoxOfThread();
                boxCaption = dialogtest::WindowText(box);
                messageAtBox = live.Message();
                PostMessageW(GetDlgItem(box, XMessageBox::ID_BUTTON1), BM_CLICK, 0, 0);
            });
        script.Run([&] { live.window.OpenPath(files.Path(L"locked.zip").c_str()); });
        EXPECT_EQ(1, asked);
        EXPECT_EQ(Text(L"TEXT_APP_NAME"), boxCaption);
        EXPECT_EQ(L"", messageAtBox);
        EXPECT_EQ(0u, live.Message().find(Text(L"TEXT_MSG_CANTOPENARCHIVE")));
        EXPECT_EQ(0, live.Count());
    }
}

namespace {

// A clock that moves 100 ms at each reading and notes whether the progress window was
// there (and the main window disabled) at any reading.
struct SteppingClock
{
    static SteppingClock& Current()
    {
        static SteppingClock clock;
        return clock;
    }
    static DWORD WINAPI Read()
    {
        SteppingClock& clock = Current();
        clock.now += 100;
        HWND progress = ProgressWindowOfThread();
        if (progress && !clock.progressAt)
            clock.progressAt = clock.now - clock.start;
        if (clock.main && !IsWindowEnabled(clock.main))
            clock.disabled = true;
        return clock.now;
    }
    void Reset(HWND window)
    {
        start = now;
        progressAt = 0;
        disabled = false;
        main = window;
    }
    DWORD now = 1000000;
    DWORD start = 0;
    DWORD progressAt = 0; // ms after the start at which the window was first seen
    bool disabled = false;
    HWND main = nullptr;
};

std::string ManySmallPages(int count)
{
    const std::string page = PageBytes(PageColour(1), 8, 8);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < count; i++) {
        char name[16];
        snprintf(name, sizeof(name), "p%03d.png", i);
        entries.emplace_back(name, page);
    }
    return ZipOf(entries);
}

} // namespace

TEST(MainWindowOpen, ProgressWindowOnlyAfterTwoSeconds)
{
    ScratchFolder folder;
    folder.WriteFile(L"quick.zip", ManySmallPages(8));
    folder.WriteFile(L"slow.zip", ManySmallPages(80));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.SetTickSource(SteppingClock::Read);
    SteppingClock& clock = SteppingClock::Current();

    clock.Reset(live.window.m_hWnd);
    live.window.OpenPath((folder / L"quick.zip").c_str());
    EXPECT_EQ(8, live.Count());
    EXPECT_EQ(0u, clock.progressAt) << "an opening within 2 s shows no window";
    EXPECT_FALSE(clock.disabled);

    live.window.ClearFileList();
    clock.Reset(live.window.m_hWnd);
    live.window.OpenPath((folder / L"slow.zip").c_str());
    EXPECT_EQ(80, live.Count());
    EXPECT_GT(clock.progressAt, 2000u);
    EXPECT_LT(clock.progressAt, 2400u) << "shown at the first progress after 2 s";
    EXPECT_TRUE(clock.disabled) << "the main window is disabled while it is shown";
    EXPECT_TRUE(IsWindowEnabled(live.window.m_hWnd)) << "and enabled again at the end";
}

TEST(MainWindowOpen, DamagedArchiveKeepsItsPagesWithTheBrokenMessage)
{
    ScratchFolder folder;
    folder.WriteFile(L"damaged.tar", TarOf(PageEntries(2), true));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((folder / L"damaged.tar").c_str());
    EXPECT_EQ(L"p01.png,p02.png", live.Names());
    EXPECT_EQ(Text(L"TEXT_MSG_BROKENARCHIVE"), live.Message());
    EXPECT_EQ(1, g_appState.bArchiveSource);
}

TEST(MainWindowOpen, HandOverDuringAListingWaitsUntilItHasEnded)
{
    Fixtures files;
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((L"\"" + files.Path(L"my pages") + L"\"").c_str());
    ASSERT_EQ(3, live.Count());
    const std::wstring handOver = L"\"" + files.Path(L"book.zip") + L"|p03.png\"";
    std::wstring namesAfterSend;
    int asked = 0;
    dialogtest::Script script;
    script.Then([] { return PasswordDialog() != nullptr; })
        .Do([&] {
            // A second instance hands its command line over while the archive is listed
            // (the password dialog's loop dispatches the window's messages).
            COPYDATASTRUCT data = {0, static_cast<DWORD>((handOver.size() + 1) * 2),
                                   const_cast<wchar_t*>(handOver.c_str())};
            SendMessageW(live.window.m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            namesAfterSend = live.Names();
        });
    AnswerPassword(script, L"pw", &asked);
    script.Run([&] { live.window.OpenPath(files.Path(L"locked.zip").c_str()); });
    EXPECT_EQ(L"p01.png,p02.png,p03.png", namesAfterSend) << "nothing opened in the middle";
    // The listing ended with its pages added; then the hand-over opens its path.
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return live.CurrentName() == L"p03.png" &&
                                                   live.Title().find(L"book.zip") !=
                                                       std::wstring::npos; }))
        << std::string(live.Title().begin(), live.Title().end());
    EXPECT_EQ(L"p01.png,p02.png,p03.png", live.Names());
}

TEST(MainWindowOpen, CancelInTheProgressWindowStopsTheOpening)
{
    ScratchFolder folder;
    folder.WriteFile(L"slow.zip", ManySmallPages(200));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    struct Canceller
    {
        static DWORD WINAPI Read()
        {
            const DWORD now = SteppingClock::Read();
            HWND progress = ProgressWindowOfThread();
            // The user presses Cancel; the window takes it while the listing pumps.
            if (progress)
                PostMessageW(GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
            return now;
        }
    };
    SteppingClock::Current().Reset(live.window.m_hWnd);
    live.window.SetTickSource(Canceller::Read);
    EXPECT_EQ(0, live.window.OpenFileOrArchive((folder / L"slow.zip").c_str(), 1));
    EXPECT_EQ(0, live.Count()) << "nothing of the cancelled archive is listed";
    EXPECT_TRUE(IsWindowEnabled(live.window.m_hWnd));
}

TEST(MainWindowOpen, RememberedPageOfAnArchiveIsShownAgain)
{
    Fixtures files;
    LiveWindow live;
    g_settings.bRememberFilePosInArchive = 1;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath(files.Path(L"book.zip").c_str());
    live.window.GoToPage(2);
    // Another source replaces the archive: its page is remembered on the way out.
    live.window.OpenAndShow(files.Path(L"my pages").c_str());
    EXPECT_EQ(L"p01.png", live.CurrentName());
    live.window.OpenAndShow(files.Path(L"book.zip").c_str());
    EXPECT_EQ(2, live.Current());
    EXPECT_EQ(Text(L"TEXT_MSG_ARCHIVEBOOKMARK") + L" p03.png", live.Message());
    // Left at its first page, the archive is forgotten.
    live.window.GoToPage(0);
    live.window.OpenAndShow(files.Path(L"my pages").c_str());
    live.window.OpenAndShow(files.Path(L"book.zip").c_str());
    EXPECT_EQ(0, live.Current());
}

TEST(MainWindowOpen, OpenFileDialogKeepsTheChosenFileOrSelectsTheFirstOfSeveral)
{
    Fixtures files;
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    g_settings.sRecentFolder = files.Path(L"my pages").c_str();
    const struct
    {
        std::wstring typed; // what the user types into the file name box
        std::wstring names;
        std::wstring current;
    } cases[] = {
        {L"p02.png", L"p01.png,p02.png,p03.png", L"p02.png"},
        {L"\"p03.png\" \"p02.png\"", L"p02.png,p03.png", L"p02.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        dialogtest::Script script;
        script.Then([] {
                  return ThreadWindow([](HWND w) { return GetDlgItem(w, 1148) != nullptr; }) !=
                         nullptr;
              })
            .Do([&] {
                HWND dialog =
                    ThreadWindow([](HWND w) { return GetDlgItem(w, 1148) != nullptr; });
                SetDlgItemTextW(dialog, 1148, c.typed.c_str());
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            });
        // An empty list: a page move opens the dialog.
        live.window.ClearFileList();
        script.Run([&] { live.window.MovePage(1, 1, 0); });
        EXPECT_EQ(c.names, live.Names());
        EXPECT_EQ(c.current, live.CurrentName());
    }
}

// An archive of a newer version, and one encrypted in a form the library cannot decrypt,
// give their box (no password is asked: none would open it); a damaged one says so.
TEST(MainWindowOpen, ArchivesThatCannotBeReadGiveTheirReason)
{
    const struct
    {
        DWORD code;
        bool box;
    } cases[] = {{VOR_ERR_UNSUPPORTED_VERSION, true},
                 {VOR_ERR_UNREADABLE_ENCRYPTION, true},
                 {VOR_ERR_DAMAGED, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ScratchFolder folder;
        const std::wstring path = folder.WriteFile(L"new.7z", "7z archive of a later kind");
        MockVorWorld world;
        world.archives[path].openError = c.code;
        MockVorWorld::Use use(world);
        LiveWindow live(MockVorFactory);
        ASSERT_TRUE(live.Open());
        if (!c.box) {
            live.window.OpenPath(path.c_str());
            EXPECT_EQ(Text(L"TEXT_MSG_BROKENARCHIVE"), live.Message());
            EXPECT_EQ(0, live.Count());
            continue;
        }
        std::wstring caption;
        dialogtest::Script script;
        script.Then([] { return MessageBoxOfThread() != nullptr; }).Do([&] {
            HWND box = MessageBoxOfThread();
            caption = dialogtest::WindowText(box);
            PostMessageW(GetDlgItem(box, XMessageBox::ID_BUTTON1), BM_CLICK, 0, 0);
        });
        script.Run([&] { live.window.OpenPath(path.c_str()); });
        EXPECT_EQ(Text(L"TEXT_APP_NAME"), caption);
        EXPECT_EQ(L"", live.Message()) << "the box alone, no on-screen message";
        EXPECT_EQ(0, live.Count());
    }
}
