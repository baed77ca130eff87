// The archive dialogs as the user meets them: made from the program's templates, translated,
// driven by clicks and keys posted through their own loops, checked by their state and by
// the pixels of the overwrite question's previews.
#include "dialogs/CAskOverwriteDlg.h"
#include "dialogs/COpenProgressDlg.h"
#include "dialogs/CPassInputDlg.h"

#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestWindows.h"

#include <commctrl.h>

using namespace dialogtest;

namespace {

bool Shown(HWND window)
{
    return window && IsWindowVisible(window);
}

} // namespace

TEST(OpenProgressDlg, SetProgressScalesToThousandthsAndReportsCancel)
{
    LoadLanguage();
    COpenProgressDlg dlg;
    WindowHolder owner(CreateTestWindow(0, 0, 200, 100));
    ASSERT_TRUE(dlg.Create(owner.get()));
    EXPECT_EQ(L"Opening", WindowText(dlg.m_hWnd));
    PBRANGE range = {};
    SendMessageW(dlg.hProgress, PBM_GETRANGE, FALSE, (LPARAM)&range);
    EXPECT_EQ(0, range.iLow);
    EXPECT_EQ(1000, range.iHigh);

    const struct
    {
        float percent;
        int position;
    } table[] = {{0.0f, 0}, {37.5f, 375}, {100.0f, 1000}, {0.05f, 0}, {66.66f, 666}};
    for (const auto& row : table) {
        EXPECT_EQ(0, dlg.SetProgress(row.percent));
        EXPECT_EQ(row.position, (int)SendMessageW(dlg.hProgress, PBM_GETPOS, 0, 0))
            << row.percent;
    }

    // OK does nothing; Cancel only records the wish: the owner ends the window.
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    EXPECT_EQ(0, dlg.bCancelled);
    Click(dlg.GetDlgItem(IDCANCEL));
    EXPECT_TRUE(PumpUntil([&] { return dlg.bCancelled == 1; }));
    EXPECT_EQ(1, dlg.SetProgress(50.0f));
    EXPECT_EQ(500, (int)SendMessageW(dlg.hProgress, PBM_GETPOS, 0, 0));
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    dlg.DestroyWindow();
}

TEST(OpenProgressDlg, MinimisingTakesTheOwnerAlongAndActivationRestores)
{
    LoadLanguage();
    WindowHolder owner(
        CreateTestWindow(50, 50, 320, 240, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    COpenProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(owner.get()));
    dlg.ShowWindow(SW_SHOW);

    dlg.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(owner.get()) != FALSE; }));
    EXPECT_EQ(1, dlg.bOwnerMinimized);

    // Another program's activation changes nothing; ours restores the window and the owner.
    SendMessageW(dlg.m_hWnd, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(IsIconic(dlg.m_hWnd));
    SendMessageW(dlg.m_hWnd, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsIconic(dlg.m_hWnd) && !IsIconic(owner.get()); }));
    EXPECT_EQ(0, dlg.bOwnerMinimized);
    dlg.DestroyWindow();
}

