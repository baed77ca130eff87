#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Sorted(const CAtlArray<CStringW>& list)
{
    std::vector<std::wstring> v;
    for (size_t i = 0; i < list.GetCount(); ++i)
        v.push_back(list[i].GetString());
    std::sort(v.begin(), v.end());
    return v;
}

bool IsFolder(const std::wstring& path)
{
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadAll(HANDLE h)
{
    std::string s;
    char buf[256];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n > 0)
        s.append(buf, n);
    return s;
}

bool RunningUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Starts a program of the host system (under wine) with a command line; the callers poll
// for its effect. Wine runs a host program without a process or thread object and leaves
// the handles that CreateProcessW returns unset: they hold whatever its stack held, often a
// live handle of this process (closing them closed the registry's cached HKEY_CURRENT_USER
// handle, among others). They are never used or closed here, and the start is suspended so
// that wine does not resume that stale "thread" either.
bool StartHostTool(const wchar_t* pszTool, const std::wstring& args)
{
    std::wstring cmd = std::wstring(pszTool) + L" " + args;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    return CreateProcessW(pszTool, &cmd[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                          nullptr, &si, &pi) != FALSE;
}

// Polls until the condition holds; false when it still does not after a minute (a host
// tool that never ran), which fails the test rather than hanging it.
template <typename Condition> bool WaitUntil(Condition condition)
{
    const ULONGLONG start = GetTickCount64();
    while (!condition()) {
        if (GetTickCount64() - start > 60000)
            return false;
        Sleep(20);
    }
    return true;
}

// The host system's name of a path under wine, quoted for a command line.
std::wstring HostPath(const std::wstring& path)
{
    typedef char*(CDECL * UnixNameFn)(const wchar_t*);
    UnixNameFn fn = reinterpret_cast<UnixNameFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!fn)
        return std::wstring();
    char* p = fn(path.c_str());
    if (!p)
        return std::wstring();
    std::wstring s = L"\"";
    for (const char* q = p; *q; ++q)
        s += static_cast<wchar_t>(static_cast<unsigned char>(*q));
    s += L"\"";
    HeapFree(GetProcessHeap(), 0, p);
    return s;
}

bool IsDirectoryLink(const std::wstring& path)
{
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) &&
           (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The layout of a mount-point (junction) reparse buffer.
struct MountPointBuffer
{
    DWORD ReparseTag;
    WORD ReparseDataLength;
    WORD Reserved;
    WORD SubstituteNameOffset;
    WORD SubstituteNameLength;
    WORD PrintNameOffset;
    WORD PrintNameLength;
    WCHAR PathBuffer[1024];
};

bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool ok = false;
    if (h != INVALID_HANDLE_VALUE) {
        std::wstring sub = L"\\??\\" + target;
        MountPointBuffer buf = {};
        WORD nSub = static_cast<WORD>(sub.size() * sizeof(wchar_t));
        buf.ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
        buf.SubstituteNameLength = nSub;
        buf.PrintNameOffset = static_cast<WORD>(nSub + sizeof(wchar_t));
        memcpy(buf.PathBuffer, sub.c_str(), nSub);
        buf.ReparseDataLength = static_cast<WORD>(8 + nSub + 2 * sizeof(wchar_t));
        DWORD ret = 0;
        ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &buf, buf.ReparseDataLength + 8, nullptr,
                             0, &ret, nullptr) != FALSE;
        CloseHandle(h);
    }
    if (!ok || !IsDirectoryLink(link)) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

// A link to a folder: a junction where the file system makes one, else a directory symbolic
// link; wine makes neither, so there the host's own symbolic link stands in, which wine
// reports as a directory reparse point. Returns how it was made, or nullptr.
const char* MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    if (MakeJunction(link, target))
        return "junction";
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY |
                                SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        IsDirectoryLink(link))
        return "directory symbolic link";
    if (RunningUnderWine() &&
        StartHostTool(L"Z:\\bin\\ln", L"-s " + HostPath(target) + L" " + HostPath(link)) &&
        WaitUntil([&] { return IsDirectoryLink(link); }))
        return "host symbolic link";
    return nullptr;
}

} // namespace

