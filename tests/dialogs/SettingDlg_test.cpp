// The settings dialog as the user meets it: made from the program's templates with the
// default tab skin, its pages filled from a scratch settings store, driven by clicks and
// keys through its own loop, and CSettings read back after OK, Esc and the close box.
#include "dialogs/CSettingDlg.h"

#include "engine/CCustomCommand.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppPaths.h"
#include "foundation/XMessageBox.h"
#include "dialogs/CFileTypeInfo.h"
#include "foundation/XWindowsVersion.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/dialogs/RegistryScratch.h"
#include "tests/engine/SettingsTestStore.h"
#include "tests/foundation/TestWindows.h"

#include <commctrl.h>

#include <iterator>
#include <set>
#include <vector>

using namespace dialogtest;

namespace {

// How a run of the dialog ends.
enum class End
{
    Ok,
    Esc,
    CloseBox
};

// Each way only posts messages, so this returns while the dialog is still open, and the modal loop
// handles them after the calling step has returned. It belongs at the end of a script: once the
// last step is done the timer does nothing more, and only the dialog's own closing ends the run.
void EndDialogBy(CSettingDlg& dlg, End end)
{
    switch (end) {
    case End::Ok:
        Click(dlg.GetDlgItem(IDOK));
        break;
    case End::Esc:
        PressKey(dlg.m_hWnd, VK_ESCAPE);
        break;
    case End::CloseBox:
        // This is the message Windows itself produces for a click on the close box, so the caption
        // button needs no hit testing here.
        PostMessageW(dlg.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

HWND Item(HWND page, int id)
{
    return GetDlgItem(page, id);
}

// True when at least one bit of style is set. With WS_VISIBLE it reads the window's own bit,
// whereas IsWindowVisible also needs all the parents to be visible.
bool HasStyle(HWND window, LONG style)
{
    return (GetWindowLongW(window, GWL_STYLE) & style) != 0;
}

// The screen pixel just inside the left edge of a tab: white while the tab is selected.
COLORREF TabPixel(CSettingDlg& dlg, UINT command)
{
    // A missing tab gives CLR_INVALID (0xFFFFFFFF), which differs from white (0xFFFFFF). A wait
    // for a white tab then goes on to the time limit, but a check that a tab is not white passes.
    XSkinControl* tab = dlg.m_tabStrip.GetRoot().GetControl(command);
    if (!tab)
        return CLR_INVALID;
    const RECT r = tab->GetRect();
    // The sample lies 4 pixels in from the left, at half height: a tab covering x 10 to 90 and y 0
    // to 30 is read at (14, 15).
    return ScreenPixel(dlg.m_tabStrip.m_hWnd, r.left + 4, (r.top + r.bottom) / 2);
}

// Gives the zero-based index, or -1 (CB_ERR) when nothing is selected, which the key row test uses
// to recognise an unknown command.
int ComboSelection(HWND page, int id)
{
    return (int)SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
}

// The dialog works on process-wide state: g_settings, g_appConfig, g_appState, g_lastSettingsPage
// and g_settingsMainWindow. SetUp brings these to a known start and TearDown puts them back, so
// tests do not depend on their order. A test chooses the page the dialog opens on by setting
// g_lastSettingsPage before it calls Run.
class SettingDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadLanguage();
        m_store.Prepare(g_settings);
        // The three configuration values are read before the lines below overwrite them; TearDown
        // writes them back.
        m_savedPortable = g_appConfig.is_portable;
        m_savedShowLang = g_appConfig.show_select_lang_dlg;
        m_savedDownload = g_appConfig.URL_MULTILANG_DOWNLOAD;
        g_appConfig.is_portable = 0;
        g_appConfig.show_select_lang_dlg = 1;
        g_appConfig.URL_MULTILANG_DOWNLOAD.Empty();
        g_appState.bResetSettings = 0;
        g_appState.bRestart = 0;
        // With page 0 the dialog opens on the general page, which the tests that set no page of
        // their own rely on.
        g_lastSettingsPage = 0;
        g_settingsMainWindow = nullptr;
    }
    void TearDown() override
    {
        g_appConfig.is_portable = m_savedPortable;
        g_appConfig.show_select_lang_dlg = m_savedShowLang;
        g_appConfig.URL_MULTILANG_DOWNLOAD = m_savedDownload;
        g_appState.bResetSettings = 0;
        g_appState.bRestart = 0;
        g_lastSettingsPage = 0;
        // The palette test points this at a window held by a local of its body, which is gone by
        // now, so the handle must not stay behind for the next test.
        g_settingsMainWindow = nullptr;
        // SetDefaults leaves the lists of the record alone, so a test that depends on the
        // bookmarks or the archive positions clears them itself.
        g_settings.SetDefaults();
    }

    static CStringW SkinFolder() { return (WinePath(PN_SOURCE_DIR) + L"\\data\\skin2").c_str(); }

    // Runs the dialog with the steps; the first waits until it is shown. The result.
    INT_PTR Run(CSettingDlg& dlg, const std::function<void(Script&)>& steps, DWORD limit = 30000)
    {
        // Only a dialog that still has the default skin path is sent to the source tree's skin. A
        // test that set its own folder before calling Run, such as the one with an empty skin
        // folder, keeps it.
        if (dlg.sSkinSource == GetSkinPath())
            dlg.sSkinSource = SkinFolder();
        Script script;
        script.Then([&] { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); });
        // This call only queues the steps; they run later, from the timer, while DoModal pumps
        // messages. Locals of the steps function are gone by then, so a handle that one step
        // stores for another must be declared in the test body.
        steps(script);
        INT_PTR result = -1;
        // The limit is in milliseconds and covers the whole script, counted from before the dialog
        // is made. If steps are still waiting when it passes, the script cancels the thread's
        // dialogs and the test fails. The limit is checked only while steps remain, so the
        // script's own steps have to bring the dialog to its end.
        script.Run([&] { result = dlg.DoModal(nullptr); }, limit);
        return result;
    }

    SettingsTestStore m_store{false};

private:
    int m_savedPortable = 0;
    int m_savedShowLang = 0;
    CStringW m_savedDownload;
};

// Every check box of the pages and the value it edits.
struct CheckRow
{
    int tab;
    int id;
    // A pointer to member lets one loop read and write all the settings of the table. It fits int
    // members only, so a setting of another type needs a table of its own, as the edits have.
    int CSettings::*value;
};
// The tab must be the page that owns the control. With a wrong tab the message finds no control
// and reads as 0. For a setting that is on by default the first check would then still pass, and
// only the pass that ends with OK would fail, because the real box was not turned back.
const CheckRow kCheckRows[] = {
    {SETTINGTAB_GENERAL, IDC_CHK_USESNAP, &CSettings::bUseSnap},
    {SETTINGTAB_GENERAL, IDC_CHK_DONOTREMEMBERFOLDER, &CSettings::bDoNotRemeberRecentFolder},
    {SETTINGTAB_GENERAL, IDC_CHK_ONE_INSTANCE, &CSettings::bOnlyOneInstance},
    {SETTINGTAB_GENERAL, IDC_CHK_ASK_DELETE, &CSettings::bAskDelete},
    {SETTINGTAB_GENERAL, IDC_CHK_NO_CENTER_MESSAGE, &CSettings::bNoCenterMessage2},
    {SETTINGTAB_GENERAL, IDC_CHK_ALWAYS_ON_TOP, &CSettings::bAlwaysOnTop},
    {SETTINGTAB_GENERAL, IDC_CHK_ESC_TO_EXIT, &CSettings::bESC2Exit},
    {SETTINGTAB_GENERAL, IDC_CHK_CHECK_UPDATE, &CSettings::bCheckUpdate},
    {SETTINGTAB_GENERAL, IDC_CHK_CHECK_UPDATE_MINOR, &CSettings::bCheckUpdateMinor},
    {SETTINGTAB_VIEW, IDC_CHK_SHOWBORDER, &CSettings::bShowBorder},
    {SETTINGTAB_VIEW, IDC_CHK_SHOW_OVERLAY_FILEINFO, &CSettings::bShowOverlayFileInfo},
    {SETTINGTAB_VIEW, IDC_CHK_SAVE_ZOOM_FIX, &CSettings::bSaveZoomFix},
    {SETTINGTAB_VIEW, IDC_CHK_DO_NOT_SHOW_TITLE_BAR, &CSettings::bDoNotShowTitleBar},
    {SETTINGTAB_VIEW, IDC_CHK_DO_NOT_SHOW_CONTROL_BAR, &CSettings::bDoNotShowControlBar},
    {SETTINGTAB_VIEW, IDC_CHK_DO_NOT_SIDE_ARROW, &CSettings::bDoNotShowSideArrow},
    {SETTINGTAB_VIEW, IDC_CHK_DO_NOT_SHOW_ANIMINFO, &CSettings::bDoNotShowAnimInfo},
    {SETTINGTAB_VIEW, IDC_CHK_DO_NOT_SHOW_ZOOMINFO, &CSettings::bDoNotShowZoomInfo},
    {SETTINGTAB_VIEW, IDC_CHK_HIDE_TOOLTIP_HELP, &CSettings::bHideSideArrow},
    {SETTINGTAB_VIEW, IDC_CHK_EXIFINFO_SMALL_FONT, &CSettings::bUseSmallExifFont},
    {SETTINGTAB_VIEW, IDC_CHK_USEBKGNDIMAGE, &CSettings::bUseBkgndImage},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_EXIFROTATION, &CSettings::bExifRotation},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_STRONG_SHARPEN, &CSettings::bUseStrongSharpen},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_CACHE_IMAGE, &CSettings::bCacheImage},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_ALIGN_TOP_WHEN_LARGE, &CSettings::bAlignTopWhenLargeImage},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_USE_PREVIEW_MODE, &CSettings::bUsePreviewMode},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_USE_IMAGE_ICC, &CSettings::bApplyICC},
    {SETTINGTAB_IMAGEPROCESS, IDC_CHK_USE_MONITOR_ICC, &CSettings::bApplyMonitorICC},
    {SETTINGTAB_MOUSE, IDC_CHK_DBLCLICK2MAXIMIZE, &CSettings::bDblClick2Maximize},
    {SETTINGTAB_MOUSE, IDC_CHK_CLICK2PAGETURN, &CSettings::bLeftClick2PageTurn},
    {SETTINGTAB_BOOKMARK, IDC_CHK_AUTOBOOKMARK, &CSettings::bAutoBookmark},
    {SETTINGTAB_BOOKMARK, IDC_CHK_SHARE_SETTING, &CSettings::bShareSetting},
    {SETTINGTAB_BOOKMARK, IDC_CHK_REMEMBER_FILEPOS_IN_ARCHIVE, &CSettings::bRememberFilePosInArchive},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_USE_SHELL_MENU, &CSettings::shell_useShellMenu},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_TRANSFORM_DLG, &CSettings::shell_transformDlg},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_SHOW_WITH_PIXELNEST, &CSettings::shell_showWithPixelnest},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_PREVIEW_IMAGE, &CSettings::shell_previewImage},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_SHOW_IMAGE_INFO, &CSettings::shell_showImageInfo},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_SHOW_ICON, &CSettings::shell_showIcon},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_THUMB_WEBP, &CSettings::shell_thumbWebp},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_THUMB_PSD, &CSettings::shell_thumbPSD},
    {SETTINGTAB_SHELL, IDC_CHK_SHELL_THUMB_PSB, &CSettings::shell_thumbPSB},
    {SETTINGTAB_ETC, IDC_CHK_PAGETURNWAV, &CSettings::bPageTurnWav},
    {SETTINGTAB_ETC, IDC_CHK_DO_NOT_LOAD_RAW_IMAGE_FILE, &CSettings::bDoNotLoadRawImageFile},
    {SETTINGTAB_ETC, IDC_CHK_SKIP_RAWIMAGE_WHEN_JPG_EXIST, &CSettings::bSkipRawImageWhenJpgExist},
    {SETTINGTAB_ETC, IDC_CHK_READ_THUMBNAIL_WHEN_LOAD_RAW, &CSettings::bReadThumbnailWhenLoadRaw},
    {SETTINGTAB_ETC, IDC_CHK_RESIZE_WINDOW_2_FITIMAGE, &CSettings::bResizeImageToFitImge},
    {SETTINGTAB_ETC, IDC_CHK_DISABLE_SCREEN_SAVER, &CSettings::bDisableScreenSaver},
};