TEST(PassInputDlg, ShowsTheOldPasswordAndReturnsWhatWasTyped)
{
    LoadLanguage();
    CPassInputDlg dlg;
    dlg.sPassword = L"old";
    HWND edit = nullptr;
    Script script;
    script.Then([&] { return Shown(dlg.m_hWnd); })
        .Do([&] {
            edit = dlg.GetDlgItem(IDC_EDIT_PASSWORD);
            EXPECT_EQ(L"Password", WindowText(dlg.m_hWnd));
            EXPECT_EQ(L"old", WindowText(edit));
            EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
            EXPECT_EQ(edit, GetFocus());
            TypeText(edit, L"secret"); // the text is selected on entry: typing replaces it
            PressKey(edit, VK_RETURN);
        });
    INT_PTR result = 0;
    script.Run([&] { result = dlg.DoModal(nullptr); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(L"secret", std::wstring(dlg.sPassword));
}

TEST(PassInputDlg, LongPasswordIsCutAndCancelKeepsTheOldOne)
{
    LoadLanguage();
    const std::wstring longText(1500, L'k');
    {
        CPassInputDlg dlg;
        Script script;
        script.Then([&] { return Shown(dlg.m_hWnd); }).Do([&] {
            SetDlgItemTextW(dlg.m_hWnd, IDC_EDIT_PASSWORD, (longText + L"z").c_str());
            Click(dlg.GetDlgItem(IDOK));
        });
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(longText.substr(0, 1023), std::wstring(dlg.sPassword));
    }
    for (UINT how : {0u, 1u}) {
        CPassInputDlg dlg;
        dlg.sPassword = L"kept";
        Script script;
        script.Then([&] { return Shown(dlg.m_hWnd); }).Do([&] {
            HWND edit = dlg.GetDlgItem(IDC_EDIT_PASSWORD);
            TypeText(edit, L"other");
            if (how == 0)
                PressKey(edit, VK_ESCAPE);
            else
                Click(dlg.GetDlgItem(IDCANCEL));
        });
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(L"kept", std::wstring(dlg.sPassword));
    }
}

namespace {

bool Fill(XBitmap& bitmap, int width, int height, COLORREF colour)
{
    if (!bitmap.Create(width, height, 24))
        return false;
    for (int y = 0; y < height; y++) {
        uint8_t* p = bitmap.bits + (size_t)y * bitmap.stride;
        for (int x = 0; x < width; x++, p += 3) {
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    return true;
}

} // namespace

TEST(AskOverwriteDlg, ButtonsChooseEnterDoesNothingEscapeCancels)
{
    LoadLanguage();
    XBitmap source, target;
    ASSERT_TRUE(Fill(source, 120, 90, RGB(200, 0, 0)));
    ASSERT_TRUE(Fill(target, 800, 100, RGB(0, 0, 220)));

    struct Case
    {
        int action; // a button id, or the key
        bool key;
        INT_PTR result;
        int choice;
    } cases[] = {{IDC_BTN_OVERWRITE, false, IDOK, 1},
                 {IDC_BTN_RENAME, false, IDOK, 2},
                 {IDCANCEL, false, IDCANCEL, 0},
                 {VK_ESCAPE, true, IDCANCEL, 0}};
    for (const Case& c : cases) {
        CAskOverwriteDlg dlg;
        dlg.pSourceImage = &source;
        dlg.pTargetImage = &target;
        dlg.sSourcePath = L"C:\\from\\photo.jpg";
        dlg.sTargetPath = L"D:\\photos\\photo.jpg";
        Script script;
        script.Then([&] { return Shown(dlg.m_hWnd); })
            .Do([&] {
                EXPECT_EQ(L"File exists", WindowText(dlg.m_hWnd));
                EXPECT_EQ(L"C:\\from\\photo.jpg", WindowText(dlg.GetDlgItem(IDC_STATIC_SRCPATH)));
                EXPECT_EQ(L"D:\\photos\\photo.jpg",
                          WindowText(dlg.GetDlgItem(IDC_STATIC_DSTPATH)));
                LOGFONTW lf = {};
                GetObjectW((HFONT)SendMessageW(dlg.GetDlgItem(IDC_STATIC_ASK_OVERWRITE), WM_GETFONT,
                                               0, 0),
                           sizeof(lf), &lf);
                EXPECT_EQ(700, lf.lfWeight);
                PressKey(GetFocus(), VK_RETURN); // Enter chooses nothing
            })
            .Do([&] {
                EXPECT_TRUE(Shown(dlg.m_hWnd));
                EXPECT_EQ(0, dlg.nChoice);
                if (c.key)
                    PressKey(GetFocus(), c.action);
                else
                    Click(dlg.GetDlgItem(c.action));
            });
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); });
        EXPECT_EQ(c.result, result) << c.action;
        EXPECT_EQ(c.choice, dlg.nChoice) << c.action;
    }
}

TEST(AskOverwriteDlg, WideTargetIsLetterboxedInItsArea)
{
    LoadLanguage();
    XBitmap source, target;
    ASSERT_TRUE(Fill(source, 100, 100, RGB(200, 0, 0)));
    ASSERT_TRUE(Fill(target, 800, 100, RGB(0, 0, 220)));
    CAskOverwriteDlg dlg;
    dlg.pSourceImage = &source;
    dlg.pTargetImage = &target;
    Script script;
    script.Then([&] { return Shown(dlg.m_hWnd); })
        .Then([&] {
            // wait until the screen shows the painted previews
            UpdateWindow(dlg.m_hWnd);
            const RECT& t = dlg.rcTarget;
            return ScreenPixel(dlg.m_hWnd, (t.left + t.right) / 2, (t.top + t.bottom) / 2) ==
                   RGB(0, 0, 220);
        })
        .Do([&] {
            const RECT& t = dlg.rcTarget;
            const int w = t.right - t.left, h = t.bottom - t.top;
            ASSERT_GT(w, 50);
            ASSERT_EQ(w, dlg.bmpTargetPreview.width);
            ASSERT_EQ(h, dlg.bmpTargetPreview.height);
            const int band = w * 100 / 800; // the image's height in the area
            const int cx = t.left + w / 2, cy = t.top + h / 2;
            EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(dlg.m_hWnd, cx, t.top + 1));
            EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(dlg.m_hWnd, cx, t.bottom - 2));
            EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(dlg.m_hWnd, cx, cy - band / 2 - 3));
            EXPECT_EQ(RGB(0, 0, 220), ScreenPixel(dlg.m_hWnd, t.left + 2, cy));
            EXPECT_EQ(RGB(0, 0, 220), ScreenPixel(dlg.m_hWnd, cx, cy + band / 2 - 2));
            // the square source fills its area's height, with bars left and right
            const RECT& s = dlg.rcSource;
            const int sy = (s.top + s.bottom) / 2;
            EXPECT_EQ(RGB(200, 0, 0), ScreenPixel(dlg.m_hWnd, (s.left + s.right) / 2, s.top + 1));
            EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(dlg.m_hWnd, s.left + 1, sy));
            Click(dlg.GetDlgItem(IDCANCEL));
        });
    script.Run([&] { dlg.DoModal(nullptr); });
}
