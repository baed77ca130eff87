// The folder chooser as the user meets it: opened modally from the program's template with
// the side panel from the program's skin folder, driven by clicks on its buttons and on the
// skin's shortcuts, keys in its tree, checked by what it shows and returns.
#include "dialogs/CSelectFolderDlg.h"

#include "dialogs/XShellTreeCtrl.h"
#include "engine/CSettings.h"
#include "foundation/XWindowsVersion.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "skin/XSkinValues.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/dialogs/ShellTreeHost.h"

#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Keeps the settings the chooser changes and puts them back.
class SettingsScope
{
public:
    // The size is read in the initialiser list, before the body zeroes it, so the members hold the
    // values found on entry. Each test then starts with an empty recent list and a size of 0 x 0,
    // whatever earlier tests left.
    SettingsScope() : m_w(g_settings.wndSF_w), m_h(g_settings.wndSF_h)
    {
        // GetNext returns the entry at pos and moves pos on; it becomes null after the tail. The
        // texts are copied into strings of their own, so they outlive the RemoveAll below.
        for (POSITION pos = g_settings.recentFolderList.GetHeadPosition(); pos;)
            m_recent.push_back(g_settings.recentFolderList.GetNext(pos).GetString());
        g_settings.recentFolderList.RemoveAll();
        g_settings.wndSF_w = g_settings.wndSF_h = 0;
    }
    ~SettingsScope()
    {
        g_settings.wndSF_w = m_w;
        g_settings.wndSF_h = m_h;
        // A test may leave its own entries here, so the list is emptied before the saved ones
        // return. Adding at the tail keeps their head-to-tail order.
        g_settings.recentFolderList.RemoveAll();
        for (const std::wstring& s : m_recent)
            g_settings.recentFolderList.AddTail(CStringW(s.c_str()));
    }
    // A copy would put the settings back a second time when it ends, so copying is ruled out.
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    int m_w, m_h;
    std::vector<std::wstring> m_recent;
};

// A chooser with the source tree's skin folder, at 96 DPI as the test display runs.
struct Chooser
{
    CSelectFolderDlg dlg;
    // Start path and skin folder are set here because the dialog is only opened later, by Run. The
    // dialog object lives as long as the Chooser, so its result fields can still be read after Run
    // returns.
    explicit Chooser(const std::wstring& start = L"")
    {
        LoadLanguage();
        dlg.sStartPath = start.c_str();
        dlg.sSkinSource = (WinePath(PN_SOURCE_DIR) + L"\\data\\skin2").c_str();
    }
    // The tree and the completion are attached (100 ms after the dialog opened).
    bool Ready() const
    {
        // The window handle is tested first, so the other checks are reached only once the dialog
        // exists. Scripts wait for this before touching the tree or the combo box.
        return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd) && dlg.shellBrowser.bAttached &&
               dlg.pathEdit.m_hWnd;
    }
    std::wstring PathText() const { return WindowText(dlg.GetDlgItem(IDC_COMBO_FOLDER)); }
    INT_PTR Run(Script& script)
    {
        // DoModal blocks until the dialog ends, so all steps must be in the script beforehand, and
        // one of them has to close the dialog. The initial 0 equals neither IDOK (1) nor IDCANCEL
        // (2).
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); });
        return result;
    }
    void ClickCancel() { Click(dlg.GetDlgItem(IDCANCEL)); }
};

// Saves what the screen shows of the window as a PNG file in the build's scratch folder.
void SaveScreenshot(HWND window, const wchar_t* name)
{
    // The window rectangle is in screen coordinates and includes the frame, so it serves directly
    // as the source position in the screen's DC. Whatever covers the window is copied too.
    RECT r;
    GetWindowRect(window, &r);
    XBitmap shot;
    // Without a bitmap no picture is written, and the test goes on.
    if (!shot.Create(r.right - r.left, r.bottom - r.top, 24))
        return;
    HDC screen = GetDC(nullptr);
    HDC dc = shot.GetDC();
    BitBlt(dc, 0, 0, shot.width, shot.height, screen, r.left, r.top, SRCCOPY);
    shot.ReleaseDC();
    ReleaseDC(nullptr, screen);
    const std::wstring folder = WinePath(PN_TEST_TMP) + L"\\dialogs";
    // CreateDirectoryW makes one level at a time, so the parent comes first. Failure because a
    // folder already exists is expected and ignored.
    CreateDirectoryW(WinePath(PN_TEST_TMP).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    XBitmapSaveOptions options = {0, 0, 0, XBFT_PNG};
    shot.SaveToFile((folder + L"\\" + name).c_str(), &options);
}

bool SamePath(const CStringW& a, const std::wstring& b)
{
    // Case is ignored, as Windows does when it compares paths.
    return _wcsicmp(a, b.c_str()) == 0;
}

} // namespace

