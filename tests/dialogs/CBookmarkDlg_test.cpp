// The bookmark editor as the user meets it: opened modally from the program's template on
// the settings' bookmark list, driven by keys, clicks and double clicks in its list, its
// imports and exports reported in the program's message box.
#include "dialogs/CBookmarkDlg.h"

#include "dialogs/XBookmarkFile.h"
#include "engine/CSettings.h"
#include "foundation/XMessageBox.h"
#include "tests/dialogs/DialogDriver.h"

#include <commctrl.h>

#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Drives the bookmark dialog inside its own modal loop and compares the rows of its list control
// with the settings' list, the remembered row and the stored size. A BookmarkScope first swaps in
// a known list, an Editor wraps the dialog with queries on its list control, and a Script collects
// the steps. Nothing in a script happens until Run enters DoModal, so it must be complete by then.
// Its last step has to close the dialog, because the checks after Run wait for DoModal to return.
std::vector<std::wstring> Bookmarks()
{
    std::vector<std::wstring> out;
    for (size_t i = 0; i < g_settings.bookmarkList.GetCount(); i++)
        out.push_back(g_settings.bookmarkList[i].GetString());
    return out;
}

// Empties the old list first, so the result is exactly the given entries in their order; an empty
// argument leaves an empty list. Only memory changes, as nothing here saves the settings.
void SetBookmarks(const std::vector<std::wstring>& list)
{
    g_settings.bookmarkList.RemoveAll();
    for (const std::wstring& s : list)
        g_settings.bookmarkList.Add(CStringW(s.c_str()));
}

// The bookmark list, the editor's size and its remembered row, put back afterwards.
class BookmarkScope
{
public:
    // The initializers read the old values before the body overwrites them. The limit of 50 stays
    // well above the longest list used here, 7 rows.
    explicit BookmarkScope(const std::vector<std::wstring>& list)
        : m_list(Bookmarks()), m_w(g_settings.nBookmarkEditDlgW), m_h(g_settings.nBookmarkEditDlgH),
          m_max(g_settings.nMaxBookmark), m_last(g_lastBookmarkIndex)
    {
        SetBookmarks(list);
        g_settings.nBookmarkEditDlgW = g_settings.nBookmarkEditDlgH = 0;
        g_settings.nMaxBookmark = 50;
        g_lastBookmarkIndex = 0;
    }
    ~BookmarkScope()
    {
        SetBookmarks(m_list);
        g_settings.nBookmarkEditDlgW = m_w;
        g_settings.nBookmarkEditDlgH = m_h;
        g_settings.nMaxBookmark = m_max;
        g_lastBookmarkIndex = m_last;
    }
    // A copy would put the same globals back a second time, perhaps over values set in between.
    BookmarkScope(const BookmarkScope&) = delete;
    BookmarkScope& operator=(const BookmarkScope&) = delete;

private:
    std::vector<std::wstring> m_list;
    int m_w, m_h, m_max, m_last;
};

// The number in each name is the row it started at, so after a deletion the texts tell which rows
// went: Numbered(2) gives 0.jpg and 1.jpg.
std::vector<std::wstring> Numbered(int count)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < count; i++)
        out.push_back(L"C:\\pics\\" + std::to_wstring(i) + L".jpg");
    return out;
}

// Declared after the BookmarkScope in each test, so the dialog object is destroyed before the
// settings are put back.
struct Editor
{
    CBookmarkDlg dlg;
    Editor() { LoadLanguage(); }
    // False until DoModal has created and shown the window, which is why each script waits for it
    // first. The handle is tested before it is used.
    bool Ready() const { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); }
    HWND List() const { return dlg.hList; }
    int Rows() const { return (int)SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0); }
    std::wstring Row(int i) const
    {
        // Starts empty, so a row that does not exist reads as an empty string. The control cuts a
        // longer text to fit MAX_PATH, terminator included.
        wchar_t text[MAX_PATH] = L"";
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        SendMessageW(List(), LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&item);
        return text;
    }
    std::vector<int> Selected() const
    {
        std::vector<int> out;
        // The search starts after the given row, so -1 includes row 0 and each hit is the next
        // start. With rows 2 and 5 selected, i goes -1, 2, 5, then -1 ends the loop.
        for (int i = -1; (i = (int)SendMessageW(List(), LVM_GETNEXTITEM, (WPARAM)i, LVNI_SELECTED)) >= 0;)
            out.push_back(i);
        return out;
    }
    void Select(const std::vector<int>& rows) const
    {
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED;
        // Index -1 addresses all rows. With state still 0 and only the selection bit in the mask,
        // this clears the old selection and leaves focus and other states alone.
        SendMessageW(List(), LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&item);
        item.state = LVIS_SELECTED;
        for (int row : rows)
            SendMessageW(List(), LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    }
    bool DeleteEnabled() const { return IsWindowEnabled(dlg.GetDlgItem(IDC_BTN_DEL)) != FALSE; }
    INT_PTR Run(Script& script)
    {
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); });
        return result;
    }
};

