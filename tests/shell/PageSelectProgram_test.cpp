// The page chooser as a user meets it in the program: Enter opens it over a folder of
// twelve pages; the arrow keys, Enter, a double click and Esc choose a page or keep the
// shown one; the thumbnail strip shows the pages; a column header and the sort menu
// re-sort; the Delete key recycles the selected file but leaves an archive alone; the
// strip switch is remembered. Checked by the window title, screen pixels,
// the chooser's list and the saved settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "data/resource.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Fitted pages in an 800 x 600 window at a known place, the chooser at a known size with
// the strip shown, no question before a deletion.
const char kSettings[] = "nStretchModeN=1\r\nnStretchModeA=1\r\nclrBkgnd=2105376\r\n"
                         "wnd_l=60\r\nwnd_t=40\r\nwnd_r=860\r\nwnd_b=640\r\n"
                         "nPageSelectDlgW=640\r\nnPageSelectDlgH=520\r\nnPageSelectColW1=160\r\n"
                         "nPageSelectColW2=90\r\npageSelectDlgPrevImgHeight=100\r\n"
                         "bShowThumbnailImage=1\r\nbAskDelete=0\r\n";
// The middle of the canvas (window coordinates).
constexpr int kMidX = 400;
constexpr int kMidY = 290;

std::wstring PageName(int page)
{
    return L"p" + std::wstring(page < 10 ? L"0" : L"") + std::to_wstring(page) + L".png";
}

