// The shell folder tree in a shown dialog on wine's namespace (Desktop, This PC, the drives),
// on folders the tests make: selection by path, new folders, renaming through the label
// edit, refresh on expansion, the keys F2 and Delete. Keys go to the tree through the
// dialog's loop as the user's would.
#include "dialogs/XShellBrowser.h"

#include "dialogs/XShellPidl.h"
#include "dialogs/XShellTreeCtrl.h"
#include "tests/dialogs/ShellTreeHost.h"

#include <shlobj.h>

using namespace dialogtest;

namespace {

// A host with an attached browser.
struct Browsed
{
    ShellTreeHost host;
    XShellBrowser browser;
    bool attached = false;
    Browsed() { attached = browser.AttachTree(host.m_hWnd, host.Tree()); }
    HWND tree() const { return host.Tree(); }
    XShellItem* Child(XShellItem* parent, const wchar_t* name)
    {
        for (POSITION pos = parent->childItems.GetHeadPosition(); pos;) {
            XShellItem* c = parent->childItems.GetNext(pos);
            if (_wcsicmp(c->sName, name) == 0)
                return c;
        }
        return nullptr;
    }
    HTREEITEM Caret() const
    {
        return (HTREEITEM)SendMessageW(tree(), TVM_GETNEXTITEM, TVGN_CARET, 0);
    }
};

bool SamePath(const CStringW& a, const std::wstring& b)
{
    return _wcsicmp(a, b.c_str()) == 0;
}

} // namespace

TEST(XShellBrowser, SelectPathOfTheSystemFolderExpandsTheWayAndNotifiesOnce)
{
    Browsed b;
    ASSERT_TRUE(b.attached);
    // the desktop level: This PC, never the recycle bin or the control panel
    ASSERT_TRUE(b.browser.pRoot && b.browser.pRoot->hItem);
    EXPECT_FALSE(b.browser.pRoot->childItems.IsEmpty());
    for (POSITION pos = b.browser.pRoot->childItems.GetHeadPosition(); pos;) {
        XShellItem* c = b.browser.pRoot->childItems.GetNext(pos);
        EXPECT_FALSE(b.browser.pidlRecycleBin && ILIsEqual(c->pidlRel, b.browser.pidlRecycleBin));
        EXPECT_FALSE(b.browser.pidlControlPanel &&
                     ILIsEqual(c->pidlRel, b.browser.pidlControlPanel));
    }

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    PumpPending();
    b.host.pathChanges = 0;
    ASSERT_TRUE(b.browser.SelectPath(system));
    PumpPending();
    EXPECT_EQ(1, b.host.pathChanges);
    EXPECT_TRUE(SamePath(b.browser.sPath, system));
    XShellItem* current = b.browser.pCurrent;
    ASSERT_TRUE(current);
    EXPECT_EQ(current->hItem, b.Caret());
    // system32 <- windows <- C: <- This PC <- desktop: every ancestor open in the tree
    int depth = 0;
    for (XShellItem* a = current->pParent; a; a = a->pParent, depth++)
        EXPECT_TRUE(IsExpanded(b.tree(), a->hItem)) << WindowText(b.tree()) << depth;
    EXPECT_EQ(4, depth);
    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(S_OK, SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &computer));
    EXPECT_TRUE(ILIsEqual(current->pParent->pParent->pParent->pidlAbs, computer));
    ILFree(computer);
}

TEST(XShellBrowser, LongOrMissingPathsChangeNothing)
{
    Browsed b;
    ASSERT_TRUE(b.attached);
    ScratchFolder scratch;
    ASSERT_TRUE(b.browser.SelectPath(scratch.Path().c_str()));
    PumpPending();
    XShellItem* before = b.browser.pCurrent;
    const int changes = b.host.pathChanges;

    std::wstring longPath = scratch.Path() + L"\\";
    longPath += std::wstring(259 - longPath.size(), L'a');
    ASSERT_EQ(259u, longPath.size());
    CreateDirectoryW(longPath.c_str(), nullptr); // may fail at the length; refused anyway
    const std::wstring paths[] = {longPath + L"b", longPath + L"\\x",
                                  scratch / L"missing", scratch / L"missing\\deeper"};
    for (const std::wstring& p : paths) {
        EXPECT_FALSE(b.browser.SelectPath(p.c_str())) << p.size();
        PumpPending();
        EXPECT_EQ(before, b.browser.pCurrent);
        EXPECT_EQ(before->hItem, b.Caret());
        EXPECT_EQ(changes, b.host.pathChanges);
        EXPECT_TRUE(SamePath(b.browser.sPath, scratch.Path()));
    }
    RemoveDirectoryW(longPath.c_str());
}

