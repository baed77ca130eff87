// CSettings: the viewer's option record, its store and its lists.
//
// One global instance, g_settings, holds every user setting. It is built by the start-up
// hook of step XSTARTUP_SETTINGS (InitSettingsGlobals, see foundation/XStartup.h) and torn
// down by its exit function. The start-up code calls SetDefaults, then Load, then (once the
// language file is loaded) SetPhotoFolderDefault; afterwards every subsystem reads and
// changes the members directly and the main window and the dialogs call Save after a change.
//
// Threads: only the user-interface thread writes the record, loads or saves it. The engine,
// cache and sort threads read single members without a lock; every such member is one
// aligned 32-bit int read whole.
//
// The store is the registry key HKEY_CURRENT_USER "SOFTWARE\Pixelnest", or in portable mode
// the section "setting" of "setting.ini" in the program's folder. Every stored value is named
// after its member ("printInfo.nMarginLMM" for a field of a sub-record) and listed once, with
// its kind and default, in the value table of CSettingsValues.h, which SetDefaults, Load and
// Save all walk. Store failures are silent by design: a value that cannot be read keeps the
// member's value, a store that cannot be written loses the settings.
#pragma once

#include "atl/XAtl.h"
#include "foundation/XIniFile.h"
#include "foundation/XRegKey.h"

#include <windows.h>

// Counts of the rows and the store's list slots.
constexpr int SETTINGS_CUSTOMKEY_COUNT = 11;    // "CustomKey_..._00" to "_10"
constexpr int SETTINGS_MOUSECOMMAND_COUNT = 7;  // lbtn .. wheeldn
constexpr int SETTINGS_BOOKMARK_SLOTS = 500;    // "BMPath0" .. "BMPath499"
constexpr int SETTINGS_ARCHIVEPOS_SLOTS = 50;   // "ARCHIVEBMPath00" .. "ARCHIVEBMPath49"
constexpr int SETTINGS_RECENTFOLDER_SLOTS = 10; // "RecentFolder0" .. "RecentFolder9"

// The modifier bits of CCustomKey::nKey (a hot-key control's value: the virtual-key code in
// bits 0-7, these flags in bits 8-11). The extended-key flag is kept but never matched.
constexpr int CUSTOMKEY_SHIFT = 0x100;
constexpr int CUSTOMKEY_CTRL = 0x200;
constexpr int CUSTOMKEY_ALT = 0x400;
constexpr int CUSTOMKEY_EXTENDED = 0x800;

// One user key binding.
struct CCustomKey
{
    int bEnable = 0; // the row is active
    int nKey = 0;    // virtual-key code and CUSTOMKEY_ modifier flags
    CStringW sCmd;   // command name of the control-id header, such as "CMD_NEXT"
};

// One mouse assignment.
struct CMouseCommand
{
    int bEnable = 0;
    CStringW sCmd = L"CMD_NOOPERATION";
};

// The seven mouse assignments: three buttons, the two extra buttons, the wheel directions.
struct CMouseCustom
{
    CMouseCommand lbtn;
    CMouseCommand mbtn;
    CMouseCommand rbtn;
    CMouseCommand xbtn;
    CMouseCommand ybtn;
    CMouseCommand wheelup;
    CMouseCommand wheeldn;

    // Row 0 to 6 in the order above; null outside that range.
    CMouseCommand* Row(int index);
    const CMouseCommand* Row(int index) const;
};

// The print options (margins in millimetres), kept together in this order.
struct CPrintInfo
{
    int nMarginLMM = 15;
    int nMarginTMM = 15;
    int nMarginRMM = 15;
    int nMarginBMM = 15;
    int bRotate = 0;
    int bFitIn = 0;
    int nRatioPercent = 100; // zoom percent
};

// Options of the batch conversion; a value type the conversion dialog and its worker copy.
struct CTransformOption
{
    int rotate = 0;      // 0 none, 1 left, 2 right, 3 180 degrees, 4 from the EXIF orientation
    int resize = 0;      // 0 none, 1 keep ratio, 2 fit width, 3 add, 4 cut, 5 stretch
    int resize_cx = 640; // target size in pixels
    int resize_cy = 480;
    int format = 0;          // 0 as the source, 1 JPEG, 2 PNG, 3 WebP, 4 BPG, 5 BMP
    int format_quality = 90; // encoder quality 0..100
    int target_folder = 0;   // 0 the source's folder, 1 photo folder 1, 2 sTargetFolder
    CStringW sTargetFolder;
    CStringW sFileNameHeader; // prefix of the output names
    COLORREF clrBkgnd = 0;
};