TEST(XFileSystem, ExistenceAndSizeTests)
{
    ScratchFolder dir;
    std::wstring file = dir.WriteFile(L"a.txt", std::string(1234, 'x'));
    std::wstring sub = dir / L"sub";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    struct Case
    {
        std::wstring path;
        bool file, path_;
        INT64 size;
    };
    const Case cases[] = {
        {file, true, true, 1234},
        {sub, false, true, -1},
        {dir / L"missing.txt", false, false, -1},
        {dir / L"missing\\a.txt", false, false, -1},
        {dir / L"*.txt", false, true, -1},
        {dir / L"*.none", false, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.file, FileExists(c.path.c_str())) << c.path.size();
        EXPECT_EQ(c.path_, PathExists(c.path.c_str())) << c.path.size();
        EXPECT_EQ(c.size, GetFileSize64(c.path.c_str())) << c.path.size();
    }
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_FALSE(PathExists(nullptr));
}

// Paths over 260 characters: the folder tree is made and removed in the long form, and the
// plain form of a file deep inside still counts as existing.
TEST(XFileSystem, LongPaths)
{
    ScratchFolder dir;
    std::wstring deep = dir.Path();
    for (int i = 0; i < 4; ++i)
        deep += L"\\" + std::wstring(80, static_cast<wchar_t>(L'a' + i));
    ASSERT_GT(deep.size(), 300u);
    CStringW longDeep = MakeLongPath(deep.c_str());
    ASSERT_TRUE(CreateFolderTree(longDeep));
    std::wstring file = deep + L"\\f.txt";
    HANDLE h = CreateFileW(MakeLongPath(file.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_TRUE(FileExists(file.c_str()));

    std::wstring top = dir / std::wstring(80, L'a');
    EXPECT_TRUE(DeleteFolderTree(top.c_str(), true));
    EXPECT_FALSE(Exists(top));
}

TEST(XFileSystem, GetFileVersionReadsASystemLibrary)
{
    wchar_t sys[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(sys, MAX_PATH), 0u);
    std::wstring kernel = std::wstring(sys) + L"\\kernel32.dll";
    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(GetFileVersion(kernel.c_str(), ms, ls));
    EXPECT_GE(HIWORD(ms), 5);

    ScratchFolder dir;
    std::wstring plain = dir.WriteFile(L"plain.txt", "no version here");
    EXPECT_FALSE(GetFileVersion(plain.c_str(), ms, ls));
    EXPECT_FALSE(GetFileVersion((dir / L"missing.dll").c_str(), ms, ls));
}

// A file that another program holds open for writing (sharing read and write) refuses the
// exclusive first attempt; the ladder then opens it. An exclusive holder keeps it closed.
TEST(XFileSystem, OpenFileForReadClimbsTheSharingLadder)
{
    ScratchFolder dir;
    std::wstring path = dir.WriteFile(L"held.txt", "content");
    {
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, writer);
        HANDLE h = OpenFileForRead(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        EXPECT_EQ("content", ReadAll(h));
        CloseHandle(h);
        CloseHandle(writer);
    }
    {
        HANDLE owner =
            CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, owner);
        EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileForRead(path.c_str(), FILE_ATTRIBUTE_NORMAL));
        CloseHandle(owner);
    }
    HANDLE h = OpenFileForRead(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileForRead((dir / L"missing.txt").c_str(), 0));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileForRead((dir / L"no\\such.txt").c_str(), 0));
}

TEST(XFileSystem, IsSameFileContent)
{
    ScratchFolder dir;
    std::string big(10000, 'q');
    std::string bigOther = big;
    bigOther[5000] = 'r';
    struct Case
    {
        std::string a, b;
        UINT32 offset;
        bool same;
    };
    const Case cases[] = {
        {"0123456789rest", "abcdefghijrest", 10, true},
        {"0123456789rest", "abcdefghijrest", 0, false},
        {"", "", 0, true},
        {"abc", "abcd", 0, false},
        {big, big, 0, true},
        {big, bigOther, 0, false},
        {big, bigOther, 5001, true},
    };
    for (const Case& c : cases) {
        std::wstring a = dir.WriteFile(L"a.bin", c.a);
        std::wstring b = dir.WriteFile(L"b.bin", c.b);
        EXPECT_EQ(c.same, IsSameFileContent(a.c_str(), b.c_str(), c.offset))
            << c.a.size() << " " << c.b.size() << " @" << c.offset;
    }
    EXPECT_FALSE(IsSameFileContent((dir / L"a.bin").c_str(), (dir / L"none.bin").c_str(), 0));
}

