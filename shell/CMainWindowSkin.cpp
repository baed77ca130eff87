// The main window's side of its skin: the names registered before a load, the load with
// its DPI and error boxes, the binding of the named controls, the bar heights, the
// activation colours, the toggle-button states, the frame by window mode, the canvas size
// and the page slider's tooltip (see CMainWindow.h).
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppPaths.h"
#include "foundation/XLanguage.h"
#include "shell/AppStartup.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppVersion.h"
#include "shell/IViewerEngine.h"
#include "shell/PagePlacement.h"
#include "shell/XCustomZoom.h"
#include "skin/XAlignDlg.h"
#include "skin/XSkinButton.h"
#include "skin/XSkinError.h"
#include "skin/XSkinSlider.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinText.h"
#include "skin/XSkinValues.h"

namespace {

// Turns a loaded skin into control pointers for the main window and keeps those controls in step
// with the settings, the window mode and the activation state. A static table of names and numbers
// feeds the registration; LoadSkin then loads the skin and looks the controls up by number, and
// the update methods push settings and g_appState colours into whatever was found. The pointers
// refer to controls of the skin currently held by skinRoot, so they are cleared around a reset and
// looked up again after the next load. LoadSkin insists on the canvas; the helpers skip other
// controls that a skin leaves out. The accent colours must be in g_appState before OnActivateApp
// applies them.
struct SkinName
{
    // Points to a string literal, so the pointer stays valid for the whole run, also when it is
    // copied into another table.
    const wchar_t* name;
    UINT number;
};

// Builds both halves of an entry from one identifier: #n keeps the spelling, made a wide literal
// by L, while the second n yields the number. Name and number therefore cannot drift apart.
#define PN_SKIN_NAME(n) {L## #n, n}

// In the order they are registered; BROWSERCONTROL_METAINFO's hosted window (none) is
// registered after STATIC_SLIDER_TOOLTIP.
const SkinName kSkinNames[] = {
    PN_SKIN_NAME(CMD_TEST), PN_SKIN_NAME(CMD_OPEN), PN_SKIN_NAME(CMD_PREV),
    PN_SKIN_NAME(CMD_NEXT), PN_SKIN_NAME(CMD_PREV10), PN_SKIN_NAME(CMD_NEXT10),
    PN_SKIN_NAME(CMD_ZOOM_OUT), PN_SKIN_NAME(CMD_ZOOM_IN), PN_SKIN_NAME(CMD_LOCKTITLEBAR),
    PN_SKIN_NAME(CMD_LOCKCONTROLBAR), PN_SKIN_NAME(CMD_LOCKTITLEBAR_SKINBTN),
    PN_SKIN_NAME(CMD_LOCKCONTROLBAR_SKINBTN), PN_SKIN_NAME(CMD_HOME), PN_SKIN_NAME(CMD_END),
    PN_SKIN_NAME(CMD_HOMEPAGE), PN_SKIN_NAME(CMD_ZOOM_OFF), PN_SKIN_NAME(CMD_SHOWHIDE_ANIMINFO),
    PN_SKIN_NAME(CMD_ANIM_PREV), PN_SKIN_NAME(CMD_ANIM_NEXT), PN_SKIN_NAME(CMD_STOREFILE),
    PN_SKIN_NAME(CMD_STOREFILE_SETTING), PN_SKIN_NAME(CMD_STOREFILE_OPEN),
    PN_SKIN_NAME(CMD_POPUPMENU_STOREFILE), PN_SKIN_NAME(CMD_ROTATE_TO_LEFT),
    PN_SKIN_NAME(CMD_ROTATE_TO_RIGHT), PN_SKIN_NAME(CMD_POPUPMENU_EDIT),
    PN_SKIN_NAME(STATIC_CANVAS), PN_SKIN_NAME(STATIC_CONTROLPANEL),
    PN_SKIN_NAME(STATIC_SYSTEMPANEL), PN_SKIN_NAME(STATIC_TITLE),
    PN_SKIN_NAME(STATIC_OVERLAY_FILEINFO), PN_SKIN_NAME(STATIC_CAPTIONBAR),
    PN_SKIN_NAME(STATIC_CAPTIONBAR_TOP), PN_SKIN_NAME(STATIC_TOOLBAR),
    PN_SKIN_NAME(STATIC_MESSAGEPANEL1), PN_SKIN_NAME(STATIC_MESSAGEPANEL2),
    PN_SKIN_NAME(STATIC_EXIFINFO1), PN_SKIN_NAME(STATIC_EXIFINFO2),
    PN_SKIN_NAME(STATIC_METAINFO), PN_SKIN_NAME(STATIC_METAINFOPANEL),
    PN_SKIN_NAME(BROWSERCONTROL_METAINFO), PN_SKIN_NAME(STATIC_ZOOM),
    PN_SKIN_NAME(STATIC_ZOOMPANEL), PN_SKIN_NAME(STATIC_ANIMINFO),
    PN_SKIN_NAME(STATIC_ANIMINFOPANEL), PN_SKIN_NAME(STATIC_ASKNEXTACTION_PANEL1),
    PN_SKIN_NAME(STATIC_ASKNEXTACTION_PANEL2), PN_SKIN_NAME(STATIC_ASKNEXTACTION1),
    PN_SKIN_NAME(STATIC_ASKNEXTACTION2), PN_SKIN_NAME(STATIC_SHOWMODE),
    PN_SKIN_NAME(SLIDER_MAIN), PN_SKIN_NAME(STATIC_SLIDER_TOOLTIP), PN_SKIN_NAME(CMD_MENU),
    PN_SKIN_NAME(CMD_CLOSE), PN_SKIN_NAME(CMD_EXIT), PN_SKIN_NAME(CMD_MAXIMIZE),
    PN_SKIN_NAME(CMD_MINIMIZE), PN_SKIN_NAME(CMD_FULLSCREEN), PN_SKIN_NAME(CMD_UPDATE),
    PN_SKIN_NAME(CMD_PAGESELECT), PN_SKIN_NAME(CMD_POPUPMENU_SYSTEM),
    PN_SKIN_NAME(CMD_POPUPMENU_BOOKMARK), PN_SKIN_NAME(CMD_POPUPMENU_ABOUT),
    PN_SKIN_NAME(CMD_POPUPMENU_SLIDESHOW), PN_SKIN_NAME(CMD_POPUPMENU_SLIDESHOW2),
    PN_SKIN_NAME(CMD_POPUPMENU_SHOWMODE), PN_SKIN_NAME(ID_POPUPMENU),
    PN_SKIN_NAME(ID_POPUPMENU_BOOKMARK), PN_SKIN_NAME(ID_POPUPMENU_SLIDESHOW),
    PN_SKIN_NAME(ID_POPUPMENU_ABOUT), PN_SKIN_NAME(CMD_NEXT1),
    PN_SKIN_NAME(CMD_TOGGLE_TWOPAGEMODE), PN_SKIN_NAME(CMD_TOGGLE_ONEPAGEMODE),
    PN_SKIN_NAME(CMD_TOGGLE_L2R), PN_SKIN_NAME(CMD_SHOWMODE_STRETCH),
    PN_SKIN_NAME(CMD_FILTER_STRETCHWHENSMALL), PN_SKIN_NAME(CMD_SHOWMODE_FITWIDTH),
    PN_SKIN_NAME(CMD_SHOWMODE_NONE), PN_SKIN_NAME(CMD_NEXTPATH), PN_SKIN_NAME(CMD_PREVPATH),
    PN_SKIN_NAME(CMD_ROTATION_NONE), PN_SKIN_NAME(CMD_ROTATION_L90),
    PN_SKIN_NAME(CMD_ROTATION_R90), PN_SKIN_NAME(CMD_ROTATION_180),
    PN_SKIN_NAME(CMD_EXIFSHOW_TOGGLE), PN_SKIN_NAME(CMD_COPY_EXIFINFO),
    PN_SKIN_NAME(CMD_LAUNCH_GPSLOCATION), PN_SKIN_NAME(CMD_PLAY_SOUNDNSHOT),
    PN_SKIN_NAME(STATIC_FRAME_L), PN_SKIN_NAME(STATIC_FRAME_T), PN_SKIN_NAME(STATIC_FRAME_R),
    PN_SKIN_NAME(STATIC_FRAME_B), PN_SKIN_NAME(STATIC_THINFRAME_L),
    PN_SKIN_NAME(STATIC_THINFRAME_T), PN_SKIN_NAME(STATIC_THINFRAME_R),
    PN_SKIN_NAME(STATIC_THINFRAME_B), PN_SKIN_NAME(CMD_SIDEBTN_LEFT),
    PN_SKIN_NAME(CMD_SIDEBTN_RIGHT), PN_SKIN_NAME(BTN_PREVPATH1), PN_SKIN_NAME(BTN_PREVPATH2),
    PN_SKIN_NAME(BTN_NEXTPATH1), PN_SKIN_NAME(BTN_NEXTPATH2), PN_SKIN_NAME(ID_FLASH_AD),
};

#undef PN_SKIN_NAME

// Finds a control by number and checks its class at run time. The result is null both when the
// lookup gives null and when the skin used the name for a control of another class, so callers
// have one case to handle.
template <typename T> T* Bind(XSkinRoot& root, UINT id)
{
    return dynamic_cast<T*>(root.GetControl(id));
}

// The outer height of a bound control, 0 without one.
int OuterHeight(const XSkinControl* control)
{
    return control ? static_cast<int>(control->GetOuterSize().cy) : 0;
}

// Takes null so that callers need not test for controls the skin does not have. The bool is turned
// into the 1 or 0 that SetVisible is given.
void SetShown(XSkinControl* control, bool shown)
{
    if (control)
        control->SetVisible(shown ? 1 : 0);
}

// Like SetShown, it ignores null. The meaning of the state number is up to the caller: lock
// buttons get a setting, the toolbar gets 0 for active and 1 for inactive.
void SetButtonState(XSkinControl* control, int state)
{
    if (control)
        control->SetState(state);
}

} // namespace