// The remembered page of one archive: HashTextMd5 of the archive's path and of the entry's name.
struct CArchivePosition
{
    CStringW sArchiveHash;
    CStringW sEntryHash;
};

class CSettings
{
public:
    // Construction values: store closed, lists empty, strings empty, the rows, printInfo and
    // transf as their records construct them, every other int 0 (also bPortable).
    CSettings();
    // ClearLists; the registry key is closed.
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // ---- Record and defaults ----

    // Every default: bPortable from g_appConfig.is_portable (so it runs before the first
    // Load), bIsFirst 1, the value table's defaults, the system-dependent ones (snapping,
    // update check, frame colour, language file, window rectangle), bUgoiraAsAnimation 1,
    // recentFolderList emptied. Leaves bookmarkList, archivePosList, the store and the
    // custom-key rows' command names as they are.
    void SetDefaults();
    // SetDefaults with the system's facts given: the GetWindowsVersion code and the work
    // area of the primary monitor.
    void SetDefaultsFor(int windowsVersion, const RECT& workArea);
    // The 7 mouse rows to {0, "CMD_NOOPERATION"}.
    void ResetMouseCommands();
    // When sStoreFilePath is empty: the user's Pictures folder joined with the language text
    // "TEXT_PHOTOFOLDER_NAME" (when the shell knows no Pictures folder, the documents folder
    // with that name and a trailing "\"). Runs after the language file is loaded.
    void SetPhotoFolderDefault();
    // Empties bookmarkList, archivePosList and recentFolderList (shutdown, destructor).
    void ClearLists();
    // The default normal-window rectangle inside a work area: a seventh of each side as
    // margin, widened in steps of 10 until the window is at most 1000 x 800.
    static RECT GetDefaultWindowRect(const RECT& workArea);

    // ---- Store ----

    // Reads every value from the store; a value that is missing or unreadable, a number
    // outside its range (CSettingsValues) and a text where a number belongs keep the member's
    // value. Leaves the store open for reading.
    void Load();
    // Writes every value, the bookmark and archive-position slots and the recent folders,
    // then closes the store. Failures are ignored.
    void Save();
    // Opens the store for reading: portable, loads "setting.ini" into storeIni; registry,
    // opens the key with read rights (left closed when that fails).
    void OpenForRead();
    // Opens the store for writing: portable, loads "setting.ini" so that what the record does
    // not own survives; registry, opens the key with write rights, creating it when missing.
    void OpenForWrite();
    // Portable: writes storeIni back whole (UTF-16LE) and empties it; registry: closes the key.
    void CloseStore();

    // Where the store lives. The program uses the defaults (the registry keys
    // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE "SOFTWARE\Pixelnest", the program's folder for
    // "setting.ini" and "langs\"); tests point them at scratch keys and folders. folder ends
    // with "\"; empty means the program's folder.
    void SetStoreLocation(HKEY userRoot, const wchar_t* userKey, HKEY machineRoot,
                          const wchar_t* machineKey, const wchar_t* folder);
    // The folder of "setting.ini", "langs\" and "data\", with a trailing "\".
    CStringW GetStoreFolder() const;
    // The full path of the portable store file.
    CStringW GetPortableStorePath() const;

    // ---- Lists ----

    // Replaces bookmarkList from the open store: "BMPath0" on, up to the first empty slot.
    void LoadBookmarks();
    // Writes slots 0 to nMaxBookmark - 1 (an empty text past the list) and blanks the
    // later slots that still hold text, to the open store.
    void SaveBookmarks();
    // Removes every entry equal to the path (case-sensitive), then inserts it at the front
    // (atFront) or appends it. Writes nothing.
    void AddBookmark(const wchar_t* path, BOOL atFront);
    // Empties bookmarkList and writes the emptied slots at once.
    void ClearBookmarks();

