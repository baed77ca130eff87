// The command dispatcher, the toggles, and the keyboard, mouse and menu rules of the main
// window, run in this process on a window object without a window: its handler calls go
// to a trace (CMainWindow::SetCommandTrace) and the key state comes from a shim.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "data/resource.h"
#include "engine/CCustomCommand.h"
#include "engine/CSettings.h"
#include "shell/CMainWindow.h"
#include "tests/shell/CommandRows.h"

namespace {

// The calls each command makes with the default settings, no key held, a page that fits
// and no zoom ("{KEY}" stands for the English text of a key, {CURSOR} for the cursor's
// screen position, {TICK} for the tick of a press). An empty text: the command does
// nothing here (see kNotRouted).
struct Expectation
{
    UINT id;
    const wchar_t* calls;
};

// Row i is compared with row i of kCommandRows, so a new command goes into both tables at the same
// place. Numbers inside the calls that look like ids are command ids: 32785 is CMD_NEXT. A row
// holds the calls the dispatcher itself makes, not what a handler does in turn: CMD_LOCKTITLEBAR
// shows ToggleTitleBarLock() alone, and TitleBarLockIsKeptPerWindowMode checks the calls inside
// it. Many rows with an empty text change a setting without a call; SettingsTogglesAndValues
// checks several of them.
const Expectation kExpected[] = {
    {CMD_TEST, L"RunBenchmark()"},
    {CMD_OPEN, L"ShowOpenFileDialog()"},
    {CMD_PREV, L"MovePage(-1,1,0)"},
    {CMD_NEXT, L"MovePage(1,1,0)"},
    {CMD_HOME, L"MovePage(-10000000,1,0)"},
    {CMD_END, L"MovePage(10000000,1,0)"},
    {CMD_NEXT10, L"MovePage(10,1,0);ShowPagePosition()"},
    {CMD_PREV10, L"MovePage(-10,1,0);ShowPagePosition()"},
    {CMD_WHEELDOWN, L"MovePage(-1,1,0)"},
    {CMD_WHEELUP, L"MovePage(1,1,0)"},
    {CMD_ABOUT, L"ShowAboutBox()"},
    {CMD_WALLPAPER, L"ShowWallpaperDialog()"},
    {CMD_NEXT1, L"MovePage(1,0,0)"},
    {CMD_PREV1, L"MovePage(-1,0,0)"},
    {CMD_FILTER_NONE, L"ShowImage(0,1,0,-1)"},
    {CMD_FILTER_BILINEAR, L"ShowImage(0,1,0,-1)"},
    {CMD_FILTER_SHARPEN, L"ShowImage(0,1,0,-1)"},
    {CMD_SHOWMODE_NONE, L"SetShowMode(32818)"},
    {CMD_SHOWMODE_STRETCH, L"SetShowMode(32819)"},
    {CMD_SHOWMODE_TWO_R2L, L"SetShowMode(32820)"},
    {CMD_SHOWMODE_TWO_L2R, L"SetShowMode(32821)"},
    {CMD_CLOSE, L"CloseFile()"},
    {CMD_MAXIMIZE, L"ShowWindow(3)"},
    {CMD_MINIMIZE, L"ShowWindow(6)"},
    {CMD_FULLSCREEN, L"ToggleFullScreen()"},
    {CMD_OPENFOLDER, L"OpenFolder()"},
    {CMD_EXIT, L"PostClose()"},
    {CMD_DELETE, L"DeleteCurrent(0)"},
    {CMD_HOMEPAGE, L"OpenUrl({URL_HOMEPAGE})"},
    {CMD_TOGGLE_SHARPEN, L"CycleFilterMode()"},
    {CMD_TOGGLE_INTERPOLATION, L"CycleFilterMode()"},
    {CMD_TOGGLE_TWOPAGEMODE, L"ToggleTwoPageMode();UpdatePanels()"},
    {CMD_SHOWMODE_FITWIDTH, L"SetShowMode(32858)"},
    {CMD_SETTING, L"ShowSettingsDialog(-1)"},
    {CMD_STOREFILE, L"CopyToPhotoFolder(0,1)"},
    {CMD_MOVEFILE, L"CopyToPhotoFolder(1,1)"},
    {CMD_FILTER_STRETCHWHENSMALL, L"ResetZoomState();ShowMessage({TEXT_MSG_STRETCHWHENSMALL_ON});UpdatePanels();ShowImage(0,0,0,-1)"},
    {CMD_PAGESELECT, L""},
    {CMD_BOOKMARK_ADD, L"AddBookmark()"},
    {CMD_BOOKMARK_DELALL, L"DeleteAllBookmarks()"},
    {CMD_BOOKMARK_EDIT, L"EditBookmarks()"},
    {CMD_ESC, L"PostClose()"},
    {CMD_ZOOM_IN, L"ZoomBy(10)"},
    {CMD_ZOOM_OUT, L"ZoomBy(-10)"},
    {CMD_ZOOM_100, L"ZoomReset()"},
    {CMD_NEXTPATH, L"GoToNextPath(1)"},
    {CMD_PREVPATH, L"GoToNextPath(-1)"},
    {CMD_LOCKTITLEBAR, L"ToggleTitleBarLock()"},
    {CMD_SLIDESHOW_01, L"StartSlideshow(1)"},
    {CMD_SLIDESHOW_02, L"StartSlideshow(2)"},
    {CMD_SLIDESHOW_03, L"StartSlideshow(3)"},
    {CMD_SLIDESHOW_04, L"StartSlideshow(4)"},
    {CMD_SLIDESHOW_05, L"StartSlideshow(5)"},
    {CMD_SLIDESHOW_06, L"StartSlideshow(6)"},
    {CMD_SLIDESHOW_07, L"StartSlideshow(7)"},
    {CMD_SLIDESHOW_08, L"StartSlideshow(8)"},
    {CMD_SLIDESHOW_09, L"StartSlideshow(9)"},
    {CMD_SLIDESHOW_10, L"StartSlideshow(10)"},
    {CMD_SLIDESHOW_15, L"StartSlideshow(15)"},
    {CMD_SLIDESHOW_20, L"StartSlideshow(20)"},
    {CMD_SLIDESHOW_25, L"StartSlideshow(25)"},
    {CMD_SLIDESHOW_30, L"StartSlideshow(30)"},
    {CMD_SLIDESHOW_LOOP, L""},
    {CMD_SLIDESHOW_00, L"StopSlideshow()"},
    {CMD_BOOKMARK_LOADRECENT, L"LoadRecentBookmark()"},
    {CMD_ALWAYSONTOP, L"ApplyAlwaysOnTop(1)"},
    {CMD_HELP, L"OpenUrl({URL_HELP})"},
    {CMD_ZOOM_OFF, L"CloseZoomPanel()"},
    {CMD_SCROLL_TOPRIGHT, L""},
    {CMD_SCROLL_TOPLEFT, L""},
    {CMD_SCROLL_BOTTOMRIGHT, L""},
    {CMD_SCROLL_BOTTOMLEFT, L""},
    {CMD_SCROLL_UP, L""},
    {CMD_SCROLL_DN, L""},
    {CMD_SCROLL_RIGHT, L""},
    {CMD_SCROLL_LEFT, L""},
    {CMD_PAGETURNFX_NONE, L""},
    {CMD_PAGETURNFX_PN2, L""},
    {CMD_PAGETURNFX_ALPHA, L""},
    {CMD_PAGETURNFX_SLIDE, L""},
    {CMD_SCROLL_CENTER, L""},
    {CMD_ROTATION_NONE, L"RedrawKeepFrame()"},
    {CMD_ROTATION_L90, L"RedrawKeepFrame()"},
    {CMD_ROTATION_R90, L"RedrawKeepFrame()"},
    {CMD_ROTATION_180, L"RedrawKeepFrame()"},
    {CMD_INTERPOLATEMODE_BICUBIC, L"ShowImage(0,1,0,-1)"},
    {CMD_INTERPOLATEMODE_BILINEAR, L"ShowImage(0,1,0,-1)"},
    {CMD_EXIFSHOW_TOGGLE, L""},
    {CMD_ZOOM_FIX, L"ToggleZoomFix()"},
    {CMD_EXTPROG0, L"LaunchExternalProgram()"},
    {CMD_TOGGLE_L2R, L"ToggleTwoPageDirection();UpdatePanels()"},
    {CMD_SHOWMODE_CYCLE, L"CycleShowMode();UpdatePanels()"},
    {CMD_TOGGLE_ONEPAGEMODE, L"SetShowMode(32959)"},
    {CMD_IMAGE_PROCESSING_NEGATIVE, L"ShowImage(0,0,0,-1)"},
    {CMD_ANIM_NEXT, L"StepAnimationFrame(1)"},
    {CMD_ANIM_PREV, L"StepAnimationFrame(-1)"},
    {CMD_SHOWHIDE_ANIMINFO, L"ToggleAnimInfo()"},
    {CMD_INTERPOLATEMODE_LANCZOS, L"ShowImage(0,1,0,-1)"},
    {CMD_PRINT, L"Print()"},
    {CMD_IMAGE_PROCESSING_GAMMA, L"ShowImage(0,0,0,-1)"},
    {CMD_ZOOM_IN_1, L"ZoomBy(1)"},
    {CMD_ZOOM_OUT_1, L"ZoomBy(-1)"},
    {CMD_RANDOM_NEXT, L"MoveRandom(1)"},
    {CMD_RANDOM_PREV, L"MoveRandom(-1)"},
    {CMD_ZOOMPANEL_TOGGLE, L"ToggleZoomPanel()"},
    {CMD_SLIDESHOW_RANDOM, L""},
    {CMD_LOCKCONTROLBAR, L"ToggleControlBarLock()"},
    {CMD_POPUPMENU_SYSTEM, L"ShowPopupMenu(33014,{TICK},0)"},
    {CMD_POPUPMENU_BOOKMARK, L"ShowPopupMenu(33016,{TICK},2)"},
    {CMD_POPUPMENU_ABOUT, L"ShowPopupMenu(33018,{TICK},4)"},
    {CMD_POPUPMENU_SLIDESHOW, L"ShowPopupMenu(33020,{TICK},6)"},
    {CMD_RELOAD_SKIN, L"ReloadSkin()"},
    {CMD_SLIDESHOW_60, L"StartSlideshow(60)"},
    {CMD_SLIDESHOW_90, L"StartSlideshow(90)"},
    {CMD_POPUPMENU_SLIDESHOW2, L"ShowPopupMenu(33029,{TICK},15)"},
    {CMD_SPACE, L"MovePage(1,1,0)"},
    {CMD_CONTEXT_MENU, L"ShowContextMenu({CURSOR})"},
    {CMD_STOREFILE2, L"CopyToPhotoFolder(0,0)"},
    {CMD_COPY_EXIFINFO, L"CopyExifInfo()"},
    {CMD_OPEN_FILEPOSITION, L"OpenFilePosition()"},
    {CMD_COPY2CLIPBOARD, L"CopyImageToClipboard(0)"},
    {CMD_SORT_METHOD_FILENAME, L"SetSortMethod(0,0)"},
    {CMD_SORT_METHOD_DATE, L"SetSortMethod(1,0)"},
    {CMD_SORT_METHOD_SIZE, L"SetSortMethod(2,0)"},
    {CMD_POPUPMENU_SHOWMODE, L"ShowPopupMenu(33074,{TICK},60)"},
    {CMD_STOREFILE_SETTING, L"ShowSettingsDialog(8)"},
    {CMD_STOREFILE_OPEN, L"OpenPhotoFolder()"},
    {CMD_NEW_INSTANCE, L"OpenInNewInstance()"},
    {CMD_IMAGE_PROCESSING_FLIP, L"ShowImage(0,0,0,-1)"},
    {CMD_IMAGE_PROCESSING_MIRROR, L"ShowImage(0,0,0,-1)"},
    {CMD_ROTATE_TO_LEFT, L"RotateStep(33102)"},
    {CMD_ROTATE_TO_RIGHT, L"RotateStep(33104)"},
    {CMD_POPUPMENU_STOREFILE, L"ShowPopupMenu(33106,{TICK},92)"},
    {CMD_LAUNCH_GPSLOCATION, L"LaunchGpsLocation()"},
    {CMD_SIDEBTN_LEFT, L"PostCommand(32783)"},
    {CMD_SIDEBTN_RIGHT, L"PostCommand(32785)"},
    {CMD_SHOWCURRENTFILE, L"ShowImage(0,0,0,-1)"},
    {CMD_UPDATE, L"RunUpdate()"},
    {CMD_TOGGLE_BORDER, L"UpdateFrameControls();UpdateCanvasSize();ShowImage(0,0,0,-1)"},
    {CMD_PLAY_SOUNDNSHOT, L"PlaySoundAndShot()"},
    {CMD_TOGGLE_OVERLAY_FILEINFO, L"UpdateOverlayVisibility()"},
    {CMD_HOME_WITH_MESSAGE, L"MovePage(-10000000,1,0);ShowMessage({TEXT_MSG_FIRSTPAGE})"},
    {CMD_END_WITH_MESSAGE, L"MovePage(10000000,1,0);ShowMessage({TEXT_MSG_LASTPAGE})"},
    {CMD_POPUPMENU_EDIT, L"ShowPopupMenu(33170,{TICK},156)"},
    {CMD_TRANSFORMDLG, L"ShowTransformDialog()"},
    {CMD_SORT_METHOD_EXT, L"SetSortMethod(3,0)"},
    {CMD_CHECK_UPDATE, L"CheckUpdate(1)"},
    {CMD_LOCKCONTROLBAR_SKINBTN, L"MoveCursorSmoothly(-100);ToggleControlBarLock()"},
    {CMD_LOCKTITLEBAR_SKINBTN, L"MoveCursorSmoothly(100);ToggleTitleBarLock()"},
    {CMD_BOOKMARK_SETTING, L"ShowSettingsDialog(6)"},
    {CMD_SORT_DESCENDING, L"SetSortMethod(0,1)"},
    {CMD_ZOOM_IN_ALT, L"ZoomBy(0)"},
    {CMD_ZOOM_OUT_ALT, L"ZoomBy(0)"},
    {CMD_FIT_WINDOW_TO_IMAGE, L"FitWindowToImage(1)"},
    {CMD_DELETE_PERMANENT, L"DeleteCurrent(1)"},
    {CMD_MAP_SERVICE1, L"OpenMapUrl(33370)"},
    {CMD_MAP_SERVICE2, L"OpenMapUrl(33371)"},
    {CMD_COPY2CLIPBOARD2, L"CopyImageToClipboard(1)"},
    {CMD_COPY_FILE2CLIPBOARD, L"CopyFileToClipboard()"},
};

// Ids whose handlers belong to parts of the program not joined yet: accepted, no action.
const UINT kNotRouted[] = {
    CMD_PAGESELECT,
};

// The key shim: the keys listed as held report down.
int g_heldKeys[4];
// Passed to the window in place of the system's key query. Like GetKeyState it reports a held key
// in the high bit, so the result is negative for a held key and 0 for any other.
SHORT WINAPI HeldKeyState(int key)
{
    // A slot of 0 is empty and skipped, so asking for key 0 does not match the unused slots.
    for (int held : g_heldKeys)
        if (held && held == key)
            return static_cast<SHORT>(0x8000);
    return 0;
}

// Replaces the whole set of held keys instead of adding to it: Hold({}) releases them all. The
// list may have at most four keys, the size of g_heldKeys. The set is global and outlasts a test,
// which is why SetUp empties it.
void Hold(std::initializer_list<int> keys)
{
    for (int& k : g_heldKeys)
        k = 0;
    int i = 0;
    for (int k : keys)
        g_heldKeys[i++] = k;
}

// The handlers read and change process-wide state, so a test that left a mode behind would change
// the calls the next one sees. This puts back the settings and the app state fields the commands
// here alter; it does not touch the held keys, the trace or the window object.
void ResetState()
{
    g_settings.SetDefaults();
    g_appState.bArchiveSource = 0;
    g_appState.nRotation = 0;
    g_appState.bNegative = g_appState.bGamma = g_appState.bFlip = g_appState.bMirror = 0;
}

// Each test gets a fresh window and an empty trace, while g_settings, g_appState and the held keys
// are shared by the whole process and are reset around it. A test either sends a command through
// Run or calls a window method directly and reads Calls afterwards.
class Dispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expand and Text look up messages in g_language, so the texts must be loaded first. A
        // failed assertion here keeps the test body from running.
        ASSERT_TRUE(LoadSourceLanguage());
        ResetState();
        Hold({});
        window.SetCommandTrace(&trace);
        // With the shim in place the result does not depend on keys someone really holds while the
        // tests run.
        window.SetKeyStateReader(HeldKeyState);
    }
    // Tests outside this fixture share the same globals, so the defaults are restored here too and
    // not just before the next fixture test.
    void TearDown() override { ResetState(); }

    // The calls of one command, joined with ";".
    std::wstring Run(UINT id)
    {
        // Cleared first, so that the text returned belongs to this command alone. The window and
        // the settings keep what earlier commands did to them.
        trace.RemoveAll();
        window.OnCommand(id);
        return Calls();
    }
    // Reads the trace without clearing it: a test that calls window methods directly empties the
    // trace itself between two checks. No calls give an empty text, and two calls give "A();B()".
    std::wstring Calls() const
    {
        std::wstring text;
        for (size_t i = 0; i < trace.GetCount(); i++)
            text += (i ? L";" : L"") + std::wstring(trace[i].GetString());
        return text;
    }
    static std::wstring Text(const wchar_t* key) { return g_language.GetText(key, L"TEXT"); }

    // Declared before the window, which was given its address: members are destroyed in reverse
    // order, so the trace outlives the window.
    CAtlArray<CStringW> trace;
    CMainWindow window;
};