// Splits the table into two parallel arrays, where names[i] belongs to numbers[i], and returns
// their common length. Either output pointer may be null when the caller does not want that array.
size_t GetMainWindowSkinNames(const wchar_t* const** names, const UINT** numbers)
{
    // Static storage keeps the arrays alive after the return, so the caller gets pointers it must
    // not free. Each call writes the same values again.
    static const wchar_t* s_names[sizeof(kSkinNames) / sizeof(kSkinNames[0])];
    static UINT s_numbers[sizeof(kSkinNames) / sizeof(kSkinNames[0])];
    const size_t count = sizeof(kSkinNames) / sizeof(kSkinNames[0]);
    for (size_t i = 0; i < count; i++) {
        s_names[i] = kSkinNames[i].name;
        s_numbers[i] = kSkinNames[i].number;
    }
    if (names)
        *names = s_names;
    if (numbers)
        *numbers = s_numbers;
    return count;
}

// Derives the frame and text colours without touching global state. A border of -1 means that no
// own colour is set, and activeCaption is used instead; with any other border activeCaption is
// ignored.
MainWindowAccentColors ComputeAccentColors(COLORREF border, COLORREF activeCaption)
{
    MainWindowAccentColors colors;
    colors.inactiveFrame = 0xEBEBEB;
    colors.inactiveText = 0x282828;
    colors.activeFrame = border == static_cast<COLORREF>(-1) ? activeCaption : border;
    // Dark means that all three channels are at most 0x80; one brighter channel is enough to get
    // dark text. For example 0x404040 gives light text 0xF0F0F0, while 0xD77800 has blue 0xD7 and
    // gives 0x282828.
    const bool dark = GetRValue(colors.activeFrame) <= 0x80 &&
                      GetGValue(colors.activeFrame) <= 0x80 &&
                      GetBValue(colors.activeFrame) <= 0x80;
    colors.activeText = dark ? 0xF0F0F0 : 0x282828;
    return colors;
}

