// The main window's menus: the context menu, the menus of the skin's popup buttons with
// their check marks, and the bookmark items. A chosen item is posted as a command.
//
// Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"
#include "shell/MainWindowCallTrace.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "shell/AppStartup.h"

namespace {

// The button that closes the window when pressed twice quickly.
constexpr DWORD kSystemButtonCloseMs = 99;

// MF_BYCOMMAND finds the item by its id in the submenus as well, and an id that the menu does not
// hold changes nothing. So the same update code serves the whole context menu and a single submenu
// of it.
void Check(HMENU menu, UINT id, bool checked)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Checks the item of the table that the value names; none for a value outside it.
void CheckOne(HMENU menu, const UINT* ids, int count, int value)
{
    // The unmatched items are unchecked in the same pass, so the group shows one mark at most. The
    // position in the table is the setting's value: with three ids and value 1, ids[1] gets the
    // mark and the other two lose it. A table's order must therefore follow the numbering of its
    // setting.
    for (int i = 0; i < count; i++)
        Check(menu, ids[i], i == value);
}

// The submenu of the context menu whose text is the key, searched among its first 100
// items; null when there is none.
HMENU FindSubmenuByText(HMENU menu, const wchar_t* key)
{
    // The key is the text from the resource, so the search has to run before LocalizeMenu works on
    // the menu. GetMenuItemCount gives -1 on failure, which skips the loop and ends in null.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && i < 100; i++) {
        // Cleared on each pass, so an item without text is compared as an empty string and not
        // with the text of the item before it.
        wchar_t text[128] = L"";
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        HMENU sub = GetSubMenu(menu, i);
        if (sub && wcscmp(text, key) == 0)
            return sub;
    }
    return nullptr;
}

} // namespace

// Maps a skin button to the menu resource it opens; 0 tells ShowPopupMenu that the button has no
// menu. MAINWINDOW_SHOWMODE_SUBMENU is not loaded as a resource: ShowPopupMenu loads ID_POPUPMENU
// for it and takes one submenu out.
UINT MenuOfPopupButton(UINT buttonId)
{
    switch (buttonId) {
    case CMD_POPUPMENU_SYSTEM:
        return ID_POPUPMENU;
    case CMD_POPUPMENU_BOOKMARK:
        return ID_POPUPMENU_BOOKMARK;
    case CMD_POPUPMENU_ABOUT:
        return ID_POPUPMENU_ABOUT;
    case CMD_POPUPMENU_SLIDESHOW:
    case CMD_POPUPMENU_SLIDESHOW2:
        return ID_POPUPMENU_SLIDESHOW;
    case CMD_POPUPMENU_SHOWMODE:
        return MAINWINDOW_SHOWMODE_SUBMENU;
    case CMD_POPUPMENU_STOREFILE:
        return ID_POPUPMENU_STOREFILE;
    case CMD_LAUNCH_GPSLOCATION:
        return ID_POPUPMENU_MAP;
    case CMD_POPUPMENU_EDIT:
        return ID_POPUPMENU_EDIT;
    default:
        return 0;
    }
}

// Works on a menu that was loaded just before, so every mark is set from the current settings and
// state and nothing has to be undone after the menu closes.
void CMainWindow::UpdateMenuChecks(HMENU menu)
{
    g_language.LocalizeMenu(menu);
    static const UINT kFilter[] = {CMD_FILTER_NONE, CMD_FILTER_BILINEAR, CMD_FILTER_SHARPEN};
    CheckOne(menu, kFilter, 3, g_settings.nFilterMode);
    const int showMode = g_settings.GetStretchMode();
    Check(menu, CMD_FILTER_STRETCHWHENSMALL, g_settings.bStretchWhenSmall != 0);
    // In show mode 0 the item is greyed, but its check mark still shows the stored setting.
    EnableMenuItem(menu, CMD_FILTER_STRETCHWHENSMALL,
                   MF_BYCOMMAND | (showMode == 0 ? MF_GRAYED : MF_ENABLED));
    static const UINT kInterpolation[] = {CMD_INTERPOLATEMODE_BILINEAR, CMD_INTERPOLATEMODE_BICUBIC,
                                          CMD_INTERPOLATEMODE_LANCZOS};
    CheckOne(menu, kInterpolation, 3, g_settings.nInterpolateMode);
    static const UINT kSort[] = {CMD_SORT_METHOD_FILENAME, CMD_SORT_METHOD_DATE,
                                 CMD_SORT_METHOD_SIZE, CMD_SORT_METHOD_EXT};
    CheckOne(menu, kSort, 4, g_settings.nSortMethod);
    Check(menu, CMD_SORT_DESCENDING, g_settings.bSortDescending != 0);
    static const UINT kShowMode[] = {CMD_SHOWMODE_NONE, CMD_SHOWMODE_STRETCH, CMD_SHOWMODE_FITWIDTH,
                                     CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_R2L};
    CheckOne(menu, kShowMode, 5, showMode);
    static const UINT kRotation[] = {CMD_ROTATION_NONE, CMD_ROTATION_L90, CMD_ROTATION_R90,
                                     CMD_ROTATION_180};
    CheckOne(menu, kRotation, 4, g_appState.nRotation);
    Check(menu, CMD_EXIFSHOW_TOGGLE, g_settings.bShowExif != 0);
    Check(menu, CMD_IMAGE_PROCESSING_NEGATIVE, g_appState.bNegative != 0);
    Check(menu, CMD_IMAGE_PROCESSING_GAMMA, g_appState.bGamma != 0);
    Check(menu, CMD_IMAGE_PROCESSING_FLIP, g_appState.bFlip != 0);
    Check(menu, CMD_IMAGE_PROCESSING_MIRROR, g_appState.bMirror != 0);
    Check(menu, CMD_ZOOM_FIX, g_settings.bZoomFix != 0);
    // Without a current path the item is removed, not greyed. The next opening loads the resource
    // again, so the removal lasts for this one menu.
    if (currentPath.IsEmpty())
        DeleteMenu(menu, CMD_OPEN_FILEPOSITION, MF_BYCOMMAND);
}