// Runs the action once from its own timer, outside the script's step (the action may run a
// modal loop of its own, in which the script goes on).
void RunSoon(std::function<void()> action)
{
    // The timer callback gets no pointer of ours, so the action waits in this single slot. A
    // second call before the timer fires would replace the first action.
    static std::function<void()> s_action;
    s_action = std::move(action);
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        // The timer would repeat, and the action may pump messages, so it is stopped before the
        // action runs.
        KillTimer(nullptr, id);
        std::function<void()> a;
        // Emptying the slot before the call lets the action schedule another one, and a late tick
        // finds nothing to run.
        a.swap(s_action);
        if (a)
            a();
    });
}

// Waits for the program's message box and closes it with OK.
void CloseMessageBox(Script& script, HWND& box)
{
    // These steps run after this function has returned, so box must be a variable of the caller
    // that outlives the script. The last wait, for the window to be gone, keeps the next call from
    // finding this same box.
    script.Then([&] {
              box = FindDialog(g_language.GetText(L"TEXT_APP_NAME", L"TEXT"));
              return box != nullptr;
          })
        .Do([&] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON1)); })
        .Then([&] { return !IsWindow(box); });
}

} // namespace

TEST(CBookmarkDlg, DeleteKeyRemovesTheSelectedRowsAndCtrlAEmptiesTheList)
{
    BookmarkScope scope(Numbered(7));
    Editor e;
    Script script;
    script.Then([&] { return e.Ready(); })
        .Do([&] {
            // the first opening of the process selects row 0
            EXPECT_EQ(std::vector<int>{0}, e.Selected());
            EXPECT_TRUE(e.DeleteEnabled());
            EXPECT_EQ(7, e.Rows());
            EXPECT_EQ(L"C:\\pics\\3.jpg", e.Row(3));
            e.Select({2, 5});
            SetFocus(e.List());
            PressKey(e.List(), VK_DELETE);
        })
        .Then([&] { return e.Rows() == 5; })
        .Do([&] {
            EXPECT_EQ((std::vector<std::wstring>{L"C:\\pics\\0.jpg", L"C:\\pics\\1.jpg",
                                                 L"C:\\pics\\3.jpg", L"C:\\pics\\4.jpg",
                                                 L"C:\\pics\\6.jpg"}),
                      Bookmarks());
            // Row 3 showed 3.jpg before; with 2.jpg gone above it, everything up to the old row 5
            // moved up by one.
            EXPECT_EQ(L"C:\\pics\\4.jpg", e.Row(3));
            EXPECT_FALSE(e.DeleteEnabled());
            // Ctrl+A selects every row; Delete then empties the list
            BYTE keys[256];
            // Ctrl is set in this thread's key table, where 0x80 is the down bit. The key message
            // is sent, not posted, so it is handled before the bit is cleared; posted, it would
            // arrive as a plain A.
            GetKeyboardState(keys);
            keys[VK_CONTROL] = 0x80;
            SetKeyboardState(keys);
            SendMessageW(e.List(), WM_KEYDOWN, 'A', 1);
            keys[VK_CONTROL] = 0;
            SetKeyboardState(keys);
            EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), e.Selected());
            PressKey(e.List(), VK_DELETE);
        })
        .Then([&] { return e.Rows() == 0; })
        .Do([&] {
            EXPECT_TRUE(Bookmarks().empty());
            // Close with nothing selected chooses nothing
            Click(e.dlg.GetDlgItem(IDOK));
        });
    EXPECT_EQ(IDOK, e.Run(script));
    // The scope set the remembered row to 0, so the -1 below was written by this Close.
    EXPECT_EQ(-1, e.dlg.nSelectedIndex);
    EXPECT_EQ(-1, g_lastBookmarkIndex);
}