// Stores the four colours in g_appState but repaints nothing. The controls take them over at the
// next OnActivateApp, which is why OnSysColorChange calls both in this order.
void UpdateAccentColors()
{
    const COLORREF border = g_settings.clrBorder;
    // The system's caption colour is queried just when the border setting is -1; the 0 passed
    // otherwise is not used by ComputeAccentColors.
    const MainWindowAccentColors colors = ComputeAccentColors(
        border, border == static_cast<COLORREF>(-1) ? GetActiveCaptionColor() : 0);
    g_appState.clrActiveFrame = colors.activeFrame;
    g_appState.clrInactiveFrame = colors.inactiveFrame;
    g_appState.clrActiveText = colors.activeText;
    g_appState.clrInactiveText = colors.inactiveText;
}

// Centres the tooltip on the cursor, with its bottom edge 10 pixels above the slider. The slider
// rectangle and cursorX must share one coordinate system.
POINT ComputeSliderTooltipPos(const RECT& slider, int cursorX, SIZE tooltip)
{
    // The cursor is held within the slider's ends, so the tooltip's centre cannot leave them. With
    // a slider from 100 to 500, top 700, a cursor at 520 and a tooltip of 60 x 20, x becomes 500
    // and the position is (470, 670).
    const int x = cursorX < slider.left ? slider.left : (cursorX > slider.right ? slider.right : cursorX);
    return POINT{x - tooltip.cx / 2, slider.top - tooltip.cy - 10};
}