// Turns a pattern of kExpected into the text the trace should hold, one {KEY} at a time. For
// instance "ShowContextMenu({CURSOR})" becomes "ShowContextMenu(640,400)" with the cursor at
// 640,400.
std::wstring Expand(const wchar_t* pattern)
{
    std::wstring text = pattern;
    // The search starts again at the beginning after each replacement, so a value put in must not
    // contain an opening brace itself, or it would be taken for another key.
    for (size_t open = text.find(L'{'); open != std::wstring::npos; open = text.find(L'{')) {
        // Every opening brace in a pattern needs its closing one, since the lengths below are
        // computed from both positions.
        const size_t close = text.find(L'}', open);
        const std::wstring key = text.substr(open + 1, close - open - 1);
        std::wstring value;
        if (key == L"URL_HOMEPAGE") {
            value = g_appConfig.URL_HOMEPAGE.GetString();
        } else if (key == L"URL_HELP") {
            value = g_appConfig.URL_HELP.GetString();
        } else if (key == L"TICK") {
            // The tick differs from run to run, so both sides get the same mark: this one in the
            // expected text, Normalised in the recorded one.
            value = L"\x1"; // the press tick, left out of the comparison (see Normalised)
        } else if (key == L"CURSOR") {
            POINT cursor = {};
            // Read when the pattern is expanded, while the handler reads the position for itself;
            // the two agree as long as the mouse rests during the test.
            GetCursorPos(&cursor);
            value = std::to_wstring(cursor.x) + L"," + std::to_wstring(cursor.y);
        } else {
            // Any other key is taken for a language text, so a pattern can name a message without
            // repeating its words.
            value = g_language.GetText(key.c_str(), L"TEXT");
        }
        text.replace(open, close - open + 1, value);
    }
    return text;
}

