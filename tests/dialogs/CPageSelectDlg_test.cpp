// The page chooser in this process over a shared list made by the test, with a main window
// that sorts and deletes as the test says: the rows' texts, the header's sort mark, the
// column clicks, the keys of the list, deleting, OK and Cancel, the strip switch and the
// splitter; and the rules of the chooser as tables.
#include "dialogs/CPageSelectDlg.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "engine/CSettings.h"
#include "engine/CViewState.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XPathShell.h"
#include "foundation/XUtilPure.h"
#include "tests/dialogs/DialogDriver.h"

namespace {

// The main window of the chooser: sorts the shared list, deletes its current page when
// told to succeed, and records the calls.
class FakeHost : public IPageSelectHost
{
public:
    // Only a reference is kept, so the view state must be built before the host and outlive it;
    // the fixture's member order sees to both.
    explicit FakeHost(CViewState& state) : state(state) {}
    // Does what the chooser expects of its main window: the settings take the new order first,
    // then the shared list is sorted under its lock. The tests wait for these settings to learn
    // that a header click has arrived.
    void SetSortMethod(int method, int descending) override
    {
        calls.push_back(L"sort " + std::to_wstring(method) + L"," + std::to_wstring(descending));
        g_settings.nSortMethod = method;
        g_settings.bSortDescending = descending;
        XAutoLock hold(state.lock);
        state.fileList.Sort(true);
    }
    int DeleteFileOrArchive(int permanent, HWND owner) override
    {
        // The lock covers both reading the name and removing the page, so the name recorded is
        // that of the page removed.
        XAutoLock hold(state.lock);
        // Recorded before the outcome is decided, so a refused deletion leaves an entry too and a
        // script can wait for it. The name must be read now: after RemoveCurrent another page is
        // current.
        calls.push_back(L"delete " + std::to_wstring(permanent) + L" " +
                        state.fileList.GetCurrentName().GetString());
        deleteOwner = owner;
        if (!deleteSucceeds)
            return 0;
        state.fileList.RemoveCurrent();
        return 1;
    }
    void SetPageSelectOpen(int open) override { openFlag = open; }