// ---- names and loading -------------------------------------------------------------------

void CMainWindow::RegisterSkinNames()
{
    // The numbers given here are the ones Bind later passes to GetControl, so a control missing
    // from the table cannot be bound by its number constant.
    for (const SkinName& entry : kSkinNames) {
        skinRoot.AddId(entry.name, entry.number);
        if (entry.number == STATIC_SLIDER_TOOLTIP)
            skinRoot.AddWindowHandle(L"BROWSERCONTROL_METAINFO", nullptr);
    }
    // Has to be registered before the skin is loaded: the zoom control is bound as an XCustomZoom,
    // and a control of another class would leave zoomControl null.
    skinRoot.RegisterControlClass(L"CustomZoomControl", XCustomZoom::Create, nullptr);
    // The language object is handed over by address, whereas the reading direction is copied as it
    // stands at this moment.
    skinRoot.m_language = &g_language;
    skinRoot.m_rightToLeft = g_language.m_bRightToLeft;
}

// Forgets the controls without deleting them, since they are the skin's and not the window's.
// Every pointer bound in LoadSkin needs its line here, or it would keep pointing into the previous
// skin after a reload.
void CMainWindow::ResetSkinControls()
{
    canvas = controlPanel = controlBarContainer = systemPanel = titleBarContainer = nullptr;
    titleStatic = overlayFileInfo = captionBar = toolbar = nullptr;
    messagePanel1 = messagePanel2 = nullptr;
    maximizeButton = exitButton = lockTitlebarButton = lockControlbarButton = nullptr;
    stretchSmallButton = showModeNoneButton = showModeStretchButton = nullptr;
    showModeFitWidthButton = twoPageButton = onePageButton = nullptr;
    animInfo = animInfoPanel = nullptr;
    askNextAction1 = askNextAction2 = askNextActionPanel1 = askNextActionPanel2 = nullptr;
    zoomControl = nullptr;
    zoomPanel = exifInfo = nullptr;
    gpsButton = exifShowButton = soundButton = nullptr;
    showModeStatic = nullptr;
    pageSlider = nullptr;
    sliderTooltip = nullptr;
    for (int i = 0; i < 4; i++)
        frame[i] = thinFrame[i] = nullptr;
    sideButtonLeft = sideButtonRight = nullptr;
    // The heights were measured on the old controls. At zero they claim no room if the next load
    // fails.
    controlBarHeight = titleBarHeight = frameTopHeight = 0;
}