// Every list combo of the pages with a stored value, a value to show and one to choose.
struct ComboRow
{
    int tab;
    int id;
    int CSettings::*value;
    // Serves both as the stored value and as the expected list index, so these combos must store
    // the index itself. It has to differ from chosen, or storing and not storing would look the
    // same.
    int shown;
    int chosen;
};
const ComboRow kComboRows[] = {
    {SETTINGTAB_GENERAL, IDC_COMBO_LASTFILEACTION_IMAGE, &CSettings::nLastFileActionImage, 2, 3},
    {SETTINGTAB_GENERAL, IDC_COMBO_LASTFILEACTION_ARCHIVE, &CSettings::nLastFileActionArchive, 3, 1},
    {SETTINGTAB_IMAGEPROCESS, IDC_COMBO_GIF_TRANS_OPTION, &CSettings::nGifTransOption, 2, 0},
    {SETTINGTAB_IMAGEPROCESS, IDC_COMBO_IMAGE_TRANS_OPTION, &CSettings::nImageTransOption, 1, 2},
    {SETTINGTAB_IMAGEPROCESS, IDC_COMBO_INTERPOLATE_OPTION, &CSettings::nInterpolateMode, 2, 1},
    {SETTINGTAB_IMAGEPROCESS, IDC_COMBO_PAGETURNFX, &CSettings::nPageTurnEffect, 3, 0},
};

// Every text edit with its stored string.
struct EditRow
{
    int tab;
    int id;
    CStringW CSettings::*value;
};
// The position of a row supplies the number in its stored path, so the loops that write and check
// the paths must walk the table in the same order.
const EditRow kEditRows[] = {
    {SETTINGTAB_VIEW, IDC_EDIT_BKGNDFILE, &CSettings::sBkgndFile},
    {SETTINGTAB_ETC, IDC_EDIT_PHOTOFOLDER, &CSettings::sStoreFilePath},
    {SETTINGTAB_ETC, IDC_EDIT_PHOTOFOLDER2, &CSettings::sStoreFilePath2},
    {SETTINGTAB_ETC, IDC_EDIT_EXTPROGRAM, &CSettings::sExtProg0},
};

} // namespace

// Each page shows the stored values; OK stores what the controls then hold; Esc and the
// close box store nothing.
TEST_F(SettingDlgTest, PagesShowTheSettingsAndOnlyOkStoresTheirControls)
{
    g_settings.SetDefaults();
    std::vector<int> defaults;
    // Reduced to 0 or 1 so that 1 - defaults[i] gives the opposite value in the final check.
    for (const CheckRow& row : kCheckRows)
        defaults.push_back(g_settings.*row.value ? 1 : 0);
    for (End end : {End::Ok, End::Esc, End::CloseBox}) {
        g_settings.SetDefaults();
        // Every box starts from the opposite of its default, so a page that shows defaults instead
        // of the stored values is noticed.
        for (const CheckRow& row : kCheckRows)
            g_settings.*row.value = g_settings.*row.value ? 0 : 1;
        for (const ComboRow& row : kComboRows)
            g_settings.*row.value = row.shown;
        // The edits get C:\stored\0 to C:\stored\3, different for each row, so two edits with
        // their settings swapped cannot pass.
        int n = 0;
        for (const EditRow& row : kEditRows)
            (g_settings.*row.value).Format(L"C:\\stored\\%d", n++);

        CSettingDlg dlg;
        const INT_PTR result = Run(dlg, [&](Script& s) {
            s.Do([&] {
                // each check box shows its value and is turned back to the default
                for (const CheckRow& row : kCheckRows) {
                    dlg.ShowPage(row.tab); // the lazy pages fill now
                    HWND page = dlg.PageWindow(row.tab);
                    // g_settings still holds the stored values here, because the controls are
                    // written back only by OK, and that is posted at the end of this step.
                    EXPECT_EQ(g_settings.*row.value,
                              (int)SendDlgItemMessageW(page, row.id, BM_GETCHECK, 0, 0))
                        << row.id;
                    // BM_SETCHECK sends no click notification to the page, so its click handlers
                    // do not run. What OK stores must therefore come from reading the boxes
                    // themselves.
                    SendDlgItemMessageW(page, row.id, BM_SETCHECK,
                                        g_settings.*row.value ? BST_UNCHECKED : BST_CHECKED, 0);
                }
                for (const ComboRow& row : kComboRows) {
                    dlg.ShowPage(row.tab);
                    HWND page = dlg.PageWindow(row.tab);
                    EXPECT_EQ(row.shown, ComboSelection(page, row.id)) << row.id;
                    // CB_SETCURSEL likewise sends no selection notice, so the new index is found
                    // only by a page that reads its combo when OK is handled.
                    SendDlgItemMessageW(page, row.id, CB_SETCURSEL, row.chosen, 0);
                }
                for (const EditRow& row : kEditRows) {
                    dlg.ShowPage(row.tab);
                    HWND page = dlg.PageWindow(row.tab);
                    EXPECT_EQ(std::wstring(g_settings.*row.value), WindowText(Item(page, row.id)));
                    SetDlgItemTextW(page, row.id, L"D:\\typed");
                }
                EndDialogBy(dlg, end);
            });
        });
        const bool ok = end == End::Ok;
        EXPECT_EQ(ok ? IDOK : IDCANCEL, result);
        // For a setting with default 1 the box is shown clear and then ticked: after OK the
        // setting is 1, after Esc or the close box it is still 0. The index i ties a row to its
        // entry in defaults, which was filled in table order.
        for (size_t i = 0; i < std::size(kCheckRows); i++)
            EXPECT_EQ(ok ? defaults[i] : 1 - defaults[i], g_settings.*kCheckRows[i].value)
                << kCheckRows[i].id;
        for (const ComboRow& row : kComboRows)
            EXPECT_EQ(ok ? row.chosen : row.shown, g_settings.*row.value) << row.id;
        // Counting starts again so that the same paths are rebuilt as were stored before the
        // dialog ran.
        n = 0;
        for (const EditRow& row : kEditRows) {
            CStringW stored;
            stored.Format(L"C:\\stored\\%d", n++);
            // GetString is needed because both branches of the choice must have the type const
            // wchar_t*.
            EXPECT_EQ(std::wstring(ok ? L"D:\\typed" : stored.GetString()),
                      std::wstring(g_settings.*row.value))
                << row.id;
        }
    }
}