void CMainWindow::UpdateSlideshowMenuChecks(HMENU menu)
{
    g_language.LocalizeMenu(menu);
    // Stays 0 when the stored interval has no item of its own, such as 12, so the loop below
    // leaves the intervals without a mark. CheckOne does not fit here because the offered values
    // have gaps.
    UINT interval = 0;
    // The ids from CMD_SLIDESHOW_01 to _10 must be consecutive, and so must _15, _20, _25 and _30.
    // An interval of 7 gives CMD_SLIDESHOW_01 + 6; an interval of 25 gives CMD_SLIDESHOW_15 + (25
    // - 15) / 5, the third of its group.
    if (slideshowInterval == 0)
        interval = CMD_SLIDESHOW_00;
    else if (slideshowInterval >= 1 && slideshowInterval <= 10)
        interval = CMD_SLIDESHOW_01 + static_cast<UINT>(slideshowInterval - 1);
    else if (slideshowInterval >= 15 && slideshowInterval <= 30 && slideshowInterval % 5 == 0)
        interval = CMD_SLIDESHOW_15 + static_cast<UINT>((slideshowInterval - 15) / 5);
    else if (slideshowInterval == 60)
        interval = CMD_SLIDESHOW_60;
    else if (slideshowInterval == 90)
        interval = CMD_SLIDESHOW_90;
    static const UINT kIntervals[] = {CMD_SLIDESHOW_00, CMD_SLIDESHOW_01, CMD_SLIDESHOW_02,
                                      CMD_SLIDESHOW_03, CMD_SLIDESHOW_04, CMD_SLIDESHOW_05,
                                      CMD_SLIDESHOW_06, CMD_SLIDESHOW_07, CMD_SLIDESHOW_08,
                                      CMD_SLIDESHOW_09, CMD_SLIDESHOW_10, CMD_SLIDESHOW_15,
                                      CMD_SLIDESHOW_20, CMD_SLIDESHOW_25, CMD_SLIDESHOW_30,
                                      CMD_SLIDESHOW_60, CMD_SLIDESHOW_90};
    for (UINT id : kIntervals)
        Check(menu, id, id == interval);
    Check(menu, CMD_SLIDESHOW_LOOP, g_settings.bSlideshowLoop != 0);
    Check(menu, CMD_SLIDESHOW_RANDOM, g_settings.bSlideshowRandom != 0);
    static const UINT kEffects[] = {CMD_PAGETURNFX_NONE, CMD_PAGETURNFX_PN2, CMD_PAGETURNFX_ALPHA,
                                    CMD_PAGETURNFX_SLIDE};
    CheckOne(menu, kEffects, 4, g_settings.nPageTurnEffect);
}

void CMainWindow::AppendBookmarkItems(HMENU menu)
{
    g_language.LocalizeMenu(menu);
    for (size_t i = 0; i < g_settings.bookmarkList.GetCount(); i++) {
        const CStringW& path = g_settings.bookmarkList[i];
        UINT flags = MF_STRING;
        // The first bookmark starts a new column, which sets the list apart from the fixed items
        // of the menu.
        if (i == 0)
            flags |= MF_MENUBREAK;
        if (!currentPath.IsEmpty() && path.CompareNoCase(currentPath) == 0)
            flags |= MF_CHECKED;
        // The id is the list position plus one, because an id of 0 could not be told from a menu
        // closed without a choice. OnBookmarkMenuItem takes the one off again.
        AppendMenuW(menu, flags, i + 1, path);
    }
}