TEST(CBookmarkDlg, DoubleClickChoosesTheRowAndTheNextOpeningSelectsItAtTheSameSize)
{
    BookmarkScope scope(Numbered(4));
    {
        // Each block is one opening with a fresh dialog object; the row and the size can reach the
        // second one only through the globals.
        Editor e;
        Script script;
        script.Then([&] { return e.Ready(); })
            .Do([&] {
                RECT window;
                GetWindowRect(e.dlg.m_hWnd, &window);
                SetWindowPos(e.dlg.m_hWnd, nullptr, 0, 0, 640, 300,
                             SWP_NOMOVE | SWP_NOZORDER);
                // the column follows the list's width
                RECT client;
                GetClientRect(e.List(), &client);
                EXPECT_EQ(client.right, (int)SendMessageW(e.List(), LVM_GETCOLUMNWIDTH, 0, 0));
                // The left field tells the message which part of the row is wanted and is then
                // overwritten with the answer.
                RECT row = {LVIR_LABEL};
                SendMessageW(e.List(), LVM_GETITEMRECT, 2, (LPARAM)&row);
                const int x = row.left + 10, y = (row.top + row.bottom) / 2;
                ClickAt(e.List(), x, y);
                // Completes the order Windows uses for a double click: down, up, double click, up.
                // Posting lets the dialog's own loop handle it after this step has ended.
                PostMessageW(e.List(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
                PostMessageW(e.List(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            });
        EXPECT_EQ(IDOK, e.Run(script));
        EXPECT_EQ(2, e.dlg.nSelectedIndex);
        EXPECT_EQ(640, g_settings.nBookmarkEditDlgW);
        EXPECT_EQ(300, g_settings.nBookmarkEditDlgH);
    }
    {
        Editor e;
        Script script;
        script.Then([&] { return e.Ready(); })
            .Do([&] {
                EXPECT_EQ(std::vector<int>{2}, e.Selected());
                RECT window;
                GetWindowRect(e.dlg.m_hWnd, &window);
                EXPECT_EQ(640, window.right - window.left);
                EXPECT_EQ(300, window.bottom - window.top);
                SetWindowPos(e.dlg.m_hWnd, nullptr, 0, 0, 600, 280, SWP_NOMOVE | SWP_NOZORDER);
                PressKey(e.List(), VK_ESCAPE);
            });
        EXPECT_EQ(IDCANCEL, e.Run(script));
        // Escape keeps the size too, and the chosen row of the last Close
        EXPECT_EQ(600, g_settings.nBookmarkEditDlgW);
        EXPECT_EQ(280, g_settings.nBookmarkEditDlgH);
        EXPECT_EQ(2, g_lastBookmarkIndex);
    }
}

TEST(CBookmarkDlg, ImportAppendsMovesKnownPathsAndSavesOnlyWhenItImported)
{
    BookmarkScope scope({L"C:\\one.jpg", L"C:\\two.jpg"});
    g_settings.Save(); // the store holds the starting list
    ScratchFolder scratch;
    const std::wstring good = scratch / L"good.bookmark";
    CAtlArray<CStringW> file;
    file.Add(L"C:\\one.jpg");
    file.Add(L"D:\\b.zip|x.png");
    ASSERT_TRUE(WriteBookmarkFile(good.c_str(), file));
    const std::wstring big = scratch.WriteFile(L"big.bookmark", std::string(4000000, 'x'));
    // The length is given because the data holds NUL bytes; without it the string would stop after
    // 8 of the 16.
    const std::wstring binary = scratch.WriteFile(L"bin.bookmark", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    const std::wstring exported = scratch / L"out.bookmark";

    const std::vector<std::wstring> start = {L"C:\\one.jpg", L"C:\\two.jpg"};
    // The file names one.jpg and the zip entry. The known one.jpg leaves row 0 and goes behind
    // two.jpg, then the new entry follows.
    const std::vector<std::wstring> imported = {L"C:\\two.jpg", L"C:\\one.jpg", L"D:\\b.zip|x.png"};
    Editor e;
    HWND box = nullptr;
    Script script;
    script.Then([&] { return e.Ready(); });
    for (const std::wstring* bad : {&big, &binary}) {
        // The pointer is captured by value because the loop variable is gone when the step runs;
        // the other captures are locals that live until Run returns.
        script.Do([&, bad] { RunSoon([&, bad] { e.dlg.ImportFrom(bad->c_str()); }); });
        CloseMessageBox(script, box);
        script.Do([&] {
            EXPECT_EQ(start, Bookmarks());
            EXPECT_EQ(2, e.Rows());
        });
    }
    script.Do([&] { RunSoon([&] { e.dlg.ImportFrom(good.c_str()); }); });
    CloseMessageBox(script, box);
    script.Do([&] {
        EXPECT_EQ(imported, Bookmarks());
        EXPECT_EQ(3, e.Rows());
        EXPECT_EQ(L"D:\\b.zip|x.png", e.Row(2));
        RunSoon([&] { e.dlg.ExportTo(exported.c_str()); });
    });
    CloseMessageBox(script, box);
    script.Do([&] { PressKey(e.List(), VK_ESCAPE); });
    EXPECT_EQ(IDCANCEL, e.Run(script));

    CAtlArray<CStringW> back;
    EXPECT_EQ(BOOKMARK_READ_OK, ReadBookmarkFile(exported.c_str(), back));
    EXPECT_EQ(3u, back.GetCount());
    // the successful import saved the list: the store holds it
    SetBookmarks({});
    // The list in memory was just emptied, so the entries compared below can only come from the
    // store.
    g_settings.OpenForRead();
    g_settings.LoadBookmarks();
    g_settings.CloseStore();
    EXPECT_EQ(imported, Bookmarks());
}
