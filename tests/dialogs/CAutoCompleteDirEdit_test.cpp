// Folder-path completion on an edit of a shown test dialog, typed into and driven by keys
// through the dialog's loop (where the completion's message hook sits), checked by the
// popup's state, the edit's text and what the dialog was told.
#include "dialogs/CAutoCompleteDirEdit.h"

#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestWindows.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

class EditHost : public ATL::CAxDialogImpl<EditHost>
{
public:
    enum { IDD = 0, kEditId = 1019 };

    EditHost()
    {
        DialogTemplate t(L"Completion test", DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 300,
                         120);
        t.Add(L"EDIT", L"", kEditId, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5,
              290, 14);
        t.Add(L"BUTTON", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 240, 100, 50,
              14);
        CreateIndirect(t.Get(), nullptr);
        SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(SW_SHOW);
        completion.SubclassWindow(m_hWnd, Edit());
        ::SetFocus(Edit());
    }
    ~EditHost() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    HWND Edit() const { return GetDlgItem(kEditId); }

    BEGIN_MSG_MAP(EditHost)
        COMMAND_ID_HANDLER(kEditId, OnEdit)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        MESSAGE_HANDLER(WM_AUTOCOMPLETE_UPDATE, OnUpdate)
    END_MSG_MAP()

    CAutoCompleteDirEdit completion;
    int changes = 0;  // WM_AUTOCOMPLETE_UPDATE 1024
    int enters = 0;   // WM_AUTOCOMPLETE_UPDATE 256
    int okPresses = 0;

private:
    LRESULT OnEdit(WORD code, WORD id, HWND, BOOL& bHandled)
    {
        if (!completion.OnEditNotify(MAKEWPARAM(id, code)))
            bHandled = FALSE;
        return 0;
    }
    LRESULT OnOK(WORD, WORD, HWND, BOOL&)
    {
        okPresses++;
        return 0;
    }
    LRESULT OnUpdate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        EXPECT_EQ(kEditId, (int)lParam);
        if (wParam == 1024)
            changes++;
        else if (wParam == 256)
            enters++;
        return 0;
    }
};

// The scratch folder's path as the user types it: the drive letter in lower case.
std::wstring Typed(const ScratchFolder& folder)
{
    std::wstring path = folder.Path();
    path[0] = (wchar_t)towlower(path[0]);
    return path;
}

std::wstring Upper0(std::wstring path)
{
    path[0] = (wchar_t)towupper(path[0]);
    return path;
}

// Puts the text into the edit with the caret at its end, then types the characters.
void TypeInto(EditHost& host, const std::wstring& start, const std::wstring& typed)
{
    // the user's mouse rests away from the dialog: a list shown under the pointer gets its
    // mouse move, and the hovered row becomes the selection
    const POINT away = {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    SetCursorPos(away.x, away.y);
    EXPECT_TRUE(PumpUntil([&] {
        POINT at = {};
        return GetCursorPos(&at) && at.x == away.x && at.y == away.y;
    }, 2000)) << "the pointer rests away from the list";
    // the focus settles first (the display's focus events may still be on their way)
    SetFocus(host.Edit());
    PumpPending();
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == host.Edit(); }, 2000));
    SetWindowTextW(host.Edit(), start.c_str());
    SendMessageW(host.Edit(), EM_SETSEL, start.size(), start.size());
    TypeText(host.Edit(), typed);
    PumpPending();
}

std::vector<std::wstring> Shown(const CAutoCompleteDirListWnd& popup)
{
    std::vector<std::wstring> items;
    for (size_t i = 0; i < popup.shownItems.GetCount(); i++)
        items.push_back(popup.shownItems[i].GetString());
    return items;
}

} // namespace