TEST(XShellBrowser, NewFolderTakesTheFirstFreeNameAndOpensItsLabel)
{
    Browsed b;
    ASSERT_TRUE(b.attached);
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"B").c_str(), nullptr);
    CreateDirectoryW((scratch / L"B (2)").c_str(), nullptr);
    ASSERT_TRUE(b.browser.SelectPath(scratch.Path().c_str()));

    ASSERT_TRUE(b.browser.CreateNewFolder(L"B"));
    PumpPending();
    EXPECT_TRUE(FolderExists(scratch / L"B (3)"));
    EXPECT_TRUE(SamePath(b.browser.sPath, scratch / L"B (3)"));
    EXPECT_EQ(b.browser.pCurrent->hItem, b.Caret());
    EXPECT_EQ(L"B (3)", ItemText(b.tree(), b.Caret()));
    HWND label = (HWND)SendMessageW(b.tree(), TVM_GETEDITCONTROL, 0, 0);
    ASSERT_TRUE(label);
    EXPECT_EQ(1, b.browser.pTree->bEditing);
    EXPECT_EQ(L"B (3)", WindowText(label));
    SendMessageW(b.tree(), TVM_ENDEDITLABELNOW, TRUE, 0);
    EXPECT_EQ(0, b.browser.pTree->bEditing);

    // with only "B (3)" left, "B" itself is free again
    RemoveDirectoryW((scratch / L"B").c_str());
    RemoveDirectoryW((scratch / L"B (2)").c_str());
    ASSERT_TRUE(b.browser.SelectPath(scratch.Path().c_str()));
    ASSERT_TRUE(b.browser.CreateNewFolder(L"B"));
    SendMessageW(b.tree(), TVM_ENDEDITLABELNOW, TRUE, 0);
    EXPECT_TRUE(FolderExists(scratch / L"B"));
    EXPECT_FALSE(FolderExists(scratch / L"B (2)"));
    EXPECT_TRUE(SamePath(b.browser.sPath, scratch / L"B"));

    // This PC has no folder of the file system
    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(S_OK, SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &computer));
    ASSERT_TRUE(b.browser.SelectPidlItem(computer));
    ILFree(computer);
    EXPECT_TRUE(b.browser.sPath.IsEmpty());
    EXPECT_FALSE(b.browser.CreateNewFolder(L"B"));
}

TEST(XShellBrowser, RenameThroughTheLabelEditRenamesOnDisk)
{
    Browsed b;
    ASSERT_TRUE(b.attached);
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"Old").c_str(), nullptr);
    CreateDirectoryW((scratch / L"Taken").c_str(), nullptr);
    ASSERT_TRUE(b.browser.SelectPath((scratch / L"Old").c_str()));
    SetFocus(b.tree());

    // F2 opens the label; a new name typed and Enter end the edit
    auto renameTo = [&](const wchar_t* name) {
        PressKey(b.tree(), VK_F2);
        HWND label = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            label = (HWND)SendMessageW(b.tree(), TVM_GETEDITCONTROL, 0, 0);
            return label != nullptr;
        }));
        if (!label)
            return;
        SetWindowTextW(label, name);
        PressKey(label, VK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return !SendMessageW(b.tree(), TVM_GETEDITCONTROL, 0, 0); }));
        PumpPending();
    };
    renameTo(L"Renamed");
    EXPECT_TRUE(FolderExists(scratch / L"Renamed"));
    EXPECT_FALSE(FolderExists(scratch / L"Old"));
    EXPECT_TRUE(SamePath(b.browser.sPath, scratch / L"Renamed"));
    EXPECT_EQ(L"Renamed", std::wstring(b.browser.pCurrent->sName));
    EXPECT_EQ(0, b.browser.pTree->bEditing);

    // a name that is taken is refused: the folder and the label keep the old name
    renameTo(L"Taken");
    EXPECT_TRUE(FolderExists(scratch / L"Renamed"));
    EXPECT_EQ(L"Renamed", ItemText(b.tree(), b.browser.pCurrent->hItem));
    EXPECT_TRUE(SamePath(b.browser.sPath, scratch / L"Renamed"));
}

TEST(XShellBrowser, ExpandingAgainShowsNewFoldersAndKeepsTheOthersOpen)
{
    Browsed b;
    ASSERT_TRUE(b.attached);
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"A").c_str(), nullptr);
    CreateDirectoryW((scratch / L"A\\inner").c_str(), nullptr);
    CreateDirectoryW((scratch / L"D").c_str(), nullptr);
    scratch.WriteFile(L"packed.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    scratch.WriteFile(L"file.txt", "text");
    ASSERT_TRUE(b.browser.SelectPath((scratch / L"A").c_str()));
    XShellItem* folder = b.browser.pCurrent->pParent;
    XShellItem* a = b.browser.pCurrent;
    SetFocus(b.tree());
    PressKey(b.tree(), VK_RIGHT); // opens A
    ASSERT_TRUE(PumpUntil([&] { return IsExpanded(b.tree(), a->hItem); }));
    EXPECT_EQ(std::vector<std::wstring>({L"inner"}), ChildTexts(b.tree(), a->hItem));
    EXPECT_EQ(std::vector<std::wstring>({L"A", L"D"}), ChildTexts(b.tree(), folder->hItem));

    CreateDirectoryW((scratch / L"C").c_str(), nullptr);
    RemoveDirectoryW((scratch / L"D").c_str());
    ASSERT_TRUE(b.browser.SelectPath(scratch.Path().c_str()));
    PressKey(b.tree(), VK_LEFT); // closes the folder
    ASSERT_TRUE(PumpUntil([&] { return !IsExpanded(b.tree(), folder->hItem); }));
    PressKey(b.tree(), VK_RIGHT); // and opens it again: the level is read anew
    ASSERT_TRUE(PumpUntil([&] { return IsExpanded(b.tree(), folder->hItem); }));
    EXPECT_EQ(std::vector<std::wstring>({L"A", L"C"}), ChildTexts(b.tree(), folder->hItem));
    EXPECT_EQ(a, b.Child(folder, L"A")); // kept, with its tree item and its expansion
    EXPECT_TRUE(IsExpanded(b.tree(), a->hItem));
    EXPECT_EQ(nullptr, b.Child(folder, L"packed.zip"));
}

