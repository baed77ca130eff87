// Deleting the current file or archive in a real main window of this process: the shell's
// operations recorded (flags, sources, the questions asked and their answers), then done by
// the system (wine's trash), with a file held open, the last page, and archive pages.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "data/resource.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "shell/IFileOperations.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Each test opens a LiveWindow on files it has written to a scratch folder, deletes the current
// page or archive, and compares the return value, page count, current name or path and message
// with what is expected. Most tests install a RecordingFileOperations through SetFileOperations
// before deleting, so nothing leaves the disk and the window's choices can be read from the
// recorder. It is taken out again with nullptr before it goes out of scope, because it is declared
// after the window and so dies first. The other two tests let files really go, one of them
// answering the program's modal question through Deletion.
std::wstring Text(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// The shell's operations, recorded and answered as the test says.
class RecordingFileOperations : public IFileOperations
{
public:
    // Touches no file, so a test can delete the same path again in a new window. The sources and
    // flags are those of the last call, while calls keeps adding up.
    bool Delete(HWND, const CAtlArray<CStringW>& list, FILEOP_FLAGS givenFlags,
                bool* aborted) override
    {
        calls++;
        sources.clear();
        // Joins the paths with ";" and puts none before the first: two volumes give "x.001;x.002",
        // a single file just its path.
        for (size_t i = 0; i < list.GetCount(); i++)
            sources += (i ? L";" : L"") + std::wstring(list[i]);
        flags = givenFlags;
        // The out parameter is optional. A cancel is reported here apart from the return value, so
        // a test can have an operation that returns true and was still aborted.
        if (aborted)
            *aborted = abort;
        return succeed;
    }
    bool IsRecycleConfirmEnabled() override { return shellConfirms; }
    bool AskYesNo(HWND, const wchar_t* text) override
    {
        questions++;
        question = text;
        return answer;
    }

    int calls = 0;
    int questions = 0;
    std::wstring question; // the last one
    bool answer = true;
    std::wstring sources;
    FILEOP_FLAGS flags = 0;
    // The answer to IsRecycleConfirmEnabled: whether the shell would put its own question before
    // recycling.
    bool shellConfirms = false;
    bool succeed = true;
    bool abort = false;
};

// The program's message box of this thread, once shown.
HWND QuestionBox()
{
    HWND found = nullptr;
    // The callback captures nothing, as a Windows callback pointer requires, so the result travels
    // through lParam. It stays null when no window matches.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lParam) -> BOOL {
            wchar_t name[32] = L"";
            GetClassNameW(w, name, 32);
            // "#32770" is the class of ordinary Windows dialogs, so the button's id is needed to
            // tell the message box from another dialog.
            if (IsWindowVisible(w) && wcscmp(name, L"#32770") == 0 &&
                GetDlgItem(w, XMessageBox::ID_BUTTON1)) {
                *reinterpret_cast<HWND*>(lParam) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs the deletion with the program's own question box, answered with yes or no.
struct Deletion
{
    // DeleteFileOrArchive does not return while its question is open, so the answer has to come
    // from a script step that runs meanwhile. The result is that of DeleteFileOrArchive, and asked
    // tells whether a question came up in this run.
    int Run(LiveWindow& live, int permanent, bool answerYes)
    {
        dialogtest::Script script;
        int result = -1;
        asked = false;
        bool done = false;
        bool stepRan = false;
        // One step: the question when one comes, else nothing once the deletion returned.
        script.Then([&] { return done || QuestionBox() != nullptr; }).Do([&] {
            stepRan = true;
            if (HWND box = done ? nullptr : QuestionBox()) {
                asked = true;
                // Posted, not sent: the step returns before the box handles the click and closes.
                PostMessageW(GetDlgItem(box, answerYes ? XMessageBox::ID_BUTTON1
                                                       : XMessageBox::ID_BUTTON2),
                             BM_CLICK, 0, 0);
            }
        });
        script.Run([&] {
            result = live.window.DeleteFileOrArchive(permanent, live.window.m_hWnd);
            done = true;
            // Without a question the step has not run yet when the deletion returns. Setting done
            // makes its condition true, and this wait lets it run while the locals it refers to
            // still exist.
            WaitFor([&] { return stepRan; });
        });
        return result;
    }
    bool asked = false;
};

// True for folders as well as files.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(MainWindowDelete, LooseFileFlagsAndQuestions)
{
    // FOF_ALLOWUNDO is expected exactly when permanent is 0, and FOF_NOCONFIRMATION exactly when
    // askDelete is 0. The program asks in one row alone: recycling, with asking on and a shell
    // that does not confirm by itself. In the row before it the shell confirms, so a second
    // question would be one too many.
    const struct
    {
        int permanent;
        int askDelete;
        bool shellConfirms;
        bool programAsks;
        FILEOP_FLAGS flags;
    } cases[] = {
        {0, 0, false, false, FOF_SILENT | FOF_ALLOWUNDO | FOF_NOCONFIRMATION},
        {0, 0, true, false, FOF_SILENT | FOF_ALLOWUNDO | FOF_NOCONFIRMATION},
        {0, 1, true, false, FOF_SILENT | FOF_ALLOWUNDO},
        {0, 1, false, true, FOF_SILENT | FOF_ALLOWUNDO},
        {1, 0, false, false, FOF_SILENT | FOF_NOCONFIRMATION},
        {1, 1, false, false, FOF_SILENT},
    };
    ScratchFolder folder;
    for (int page = 1; page <= 3; page++)
        folder.WriteFile(L"p0" + std::to_wstring(page) + L".png", PageBytes(PageColour(page)));
    // Each row needs a new window because the deletion takes the page out of the list. The three
    // files stay on disk, so every row starts with three pages again.
    for (const auto& c : cases) {
        LiveWindow live;
        ASSERT_TRUE(live.Open());
        RecordingFileOperations shell;
        shell.shellConfirms = c.shellConfirms;
        live.window.SetFileOperations(&shell);
        g_settings.bAskDelete = c.askDelete;
        // The middle page has a neighbour on both sides, so landing on p03.png shows that the
        // window goes forward and not back.
        live.window.OpenPath((folder / L"p02.png").c_str());
        ASSERT_EQ(3, live.Count());
        EXPECT_EQ(1, live.window.DeleteFileOrArchive(c.permanent, live.window.m_hWnd))
            << c.permanent << c.askDelete;
        EXPECT_EQ(c.programAsks ? 1 : 0, shell.questions)
            << c.permanent << c.askDelete << c.shellConfirms;
        if (c.programAsks) {
            EXPECT_EQ(Text(L"TEXT_ASK_DELETE_IMAGE"), shell.question);
        }
        EXPECT_EQ(c.flags, shell.flags) << c.permanent << c.askDelete << c.shellConfirms;
        EXPECT_EQ(folder / L"p02.png", shell.sources);
        EXPECT_EQ(2, live.Count());
        EXPECT_EQ(L"p03.png", live.CurrentName()) << "the next page becomes current";
        // A loose file is named without its folder; for an archive the message holds the full
        // path.
        EXPECT_EQ(L"p02.png " + Text(L"TEXT_DELETE"), live.Message());
        live.window.SetFileOperations(nullptr);
    }
}

// Kind 0 is a "no" to the question, kind 1 an operation that fails, kind 2 one that returns
// success but was aborted. All three must return 0 and leave the list and the current page as they
// were.
TEST(MainWindowDelete, NoFailureOrCancelKeepsThePage)
{
    ScratchFolder folder;
    folder.WriteFile(L"p01.png", PageBytes(PageColour(1)));
    folder.WriteFile(L"p02.png", PageBytes(PageColour(2)));
    for (int kind = 0; kind < 3; kind++) {
        LiveWindow live;
        ASSERT_TRUE(live.Open());
        RecordingFileOperations shell;
        shell.succeed = kind != 1;
        shell.abort = kind == 2;
        live.window.SetFileOperations(&shell);
        // Asking is on for kind 0 alone. The answer is "no" in all three rounds, but kinds 1 and 2
        // put no question and so reach the operation.
        g_settings.bAskDelete = kind == 0 ? 1 : 0;
        live.window.OpenPath((folder / L"p01.png").c_str());
        shell.answer = false;
        EXPECT_EQ(0, live.window.DeleteFileOrArchive(0, live.window.m_hWnd)) << kind;
        // A "no" stops before the shell is called; the other two kinds fail inside the one call.
        EXPECT_EQ(kind == 0 ? 0 : 1, shell.calls) << kind;
        EXPECT_EQ(2, live.Count()) << kind;
        EXPECT_EQ(L"p01.png", live.CurrentName()) << kind;
        live.window.SetFileOperations(nullptr);
    }
}

TEST(MainWindowDelete, AnArchiveIsAlwaysAskedAndLeftForTheNextOne)
{
    ScratchFolder folder;
    folder.WriteFile(L"a.cbz", ZipOf(PageEntries(2)));
    folder.WriteFile(L"b.zip", ZipOf(PageEntries(3)));
    const std::string inner = ZipOf(PageEntries(1));
    // An archive whose single entry is another archive, for the nested case at the end.
    folder.WriteFile(L"c.zip", ZipOf({{"inner.zip", inner}}));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    RecordingFileOperations shell;
    live.window.SetFileOperations(&shell);
    g_settings.bAskDelete = 0;
    live.window.OpenPath((folder / L"a.cbz").c_str());
    ASSERT_EQ(2, live.Count());

    shell.answer = false;
    EXPECT_EQ(0, live.window.DeleteFileOrArchive(0, live.window.m_hWnd));
    EXPECT_EQ(1, shell.questions) << "asked whatever bAskDelete says";
    EXPECT_EQ(0, shell.calls);
    // A page in an archive is written as the archive's path, "|" and the entry's name.
    EXPECT_EQ(folder / L"a.cbz|p01.png", std::wstring(live.window.GetCurrentPath()));

    shell.answer = true;
    EXPECT_EQ(1, live.window.DeleteFileOrArchive(0, live.window.m_hWnd));
    std::wstring asked = Text(L"TEXT_ASK_DELETE_ARCHIVE");
    const size_t mark = asked.find(L"${FILENAME}");
    // Without the placeholder, replace would be given npos and throw. Its length of 11 counts the
    // "$", both braces and the eight letters.
    ASSERT_NE(std::wstring::npos, mark);
    asked.replace(mark, 11, folder / L"a.cbz");
    EXPECT_EQ(asked, shell.question);
    EXPECT_EQ(folder / L"a.cbz", shell.sources);
    // The question has been answered by now, so the shell is told not to confirm again.
    EXPECT_EQ(FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO, shell.flags);
    // a.cbz is still on disk, as the recorder removes nothing, so b.zip can come up only because
    // the window moved on to the next archive.
    EXPECT_EQ(folder / L"b.zip|p01.png", std::wstring(live.window.GetCurrentPath()));
    EXPECT_EQ(folder / L"a.cbz " + Text(L"TEXT_DELETE"), live.Message());

    // A page of an archive inside an archive: the outer file is named and deleted, never
    // the engine's extracted copy.
    live.window.OpenPath((folder / L"c.zip?inner.zip|p01.png").c_str());
    ASSERT_EQ(folder / L"c.zip?inner.zip|p01.png", std::wstring(live.window.GetCurrentPath()));
    // Permanent this time: the same question is asked, but FOF_ALLOWUNDO must be missing from the
    // flags below.
    EXPECT_EQ(1, live.window.DeleteFileOrArchive(1, live.window.m_hWnd));
    asked = Text(L"TEXT_ASK_DELETE_ARCHIVE");
    asked.replace(asked.find(L"${FILENAME}"), 11, folder / L"c.zip");
    EXPECT_EQ(asked, shell.question);
    EXPECT_EQ(folder / L"c.zip", shell.sources);
    EXPECT_EQ(FOF_SILENT | FOF_NOCONFIRMATION, shell.flags);
    live.window.SetFileOperations(nullptr);
}

TEST(MainWindowDelete, EveryVolumeOfASplitArchiveGoesInOneOperation)
{
    ScratchFolder folder;
    const std::string zip = ZipOf(PageEntries(2));
    // The second part takes all that is left, so an odd size loses nothing: 101 bytes become 50
    // and 51.
    const size_t half = zip.size() / 2;
    folder.WriteFile(L"split.zip.001", zip.substr(0, half));
    folder.WriteFile(L"split.zip.002", zip.substr(half));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    RecordingFileOperations shell;
    live.window.SetFileOperations(&shell);
    live.window.OpenPath((folder / L"split.zip.001").c_str());
    // A zip keeps its directory at the end, so the first volume alone could not list both pages.
    // The count shows that the volumes were read as one archive.
    ASSERT_EQ(2, live.Count());
    EXPECT_EQ(1, live.window.DeleteFileOrArchive(0, live.window.m_hWnd));
    EXPECT_EQ(1, shell.calls);
    // Both volumes in a single call, the first one leading, although just the first was opened.
    EXPECT_EQ(folder / L"split.zip.001" + L";" + folder / L"split.zip.002", shell.sources);
    live.window.SetFileOperations(nullptr);
}

TEST(MainWindowDelete, TheSystemMovesPagesToTheTrash)
{
    ScratchFolder folder;
    // The trash is shared with whatever else was deleted, and a name already there could get the
    // new file renamed. The process id and tick count keep the names apart, so the trashed file
    // can be looked up by its own name.
    const std::wstring unique = L"pn_delete_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                                std::to_wstring(GetTickCount());
    const std::wstring first = unique + L"_1.png";
    const std::wstring second = unique + L"_2.png";
    folder.WriteFile(first, PageBytes(PageColour(1)));
    folder.WriteFile(second, PageBytes(PageColour(2)));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    // With asking on, the sent command could wait on a question that nothing here answers.
    g_settings.bAskDelete = 0;
    live.window.OpenPath((folder / first).c_str());
    ASSERT_EQ(2, live.Count());

    // A file held open without sharing stays, with its page.
    HANDLE held = CreateFileW((folder / first).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // SendMessage returns after the command has been handled, so the handle is still open during
    // the attempt. Closing it earlier would let the deletion succeed.
    live.window.SendMessage(WM_COMMAND, CMD_DELETE, 0);
    CloseHandle(held);
    EXPECT_TRUE(Exists(folder / first));
    EXPECT_EQ(2, live.Count());
    EXPECT_EQ(first, live.CurrentName());

    live.window.SendMessage(WM_COMMAND, CMD_DELETE, 0);
    EXPECT_FALSE(Exists(folder / first));
    const std::wstring trashed = TrashFiles() + L"\\" + first;
    EXPECT_TRUE(Exists(trashed)) << trashed;
    EXPECT_EQ(1, live.Count());
    EXPECT_EQ(second, live.CurrentName());

    // The last page: the list is empty and the window shows its background.
    live.window.SendMessage(WM_COMMAND, CMD_DELETE, 0);
    EXPECT_FALSE(Exists(folder / second));
    EXPECT_EQ(0, live.Count());
    EXPECT_TRUE(live.window.GetCurrentPath().IsEmpty());
    EXPECT_EQ(L"", live.Title());
    // The trash lies outside the scratch folder, so it is cleaned by hand: the file itself and its
    // ".trashinfo" record, which is kept in the "info" folder beside "files".
    for (const std::wstring& name : {first, second}) {
        DeleteFileW((TrashFiles() + L"\\" + name).c_str());
        DeleteFileW((TrashFiles() + L"\\..\\info\\" + name + L".trashinfo").c_str());
    }
}

// No recorder is installed, so the archive really leaves the disk after the yes.
TEST(MainWindowDelete, AnArchiveGoesAfterYesAndTheNextOneIsShown)
{
    ScratchFolder folder;
    folder.WriteFile(L"a.cbz", ZipOf(PageEntries(2)));
    folder.WriteFile(L"b.cbz", ZipOf(PageEntries(1)));
    LiveWindow live;
    ASSERT_TRUE(live.Open());
    live.window.OpenPath((folder / L"a.cbz").c_str());
    ASSERT_EQ(2, live.Count());
    Deletion deletion;
    EXPECT_EQ(0, deletion.Run(live, 1, false));
    EXPECT_TRUE(deletion.asked);
    EXPECT_TRUE(Exists(folder / L"a.cbz"));
    EXPECT_EQ(2, live.Count());
    // The same Deletion is used again; Run clears asked first, so the next check speaks of this
    // run and not of the one answered with no.
    EXPECT_EQ(1, deletion.Run(live, 1, true));
    EXPECT_TRUE(deletion.asked);
    EXPECT_FALSE(Exists(folder / L"a.cbz"));
    EXPECT_TRUE(Exists(folder / L"b.cbz"));
    EXPECT_EQ(folder / L"b.cbz|p01.png", std::wstring(live.window.GetCurrentPath()));
    EXPECT_EQ(1, live.Count());
}