// The calls with the tick of a popup button's press replaced by the mark Expand leaves.
std::wstring Normalised(std::wstring calls)
{
    // The tick is the second argument, between the first and the second comma:
    // "ShowPopupMenu(33014,812345,0)" keeps 33014 and 0 and has 812345 replaced. Texts without
    // this call come back unchanged, and just the first such call is treated, which is enough for
    // one command.
    const std::wstring call = L"ShowPopupMenu(";
    const size_t at = calls.find(call);
    if (at != std::wstring::npos) {
        const size_t first = calls.find(L',', at);
        const size_t second = calls.find(L',', first + 1);
        calls.replace(first + 1, second - first - 1, L"\x1");
    }
    return calls;
}

// Builds the wParam of a wheel message: the signed distance sits in the high word, so -120 becomes
// 0xFF88 there. The low word, where Windows reports held keys, stays 0; a test that wants Ctrl
// sets it through Hold.
WPARAM WheelDelta(int delta)
{
    return MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)));
}

} // namespace

TEST_F(Dispatch, EveryCommandReachesItsHandler)
{
    // The tables are walked with one index, so different lengths must stop the test before the
    // loop reads past the shorter one.
    ASSERT_EQ(std::size(kCommandRows), std::size(kExpected));
    for (size_t i = 0; i < std::size(kExpected); i++) {
        // Fatal on purpose: once the two tables are out of step, every later row would fail with a
        // misleading name.
        ASSERT_EQ(kCommandRows[i].id, kExpected[i].id);
        // Toggles give different calls depending on the state they start from.
        // CMD_FILTER_STRETCHWHENSMALL shows its "on" message just when the setting was off before,
        // so each row starts from the defaults.
        ResetState();
        EXPECT_EQ(Expand(kExpected[i].calls), Normalised(Run(kExpected[i].id))) << kCommandRows[i].name;
        // Ties the list to the table: a command named as having no action must have left the trace
        // empty, whatever its row says.
        for (UINT id : kNotRouted) {
            if (id == kExpected[i].id) {
                EXPECT_TRUE(trace.IsEmpty()) << kCommandRows[i].name;
            }
        }
    }
}