TEST(XFileSystem, MakeUniquePathNumbersTakenNames)
{
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"a.jpg", "1");
    dir.WriteFile(L"a (2).jpg", "2");
    EXPECT_STREQ((dir / L"a (3).jpg").c_str(), MakeUniquePath(a.c_str()).GetString());
    EXPECT_STREQ(L"", MakeUniquePath((dir / L"free.jpg").c_str()).GetString());
    // A folder takes a name too; a name without an extension gets its number at the end.
    ASSERT_TRUE(CreateDirectoryW((dir / L"out").c_str(), nullptr));
    EXPECT_STREQ((dir / L"out (2)").c_str(), MakeUniquePath((dir / L"out").c_str()).GetString());
}

// The search's limits, over a simulated folder and clock: it never hands out a name that
// exists, neither after the last number nor when the slow-search random name is taken.
TEST(XFileSystem, MakeUniquePathNeverReturnsATakenName)
{
    const wchar_t* kPath = L"C:\\out\\a.jpg";
    // The number in "C:\out\a (n).jpg", 1 for the name itself.
    auto numberOf = [](const wchar_t* p) {
        int n = 1;
        swscanf(p, L"C:\\out\\a (%d).jpg", &n);
        return n;
    };
    struct Case
    {
        const char* what;
        int highestTaken;      // every number up to this one exists (0: nothing does)
        DWORD msPerTest;       // the clock advances by this much per existence test
        const wchar_t* result; // nullptr: some free number above 10000
    };
    const Case cases[] = {
        {"free name", 0, 0, L""},
        {"first free number", 2, 0, L"C:\\out\\a (3).jpg"},
        {"the last number", 9999, 0, L"C:\\out\\a (10000).jpg"},
        {"every number taken", 10000, 0, L""},
        {"every name taken, slow", INT_MAX, 1000, L""},
        {"slow search, random name free", 10000, 1000, nullptr},
    };
    for (const Case& c : cases) {
        DWORD now = 0xFFFFF000u; // close to the wrap of the tick count
        int tests = 0;
        auto exists = [&](const wchar_t* p) {
            ++tests;
            now += c.msPerTest;
            return numberOf(p) <= c.highestTaken;
        };
        auto tick = [&]() { return now; };
        CStringW got = XFileSystemDetail::MakeUniquePath(kPath, exists, tick);
        if (c.result) {
            EXPECT_STREQ(c.result, got.GetString()) << c.what;
        } else {
            EXPECT_GT(numberOf(got), 10000) << c.what;
        }
        if (c.msPerTest) {
            EXPECT_LE(tests, 8) << c.what << ": the time limit ends the search";
        }
    }
}

TEST(XFileSystem, CreateFolderTreeMakesEveryMissingLevel)
{
    ScratchFolder dir;
    std::wstring x = dir / L"x";
    ASSERT_TRUE(CreateDirectoryW(x.c_str(), nullptr));
    EXPECT_TRUE(CreateFolderTree((x + L"\\y\\z").c_str()));
    EXPECT_TRUE(IsFolder(x + L"\\y"));
    EXPECT_TRUE(IsFolder(x + L"\\y\\z"));
    EXPECT_TRUE(CreateFolderTree((x + L"\\y\\z").c_str())); // already there
    EXPECT_TRUE(CreateFolderTree((x + L"\\p\\q\\").c_str()));
    EXPECT_TRUE(IsFolder(x + L"\\p\\q"));
    // A file in the way of a level.
    dir.WriteFile(L"file", "");
    EXPECT_FALSE(CreateFolderTree((dir / L"file\\sub").c_str()));
    EXPECT_FALSE(CreateFolderTree(L""));
}