TEST(CSelectFolderDlg, StartPathWithSeparatorOrNamingAFile)
{
    SettingsScope settings;
    ScratchFolder scratch;
    const std::wstring file = scratch.WriteFile(L"photo.jpg", "x");
    // A trailing separator is dropped from the shown path, while a file's path is shown whole. In
    // both cases the tree stands on the scratch folder.
    const struct
    {
        std::wstring start;
        std::wstring shown;
    } cases[] = {{scratch.Path() + L"\\", scratch.Path()}, {file, file}};
    for (const auto& c : cases) {
        Chooser chooser(c.start);
        Script script;
        script.Then([&] { return chooser.Ready(); })
            .Do([&] {
                EXPECT_EQ(c.shown, chooser.PathText());
                EXPECT_TRUE(SamePath(chooser.dlg.shellBrowser.sPath, scratch.Path()));
                HWND tree = chooser.dlg.GetDlgItem(IDC_TREE_FOLDER);
                // TVGN_CARET asks for the selected item, so this checks that the browser's own
                // current node and the control's selection agree.
                EXPECT_EQ(chooser.dlg.shellBrowser.pCurrent->hItem,
                          (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
                // The focus is in the edit control inside the combo box, hence the comparison with
                // the focus window's parent.
                EXPECT_EQ(chooser.dlg.hCombo, GetParent(GetFocus()));
                // the panel's skin loaded: its root drives the panel window
                EXPECT_EQ(chooser.dlg.skinPanel.m_hWnd,
                          chooser.dlg.skinPanel.GetRoot().GetHostWindow());
            })
            .Then([&] {
                // the panel's body colour on the screen, once it is painted there
                const COLORREF body =
                    GetWindowsVersion() >= 17 ? RGB(0xFF, 0xFF, 0xFF) : RGB(0xE4, 0xEC, 0xF7);
                return ScreenPixel(chooser.dlg.skinPanel.m_hWnd, 2, 2) == body;
            })
            .Do([&] {
                // Taken only after the wait above has seen the panel's colour, so the picture
                // shows a painted panel.
                SaveScreenshot(chooser.dlg.m_hWnd, L"select-folder.png");
                chooser.ClickCancel();
            });
        EXPECT_EQ(IDCANCEL, chooser.Run(script));
    }
}

TEST(CSelectFolderDlg, ComputerShortcutEmptiesThePathAndOkThenWaits)
{
    SettingsScope settings;
    ScratchFolder scratch;
    Chooser chooser(scratch.Path());
    HWND panel = nullptr;
    Script script;
    script.Then([&] { return chooser.Ready(); })
        .Do([&] {
            ASSERT_FALSE(chooser.PathText().empty());
            // the second shortcut of the panel: 6 padding, a 58-high button and 4 below it
            panel = chooser.dlg.skinPanel.m_hWnd;
            // The second button starts at 6 + 58 + 4 = 68, and 29 is half its height, so y = 97 is
            // its middle.
            const int x = 50, y = 6 + 58 + 4 + 29;
            PostMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
            ClickAt(panel, x, y);
        })
        .Then([&] { return chooser.dlg.shellBrowser.sDisplayName.GetLength() > 0 &&
                           chooser.dlg.shellBrowser.sPath.IsEmpty(); })
        .Do([&] {
            EXPECT_EQ(L"", chooser.PathText());
            // The new current node sits directly below the browser's root node.
            EXPECT_EQ(chooser.dlg.shellBrowser.pRoot, chooser.dlg.shellBrowser.pCurrent->pParent);
            Click(chooser.dlg.GetDlgItem(IDOK));
        })
        .Do([&] {
            EXPECT_TRUE(IsWindowVisible(chooser.dlg.m_hWnd)); // an empty path chooses nothing
            chooser.ClickCancel();
        });
    // IDCANCEL also proves that the earlier OK did not end the dialog.
    EXPECT_EQ(IDCANCEL, chooser.Run(script));
}

TEST(CSelectFolderDlg, OkWhileATreeLabelIsEditedCommitsItAndStays)
{
    SettingsScope settings;
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"Before").c_str(), nullptr);
    Chooser chooser(scratch / L"Before");
    // Both handles are filled in by one step and used by later ones, so they are declared outside
    // the lambdas.
    HWND tree = nullptr, label = nullptr;
    Script script;
    script.Then([&] { return chooser.Ready(); })
        .Do([&] {
            tree = chooser.dlg.GetDlgItem(IDC_TREE_FOLDER);
            SetFocus(tree);
            PressKey(tree, VK_F2);
        })
        .Then([&] {
            // The control returns null until the label's edit box exists, so this is polled.
            label = (HWND)SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0);
            return label != nullptr;
        })
        .Do([&] {
            SetWindowTextW(label, L"After");
            // The command is sent straight to the dialog, which leaves the focus in the label. A
            // mouse press on the button would take it away, and losing the focus ends label
            // editing by itself.
            SendMessageW(chooser.dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         (LPARAM)chooser.dlg.GetDlgItem(IDOK));
        })
        .Then([&] { return FolderExists(scratch / L"After"); })
        .Do([&] {
            // The old name must be gone, which tells a rename from a newly made folder.
            EXPECT_FALSE(FolderExists(scratch / L"Before"));
            EXPECT_TRUE(IsWindowVisible(chooser.dlg.m_hWnd));
            EXPECT_EQ(0, chooser.dlg.shellBrowser.pTree->bEditing);
            EXPECT_EQ(scratch / L"After", chooser.PathText()); // the tree's path follows
            chooser.ClickCancel();
        });
    EXPECT_EQ(IDCANCEL, chooser.Run(script));
}