TEST_F(SettingDlgTest, CacheSizeIsKeptWithinItsLimits)
{
    const struct
    {
        const wchar_t* typed;
        // The range is 30 to 1000 with both ends allowed: 25 is raised to 30, 999 and 1000 stay,
        // 5000 is lowered to 1000. An empty edit ends at the lower limit and does not keep the old
        // size.
        int stored;
    } table[] = {{L"25", 30}, {L"30", 30}, {L"999", 999}, {L"1000", 1000}, {L"5000", 1000}, {L"", 30}};
    for (const auto& row : table) {
        // 200 is inside the range but is the expected result of no row, so an OK that left the
        // setting alone would fail each of them.
        g_settings.nCacheMemorySizeMB = 200;
        CSettingDlg dlg;
        g_lastSettingsPage = SETTINGTAB_IMAGEPROCESS;
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                HWND edit = Item(dlg.PageWindow(SETTINGTAB_IMAGEPROCESS), IDC_EDIT_CACHE_MEMORY_SIZE);
                EXPECT_EQ(L"200", WindowText(edit));
                SetWindowTextW(edit, row.typed);
                Click(dlg.GetDlgItem(IDOK));
            });
        });
        EXPECT_EQ(row.stored, g_settings.nCacheMemorySizeMB) << row.typed;
    }
}

// The bookmark count selects the first item that begins with it; a count the list does not
// hold is kept, and the bookmarks survive the next save.
TEST_F(SettingDlgTest, BookmarkCountIsSelectedAndAnUnlistedCountIsKept)
{
    const struct
    {
        int stored;
        const wchar_t* shown;
        // The selection goes by prefix, which gives the odd case: 5 selects "50", the first item
        // that begins with it, and OK then stores 50. No item begins with 15, so the box stays
        // empty and 15 is kept. 500 passes over "50", which does not begin with "500".
        int after;
    } table[] = {{30, L"30", 30}, {5, L"50", 50}, {15, L"", 15}, {500, L"500", 500}};
    for (const auto& row : table) {
        g_settings.SetDefaults();
        g_settings.nMaxBookmark = row.stored;
        // SetDefaults does not empty the list, so without this the bookmarks of the previous row
        // would add up and the count of 3 would be wrong.
        g_settings.bookmarkList.RemoveAll();
        for (const wchar_t* path : {L"C:\\a\\1.jpg", L"C:\\b\\2.jpg", L"C:\\c\\3.jpg"})
            g_settings.bookmarkList.Add(CStringW(path));
        CSettingDlg dlg;
        g_lastSettingsPage = SETTINGTAB_BOOKMARK;
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                EXPECT_EQ(row.shown,
                          WindowText(Item(dlg.PageWindow(SETTINGTAB_BOOKMARK), IDC_COMBO_MAX_BOOKMARK)));
                Click(dlg.GetDlgItem(IDOK));
            });
        });
        EXPECT_EQ(row.after, g_settings.nMaxBookmark) << row.stored;
        g_settings.Save();
        // The list is emptied between Save and Load so that the three entries counted below can
        // come only from the store.
        g_settings.bookmarkList.RemoveAll();
        g_settings.Load();
        EXPECT_EQ(3u, g_settings.bookmarkList.GetCount()) << row.stored;
    }
}

TEST_F(SettingDlgTest, BorderColourRowFollowsFrameAndTitleBar)
{
    const struct
    {
        int showBorder;
        int noTitleBar;
        // The row is hidden in one case only, with no frame and no title bar. Either a frame or a
        // title bar is enough to show it.
        bool visible;
    } table[] = {{0, 0, true}, {0, 1, false}, {1, 0, true}, {1, 1, true}};
    for (const auto& row : table) {
        g_settings.bShowBorder = row.showBorder;
        g_settings.bDoNotShowTitleBar = row.noTitleBar;
        CSettingDlg dlg;
        g_lastSettingsPage = SETTINGTAB_VIEW;
        HWND page = nullptr; // outlives the script's steps
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                page = dlg.PageWindow(SETTINGTAB_VIEW);
                // The style bit is read for two texts or buttons at the start of the row and two
                // of its palette buttons; the step after the click polls a further palette button.
                for (int id : {IDC_STATIC_BORDERCOLOR, IDC_BTN_BORDERCOLOR, IDC_BTN_BORDER_COL_0,
                               IDC_BTN_BORDER_COL_14})
                    EXPECT_EQ(row.visible, HasStyle(Item(page, id), WS_VISIBLE)) << id;
                // checking the frame shows the row in every case
                if (!row.showBorder)
                    Click(Item(page, IDC_CHK_SHOWBORDER));
            });
            // The click was only posted, so its effect has to be waited for. In the rows that
            // start with a frame nothing was clicked and the condition holds already.
            s.Then([&] { return HasStyle(Item(page, IDC_BTN_BORDER_COL_7), WS_VISIBLE); })
                .Do([&] { PressKey(dlg.m_hWnd, VK_ESCAPE); });
        });
    }
}

TEST_F(SettingDlgTest, UncheckingTheUpdateCheckHidesTheMinorUpdateBox)
{
    // Both settings start at 1 so that the minor update box is visible at first and its hiding can
    // be seen.
    g_settings.bCheckUpdate = 1;
    g_settings.bCheckUpdateMinor = 1;
    CSettingDlg dlg;
    HWND page = nullptr; // outlives the script's steps
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            page = dlg.PageWindow(SETTINGTAB_GENERAL);
            EXPECT_TRUE(IsWindowVisible(Item(page, IDC_CHK_CHECK_UPDATE_MINOR)));
            // A real click is needed here: setting the check by message would not notify the page,
            // and the box below would not be hidden.
            Click(Item(page, IDC_CHK_CHECK_UPDATE));
        });
        s.Then([&] { return !IsWindowVisible(Item(page, IDC_CHK_CHECK_UPDATE_MINOR)); })
            .Do([&] { Click(dlg.GetDlgItem(IDOK)); });
    });
    EXPECT_EQ(0, g_settings.bCheckUpdate);
    EXPECT_EQ(1, g_settings.bCheckUpdateMinor); // applied as it stands
}

// The table's order comes before the order of the bases: mspaint.exe is found first although it
// lies in the last base. For Paint.NET, which both b1 and b2 hold, the copy in b1 wins because b1
// is the earlier base.
TEST(SettingEditors, KnownEditorsAreFoundInTableOrderUnderTheFirstBaseThatHasThem)
{
    ScratchFolder folder;
    const std::wstring b1 = folder / L"b1", b2 = folder / L"b2", b3 = folder / L"b3";
    // CreateDirectoryW makes one level only, so each parent stands before its sub-folders in the
    // list.
    for (const std::wstring& f : {b1, b2, b3, b1 + L"\\Paint.NET", b2 + L"\\Paint.NET",
                                  b2 + L"\\Adobe", b2 + L"\\Adobe\\Adobe Photoshop CS2"})
        CreateDirectoryW(f.c_str(), nullptr);
    folder.WriteFile(L"b1\\Paint.NET\\PaintDotNet.exe", "x");
    folder.WriteFile(L"b2\\Paint.NET\\PaintDotNet.exe", "x");
    folder.WriteFile(L"b2\\Adobe\\Adobe Photoshop CS2\\Photoshop.exe", "x");
    folder.WriteFile(L"b3\\mspaint.exe", "x");

    CAtlArray<CStringW> bases;
    for (const std::wstring& b : {b1, b2, b3})
        bases.Add(CStringW(b.c_str()));
    CAtlArray<CFoundEditor> found;
    FindKnownEditors(bases, found);
    ASSERT_EQ(3u, found.GetCount());
    EXPECT_EQ(L"PaintBrush", std::wstring(found[0].name));
    EXPECT_EQ(b3 + L"\\mspaint.exe", std::wstring(found[0].path));
    EXPECT_EQ(L"Paint.Net", std::wstring(found[1].name));
    EXPECT_EQ(b1 + L"\\Paint.NET\\PaintDotNet.exe", std::wstring(found[1].path));
    EXPECT_EQ(L"Adobe Photoshop CS2", std::wstring(found[2].name));

    // The second call gets the array that still holds three editors, so the count of 0 also shows
    // that FindKnownEditors clears old results.
    CAtlArray<CStringW> empty;
    empty.Add(CStringW((folder / L"none").c_str()));
    FindKnownEditors(empty, found);
    EXPECT_EQ(0u, found.GetCount());
}

