// Test support of the shell tree: a modeless dialog holding one tree-view control as the
// folder chooser's (buttons, label editing, selection always shown), which reflects its
// notifications to the tree and counts WM_XSHELL_NOTIFY_PATHCHANGED. Shown on the screen,
// destroyed with the object.
#pragma once

#include "atl/XAtlWin.h"
#include "dialogs/XShellBrowser.h"
#include "foundation/XWindowMessages.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/TestWindows.h"

#include <commctrl.h>

#include <string>
#include <vector>

class ShellTreeHost : public ATL::CAxDialogImpl<ShellTreeHost>
{
public:
    enum { IDD = 0, kTreeId = 1023 };

    ShellTreeHost()
    {
        DialogTemplate t(L"Shell tree test", DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 260,
                         300);
        t.Add(WC_TREEVIEWW, L"", kTreeId,
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_EDITLABELS |
                  TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT,
              5, 5, 250, 290);
        CreateIndirect(t.Get(), nullptr);
        ShowWindow(SW_SHOWNOACTIVATE);
    }
    ~ShellTreeHost() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    HWND Tree() const { return GetDlgItem(kTreeId); }

    BEGIN_MSG_MAP(ShellTreeHost)
        MESSAGE_HANDLER(WM_XSHELL_NOTIFY_PATHCHANGED, OnPathChanged)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    int pathChanges = 0;

private:
    LRESULT OnPathChanged(UINT, WPARAM, LPARAM, BOOL&)
    {
        pathChanges++;
        return 0;
    }
};

namespace dialogtest {

// The text of a tree item.
inline std::wstring ItemText(HWND tree, HTREEITEM item)
{
    wchar_t text[MAX_PATH] = L"";
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    return text;
}

// The texts of an item's children in the tree's order.
inline std::vector<std::wstring> ChildTexts(HWND tree, HTREEITEM item)
{
    std::vector<std::wstring> texts;
    for (HTREEITEM c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item); c;
         c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
        texts.push_back(ItemText(tree, c));
    return texts;
}

inline bool IsExpanded(HWND tree, HTREEITEM item)
{
    return (SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

inline bool FolderExists(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace dialogtest