TEST(CSelectFolderDlg, OkExpandsVariablesAndRemembersTheFolder)
{
    SettingsScope settings;
    // One folder is added with a trailing separator and one without; the combo box lists both with
    // it, but the start path as given.
    g_settings.AddRecentFolder(L"C:\\older\\");
    g_settings.AddRecentFolder(L"C:\\newer");
    Chooser chooser(L"C:\\start");
    Script script;
    script.Then([&] { return chooser.Ready(); })
        .Do([&] {
            HWND combo = chooser.dlg.hCombo;
            EXPECT_EQ(3, (int)SendMessageW(combo, CB_GETCOUNT, 0, 0));
            for (const wchar_t* s : {L"C:\\start", L"C:\\older\\", L"C:\\newer\\"})
                EXPECT_NE(CB_ERR, (int)SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)s))
                    << s;
            SetWindowTextW(combo, L"%USERPROFILE%\\Pictures");
            // BM_SETCHECK sends the dialog no click notification, so the expected 1 in
            // bOpenSubfolders has to come from the button's state.
            SendMessageW(chooser.dlg.GetDlgItem(IDC_CHK_OPEN_SUBFOLDER), BM_SETCHECK, BST_CHECKED, 0);
            Click(chooser.dlg.GetDlgItem(IDOK));
        });
    EXPECT_EQ(IDOK, chooser.Run(script));
    wchar_t expanded[MAX_PATH];
    ExpandEnvironmentStringsW(L"%USERPROFILE%\\Pictures", expanded, MAX_PATH);
    EXPECT_EQ(std::wstring(expanded), std::wstring(chooser.dlg.sResultPath));
    EXPECT_EQ(1, chooser.dlg.bOpenSubfolders);
    // Two seeded folders and the chosen one make three; the start path is not added. ASSERT stops
    // here on a mismatch, since GetHead needs a list that is not empty.
    ASSERT_EQ(3u, g_settings.recentFolderList.GetCount());
    EXPECT_EQ(std::wstring(expanded) + L"\\",
              std::wstring(g_settings.recentFolderList.GetHead()));
}

TEST(CSelectFolderDlg, KeepsItsMinimumAndIsReopenedAtItsSize)
{
    // Declared ahead of both choosers and so destroyed last: the size stored by the first is still
    // there for the second.
    SettingsScope settings;
    {
        Chooser chooser;
        Script script;
        script.Then([&] { return chooser.Ready(); }).Do([&] {
            // 300 x 200 is below the minimum in both directions, so the window becomes 510 x 510.
            // SetWindowPos has applied the size by the time it returns, so it can be read at once.
            SetWindowPos(chooser.dlg.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
            RECT r;
            GetWindowRect(chooser.dlg.m_hWnd, &r);
            EXPECT_EQ(510, r.right - r.left);
            EXPECT_EQ(510, r.bottom - r.top);
            SetWindowPos(chooser.dlg.m_hWnd, nullptr, 0, 0, 700, 640, SWP_NOMOVE | SWP_NOZORDER);
            // The size is stored on resizing, before the dialog closes, and so is kept even though
            // it ends with Cancel.
            EXPECT_EQ(700, g_settings.wndSF_w);
            EXPECT_EQ(640, g_settings.wndSF_h);
            // the tree fills what the panel leaves
            RECT tree;
            GetWindowRect(chooser.dlg.GetDlgItem(IDC_TREE_FOLDER), &tree);
            EXPECT_GT(tree.bottom - tree.top, 300);
            chooser.ClickCancel();
        });
        EXPECT_EQ(IDCANCEL, chooser.Run(script));
    }
    // This chooser is given no size by the test; 700 x 640 can reach it only through the settings.
    Chooser again;
    Script script;
    script.Then([&] { return again.Ready(); }).Do([&] {
        RECT r;
        GetWindowRect(again.dlg.m_hWnd, &r);
        EXPECT_EQ(700, r.right - r.left);
        EXPECT_EQ(640, r.bottom - r.top);
        again.ClickCancel();
    });
    EXPECT_EQ(IDCANCEL, again.Run(script));
}