TEST(XFileSystem, ListingFilesAndSubfolders)
{
    ScratchFolder dir;
    dir.WriteFile(L"a.jpg", "");
    dir.WriteFile(L"b.png", "");
    dir.WriteFile(L"c.jpg", "");
    ASSERT_TRUE(CreateDirectoryW((dir / L"s1").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dir / L"s2.jpg").c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW((dir / L"s1").c_str(), FILE_ATTRIBUTE_HIDDEN));

    CAtlArray<CStringW> list;
    list.Add(CStringW(L"kept"));
    ListSubfolders(dir.Path().c_str(), list);
    EXPECT_EQ((std::vector<std::wstring>{dir / L"s1", dir / L"s2.jpg", L"kept"}), Sorted(list));

    ListFiles((dir / L"*.jpg").c_str(), list, false);
    EXPECT_EQ((std::vector<std::wstring>{dir / L"a.jpg", dir / L"c.jpg"}), Sorted(list));
    // "/" in the pattern's folder comes back as "\".
    std::wstring slashed = dir.Path() + L"/*.png";
    ListFiles(slashed.c_str(), list, true);
    EXPECT_EQ((std::vector<std::wstring>{dir / L"a.jpg", dir / L"b.png", dir / L"c.jpg"}),
              Sorted(list));
    ListFiles((dir / L"*.none").c_str(), list, false);
    EXPECT_EQ(0u, list.GetCount());
}