// Returns 1 when the skin is loaded and bound, and 0 after a message box when the load fails or
// the canvas is missing. In both failure cases the control pointers are still null, because the
// binding starts with the canvas.
int CMainWindow::LoadSkin()
{
    XWindowDpi dpi;
    GetWindowDpi(m_hWnd, dpi);
    g_language.CreateDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"DLG_FONT_SIZE");
    int value = dpi.dpi;
    // A window DPI of 0 counts as unknown; the horizontal DPI of the screen is taken instead.
    if (value == 0) {
        HDC screen = GetDC(nullptr);
        value = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    // Stored ahead of the load, so that code reading it while the skin is built finds this
    // window's value.
    g_nSkinDpi = value;

    // The order matters: the old skin is dropped, the pointers into it are cleared, and the names
    // are registered on the emptied root before the load needs them.
    skinRoot.Reset();
    ResetSkinControls();
    RegisterSkinNames();

    RECT client = {};
    GetClientRect(&client);
    // A non-empty sSkinSource takes precedence over the configured skin path.
    const CStringW source = sSkinSource.IsEmpty() ? GetSkinPath() : sSkinSource;
    if (!skinRoot.LoadSkin(GetAppInstance(), m_hWnd, source, L"skin.xml",
                           client.right - client.left, client.bottom - client.top, 0)) {
        const XSkinError& error = skinRoot.GetError();
        CStringW text;
        // The strings go through GetString because Format takes variable arguments and its %s
        // expects plain character pointers. The temporary error text lives until the call is over.
        text.Format(L"skin open error - %s(Code:0x%x), str1:%s str2:%s line:%d col:%d",
                    XSkinGetErrorText(error).GetString(), error.code, error.str1.GetString(),
                    error.str2.GetString(), error.line, error.column);
        MessageBoxW(m_hWnd, text, L"", MB_OK);
        return 0;
    }
    skinRoot.m_resizableBorder = 1;

    // The one control whose absence makes the load fail, as the page has nowhere to be drawn
    // without it.
    canvas = Bind<XSkinStatic>(skinRoot, STATIC_CANVAS);
    if (!canvas) {
        MessageBoxW(m_hWnd, L"skin open error - there is no STATIC_CANVAS !!", L"", MB_OK);
        return 0;
    }
    // The page is drawn into the canvas's own buffer (the page display); the canvas
    // never fills itself.
    canvas->KeepOwnContent();

    controlPanel = Bind<XSkinStatic>(skinRoot, STATIC_CONTROLPANEL);
    // Visible from the start only when the bar is locked in place and not switched off altogether;
    // the second setting wins over the first.
    SetShown(controlPanel, g_settings.bLockControlbar && !g_settings.bDoNotShowControlBar);
    if (controlPanel) {
        // The container is whatever encloses the panel in the skin; it is null when the parent is
        // not an XSkinStatic.
        controlBarContainer = dynamic_cast<XSkinStatic*>(controlPanel->GetParent());
        const XAlignInfo* align = controlPanel->GetAlignInfo();
        // A height is recorded just for a panel aligned to the bottom. One with an outer height of
        // 48 gives 48 there, and 0 with any other alignment or with no alignment data.
        controlBarHeight = align && align->type == XALIGN_BOTTOM ? OuterHeight(controlPanel) : 0;
    }
    systemPanel = Bind<XSkinStatic>(skinRoot, STATIC_SYSTEMPANEL);
    SetShown(systemPanel, IsTitleBarLocked() != 0);
    if (systemPanel) {
        titleBarContainer = dynamic_cast<XSkinStatic*>(systemPanel->GetParent());
        // Measured whether or not the panel is shown at the moment, and, unlike the control bar,
        // without looking at its alignment.
        titleBarHeight = OuterHeight(systemPanel);
    }

    titleStatic = Bind<XSkinStatic>(skinRoot, STATIC_TITLE);
    overlayFileInfo = Bind<XSkinStatic>(skinRoot, STATIC_OVERLAY_FILEINFO);
    UpdateTitle(L"");
    captionBar = Bind<XSkinStatic>(skinRoot, STATIC_CAPTIONBAR);
    toolbar = Bind<XSkinStatic>(skinRoot, STATIC_TOOLBAR);
    messagePanel1 = Bind<XSkinStatic>(skinRoot, STATIC_MESSAGEPANEL1);
    messagePanel2 = Bind<XSkinStatic>(skinRoot, STATIC_MESSAGEPANEL2);
    maximizeButton = Bind<XSkinButton>(skinRoot, CMD_MAXIMIZE);
    exitButton = Bind<XSkinButton>(skinRoot, CMD_EXIT);
    lockTitlebarButton = Bind<XSkinButton>(skinRoot, CMD_LOCKTITLEBAR_SKINBTN);
    lockControlbarButton = Bind<XSkinButton>(skinRoot, CMD_LOCKCONTROLBAR_SKINBTN);
    stretchSmallButton = Bind<XSkinButton>(skinRoot, CMD_FILTER_STRETCHWHENSMALL);
    showModeNoneButton = Bind<XSkinButton>(skinRoot, CMD_SHOWMODE_NONE);
    showModeStretchButton = Bind<XSkinButton>(skinRoot, CMD_SHOWMODE_STRETCH);
    showModeFitWidthButton = Bind<XSkinButton>(skinRoot, CMD_SHOWMODE_FITWIDTH);
    twoPageButton = Bind<XSkinButton>(skinRoot, CMD_TOGGLE_TWOPAGEMODE);
    onePageButton = Bind<XSkinButton>(skinRoot, CMD_TOGGLE_ONEPAGEMODE);
    animInfo = Bind<XSkinStatic>(skinRoot, STATIC_ANIMINFO);
    animInfoPanel = Bind<XSkinStatic>(skinRoot, STATIC_ANIMINFOPANEL);
    askNextAction1 = Bind<XSkinStatic>(skinRoot, STATIC_ASKNEXTACTION1);
    askNextAction2 = Bind<XSkinStatic>(skinRoot, STATIC_ASKNEXTACTION2);
    askNextActionPanel1 = Bind<XSkinStatic>(skinRoot, STATIC_ASKNEXTACTION_PANEL1);
    askNextActionPanel2 = Bind<XSkinStatic>(skinRoot, STATIC_ASKNEXTACTION_PANEL2);
    zoomControl = Bind<XCustomZoom>(skinRoot, STATIC_ZOOM);
    zoomPanel = Bind<XSkinStatic>(skinRoot, STATIC_ZOOMPANEL);
    // Just one of the two EXIF texts is bound, chosen by the setting as it is during the load.
    exifInfo = Bind<XSkinStatic>(skinRoot, g_settings.bUseSmallExifFont ? STATIC_EXIFINFO2
                                                                        : STATIC_EXIFINFO1);
    gpsButton = Bind<XSkinButton>(skinRoot, CMD_LAUNCH_GPSLOCATION);
    exifShowButton = Bind<XSkinButton>(skinRoot, CMD_EXIFSHOW_TOGGLE);
    soundButton = Bind<XSkinButton>(skinRoot, CMD_PLAY_SOUNDNSHOT);
    showModeStatic = Bind<XSkinStatic>(skinRoot, STATIC_SHOWMODE);
    pageSlider = Bind<XSkinSlider>(skinRoot, SLIDER_MAIN);
    sliderTooltip = Bind<XSkinStatic>(skinRoot, STATIC_SLIDER_TOOLTIP);
    // Both lists run left, top, right, bottom. frame[1] is read as the top edge below, so the
    // order must not change.
    static const UINT kFrames[4] = {STATIC_FRAME_L, STATIC_FRAME_T, STATIC_FRAME_R,
                                    STATIC_FRAME_B};
    static const UINT kThinFrames[4] = {STATIC_THINFRAME_L, STATIC_THINFRAME_T,
                                        STATIC_THINFRAME_R, STATIC_THINFRAME_B};
    for (int i = 0; i < 4; i++) {
        frame[i] = Bind<XSkinStatic>(skinRoot, kFrames[i]);
        thinFrame[i] = Bind<XSkinStatic>(skinRoot, kThinFrames[i]);
    }
    frameTopHeight = OuterHeight(frame[1]);
    sideButtonLeft = Bind<XSkinButton>(skinRoot, CMD_SIDEBTN_LEFT);
    sideButtonRight = Bind<XSkinButton>(skinRoot, CMD_SIDEBTN_RIGHT);

    // Colours the fresh controls as if the window were active. ReloadSkin follows up with the real
    // activation state.
    OnActivateApp(TRUE);
    UpdateOverlayVisibility();
    return 1;
}

