// The folder and file change monitors under a real folder: files are created, rewritten,
// renamed and deleted while the test thread waits alertably, as the main window's timer
// does, and the notices that reach its window are compared with what happened.
#include "engine/CDirectoryChangeMonitor.h"
#include "engine/CFileChangeMonitor.h"
#include "foundation/XWindowMessages.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Seen
{
    WPARAM action;
    std::wstring name;
    bool operator==(const Seen& o) const { return action == o.action && name == o.name; }
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    std::string narrow(s.name.begin(), s.name.end());
    return os << "{" << s.action << ", " << narrow << "}";
}

// What the file monitor sent to the window (synchronously, on the test thread).
std::vector<Seen>* g_sent = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FILECHANGEMONITOR && g_sent)
        g_sent->push_back({wParam, reinterpret_cast<const wchar_t*>(lParam)});
    return DefWindowProcW(window, message, wParam, lParam);
}

class ChangeMonitors : public ::testing::Test
{
protected:
    ChangeMonitors() : window(CreateTestWindow(0, 0, 10, 10, RecordingProc)) { g_sent = &sent; }
    ~ChangeMonitors() override { g_sent = nullptr; }

    // Waits alertably and takes the folder notices (each with its own name) until the
    // condition holds; false when it does not within 20 s (a failure, never a pass).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            SleepEx(10, TRUE);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_DIRECTORY_CHANGE_MONITOR) {
                    CStringW name;
                    if (folderMonitor.TakeNotice(msg.wParam, msg.lParam, &name))
                        posted.push_back({msg.wParam, static_cast<const wchar_t*>(name)});
                    else
                        untaken++;
                } else {
                    DispatchMessageW(&msg);
                }
            }
            if (done())
                return true;
            if (GetTickCount() - start > 20000)
                return false;
        }
    }

    // The folder notices without the modifications, which the system may report any number
    // of times while a file is written.
    std::vector<Seen> PostedWithoutModified() const
    {
        std::vector<Seen> out;
        for (const Seen& s : posted)
            if (s.action != FILE_ACTION_MODIFIED)
                out.push_back(s);
        return out;
    }

    static std::wstring Path(const ScratchFolder& folder) { return folder.Path() + L"\\"; }

    ScratchFolder scratch;
    WindowHolder window;
    CDirectoryChangeMonitor folderMonitor;
    CFileChangeMonitor fileMonitor;
    std::vector<Seen> posted; // folder notices taken, in order
    std::vector<Seen> sent;   // file notices, in order
    int untaken = 0;          // folder notices whose name was no longer waiting
};

TEST_F(ChangeMonitors, FolderReportsCreatedRenamedAndDeletedFilesByName)
{
    ASSERT_TRUE(folderMonitor.Start(window.get(), Path(scratch).c_str()));
    scratch.WriteFile(L"a.jpg", "one");
    ASSERT_TRUE(PumpUntil([&] { return !PostedWithoutModified().empty(); }));
    EXPECT_EQ(std::wstring(folderMonitor.addedName), L"a.jpg");

    ASSERT_TRUE(MoveFileW((scratch / L"a.jpg").c_str(), (scratch / L"b.jpg").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return PostedWithoutModified().size() >= 3; }));
    ASSERT_TRUE(DeleteFileW((scratch / L"b.jpg").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return PostedWithoutModified().size() >= 4; }));

    const std::vector<Seen> expected = {{FILE_ACTION_ADDED, L"a.jpg"},
                                        {FILE_ACTION_RENAMED_OLD_NAME, L"a.jpg"},
                                        {FILE_ACTION_RENAMED_NEW_NAME, L"b.jpg"},
                                        {FILE_ACTION_REMOVED, L"b.jpg"}};
    EXPECT_EQ(PostedWithoutModified(), expected);
    EXPECT_EQ(std::wstring(folderMonitor.removedName), L"b.jpg");
    EXPECT_EQ(untaken, 0);
}