// Sends the ids through the message entry point instead of OnCommand, to check what the window
// answers: handled, with result 0, for ids that mean something and for those that do not.
TEST_F(Dispatch, EveryIdOfTheRangeIsAnsweredZeroAndOthersAreSwallowed)
{
    for (UINT id = 0; id < 0x10000; id++) {
        // These bounds are the first and last id of the command range. Inside it every id is sent,
        // including those that have no row in the tables.
        const bool inRange = id >= 32779 && id <= 33377;
        // Outside the range a sample is enough: every 97th id, 106, and the two direct neighbours
        // 32778 and 33378, where a bound that is off by one would show.
        if (!inRange && id % 97 != 0 && id != 106 && id != 32778 && id != 33378)
            continue;
        trace.RemoveAll();
        // Starts at a value that is not the expected one, so the check below fails if the handler
        // leaves the result untouched.
        LRESULT result = 7;
        // The id is in the low word, hence the loop's end at 0x10000. The 1 in the high word is
        // how Windows marks a command that comes from an accelerator.
        EXPECT_TRUE(window.ProcessWindowMessage(nullptr, WM_COMMAND, MAKEWPARAM(id, 1), 0, result))
            << id;
        EXPECT_EQ(0, result) << id;
        if (!inRange) {
            // An id outside the range is reported as handled but must not lead to any call.
            EXPECT_TRUE(trace.IsEmpty()) << id;
        }
        ResetState();
    }
}

// The stride depends on the keys down at the moment the command is handled: 1 page, 10 with Ctrl,
// 100 with Ctrl and either Shift. Shift alone changes nothing.
TEST_F(Dispatch, PageStridesFollowTheKeysHeldWhenHandled)
{
    struct Case
    {
        std::initializer_list<int> keys;
        const wchar_t* next;
        const wchar_t* prev;
    };
    const Case cases[] = {
        {{}, L"MovePage(1,1,0)", L"MovePage(-1,1,0)"},
        {{VK_CONTROL}, L"MovePage(10,1,0)", L"MovePage(-10,1,0)"},
        {{VK_CONTROL, VK_RSHIFT}, L"MovePage(100,1,0)", L"MovePage(-100,1,0)"},
        {{VK_CONTROL, VK_LSHIFT}, L"MovePage(100,1,0)", L"MovePage(-100,1,0)"},
        {{VK_LSHIFT}, L"MovePage(1,1,0)", L"MovePage(-1,1,0)"},
    };
    for (const Case& c : cases) {
        // Held before Run because the handler asks for the key state itself; the command id
        // carries no modifier. With Ctrl, CMD_NEXT moves as far as CMD_NEXT10 but without its
        // ShowPagePosition() call.
        Hold(c.keys);
        EXPECT_EQ(c.next, Run(CMD_NEXT));
        EXPECT_EQ(c.prev, Run(CMD_PREV));
        // The one-page commands ignore the keys.
        EXPECT_EQ(L"MovePage(1,0,0)", Run(CMD_NEXT1));
    }
}

TEST_F(Dispatch, SettingsTogglesAndValues)
{
    // Below every value a command in this table sets (0 to 3), so it cannot be mistaken for one.
    constexpr int kToggle = -1; // the value flips each time
    struct Case
    {
        UINT id;
        // Points into the global settings or app state. ResetState changes those objects in place,
        // so the pointers stay valid through the loop.
        int* value;
        int set; // the value the command sets, or kToggle
    };
    const Case cases[] = {
        {CMD_FILTER_SHARPEN, &g_settings.nFilterMode, 2},
        {CMD_FILTER_BILINEAR, &g_settings.nFilterMode, 1},
        {CMD_FILTER_NONE, &g_settings.nFilterMode, 0},
        {CMD_INTERPOLATEMODE_LANCZOS, &g_settings.nInterpolateMode, 2},
        {CMD_INTERPOLATEMODE_BICUBIC, &g_settings.nInterpolateMode, 1},
        {CMD_INTERPOLATEMODE_BILINEAR, &g_settings.nInterpolateMode, 0},
        {CMD_PAGETURNFX_SLIDE, &g_settings.nPageTurnEffect, 3},
        {CMD_PAGETURNFX_PN2, &g_settings.nPageTurnEffect, 1},
        {CMD_SLIDESHOW_LOOP, &g_settings.bSlideshowLoop, kToggle},
        {CMD_SLIDESHOW_RANDOM, &g_settings.bSlideshowRandom, kToggle},
        {CMD_TOGGLE_BORDER, &g_settings.bShowBorder, kToggle},
        {CMD_TOGGLE_OVERLAY_FILEINFO, &g_settings.bShowOverlayFileInfo, kToggle},
        {CMD_EXIFSHOW_TOGGLE, &g_settings.bShowExif, kToggle},
        {CMD_ALWAYSONTOP, &g_settings.bAlwaysOnTop, kToggle},
        {CMD_FILTER_STRETCHWHENSMALL, &g_settings.bStretchWhenSmall, kToggle},
        {CMD_ROTATION_R90, &g_appState.nRotation, 2},
        {CMD_ROTATION_180, &g_appState.nRotation, 3},
        {CMD_IMAGE_PROCESSING_NEGATIVE, &g_appState.bNegative, kToggle},
        {CMD_IMAGE_PROCESSING_GAMMA, &g_appState.bGamma, kToggle},
        {CMD_IMAGE_PROCESSING_FLIP, &g_appState.bFlip, kToggle},
        {CMD_IMAGE_PROCESSING_MIRROR, &g_appState.bMirror, kToggle},
    };
    for (const Case& c : cases) {
        // Both starts are needed to tell a toggle from a command that sets a value.
        // CMD_ROTATION_R90 must give 2 from 0 and from 1, and 2 again when repeated;
        // CMD_SLIDESHOW_LOOP must go 0, 1, 0 and 1, 0, 1.
        for (int start : {0, 1}) {
            ResetState();
            *c.value = start;
            Run(c.id);
            // For a toggle 1 - start is the other state: from 1 the first run gives 0, and the
            // second run below brings 1 back.
            EXPECT_EQ(c.set == kToggle ? 1 - start : c.set, *c.value) << c.id << " from " << start;
            Run(c.id);
            EXPECT_EQ(c.set == kToggle ? start : c.set, *c.value) << c.id << " from " << start;
        }
    }
    // Esc closes only when asked to.
    g_settings.bESC2Exit = 0;
    EXPECT_EQ(L"", Run(CMD_ESC));
    g_settings.bESC2Exit = 1;
    EXPECT_EQ(L"PostClose()", Run(CMD_ESC));
}