    // Replaces archivePosList from the open store (up to the first slot without a space).
    void LoadArchivePositions();
    // Writes the 50 slots to the open store ("%s %s"; a single space past the list).
    void SaveArchivePositions();
    // Remembers the entry as the position in the archive, at the front. Writes nothing.
    void SetArchivePosition(const wchar_t* archivePath, const wchar_t* entryName);
    // Forgets every position of the archive.
    void RemoveArchivePosition(const wchar_t* archivePath);
    // The remembered entry's hash of the archive; false (entryHash unchanged) when none is
    // remembered or bRememberFilePosInArchive is 0.
    bool FindArchivePosition(const wchar_t* archivePath, CStringW& entryHash) const;
    // Empties archivePosList and writes the 50 slots at once.
    void ClearArchivePositions();

    // Puts a folder (a "\" appended when missing) at the head of recentFolderList, removing
    // an earlier entry equal to it without regard to case. Writes nothing.
    void AddRecentFolder(const wchar_t* path);

    // The first enabled custom-key row of a key stroke: vk the virtual-key code, modifiers
    // 1 Shift, 2 Ctrl, 4 Alt. The extended-key flag takes no part. false (row unchanged)
    // when no row matches.
    bool FindCustomKey(UINT vk, UINT modifiers, CCustomKey& row) const;

    // The image of the empty window: sBkgndFile when bUseBkgndImage is set and the file
    // exists, else "data\background.png" in the program's folder.
    CStringW GetBackgroundImagePath() const;
    // nStretchModeA while the open source is an archive (g_appState.bArchiveSource), else
    // nStretchModeN.
    int GetStretchMode() const;

    // ---- The record (member names are the stored value names) ----

