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
#include "dialogs/CUpdateCheck.h"
#include "dialogs/IPageSelectHost.h"
#include "dlls/vor/IVor.h"
#include "engine/CArchiveInfo.h"
#include "engine/CDirectoryChangeMonitor.h"
#include "engine/CFileChangeMonitor.h"
#include "foundation/IXWebBrowserEventReceiver.h"
#include "foundation/XMemoryWriteStream.h"
#include "shell/CShuffleOrder.h"
#include "shell/XWindowSnapper.h"
#include "skin/XSkinRoot.h"

#include <windows.h>

#include <initializer_list>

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
    TIMER_SHOW_PENDING = 17, // looks again whether a pending show has finished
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
class XWebBrowser;
class IViewerEngine;
class CWorkerHost;
class COpenProgressDlg;
class IDialogServices;
class XBitmap;
struct CArchiveOpenResult;
class IPageTurnFrames;
class IFileOperations;

// The main window is also the archive library's event receiver while it lists an archive
// (IVorEvent): progress with the cancellable progress window, and the password question.
// As the receiver of its hosted browsers' events (IXWebBrowserEventReceiver) it keeps every
// handler's default, which does nothing. The page chooser re-sorts and deletes through it
// (IPageSelectHost).
class CMainWindow : public ATL::CWindowImpl<CMainWindow, ATL::CWindow, CMainWindowTraits>,
                    public IXWebBrowserEventReceiver,
                    public IVorEvent,
                    public IPageSelectHost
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
    // Window snapping on or off (creation and skin reload attach it with bUseSnap; the
    // settings dialog's change of bUseSnap calls these). Both may be called in any state.
    void AttachSnapper();
    void DetachSnapper();
    const XWindowSnapper& GetSnapper() const { return snapper; }

    // The message loop's first look at a message: custom keys and mouse buttons. true
    // when it took the message.
    bool PreTranslateMessage(MSG* msg);

    // ---- commands, keys, mouse, menus and toggles (CMainWindowCommands.cpp,
    // CMainWindowInput.cpp, CMainWindowMenus.cpp, CMainWindowToggles.cpp) ----

    // Test seam of the input routing: while a trace is set, the handler calls that
    // commands, keys, the mouse, menus and toggles make (and the messages they post) are
    // appended to it as text, such as "MovePage(10,1,0)" or "PostCommand(32785)", instead
    // of being made; settings still change. Null (the default) makes every call.
    void SetCommandTrace(CAtlArray<CStringW>* trace) { commandTrace = trace; }
    // The key-state reader of the commands (GetKeyState unless a test sets its own).
    void SetKeyStateReader(SHORT(WINAPI* reader)(int)) { keyState = reader; }

    void SetShowMode(UINT id);
    void CycleFilterMode();
    void ToggleTwoPageMode();
    void ToggleTwoPageDirection();
    void CycleShowMode();
    void ToggleTitleBarLock();
    void ToggleControlBarLock();

    LRESULT OnKeyDown(UINT virtualKey);
    // direction -1 up, 1 down, 3 left, 4 right, 2 none; true when the image moved.
    bool ScrollStep(int direction);
    void OnScrollCommand(UINT id);
    LRESULT OnLButtonDown(int x, int y);
    LRESULT OnLButtonUp(int x, int y);
    LRESULT OnLButtonDblClk(int x, int y);
    LRESULT OnRButtonDown(int x, int y);
    LRESULT OnRButtonUp(int x, int y);
    LRESULT OnMButtonUp(int x, int y);
    LRESULT OnXButtonUp(WPARAM wParam);
    LRESULT OnMouseMove(int x, int y);
    LRESULT OnMouseWheel(WPARAM wParam);
    LRESULT OnMouseHWheel(WPARAM wParam);
    // The result of default processing.
    LRESULT OnNcLButtonDown(WPARAM hitTest, LPARAM lParam);
    LRESULT OnNcMouseMove(LPARAM lParam);
    LRESULT OnAppCommand(LPARAM lParam);
    LRESULT OnContextMenu();
    void ShowContextMenu(int screenX, int screenY);
    void ShowPopupMenu(UINT buttonId, DWORD pressTick, int index);
    void UpdateMenuChecks(HMENU menu);
    void AppendBookmarkItems(HMENU menu);
    // 1 when the item opened a bookmark.
    int OnBookmarkMenuItem(UINT item);
    void UpdateSlideshowMenuChecks(HMENU menu);
    void UpdateAutoHideBars(int force);
    void AutoHideCursor();
    void ShowCursorNow();
    // Posts the command of a custom-command name (an unknown name posts 0).
    void PostNamedCommand(const wchar_t* name);
    // Timer 4: key scrolling and the rest of a scroll-or-turn command.
    void OnScrollTimer();
    int GetWheelSum() const { return wheelSum; }
    int GetScrollDirection() const { return scrollDirection; }
    int GetScrollRemaining() const { return scrollRemaining; }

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
    // Mode 2 and the window on the maximised rectangle.
    void SetMaximized();
    // The window on the maximised rectangle, for mode 2 (already set): the system's
    // maximised state is not used, see CMainWindowModes.cpp.
    void PlaceMaximized();
    // Mode 0 from full screen or maximised, the window on the rectangle (the stored normal
    // rectangle when null).
    void RestoreNormalMode(const RECT* rect = nullptr);
    void ApplyWindowStyle();
    // Into or out of the topmost band by bAlwaysOnTop; showMessage: the on-screen message
    // of the new state (the always-on-top command).
    void ApplyAlwaysOnTop(int showMessage);
    // The launchers of the wallpaper composer, the print dialog and the external program.
    void ShowWallpaperDialog();
    // The about box, modal; the modal-dialog flag is set while it runs.
    void ShowAboutBox();
    void Print();
    void LaunchExternalProgram();
    // The page chooser, modal over the active window; the page is shown again afterwards
    // (zoom off and the window fitted when a page was chosen).
    void ShowPageChooser();

    // ---- update check (CMainWindowUpdate.cpp) ----

    // Starts the background download of the version-info file: at once when forced (the
    // check-for-updates command); otherwise once a day while the network is up and the
    // daily check is on (an earlier day's offer shows the update button meanwhile). 1 when
    // today's check went ahead (the usage page follows at creation), else 0. A download
    // still running is not started twice.
    int CheckUpdate(int force);
    // WM_XHTTP_COMPLETE of the version-info download: an offer shows the update button (a
    // beta build goes on to the update at once); the buffer is emptied either way.
    LRESULT OnVersionInfoDownloaded(int success);
    // Shows the skin's update button (CMD_UPDATE) when the skin has one and it is hidden.
    void ShowUpdateButton();
    // The update command: fetches the version-info file first when nothing is offered yet,
    // runs the update dialog and, when it ends with IDOK, starts the checked setup and
    // closes the window.
    void RunUpdate();
    // The usage page of today's check: a hidden browser opens URL_COUNTER with the version
    // (nothing without an address or a browser).
    void OpenUsagePage();
    // The update decisions with the running program's build (tests set their own).
    CUpdateCheck& GetUpdateCheck() { return updateCheck; }
    const CUpdateInfo& GetUpdateInfo() const { return updateInfo; }
    // The signer a setup must carry (CUpdateCheck::ExpectedSigner() unless a test sets one).
    void SetSetupSigner(const wchar_t* signer) { setupSigner = signer ? signer : L""; }
    // The date source of the daily check (GetTodayText unless a test sets its own).
    void SetTodaySource(CStringW (*source)()) { todayText = source; }
    XWebBrowser* GetUsageBrowser() const { return hiddenBrowser; }

    // ---- opening files, folders and archives (CMainWindowOpen.cpp) ----

    // Opens a command line: one unquoted path of an existing file, or paths split like a
    // command line (an archive entry path "archive|entry" or "outer?inner|entry" alone).
    void OpenPath(const wchar_t* commandLine);
    // Adds one path (folder, image, archive) to the list. 0 only when the user cancelled
    // the archive's progress window, else 1.
    int OpenFileOrArchive(const wchar_t* path, int addAsImage);
    void AddImageFile(const wchar_t* path, int withFolder);
    // A successful listing into the list (bArchiveSource, archiveInfo, the messages).
    void OnArchiveOpened(const wchar_t* path, CArchiveOpenResult& result, int selectFirst);
    void SortFileList(int keepCurrent);
    void SelectFirstPage();
    void ClearFileList();
    void OpenAndShow(const wchar_t* path);
    void ShowOpenFileDialog();
    LRESULT OnDropFiles(HDROP drop);
    void OpenBookmark(const wchar_t* path);
    void ShowBackgroundIfEmpty();
    void CloseFile();
    // The automatic bookmark and the remembered page of the source being left.
    void AddBookmark();
    void RememberArchivePosition();

    // ---- archive callbacks (CMainWindowArchive.cpp) ----

    void OnProgress(INT_PTR reserved, float percent, INT_PTR reserved2, INT_PTR reserved3,
                    int* cancel) override;
    void OnEvent1(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent2(INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent3(INT_PTR, INT_PTR) override {}
    void OnEvent4(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent5(INT_PTR) override {}
    void OnEvent6(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnPasswordRequest(INT_PTR reserved, INT_PTR reserved2, int* cancel,
                           IVorPasswordReceiver* receiver) override;
    // Destroys the progress window; *cancelled gets its cancel state (unchanged without
    // a window).
    void CloseOpenProgress(int* cancelled);
    void CheckArchivePassword();
    // 1 when the user gave a password (OK), else 0.
    int AskArchivePassword();

    // ---- navigation, view position and zoom (CMainWindowNavigation.cpp) ----

    void MovePage(int delta, int byPages, int fromSlideshow);
    void GoToPage(int index);
    void MoveRandom(int step);
    // 1 when a page is shown, 0 when the list was empty (the source is closed then).
    int ShowAfterOpen(int skipRemembered);
    void RedrawKeepFrame();
    void ResetZoomState();
    void ClampScrollOffset(int centre);
    void ZoomBy(int step);
    void ZoomReset();
    void ToggleZoomFix();
    void CloseZoomPanel();
    void ToggleZoomPanel();
    void UpdateZoomPanel();
    void HideZoomPanel();
    void SetZoomNavigatorImage();
    void UpdateZoomNavigatorFrame();
    LRESULT OnCustomZoomMovePos();
    void ShowPagePosition();
    // Goes to the page the slider names (its drag or click ended).
    LRESULT OnSliderChanged();

    // ---- showing a page (CMainWindowPage.cpp) ----

    // turn 1 forward, 2 backward, 0 none; keepScroll 1 keeps the offsets; fullQuality 1
    // forbids a reduced preview; frame: the animation frame to start at (negative: 0).
    // The engine gets a short time (kShowWaitMs) to render the page; a page it has not
    // rendered by then is pending: the window returns to its messages with the loading
    // message shown, and the rest (title, slider, information panel, animation, drawing)
    // runs when the engine reports the page done (WM_SHOW_DONE). A show asked for while
    // one is pending replaces the pending one's rest (a page moved on gives the pending
    // one up: CWorkerThread::AbandonWork).
    void ShowImage(int turn, int keepScroll, int fullQuality, int frame);
    // ShowImage, then waits for the page (WaitForPendingShow): for callers that go on with
    // the page shown (fitting the window to it, the zoom navigator).
    void ShowImageNow(int turn, int keepScroll, int fullQuality, int frame);
    // Waits (painting only) until no show is pending any more, running each finished
    // show's rest.
    void WaitForPendingShow();
    // WM_SHOW_DONE: the pending show's rest when the engine has finished it; nothing
    // otherwise.
    void OnShowDone();
    // TIMER_SHOW_PENDING: OnShowDone, and the loading message for a page that takes long.
    void OnShowPendingTick();
    // While a show is pending: a message that would ask the engine for something, or
    // change what is shown behind the pending page's back, is put aside (true) and posted
    // again when the show has finished; page turns, the window's own state and closing go
    // on (a close gives the page up first).
    bool DeferWhileShowing(UINT message, WPARAM wParam, LPARAM lParam);
    // The page's title, slider, information panel, animation state and drawing after the
    // engine has rendered it.
    void FinishShowImage(int turn, int keepScroll, int frame);
    // The list's current path (under the lock); empty for none.
    CStringW CurrentListPath();
    // Whether the engine was left running at the end (a decode that could not be given up
    // within the close's time limit): the process must end without destroying it.
    bool IsEngineLeftRunning() const { return engineLeftRunning != 0; }
    // Whether a show is pending (ShowImage).
    bool IsShowPending() const { return showPending != 0; }
    void DrawWithEffect(int turn, int alignTop, int startRight);
    RECT GetBarMargins() const;
    // Composes the rendered view into target (the canvas's own bitmap when null); *out
    // gets the page's rectangle there (optional).
    void Draw(XBitmap* target, RECT* out, int alignTop, int startRight);

    // ---- command handlers (CMainWindowAnimation.cpp, CMainWindowBookmarks.cpp,
    // CMainWindowClipboard.cpp, CMainWindowPhotoFolder.cpp, CMainWindowLaunchers.cpp,
    // CMainWindowPageCommands.cpp) ----

    // Timer 3: the next frame of a playing animation once its delay has passed.
    void OnAnimationTimer();
    // One frame forward (+1) or back (-1), clamped to the frames; the animation pauses until
    // the next show.
    void StepAnimationFrame(int step);
    void ToggleAnimInfo();
    // The animation info panel's "frame / count" (hidden for a still page).
    void UpdateAnimInfo();
    void LoadRecentBookmark();
    void DeleteAllBookmarks();
    void EditBookmarks();
    // The shown file (an archive entry: its archive) selected in Explorer.
    void OpenFilePosition();
    // page: the settings page to open on; -1 the page shown last.
    void ShowSettingsDialog(int page);
    // asShown 0: the decoded frame; 1: the view as rendered. 1 copied, 0 not.
    int CopyImageToClipboard(int asShown);
    // The shown path as text. 1 copied, 0 not.
    int CopyFileToClipboard();
    void CopyExifInfo();
    // method 0 name, 1 date, 2 size, 3 extension.
    void SetSortMethod(int method, int descending) override;
    // Copies (or moves) the shown file into the first or the second photo folder.
    void CopyToPhotoFolder(int move, int firstFolder);
    void OpenPhotoFolder();
    void OpenInNewInstance();
    // CMD_ROTATE_TO_LEFT or CMD_ROTATE_TO_RIGHT.
    void RotateStep(UINT id);
    void LaunchGpsLocation();
    // CMD_MAP_SERVICE1 or CMD_MAP_SERVICE2.
    void OpenMapUrl(UINT id);
    void PlaySoundAndShot();
    void ShowTransformDialog();
    // force: also outside normal mode (restored first) and without bResizeImageToFitImge.
    void FitWindowToImage(int force);
    // Timings of the image primitives, to the debug trace only.
    void RunBenchmark();

    // The dialogs the commands open (GetDialogServices() unless a test sets its own; not
    // owned, it outlives the window).
    void SetDialogServices(IDialogServices* services) { dialogServices = services; }
    // The base addresses of the two map services (the coordinates "lat,lon" are appended);
    // an empty address opens nothing. The constructor sets MAINWINDOW_MAP_SERVICES.
    void SetMapServices(const wchar_t* first, const wchar_t* second);

    // ---- on-screen messages and slideshow (CMainWindowMessages.cpp) ----

    // Formats (the project's formatter) and shows the text for 1000 ms.
    void ShowMessage(const wchar_t* format, ...);
    void ShowMessageText(const wchar_t* text);
    void SetMessagePanelText(const wchar_t* text, int durationMs);
    void ShowMessagePanel();
    void HideMessagePanel();
    void ShowAskNextActionPanel(int atEnd);
    void HideAskNextActionPanel(int fade);
    void StartSlideshow(int seconds);
    void StopSlideshow();
    void OnSlideshowTick();

    // ---- page-turn effects (CMainWindowEffects.cpp), next and previous folder, folder
    // opening and watching (CMainWindowFolders.cpp), deletion (CMainWindowDelete.cpp) ----

    // Animates the change to the new page on the canvas (turn 1 forward, 2 backward); the
    // flags go to Draw for the new page. Returns when the effect has ended.
    void PlayPageTurnEffect(int turn, int alignTop, int startRight);
    // The two scratch bitmaps, 32-bit and at least as large as the skin root (made again
    // when it grew; they never shrink). false when they cannot be had.
    bool GetBackBuffers(XBitmap** first, XBitmap** second);
    // Test seam: the frames of the effects (painting, clock, input); null: the window's.
    void SetPageTurnFrames(IPageTurnFrames* frames) { pageTurnFrames = frames; }
    // Opens the next (step 1) or previous (-1) sibling folder, or archive beside the
    // archive, of the page path; 1 when one was opened and has pages.
    int GoToNextPath(const wchar_t* path, int step);
    // Opens list[index + offset]; 1 when the list then holds pages.
    int OpenNextPath(int index, int offset, const CAtlArray<CStringW>& list);
    // The folder chooser from the start folder, owned by owner; non-zero when a folder was
    // chosen (*folder, *openSubfolders set).
    int SelectFolder(HWND owner, const wchar_t* startFolder, CStringW* folder,
                     int* openSubfolders);
    // Opens a folder: the chooser first when the path is empty.
    void OpenFolder(const wchar_t* path);
    // Lists the folder and then each of its direct sub-folders into the list.
    void OpenFolderContents(const wchar_t* path);
    // WM_DIRECTORY_CHANGE_MONITOR (the notice already taken): an added or removed image
    // reloads the list 300 ms after the last such change.
    LRESULT OnDirectoryChangeMonitor(WPARAM action);
    // Timer 16: the shown page's folder listed again, keeping the page and the zoom.
    void DoFolderItemChanged();
    int GetFolderReloadCount() const { return folderReloads; }
    // The delete commands: the current file or archive, then the view brought up to date.
    void DeleteCurrent(int permanent);
    // Deletes the file of the current page (or its whole archive) to the recycle bin or
    // for good; questions and the shell's dialogs are owned by owner. 1 when deleted.
    int DeleteFileOrArchive(int permanent, HWND owner) override;
    // The page chooser's flag: while it is raised, folder-change notices are ignored.
    void SetPageSelectOpen(int open) override { bPageSelectOpen = open; }
    bool IsPageSelectOpen() const { return bPageSelectOpen != 0; }
    // Test seam: the shell's file operations (null: the system's).
    void SetFileOperations(IFileOperations* operations) { fileOperations = operations; }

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
    CWorkerHost* GetWorkerHost() const { return workerHost; }
    const CStringW& GetTitleText() const { return titleText; }
    const CStringW& GetCurrentPath() const { return currentPath; }
    const CStringW& GetInfoText() const { return infoText; }
    int GetZoomPercent() const { return zoomPercent; }
    int IsZoomActive() const { return zoomActive; }
    POINT GetScroll() const { return POINT{scrollX, scrollY}; }
    int GetSlideshowInterval() const { return slideshowInterval; }
    // The settings dialog, the about box or the update dialog runs modally over the window.
    bool IsModalDialogOpen() const { return modalDialog != 0; }
    const CStringW& GetMessageText() const { return messageText; }
    // The tick source of the slideshow and the progress window (GetTickCount unless a
    // test sets its own).
    void SetTickSource(DWORD(WINAPI* tickSource)()) { tickCount = tickSource; }

    // Where LoadSkin reads the skin: GetSkinPath() while empty (the owner may set it before
    // Create, as the tests do with the source tree's skin).
    CStringW sSkinSource;

private:
    // The window rectangle into the settings' normal rectangle wnd_l..wnd_b.
    void StoreNormalRect();
    // OnSize for the window's present client size (a mode change that kept the size).
    void UpdateModeLayout();
    // The maximise button's look: 0 restored, 1 maximised or full screen.
    void SetMaximizeButtonState(int state);
    // Sets a static's colour, re-rendered and invalidated when it changed.
    void SetStaticColor(XSkinStatic* control, COLORREF color);

    // While an archive is listed the window's messages are pumped (progress window,
    // password dialog): commands, page moves, dropped files and hand-overs that arrive
    // then must not open or move in the middle of the listing. true when the message was
    // put aside (it is posted again, or the hand-over run, when the opening has ended).
    // A close stops the listing at its next progress call (closeDuringOpening) and comes
    // once it has ended.
    bool DeferWhileOpening(UINT message, WPARAM wParam, LPARAM lParam);
    void RunDeferredWork();
    // The hand-over's opening: the source left, the command line opened.
    void OpenHandedOver(const wchar_t* commandLine);
    // Bookmark, archive position and ClearFileList for a source being replaced.
    void LeaveCurrentSource();
    // true when the shared list holds no page (read under the lock).
    bool IsListEmpty();
    // Zoom to percent (from the zoom in force), keeping the same part of the page in view,
    // and show it with the zoom's message.
    void ApplyZoom(int percent);

    XSkinRoot skinRoot;
    IViewerEngine* engine;    // not owned
    CWorkerHost* workerHost;  // the engine link's host (null when the engine has none)
    CArchiveInfo archiveInfo; // the open archive's facts (format 255: none)
    CStringW currentPath;     // the page shown last, its file name and the panel text
    CStringW currentFileName;
    CStringW infoText;
    double gpsLatitude;
    double gpsLongitude;
    int hasSoundShot;
    int animPlaying;          // the animation state of a multi-frame page
    DWORD animFrameTick;
    int animFrameCount;
    int animFrame;
    int animPaused;
    CAtlArray<int> animDelays;
    RECT viewRect;            // the visible part of the image, in image pixels
    int scrollable;           // the image does not fit the canvas in some direction
    int scrollExtent[4];      // image width, height, canvas width, height
    DWORD lastMoveTick;
    int slideshowInterval;    // seconds; 0 no slideshow
    CShuffleOrder shuffle;
    CStringW messageText;     // the text of the on-screen message last set
    COpenProgressDlg* openProgress; // the archive-opening progress window (owned)
    DWORD openStartTick;
    DWORD openProgressTick;
    int openingDepth;         // an archive is being listed (nesting count)
    int closeDuringOpening;   // a close came during the listing: it is cancelled
    struct DeferredMessage
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CAtlArray<DeferredMessage> deferred;
    CAtlArray<CStringW> deferredHandOvers;
    // The show the engine has not finished (ShowImage): its rest's arguments, the page it
    // loads, and whether a newer show replaces its rest.
    int showPending;
    int showFollows;
    int pendingTurn;
    int pendingKeepScroll;
    int pendingFrame;
    int followFullQuality;
    CStringW pendingPath;
    DWORD pendingStartTick;
    int engineLeftRunning;    // OnDestroy could not stop the engine in time
    int passwordEntered;
    CStringW archivePassword;
    // The shown file and its folder, watched from ShowImage on (their notices arrive
    // while timer 14 waits alertably).
    CFileChangeMonitor fileMonitor;
    CDirectoryChangeMonitor folderMonitor;
    DWORD(WINAPI* tickCount)();
    int engineStarted;        // the engine runs (from Create to OnDestroy)
    int created;              // creation has completed; WM_MOVE is ignored before
    int firstOpeningRan = 0;  // OpenInitialPath has run: a resize before it shows nothing
    RECT imageRect;           // where the page was last drawn on the canvas
    POINT dragPoint;          // last cursor position of a drag
    POINT pressPoint;         // screen position of the last left-button press
    int dragScrolling;        // a left-button drag of the image runs
    int menuOpen;             // a menu is tracked (the cursor is never hidden then)
    int scrollX;              // scroll offsets of the image
    int scrollY;
    CStringW startCommandLine; // opened by OpenInitialPath
    XWindowSnapper snapper;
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
    int modalDialog;          // the settings dialog, the about box or the update dialog
                              // runs (the cursor is not hidden meanwhile)
    IDialogServices* dialogServices; // not owned
    CStringW mapServices[2];  // base addresses of CMD_MAP_SERVICE1 and CMD_MAP_SERVICE2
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
    CAtlArray<CStringW>* commandTrace; // the test seam (not owned); null: calls are made
    SHORT(WINAPI* keyState)(int);     // GetKeyState or a test's reader

    // The seam: false when the call may be made; true when it went to the trace.
    bool Traced(const wchar_t* name, std::initializer_list<long long> args);
    bool TracedText(const wchar_t* name, const wchar_t* text);
    bool IsKeyDown(int virtualKey) const { return (keyState(virtualKey) & 0x8000) != 0; }
    // Posts WM_COMMAND (id, 0) and WM_CLOSE to the window.
    void PostCommand(UINT id);
    void PostClose();
    // Scroll or turn: the wheel commands and CMD_SPACE.
    void ScrollOrTurn(UINT id);
    // The page stride of the modifier keys held now: 100, 10 or 1.
    int PageStride() const;
    // The lock skin buttons: the cursor moves away the first five times.
    void MoveCursorFromLockButton(int distance);

    // Page-turn effects, folder watching and deletion.
    XBitmap backBuffer1;                       // scratch: the new page of an effect
    XBitmap backBuffer2;                       // scratch: the old page
    IPageTurnFrames* pageTurnFrames = nullptr; // test seam (not owned); null: the window's
    IFileOperations* fileOperations = nullptr; // test seam (not owned); null: the system's
    int folderReloads = 0;                     // reloads after folder changes (timer 16)

    // The update check.
    CUpdateCheck updateCheck;
    CUpdateInfo updateInfo;                 // what the last version-info file offered
    XMemoryWriteStream versionInfoStream;   // the background download's sink
    int versionInfoPending = 0;             // that download runs (its sink is its own)
    XWebBrowser* hiddenBrowser = nullptr;   // the usage page (owned), until OnDestroy
    CStringW setupSigner;
    CStringW (*todayText)() = nullptr;
};

// The usage page's address: counter, "?v=" and the version text of addresses.
CStringW UsagePageUrl(const wchar_t* counter, const wchar_t* versionText);

// Placement rule for a new window among the running ones: while one of the corners has
// the rectangle's left and top, the rectangle moves 20 right and 30 down and is fitted
// into area (the work area of its monitor when null), at most 51 times.
void CascadeRect(RECT& rect, const CAtlArray<POINT>& corners, const RECT* area);
// CascadeRect among the top-level windows of the main window class.
void CascadeWindowRect(RECT& rect);
// The start rectangle from the saved one: fitted into area (the work area of its monitor
// when null), at least 320 x 240 keeping left and top, fitted again.
RECT ComputeStartRect(const RECT& saved, const RECT* area);
// The one path OpenPath opens for this command line (the line itself when it names an
// existing file, else its only token, lengthened); empty for several tokens, a bookmark
// address ("archive|entry") or none.
CStringW StartPagePath(const wchar_t* commandLine);
// The main window's start rectangle: the saved one fitted (ComputeStartRect) and cascaded
// off the program's other windows.
RECT ComputeMainWindowStartRect();
// Starts the engine on the page the command line opens first (StartPagePath), at a canvas
// estimated from the saved window rectangle and mode. The window's Create calls it when the
// start-up has not already. false when the engine does not run. Calling thread: the
// user-interface thread, before the main window exists.
bool StartViewerEngine(IViewerEngine& engine, const wchar_t* commandLine);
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

// The scroll amount of a scroll-or-turn command on a scrollable page: the even division
// of the scroll range (image height - visible height) by 1..99 nearest to 70 % of the
// visible height (a tie keeps the larger), plus one pixel so the last step reaches the
// edge.
int ComputeScrollAmount(int visibleHeight, int imageHeight);
// The toggles' successors: the command posted for the current value (0: none).
UINT NextFilterModeCommand(int filterMode);
UINT NextTwoPageModeCommand(int showMode);
UINT NextTwoPageDirectionCommand(int showMode);
UINT NextShowModeCycleCommand(int showMode);
// The show mode a show-mode command sets; -1 for any other id.
int ShowModeOfCommand(UINT id);
// The message keys (section "TEXT") of a show mode and a filter mode; empty for others.
const wchar_t* ShowModeMessageKey(int showMode);
const wchar_t* FilterModeMessageKey(int filterMode);
// The menu a popup-menu skin button opens: a menu resource, MAINWINDOW_SHOWMODE_SUBMENU
// for the show-mode submenu of the context menu, 0 for none.
constexpr UINT MAINWINDOW_SHOWMODE_SUBMENU = 0xFFFF;
UINT MenuOfPopupButton(UINT buttonId);
// A key press, a command, a left-button message or a wheel message waits in the
// window's queue (nothing is removed).
bool HasPendingInput(HWND window);

// ---- rules of the command handlers ----

// The base addresses of the two map services of the GPS commands.
extern const wchar_t* const MAINWINDOW_MAP_SERVICES[2];

// The rotation after a quarter-turn command (CMD_ROTATE_TO_LEFT or CMD_ROTATE_TO_RIGHT)
// from rotation (0 none, 1 left, 2 right, 3 half turn); other values and ids keep it.
int NextRotation(int rotation, UINT id);
// One tick of the animation timer: advance when the frame's delay (ms; 0 holds the frame)
// has passed since frameStart. The next frame wraps at showFrames (the count at show time)
// and is 0 when not below stateFrames (the frames the view state holds now). The new
// frame starts now, moved back by the lateness when that is below 501 ms.
struct AnimationTick
{
    bool advance;
    int frame;
    DWORD frameStart;
};
AnimationTick ComputeAnimationTick(DWORD now, DWORD frameStart, int delay, int frame,
                                   int showFrames, int stateFrames);
// The size the window is fitted to: the page's size (doubled in width for two pages
// without zoom, scaled by zoomPercent when zoomActive).
SIZE ComputeFitImageSize(SIZE page, int twoPages, int zoomActive, int zoomPercent);
// The window rectangle that gives the image room on the canvas: the window's size minus
// the canvas's plus the image and the bar margins (left - right, top - bottom), at least
// 320 x 240, around the old window's centre. Not yet fitted to a work area.
RECT ComputeFitWindowRect(const RECT& window, const RECT& canvas, const RECT& margins,
                          SIZE image);
// The photo folder of a setting for the shown path: variables expanded; a folder that
// begins with "./" or ".\" lies below the shown file's folder (an archive entry's: the
// archive's folder).
CStringW ResolvePhotoFolder(const wchar_t* setting, const wchar_t* shownPath);
// "lat,lon" with six decimals and a decimal point whatever the C locale is.
CStringW FormatMapCoordinates(double latitude, double longitude);
