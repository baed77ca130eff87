// The settings dialog as the program's dialog services run it for the main window: opened
// on the asked page, with the window it previews in, reporting OK and Cancel.
#include "dialogs/CSettingDlg.h"
#include "shell/IDialogServices.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestWindows.h"
#include "tests/shell/CommandRows.h"

using namespace dialogtest;

namespace {

// The shown page of the dialog that holds the control, or null.
HWND ShownPageWith(HWND dialog, int controlId)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && GetDlgItem(child, controlId))
            return child;
    return nullptr;
}

} // namespace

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