TEST(XFileSystem, DeleteFolderRecursiveRemovesReadOnlyFiles)
{
    ScratchFolder dir;
    std::wstring top = dir / L"tree";
    ASSERT_TRUE(CreateFolderTree((top + L"\\a\\b").c_str()));
    const wchar_t* files[] = {L"\\r.txt", L"\\a\\w.txt", L"\\a\\b\\r2.txt"};
    for (const wchar_t* f : files)
        dir.WriteFile(std::wstring(L"tree") + f, "data");
    ASSERT_TRUE(SetFileAttributesW((top + L"\\r.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW((top + L"\\a\\b\\r2.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(DeleteFolderRecursive(top.c_str()));
    EXPECT_FALSE(Exists(top));
    EXPECT_FALSE(DeleteFolderRecursive(top.c_str()));
}

// A link inside the tree is removed, never followed: the folder it points to keeps its files.
TEST(XFileSystem, DeleteFolderRecursiveLeavesTheTargetOfALinkAlone)
{
    ScratchFolder dir;
    std::wstring target = dir / L"target";
    std::wstring top = dir / L"tree";
    ASSERT_TRUE(CreateFolderTree((target + L"\\inner").c_str()));
    dir.WriteFile(L"target\\keep.txt", "keep");
    dir.WriteFile(L"target\\inner\\keep2.txt", "keep");
    ASSERT_TRUE(CreateFolderTree(top.c_str()));
    dir.WriteFile(L"tree\\own.txt", "own");
    std::wstring link = top + L"\\link";
    const char* how = MakeFolderLink(link, target);
    if (!how)
        GTEST_SKIP() << "this file system makes no folder links";
    ASSERT_TRUE(Exists(link + L"\\keep.txt")) << how;

    bool removed = DeleteFolderRecursive(top.c_str());

    EXPECT_TRUE(Exists(target + L"\\keep.txt")) << how;
    EXPECT_TRUE(Exists(target + L"\\inner\\keep2.txt")) << how;
    EXPECT_FALSE(Exists(top + L"\\own.txt")) << how;
    if (RunningUnderWine()) {
        // Wine cannot remove a directory link whose target holds files (it reports the
        // folder as not empty), so the link and the tree stay; take the link away here.
        if (Exists(link)) {
            EXPECT_FALSE(removed);
            ASSERT_TRUE(StartHostTool(L"Z:\\bin\\rm", HostPath(link)));
            EXPECT_TRUE(WaitUntil([&] { return !Exists(link); })) << "the link stays";
        }
    } else {
        EXPECT_TRUE(removed) << how;
        EXPECT_FALSE(Exists(top)) << how;
    }
}

TEST(XPathShell, SmokeTests)
{
    EXPECT_FALSE(FormatByteSizeShort(1536).IsEmpty());
    EXPECT_STRNE(FormatByteSizeShort(1536).GetString(),
                 FormatByteSizeShort(3 * 1024 * 1024).GetString());
    // Nothing to show: no Explorer window is opened.
    ScratchFolder dir;
    EXPECT_FALSE(ShowInExplorer((dir / L"no\\such\\file.jpg").c_str()));
    EXPECT_FALSE(ShowInExplorer(L""));
}

namespace {

struct DialogFinder
{
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindOwnDialog(HWND hwnd, LPARAM lParam)
{
    DialogFinder* f = reinterpret_cast<DialogFinder*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (pid == f->pid && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd)) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The text of the tree item the folder browser has selected, or "" when none.
std::wstring SelectedTreeText(HWND dialog)
{
    HWND tree = FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
    if (!tree)
        return std::wstring();
    HTREEITEM item =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return std::wstring();
    wchar_t text[MAX_PATH] = {};
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = text;
    tvi.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    return text;
}

struct PressRequest
{
    WPARAM button;
    std::wstring selectedLeaf; // wait for this selection first; empty: press once shown
    HANDLE browserReturned;    // set by the caller when BrowseForFolder has returned
    bool pressed;              // the button went to the dialog in the wanted state
    std::wstring lastSelected; // what the dialog had selected when last looked at
};

// Presses a button of the first dialog this process shows, from a thread of its own, once
// the dialog has selected the wanted folder (the shell fills its tree asynchronously). It
// waits for as long as the browser runs: the dialog can appear late on a busy machine. A
// dialog that never reaches the selection is cancelled after a minute, so the test fails
// instead of hanging; it is never confirmed in another state.
DWORD WINAPI PressWhenShown(void* param)
{
    PressRequest* req = static_cast<PressRequest*>(param);
    ULONGLONG shownAt = 0;
    while (WaitForSingleObject(req->browserReturned, 20) == WAIT_TIMEOUT) {
        DialogFinder f = {GetCurrentProcessId(), nullptr};
        EnumWindows(FindOwnDialog, reinterpret_cast<LPARAM>(&f));
        if (!f.found)
            continue;
        req->lastSelected = SelectedTreeText(f.found);
        if (req->selectedLeaf.empty() || req->lastSelected == req->selectedLeaf) {
            req->pressed = true;
            PostMessageW(f.found, WM_COMMAND, req->button, 0);
            return 1;
        }
        if (!shownAt)
            shownAt = GetTickCount64();
        if (GetTickCount64() - shownAt > 60000) {
            PostMessageW(f.found, WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
    }
    return 0;
}

// The user's profile folder, with a trailing backslash.
std::wstring ProfileFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, path)))
        return std::wstring();
    return std::wstring(path) + L"\\";
}

// Runs the folder browser with a helper that presses the button; false in pressed when the
// dialog never reached the wanted state.
CStringW BrowseAndPress(const wchar_t* pszStart, WPARAM button, const std::wstring& leaf,
                        bool& pressed, std::wstring& lastSelected)
{
    PressRequest req = {button, leaf, CreateEventW(nullptr, TRUE, FALSE, nullptr), false, L""};
    HANDLE thread = CreateThread(nullptr, 0, PressWhenShown, &req, 0, nullptr);
    CStringW chosen = BrowseForFolder(pszStart, nullptr, L"Choose a folder");
    SetEvent(req.browserReturned);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(req.browserReturned);
    pressed = req.pressed;
    lastSelected = req.lastSelected;
    return chosen;
}

} // namespace

// The folder browser is shell UI: pressing OK hands back the start folder that the dialog
// selected on its own, Cancel gives the empty string. The start folder is in the profile
// folder, which no other test writes to: wine's dialog cannot find a folder whose ancestor
// another program changes while it starts (it matches folders with their time stamps), and
// the temporary folder is shared with every test program running beside this one.
TEST(XPathShell, BrowseForFolderStartsAtTheGivenFolder)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    const std::wstring profile = ProfileFolder();
    ASSERT_FALSE(profile.empty());
    ScratchFolder dir(profile);
    const std::wstring& path = dir.Path();
    const std::wstring leaf = path.substr(path.find_last_of(L'\\') + 1);
    bool pressed = false;
    std::wstring selected;
    EXPECT_STREQ(path.c_str(),
                 BrowseAndPress(path.c_str(), IDOK, leaf, pressed, selected).GetString());
    EXPECT_TRUE(pressed) << "the browser selected \""
                         << std::string(selected.begin(), selected.end()) << "\", never "
                         << std::string(leaf.begin(), leaf.end());
    EXPECT_STREQ(
        L"", BrowseAndPress(path.c_str(), IDCANCEL, std::wstring(), pressed, selected).GetString());
    EXPECT_TRUE(pressed) << "the browser never showed";
    OleUninitialize();
}