    XRegKey storeKey;                 // open registry key of the store while it is open
    XIniFile storeIni;                // content of the portable store while it is open
    int bPortable = 0;                // the store is "setting.ini"; never stored
    int bIsFirst = 0;                 // 1 until a stored value is loaded; every Save writes 0
    CAtlArray<CStringW> bookmarkList; // bookmark paths, menu order
    CAtlArray<CArchivePosition> archivePosList; // remembered page per archive, newest first
    int bUseSnap = 0;
    int bDoNotRemeberRecentFolder = 0; // Save stores the Pictures folder as sRecentFolder
    int bOnlyOneInstance = 0;
    int bAskDelete = 0;
    int bNoCenterMessage2 = 0;
    int bAlwaysOnTop = 0;
    int bESC2Exit = 0;
    int bCheckUpdate = 0;
    int bCheckUpdateMinor = 0;
    int nLastFileActionImage = 0;   // 0 nothing, 1 ask, 2 wrap around, 3 next folder
    int nLastFileActionArchive = 0; // the same inside an archive
    int bShowBorder = 0;
    int bShowOverlayFileInfo = 0;
    int bSaveZoomFix = 0; // bZoomFix is loaded only when this is 1
    int bDoNotShowTitleBar = 0;
    int bDoNotShowControlBar = 0;
    int bDoNotShowSideArrow = 0;
    int bHideSideArrow = 0;
    int bDoNotShowAnimInfo = 0;
    int bDoNotShowZoomInfo = 0;
    int bUseSmallExifFont = 0;
    int bUseBkgndImage = 0;
    CStringW sBkgndFile;
    COLORREF clrBkgnd = 0;
    COLORREF clrBorder = 0; // 0xFFFFFFFF: the system's active caption colour
    int bExifRotation = 0;
    int bUseStrongSharpen = 0;
    int bCacheImage = 0;
    int nCacheMemorySizeMB = 0;
    int bAlignTopWhenLargeImage = 0;
    int bUsePreviewMode = 0;
    int bApplyICC = 0;
    int bApplyMonitorICC = 0;
    int nGifTransOption = 0;   // 0 the image's transparent colour, 1 white, 2 checkerboard
    int nImageTransOption = 0; // the same for other images
    int nInterpolateMode = 0;  // 0 bilinear, 1 bicubic, 2 Lanczos
    int nPageTurnEffect = 0;   // 0 none, 1 page flip, 2 alpha blend, 3 slide
    CCustomKey customKey[SETTINGS_CUSTOMKEY_COUNT];
    CMouseCustom mouseCustom;
    int bDblClick2Maximize = 0;
    int bLeftClick2PageTurn = 0;
    int bAutoBookmark = 0;
    int bShareSetting = 0;
    int bRememberFilePosInArchive = 0;
    int nMaxBookmark = 0;       // bookmark slots written to the store
    int shell_useShellMenu = 0; // the shell_ values are only shown and stored
    int shell_transformDlg = 0;
    int shell_showWithPixelnest = 0;
    int shell_previewImage = 0;
    int shell_showIcon = 0;
    int shell_showImageInfo = 0;
    int shell_thumbWebp = 0;
    int shell_thumbPSD = 0;
    int shell_thumbPSB = 0;
    CStringW sStoreFilePath;  // photo folder 1
    CStringW sStoreFilePath2; // photo folder 2
    CStringW sExtProg0;       // external program
    int bPageTurnWav = 0;
    int bDoNotLoadRawImageFile = 0;
    int bSkipRawImageWhenJpgExist = 0;
    int bReadThumbnailWhenLoadRaw = 0;
    int bResizeImageToFitImge = 0;
    int bDisableScreenSaver = 0;
    int bUgoiraAsAnimation = 0; // never stored
    CStringW langFileName;      // file name under "langs"
    int maximizeStatus = 0;     // 0 normal, 1 full screen, 2 maximised
    int wnd_l = 0;              // normal window rectangle, screen pixels
    int wnd_t = 0;
    int wnd_r = 0;
    int wnd_b = 0;
    int nPageSelectDlgW = 0; // dialog sizes: 0 is the dialog's own size
    int nPageSelectDlgH = 0;
    int nPageSelectColW1 = 0;
    int nPageSelectColW2 = 0;
    int pageSelectDlgPrevImgHeight = 0;
    int bShowThumbnailImage = 0;
    int nBookmarkEditDlgW = 0;
    int nBookmarkEditDlgH = 0;
    int wndSF_w = 0;
    int wndSF_h = 0;
    int transfDlg_w = 0;
    int transfDlg_h = 0;
    CPrintInfo printInfo;
    CStringW sRecentFolder; // last opened folder
    CStringW sLastCheckDay; // "%Y%m%d" of the last update check
    int serverBuildNo = 0;
    int serverBuildNoCur = 0;
    int movecursorCount = 0;
    int nStretchModeA = 0; // show mode for archives: 0 actual size, 1 fit, 2 fit width,
                           // 3 two pages left to right, 4 two pages right to left
    int nStretchModeN = 0; // the same for folders and single files
    int nFilterMode = 0;   // 0 none, 1 bilinear, 2 sharpen
    int nSortMethod = 0;   // 0 name, 1 date, 2 size, 3 extension
    int bSortDescending = 0;
    int bStretchWhenSmall = 0;
    int bSlideshowLoop = 0;
    int bSlideshowRandom = 0;
    int bLockTitlebarNormal = 0;
    int bLockTitlebarFull = 0;
    int bLockControlbar = 0;
    int bZoomFix = 0;
    int bShowExif = 0;
    int wallpaper_bkcolorMode = 0; // 0 black, 1 the image's corners, 2 wallpaper_bkcolor
    COLORREF wallpaper_bkcolor = 0;
    CAtlList<CStringW> recentFolderList; // each ending in "\", newest at the head
    CTransformOption transf;

private:
    // One stored value through the open store. The reads leave the value unchanged when
    // nothing can be read; the writes ignore failures.
    bool ReadDword(const wchar_t* name, DWORD& value);
    bool ReadString(const wchar_t* name, CStringW& value);
    void WriteDword(const wchar_t* name, DWORD value);
    void WriteString(const wchar_t* name, const wchar_t* value);
    // Makes langFileName name a file that exists under "langs\" (see Load).
    void CheckLanguageFile();
    // Loads "setting.ini" into storeIni and notes whether the file may be written back.
    void LoadPortableStore();

    HKEY m_userRoot;
    CStringW m_sUserKey;
    HKEY m_machineRoot;
    CStringW m_sMachineKey;
    CStringW m_sFolder; // empty: the program's folder
    // The portable file exists but could not be read whole: CloseStore leaves it alone.
    bool m_bPortableStoreUnread = false;
};

// The one option record (see the top of this file).
extern CSettings& g_settings;

// The start-up hook of step XSTARTUP_SETTINGS: builds g_settings with its construction
// values / destroys it. User-interface thread, once per process each.
void InitSettingsGlobals();
void ExitSettingsGlobals();

// 32 lower-case hexadecimal digits: the MD5 of the text's UTF-16LE code units without a
// terminator. Keys of the archive positions, the file list's name lookup and the archive
// temporary folders. Any thread.
CStringW HashTextMd5(const wchar_t* text);