// Replaces the skin while the window is open. The pointers are cleared before the root is reset,
// so none of them outlives its control, and the window's state is then applied to the new
// controls, the frame and canvas before the page is drawn.
void CMainWindow::ReloadSkin()
{
    DetachSnapper();
    ResetSkinControls();
    skinRoot.Reset();
    LoadSkin();
    UpdateTitle(titleText);
    UpdateFrameControls();
    UpdateCanvasSize();
    // The new skin's canvas is empty until the page is drawn into it again.
    ShowImage(0, 0, 0, -1);
    UpdatePanels();
    // LoadSkin left the active colours in place; a window reloaded in the background has to get
    // the inactive ones.
    OnActivateApp(GetActiveWindow() == m_hWnd);
    if (g_settings.bUseSnap)
        AttachSnapper();
}

// Switching the title bar off overrides both lock settings. Otherwise full screen and the other
// modes each have their own lock, so a change of windowMode can change the answer.
int CMainWindow::IsTitleBarLocked() const
{
    if (g_settings.bDoNotShowTitleBar)
        return 0;
    return windowMode == WINDOWMODE_FULLSCREEN ? g_settings.bLockTitlebarFull
                                               : g_settings.bLockTitlebarNormal;
}

// Keeps the text in titleText, with null stored as empty, and shows it in up to three places. The
// skin's title and the system window title get the trail followed by " - " and the application
// name with its version; the overlay gets the trail alone. With an empty text the title is just
// the application part.
void CMainWindow::UpdateTitle(const wchar_t* text)
{
    titleText = text ? text : L"";
    CStringW appPart = g_language.GetText(L"TEXT_APP_NAME", L"TEXT");
    appPart += L" ";
    appPart += GetVersionText();
    const CStringW trail = MakeTitleTrail(titleText);
    const CStringW title = titleText.IsEmpty() ? appPart : trail + L" - " + appPart;
    if (titleStatic)
        titleStatic->SetText(title);
    if (overlayFileInfo)
        overlayFileInfo->SetText(trail);
    // Runs even without a title control in the skin, since the system shows this text outside the
    // window, for instance on the taskbar.
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, title);
}