namespace {

// Counts F2 and Delete that get past the browser's subclass to the tree.
LRESULT CALLBACK CountKeys(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR ref)
{
    if (msg == WM_KEYDOWN && (wParam == VK_F2 || wParam == VK_DELETE))
        ++*(int*)ref;
    return DefSubclassProc(hWnd, msg, wParam, lParam);
}

// Answers the shell's question (any dialog of this thread other than the host) with its
// first push button that is not Cancel or No, once it shows; counts the questions.
struct QuestionAnswerer
{
    HWND host;
    int answered = 0;
    bool Step()
    {
        struct Data
        {
            HWND host;
            HWND found;
        } data = {host, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM l) -> BOOL {
                Data* d = (Data*)l;
                wchar_t cls[16] = L"";
                GetClassNameW(w, cls, 16);
                if (w != d->host && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
                    d->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&data);
        if (!data.found)
            return false;
        for (int id : {IDYES, IDOK, 6}) {
            HWND button = GetDlgItem(data.found, id);
            if (button && IsWindowVisible(button)) {
                SendMessageW(data.found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
                answered++;
                return true;
            }
        }
        return false;
    }
};

} // namespace

TEST(XShellBrowser, F2AndDeleteWithoutTheRightDoNothingAndAreConsumed)
{
    ShellTreeHost host;
    int reached = 0;
    ASSERT_TRUE(SetWindowSubclass(host.Tree(), CountKeys, 1, (DWORD_PTR)&reached));
    XShellBrowser browser;
    ASSERT_TRUE(browser.AttachTree(host.m_hWnd, host.Tree()));
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"Fixed").c_str(), nullptr);
    ASSERT_TRUE(browser.SelectPath((scratch / L"Fixed").c_str()));
    browser.pCurrent->bCanRename = 0;
    browser.pCurrent->bCanDelete = 0;
    SetFocus(host.Tree());
    PressKey(host.Tree(), VK_F2);
    PressKey(host.Tree(), VK_DELETE);
    PumpPending();
    EXPECT_FALSE(SendMessageW(host.Tree(), TVM_GETEDITCONTROL, 0, 0));
    EXPECT_TRUE(FolderExists(scratch / L"Fixed"));
    EXPECT_EQ(0, reached);
    // the label edit started by the tree itself (a click on the selected label) is refused too
    EXPECT_FALSE(SendMessageW(host.Tree(), TVM_EDITLABELW, 0, (LPARAM)browser.pCurrent->hItem));
    browser.Detach();
    RemoveWindowSubclass(host.Tree(), CountKeys, 1);
}

TEST(XShellBrowser, DeleteSendsTheFolderAwayAfterTheShellAsks)
{
    Browsed b;
    ASSERT_TRUE(b.attached);
    ScratchFolder scratch;
    CreateDirectoryW((scratch / L"Gone").c_str(), nullptr);
    CreateDirectoryW((scratch / L"Stays").c_str(), nullptr);
    ASSERT_TRUE(b.browser.SelectPath((scratch / L"Gone").c_str()));
    XShellItem* folder = b.browser.pCurrent->pParent;
    SetFocus(b.tree());

    QuestionAnswerer answerer{b.host.m_hWnd};
    Script script;
    script.Do([&] { PressKey(b.tree(), VK_DELETE); })
        .Then([&] { return answerer.Step(); })
        .Then([&] { return !FolderExists(scratch / L"Gone"); });
    script.Run([&] { PumpUntil([&] { return !FolderExists(scratch / L"Gone"); }, 20000); });
    PumpPending();
    EXPECT_EQ(1, answerer.answered);
    EXPECT_FALSE(FolderExists(scratch / L"Gone"));
    EXPECT_EQ(nullptr, b.Child(folder, L"Gone"));
    EXPECT_EQ(std::vector<std::wstring>({L"Stays"}), ChildTexts(b.tree(), folder->hItem));
    ASSERT_TRUE(b.browser.pCurrent);
    EXPECT_EQ(b.browser.pCurrent->hItem, b.Caret());
    EXPECT_FALSE(SamePath(b.browser.sPath, scratch / L"Gone"));
}