    CViewState& state;
    std::vector<std::wstring> calls;
    bool deleteSucceeds = true;
    HWND deleteOwner = nullptr;
    // Starts at neither 0 nor 1, so a chooser that never reports itself can't pass for an open or
    // a closed one.
    int openFlag = -1;
};

// Noon UTC on a day of March 2021. Minutes and seconds stay zero, which the ":00:00" check of the
// date text relies on. The day must be a valid one, since the result of the conversion isn't
// checked.
FILETIME FileTimeOfDay(int day)
{
    SYSTEMTIME time = {};
    time.wYear = 2021;
    time.wMonth = 3;
    time.wDay = static_cast<WORD>(day);
    time.wHour = 12;
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return file;
}

// Settings of a known dialog: default sizes, name order, the strip shown 100 high.
void ChooserSettings()
{
    g_settings.SetDefaults();
    g_appState.bArchiveSource = 0;
}

// Each test gets its own list, host and chooser, but g_settings and g_appState belong to the whole
// process, so they are reset both before and after a test.
class PageSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogtest::LoadLanguage();
        ChooserSettings();
    }
    void TearDown() override
    {
        g_settings.SetDefaults();
        g_appState.bArchiveSource = 0;
    }

    // Pages "C:\pics\pNN.png" (NN = 1..count) whose dates run backwards against the names,
    // a size each, then the entry without a time and size of an archive; current: the page.
    void AddPages(int count, int current)
    {
        XAutoLock hold(state.lock);
        for (int i = 1; i <= count; i++) {
            // Page 1 gets the 27th, page 2 the 26th, page 3 the 25th, so sorting by date reverses
            // the order by name. A count above 27 would ask for day 0 or less.
            const FILETIME time = FileTimeOfDay(28 - i);
            // The leading zero keeps the order by name equal to the order by number: p02 comes
            // before p10, where p2 would follow it in a plain text comparison.
            const std::wstring path = L"C:\\pics\\p" + std::wstring(i < 10 ? L"0" : L"") +
                                      std::to_wstring(i) + L".png";
            state.fileList.AddFile(path.c_str(), &time, 1000 * i);
        }
        // The index counts from 0: AddPages(3, 1) makes p02.png current.
        state.fileList.SetCurrent(current);
    }
    // Appends one entry after the pages already there. In the path, "|" parts the archive from the
    // name inside it; time and size of 0 stand for unknown and show as empty cells.
    void AddArchiveEntry(const wchar_t* path)
    {
        CAtlArray<CFileItem*> entries;
        CFileItem* item = new CFileItem();
        item->SetPath(path);
        item->size = 0;
        item->time = 0;
        entries.Add(item);
        XAutoLock hold(state.lock);
        state.fileList.AppendItems(entries);
    }
    int Current()
    {
        XAutoLock hold(state.lock);
        return state.fileList.GetCurrentIndex();
    }

    // Runs the chooser with the script's steps; its result.
    INT_PTR Run(dialogtest::Script& script)
    {
        // The chooser gets its host and its list before DoModal, as it calls the host while
        // opening.
        dialog.pMainWnd = &host;
        dialog.pViewState = &state;
        // Neither IDOK nor IDCANCEL, so a run that never reached the dialog's end fails the
        // comparison.
        INT_PTR result = -1;
        // DoModal returns only when the chooser closes, so the script's steps work on it during
        // this call. Each script must therefore end with a step that closes the dialog.
        script.Run([&] { result = dialog.DoModal(nullptr); });
        return result;
    }
    // A step that waits for the chooser to be open.
    std::function<bool()> Opened()
    {
        return [this] { return dialog.m_hWnd && IsWindowVisible(dialog.m_hWnd); };
    }

    std::wstring Cell(int row, int column)
    {
        wchar_t text[512] = L"";
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 512;
        // The row travels in wParam and only the column in the structure. The buffer can be passed
        // as it is because the list belongs to this process; a text longer than 511 characters
        // would be cut.
        SendMessageW(dialog.hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    int Rows() { return static_cast<int>(SendMessageW(dialog.hList, LVM_GETITEMCOUNT, 0, 0)); }
    int Selected()
    {
        // Starting from -1 searches from the first row on; the answer is the first selected row,
        // or -1 if none is selected.
        return static_cast<int>(SendMessageW(dialog.hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    // "up", "down" or "" for each column's sort mark.
    std::wstring Marks()
    {
        HWND header = reinterpret_cast<HWND>(SendMessageW(dialog.hList, LVM_GETHEADER, 0, 0));
        std::wstring marks;
        for (int column = 0; column < 3; column++) {
            HDITEMW item = {};
            item.mask = HDI_FORMAT;
            SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
            // A bar follows every column, marked or not, so the place of the mark can be read off:
            // "down|||" is column 0, "|down||" column 1.
            marks += (item.fmt & HDF_SORTUP) ? L"up|" : (item.fmt & HDF_SORTDOWN) ? L"down|" : L"|";
        }
        return marks;
    }
    void ClickHeader(int column)
    {
        HWND header = reinterpret_cast<HWND>(SendMessageW(dialog.hList, LVM_GETHEADER, 0, 0));
        RECT rect = {};
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rect));
        // The middle of the header item keeps clear of the dividers at its edges, where a press
        // would resize the column instead of sorting.
        dialogtest::ClickAt(header, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    // The order of these three matters. The host binds to the state, and members are destroyed in
    // reverse, so the chooser, whose destruction calls the host, goes while host and state still
    // exist.
    CViewState state;
    FakeHost host{state};
    CPageSelectDlg dialog;
};

} // namespace

// Checks the cell texts without a window: a name is shown with its folder or its archive only, and
// a folder inside the archive is dropped.
TEST(PageSelectRules, NamesDatesAndSizesOfTheRows)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"C:\\pics\\a.jpg", L"pics\\a.jpg"},
        {L"C:\\x\\b.zip|sub\\c.png", L"b.zip\\c.png"},
        {L"C:\\x\\b.zip|c.png", L"b.zip\\c.png"},
        {L"\\\\server\\share\\scans\\d.tif", L"scans\\d.tif"},
    };
    for (const Case& c : cases) {
        CFileItem item;
        item.SetPath(c.path);
        EXPECT_EQ(std::wstring(c.text), PageSelectNameText(item).GetString()) << c.path;
    }
    EXPECT_EQ(L"", std::wstring(PageSelectDateText(0)));
    const FILETIME day = FileTimeOfDay(9);
    const std::wstring date = PageSelectDateText(FileTimeToTime(day)).GetString();
    // Only minutes and seconds are looked for, so the check doesn't depend on how the day or the
    // hour is written.
    EXPECT_NE(std::wstring::npos, date.find(L":00:00")) << "a time of day";
    EXPECT_EQ(L"", std::wstring(PageSelectSizeText(0)));
    EXPECT_EQ(L"", std::wstring(PageSelectSizeText(-1)));
    EXPECT_EQ(std::wstring(FormatByteSizeShort(1536)), std::wstring(PageSelectSizeText(1536)));
}