TEST(ScrollAmount, IsTheDivisionNearestToSeventyPercentPlusOne)
{
    struct Case
    {
        int visible, image, amount;
    };
    // The hidden part, image minus visible, is divided by a whole number so that the step comes
    // nearest to 70% of the visible part; the quotient is cut to an integer and 1 is added. For
    // 600 and 2000 that is 1400 hidden and a target of 420: 1400 / 3 = 466 is 46 away, 1400 / 4 =
    // 350 is 70 away. The added 1 makes up for the cut: three steps of 466 reach 1398, three of
    // 467 pass 1400.
    const Case cases[] = {
        {600, 2000, 467},  // 1400 / 3 = 466 is nearest to 420
        {1000, 1100, 101}, // only the whole range of 100
        {500, 850, 351},   // 350 / 1 meets the target 350
        {700, 3500, 467},  // 2800 / 6 = 466 against 490 beats 2800 / 5 = 560
        {100, 10000, 101}, // 9900 / 141 would meet 70; the nearest reachable is 9900 / 99
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.amount, ComputeScrollAmount(c.visible, c.image)) << c.visible << " " << c.image;
    }
}

// Mode 4 shows two pages from right to left, so the left button then leads forward (32785,
// CMD_NEXT). nStretchModeN applies to ordinary sources and nStretchModeA to archives;
// bArchiveSource chooses between them.
TEST_F(Dispatch, SideButtonsFollowTheShowModeOfTheSourceKind)
{
    for (int mode = 0; mode <= 4; mode++) {
        g_settings.nStretchModeN = mode;
        // Runs against the mode under test: at mode 0 the archive mode is 4, at mode 4 it is 0, so
        // reading the wrong one would swap the buttons and fail.
        g_settings.nStretchModeA = 4 - mode; // the other kind's mode must not matter
        const bool r2l = mode == 4;
        EXPECT_EQ(r2l ? L"PostCommand(32785)" : L"PostCommand(32783)", Run(CMD_SIDEBTN_LEFT)) << mode;
        EXPECT_EQ(r2l ? L"PostCommand(32783)" : L"PostCommand(32785)", Run(CMD_SIDEBTN_RIGHT)) << mode;
    }
    g_appState.bArchiveSource = 1;
    g_settings.nStretchModeA = 4;
    EXPECT_EQ(L"PostCommand(32785)", Run(CMD_SIDEBTN_LEFT));
}

// Both lock buttons share one counter, kept in the settings. It goes up with each cursor move and
// stops at 5; after that the lock still toggles but the cursor stays where it is.
TEST_F(Dispatch, LockButtonsMoveTheCursorOnlyTheFirstFiveTimes)
{
    // Starting at 3 leaves two moves. The title bar button takes the count to 4, the control bar
    // button to 5, and the next two presses find the limit reached. The moves go opposite ways,
    // 100 and -100.
    g_settings.movecursorCount = 3;
    EXPECT_EQ(L"MoveCursorSmoothly(100);ToggleTitleBarLock()", Run(CMD_LOCKTITLEBAR_SKINBTN));
    EXPECT_EQ(L"MoveCursorSmoothly(-100);ToggleControlBarLock()", Run(CMD_LOCKCONTROLBAR_SKINBTN));
    EXPECT_EQ(5, g_settings.movecursorCount);
    EXPECT_EQ(L"ToggleTitleBarLock()", Run(CMD_LOCKTITLEBAR_SKINBTN));
    EXPECT_EQ(L"ToggleControlBarLock()", Run(CMD_LOCKCONTROLBAR_SKINBTN));
    EXPECT_EQ(5, g_settings.movecursorCount);
}

// The command names and the setting names run crosswise: CMD_WHEELDOWN, which turns a page back,
// runs the custom command of wheelup, and CMD_WHEELUP runs that of wheeldn. Keep the pairing as it
// is when touching either side.
TEST_F(Dispatch, WheelCommandsRunTheirCustomCommandFirst)
{
    g_settings.mouseCustom.wheelup.bEnable = 1;
    g_settings.mouseCustom.wheelup.sCmd = L"CMD_FULLSCREEN";
    EXPECT_EQ(L"PostCommand(32833)", Run(CMD_WHEELDOWN));
    // Enabling one direction leaves the other with its built-in page turn.
    EXPECT_EQ(L"MovePage(1,1,0)", Run(CMD_WHEELUP));
    g_settings.mouseCustom.wheeldn.bEnable = 1;
    g_settings.mouseCustom.wheeldn.sCmd = L"no such command";
    // An enabled custom command replaces the page turn even when its name is unknown: the lookup
    // gives 0, and that 0 is posted.
    EXPECT_EQ(L"PostCommand(0)", Run(CMD_WHEELUP));
    EXPECT_EQ(L"MovePage(1,1,0)", Run(CMD_SPACE)) << "Space has no custom command";
}

TEST_F(Dispatch, ZoomShortcutsSwitchZoomOnAtOneHundredFirst)
{
    // With zoom off, both shortcuts ask for a step of 0, where CMD_ZOOM_IN and CMD_ZOOM_OUT send
    // 10 and -10.
    EXPECT_EQ(L"ZoomBy(0)", Run(CMD_ZOOM_IN_ALT));
    EXPECT_EQ(L"ZoomBy(0)", Run(CMD_ZOOM_OUT_ALT));
    g_settings.nStretchModeN = 1;
    EXPECT_EQ(L"ToggleZoomPanel()", Run(CMD_ZOOMPANEL_TOGGLE)) << "fit to window";
    // The panel toggle depends on the show mode: in mode 0 without zoom it takes the same
    // ZoomBy(0) path as the shortcuts, in mode 1 it toggles the panel.
    g_settings.nStretchModeN = 0;
    EXPECT_EQ(L"ZoomBy(0)", Run(CMD_ZOOMPANEL_TOGGLE)) << "actual size without zoom";
}

TEST(Toggles, SuccessorTables)
{
    struct Case
    {
        int value;
        // The command each function returns for the value, read as a filter mode in the first
        // column and as a show mode in the other three. 0 means there is no successor.
        UINT filter, twoPage, direction, cycle;
    };
    // Filter modes end at 2, so 3 and above give 0 there. Show modes 3 and 4 are the two-page
    // modes, left to right and right to left, and each leads to the other in the twoPage and
    // direction columns. The value 7 is no mode at all: the two-page toggle still falls back to
    // left to right, while the other functions give 0.
    const Case cases[] = {
        {0, CMD_FILTER_BILINEAR, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_STRETCH},
        {1, CMD_FILTER_SHARPEN, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_L2R},
        {2, CMD_FILTER_NONE, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_STRETCH},
        {3, 0, CMD_SHOWMODE_TWO_R2L, CMD_SHOWMODE_TWO_R2L, CMD_SHOWMODE_TWO_R2L},
        {4, 0, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_NONE},
        {7, 0, CMD_SHOWMODE_TWO_L2R, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filter, NextFilterModeCommand(c.value)) << c.value;
        EXPECT_EQ(c.twoPage, NextTwoPageModeCommand(c.value)) << c.value;
        EXPECT_EQ(c.direction, NextTwoPageDirectionCommand(c.value)) << c.value;
        EXPECT_EQ(c.cycle, NextShowModeCycleCommand(c.value)) << c.value;
    }
    // The cycle visits actual size, fit to window and the two-page modes, never fit to width.
    int mode = 0;
    // Four steps close the circle: 0, 1, 3, 4 and back to 0. A display already at fit to width (2)
    // can leave it through the cycle, as the table shows, but the cycle does not return there.
    for (int step = 0; step < 4; step++) {
        mode = ShowModeOfCommand(NextShowModeCycleCommand(mode));
        EXPECT_NE(2, mode);
    }
    EXPECT_EQ(0, mode);
}