TEST_F(SettingDlgTest, SetFastPutsTheChosenEditorIntoTheEdit)
{
    ScratchFolder folder;
    CreateDirectoryW((folder / L"Paint.NET").c_str(), nullptr);
    folder.WriteFile(L"mspaint.exe", "x");
    folder.WriteFile(L"Paint.NET\\PaintDotNet.exe", "x");
    CSettingDlg dlg;
    // The scratch folder is added before Run, so it is among the base folders by the time the
    // button collects the editors for its menu.
    dlg.m_etcPage.m_editorBaseFolders.Add(CStringW(folder.Path().c_str()));
    g_lastSettingsPage = SETTINGTAB_ETC;
    HWND page = nullptr; // outlives the script's steps
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            page = dlg.PageWindow(SETTINGTAB_ETC);
            // the keys wait in the queue for the menu: the second entry, chosen
            Click(Item(page, IDC_BTN_EXTPROGRAM_SET_FAST));
            // In a menu just opened nothing is highlighted: the first Down goes to the entry for
            // mspaint.exe, the second to the one for PaintDotNet.exe, and Return chooses it. The
            // messages stay in order, so the click opens the menu before its loop takes the keys.
            PressKey(page, VK_DOWN);
            PressKey(page, VK_DOWN);
            PressKey(page, VK_RETURN);
        });
        // The menu's choice arrives some time after the keys were posted. The edit has to start
        // out empty for this wait to mean anything.
        s.Then([&] { return !WindowText(Item(page, IDC_EDIT_EXTPROGRAM)).empty(); }).Do([&] {
            EXPECT_EQ(folder / L"Paint.NET\\PaintDotNet.exe",
                      WindowText(Item(page, IDC_EDIT_EXTPROGRAM)));
            Click(dlg.GetDlgItem(IDOK));
        });
    });
    EXPECT_EQ(folder / L"Paint.NET\\PaintDotNet.exe", std::wstring(g_settings.sExtProg0));
}

namespace {

// What the stand-in main window received.
std::vector<std::pair<UINT, WPARAM>> g_mainWindowMessages;

// Notes the two messages the tests ask about and passes everything on to DefWindowProcW, so the
// window behaves as usual. Only wParam is kept, which carries the command of a WM_COMMAND.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE || message == WM_COMMAND)
        g_mainWindowMessages.push_back({message, wParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

// Looks through the whole list, so neither the order of the messages nor a repeated one matters.
// Clear the list first when only new messages should count.
bool Received(UINT message, WPARAM wParam)
{
    for (const auto& m : g_mainWindowMessages)
        if (m.first == message && m.second == wParam)
            return true;
    return false;
}

} // namespace

// A palette colour is stored at once and the main window told to repaint; Esc keeps it.
TEST_F(SettingDlgTest, PaletteColourPreviewsInTheMainWindowAndSurvivesEsc)
{
    WindowHolder main(CreateTestWindow(0, 0, 200, 100, RecordingProc));
    g_mainWindowMessages.clear();
    g_settingsMainWindow = main.get();
    // Both colours start from values other than those waited for below, so a wait cannot succeed
    // before its click has worked.
    g_settings.clrBkgnd = 0x00000000;
    g_settings.clrBorder = 0x00ABABAB;
    CSettingDlg dlg;
    g_lastSettingsPage = SETTINGTAB_VIEW;
    HWND page = nullptr; // outlives the script's steps
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            page = dlg.PageWindow(SETTINGTAB_VIEW);
            Click(Item(page, IDC_BTN_BKGND_COL_3));
        });
        // A COLORREF is 0x00BBGGRR, so 0x0040D2F3 means red 0xF3, green 0xD2 and blue 0x40. The
        // setting changes while the dialog is still open, with no OK.
        s.Then([&] { return g_settings.clrBkgnd == 0x0040D2F3; })
            .Then([&] { return Received(WM_SYSCOLORCHANGE, 0) && Received(WM_COMMAND, CMD_SHOWCURRENTFILE); })
            .Do([&] {
                EXPECT_EQ(0x00ABABABu, g_settings.clrBorder);
                // Without this the wait after the next click would be satisfied by the
                // WM_SYSCOLORCHANGE that the background colour caused.
                g_mainWindowMessages.clear();
                Click(Item(page, IDC_BTN_BORDER_COL_0)); // the accent colour
            })
            .Then([&] { return g_settings.clrBorder == 0xFFFFFFFF && Received(WM_SYSCOLORCHANGE, 0); })
            .Do([&] { PressKey(dlg.m_hWnd, VK_ESCAPE); });
    });
    EXPECT_EQ(0x0040D2F3u, g_settings.clrBkgnd);
    // A plain RGB value has a high byte of 0, so 0xFFFFFFFF cannot be mistaken for white
    // (0x00FFFFFF). It is the value the accent colour button stores.
    EXPECT_EQ(0xFFFFFFFFu, g_settings.clrBorder);
}

TEST_F(SettingDlgTest, InitAnsweredNoKeepsTheDialogAndYesEndsItWithoutApplying)
{
    g_settings.bUseSnap = 0;
    CSettingDlg dlg;
    HWND box = nullptr; // outlives the script's steps
    const INT_PTR result = Run(dlg, [&](Script& s) {
        s.Do([&] {
            // This leaves a change in the dialog that is not yet stored. The last check, bUseSnap
            // still 0, shows that the reset ends the dialog without applying it.
            SendDlgItemMessageW(dlg.PageWindow(SETTINGTAB_GENERAL), IDC_CHK_USESNAP, BM_SETCHECK,
                                BST_CHECKED, 0);
            // The click must be posted. If it were sent, the box would open inside this step, and
            // as the script's timer does not enter a step while one is running, no later step
            // could answer the box.
            Click(dlg.GetDlgItem(IDC_BTN_INIT));
        });
        // The second button answers no and the first yes. Between the two rounds the script waits
        // until the box is gone, because otherwise the second search could find the first box
        // while it is still closing. The settings dialog itself is not found, since its caption is
        // "Settings".
        s.Then([&] { return (box = FindDialog(L"Pixelnest")) != nullptr; })
            .Do([&] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON2)); })
            .Then([&] { return !FindDialog(L"Pixelnest"); })
            .Do([&] {
                EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
                EXPECT_EQ(0, g_appState.bResetSettings);
                Click(dlg.GetDlgItem(IDC_BTN_INIT));
            })
            .Then([&] { return (box = FindDialog(L"Pixelnest")) != nullptr; })
            .Do([&] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON1)); });
    });
    // The dialog returns IDOK although it applied nothing, so bResetSettings is what tells a reset
    // from an ordinary OK.
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1, g_appState.bResetSettings);
    EXPECT_EQ(0, g_settings.bUseSnap);
}

// A click on a tab shows its page and marks the tab; the next opening starts there.
TEST_F(SettingDlgTest, TabClickShowsItsPageAndThePageIsRememberedAcrossOpenings)
{
    {
        // The inner block destroys the first dialog before the second is made, so the page can be
        // carried over only by g_lastSettingsPage.
        CSettingDlg dlg;
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                EXPECT_TRUE(IsWindowVisible(dlg.PageWindow(SETTINGTAB_GENERAL)));
                XSkinControl* tab = dlg.m_tabStrip.GetRoot().GetControl(CMD_SETTINGTAB_VIEW);
                // A failed ASSERT leaves only this step, which then counts as done. The next step
                // would wait in vain for the page until the time limit.
                ASSERT_NE(nullptr, tab);
                const RECT r = tab->GetRect();
                // The tabs are skin controls without windows of their own, so the click goes to
                // the strip's window at the middle of the tab's rectangle.
                ClickAt(dlg.m_tabStrip.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            });
            s.Then([&] { return IsWindowVisible(dlg.PageWindow(SETTINGTAB_VIEW)) != FALSE; })
                .Then([&] {
                    // Both tabs are looked at, because the old one must also lose its mark. This
                    // is a wait and not a check, since the screen can lag behind the page change.
                    return TabPixel(dlg, CMD_SETTINGTAB_VIEW) == 0xFFFFFF &&
                           TabPixel(dlg, CMD_SETTINGTAB_GENERAL) != 0xFFFFFF;
                })
                .Do([&] {
                    EXPECT_FALSE(IsWindowVisible(dlg.PageWindow(SETTINGTAB_GENERAL)));
                    PressKey(dlg.m_hWnd, VK_ESCAPE);
                });
        });
    }
    // The page is remembered although the dialog was left with Esc, unlike the settings in its
    // controls.
    EXPECT_EQ(SETTINGTAB_VIEW, g_lastSettingsPage);
    CSettingDlg again;
    Run(again, [&](Script& s) {
        s.Do([&] { EXPECT_TRUE(IsWindowVisible(again.PageWindow(SETTINGTAB_VIEW))); })
            .Then([&] { return TabPixel(again, CMD_SETTINGTAB_VIEW) == 0xFFFFFF; })
            .Do([&] { PressKey(again.m_hWnd, VK_ESCAPE); });
    });
}

