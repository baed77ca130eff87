// CMainWindow: the program's one top-level window. It has no system frame: the window
// removes its non-client area and its skin draws caption, borders and buttons (the skin
// binding is CMainWindowSkin.cpp). This file pair holds the class, its creation and first
// opening, its destruction, the message map, the hand-over from a second instance and the
// broadcast of saved settings to the other instances; CMainWindowModes.cpp holds the
// timers and the three window modes (normal, full screen, maximised).
//
// Calling thread: the user-interface thread, for every member. The engine thread never
// touches the window.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "skin/XSkinRoot.h"

#include <windows.h>

// Window modes (windowMode, stored as the setting maximizeStatus).
constexpr int WINDOWMODE_NORMAL = 0;
constexpr int WINDOWMODE_FULLSCREEN = 1;
constexpr int WINDOWMODE_MAXIMIZED = 2;

// The range of command ids the window acts on; others are swallowed.
constexpr UINT MAINWINDOW_FIRST_COMMAND = 32779;
constexpr UINT MAINWINDOW_LAST_COMMAND = 33377;

// The smallest size of the main window.
constexpr int MAINWINDOW_MIN_WIDTH = 320;
constexpr int MAINWINDOW_MIN_HEIGHT = 240;

// The main window's timers.
enum
{
    TIMER_AUTOHIDE_BARS = 1,
    TIMER_MESSAGE_PANEL = 2,
    TIMER_ANIMATION = 3,
    TIMER_SCROLL = 4,
    TIMER_HIDE_CURSOR = 6,
    TIMER_SLIDESHOW = 7,
    TIMER_ASK_NEXT_ACTION = 8,
    TIMER_FULL_QUALITY = 10,
    TIMER_WHEEL_SUM = 13,
    TIMER_CHANGE_MONITORS = 14,
    TIMER_SCREEN_SAVER = 15,
    TIMER_FOLDER_CHANGED = 16,
    TIMER_OPEN_INITIAL = 255,
};

typedef ATL::CWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                        WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE |
                            WS_EX_ACCEPTFILES>
    CMainWindowTraits;

class XSkinButton;
class XSkinSlider;
class XSkinStatic;
class XCustomZoom;
class IViewerEngine;

class CMainWindow : public ATL::CWindowImpl<CMainWindow, ATL::CWindow, CMainWindowTraits>
{
public:
    // The window class: "PixelnestClassX", double clicks, no background brush; the icon
    // (resource 130) is set before the first window is made.
    DECLARE_WND_CLASS_EX(L"PixelnestClassX", CS_DBLCLKS, -1)

    // engine: the viewer engine the window drives (the program's own when null); not
    // owned, it outlives the window.
    explicit CMainWindow(IViewerEngine* engine = nullptr);
    ~CMainWindow() override;
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    // ---- creation and lifecycle ----

    // Creates the window for the command line (opened 10 ms later by OpenInitialPath).
    // true when the window exists at the end.
    bool Create(const wchar_t* commandLine);
    // The first opening (timer 255, once).
    void OpenInitialPath();
    // Saves the settings and tells every other main window to reload them (when the
    // settings share them).
    void SaveSettingsAndBroadcast();

    // The message loop's first look at a message: custom keys and mouse buttons. true
    // when it took the message.
    bool PreTranslateMessage(MSG* msg);

    // ---- skin binding (CMainWindowSkin.cpp) ----

    // 1 loaded and bound; 0 failed after its message box.
    int LoadSkin();
    void ReloadSkin();
    void RegisterSkinNames();
    void ResetSkinControls();
    void UpdateCanvasSize();
    void UpdatePanels();
    void UpdateFrameControls();
    void UpdateOverlayVisibility();
    LRESULT OnActivateApp(BOOL active);
    LRESULT OnSysColorChange();
    LRESULT OnSliderChanging();
    LRESULT OnSliderMouseOver();
    LRESULT OnSliderMouseLeave();
    void UpdateSliderTooltip(int pageIndex);
    // The title-bar lock of the window mode (0 when the title bar is never shown).
    int IsTitleBarLocked() const;
    // The text of the title bar (STATIC_TITLE) and of the window.
    void UpdateTitle(const wchar_t* text);