// Returns 1 when the item was a bookmark and has been dealt with. 0 leaves the id to
// ShowPopupMenu, which posts it as a command or, for 0, treats it as no choice.
int CMainWindow::OnBookmarkMenuItem(UINT item)
{
    if (item == 0 || item == CMD_BOOKMARK_ADD || item == CMD_BOOKMARK_DELALL ||
        item == CMD_BOOKMARK_EDIT || item == CMD_BOOKMARK_SETTING)
        return 0;
    if (item > g_settings.bookmarkList.GetCount())
        return 0; // not one of the appended items
    // A copy, so the path stays valid even if the bookmark list changes while the file is being
    // opened.
    const CStringW path = g_settings.bookmarkList[item - 1];
    if (!TracedText(L"OpenBookmark", path))
        OpenBookmark(path);
    return 1;
}

void CMainWindow::ShowContextMenu(int screenX, int screenY)
{
    HMENU menu = LoadMenuW(GetAppInstance(), MAKEINTRESOURCEW(ID_POPUPMENU));
    if (!menu)
        return;
    // A popup cannot be the top level of a menu resource; it is the first submenu of the loaded
    // bar.
    HMENU popup = GetSubMenu(menu, 0);
    if (popup) {
        ShowCursorNow();
        UpdateMenuChecks(popup);
        // TrackPopupMenu runs its own message loop, so other handlers of this window can run
        // before it returns. The flag tells them that a menu is open.
        menuOpen = 1;
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(
            popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenX, screenY, 0, m_hWnd, nullptr));
        menuOpen = 0;
        // An empty message after TrackPopupMenu is the usual way to make the window leave the menu
        // state properly, so that the next menu does not vanish at once.
        PostMessage(WM_NULL);
        // TPM_RETURNCMD hands back the id instead of sending WM_COMMAND. Posting it lets the
        // command run after the menu has been destroyed.
        if (chosen)
            PostCommand(chosen);
    }
    DestroyMenu(menu);
}

LRESULT CMainWindow::OnContextMenu()
{
    RECT window = {};
    GetWindowRect(&window);
    PN_CALL(ShowContextMenu, (window.left + window.right) / 2, (window.top + window.bottom) / 2);
    return 0;
}

void CMainWindow::ShowPopupMenu(UINT buttonId, DWORD pressTick, int index)
{
    if (index < 0 || index > 156)
        return;
    const UINT resource = MenuOfPopupButton(buttonId);
    if (resource == 0)
        return;
    HMENU menu = LoadMenuW(GetAppInstance(), MAKEINTRESOURCEW(resource == MAINWINDOW_SHOWMODE_SUBMENU
                                                                  ? ID_POPUPMENU
                                                                  : resource));
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    // Must come before the switch below, which localizes the menu and would change the text
    // searched for.
    if (popup && resource == MAINWINDOW_SHOWMODE_SUBMENU)
        popup = FindSubmenuByText(popup, L"MENUSTR_SHOWMODE");
    if (!popup) {
        DestroyMenu(menu);
        return;
    }
    ShowCursorNow();
    switch (resource) {
    case ID_POPUPMENU:
    case MAINWINDOW_SHOWMODE_SUBMENU:
        UpdateMenuChecks(popup);
        break;
    case ID_POPUPMENU_BOOKMARK:
        AppendBookmarkItems(popup);
        break;
    case ID_POPUPMENU_SLIDESHOW:
        UpdateSlideshowMenuChecks(popup);
        break;
    default:
        g_language.LocalizeMenu(popup);
        break;
    }
    // The photo-folder menu opens under the skin's copy button when it has one.
    const UINT under = buttonId == CMD_POPUPMENU_STOREFILE && skinRoot.GetControl(CMD_STOREFILE)
                           ? CMD_STOREFILE
                           : buttonId;
    menuOpen = 1;
    const UINT chosen = skinRoot.TrackButtonMenu(under, m_hWnd, menu, popup);
    menuOpen = 0;
    // Bookmark ids are list positions, not commands, so they must be taken out before the general
    // PostCommand below.
    if (resource == ID_POPUPMENU_BOOKMARK && OnBookmarkMenuItem(chosen))
        return;
    if (chosen == 0) {
        // The tick difference is unsigned and stays right when the counter wraps. A press at 5000
        // and a menu closed without a choice at 5080 give 80, within the 99 ms, and the window
        // closes; at 5100 it stays open.
        if (buttonId == CMD_POPUPMENU_SYSTEM && GetTickCount() - pressTick <= kSystemButtonCloseMs)
            PostClose(); // a double click on the system button
        return;
    }
    PostCommand(chosen);
}