// ---- sizes, states and colours ---------------------------------------------------------------

void CMainWindow::UpdateCanvasSize()
{
    RECT client = {};
    GetClientRect(&client);
    // Lays the skin out for the new client size first, because the canvas rectangle read below is
    // a result of that layout.
    skinRoot.SetSize(client.right - client.left, client.bottom - client.top);
    if (!canvas)
        return;
    const RECT& rect = canvas->GetRect();
    const RECT margins = GetBarMargins();
    // The engine gets the part of the canvas that the bars leave free. A canvas of 1000 x 700 with
    // margins of 30 at the top and 48 at the bottom is reported as 1000 x 622.
    engine->SetCanvasSize(rect.right - rect.left - margins.left - margins.right,
                          rect.bottom - rect.top - margins.top - margins.bottom);
    // The worker is told after the engine has the new size, and not before the engine has been
    // started.
    if (engineStarted && workerHost)
        workerHost->UpdateViewOption();
    // Until a page is drawn into it the canvas shows the background colour.
    if (canvas->GetImageBuffer().bits) {
        // GetImageBuffer hands out a const reference, so the cast is needed to write into the
        // buffer in place. Alpha 255 makes the fill opaque.
        const_cast<XBitmap&>(canvas->GetImageBuffer()).FillWithAlpha(g_settings.clrBkgnd, 255);
        skinRoot.InvalidateRect(rect);
    }
}

// Copies the settings into the toggle buttons and changes no setting itself, so it has to run
// after a setting changes for the buttons to show it.
void CMainWindow::UpdatePanels()
{
    // Shows the lock setting of the current mode as it is stored, without regard to
    // bDoNotShowTitleBar, which IsTitleBarLocked does take into account.
    SetButtonState(lockTitlebarButton, windowMode == WINDOWMODE_FULLSCREEN
                                           ? g_settings.bLockTitlebarFull
                                           : g_settings.bLockTitlebarNormal);
    SetButtonState(lockControlbarButton, g_settings.bLockControlbar);
    SetButtonState(stretchSmallButton, g_settings.bStretchWhenSmall);
    // The mode buttons act as one group: all are cleared first, then the switch lights the one
    // that matches. A mode outside 0 to 4 leaves them all unlit.
    SetButtonState(showModeNoneButton, 0);
    SetButtonState(showModeStretchButton, 0);
    SetButtonState(showModeFitWidthButton, 0);
    SetButtonState(twoPageButton, 0);
    SetButtonState(onePageButton, 0);
    const int mode = g_settings.GetStretchMode();
    switch (mode) {
    case 0:
        SetButtonState(showModeNoneButton, 1);
        break;
    case 1:
        SetButtonState(showModeStretchButton, 1);
        break;
    case 2:
        SetButtonState(showModeFitWidthButton, 1);
        break;
    case 3:
        SetButtonState(twoPageButton, 1);
        break;
    case 4:
        // Modes 3 and 4 share the two-page button and differ in its state, 1 or 2.
        SetButtonState(twoPageButton, 2);
        break;
    default:
        break;
    }
    // Takes the mode number itself as its state, so the skin's control needs a state for each
    // mode.
    SetButtonState(showModeStatic, mode);
    SetButtonState(onePageButton, 0);
}

void CMainWindow::UpdateFrameControls()
{
    // The normal mode shows one of the two frames, the thin one when the border setting is off. In
    // any other window mode both are hidden.
    const bool frameShown = windowMode == WINDOWMODE_NORMAL && g_settings.bShowBorder;
    for (int i = 0; i < 4; i++) {
        SetShown(frame[i], frameShown);
        SetShown(thinFrame[i], !frameShown && windowMode == WINDOWMODE_NORMAL);
    }
    // Addressed by number through the root, as this control has no bound pointer.
    skinRoot.ShowControl(STATIC_CAPTIONBAR_TOP, windowMode == WINDOWMODE_NORMAL ? 1 : 0);
}

void CMainWindow::UpdateOverlayVisibility()
{
    SetShown(overlayFileInfo, g_settings.bShowOverlayFileInfo != 0);
    SetShown(sideButtonLeft, !g_settings.bDoNotShowSideArrow);
    SetShown(sideButtonRight, !g_settings.bDoNotShowSideArrow);
    // The tooltips follow bHideSideArrow, which is a different setting from the
    // bDoNotShowSideArrow that governs the two side buttons.
    skinRoot.m_tooltipsEnabled = g_settings.bHideSideArrow ? 0 : 1;
}