// Changes that arrive in one completion each keep their own name: the receiver of the
// first notice sees the first file, not the last one of the batch.
TEST_F(ChangeMonitors, EveryNameOfABurstIsReported)
{
    ASSERT_TRUE(folderMonitor.Start(window.get(), Path(scratch).c_str()));
    const std::vector<std::wstring> names = {L"p1.jpg", L"p2.txt", L"p3.png", L"p4.zip"};
    for (const std::wstring& name : names)
        scratch.WriteFile(name, "x"); // no alertable wait: the records pile up
    for (const std::wstring& name : names)
        ASSERT_TRUE(DeleteFileW((scratch / name).c_str()));

    std::vector<Seen> expected;
    for (const std::wstring& name : names)
        expected.push_back({FILE_ACTION_ADDED, name});
    for (const std::wstring& name : names)
        expected.push_back({FILE_ACTION_REMOVED, name});
    ASSERT_TRUE(PumpUntil([&] { return PostedWithoutModified().size() >= expected.size(); }));
    EXPECT_EQ(PostedWithoutModified(), expected);
    EXPECT_EQ(std::wstring(folderMonitor.addedName), L"p4.zip");
    EXPECT_EQ(std::wstring(folderMonitor.removedName), L"p4.zip");
}

TEST_F(ChangeMonitors, FolderStartRules)
{
    const std::wstring folder = Path(scratch);
    ASSERT_TRUE(folderMonitor.Start(window.get(), folder.c_str()));
    HANDLE watching = folderMonitor.handle;
    ASSERT_NE(watching, INVALID_HANDLE_VALUE);

    // The same folder and an archive path change nothing.
    EXPECT_TRUE(folderMonitor.Start(window.get(), folder.c_str()));
    EXPECT_TRUE(folderMonitor.Start(window.get(), (folder + L"a.zip|b.jpg").c_str()));
    EXPECT_EQ(folderMonitor.handle, watching);
    EXPECT_EQ(std::wstring(folderMonitor.folder), folder);

    // A folder that does not exist leaves the monitor stopped; an empty one stops it.
    EXPECT_FALSE(folderMonitor.Start(window.get(), (folder + L"missing\\").c_str()));
    EXPECT_EQ(folderMonitor.handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(folderMonitor.Start(window.get(), folder.c_str()));
    EXPECT_TRUE(folderMonitor.Start(window.get(), L""));
    EXPECT_EQ(folderMonitor.handle, INVALID_HANDLE_VALUE);
}

// A notice of a watch that was stopped names nothing of the new watch.
TEST_F(ChangeMonitors, NoticesOfAStoppedWatchAreNotTaken)
{
    ScratchFolder other;
    ASSERT_TRUE(folderMonitor.Start(window.get(), Path(scratch).c_str()));
    scratch.WriteFile(L"old.jpg", "x");
    // Let the completion run and post, but keep the message in the queue.
    const DWORD start = GetTickCount();
    MSG msg;
    while (!PeekMessageW(&msg, nullptr, WM_DIRECTORY_CHANGE_MONITOR, WM_DIRECTORY_CHANGE_MONITOR,
                         PM_NOREMOVE) &&
           GetTickCount() - start < 20000)
        SleepEx(10, TRUE);

    ASSERT_TRUE(folderMonitor.Start(window.get(), Path(other).c_str()));
    other.WriteFile(L"new.jpg", "x");
    ASSERT_TRUE(PumpUntil([&] { return !PostedWithoutModified().empty(); }));
    const std::vector<Seen> expected = {{FILE_ACTION_ADDED, L"new.jpg"}};
    EXPECT_EQ(PostedWithoutModified(), expected);
    EXPECT_GE(untaken, 1);
    folderMonitor.Stop();
}

TEST_F(ChangeMonitors, FileReportsRewritesAndRenamesOntoItsNameOnly)
{
    const std::wstring shown = scratch.WriteFile(L"Shown.jpg", "one");
    ASSERT_TRUE(fileMonitor.Start(window.get(), shown.c_str()));
    EXPECT_EQ(std::wstring(fileMonitor.fileName), L"Shown.jpg");

    // Another file of the folder first: nothing; then the shown one rewritten in place.
    scratch.WriteFile(L"other.jpg", "two");
    HANDLE h = CreateFileW(shown.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, "three", 5, &n, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(PumpUntil([&] { return !sent.empty(); }));
    for (const Seen& s : sent)
        EXPECT_EQ(s, (Seen{FILE_ACTION_MODIFIED, L"Shown.jpg"}));

    // Saved through a temporary file renamed onto the shown name (the case of the name
    // may differ).
    sent.clear();
    const std::wstring temp = scratch.WriteFile(L"save.tmp", "four");
    ASSERT_TRUE(MoveFileExW(temp.c_str(), (scratch / L"shown.JPG").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(PumpUntil([&] {
        for (const Seen& s : sent)
            if (s.action == FILE_ACTION_RENAMED_NEW_NAME)
                return true;
        return false;
    }));
    for (const Seen& s : sent)
        EXPECT_TRUE(s.action == FILE_ACTION_RENAMED_NEW_NAME || s.action == FILE_ACTION_MODIFIED);
}

TEST_F(ChangeMonitors, FileStartRules)
{
    const std::wstring shown = scratch.WriteFile(L"a.jpg", "one");
    const std::wstring second = scratch.WriteFile(L"b.jpg", "two");
    ASSERT_TRUE(fileMonitor.Start(window.get(), shown.c_str()));
    HANDLE watching = fileMonitor.handle;
    ASSERT_NE(watching, INVALID_HANDLE_VALUE);

    // Another file of the same folder keeps the running read.
    ASSERT_TRUE(fileMonitor.Start(window.get(), second.c_str()));
    EXPECT_EQ(fileMonitor.handle, watching);
    EXPECT_EQ(std::wstring(fileMonitor.fileName), L"b.jpg");

    // An archive entry stops the watch; the same file afterwards is watched again.
    EXPECT_TRUE(fileMonitor.Start(window.get(), (scratch / L"c.zip|d.jpg").c_str()));
    EXPECT_EQ(fileMonitor.handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(fileMonitor.Start(window.get(), second.c_str()));
    ASSERT_NE(fileMonitor.handle, INVALID_HANDLE_VALUE);
    scratch.WriteFile(L"b.jpg", "three");
    ASSERT_TRUE(PumpUntil([&] { return !sent.empty(); }));
    EXPECT_EQ(sent.front(), (Seen{FILE_ACTION_MODIFIED, L"b.jpg"}));

    // A file in a folder that does not exist leaves it stopped.
    EXPECT_FALSE(fileMonitor.Start(window.get(), (scratch / L"missing\\e.jpg").c_str()));
    EXPECT_EQ(fileMonitor.handle, INVALID_HANDLE_VALUE);
}

// Watches started and stopped many times, and monitors destroyed while a read is pending,
// leave no completion behind that would touch freed memory (the heap checks would fail).
TEST_F(ChangeMonitors, StoppingEndsThePendingRead)
{
    const std::wstring shown = scratch.WriteFile(L"a.jpg", "one");
    for (int i = 0; i < 20; i++) {
        CDirectoryChangeMonitor* folder = new CDirectoryChangeMonitor();
        CFileChangeMonitor* file = new CFileChangeMonitor();
        ASSERT_TRUE(folder->Start(window.get(), Path(scratch).c_str()));
        ASSERT_TRUE(file->Start(window.get(), shown.c_str()));
        delete folder;
        delete file;
    }
    scratch.WriteFile(L"a.jpg", "two");
    for (int i = 0; i < 20; i++)
        SleepEx(5, TRUE);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_DIRECTORY_CHANGE_MONITOR,
                              WM_DIRECTORY_CHANGE_MONITOR, PM_REMOVE));
    EXPECT_TRUE(sent.empty());
}

} // namespace