// A click on the column already sorted by flips the direction; a click on another one starts
// ascending, whatever the direction was. Columns 0 to 2 carry the same numbers as their sort
// methods.
TEST(PageSelectRules, ColumnClicksSortAndFlip)
{
    struct Case
    {
        int column, method, descending;
        int wantMethod, wantDescending;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0}, // another column: ascending
        {1, 1, 0, 1, 1}, // the sorted column again: descending
        {1, 1, 1, 1, 0}, // and back
        {0, 1, 1, 0, 0},
        {0, 0, 0, 0, 1},
        {2, 2, 0, 2, 1},
        {0, 3, 0, 0, 0}, // sorted by extension: the name column starts ascending
        {7, 0, 0, 0, 1}, // any other column is the name's
    };
    for (const Case& c : cases) {
        // Values no case expects, so an output the function failed to set shows up.
        int method = -1, descending = -1;
        SortForColumnClick(c.column, c.method, c.descending, method, descending);
        EXPECT_EQ(c.wantMethod, method) << c.column << " " << c.method << " " << c.descending;
        EXPECT_EQ(c.wantDescending, descending) << c.column << " " << c.method << " " << c.descending;
    }
    // Sorting by extension has no column of its own, hence no header to mark.
    EXPECT_EQ(-1, SortColumnOfMethod(3));
    EXPECT_EQ(2, SortColumnOfMethod(2));
}

// The result is the row to go to, or -1 for no move. The ends don't wrap, and with nothing
// selected (-1) a step of 1 doesn't land on row 0. From row 5 of 3, a step back gives 4, which is
// still outside.
TEST(PageSelectRules, LeftAndRightStayInTheList)
{
    struct Case
    {
        int selected, step, count, want;
    };
    const Case cases[] = {
        {0, 1, 3, 1}, {2, 1, 3, -1}, {0, -1, 3, -1}, {2, -1, 3, 1}, {-1, 1, 3, -1}, {0, 1, 0, -1},
        {5, -1, 3, -1}, // a row the list no longer has
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, NeighbourRow(c.selected, c.step, c.count)) << c.selected << " " << c.step;
}