// A release copy with "pages\p01.png" .. "pages\pNN.png": the later the name, the older
// the file and the larger the picture.
struct PagesCopy
{
    explicit PagesCopy(int count)
    {
        copy.Settings(kSettings);
        CreateDirectoryW(copy.Path(L"pages").c_str(), nullptr);
        SYSTEMTIME start = {};
        start.wYear = 2022;
        start.wMonth = 6;
        start.wDay = 28;
        start.wHour = 12;
        for (int page = 1; page <= count; page++) {
            const std::wstring name = L"pages\\" + PageName(page);
            copy.Write(name, PageBytes(PageColour(page), 300 + 10 * page, 200 + 10 * page));
            SYSTEMTIME day = start;
            day.wDay = static_cast<WORD>(start.wDay - page);
            FILETIME time = {};
            SystemTimeToFileTime(&day, &time);
            HANDLE file = CreateFileW(copy.Path(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            SetFileTime(file, nullptr, nullptr, &time);
            CloseHandle(file);
        }
    }
    std::wstring Quoted(const std::wstring& name) const { return L"\"" + copy.Path(name) + L"\""; }
    ReleaseCopy copy;
};

// Waits until the title holds the page's name with its place and the canvas its colour.
::testing::AssertionResult Shows(HWND window, const std::wstring& title, COLORREF colour)
{
    if (WaitFor([&] {
            return WindowText(window).find(title) != std::wstring::npos &&
                   Near(ScreenPixel(window, kMidX, kMidY), colour);
        }))
        return ::testing::AssertionSuccess();
    std::string text;
    for (wchar_t c : WindowText(window) + L" / " + title)
        text += c < 128 ? static_cast<char>(c) : '?';
    return ::testing::AssertionFailure() << "title and wanted: " << text;
}

// Starts the program on the path and waits until it shows its first page (p01 of the
// count); its window, or null.
HWND StartShowing(Program& program, const PagesCopy& pages, const wchar_t* path, int count)
{
    if (!program.Start(pages.copy, pages.Quoted(path)))
        return nullptr;
    HWND window = program.WaitMainWindow();
    const std::wstring title = L"p01.png [1/" + std::to_wstring(count) + L"]";
    return window && Shows(window, title, PageColour(1)) ? window : nullptr;
}

// The program's page chooser once it is shown and has the keyboard.
HWND WaitChooser(Program& program)
{
    HWND chooser = nullptr;
    WaitFor([&] {
        for (HWND dialog : program.Windows(L"#32770"))
            if (GetDlgItem(dialog, IDC_LIST_PAGESELECT))
                chooser = dialog;
        return chooser && GetForegroundWindow() == chooser;
    });
    return chooser;
}

// Enter in the main window opens the chooser; it is returned once the screen shows it (a
// click before that may reach the window below), or null.
HWND OpenChooser(Program& program, HWND window)
{
    SetForegroundWindow(window);
    if (!WaitFor([&] { return GetForegroundWindow() == window; }))
        return nullptr;
    Type(VK_RETURN);
    HWND chooser = WaitChooser(program);
    if (!chooser)
        return nullptr;
    // The dialog's face beside OK, above the size grip.
    RECT client;
    GetClientRect(chooser, &client);
    POINT face = {client.right - 12, client.bottom - 30};
    ClientToScreen(chooser, &face);
    const bool shown = WaitFor([&] {
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, face.x, face.y);
        ReleaseDC(nullptr, screen);
        return Near(colour, GetSysColor(COLOR_BTNFACE), 2);
    });
    return shown ? chooser : nullptr;
}

HWND List(HWND chooser)
{
    return GetDlgItem(chooser, IDC_LIST_PAGESELECT);
}

// Plain-number list messages work across processes.
int SelectedRow(HWND chooser)
{
    return static_cast<int>(SendMessageW(List(chooser), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
int RowCount(HWND chooser)
{
    return static_cast<int>(SendMessageW(List(chooser), LVM_GETITEMCOUNT, 0, 0));
}

void MouseButton(DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

// Left clicks at a screen point (two for a double click).
void ClickAtScreen(POINT point, int clicks = 1)
{
    SetCursorPos(point.x, point.y);
    MouseButton(MOUSEEVENTF_MOVE);
    for (int i = 0; i < clicks; i++) {
        MouseButton(MOUSEEVENTF_LEFTDOWN);
        MouseButton(MOUSEEVENTF_LEFTUP);
    }
}

POINT Centre(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The screen point in the middle of a row's name, from the list's geometry: rows of equal
// height below the header fill the rows a page holds.
POINT RowPoint(HWND chooser, int row)
{
    HWND list = List(chooser);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT headerRect, client;
    GetWindowRect(header, &headerRect);
    GetClientRect(list, &client);
    const int headerHeight = headerRect.bottom - headerRect.top;
    const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    const int rowHeight = (client.bottom - headerHeight) / (perPage > 0 ? perPage : 1);
    POINT point = {40, headerHeight + rowHeight * row + rowHeight / 2};
    ClientToScreen(list, &point);
    return point;
}

// The screen point in the middle of a column's header.
POINT HeaderPoint(HWND chooser, int column)
{
    HWND list = List(chooser);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT rect;
    GetWindowRect(header, &rect);
    int left = rect.left;
    for (int c = 0; c < column; c++)
        left += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    return POINT{left + width / 2, (rect.top + rect.bottom) / 2};
}

HWND Strip(HWND chooser)
{
    return FindWindowExW(chooser, nullptr, L"PixelnestThumbNav", nullptr);
}

} // namespace

TEST(PageSelectProgram, KeysADoubleClickAndEscChooseOrKeepThePage)
{
    PagesCopy pages(12);
    Program program;
    HWND window = StartShowing(program, pages, L"pages\\p01.png", 12);
    ASSERT_TRUE(window);

    // Three rows down and Enter.
    HWND chooser = OpenChooser(program, window);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(12, RowCount(chooser));
    EXPECT_EQ(0, SelectedRow(chooser));
    EXPECT_EQ(window, GetWindow(chooser, GW_OWNER));
    // The strip shows the current page's thumbnail in its middle.
    HWND strip = Strip(chooser);
    ASSERT_TRUE(strip);
    const POINT middle = Centre(strip);
    const auto stripShows = [&](int page) {
        return WaitFor([&] {
            HDC screen = GetDC(nullptr);
            const COLORREF colour = GetPixel(screen, middle.x, middle.y);
            ReleaseDC(nullptr, screen);
            return Near(colour, PageColour(page));
        });
    };
    EXPECT_TRUE(stripShows(1));
    for (int i = 0; i < 3; i++)
        Type(VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 3; }));
    EXPECT_TRUE(stripShows(4)) << "the strip follows the selection";
    Type(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(chooser); }));
    EXPECT_TRUE(Shows(window, L"p04.png [4/12]", PageColour(4)));

    // Right, Right, Left, then Esc: the page stays.
    chooser = OpenChooser(program, window);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(3, SelectedRow(chooser));
    Type(VK_RIGHT);
    Type(VK_RIGHT);
    Type(VK_LEFT);
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 4; }));
    Type(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(chooser); }));
    EXPECT_TRUE(Shows(window, L"p04.png [4/12]", PageColour(4)));

    // A click selects a row, a double click on it chooses it.
    chooser = OpenChooser(program, window);
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(stripShows(4)) << "the strip shows the shown page";
    const POINT row = RowPoint(chooser, 8);
    ClickAtScreen(row);
    int clicked = -1;
    ASSERT_TRUE(WaitFor([&] {
        clicked = SelectedRow(chooser);
        return clicked >= 0 && clicked != 3; // (none for a moment while the click selects)
    }));
    EXPECT_GE(clicked, 7);
    EXPECT_LE(clicked, 9);
    ClickAtScreen(row, 2);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(chooser); }));
    const std::wstring place = L"[" + std::to_wstring(clicked + 1) + L"/12]";
    EXPECT_TRUE(Shows(window, PageName(clicked + 1) + L" " + place, PageColour(clicked + 1)));
    EXPECT_EQ(0, program.Close(window));
}