    // ---- window modes (CMainWindowModes.cpp) ----

    void ToggleFullScreen();
    void SetFullScreen();
    void SetMaximized();
    void ApplyWindowStyle();
    // Into or out of the topmost band by bAlwaysOnTop.
    void ApplyAlwaysOnTop();

    // ---- message handlers ----

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                              LRESULT& lResult, DWORD dwMsgMapID = 0) override;
    LRESULT OnDestroy();
    LRESULT OnCommand(UINT id);
    LRESULT OnTimer(UINT_PTR id);
    LRESULT OnCopyData(const COPYDATASTRUCT* data);
    // WM_MOVE and WM_WINDOWPOSCHANGING: default processing follows.
    void OnMove();
    LRESULT OnSize(UINT sizeType, int clientWidth, int clientHeight);
    void OnWindowPosChanging(WINDOWPOS* pos);
    // The dialog procedure of dialog 132: it closes itself as soon as it has opened.
    static INT_PTR CALLBACK AutoCloseDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam);

    // ---- state read by the shell and the tests ----

    int GetWindowMode() const { return windowMode; }
    XSkinRoot& GetSkinRoot() { return skinRoot; }
    XCustomZoom* GetZoomControl() const { return zoomControl; }
    XSkinSlider* GetPageSlider() const { return pageSlider; }
    int GetControlBarHeight() const { return controlBarHeight; }
    int GetTitleBarHeight() const { return titleBarHeight; }
    int GetFrameTopHeight() const { return frameTopHeight; }
    bool IsQuitRequested() const { return quitRequested != 0; }
    const CStringW& GetStartCommandLine() const { return startCommandLine; }

    // Where LoadSkin reads the skin: GetSkinPath() while empty (the owner may set it before
    // Create, as the tests do with the source tree's skin).
    CStringW sSkinSource;

private:
    // The window rectangle into the settings' normal rectangle wnd_l..wnd_b.
    void StoreNormalRect();
    // The maximise button's look: 0 restored, 1 maximised or full screen.
    void SetMaximizeButtonState(int state);
    // Sets a static's colour, re-rendered and invalidated when it changed.
    void SetStaticColor(XSkinStatic* control, COLORREF color);

    XSkinRoot skinRoot;
    IViewerEngine* engine;    // not owned
    int engineStarted;        // the engine runs (from Create to OnDestroy)
    int created;              // creation has completed; WM_MOVE is ignored before
    RECT imageRect;           // where the page was last drawn on the canvas
    POINT dragPoint;          // last cursor position of a drag
    POINT pressPoint;         // screen position of the last left-button press
    int dragScrolling;        // a left-button drag of the image runs
    int menuOpen;             // a menu is tracked (the cursor is never hidden then)
    int scrollX;              // scroll offsets of the image
    int scrollY;
    CStringW startCommandLine; // opened by OpenInitialPath
    // The skin's controls bound by LoadSkin (null when the skin lacks one or it is of
    // another class), and the bar heights taken from the layout.
    XSkinStatic* canvas;
    XSkinStatic* controlPanel;
    XSkinStatic* controlBarContainer;
    XSkinStatic* systemPanel;
    XSkinStatic* titleBarContainer;
    XSkinStatic* titleStatic;
    XSkinStatic* overlayFileInfo;
    XSkinStatic* captionBar;
    XSkinStatic* toolbar;
    XSkinStatic* messagePanel1;
    XSkinStatic* messagePanel2;
    XSkinButton* maximizeButton;
    XSkinButton* exitButton;
    XSkinButton* lockTitlebarButton;
    XSkinButton* lockControlbarButton;
    XSkinButton* stretchSmallButton;
    XSkinButton* showModeNoneButton;
    XSkinButton* showModeStretchButton;
    XSkinButton* showModeFitWidthButton;
    XSkinButton* twoPageButton;
    XSkinButton* onePageButton;
    XSkinStatic* animInfo;
    XSkinStatic* animInfoPanel;
    XSkinStatic* askNextAction1;
    XSkinStatic* askNextAction2;
    XSkinStatic* askNextActionPanel1;
    XSkinStatic* askNextActionPanel2;
    XCustomZoom* zoomControl;
    XSkinStatic* zoomPanel;
    XSkinStatic* exifInfo;
    XSkinButton* gpsButton;
    XSkinButton* exifShowButton;
    XSkinButton* soundButton;
    XSkinStatic* showModeStatic;
    XSkinSlider* pageSlider;
    XSkinStatic* sliderTooltip;
    XSkinStatic* frame[4];     // left, top, right, bottom
    XSkinStatic* thinFrame[4]; // left, top, right, bottom
    XSkinButton* sideButtonLeft;
    XSkinButton* sideButtonRight;
    int controlBarHeight;
    int titleBarHeight;
    int frameTopHeight;
    CStringW titleText;       // the last title, shown again after a skin reload
    int windowMode;           // WINDOWMODE_
    int scrollDirection;      // key scrolling: -1 up, 1 down, 3 left, 4 right, 2 none
    int scrollRemaining;      // pixels still to scroll by timer 4
    int scrollRepeat;         // repeated key-scroll steps
    int zoomActive;           // a zoom factor applies
    int zoomPercent;
    int cursorVisible;
    int cursorHideArmed;
    int wheelSum;             // accumulated wheel delta
    int ncDragging;           // the caption of the maximised window is pressed
    int wheelBusy;
    int bPageSelectOpen;      // the page chooser is open
    HRGN windowRegion;        // the region last handed to the window (the system owns it)
    int windowRegionWidth;
    int windowRegionHeight;
    int lastClientWidth;      // client size at the last WM_SIZE
    int lastClientHeight;
    int quitRequested;        // set by OnDestroy: the message loop ends
};