// The marks and orders are copied while the chooser is open, because its list is gone once Run
// returns, and are compared afterwards.
TEST_F(PageSelect, RowsShowTheirTextsAndTheDateHeaderFlipsOrderAndMark)
{
    AddPages(3, 1);
    AddArchiveEntry(L"C:\\x\\b.zip|sub\\c.png");
    dialogtest::Script script;
    std::wstring marks[3];
    std::wstring orders[3];
    const auto order = [this] {
        std::wstring names;
        for (int row = 0; row < Rows(); row++)
            names += Cell(row, 0) + L"|";
        return names;
    };
    script.Then(Opened())
        .Do([&] {
            EXPECT_EQ(1, host.openFlag);
            EXPECT_EQ(4, Rows());
            EXPECT_EQ(L"pics\\p01.png", Cell(0, 0));
            EXPECT_EQ(L"b.zip\\c.png", Cell(3, 0));
            // Row 1 is p02, dated 28 - 2 = 26, with a size of 1000 * 2.
            EXPECT_EQ(std::wstring(PageSelectDateText(FileTimeToTime(FileTimeOfDay(26)))), Cell(1, 1));
            EXPECT_EQ(std::wstring(FormatByteSizeShort(2000)), Cell(1, 2));
            // No time and no size after a row that has both: nothing carried over.
            EXPECT_EQ(L"", Cell(3, 1));
            EXPECT_EQ(L"", Cell(3, 2));
            EXPECT_EQ(1, Selected());
            EXPECT_EQ(1, dialog.thumbStrip.nCurrent);
            EXPECT_EQ(g_language.GetText(L"TEXT_SORT_METHOD_FILENAME", L"TEXT"),
                      dialogtest::WindowText(dialog.GetDlgItem(IDC_BTN_SORT_METHOD)));
            marks[0] = Marks();
            orders[0] = order();
            ClickHeader(1);
        })
        .Then([&] { return g_settings.nSortMethod == 1; })
        .Do([&] {
            marks[1] = Marks();
            orders[1] = order();
            EXPECT_EQ(g_language.GetText(L"TEXT_SORT_METHOD_DATE", L"TEXT"),
                      dialogtest::WindowText(dialog.GetDlgItem(IDC_BTN_SORT_METHOD)));
            // The selected page stays selected in its new place.
            EXPECT_EQ(L"pics\\p02.png", Cell(Selected(), 0));
            // The strip has to follow the sort as well: p02 moves from row 1 to row 2, behind the
            // undated entry and p03.
            EXPECT_EQ(Selected(), dialog.thumbStrip.nCurrent);
            ClickHeader(1);
        })
        .Then([&] { return g_settings.bSortDescending == 1; })
        .Do([&] {
            marks[2] = Marks();
            orders[2] = order();
            dialogtest::PressKey(dialog.hList, VK_ESCAPE);
        });
    EXPECT_EQ(IDCANCEL, Run(script));
    // An ascending order is marked with the down arrow and a descending one with the up arrow.
    EXPECT_EQ(L"down|||", marks[0]);
    // The archive entry comes last although its shown text "b.zip" would sort before "pics": the
    // rows aren't ordered by the text in the cell.
    EXPECT_EQ(L"pics\\p01.png|pics\\p02.png|pics\\p03.png|b.zip\\c.png|", orders[0]);
    EXPECT_EQ(L"|down||", marks[1]);
    // The entry with time 0 counts as the oldest, then come the 25th, 26th and 27th.
    EXPECT_EQ(L"b.zip\\c.png|pics\\p03.png|pics\\p02.png|pics\\p01.png|", orders[1]);
    EXPECT_EQ(L"|up||", marks[2]);
    EXPECT_EQ(L"pics\\p01.png|pics\\p02.png|pics\\p03.png|b.zip\\c.png|", orders[2]);
    // The first call comes without a click: on opening, the chooser has the list sorted by the
    // stored settings.
    const std::vector<std::wstring> sorts = {L"sort 0,0", L"sort 1,0", L"sort 1,1"};
    EXPECT_EQ(sorts, host.calls);
    // Cancel leaves the page the sorts kept current.
    EXPECT_EQ(L"p02.png", std::wstring(state.fileList.GetCurrentName()));
    // The flag falls with the chooser.
    {
        // This chooser is never opened; destroying it with a host set is enough to report 0.
        CPageSelectDlg gone;
        gone.pMainWnd = &host;
    }
    EXPECT_EQ(0, host.openFlag);
}