TEST_F(Dispatch, PostingTogglesPostTheNextCommandAndShowItsName)
{
    g_settings.nFilterMode = 2;
    // Called directly, because through OnCommand the trace would end at CycleFilterMode() itself.
    // These methods change no setting: they look up the successor, post its command and show its
    // name.
    window.CycleFilterMode();
    EXPECT_EQ(L"PostCommand(32811);ShowMessageText(" + Text(L"TEXT_FILTERMODE_NONE") + L")", Calls());
    EXPECT_EQ(2, g_settings.nFilterMode) << "the setting changes when the posted command runs";
    // No filter mode, so the successor is 0. That must not be posted as a command, and the message
    // text becomes empty.
    g_settings.nFilterMode = 9;
    trace.RemoveAll();
    window.CycleFilterMode();
    EXPECT_EQ(L"ShowMessageText()", Calls()) << "nothing posted, the panel hidden";

    g_settings.nStretchModeN = 3;
    trace.RemoveAll();
    window.ToggleTwoPageMode();
    EXPECT_EQ(L"PostCommand(32820);ShowMessageText(" + Text(L"TEXT_SHOWMODE_TWO_R2L") + L")", Calls());
    // Guards the comparison above: with the text missing from the language data, both sides could
    // hold the same empty text and still match.
    EXPECT_NE(L"", Text(L"TEXT_SHOWMODE_TWO_R2L"));
    // Fit to width, which the cycle leaves for fit to window (32819).
    g_settings.nStretchModeN = 2;
    trace.RemoveAll();
    window.CycleShowMode();
    EXPECT_EQ(L"PostCommand(32819);ShowMessageText(" + Text(L"TEXT_SHOWMODE_FIT2WINDOW") + L")", Calls());
}

TEST_F(Dispatch, SetShowModeKeepsEachSourceKindApart)
{
    // Both kinds start at the same mode, so a change written to the wrong one shows.
    g_settings.nStretchModeN = 1;
    g_settings.nStretchModeA = 1;
    g_appState.bArchiveSource = 1;
    window.SetShowMode(CMD_SHOWMODE_TWO_R2L);
    EXPECT_EQ(4, g_settings.nStretchModeA);
    EXPECT_EQ(1, g_settings.nStretchModeN);
    EXPECT_EQ(L"UpdatePanels();ShowImage(0,0,0,-1);ShowMessageText(" + Text(L"TEXT_SHOWMODE_TWO_R2L") + L")",
              Calls());
    g_appState.bArchiveSource = 0;
    trace.RemoveAll();
    // An id that is no show mode leaves the mode at 1. The panels and the image are still
    // refreshed, and the message is empty.
    window.SetShowMode(CMD_NEXT);
    EXPECT_EQ(1, g_settings.nStretchModeN);
    EXPECT_EQ(L"UpdatePanels();ShowImage(0,0,0,-1);ShowMessageText()", Calls());
}

TEST_F(Dispatch, TitleBarLockIsKeptPerWindowMode)
{
    g_settings.bLockTitlebarNormal = 0;
    g_settings.bLockTitlebarFull = 0;
    // The window object starts in normal mode, so this press belongs to bLockTitlebarNormal and
    // the full-screen lock must stay at 0.
    window.ToggleTitleBarLock(); // normal mode
    EXPECT_EQ(1, g_settings.bLockTitlebarNormal);
    EXPECT_EQ(0, g_settings.bLockTitlebarFull);
    EXPECT_EQ(L"UpdateCanvasSize();UpdatePanels();UpdateAutoHideBars(1);ShowImage(0,0,0,-1)", Calls());
    trace.RemoveAll();
    // The default is not assumed: the test compares with the value found. The control bar has one
    // lock for both modes, and its calls differ from the title bar's in the argument of
    // UpdateAutoHideBars, 0 instead of 1.
    const int before = g_settings.bLockControlbar;
    window.ToggleControlBarLock();
    EXPECT_EQ(before ? 0 : 1, g_settings.bLockControlbar);
    EXPECT_EQ(L"UpdateCanvasSize();UpdatePanels();UpdateAutoHideBars(0);ShowImage(0,0,0,-1)", Calls());
}

TEST_F(Dispatch, WheelSumTurnsOnePagePerFullNotch)
{
    // Clears the trace but not the window's wheel sum, so consecutive calls add up as they would
    // with a fine-grained wheel.
    auto wheel = [this](int delta) {
        trace.RemoveAll();
        window.OnMouseWheel(WheelDelta(delta));
        return Calls();
    };
    // Half a notch: Windows counts 120 for a full one, so nothing is sent yet.
    EXPECT_EQ(L"", wheel(60));
    EXPECT_EQ(L"SendCommand(32796)", wheel(60)) << "60 + 60 before the sum is dropped";
    EXPECT_EQ(0, window.GetWheelSum());
    EXPECT_EQ(L"", wheel(60));
    // The timer handler is called directly, so the test does not have to wait. Without the reset,
    // the next 60 would complete the notch and turn a page.
    window.OnTimer(TIMER_WHEEL_SUM); // 500 ms without a full notch drop the sum
    EXPECT_EQ(L"", wheel(60));
    window.OnTimer(TIMER_WHEEL_SUM);
    // Three notches in one message give one page turn, and the remaining 240 is dropped, not kept
    // for the next message.
    EXPECT_EQ(L"SendCommand(32796)", wheel(360)) << "one command however large the sum";
    EXPECT_EQ(0, window.GetWheelSum());
    EXPECT_EQ(L"SendCommand(32797)", wheel(-120)) << "towards the user";
    // With Ctrl held, a full notch sends another pair of commands, 32877 and 32878, instead of the
    // page commands.
    Hold({VK_CONTROL});
    EXPECT_EQ(L"SendCommand(32877)", wheel(120));
    EXPECT_EQ(L"SendCommand(32878)", wheel(-120));
    Hold({});
    auto hwheel = [this](int delta) {
        trace.RemoveAll();
        window.OnMouseHWheel(WheelDelta(delta));
        return Calls();
    };
    // Each horizontal message is judged alone. 100 is not enough in either call, though the two
    // together make 200; 120 and -101 are enough. To the right is forward (32785).
    EXPECT_EQ(L"", hwheel(100));
    EXPECT_EQ(L"", hwheel(100)) << "the horizontal wheel sums nothing";
    EXPECT_EQ(L"PostCommand(32785)", hwheel(120));
    EXPECT_EQ(L"PostCommand(32783)", hwheel(-101));
}

TEST_F(Dispatch, SideAndBrowserButtons)
{
    // Windows puts the number of the side button into the high word of wParam.
    auto xbutton = [this](WORD button) {
        trace.RemoveAll();
        window.OnXButtonUp(MAKEWPARAM(0, button));
        return Calls();
    };
    EXPECT_EQ(L"PostCommand(32783)", xbutton(XBUTTON1));
    EXPECT_EQ(L"PostCommand(32785)", xbutton(XBUTTON2));
    EXPECT_EQ(L"", xbutton(3));
    // ybtn is the setting for XBUTTON2; its CMD_END (32789) is posted in place of the forward
    // command.
    g_settings.mouseCustom.ybtn.bEnable = 1;
    g_settings.mouseCustom.ybtn.sCmd = L"CMD_END";
    EXPECT_EQ(L"PostCommand(32789)", xbutton(XBUTTON2));
    trace.RemoveAll();
    // The browser's forward key still posts 32785 although the custom command of XBUTTON2 is
    // enabled: that setting applies to the mouse button alone.
    window.OnAppCommand(MAKELPARAM(0, APPCOMMAND_BROWSER_FORWARD));
    EXPECT_EQ(L"PostCommand(32785)", Calls());
}