TEST_F(SettingDlgTest, ShellTabIsHiddenWhenPortableAndLanguageTabWithoutTheLanguageChoice)
{
    const struct
    {
        int portable;
        // The first row is the normal case with both tabs shown. The second hides only the shell
        // tab, the third only the language tab.
        int showLanguage;
    } table[] = {{0, 1}, {1, 1}, {0, 0}};
    for (const auto& row : table) {
        g_appConfig.is_portable = row.portable;
        g_appConfig.show_select_lang_dlg = row.showLanguage;
        CSettingDlg dlg;
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                XSkinRoot& root = dlg.m_tabStrip.GetRoot();
                EXPECT_EQ(row.portable == 0, root.GetControl(CMD_SETTINGTAB_SHELL)->IsShown());
                EXPECT_EQ(row.showLanguage != 0, root.GetControl(CMD_SETTINGTAB_LANG)->IsShown());
                EXPECT_TRUE(root.GetControl(CMD_SETTINGTAB_GENERAL)->IsShown());
                EXPECT_NE(nullptr, dlg.PageWindow(SETTINGTAB_LANG)); // made all the same
                PressKey(dlg.m_hWnd, VK_ESCAPE);
            });
        });
    }
}

TEST_F(SettingDlgTest, WithoutTheTabSkinThePagesStillWork)
{
    ScratchFolder emptySkin;
    g_settings.bAskDelete = 0;
    CSettingDlg dlg;
    // As this differs from the default path, Run leaves it in place. The folder exists but holds
    // no skin files.
    dlg.sSkinSource = emptySkin.Path().c_str();
    HWND page = nullptr; // outlives the script's steps
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            page = dlg.PageWindow(SETTINGTAB_GENERAL);
            EXPECT_TRUE(IsWindowVisible(page));
            Click(Item(page, IDC_CHK_ASK_DELETE));
        });
        s.Then([&] { return IsDlgButtonChecked(page, IDC_CHK_ASK_DELETE) == BST_CHECKED; })
            .Do([&] { Click(dlg.GetDlgItem(IDOK)); });
    });
    EXPECT_EQ(1, g_settings.bAskDelete);
}

// The lazy pages that were never shown change nothing on OK.
TEST_F(SettingDlgTest, PagesNeverShownChangeNothing)
{
    // These values belong to the keyboard, mouse, miscellaneous and language pages, while the
    // dialog opens on the general page. Controls that were not yet filled must not be read back as
    // empty settings.
    g_settings.customKey[0].bEnable = 1;
    g_settings.customKey[0].nKey = 0x034E;
    g_settings.customKey[0].sCmd = L"CMD_NEXT";
    g_settings.mouseCustom.rbtn.bEnable = 1;
    g_settings.mouseCustom.rbtn.sCmd = L"CMD_EXIT";
    g_settings.sStoreFilePath = L"C:\\photos";
    g_settings.langFileName = L"English.ini";
    CSettingDlg dlg;
    Run(dlg, [&](Script& s) { s.Do([&] { Click(dlg.GetDlgItem(IDOK)); }); });
    EXPECT_EQ(1, g_settings.customKey[0].bEnable);
    EXPECT_EQ(0x034E, g_settings.customKey[0].nKey);
    EXPECT_EQ(L"CMD_NEXT", std::wstring(g_settings.customKey[0].sCmd));
    EXPECT_EQ(1, g_settings.mouseCustom.rbtn.bEnable);
    EXPECT_EQ(L"CMD_EXIT", std::wstring(g_settings.mouseCustom.rbtn.sCmd));
    EXPECT_EQ(L"C:\\photos", std::wstring(g_settings.sStoreFilePath));
    EXPECT_EQ(L"English.ini", std::wstring(g_settings.langFileName));
    // The language combo was not filled either, and that must not be taken for the choice of
    // another language.
    EXPECT_EQ(0, g_appState.bRestart);
}

// Hot keys go in and out of the rows as the hot-key control holds them; "^" puts a bare
// key into its row; an unknown command name is kept.
TEST_F(SettingDlgTest, CustomKeyRowsRoundTripTheirKeysAndCommands)
{
    // A key is stored as the hot-key control reports it: the low byte is the virtual key, the high
    // byte the modifiers, with 1 for Shift, 2 for Ctrl and 8 for an extended key. So 0x034E is
    // Ctrl+Shift+N, and 0x0A27 is Ctrl+Right with the extended flag, 8 + 2 in the high byte.
    g_settings.customKey[0] = {1, 0x034E, L"CMD_NEXT"};
    g_settings.customKey[1] = {1, 0x0A27, L"CMD_NOT_A_COMMAND"};
    g_settings.customKey[2] = {1, 0x0341, L"CMD_EXIT"};
    g_settings.customKey[3] = {0, 0x0244, L"CMD_HOME"};
    CSettingDlg dlg;
    g_lastSettingsPage = SETTINGTAB_KEYBOARD;
    HWND page = nullptr; // outlives the script's steps
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            page = dlg.PageWindow(SETTINGTAB_KEYBOARD);
            const CCustomKeyRow* rows = g_customKeyRowTable;
            EXPECT_EQ(0x034E, (int)SendDlgItemMessageW(page, rows[0].hotKey, HKM_GETHOTKEY, 0, 0));
            EXPECT_EQ(0x0A27, (int)SendDlgItemMessageW(page, rows[1].hotKey, HKM_GETHOTKEY, 0, 0));
            EXPECT_EQ(10, ComboSelection(page, rows[0].combo)); // CMD_NEXT's row
            // An unknown command leaves the combo without a selection. OK must then keep the
            // stored name, which is checked after the run.
            EXPECT_EQ(-1, ComboSelection(page, rows[1].combo));
            // Row 4 was given no key or command by this test, yet its list must be filled like the
            // others.
            EXPECT_EQ(CUSTOM_COMMAND_COUNT,
                      (int)SendDlgItemMessageW(page, rows[4].combo, CB_GETCOUNT, 0, 0));
            // a row that is off has its key, "^" and command disabled, contents kept
            EXPECT_FALSE(IsWindowEnabled(Item(page, rows[3].hotKey)));
            EXPECT_FALSE(IsWindowEnabled(Item(page, rows[3].specialButton)));
            EXPECT_FALSE(IsWindowEnabled(Item(page, rows[3].combo)));
            EXPECT_TRUE(IsWindowEnabled(Item(page, rows[2].combo)));
            // "^" of row 2, then the last item ("Delete"): the keys wait for the menu
            Click(Item(page, rows[2].specialButton));
            // In a menu just opened Up goes to the last entry, so the test does not depend on how
            // many entries there are.
            PressKey(page, VK_UP);
            PressKey(page, VK_RETURN);
        });
        // The comparison covers the whole value: 0x0341 has to become 0x002E, so the Ctrl and
        // Shift of the old key must go as well as the key itself.
        s.Then([&] {
             return SendDlgItemMessageW(page, g_customKeyRowTable[2].hotKey, HKM_GETHOTKEY, 0, 0) ==
                    VK_DELETE;
         }).Do([&] {
            Click(Item(page, g_customKeyRowTable[0].check)); // row 0 off
        });
        // OK is clicked only after the row has reacted, so the test also covers the disabling and
        // not just the stored result.
        s.Then([&] { return !IsWindowEnabled(Item(page, g_customKeyRowTable[0].combo)); })
            .Do([&] { Click(dlg.GetDlgItem(IDOK)); });
    });
    EXPECT_EQ(0, g_settings.customKey[0].bEnable);
    // Switching a row off clears only bEnable; the key and the command stay for when it is
    // switched on again.
    EXPECT_EQ(0x034E, g_settings.customKey[0].nKey);
    EXPECT_EQ(L"CMD_NEXT", std::wstring(g_settings.customKey[0].sCmd));
    EXPECT_EQ(0x0A27, g_settings.customKey[1].nKey);
    EXPECT_EQ(L"CMD_NOT_A_COMMAND", std::wstring(g_settings.customKey[1].sCmd));
    EXPECT_EQ(0x002E, g_settings.customKey[2].nKey);
    EXPECT_EQ(L"CMD_EXIT", std::wstring(g_settings.customKey[2].sCmd));
    EXPECT_EQ(0, g_settings.customKey[3].bEnable);
    EXPECT_EQ(0x0244, g_settings.customKey[3].nKey);
    // the stored Ctrl+Right matches the stroke, the extended flag left aside
    CCustomKey match;
    // 0x0A27 splits into key 0x27 and modifiers 0x0A. Without the extended flag 0x08 the modifiers
    // are 0x02, the Ctrl that is passed here.
    EXPECT_TRUE(g_settings.FindCustomKey(VK_RIGHT, 2, match));
    EXPECT_EQ(L"CMD_NOT_A_COMMAND", std::wstring(match.sCmd));
}