TEST_F(PageSelect, KeysMoveTheSelectionAndOkOrADoubleClickChooses)
{
    AddPages(12, 0);
    dialogtest::Script script;
    script.Then(Opened())
        .Do([&] {
            // Right goes to the next row just as Down does, so these three keys lead from row 0 to
            // row 3.
            dialogtest::PressKey(dialog.hList, VK_RIGHT);
            dialogtest::PressKey(dialog.hList, VK_RIGHT);
            dialogtest::PressKey(dialog.hList, VK_DOWN);
        })
        .Then([&] { return Selected() == 3; })
        .Do([&] {
            EXPECT_EQ(3, dialog.thumbStrip.nCurrent);
            EXPECT_EQ(0, Current()) << "only OK chooses";
            dialogtest::PressKey(dialog.hList, VK_LEFT);
        })
        .Then([&] { return Selected() == 2; })
        .Do([&] { dialogtest::Click(dialog.GetDlgItem(IDOK)); });
    EXPECT_EQ(IDOK, Run(script));
    EXPECT_EQ(2, Current());
    EXPECT_LT(0, g_settings.nPageSelectDlgW);
    EXPECT_LT(0, g_settings.nPageSelectDlgH);

    // A double click on a row.
    CPageSelectDlg second;
    dialogtest::Script again;
    again.Then([&] { return second.m_hWnd && IsWindowVisible(second.m_hWnd); }).Do([&] {
        // The new chooser opens on the page that OK made current in the first one.
        EXPECT_EQ(2, static_cast<int>(SendMessageW(second.hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
        // LVM_GETITEMRECT reads from the left field which part of the row is wanted, then
        // overwrites the rectangle with the answer.
        RECT row = {LVIR_BOUNDS};
        SendMessageW(second.hList, LVM_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&row));
        const LPARAM at = MAKELPARAM(row.left + 20, (row.top + row.bottom) / 2);
        // The four messages Windows produces for a double click. They are posted, not sent,
        // because a list view may wait for the button's release while it handles the press, and
        // the release must then already be in the queue.
        PostMessageW(second.hList, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(second.hList, WM_LBUTTONUP, 0, at);
        PostMessageW(second.hList, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(second.hList, WM_LBUTTONUP, 0, at);
    });
    // Run serves only the fixture's own chooser, so this one is wired by hand. Doing it after the
    // steps are recorded is early enough, as they don't run before again.Run.
    second.pMainWnd = &host;
    second.pViewState = &state;
    INT_PTR result = -1;
    again.Run([&] { result = second.DoModal(nullptr); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(6, Current());
}

// The sort on opening is the first recorded call, so two presses of Delete, one granted and one
// refused, bring the count to three.
TEST_F(PageSelect, DeleteKeyDeletesTheSelectedFileButNotInAnArchive)
{
    AddPages(5, 0);
    dialogtest::Script script;
    script.Then(Opened())
        .Do([&] {
            dialogtest::PressKey(dialog.hList, VK_DOWN);
            dialogtest::PressKey(dialog.hList, VK_DOWN);
        })
        .Then([&] { return Selected() == 2; })
        .Do([&] { dialogtest::PressKey(dialog.hList, VK_DELETE); })
        .Then([&] { return Rows() == 4; })
        .Do([&] {
            // The next page takes the deleted one's place, in the list and the strip.
            EXPECT_EQ(2, Selected());
            EXPECT_EQ(L"pics\\p04.png", Cell(2, 0));
            EXPECT_EQ(4, dialog.thumbStrip.GetPageCount());
            EXPECT_EQ(2, dialog.thumbStrip.nCurrent);
            // The chooser names itself as owner, not its main window, so anything the host asks
            // would stand over the chooser.
            EXPECT_EQ(dialog.m_hWnd, host.deleteOwner);
            // Refused: nothing changes.
            host.deleteSucceeds = false;
            dialogtest::PressKey(dialog.hList, VK_DELETE);
        })
        .Then([&] { return host.calls.size() == 3; })
        .Do([&] {
            EXPECT_EQ(4, Rows());
            EXPECT_EQ(4, dialog.thumbStrip.GetPageCount());
            // Inside an archive the key does nothing.
            host.deleteSucceeds = true;
            g_appState.bArchiveSource = 1;
            dialogtest::PressKey(dialog.hList, VK_DELETE);
            dialogtest::PumpPending(); // the key, which posts the command
            dialogtest::PumpPending(); // the command
            // An ignored key gives nothing to wait for, so the queue is emptied first and the
            // count must still be three.
            EXPECT_EQ(3u, host.calls.size());
            EXPECT_EQ(4, Rows());
            dialogtest::PressKey(dialog.hList, VK_ESCAPE);
        });
    EXPECT_EQ(IDCANCEL, Run(script));
    const std::vector<std::wstring> calls = {L"sort 0,0", L"delete 0 p03.png", L"delete 0 p04.png"};
    EXPECT_EQ(calls, host.calls);
    EXPECT_EQ(4, state.fileList.GetCount());
}

TEST_F(PageSelect, TheStripSwitchAndSplitterAreRemembered)
{
    AddPages(4, 0);
    g_settings.pageSelectDlgPrevImgHeight = 120;
    dialogtest::Script script;
    RECT strip = {};
    script.Then(Opened())
        .Do([&] {
            // The box works the other way round from its identifier: unchecked shows the strip,
            // checked hides it.
            EXPECT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(dialog.m_hWnd, IDC_CHECK_SHOW_THUMBNAIL));
            GetWindowRect(dialog.thumbStrip.m_hWnd, &strip);
            // Of the height of 120 the bar takes 5 and the margins 6, which leaves 109 for the
            // strip.
            EXPECT_LT(100, strip.bottom - strip.top);
            // Drag the bar below the strip far down: the strip stops at 300.
            POINT bar = {(strip.left + strip.right) / 2, strip.bottom + 3 + 2};
            // The bar begins 3 below the strip and is 5 high, so 3 + 2 hits its middle. Mouse
            // messages carry client coordinates, while GetWindowRect gave screen ones.
            ScreenToClient(dialog.m_hWnd, &bar);
            PostMessageW(dialog.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.x, bar.y));
            // 400 down from 120 would be 520, well past the limit, so the height must end at
            // exactly 300.
            PostMessageW(dialog.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bar.x, bar.y + 400));
            PostMessageW(dialog.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(bar.x, bar.y + 400));
        })
        .Then([&] { return dialog.pStripNode->info.height == 300; })
        .Do([&] { dialogtest::Click(dialog.GetDlgItem(IDC_CHECK_SHOW_THUMBNAIL)); })
        .Then([&] { return g_settings.bShowThumbnailImage == 0; })
        .Do([&] {
            RECT hidden = {};
            GetClientRect(dialog.thumbStrip.m_hWnd, &hidden);
            EXPECT_TRUE(IsRectEmpty(&hidden));
            dialogtest::PressKey(dialog.hList, VK_ESCAPE);
        });
    EXPECT_EQ(IDCANCEL, Run(script));
    // Hiding the strip doesn't touch its stored height, so showing it again brings back 300.
    EXPECT_EQ(300, g_settings.pageSelectDlgPrevImgHeight);
    EXPECT_EQ(0, g_settings.bShowThumbnailImage);

    // The next opening: the box checked, the strip hidden; a drag up stops at 50.
    CPageSelectDlg second;
    second.pMainWnd = &host;
    second.pViewState = &state;
    dialogtest::Script again;
    again.Then([&] { return second.m_hWnd && IsWindowVisible(second.m_hWnd); })
        .Do([&] {
            EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(second.m_hWnd, IDC_CHECK_SHOW_THUMBNAIL));
            dialogtest::Click(second.GetDlgItem(IDC_CHECK_SHOW_THUMBNAIL));
        })
        .Then([&] { return g_settings.bShowThumbnailImage == 1; })
        .Do([&] {
            GetWindowRect(second.thumbStrip.m_hWnd, &strip);
            // The node holds the bar (5) and the strip's margins (3 above, 3 below).
            EXPECT_EQ(300 - 5 - 6, strip.bottom - strip.top);
            POINT bar = {(strip.left + strip.right) / 2, strip.bottom + 3 + 2};
            ScreenToClient(second.m_hWnd, &bar);
            PostMessageW(second.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.x, bar.y));
            // 400 up from 300 would be below zero, so the height must stop at the lower limit of
            // 50. The target may lie above the client area, with a negative y that has to survive
            // the packing into 16 bits.
            PostMessageW(second.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bar.x, bar.y - 400));
            PostMessageW(second.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(bar.x, bar.y - 400));
        })
        .Then([&] { return second.pStripNode->info.height == 50; })
        .Do([&] { dialogtest::PressKey(second.hList, VK_ESCAPE); });
    INT_PTR result = -1;
    again.Run([&] { result = second.DoModal(nullptr); });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(50, g_settings.pageSelectDlgPrevImgHeight);
    EXPECT_EQ(1, g_settings.bShowThumbnailImage);
}