TEST(CAutoCompleteDirEdit, ListsSubFoldersAndFiltersWithoutTheDisk)
{
    ScratchFolder scratch;
    for (const wchar_t* name : {L"Alpha", L"beta", L"Gamma", L"Hidden", L"System", L"Axe"})
        CreateDirectoryW((scratch / name).c_str(), nullptr);
    SetFileAttributesW((scratch / L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((scratch / L"System").c_str(), FILE_ATTRIBUTE_SYSTEM);
    scratch.WriteFile(L"afile.txt", "x");

    EditHost host;
    ASSERT_EQ(host.Edit(), GetFocus());
    TypeInto(host, Typed(scratch), L"\\");
    const int changes = host.changes; // one for each change of the text
    CAutoCompleteDirListWnd& popup = host.completion.popup;
    ASSERT_TRUE(popup.IsShown());
    const std::wstring base = Upper0(scratch.Path()) + L"\\";
    EXPECT_EQ(std::vector<std::wstring>({base + L"Alpha\\", base + L"Axe\\", base + L"beta\\",
                                         base + L"Gamma\\"}),
              Shown(popup));
    EXPECT_EQ(2, changes); // the text put in, the character typed
    // under the edit, from 16 pixels right of its left edge
    RECT edit, list;
    GetWindowRect(host.Edit(), &edit);
    GetWindowRect(popup.m_hWnd, &list);
    EXPECT_EQ(edit.left + 16, list.left);
    EXPECT_EQ(edit.bottom, list.top);
    EXPECT_EQ(edit.right - 10, list.right);

    // typing on filters what was listed: a folder removed meanwhile still shows
    RemoveDirectoryW((scratch / L"Alpha").c_str());
    TypeText(host.Edit(), L"a");
    PumpPending();
    ASSERT_TRUE(popup.IsShown());
    EXPECT_EQ(std::vector<std::wstring>({base + L"Alpha\\", base + L"Axe\\"}), Shown(popup));
    TypeText(host.Edit(), L"\b");
    PumpPending();
    EXPECT_EQ(4u, Shown(popup).size());
    TypeText(host.Edit(), L"q");
    PumpPending();
    EXPECT_FALSE(popup.IsShown()); // nothing matches
    EXPECT_EQ(changes + 3, host.changes);
}

TEST(CAutoCompleteDirEdit, KeysWalkTheListAndCopyTheChoice)
{
    ScratchFolder scratch;
    std::vector<std::wstring> names;
    for (int i = 0; i < 30; i++) {
        const std::wstring name = (i < 10 ? L"f0" : L"f") + std::to_wstring(i);
        names.push_back(name);
        CreateDirectoryW((scratch / name).c_str(), nullptr);
    }
    EditHost host;
    CAutoCompleteDirListWnd& popup = host.completion.popup;
    const std::wstring base = Upper0(scratch.Path()) + L"\\";
    const int last = 29;

    struct Case
    {
        std::vector<UINT> keys;
        int row;
    } cases[] = {
        {{VK_DOWN}, 0},
        {{VK_UP}, last},
        {{VK_UP, VK_DOWN}, 0},          // wraps past the end
        {{VK_DOWN, VK_UP}, last},       // and past the start
        {{VK_HOME}, 0},
        {{VK_END}, last},
        {{VK_DOWN, VK_NEXT}, -2},       // one page on (-2: pageRows)
        {{VK_END, VK_NEXT}, last},      // never past the last
        {{VK_END, VK_PRIOR}, -3},       // one page back (-3: last - pageRows)
        {{VK_DOWN, VK_PRIOR}, 0},       // never before the first
    };
    for (const Case& c : cases) {
        TypeInto(host, Typed(scratch), L"\\");
        ASSERT_TRUE(popup.IsShown());
        ASSERT_EQ(-1, popup.selectedRow);
        ASSERT_GT(popup.pageRows, 2);
        for (UINT key : c.keys)
            PressKey(host.Edit(), key);
        PumpPending();
        const int row = c.row == -2 ? popup.pageRows : c.row == -3 ? last - popup.pageRows : c.row;
        EXPECT_EQ(row, popup.selectedRow) << c.keys.size() << " " << c.keys.back();
        EXPECT_EQ(base + names[row], WindowText(host.Edit()));
        EXPECT_TRUE(popup.IsShown());
        EXPECT_GE(row, popup.topRow); // scrolled into view
        EXPECT_LT(row, popup.topRow + popup.pageRows);
        PressKey(host.Edit(), VK_ESCAPE);
        PumpPending();
        EXPECT_FALSE(popup.IsShown());
    }
    EXPECT_EQ(0, host.okPresses);
}

TEST(CAutoCompleteDirEdit, EnterWithTheListNotifiesWithoutItTheDefaultButtonFires)
{
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"one").c_str(), nullptr);
    CreateDirectoryW((scratch / L"two").c_str(), nullptr);
    EditHost host;
    CAutoCompleteDirListWnd& popup = host.completion.popup;
    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    PressKey(host.Edit(), VK_DOWN);
    PressKey(host.Edit(), VK_RETURN);
    PumpPending();
    EXPECT_EQ(1, host.enters);
    EXPECT_EQ(0, host.okPresses);
    EXPECT_FALSE(popup.IsShown());
    EXPECT_EQ(Upper0(scratch.Path()) + L"\\one", WindowText(host.Edit()));

    PressKey(host.Edit(), VK_RETURN);
    PumpPending();
    EXPECT_EQ(1, host.enters);
    EXPECT_EQ(1, host.okPresses);

    // Escape closes the list and goes no further
    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    PressKey(host.Edit(), VK_ESCAPE);
    PumpPending();
    EXPECT_FALSE(popup.IsShown());
    EXPECT_TRUE(IsWindowVisible(host.m_hWnd));
}