TEST_F(Dispatch, ACustomKeyIsTakenBeforeTheAccelerators)
{
    g_settings.customKey[3].bEnable = 1;
    // The modifier is stored in the same number as the key, so Ctrl+O and plain O are different
    // entries. The message carries 'O' alone, and Ctrl is taken from the key state.
    g_settings.customKey[3].nKey = CUSTOMKEY_CTRL | 'O';
    g_settings.customKey[3].sCmd = L"CMD_NEXT10";
    MSG msg = {};
    msg.message = WM_KEYDOWN;
    msg.wParam = 'O';
    Hold({VK_CONTROL});
    // True means the message is used up and must not reach the accelerators, otherwise Ctrl+O
    // would also run their command. The custom one, CMD_NEXT10 (32791), is posted.
    EXPECT_TRUE(window.PreTranslateMessage(&msg));
    EXPECT_EQ(L"PostCommand(32791)", Calls());
    trace.RemoveAll();
    Hold({});
    EXPECT_FALSE(window.PreTranslateMessage(&msg)) << "plain O is the accelerator's";
    // The release of the same keys does nothing, so one stroke gives one command.
    msg.message = WM_KEYUP;
    Hold({VK_CONTROL});
    EXPECT_FALSE(window.PreTranslateMessage(&msg));
    EXPECT_EQ(L"", Calls());
}

TEST(CustomCommands, NamesAreExactAndEveryRowIsACommand)
{
    // The lookup compares the whole name with its case: "cmd_next", a name with a trailing space
    // and an empty one all give 0, the same answer as for an unknown command.
    EXPECT_EQ(32987u, GetCustomCommandId(L"CMD_NOOPERATION"));
    EXPECT_EQ(32785u, GetCustomCommandId(L"CMD_NEXT"));
    EXPECT_EQ(0u, GetCustomCommandId(L"CMD_UNKNOWN"));
    EXPECT_EQ(33040u, GetCustomCommandId(L"CMD_CONTEXT_MENU"));
    EXPECT_EQ(0u, GetCustomCommandId(L"cmd_next"));
    EXPECT_EQ(0u, GetCustomCommandId(L"CMD_NEXT "));
    EXPECT_EQ(0u, GetCustomCommandId(L""));
    // Pins the table's order at one row, since inserting or removing a row above it would shift
    // it.
    EXPECT_STREQ(L"TEXT_CUSTOMCMD_COPY2PHOTOFOLDER2", g_customCommandTable[26].szCaptionKey);
    for (const CCustomCommand& row : g_customCommandTable) {
        // This entry is a valid choice with an id of its own, but kCommandRows has no row for it,
        // so the search below would fail.
        if (row.nCmdId == CMD_NOOPERATION)
            continue;
        bool found = false;
        // The id and the name must match in the same row; a name paired with another command's id
        // is not accepted.
        for (const CommandRow& command : kCommandRows)
            found = found || (command.id == row.nCmdId && wcscmp(command.name, row.szCmdName) == 0);
        EXPECT_TRUE(found) << row.nCmdId;
    }
}

TEST(PopupButtons, OpenTheirMenus)
{
    const struct
    {
        // The popup button's command id and the resource id of the menu it opens. Both slideshow
        // buttons share menu 138, and a command that is no popup button, such as CMD_NEXT, gives
        // 0.
        UINT button, menu;
    } cases[] = {
        {CMD_POPUPMENU_SYSTEM, 131},     {CMD_POPUPMENU_BOOKMARK, 134},
        {CMD_POPUPMENU_ABOUT, 136},      {CMD_POPUPMENU_SLIDESHOW, 138},
        {CMD_POPUPMENU_SLIDESHOW2, 138}, {CMD_POPUPMENU_SHOWMODE, MAINWINDOW_SHOWMODE_SUBMENU},
        {CMD_POPUPMENU_STOREFILE, 148},  {CMD_LAUNCH_GPSLOCATION, 151},
        {CMD_POPUPMENU_EDIT, 147},       {CMD_NEXT, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.menu, MenuOfPopupButton(c.button)) << c.button;
    }
}

