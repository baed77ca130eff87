// The update check of the real program, as a user meets it: started with the loopback test
// server as its update address (tests/foundation/http_server.py serves test-tmp/http_files).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "data/resource.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestServer.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

std::string ServerBase()
{
    const std::wstring base = TestServerBase();
    return std::string(base.begin(), base.end());
}

void Serve(const char* name, const std::string& bytes)
{
    ASSERT_TRUE(ServeTestFile(std::wstring(name, name + strlen(name)), bytes)) << name;
}

// The settings of these runs: an 800 x 600 window, the daily check as the case sets it.
std::string Settings(int checkUpdate)
{
    return "wnd_l=60\r\nwnd_t=40\r\nwnd_r=860\r\nwnd_b=640\r\nbCheckUpdate=" +
           std::to_string(checkUpdate) + "\r\nsLastCheckDay=19990101\r\n";
}

// A portable copy whose update address is the served file.
void UseVersionInfo(const ReleaseCopy& copy, const std::string& url)
{
    copy.Write(L"config.ini",
               "[config]\r\nis_portable=1\r\n[url]\r\nURL_VERSIONINFO=" + url + "\r\n");
}

// The middle of the update button's arrow (window coordinates): the button stands left of
// the title bar's lock button (right edge: frame 4, three buttons of 46, two of 40).
POINT UpdateArrow(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return POINT{rect.right - rect.left - 4 - 3 * 46 - 2 * 40 - 20, 16};
}

constexpr COLORREF kAccent = RGB(0x4A, 0x9E, 0xFF);

} // namespace

// A newer build on the server: the day's check shows the update button, and the update
// command opens the update dialog over the window.
TEST(MainWindowUpdateProgram, NewerBuildShowsTheButtonAndTheDialog)
{
    const std::string base = ServerBase();
    if (base.empty())
        GTEST_SKIP() << "no loopback server in this run";
    Serve("prog_offer.ini", "[Version]\nBuildNo=2\nBuildNoCur=2\n[DOWNLOAD]\nURL1=" + base +
                                "/files/none.exe\nCRC32=1\nFILENAME=PnProgSetup.exe\n");
    ReleaseCopy copy;
    UseVersionInfo(copy, base + "/files/prog_offer.ini");
    copy.Settings(Settings(1));
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    const POINT arrow = UpdateArrow(window);
    EXPECT_TRUE(WaitFor([&] { return Near(ScreenPixel(window, arrow.x, arrow.y), kAccent); }))
        << "the update button";

    PostMessageW(window, WM_COMMAND, CMD_UPDATE, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND d : program.Windows(L"#32770"))
            if (GetDlgItem(d, IDC_STATIC_UPDATE_BROWSER))
                dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_EQ(window, GetWindow(dialog, GW_OWNER));
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(2, copy.Setting(L"serverBuildNo"));
}

// Ctrl+F12 checks at once, with the daily check off: the button appears.
TEST(MainWindowUpdateProgram, CtrlF12ChecksAtOnce)
{
    const std::string base = ServerBase();
    if (base.empty())
        GTEST_SKIP() << "no loopback server in this run";
    Serve("prog_forced.ini", "[Version]\nBuildNo=2\n");
    ReleaseCopy copy;
    UseVersionInfo(copy, base + "/files/prog_forced.ini");
    copy.Settings(Settings(0));
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    const POINT arrow = UpdateArrow(window);
    EXPECT_FALSE(Near(ScreenPixel(window, arrow.x, arrow.y), kAccent)) << "no check yet";
    Type(VK_F12, {VK_CONTROL});
    EXPECT_TRUE(WaitFor([&] { return Near(ScreenPixel(window, arrow.x, arrow.y), kAccent); }))
        << "the update button";
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(2, copy.Setting(L"serverBuildNo"));
}

// Nothing newer on the server (and the daily check off): no button; the update command
// fetches the file, finds no offer and says the update could not be had (the stored build
// is cleared).
TEST(MainWindowUpdateProgram, NoNewerBuildShowsNoButtonAndTheCommandSaysSo)
{
    const std::string base = ServerBase();
    if (base.empty())
        GTEST_SKIP() << "no loopback server in this run";
    dialogtest::LoadLanguage();
    Serve("prog_none.ini", "[Version]\nBuildNo=1\nBuildNoCur=1\n");
    ReleaseCopy copy;
    UseVersionInfo(copy, base + "/files/prog_none.ini");
    copy.Settings(Settings(0) + "serverBuildNo=7\r\n");
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    const POINT arrow = UpdateArrow(window);

    PostMessageW(window, WM_COMMAND, CMD_UPDATE, 0);
    HWND box = program.WaitMessageBox();
    ASSERT_TRUE(box);
    // the program's box with OK alone (it draws its text itself: the caption can be read)
    EXPECT_EQ(std::wstring(g_language.GetText(L"TEXT_APP_NAME", L"TEXT")), WindowText(box));
    EXPECT_TRUE(GetDlgItem(box, XMessageBox::ID_BUTTON1));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, XMessageBox::ID_BUTTON2)));
    EXPECT_FALSE(Near(ScreenPixel(window, arrow.x, arrow.y), kAccent)) << "no update button";
    PostMessageW(GetDlgItem(box, XMessageBox::ID_BUTTON1), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(0, copy.Setting(L"serverBuildNo"));
}