// Placement rule for a new window among the running ones: while one of the corners has
// the rectangle's left and top, the rectangle moves 20 right and 30 down and is fitted
// into area (the work area of its monitor when null), at most 51 times.
void CascadeRect(RECT& rect, const CAtlArray<POINT>& corners, const RECT* area);
// CascadeRect among the top-level windows of the main window class.
void CascadeWindowRect(RECT& rect);
// The start rectangle from the saved one: fitted into area (the work area of its monitor
// when null), at least 320 x 240 keeping left and top, fitted again.
RECT ComputeStartRect(const RECT& saved, const RECT* area);
// The style of a window mode: modes 1 and 2 a popup with system menu and the minimise and
// maximise boxes, mode 0 an overlapped window; any other mode leaves the style.
DWORD ComputeWindowStyle(DWORD style, int windowMode);
// The rectangle of the maximised window: the work area, one edge pulled in by one pixel
// when an auto-hiding taskbar (its state and rectangle given) would otherwise be out of
// reach of the mouse.
RECT ComputeMaximizedRect(const RECT& workArea, bool hasTaskbar, UINT taskbarState,
                          const RECT& taskbarRect, int windowsVersion);
// ComputeMaximizedRect with the taskbar of this desktop (window "Shell_TrayWnd").
RECT ComputeMaximizedRectOnDesktop(const RECT& workArea);
// The text of a hand-over: at most cbData / 2 characters, ending earlier at a NUL.
CStringW ReadCopyDataText(const COPYDATASTRUCT* data);
// Posts WM_PN_OPTIONSAVED to every top-level main window but the sender; the number of
// windows it went to.
int BroadcastOptionSaved(HWND sender);

// The four activation colours from the border setting (-1: the system's caption colour,
// given as activeCaption).
struct MainWindowAccentColors
{
    COLORREF activeFrame;
    COLORREF inactiveFrame;
    COLORREF activeText;
    COLORREF inactiveText;
};
MainWindowAccentColors ComputeAccentColors(COLORREF border, COLORREF activeCaption);
// Fills the activation colours of g_appState from the settings.
void UpdateAccentColors();
// The top-left corner of the page slider's tooltip (size tooltip) for the cursor's x,
// both in client coordinates: centred on the cursor clamped to the slider, 10 pixels
// above it.
POINT ComputeSliderTooltipPos(const RECT& slider, int cursorX, SIZE tooltip);
// The names the main window registers in its skin's ID table, in their order (without
// the hosted window BROWSERCONTROL_METAINFO registered after STATIC_SLIDER_TOOLTIP).
size_t GetMainWindowSkinNames(const wchar_t* const** names, const UINT** numbers);
