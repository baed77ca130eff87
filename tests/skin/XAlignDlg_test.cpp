#include "skin/XAlignDlg.h"

#include <gtest/gtest.h>

#include "atl/XAtlWin.h"
#include "tests/foundation/TestWindows.h"

namespace {

enum
{
    IDC_STRIP = 101,
    IDC_EDIT = 102,
    IDC_NARROW = 103,
    IDC_COMBO = 104,
    IDC_EXPORT = 105,
};

DialogTemplate ResizableTemplate()
{
    DialogTemplate t(L"Layout", WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_SETFONT, 200, 150);
    t.Add(L"LISTBOX", L"", IDC_STRIP, WS_VISIBLE | WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, 0, 50, 50);
    t.Add(L"EDIT", L"", IDC_EDIT, WS_VISIBLE | WS_BORDER, 0, 0, 50, 14);
    t.Add(L"EDIT", L"", IDC_NARROW, WS_VISIBLE | WS_BORDER, 0, 0, 50, 14);
    t.Add(L"COMBOBOX", L"", IDC_COMBO, WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 60);
    t.Add(L"BUTTON", L"Export", IDC_EXPORT, WS_VISIBLE, 0, 0, 50, 14);
    return t;
}

// A resizable dialog as the program's dialogs build theirs: a panel holding a strip with a
// splitter, two edits, a button as wide as its text plus 30, and a combo box.
class LayoutDlg : public CAxDialogImpl<LayoutDlg>, public XAlignDlg
{
public:
    explicit LayoutDlg(int dpi) : m_testDpi(dpi) {}

    BEGIN_MSG_MAP(LayoutDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        CHAIN_MSG_MAP(XAlignDlg)
    END_MSG_MAP()

    XAlignNode* strip = nullptr;
    XAlignNode* splitter = nullptr;
    XAlignNode* edit = nullptr;
    XAlignNode* narrow = nullptr;
    XAlignNode* combo = nullptr;
    XAlignNode* button = nullptr;
    int buttonWidthAt96 = 0;
    HWND Grip() const { return m_grip; }
    int GripSize() const { return m_gripSize; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        AttachDialog(m_hWnd);
        m_dpi = m_testDpi; // the display of the test runs at 96
        XAlignNode* panel = AddPanel(nullptr, 5, 5, 5);
        strip = AddWindow(panel, XALIGN_TOP, nullptr, 0, 100);
        splitter = AddSplitter(strip);
        AddWindow(strip, XALIGN_CLIENT, GetDlgItem(IDC_STRIP), 0, 0);
        edit = AddWindow(panel, XALIGN_TOP, GetDlgItem(IDC_EDIT), 100, 24);
        narrow = AddWindow(panel, XALIGN_TOP, GetDlgItem(IDC_NARROW), 100, 24);
        narrow->info.maxWidth = 110;
        button = AddWindow(panel, XALIGN_TOP, GetDlgItem(IDC_EXPORT), -30, 24);
        buttonWidthAt96 = button->info.width;
        combo = AddWindow(panel, XALIGN_BOTTOM, GetDlgItem(IDC_COMBO), 0, 24);
        UpdateLayout();
        return TRUE;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        UpdateLayout();
        bHandled = FALSE;
        return 0;
    }

    int m_testDpi;
};

// The window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child)
{
    RECT r = {};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// Drags the splitter bar by dy pixels with the left button, as the queue would carry it.
void DragSplitter(HWND dialog, const XAlignNode* bar, int dy)
{
    const int x = (bar->rect.left + bar->rect.right) / 2;
    const int y = (bar->rect.top + bar->rect.bottom) / 2;
    SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy / 2));
    SendMessageW(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy));
    SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y + dy));
}

