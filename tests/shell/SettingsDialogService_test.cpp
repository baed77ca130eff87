// The settings dialog as the program's dialog services run it for the main window: opened
// on the asked page, with the window it previews in, reporting OK and Cancel.
#include "dialogs/CSettingDlg.h"
#include "shell/IDialogServices.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestWindows.h"
#include "tests/shell/CommandRows.h"
#include "tests/shell/LiveWindow.h"
#include "tests/shell/ProgramDriver.h"

using namespace dialogtest;

using shelltest::ShownPageWith;

TEST(SettingsDialogService, OpensOnTheAskedPageAndReportsOkAndCancel)
{
    ASSERT_TRUE(LoadSourceLanguage());
    WindowHolder main(CreateTestWindow(0, 0, 200, 100));
    for (bool ok : {false, true}) {
        HWND dialog = nullptr;
        Script script;
        script.Then([&] { return (dialog = FindDialog(L"Settings")) != nullptr; }).Do([&] {
            EXPECT_NE(nullptr, ShownPageWith(dialog, IDC_STATIC_VIEW));
            EXPECT_EQ(main.get(), g_settingsMainWindow);
            if (ok)
                Click(GetDlgItem(dialog, IDOK));
            else
                PressKey(dialog, VK_ESCAPE);
        });
        INT_PTR result = 0;
        script.Run([&] {
            result = GetDialogServices().RunSettingsDialog(nullptr, main.get(), SETTINGTAB_VIEW);
        });
        EXPECT_EQ(ok ? IDOK : IDCANCEL, result);
    }
    EXPECT_EQ(SETTINGTAB_VIEW, g_lastSettingsPage);
    EXPECT_EQ(nullptr, g_settingsMainWindow);
    g_lastSettingsPage = 0;
}

// A frame colour chosen from the View page's palette reaches the real main window at once:
// it recomputes its frame colours from it, and Esc leaves the colour chosen.
TEST(SettingsDialogService, PaletteColourReachesTheMainWindowAtOnce)
{
    shelltest::LiveWindow live;
    g_settings.clrBorder = 0x00ABABAB;
    ASSERT_TRUE(live.Open());
    const HWND main = live.window.m_hWnd;
    const COLORREF chosen = 0x00D9D978; // border palette row 5
    const COLORREF expectedFrame = ComputeAccentColors(chosen, 0).activeFrame;
    ASSERT_NE(expectedFrame, g_appState.clrActiveFrame);
    HWND dialog = nullptr;
    HWND page = nullptr;
    Script script;
    script.Then([&] { return (dialog = FindDialog(L"Settings")) != nullptr; })
        .Then([&] { return (page = ShownPageWith(dialog, IDC_BTN_BORDER_COL_5)) != nullptr; })
        .Do([&] { Click(GetDlgItem(page, IDC_BTN_BORDER_COL_5)); })
        .Then([&] { return g_appState.clrActiveFrame == expectedFrame; })
        .Do([&] { PressKey(dialog, VK_ESCAPE); });
    INT_PTR result = 0;
    script.Run([&] {
        result = GetDialogServices().RunSettingsDialog(main, main, SETTINGTAB_VIEW);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(chosen, g_settings.clrBorder);
    g_lastSettingsPage = 0;
}