TEST_F(Dispatch, MenuCheckMarksFollowTheSettings)
{
    struct Case
    {
        // A plain function pointer is enough because the lambdas capture nothing: they change the
        // global state. They run after ResetState, inside the loop, and not when the table is
        // built.
        void (*set)();
        UINT checked;
        // An item that must stay unchecked, mostly one from the same group of choices; 0 where
        // there is none to test.
        UINT unchecked;
    };
    const Case cases[] = {
        {[] { g_settings.nFilterMode = 2; }, CMD_FILTER_SHARPEN, CMD_FILTER_NONE},
        {[] { g_settings.nInterpolateMode = 1; }, CMD_INTERPOLATEMODE_BICUBIC, CMD_INTERPOLATEMODE_BILINEAR},
        {[] { g_settings.nSortMethod = 3; }, CMD_SORT_METHOD_EXT, CMD_SORT_METHOD_FILENAME},
        {[] { g_settings.bSortDescending = 1; }, CMD_SORT_DESCENDING, 0},
        {[] { g_settings.nStretchModeN = 4; }, CMD_SHOWMODE_TWO_R2L, CMD_SHOWMODE_NONE},
        {[] {
             g_appState.bArchiveSource = 1;
             g_settings.nStretchModeA = 2;
         },
         CMD_SHOWMODE_FITWIDTH, CMD_SHOWMODE_NONE},
        {[] { g_appState.nRotation = 3; }, CMD_ROTATION_180, CMD_ROTATION_NONE},
        {[] { g_settings.bShowExif = 1; }, CMD_EXIFSHOW_TOGGLE, 0},
        {[] { g_appState.bGamma = 1; }, CMD_IMAGE_PROCESSING_GAMMA, CMD_IMAGE_PROCESSING_NEGATIVE},
        {[] { g_appState.bMirror = 1; }, CMD_IMAGE_PROCESSING_MIRROR, CMD_IMAGE_PROCESSING_FLIP},
        {[] { g_settings.bZoomFix = 1; }, CMD_ZOOM_FIX, 0},
        {[] {
             // Both lines are needed: the item is greyed in show mode 0, and the loop below also
             // checks that it can be chosen here.
             g_settings.bStretchWhenSmall = 1;
             g_settings.nStretchModeN = 1;
         },
         CMD_FILTER_STRETCHWHENSMALL, 0},
    };
    for (const Case& c : cases) {
        ResetState();
        c.set();
        // A fresh copy for each case, so marks set for one cannot pass for the next. The menu
        // comes from the test program itself, which therefore has to contain the menu resources.
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ID_POPUPMENU));
        ASSERT_NE(nullptr, menu);
        // The loaded menu is a bar; the popup with the items is its first entry.
        HMENU popup = GetSubMenu(menu, 0);
        window.UpdateMenuChecks(popup);
        EXPECT_TRUE(GetMenuState(popup, c.checked, MF_BYCOMMAND) & MF_CHECKED) << c.checked;
        if (c.unchecked) {
            EXPECT_FALSE(GetMenuState(popup, c.unchecked, MF_BYCOMMAND) & MF_CHECKED) << c.unchecked;
        }
        if (c.checked == CMD_FILTER_STRETCHWHENSMALL) {
            EXPECT_FALSE(GetMenuState(popup, c.checked, MF_BYCOMMAND) & MF_GRAYED);
        }
        // Without a shown page the Explorer item goes.
        EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(popup, CMD_OPEN_FILEPOSITION, MF_BYCOMMAND));
        // Belongs to no window, so nothing else frees it. The popup goes with it.
        DestroyMenu(menu);
    }
    // Actual size disables the enlarge item.
    ResetState();
    g_settings.nStretchModeN = 0;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ID_POPUPMENU));
    window.UpdateMenuChecks(GetSubMenu(menu, 0));
    EXPECT_TRUE(GetMenuState(GetSubMenu(menu, 0), CMD_FILTER_STRETCHWHENSMALL, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
}

TEST_F(Dispatch, SlideshowMenuChecksTheIntervalAndFlags)
{
    g_settings.bSlideshowLoop = 1;
    g_settings.bSlideshowRandom = 0;
    // Effect 2 is the alpha effect, so its item is checked and the "none" item is not.
    g_settings.nPageTurnEffect = 2;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ID_POPUPMENU_SLIDESHOW));
    ASSERT_NE(nullptr, menu);
    HMENU popup = GetSubMenu(menu, 0);
    window.UpdateSlideshowMenuChecks(popup);
    // With no slideshow running, the stop command (interval 0) carries the mark among the
    // intervals.
    EXPECT_TRUE(GetMenuState(popup, CMD_SLIDESHOW_00, MF_BYCOMMAND) & MF_CHECKED) << "no slideshow";
    EXPECT_FALSE(GetMenuState(popup, CMD_SLIDESHOW_01, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(popup, CMD_SLIDESHOW_LOOP, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(popup, CMD_SLIDESHOW_RANDOM, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(popup, CMD_PAGETURNFX_ALPHA, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(popup, CMD_PAGETURNFX_NONE, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);
}

TEST_F(Dispatch, BookmarkItemsAreAppendedAndOpenTheirBookmark)
{
    g_settings.bookmarkList.RemoveAll();
    // Bookmark items take their position in the list, counted from 1, as their id: one.zip is 1
    // and two is 2. That leaves 0 free for "no item chosen".
    g_settings.bookmarkList.Add(L"C:\\a\\one.zip");
    g_settings.bookmarkList.Add(L"C:\\b\\two");
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ID_POPUPMENU_BOOKMARK));
    ASSERT_NE(nullptr, menu);
    HMENU popup = GetSubMenu(menu, 0);
    window.AppendBookmarkItems(popup);
    // Four items come from the resource and two from the list, so the first bookmark stands at
    // position 4.
    ASSERT_EQ(6, GetMenuItemCount(popup));
    EXPECT_EQ(1u, GetMenuItemID(popup, 4));
    // The first bookmark starts a new column next to the fixed items; the second continues in it.
    EXPECT_TRUE(GetMenuState(popup, 1, MF_BYCOMMAND) & MF_MENUBREAK);
    EXPECT_FALSE(GetMenuState(popup, 2, MF_BYCOMMAND) & MF_MENUBREAK);
    DestroyMenu(menu);
    // Ids that are no bookmark, 0 and an ordinary command, are refused with 0 so that the caller
    // can treat them otherwise. They must leave no call either, as the trace below holds the one
    // bookmark opened.
    EXPECT_EQ(0, window.OnBookmarkMenuItem(0));
    EXPECT_EQ(0, window.OnBookmarkMenuItem(CMD_BOOKMARK_EDIT));
    // Id 2 stands for index 1 of the list, the second path.
    EXPECT_EQ(1, window.OnBookmarkMenuItem(2));
    EXPECT_EQ(L"OpenBookmark(C:\\b\\two)", Calls());
    // The list belongs to the global settings, so it is emptied for the tests that follow.
    g_settings.bookmarkList.RemoveAll();
}

TEST_F(Dispatch, APressOnTheBodyOfANormalWindowDragsItFromTheCursorsScreenPoint)
{
    // A page that fits, no custom left button: the press becomes a caption press at the
    // cursor's screen position (the press's client point would be read as a screen one).
    POINT cursor = {};
    // Read just before the press, since the handler asks for the position too; the client point
    // 3,4 must not appear in the call.
    GetCursorPos(&cursor);
    window.OnLButtonDown(3, 4);
    EXPECT_EQ(L"PostNcLButtonDown(" + std::to_wstring(cursor.x) + L"," + std::to_wstring(cursor.y) + L")",
              Calls());
    trace.RemoveAll();
    g_settings.mouseCustom.lbtn.bEnable = 1;
    g_settings.mouseCustom.lbtn.sCmd = L"CMD_NEXT";
    // An enabled custom command also turns off the window drag, which would otherwise swallow the
    // release that triggers it.
    window.OnLButtonDown(3, 4);
    EXPECT_EQ(L"", Calls()) << "the custom command comes with the release";
    window.OnLButtonUp(3, 4);
    EXPECT_EQ(L"PostCommand(32785)", Calls());
}

TEST_F(Dispatch, DraggingTheImageScrollsTwoAndAHalfTimesTheMove)
{
    Run(CMD_MAXIMIZE); // maximised: a press on the image starts a drag scroll
    POINT start = {200, 200};
    SetCursorPos(start.x, start.y);
    // Read back because Windows keeps the cursor on the screen and may have put it elsewhere; the
    // later positions are counted from where it really is.
    ASSERT_TRUE(GetCursorPos(&start));
    // Drops the ShowWindow call of the maximise command, so that the next check sees the press
    // alone.
    trace.RemoveAll();
    window.OnLButtonDown(10, 10);
    EXPECT_EQ(L"", Calls()) << "no window drag";
    const POINT before = window.GetScroll();
    // 10 to the right and 3 up: 10 * 2.5 = 25 and -3 * 2.5 = -7.5. The cursor really has to move,
    // before the mouse message is handed in, because the distance is taken from its screen
    // position.
    SetCursorPos(start.x + 10, start.y - 3);
    window.OnMouseMove(20, 7);
    EXPECT_EQ(before.x + 25, window.GetScroll().x);
    EXPECT_EQ(before.y - 7, window.GetScroll().y) << "-7.5 truncated toward zero";
    EXPECT_EQ(L"Draw(0,0,0,0)", Calls());
    window.OnLButtonUp(20, 7);
    trace.RemoveAll();
    // With the drag still on, this would scroll to 75 from the start; the value must stay at 25.
    SetCursorPos(start.x + 30, start.y);
    window.OnMouseMove(40, 10);
    EXPECT_EQ(before.x + 25, window.GetScroll().x) << "the drag ended with the release";
}