TEST_F(SettingDlgTest, MouseOptionsAreEnabledByTheLeftButtonAndPageTurnChecks)
{
    const struct
    {
        int leftCustom;
        int pageTurn;
        bool doubleClickEnabled;
        // A custom left button disables both options. Without one, page turning can be chosen, and
        // it disables the double click while it is on: the row {0, 1} gives false, true.
        bool pageTurnEnabled;
    } table[] = {{0, 0, true, true}, {0, 1, false, true}, {1, 0, false, false}, {1, 1, false, false}};
    for (const auto& row : table) {
        // Starts each row from the same mouse commands, so the wheel-down button that the previous
        // pass switched on is off again.
        g_settings.ResetMouseCommands();
        g_settings.mouseCustom.lbtn.bEnable = row.leftCustom;
        g_settings.mouseCustom.wheelup = {1, L"CMD_ZOOM_IN"};
        g_settings.bLeftClick2PageTurn = row.pageTurn;
        g_settings.bDblClick2Maximize = 1;
        CSettingDlg dlg;
        g_lastSettingsPage = SETTINGTAB_MOUSE;
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                HWND page = dlg.PageWindow(SETTINGTAB_MOUSE);
                EXPECT_EQ(row.doubleClickEnabled, IsWindowEnabled(Item(page, IDC_CHK_DBLCLICK2MAXIMIZE)) != FALSE);
                EXPECT_EQ(row.pageTurnEnabled, IsWindowEnabled(Item(page, IDC_CHK_CLICK2PAGETURN)) != FALSE);
                EXPECT_EQ(row.leftCustom != 0, IsWindowEnabled(Item(page, IDC_COMBO_CUSTOM_LBUTTON)) != FALSE);
                EXPECT_TRUE(IsWindowEnabled(Item(page, IDC_COMBO_CUSTOM_WHEELUP)));
                EXPECT_FALSE(IsWindowEnabled(Item(page, IDC_COMBO_CUSTOM_WHEELDN)));
                // Index 22 is the list position of CMD_ZOOM_IN. The next one, 23, is selected
                // below for the other wheel direction and must come back as CMD_ZOOM_OUT, so a
                // change in the order of the command list changes these numbers.
                EXPECT_EQ(22, ComboSelection(page, IDC_COMBO_CUSTOM_WHEELUP));
                EXPECT_EQ(0, ComboSelection(page, IDC_COMBO_CUSTOM_WHEELDN));
                // The combo is disabled at this point, but messages still change it. As
                // BM_SETCHECK gives no click notice, the combo stays disabled, and OK must store
                // its selection all the same.
                SendDlgItemMessageW(page, IDC_COMBO_CUSTOM_WHEELDN, CB_SETCURSEL, 23, 0);
                SendDlgItemMessageW(page, IDC_CHK_CUSTOM_WHEELDN, BM_SETCHECK, BST_CHECKED, 0);
                Click(dlg.GetDlgItem(IDOK));
            });
        });
        EXPECT_EQ(row.leftCustom, g_settings.mouseCustom.lbtn.bEnable);
        EXPECT_EQ(row.pageTurn, g_settings.bLeftClick2PageTurn); // stored as shown, disabled or not
        // The double click keeps its 1 in the rows that disable its box too: disabling does not
        // clear the setting.
        EXPECT_EQ(1, g_settings.bDblClick2Maximize);
        EXPECT_EQ(1, g_settings.mouseCustom.wheeldn.bEnable);
        EXPECT_EQ(L"CMD_ZOOM_OUT", std::wstring(g_settings.mouseCustom.wheeldn.sCmd));
        EXPECT_EQ(L"CMD_ZOOM_IN", std::wstring(g_settings.mouseCustom.wheelup.sCmd));
    }
}

namespace {

// Writes the bytes just as they are, so each test file has exactly the encoding and byte order
// mark the test gives it. An existing file is replaced. The handle shares nothing, so the file can
// be read only after it is closed here.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(h);
}

// Puts the little-endian byte order mark FF FE before the text. A wchar_t has two bytes on
// Windows, lower byte first, so "A" follows as 41 00.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    // The length is passed explicitly because the zero bytes of plain letters would end a C string
    // early.
    bytes.append((const char*)text.data(), text.size() * sizeof(wchar_t));
    return bytes;
}

// Splits at CR LF and gives at least one line, even for empty text. "a\r\nb" gives "a" and "b",
// while "a\r\n" gives "a" and an empty line, so a line break at the end would show in the line
// count.
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L"\r\n", start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return lines;
        start = end + 2;
    }
}

} // namespace

// The list holds the files that declare a name; the translators box two columns; the
// current file is found whatever its case; a restart is asked only for another file on OK.
TEST_F(SettingDlgTest, LanguagePageListsTheLanguageFilesAndAsksForARestartOnlyForAnother)
{
    const std::wstring langs = m_store.LanguageFolder() + L"\\";
    WriteBytes(langs + L"alpha.ini",
               Utf16File(L"[GENERAL]\r\nNAME = Alpha\r\nTRANSLATOR = Ann[br]Bob\r\n"));
    WriteBytes(langs + L"beta.ini", "\xEF\xBB\xBF[GENERAL]\r\nNAME = Beta\r\n");
    // With a translator but no NAME this file must stay out of the list. The files differ in
    // encoding too: UTF-16, UTF-8 with a mark, and plain bytes.
    WriteBytes(langs + L"nameless.ini", "[GENERAL]\r\nTRANSLATOR = Nobody\r\n");
    WriteBytes(langs + L"locked.ini", "[GENERAL]\r\nNAME = Locked\r\n");
    // a file another program holds cannot be read
    HANDLE locked = CreateFileW((langs + L"locked.ini").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // The handle shares nothing, so the dialog's attempt to open the file fails. If the lock had
    // not worked, "Locked" would turn up in the list and the cause would be hard to see.
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);

    for (End end : {End::Ok, End::Esc}) {
        for (bool choose : {false, true}) {
            // The file on disk is alpha.ini. The page must find it despite the case, and when no
            // other language is chosen OK must leave this spelling as it is, which the last check
            // compares.
            g_settings.langFileName = L"ALPHA.INI";
            g_appState.bRestart = 0;
            CSettingDlg dlg;
            g_lastSettingsPage = SETTINGTAB_LANG;
            Run(dlg, [&](Script& s) {
                s.Do([&] {
                    HWND page = dlg.PageWindow(SETTINGTAB_LANG);
                    HWND combo = Item(page, IDC_COMBO_LANG);
                    // A set compares the names without fixing the order in which the files are
                    // found.
                    std::set<std::wstring> items;
                    const int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
                    for (int i = 0; i < count; i++) {
                        // CB_GETLBTEXT takes no buffer size, so the array must be longer than the
                        // longest name written above.
                        wchar_t text[64] = L"";
                        SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)text);
                        items.insert(text);
                    }
                    EXPECT_EQ((std::set<std::wstring>{L"Alpha", L"Beta"}), items);
                    EXPECT_EQ(L"Alpha", WindowText(combo));

                    const std::vector<std::wstring> lines =
                        Lines(WindowText(Item(page, IDC_EDIT_LANG_TRANSLATORS)));
                    // The four lines are the heading, the rule and the two names of alpha.ini.
                    // beta.ini names no translator and adds no line, and there is no line break at
                    // the end.
                    ASSERT_EQ(4u, lines.size());
                    EXPECT_EQ(L"  Translators", lines[0]);
                    EXPECT_EQ(L"  " + std::wstring(33, L'-'), lines[1]);
                    // A find result of 0 means that the line begins with this text. Dots then fill
                    // the space up to the translator's column.
                    EXPECT_EQ(0u, lines[2].find(L"  Alpha (alpha.ini) ...."));
                    EXPECT_EQ(L" Ann", lines[2].substr(lines[2].size() - 4));
                    EXPECT_EQ(L" Bob", lines[3].substr(lines[3].size() - 4));
                    // Everything before " Bob" must be blank: the [br] in the value starts a
                    // second line that continues in the translator's column without repeating the
                    // language.
                    EXPECT_EQ(std::wstring::npos,
                              lines[3].substr(0, lines[3].size() - 4).find_first_not_of(L' '))
                        << "blanks before the second line";
                    // The value -1 makes the search start at the top of the list.
                    if (choose)
                        SendMessageW(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)L"Beta");
                    EndDialogBy(dlg, end);
                });
            });
            // Of the four passes only the one that chooses Beta and ends with OK stores the file
            // and asks for a restart.
            const bool restart = end == End::Ok && choose;
            EXPECT_EQ(restart ? 1 : 0, g_appState.bRestart);
            EXPECT_EQ(restart ? L"beta.ini" : L"ALPHA.INI", std::wstring(g_settings.langFileName));
        }
    }
    // The file stays locked until all four passes are done, since each of them reads the folder
    // again.
    CloseHandle(locked);
}