TEST(PageSelectProgram, TheDateHeaderAndTheSortMenuReorderAndDeleteRecyclesTheSelectedFile)
{
    PagesCopy pages(12);
    Program program;
    HWND window = StartShowing(program, pages, L"pages\\p01.png", 12);
    ASSERT_TRUE(window);
    HWND chooser = OpenChooser(program, window);
    ASSERT_TRUE(chooser);
    HWND sortButton = GetDlgItem(chooser, IDC_BTN_SORT_METHOD);
    EXPECT_EQ(L"Sorted by name", WindowText(sortButton));

    // The date header: oldest first puts p01 last. The shown page follows at once (the
    // title: the chooser covers the canvas); the selection stays on it.
    const auto titleHas = [&](const std::wstring& text) {
        return WaitFor([&] { return WindowText(window).find(text) != std::wstring::npos; });
    };
    ClickAtScreen(HeaderPoint(chooser, 1));
    EXPECT_TRUE(titleHas(L"p01.png [12/12]"));
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 11; }));
    EXPECT_EQ(L"Sorted by date", WindowText(sortButton));

    // The sort menu: by size (the later the name, the larger), then descending.
    ClickAtScreen(Centre(sortButton));
    ASSERT_TRUE(WaitFor([&] { return !program.Windows(L"#32768").empty(); }));
    for (int i = 0; i < 3; i++)
        Type(VK_DOWN);
    Type(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return WindowText(sortButton) == L"Sorted by size"; }));
    EXPECT_TRUE(titleHas(L"p01.png [1/12]"));
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 0; }));
    ClickAtScreen(Centre(sortButton));
    ASSERT_TRUE(WaitFor([&] { return !program.Windows(L"#32768").empty(); }));
    Type(VK_UP); // the last item
    Type(VK_RETURN);
    EXPECT_TRUE(titleHas(L"p01.png [12/12]"));
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 11; }));

    // Delete on another row than the shown page's (p10; back from the sort button to the
    // list, the first row, two rows down): the file goes to the recycle bin and the row
    // leaves the list, the next one taking its place; Esc then shows the page that
    // followed it.
    Type(VK_TAB, {VK_SHIFT});
    Type(VK_HOME);
    Type(VK_DOWN);
    Type(VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 2; }));
    Type(VK_DELETE);
    EXPECT_TRUE(WaitFor([&] { return RowCount(chooser) == 11; }));
    EXPECT_EQ(2, SelectedRow(chooser));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(pages.copy.Path(L"pages\\p10.png").c_str()));
    const std::wstring trashed = TrashFiles() + L"\\p10.png";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(trashed.c_str())) << "in the recycle bin";
    DeleteFileW(trashed.c_str());
    DeleteFileW((TrashFiles() + L"\\..\\info\\p10.png.trashinfo").c_str());
    Type(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(chooser); }));
    EXPECT_TRUE(Shows(window, L"p09.png [3/11]", PageColour(9)));
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(2, pages.copy.Setting(L"nSortMethod"));
    EXPECT_EQ(1, pages.copy.Setting(L"bSortDescending"));
}

TEST(PageSelectProgram, AnArchiveKeepsItsFilesAndTheStripSwitchIsSaved)
{
    PagesCopy pages(0);
    pages.copy.Write(L"b.zip", ZipOf(PageEntries(3)));
    Program program;
    HWND window = StartShowing(program, pages, L"b.zip", 3);
    ASSERT_TRUE(window);
    HWND chooser = OpenChooser(program, window);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(3, RowCount(chooser));

    // Delete inside an archive does nothing.
    Type(VK_DELETE);
    Type(VK_DOWN);
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(chooser) == 1; }));
    EXPECT_EQ(3, RowCount(chooser));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(pages.copy.Path(L"b.zip").c_str()));

    // The switch, reached with Tab from the list and pressed with Space, hides the strip.
    HWND strip = Strip(chooser);
    ASSERT_TRUE(strip);
    RECT rect;
    GetWindowRect(strip, &rect);
    EXPECT_EQ(100 - 5 - 6, rect.bottom - rect.top) << "the node holds the bar and the margins";
    Type(VK_TAB);
    Type(VK_TAB);
    Type(VK_SPACE);
    EXPECT_TRUE(WaitFor([&] {
        GetWindowRect(strip, &rect);
        return rect.bottom == rect.top;
    }));
    Type(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(chooser); }));
    EXPECT_TRUE(Shows(window, L"p02.png [2/3]", PageColour(2)));
    EXPECT_EQ(0, program.Close(window));
    EXPECT_EQ(100, pages.copy.Setting(L"pageSelectDlgPrevImgHeight")) << "in 96-DPI pixels";
    EXPECT_EQ(0, pages.copy.Setting(L"bShowThumbnailImage"));
}
