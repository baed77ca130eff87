// The settings dialog as a user meets it in the program: the settings key opens it on the
// page shown last, a background colour chosen on the View page repaints the window, a
// shared change reaches a second running window, and a custom key set on the key page
// works in the window after OK. Driven by keys and clicks, checked by screen pixels, the
// title and the stored settings.
#include <gtest/gtest.h>

#include <sstream>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "data/resource.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// The window at a known place, the view colour known; nothing else differs from a first
// start.
const char kSettings[] = "clrBkgnd=2105376\r\nbOnlyOneInstance=0\r\n"
                         "wnd_l=100\r\nwnd_t=80\r\nwnd_r=900\r\nwnd_b=680\r\n";
constexpr COLORREF kView = 0x202020;
// The View page's sixth background swatch and its colour.
constexpr int kSwatch = IDC_BTN_BKGND_COL_5;
constexpr COLORREF kSwatchColour = 0x00D9D978;
// A canvas point of the empty 800 x 600 window beside the centred background picture.
constexpr int kCanvasX = 100;
constexpr int kCanvasY = 300;

// The tabs stand in a column below its top padding, each as high as the tab image; the
// slots of the View and key pages (the tabs before them are all shown here).
constexpr int kTabPadding = 2;
constexpr int kViewSlot = 1;
constexpr int kKeyboardSlot = 4;

int TabHeight(const ReleaseCopy& copy)
{
    const std::string png = ReadFileBytes(copy.Path(L"data\\skin2\\settingtab.png"));
    if (png.size() < 24)
        return 0;
    int height = 0;
    for (int i = 20; i < 24; i++) // the image header's height, big-endian
        height = (height << 8) | static_cast<unsigned char>(png[i]);
    return height;
}

// The background colour the View page shows on its colour button.
COLORREF ShownColour(HWND viewPage)
{
    return ScreenPixel(GetDlgItem(viewPage, IDC_BTN_BKGND), 4, 4);
}

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

bool Foreground(HWND window)
{
    SetForegroundWindow(window);
    return WaitFor([&] { return GetForegroundWindow() == window; });
}

// The settings dialog of the program once it is shown and active (the dialog that holds
// the page area), and the tab column inside it.
struct SettingsDialog
{
    HWND dialog = nullptr;
    HWND tabs = nullptr;

    bool Wait(Program& program)
    {
        return WaitFor([&] {
            for (HWND candidate : program.Windows(L"#32770"))
                if (GetDlgItem(candidate, IDC_STATIC_SETTING_PAGE)) {
                    dialog = candidate;
                    tabs = FindWindowExW(dialog, nullptr, L"xskin_SkinWindow", nullptr);
                }
            return dialog && tabs && GetForegroundWindow() == dialog;
        });
    }

    // Clicks the tab of a slot and waits for the page that holds the control.
    HWND ShowPage(const ReleaseCopy& copy, int slot, int controlId) const
    {
        const int height = TabHeight(copy);
        ClickOnScreen(tabs, 20, kTabPadding + slot * height + height / 2);
        HWND page = nullptr;
        WaitFor([&] { return (page = ShownPageWith(dialog, controlId)) != nullptr; });
        return page;
    }
};

// Opens the settings with the key (on the General page: the first opening of a run) and
// goes to the page of the slot.
HWND OpenOnFirstPageAndGoTo(Program& program, const ReleaseCopy& copy, HWND window,
                            SettingsDialog& settings, int slot, int controlId)
{
    if (!Foreground(window))
        return nullptr;
    Type(VK_F5);
    if (!settings.Wait(program) || !ShownPageWith(settings.dialog, IDC_CHK_USESNAP))
        return nullptr;
    return settings.ShowPage(copy, slot, controlId);
}

} // namespace

// The settings key opens the dialog on the page shown last; a background swatch and OK
// repaint the window's canvas in that colour and store it.
TEST(SettingsDialogProgram, KeyOpensTheLastPageAndTheBackgroundColourRepaintsTheWindow)
{
    ReleaseCopy copy;
    copy.Settings(kSettings);
    Program program;
    ASSERT_TRUE(program.Start(copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return ScreenPixel(window, kCanvasX, kCanvasY) == kView; }))
        << std::hex << ScreenPixel(window, kCanvasX, kCanvasY);

    SettingsDialog first;
    ASSERT_TRUE(OpenOnFirstPageAndGoTo(program, copy, window, first, kViewSlot, IDC_STATIC_VIEW));
    Type(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(first.dialog); }));

    // Again with the key: the View page.
    ASSERT_TRUE(Foreground(window));
    Type(VK_F5);
    SettingsDialog again;
    ASSERT_TRUE(again.Wait(program));
    HWND page = ShownPageWith(again.dialog, IDC_STATIC_VIEW);
    ASSERT_TRUE(page) << "the page shown last";
    EXPECT_FALSE(ShownPageWith(again.dialog, IDC_CHK_USESNAP));

    ClickOnScreen(GetDlgItem(page, kSwatch));
    ASSERT_TRUE(WaitFor([&] { return ShownColour(page) == kSwatchColour; })) << "chosen";
    ClickOnScreen(GetDlgItem(again.dialog, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(again.dialog); }));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(window, kCanvasX, kCanvasY) == kSwatchColour; }))
        << std::hex << ScreenPixel(window, kCanvasX, kCanvasY);
    EXPECT_TRUE(WaitFor([&] { return copy.Setting(L"clrBkgnd") == int(kSwatchColour); }))
        << "stored when the dialog closed";
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(int(kSwatchColour), copy.Setting(L"clrBkgnd"));
}