// Pages whose dialog or control ids other names share still find their own texts.
TEST_F(SettingDlgTest, DialogAndPagesAreTranslated)
{
    const struct
    {
        int tab;
        int id;
        const wchar_t* text;
    } table[] = {
        {SETTINGTAB_ETC, IDC_STATIC_SETTING_ETC, L"Miscellaneous"},
        {SETTINGTAB_IMAGEPROCESS, IDC_STATIC_IMAGEPROCESSING, L"Image processing"},
        {SETTINGTAB_SHELL, IDC_CHK_SHELL_THUMB_WEBP, L"WebP"},
        {SETTINGTAB_SHELL, IDC_CHK_SHELL_THUMB_PSB, L"PSB"},
        {SETTINGTAB_KEYBOARD, IDC_STATIC_CUSTOMKEYDESC_KEY, L"Key"},
        {SETTINGTAB_LANG, IDC_STATIC_OPEN_LANG_FOLDER, L"Open the language folder"},
    };
    CSettingDlg dlg;
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            EXPECT_EQ(L"Settings", WindowText(dlg.m_hWnd));
            EXPECT_EQ(L"Reset all", WindowText(dlg.GetDlgItem(IDC_BTN_INIT)));
            // None of these pages is shown during the run, so the texts must be in place once the
            // page is made and not only when it is first opened.
            for (const auto& row : table)
                EXPECT_EQ(row.text, WindowText(Item(dlg.PageWindow(row.tab), row.id))) << row.id;
            PressKey(dlg.m_hWnd, VK_ESCAPE);
        });
    });
}

// Forgetting the remembered archive pages acts and saves at once; Esc does not bring them back.
TEST_F(SettingDlgTest, ForgettingArchivePagesActsAtOnceAndSurvivesEsc)
{
    const CStringW hash = L"0123456789abcdef0123456789abcdef";
    // Looks for this one hash only, so other entries in the list do not matter.
    const auto remembered = [&] {
        for (size_t i = 0; i < g_settings.archivePosList.GetCount(); i++)
            if (g_settings.archivePosList[i].sArchiveHash == hash)
                return true;
        return false;
    };
    CArchivePosition position;
    position.sArchiveHash = hash;
    position.sEntryHash = L"fedcba9876543210fedcba9876543210";
    g_settings.archivePosList.RemoveAll(); // the record keeps its lists across SetDefaults
    g_settings.archivePosList.Add(position);
    g_settings.Save();
    // Emptying the list before Load proves that the entry really reached the store. Without that
    // proof its absence at the end would say nothing.
    g_settings.archivePosList.RemoveAll();
    g_settings.Load();
    ASSERT_TRUE(remembered());

    CSettingDlg dlg;
    g_lastSettingsPage = SETTINGTAB_BOOKMARK;
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            Click(Item(dlg.PageWindow(SETTINGTAB_BOOKMARK), IDC_BTN_CLEAR_FILE_POS_IN_ARCHIVE));
        });
        // The list in memory is emptied first, then a notice appears that no step answers. Esc is
        // posted only once no such box is open, because it is meant for the settings dialog.
        s.Then([&] { return !remembered(); })
            .Then([&] { return FindDialog(L"Pixelnest") == nullptr; }) // the notice closed
            .Do([&] { PressKey(dlg.m_hWnd, VK_ESCAPE); });
    });
    EXPECT_FALSE(remembered());
    // If only the list in memory had been cleared, this Load would bring the entry back.
    g_settings.Load();
    EXPECT_FALSE(remembered()) << "the store was written at once";
}

namespace {

// Returns only the check state of the row. The list view keeps the number of the state image from
// bit 12 on: image 1, 0x1000, is a clear box and image 2, 0x2000, a ticked one.
UINT CheckImage(HWND list, int index)
{
    return (UINT)SendMessageW(list, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK);
}

void SetCheckImage(HWND list, int index, UINT image)
{
    LVITEMW state = {};
    // The mask limits the change to the check image, so the selection and focus of the row stay as
    // they are. The list view reports the change to its parent, which is how the page comes to be
    // marked dirty.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = image;
    SendMessageW(list, LVM_SETITEMSTATE, index, (LPARAM)&state);
}

// The index in the table is also the row in the list view. The extension is given without a dot
// and compared by case. A result of -1 must not reach SetCheckImage, because LVM_SETITEMSTATE
// takes -1 to mean all rows.
int AssocRow(const wchar_t* extension)
{
    for (int i = 0; i < FILE_ASSOC_COUNT; i++)
        if (wcscmp(g_fileAssocTable[i].extension, extension) == 0)
            return i;
    return -1;
}

std::wstring ClassesDefault(const wchar_t* extension)
{
    return RegistryScratch::Read(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\.") + extension,
                                 nullptr);
}

} // namespace

// The classic association page: checks from the registry, select-all and apply-now register
// every type for the current user, and a type unchecked afterwards is unregistered by OK.
TEST_F(SettingDlgTest, ClassicAssocPageRegistersCheckedTypesAtOnceAndWithOk)
{
    // Declared before the dialog, so the mapping is removed only after the dialog has been
    // destroyed.
    RegistryScratch registry;
    ASSERT_TRUE(registry.MapAll());
    const std::wstring gifChoice = GetUserChoiceKeyPath(L".gif").GetString();
    ASSERT_TRUE(RegistryScratch::Write(HKEY_CURRENT_USER, L"Software\\Classes\\.png", nullptr,
                                       L"Pixelnest.png"));
    ASSERT_TRUE(RegistryScratch::Write(HKEY_CURRENT_USER, L"Software\\Classes\\.gif", nullptr,
                                       L"Pixelnest.gif"));
    // The classes key names Pixelnest for .gif, but the user's choice names another program and
    // takes precedence. So gif has to start clear and png, which has no such choice, ticked.
    ASSERT_TRUE(RegistryScratch::Write(HKEY_CURRENT_USER, gifChoice, L"ProgId", L"Other.gif"));

    CSettingDlg dlg;
    dlg.m_useNewAssocPage = 0;
    g_lastSettingsPage = SETTINGTAB_ASSOC;
    // Both handles are looked up at each call, because the controls do not exist until the dialog
    // runs.
    const auto list = [&] { return Item(dlg.m_assocPage.m_hWnd, IDC_LIST_ASSOC); };
    const auto applyNow = [&] { return Item(dlg.m_assocPage.m_hWnd, IDC_BTN_APPLY_NOW); };
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            EXPECT_EQ(dlg.m_assocPage.m_hWnd, dlg.PageWindow(SETTINGTAB_ASSOC));
            EXPECT_TRUE(IsWindowVisible(dlg.m_assocPage.m_hWnd));
            EXPECT_FALSE(IsWindowVisible(dlg.m_assocNewPage.m_hWnd));
            EXPECT_EQ(FILE_ASSOC_COUNT, (int)SendMessageW(list(), LVM_GETITEMCOUNT, 0, 0));
            EXPECT_EQ(0x2000u, CheckImage(list(), AssocRow(L"png")));
            EXPECT_EQ(0x1000u, CheckImage(list(), AssocRow(L"gif"))) << "another program's choice";
            EXPECT_EQ(0x1000u, CheckImage(list(), AssocRow(L"jpg")));
            // Filling the list also sets check images, and that must not count as a change by the
            // user.
            EXPECT_EQ(0, dlg.m_assocPage.m_dirty);
            EXPECT_FALSE(IsWindowEnabled(applyNow()));
            Click(Item(dlg.m_assocPage.m_hWnd, IDC_BTN_IMAGE_SELECT));
        });
        s.Then([&] { return IsWindowEnabled(applyNow()) != FALSE; }).Do([&] {
            EXPECT_EQ(1, dlg.m_assocPage.m_dirty);
            Click(applyNow());
        });
        // The button going grey again shows that applying has finished, so the registry is read
        // only after this.
        s.Then([&] { return !IsWindowEnabled(applyNow()); }).Do([&] {
            EXPECT_EQ(0, dlg.m_assocPage.m_dirty);
            for (const CFileAssocEntry& entry : g_fileAssocTable)
                EXPECT_EQ(L"Pixelnest." + std::wstring(entry.extension),
                          ClassesDefault(entry.extension));
            // The other program's choice for .gif must be gone, or it would still outrank the
            // registration just written.
            EXPECT_FALSE(RegistryScratch::Exists(HKEY_CURRENT_USER, gifChoice));
            // the settings page writes no perceived type
            EXPECT_EQ(L"<none>", RegistryScratch::Read(HKEY_CURRENT_USER,
                                                       L"Software\\Classes\\.jpg", L"PerceivedType"));
            // The change comes after the apply, so it marks the page dirty again and is left for
            // OK to carry out.
            SetCheckImage(list(), AssocRow(L"jpg"), 0x1000);
        });
        s.Then([&] { return dlg.m_assocPage.m_dirty == 1; }).Do([&] {
            EXPECT_TRUE(IsWindowEnabled(applyNow()));
            Click(dlg.GetDlgItem(IDOK));
        });
    });
    EXPECT_EQ(L"<none>", ClassesDefault(L"jpg"));
    // Unregistering removes the type's own key as well as the extension's default value, while
    // png, still ticked, keeps its registration.
    EXPECT_FALSE(RegistryScratch::Exists(HKEY_CURRENT_USER, L"Software\\Classes\\Pixelnest.jpg"));
    EXPECT_EQ(L"Pixelnest.png", ClassesDefault(L"png"));
}