// Leaves early when the colour is already set, which makes repeated activation calls cheap.
// Otherwise the control is rendered again before its area is invalidated, so the repaint finds the
// new colour.
void CMainWindow::SetStaticColor(XSkinStatic* control, COLORREF color)
{
    if (!control || control->GetColor() == color)
        return;
    control->SetColor(color);
    control->Render();
    skinRoot.InvalidateRect(control->GetRect());
}

// Recolours the four frame sides and the caption bar, then the title text, and switches the
// toolbar and exit button between state 0 for active and 1 for inactive. The thin frame keeps its
// colour.
LRESULT CMainWindow::OnActivateApp(BOOL active)
{
    const COLORREF color = active ? g_appState.clrActiveFrame : g_appState.clrInactiveFrame;
    for (XSkinStatic* side : frame)
        SetStaticColor(side, color);
    SetStaticColor(captionBar, color);
    // The text object is tested separately, because a title control may exist without one.
    if (titleStatic && titleStatic->GetTextObject()) {
        titleStatic->GetTextObject()->SetColor(active ? g_appState.clrActiveText
                                                      : g_appState.clrInactiveText);
        skinRoot.InvalidateRect(titleStatic->GetRect());
    }
    SetButtonState(toolbar, active ? 0 : 1);
    SetButtonState(exitButton, active ? 0 : 1);
    return 0;
}

LRESULT CMainWindow::OnSysColorChange()
{
    UpdateAccentColors();
    HWND activeWindow = GetActiveWindow();
    // The window also counts as active while a dialog it owns is, since GetParent returns the
    // owner of a top-level popup. When no window of this thread is active, the inactive colours
    // are used.
    OnActivateApp(activeWindow == m_hWnd || (activeWindow && ::GetParent(activeWindow) == m_hWnd));
    return 0;
}

void CMainWindow::SetMaximizeButtonState(int state)
{
    SetButtonState(maximizeButton, state);
}

// ---- page slider ------------------------------------------------------------------------------

LRESULT CMainWindow::OnSliderChanging()
{
    // Going to the page comes with the page navigation; the tooltip follows the thumb.
    if (sliderTooltip)
        UpdateSliderTooltip(pageSlider->GetPos());
    return 0;
}

LRESULT CMainWindow::OnSliderMouseOver()
{
    if (!sliderTooltip || !pageSlider)
        return 0;
    // Made visible and laid out on the first move over the slider; later moves just update the
    // text and position.
    if (!sliderTooltip->IsShown()) {
        sliderTooltip->SetVisible(1);
        skinRoot.InvalidateAlign(sliderTooltip);
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const RECT& rect = pageSlider->GetRect();
    // The tooltip names the page under the cursor, not the slider's current position. The point is
    // made relative to the slider: with its left edge at 100, a client x of 340 becomes 240.
    UpdateSliderTooltip(pageSlider->GetPosFromPoint(cursor.x - rect.left, cursor.y - rect.top));
    return 0;
}

LRESULT CMainWindow::OnSliderMouseLeave()
{
    if (!sliderTooltip)
        return 0;
    // Invalidated while the rectangle is still that of the visible tooltip, so that the area it
    // covered is painted again.
    skinRoot.InvalidateRect(sliderTooltip->GetRect());
    sliderTooltip->SetVisible(0);
    skinRoot.InvalidateAlign(sliderTooltip);
    return 0;
}

void CMainWindow::UpdateSliderTooltip(int pageIndex)
{
    if (!sliderTooltip || !pageSlider)
        return;
    CStringW text;
    // Pages are numbered from 1 for the user, while the slider counts from 0: index 4 with a
    // maximum of 19 reads "5/20".
    text.Format(L"%d/%d", pageIndex + 1, pageSlider->GetMax() + 1);
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The tooltip is moved by changing its alignment offsets and asking for a new layout. Without
    // alignment data it stays where it is and gets just the new text.
    if (XAlignInfo* align = sliderTooltip->GetAlignInfo()) {
        const RECT& tip = sliderTooltip->GetRect();
        const POINT place = ComputeSliderTooltipPos(
            pageSlider->GetRect(), cursor.x, SIZE{tip.right - tip.left, tip.bottom - tip.top});
        align->left = place.x;
        align->top = place.y;
        skinRoot.InvalidateAlign(sliderTooltip);
    }
    sliderTooltip->SetText(text);
}
