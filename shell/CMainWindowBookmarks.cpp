// The bookmark commands of the main window: opening the most recent bookmark, deleting all
// of them, and the bookmark editor (see CMainWindowOpen.cpp for adding one and for the
// remembered archive positions). Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "engine/CSettings.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "shell/IDialogServices.h"

void CMainWindow::LoadRecentBookmark()
{
    if (g_settings.bookmarkList.IsEmpty())
        return;
    // A copy: opening the bookmark may add a bookmark (bAutoBookmark) and move the list.
    const CStringW path = g_settings.bookmarkList[0];
    OpenBookmark(path);
    CStringW text = g_language.GetText(L"TEXT_MSG_LOADRECENTBOOKMARK", L"TEXT");
    text += L" ";
    text += path;
    ShowMessage(L"%s", static_cast<const wchar_t*>(text));
}

void CMainWindow::DeleteAllBookmarks()
{
    ShowCursorNow();
    if (XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_ASK_DELETE_BOOKMARKALL", L"TEXT"),
                          g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                          XMessageBox::SET_YES_NO) != IDYES)
        return;
    g_settings.ClearBookmarks();
    SaveSettingsAndBroadcast();
}

void CMainWindow::EditBookmarks()
{
    ShowCursorNow();
    int chosen = -1;
    const INT_PTR result = dialogServices->RunBookmarkEditor(m_hWnd, &chosen);
    // The editor changes the list in place, whatever button closed it.
    g_settings.Save();
    SaveSettingsAndBroadcast();
    if (result == IDOK && chosen >= 0 && chosen < static_cast<int>(g_settings.bookmarkList.GetCount())) {
        const CStringW path = g_settings.bookmarkList[chosen];
        OpenBookmark(path);
    }
}
