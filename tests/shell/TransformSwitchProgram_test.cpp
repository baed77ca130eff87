// The batch conversion as a user meets it: the program started with "/transform" and 0, 1
// and 3 files opens the conversion dialog, showing the file list unless exactly one file
// was given, and closing it ends the process with 0 and the settings saved; the window's
// conversion command converts the page it shows and reports the end in a message box.
#include <gtest/gtest.h>

#include <windows.h>

#include "data/resource.h"
#include "foundation/XMessageBox.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

TEST(TransformSwitchProgram, OpensTheDialogWithItsFileList)
{
    ReleaseCopy copy;
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(64, 48, 24));
    bmp.Fill(RGB(10, 100, 200));
    const XBitmapSaveOptions options = {90, 0, 4, XBFT_PNG};
    std::wstring arguments[3];
    for (int i = 0; i < 3; i++) {
        const std::wstring path = copy.Path(L"in" + std::to_wstring(i) + L".png");
        ASSERT_TRUE(bmp.SaveToFile(path.c_str(), &options));
        arguments[i] = L"\"" + path + L"\"";
    }
    struct Row
    {
        std::wstring arguments;
        int files;
        bool listShown;
    };
    const Row rows[] = {
        {L"", 0, true},
        {arguments[0], 1, false},
        {arguments[0] + L" " + arguments[1] + L" " + arguments[2], 3, true},
    };
    for (const Row& r : rows) {
        Program program;
        ASSERT_TRUE(program.Start(copy, L"/transform " + r.arguments));
        HWND dialog = program.WaitMessageBox(); // the first dialog of the process
        ASSERT_TRUE(dialog) << r.files;
        HWND start = GetDlgItem(dialog, IDC_BTN_START);
        ASSERT_TRUE(start) << "not the conversion dialog";
        HWND list = GetDlgItem(dialog, IDC_LIST_TRANSFORM_FILES);
        EXPECT_TRUE(WaitFor([&] { return (IsWindowVisible(list) != 0) == r.listShown; }))
            << r.files;
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), r.files);
        if (r.files > 0) {
            // the first file is previewed: its size is shown
            HWND info = GetDlgItem(dialog, IDC_STATIC_RESULT_INFO);
            EXPECT_TRUE(WaitFor([&] { return WindowText(info) == L" 64x48"; })) << r.files;
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BTN_CLOSE, BN_CLICKED),
                     (LPARAM)GetDlgItem(dialog, IDC_BTN_CLOSE));
        EXPECT_EQ(program.WaitExit(), 0) << r.files;
        // the caller saved the settings: the dialog's size is among them
        EXPECT_GT(copy.Setting(L"transfDlg_w", 0), 0) << r.files;
    }
}

// The visible dialogs of the process that are not the conversion dialog (message boxes).
std::vector<HWND> OtherDialogs(const Program& program)
{
    std::vector<HWND> boxes;
    for (HWND dialog : program.Windows(L"#32770"))
        if (!GetDlgItem(dialog, IDC_BTN_START))
            boxes.push_back(dialog);
    return boxes;
}

TEST(TransformSwitchProgram, TheWindowsCommandConvertsThePageAndReportsInABox)
{
    ReleaseCopy copy;
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(64, 48, 24));
    bmp.Fill(RGB(200, 30, 30));
    const XBitmapSaveOptions options = {90, 0, 4, XBFT_PNG};
    const std::wstring page = copy.Path(L"page.png");
    ASSERT_TRUE(bmp.SaveToFile(page.c_str(), &options));

    Program program;
    ASSERT_TRUE(program.Start(copy, L"\"" + page + L"\""));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return WindowText(window).find(L"page.png") != std::wstring::npos; }));
    PostMessageW(window, WM_COMMAND, CMD_TRANSFORMDLG, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND d : program.Windows(L"#32770"))
            if (GetDlgItem(d, IDC_BTN_START))
                dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_LIST_TRANSFORM_FILES)));
    HWND info = GetDlgItem(dialog, IDC_STATIC_RESULT_INFO);
    ASSERT_TRUE(WaitFor([&] { return WindowText(info) == L" 64x48"; }));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BTN_START, BN_CLICKED),
                 (LPARAM)GetDlgItem(dialog, IDC_BTN_START));
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = OtherDialogs(program)).empty(); }));
    // the output beside the page, under the default prefix, in the page's format
    EXPECT_TRUE(GetFileAttributesW(copy.Path(L"conv_page.png").c_str()) != INVALID_FILE_ATTRIBUTES);
    PostMessageW(boxes[0], WM_COMMAND, MAKEWPARAM(XMessageBox::ID_BUTTON1, BN_CLICKED),
                 (LPARAM)GetDlgItem(boxes[0], XMessageBox::ID_BUTTON1));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); })) << "the dialog closes after the box";
    EXPECT_EQ(0, program.Close(window));
}

} // namespace