TEST(XAlignDlgTest, DialogIsScaledOnceForItsDpi)
{
    LayoutDlg dialog(144);
    DialogTemplate t = ResizableTemplate();
    ASSERT_TRUE(dialog.CreateIndirect(t.Get(), nullptr));
    dialog.SetWindowPos(nullptr, 0, 0, 800, 900, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // 100 wide with margins 6 at 96 DPI: 150 with margins 9; the maximum is not scaled
    EXPECT_EQ(150, dialog.edit->info.width);
    EXPECT_EQ(9, dialog.edit->info.margin.left);
    const RECT edit = ChildRect(dialog.GetDlgItem(IDC_EDIT));
    EXPECT_EQ(150, edit.right - edit.left);
    EXPECT_EQ(36, Height(edit));
    EXPECT_EQ(8 + 9, edit.left) << "the panel's margin 5 (7.5 rounded) and the window's 6";
    EXPECT_EQ(110, dialog.narrow->info.maxWidth);
    const RECT narrow = ChildRect(dialog.GetDlgItem(IDC_NARROW));
    EXPECT_EQ(110, narrow.right - narrow.left);
    EXPECT_EQ(150, dialog.strip->info.height);
    EXPECT_EQ(8, dialog.splitter->info.height) << "MulDiv(5, 144, 96)";

    // the grip sits in the bottom-right corner at the scaled size
    RECT client = {};
    dialog.GetClientRect(&client);
    ASSERT_TRUE(dialog.Grip());
    EXPECT_EQ(24, dialog.GripSize());
    const RECT grip = ChildRect(dialog.Grip());
    EXPECT_EQ(client.right, grip.right);
    EXPECT_EQ(client.bottom, grip.bottom);
    EXPECT_EQ(24, grip.right - grip.left);

    // a second layout does not scale again
    dialog.UpdateLayout();
    EXPECT_EQ(150, dialog.edit->info.width);
    dialog.DestroyWindow();
}

TEST(XAlignDlgTest, SplitterDragIsClampedToItsLimits)
{
    struct Case
    {
        int dpi, minimum, maximum;
    } cases[] = {{96, 50, 300}, {144, 75, 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        LayoutDlg dialog(c.dpi);
        DialogTemplate t = ResizableTemplate();
        ASSERT_TRUE(dialog.CreateIndirect(t.Get(), nullptr));
        dialog.SetWindowPos(nullptr, 0, 0, 800, 900, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const int start = dialog.strip->info.height;
        HWND list = dialog.GetDlgItem(IDC_STRIP);

        DragSplitter(dialog, dialog.splitter, 40);
        EXPECT_EQ(start + 40, dialog.strip->info.height);
        EXPECT_EQ(start + 40, Height(dialog.strip->rect));
        EXPECT_EQ(Height(dialog.strip->rect) - dialog.splitter->info.height - 2 * dialog.edit->info.margin.top,
                  Height(ChildRect(list)))
            << "the list fills the strip above the bar";
        EXPECT_EQ(nullptr, GetCapture()) << "released with the button";

        DragSplitter(dialog, dialog.splitter, 2000);
        EXPECT_EQ(c.maximum, dialog.strip->info.height);
        DragSplitter(dialog, dialog.splitter, -2000);
        EXPECT_EQ(c.minimum, dialog.strip->info.height);

        // a move without a press over the bar changes nothing
        SendMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(c.minimum, dialog.strip->info.height);
        dialog.DestroyWindow();
    }
}

TEST(XAlignDlgTest, ComboBoxWithAnEmptyNodeIsParkedOffScreen)
{
    LayoutDlg dialog(96);
    DialogTemplate t = ResizableTemplate();
    ASSERT_TRUE(dialog.CreateIndirect(t.Get(), nullptr));
    dialog.SetWindowPos(nullptr, 0, 0, 600, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND combo = dialog.GetDlgItem(IDC_COMBO);
    RECT placed = ChildRect(combo);
    EXPECT_GT(placed.left, 0);

    dialog.combo->info.show = 0;
    dialog.UpdateLayout();
    RECT parked = ChildRect(combo);
    EXPECT_EQ(-10000, parked.left);
    EXPECT_EQ(-10000, parked.top);

    // a text width plus 30: measured in the button's font at 96 DPI
    HWND button = dialog.GetDlgItem(IDC_EXPORT);
    HDC dc = GetDC(button);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, L"Export", 6, &size);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    EXPECT_EQ(size.cx + 30, dialog.buttonWidthAt96);
    dialog.DestroyWindow();
}

} // namespace

namespace {

TEST(XAlignDlgTest, WindowDpiComesFromTheMonitorWhenTheSystemTellsIt)
{
    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    XWindowDpi holder;
    GetWindowDpi(nullptr, holder);
    EXPECT_EQ(screenDpi, holder.dpi);
    EXPECT_EQ(0, holder.loaded) << "no window: no monitor to ask";

    WindowHolder window(CreateTestWindow(0, 0, 50, 50));
    GetWindowDpi(window.get(), holder);
    EXPECT_EQ(1, holder.loaded);
    EXPECT_EQ(96, holder.dpi) << "the test display's monitor";
    const HMODULE shcore = holder.shcore;
    GetWindowDpi(window.get(), holder);
    EXPECT_EQ(shcore, holder.shcore) << "looked for once";
}

} // namespace
