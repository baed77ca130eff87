// The file-type registration of the real program in a wine prefix of its own: "/regall"
// makes the program the handler of its types, the shell's lookup names it and "start" of a
// picture opens the picture in it, and "/unregall" gives the types back. These tests change
// the prefix's associations: they run only where tests/scripts/own-prefix-test.sh starts
// them in a prefix made for the run (PN_OWN_PREFIX set), never in the shared test prefix.
#include "dialogs/CFileTypeInfo.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

bool InOwnPrefix()
{
    return GetEnvironmentVariableW(L"PN_OWN_PREFIX", nullptr, 0) != 0;
}

// A string value, or "<none>".
std::wstring ReadValue(HKEY root, const std::wstring& path, const wchar_t* name)
{
    wchar_t buffer[1024] = L"";
    DWORD bytes = sizeof(buffer);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

bool KeyExists(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The program's main window, of any process, whose title holds the text; null if none.
HWND MainWindowTitled(const std::wstring& text)
{
    struct Search
    {
        const std::wstring* text;
        HWND found;
    } search = {&text, nullptr};
    EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t name[64] = L"";
            wchar_t title[512] = L"";
            GetClassNameW(window, name, 64);
            GetWindowTextW(window, title, 512);
            if (wcscmp(name, kMainClass) == 0 && IsWindowVisible(window) &&
                std::wstring(title).find(*s->text) != std::wstring::npos) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int RunProgram(const ReleaseCopy& copy, const wchar_t* arguments)
{
    Program run;
    if (!run.Start(copy, arguments))
        return -2;
    return run.WaitExit(60000);
}

// The classes of the three places a registration writes: all users, the current user and
// the merged view.
const struct
{
    HKEY root;
    const wchar_t* prefix;
} kClassRoots[] = {{HKEY_LOCAL_MACHINE, L"Software\\Classes\\"},
                   {HKEY_CURRENT_USER, L"Software\\Classes\\"},
                   {HKEY_CLASSES_ROOT, L""}};

} // namespace

TEST(OwnPrefix, RegAllMakesTheProgramTheHandlerAndUnregAllGivesTheTypesBack)
{
    if (!InOwnPrefix())
        GTEST_SKIP() << "runs in a prefix of its own (ctest own_prefix)";
    ReleaseCopy copy;
    const std::wstring program = copy.Path(L"Pixelnest.exe");
    // another program's handler of .png, kept while the program has the type
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.png",
                                             nullptr, REG_SZ, L"Other.png",
                                             sizeof(L"Other.png")));
    const std::wstring jpgBefore = ReadValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.jpg", nullptr);

    ASSERT_EQ(0, RunProgram(copy, L"/regall"));
    const std::wstring command = L"\"" + program + L"\" \"%1\"";
    for (const auto& r : kClassRoots) {
        const std::wstring p = r.prefix;
        EXPECT_EQ(L"Pixelnest.jpg", ReadValue(r.root, p + L".jpg", nullptr)) << p;
        EXPECT_EQ(L"image", ReadValue(r.root, p + L".jpg", L"PerceivedType")) << p;
        EXPECT_EQ(command, ReadValue(r.root, p + L"Pixelnest.jpg\\Shell\\Open\\Command", nullptr));
    }
    EXPECT_EQ(L"Other.png",
              ReadValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.png", L"Pixelnest_bak"));
    EXPECT_EQ(L"SOFTWARE\\Pixelnest\\Capabilities",
              ReadValue(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"Pixelnest"));
    // every type's icon is its own file beside the program, and it loads
    for (const CFileAssocEntry& entry : g_fileAssocTable) {
        const std::wstring icon = ReadValue(
            HKEY_CLASSES_ROOT, std::wstring(L"Pixelnest.") + entry.extension + L"\\DefaultIcon",
            nullptr);
        EXPECT_EQ(copy.Path(std::wstring(L"icons\\") + entry.iconName + L".ico"), icon);
        HICON large = nullptr;
        HICON small = nullptr;
        EXPECT_NE(0u, ExtractIconExW(icon.c_str(), 0, &large, &small, 1)) << icon;
        EXPECT_TRUE(large && small) << icon;
        if (large)
            DestroyIcon(large);
        if (small)
            DestroyIcon(small);
    }

    // the shell's association lookup names the program ...
    wchar_t found[MAX_PATH] = L"";
    DWORD length = MAX_PATH;
    ASSERT_EQ(S_OK, AssocQueryStringW(0, ASSOCSTR_EXECUTABLE, L".jpg", L"open", found, &length));
    EXPECT_EQ(0, lstrcmpiW(program.c_str(), found)) << found;
    // ... and "start" of a picture opens it in the program
    copy.Write(L"start me.jpg", PageBytes(PageColour(1), 64, 48, true));
    {
        std::wstring line = L"start.exe \"" + copy.Path(L"start me.jpg") + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   copy.Folder().c_str(), &si, &pi));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, kWaitMs));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = MainWindowTitled(L"start me.jpg")) != nullptr; }));
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    ASSERT_NE(nullptr, opened);
    wchar_t image[MAX_PATH] = L"";
    DWORD imageLength = MAX_PATH;
    QueryFullProcessImageNameW(opened, 0, image, &imageLength);
    EXPECT_EQ(0, lstrcmpiW(program.c_str(), image)) << image;
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(opened, kWaitMs));
    CloseHandle(opened);

    ASSERT_EQ(0, RunProgram(copy, L"/unregall"));
    for (const auto& r : kClassRoots) {
        const std::wstring p = r.prefix;
        EXPECT_FALSE(KeyExists(r.root, p + L"Pixelnest.jpg")) << p;
        EXPECT_EQ(L"<none>", ReadValue(r.root, p + L".png", L"Pixelnest_bak")) << p;
    }
    EXPECT_EQ(jpgBefore, ReadValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.jpg", nullptr));
    EXPECT_EQ(L"Other.png", ReadValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.png", nullptr));
    EXPECT_EQ(L"<none>",
              ReadValue(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"Pixelnest"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Pixelnest\\Capabilities"));
}