// With shared settings, a colour changed in one window reaches another running window.
TEST(SettingsDialogProgram, SharedSettingReachesASecondWindow)
{
    // The first window in the corner; its dialog (centred on it) and the second window,
    // on top, do not overlap.
    ReleaseCopy copy;
    copy.Settings("clrBkgnd=2105376\r\nbOnlyOneInstance=0\r\nbShareSetting=1\r\n"
                  "wnd_l=0\r\nwnd_t=0\r\nwnd_r=800\r\nwnd_b=600\r\n");
    Program first, second;
    ASSERT_TRUE(first.Start(copy));
    HWND changing = first.WaitMainWindow();
    ASSERT_TRUE(changing);
    ASSERT_TRUE(second.Start(copy));
    HWND other = second.WaitMainWindow();
    ASSERT_TRUE(other);
    SetWindowPos(other, HWND_TOPMOST, 480, 560, 800, 440, SWP_NOACTIVATE);
    const int otherX = 700; // beside its background picture
    // (where the window is and whether it still exists, when its canvas never shows: a
    // point off the screen reads CLR_INVALID)
    const auto where = [other] {
        RECT rect = {};
        const BOOL known = GetWindowRect(other, &rect);
        std::ostringstream text;
        text << " window " << (IsWindow(other) ? "alive" : "gone") << " rect "
             << (known ? "" : "unknown ") << std::dec << rect.left << "," << rect.top << " "
             << rect.right - rect.left << " x " << rect.bottom - rect.top;
        return text.str();
    };
    ASSERT_TRUE(WaitFor([&] { return ScreenPixel(other, otherX, kCanvasY) == kView; }))
        << std::hex << ScreenPixel(other, otherX, kCanvasY) << where();

    SettingsDialog settings;
    HWND page =
        OpenOnFirstPageAndGoTo(first, copy, changing, settings, kViewSlot, IDC_STATIC_VIEW);
    ASSERT_TRUE(page);
    ClickOnScreen(GetDlgItem(page, kSwatch));
    // Chosen (the colour button shows it): the preview goes only to the window that opened
    // the dialog.
    ASSERT_TRUE(WaitFor([&] { return ShownColour(page) == kSwatchColour; }));
    EXPECT_EQ(kView, ScreenPixel(other, otherX, kCanvasY));
    ClickOnScreen(GetDlgItem(settings.dialog, IDOK));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(other, otherX, kCanvasY) == kSwatchColour; }))
        << std::hex << ScreenPixel(other, otherX, kCanvasY);

    EXPECT_EQ(0, second.Close(other));
    EXPECT_EQ(0, first.Close(changing));
    EXPECT_EQ(int(kSwatchColour), copy.Setting(L"clrBkgnd"));
}

// A key chosen in a row of the key page, with its command, works in the window after OK.
TEST(SettingsDialogProgram, CustomKeySetOnTheKeyPageWorksAfterOk)
{
    ReleaseCopy copy;
    copy.Settings(kSettings);
    for (int n = 1; n <= 3; n++)
        copy.Write(L"p0" + std::to_wstring(n) + L".png", PageBytes(PageColour(n)));
    Program program;
    ASSERT_TRUE(program.Start(copy, Quoted(copy.Path(L"p01.png"))));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    const auto titleHas = [&window](const wchar_t* text) {
        return WaitFor([&] { return WindowText(window).find(text) != std::wstring::npos; });
    };
    ASSERT_TRUE(titleHas(L"p01.png [1/3]"));

    SettingsDialog settings;
    HWND page = OpenOnFirstPageAndGoTo(program, copy, window, settings, kKeyboardSlot,
                                       IDC_HOTKEY_CUSTOMKEY_00);
    ASSERT_TRUE(page);
    HWND check = GetDlgItem(page, IDC_CHK_CUSTOMKEY_00);
    HWND hotKey = GetDlgItem(page, IDC_HOTKEY_CUSTOMKEY_00);
    HWND combo = GetDlgItem(page, IDC_COMBO_CUSTOMKEY_00);
    ASSERT_EQ(BST_UNCHECKED, SendMessageW(check, BM_GETCHECK, 0, 0));
    ClickOnScreen(check);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(hotKey) && IsWindowEnabled(combo); }));

    // Shift+J into the key (Ctrl would make the next-page command a ten-page step), "next
    // page" (the command list's eleventh row) as the command.
    ClickOnScreen(hotKey);
    ASSERT_TRUE(WaitFor([&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(hotKey, nullptr), &info) &&
               info.hwndFocus == hotKey;
    }));
    Type('J', {VK_SHIFT});
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0) == 0x014A; }))
        << std::hex << SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0);
    ClickOnScreen(combo);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    Type(VK_HOME);
    for (int i = 0; i < 10; i++)
        Type(VK_DOWN);
    Type(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] {
        return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0 &&
               SendMessageW(combo, CB_GETCURSEL, 0, 0) == 10;
    })) << SendMessageW(combo, CB_GETCURSEL, 0, 0);

    ClickOnScreen(GetDlgItem(settings.dialog, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(settings.dialog); }));
    ASSERT_TRUE(Foreground(window));
    Type('J', {VK_SHIFT});
    EXPECT_TRUE(titleHas(L"p02.png [2/3]"));
    Type('J', {VK_SHIFT});
    EXPECT_TRUE(titleHas(L"p03.png [3/3]"));
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(1, copy.Setting(L"CustomKey_Enable_00"));
    EXPECT_EQ(0x014A, copy.Setting(L"CustomKey_Key_00"));
}