// Esc applies nothing, and a page never changed applies nothing with OK either.
TEST_F(SettingDlgTest, ClassicAssocPageChangesNothingWithoutAChange)
{
    RegistryScratch registry;
    ASSERT_TRUE(registry.MapAll());
    for (End end : {End::Ok, End::Esc}) {
        CSettingDlg dlg;
        dlg.m_useNewAssocPage = 0;
        g_lastSettingsPage = SETTINGTAB_ASSOC;
        Run(dlg, [&](Script& s) {
            s.Do([&] {
                if (end == End::Esc)
                    Click(Item(dlg.m_assocPage.m_hWnd, IDC_BTN_IMAGE_SELECT));
            });
            // The pass that ends with OK changes nothing, so it goes straight on. The pass that
            // ends with Esc waits until the selection has made the page dirty, so that there is
            // something to discard.
            s.Then([&] { return end == End::Ok || dlg.m_assocPage.m_dirty == 1; })
                .Do([&] { EndDialogBy(dlg, end); });
        });
        EXPECT_EQ(L"<none>", ClassesDefault(L"jpg"));
    }
}

// The Windows 8 page's switch button brings the classic page into the same place, and OK
// then applies its boxes.
TEST_F(SettingDlgTest, NewAssocPageSwitchesToTheClassicPage)
{
    RegistryScratch registry;
    ASSERT_TRUE(registry.MapAll());
    CSettingDlg dlg;
    dlg.m_useNewAssocPage = 1;
    g_lastSettingsPage = SETTINGTAB_ASSOC;
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            EXPECT_TRUE(IsWindowVisible(dlg.m_assocNewPage.m_hWnd));
            EXPECT_FALSE(IsWindowVisible(dlg.m_assocPage.m_hWnd));
            // the texts by the system's version: the Windows 10 set from version code 17 on
            // (tests/scripts/own-prefix-test.sh runs this as Windows 8)
            const bool ten = GetWindowsVersion() >= 17;
            const struct
            {
                int id;
                const wchar_t* key;
            } texts[] = {{IDC_STATIC_ASSOC_DESC2, L"IDC_STATIC_ASSOC_DESC2"},
                         {IDC_STATIC_ASSOC_DESC3, L"IDC_STATIC_ASSOC_DESC3"},
                         {IDC_STATIC_ASSOC_DESC4, L"IDC_STATIC_ASSOC_DESC4"}};
            for (const auto& t : texts) {
                // Builds the key of the text, for example IDC_STATIC_ASSOC_DESC2_10 from version
                // code 17 on and IDC_STATIC_ASSOC_DESC2 below it.
                const std::wstring key = std::wstring(t.key) + (ten ? L"_10" : L"");
                EXPECT_EQ(std::wstring(g_language.GetText(key.c_str(), L"IDD_SETTING_ASSOC_NEW")),
                          WindowText(Item(dlg.m_assocNewPage.m_hWnd, t.id)))
                    << key;
            }
            Click(Item(dlg.m_assocNewPage.m_hWnd, IDC_BTN_SHOW_CLASSIC_ASSOC_UI));
        });
        s.Then([&] { return IsWindowVisible(dlg.m_assocPage.m_hWnd) != FALSE; }).Do([&] {
            // The flag follows the switch, so OK applies the boxes of the classic page, which is
            // now the visible one.
            EXPECT_EQ(0, dlg.m_useNewAssocPage);
            EXPECT_FALSE(IsWindowVisible(dlg.m_assocNewPage.m_hWnd));
            // Both pages belong to the same tab, so the remembered page number does not change.
            EXPECT_EQ(SETTINGTAB_ASSOC, g_lastSettingsPage);
            SetCheckImage(Item(dlg.m_assocPage.m_hWnd, IDC_LIST_ASSOC), AssocRow(L"webp"), 0x2000);
        });
        s.Then([&] { return dlg.m_assocPage.m_dirty == 1; }).Do([&] {
            Click(dlg.GetDlgItem(IDOK));
        });
    });
    EXPECT_EQ(L"Pixelnest.webp", ClassesDefault(L"webp"));
    // Only the ticked type is registered; jpg, left clear, stays without an entry.
    EXPECT_EQ(L"<none>", ClassesDefault(L"jpg"));
}

// The Windows 8 page's launch button where the system's objects are missing (wine registers
// neither): before Windows 10 the failed launch of the association interface is shown in a
// box, from Windows 10 on the failed launch of the Settings page is silent. The shared test
// prefix reports Windows 10; tests/scripts/own-prefix-test.sh runs this again as Windows 8.
TEST_F(SettingDlgTest, NewAssocPageLaunchFailures)
{
    // The association interface is a COM object, so COM has to be started on this thread first.
    // Otherwise the error would be about the missing start and not REGDB_E_CLASSNOTREG.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    HRESULT hr = S_OK;
    EXPECT_FALSE(LaunchAdvancedAssociationUI(L"Pixelnest", &hr));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
    EXPECT_FALSE(LaunchDefaultAppsSettings());
    const bool ten = GetWindowsVersion() >= 17;
    // With no buffer the call returns the size needed, including the final zero, so the result is
    // nonzero for a variable that is set.
    if (GetEnvironmentVariableW(L"PN_OWN_PREFIX", nullptr, 0)) {
        EXPECT_FALSE(ten) << "the script's prefix reports Windows 8";
    }
    CSettingDlg dlg;
    dlg.m_useNewAssocPage = 1;
    g_lastSettingsPage = SETTINGTAB_ASSOC;
    HWND box = nullptr;
    Run(dlg, [&](Script& s) {
        s.Do([&] { Click(Item(dlg.m_assocNewPage.m_hWnd, IDC_BTN_LAUNCH_ASSOC_REG_UI)); });
        // The choice is made while the script is being built, so the steps that wait for the box
        // exist only where a box is expected. On the newer system they would wait until the time
        // limit.
        if (!ten)
            s.Then([&] { return (box = FindDialog(L"Pixelnest")) != nullptr; })
                .Do([&] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON1)); })
                .Then([&] { return FindDialog(L"Pixelnest") == nullptr; });
        // a box would hold the page: the switch button's click is handled after the launch's
        s.Do([&] { Click(Item(dlg.m_assocNewPage.m_hWnd, IDC_BTN_SHOW_CLASSIC_ASSOC_UI)); });
        s.Then([&] { return IsWindowVisible(dlg.m_assocPage.m_hWnd) != FALSE; }).Do([&] {
            EXPECT_EQ(nullptr, FindDialog(L"Pixelnest"));
            PressKey(dlg.m_hWnd, VK_ESCAPE);
        });
    });
    CoUninitialize();
}

// The list's content is drawn 8 pixels to the right: the pointer's moves and the left
// button reach the list view shifted back, wrapping below 0 as the message's 16-bit
// coordinate does; other buttons are not shifted.
TEST_F(SettingDlgTest, AssocListShiftsLeftButtonMessages)
{
    // The hook procedure must be a plain function pointer, so its lambda can capture nothing.
    // Static variables are the way it reaches the list and the watched window.
    static std::vector<std::pair<UINT, LPARAM>> seen;
    static HWND watched = nullptr;
    seen.clear();
    const auto hookProc = [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const CWPSTRUCT* msg = (const CWPSTRUCT*)lParam;
        // A WH_CALLWNDPROC hook sees messages that are sent, before the window procedure gets
        // them. It therefore records the test's own message and then the shifted one that is sent
        // on to the same window.
        if (code == HC_ACTION && msg->hwnd == watched &&
            (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONUP ||
             msg->message == WM_MBUTTONUP))
            seen.emplace_back(msg->message, msg->lParam);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    };
    CSettingDlg dlg;
    dlg.m_useNewAssocPage = 0;
    g_lastSettingsPage = SETTINGTAB_ASSOC;
    Run(dlg, [&](Script& s) {
        s.Do([&] {
            watched = Item(dlg.m_assocPage.m_hWnd, IDC_LIST_ASSOC);
            // The hook is set for this thread only and stays just for the three messages, which
            // are sent so that they are complete before it is removed.
            HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, hookProc, nullptr, GetCurrentThreadId());
            // (a sent button-down would start the list view's drag detection, which waits
            // for the real mouse)
            SendMessageW(watched, WM_MOUSEMOVE, 0, MAKELPARAM(3, 20));
            SendMessageW(watched, WM_LBUTTONUP, 0, MAKELPARAM(30, 20));
            SendMessageW(watched, WM_MBUTTONUP, 0, MAKELPARAM(3, 20));
            UnhookWindowsHookEx(hook);
            PressKey(dlg.m_hWnd, VK_ESCAPE);
        });
    });
    // Each shifted message follows its original: 3 - 8 gives -5, which the 16-bit coordinate holds
    // as 0xFFFB, and 30 - 8 gives 22. The middle button appears once, because it is not sent on
    // with a new position.
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_MOUSEMOVE, MAKELPARAM(3, 20)},
        {WM_MOUSEMOVE, MAKELPARAM((WORD)-5, 20)},
        {WM_LBUTTONUP, MAKELPARAM(30, 20)},
        {WM_LBUTTONUP, MAKELPARAM(22, 20)},
        {WM_MBUTTONUP, MAKELPARAM(3, 20)}};
    EXPECT_EQ(expected, seen);
    watched = nullptr;
}