TEST(CAutoCompleteDirEdit, CaretInTheMiddleAndAMovedDialogHideTheList)
{
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"one").c_str(), nullptr);
    EditHost host;
    CAutoCompleteDirListWnd& popup = host.completion.popup;
    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    PressKey(host.Edit(), VK_LEFT);
    TypeText(host.Edit(), L"x");
    PumpPending();
    EXPECT_FALSE(popup.IsShown());

    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    RECT r;
    GetWindowRect(host.m_hWnd, &r);
    const ULONGLONG start = GetTickCount64();
    SetWindowPos(host.m_hWnd, nullptr, r.left + 30, r.top + 20, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return !popup.IsShown(); }, 2000));
    EXPECT_LE(GetTickCount64() - start, 1000u); // the 200 ms check, on a loaded machine
}

namespace {

// The real mouse: moves to a screen point, or presses or releases the left button there.
void MouseAt(POINT p, DWORD buttonFlag)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttonFlag;
    SendInput(1, &in, sizeof(in));
}

} // namespace

TEST(CAutoCompleteDirEdit, ClickTakesASuggestionAndTheGripSizeIsKept)
{
    ScratchFolder scratch;
    for (const wchar_t* name : {L"one", L"three", L"two"})
        CreateDirectoryW((scratch / name).c_str(), nullptr);
    EditHost host;
    CAutoCompleteDirListWnd& popup = host.completion.popup;
    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    // a click on the second row copies it into the edit and closes the list
    const int y = popup.itemHeight + popup.itemHeight / 2;
    PostMessageW(popup.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, y));
    ClickAt(popup.m_hWnd, 20, y);
    EXPECT_TRUE(PumpUntil([&] { return !popup.IsShown(); }));
    EXPECT_EQ(Upper0(scratch.Path()) + L"\\three", WindowText(host.Edit()));
    EXPECT_EQ(0, host.enters);

    // the size grip, dragged with the real mouse: the system's sizing loop runs inside the
    // press, the script moves and releases from it
    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    RECT before;
    GetWindowRect(popup.m_hWnd, &before);
    const POINT grip = {before.right - 4, before.bottom - 4};
    const POINT to = {grip.x + 60, grip.y + 80};

    // the button is released whatever happens, so no later test meets it held
    struct Release
    {
        const POINT& at;
        ~Release()
        {
            if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
                MouseAt(at, MOUSEEVENTF_LEFTUP);
        }
    } release{to};
    Script script;
    script.Do([&] { MouseAt(grip, 0); })
        .Then([&] { return WindowFromPoint(grip) == popup.m_hWnd; })
        .Do([&] { MouseAt(grip, MOUSEEVENTF_LEFTDOWN); })
        .Then([&] { return !IsRectEmpty(&popup.userRect); })
        .Do([&] { MouseAt({grip.x + 30, grip.y + 40}, 0); })
        .Do([&] { MouseAt(to, 0); })
        .Do([&] { MouseAt(to, MOUSEEVENTF_LEFTUP); });
    script.Run([&] {
        PumpUntil([&] { return popup.userRect.bottom >= before.bottom + 60; }, 8000);
    });
    RECT sized;
    GetWindowRect(popup.m_hWnd, &sized);
    EXPECT_EQ(sized.right - sized.left, popup.userRect.right - popup.userRect.left);
    EXPECT_GE(sized.right - sized.left, before.right - before.left + 50);
    EXPECT_GE(sized.bottom - sized.top, before.bottom - before.top + 70);

    // the next list of the same edit opens at that size
    PressKey(host.Edit(), VK_ESCAPE);
    TypeInto(host, Typed(scratch), L"\\");
    ASSERT_TRUE(popup.IsShown());
    RECT after;
    GetWindowRect(popup.m_hWnd, &after);
    EXPECT_EQ(sized.right - sized.left, after.right - after.left);
    EXPECT_EQ(sized.bottom - sized.top, after.bottom - after.top);
}
