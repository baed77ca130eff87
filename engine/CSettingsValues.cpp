// The stored values of CSettings, in store order. A value's name is its member's name as
// written ("printInfo.nMarginLMM" for a field of a sub-record), misspellings included; only
// the numbered rows and slots have names of their own.
#include "engine/CSettingsValues.h"

#include "engine/CSettings.h"

#include <limits.h>
#include <type_traits>
#include <utility>

namespace {

template <typename T> constexpr CSettingKind KindOf()
{
    static_assert(std::is_same<T, int>::value || std::is_same<T, COLORREF>::value ||
                      std::is_same<T, CStringW>::value,
                  "a stored value is an int, a COLORREF or a CStringW");
    return std::is_same<T, int>::value        ? SETTING_INT
           : std::is_same<T, COLORREF>::value ? SETTING_COLOR
                                              : SETTING_STRING;
}

} // namespace

// A value named after its member (M) or with a name of its own, with the range of a number.
#define PN_VALUE_RANGED(name, M, number, text, flags, lo, hi)                                      \
    {                                                                                              \
        name, KindOf<decltype(std::declval<CSettings&>().M)>(), flags, number, text,               \
            [](CSettings& s) -> void* { return &s.M; }, -1, lo, hi                                 \
    }
#define PN_VALUE_NAMED(name, M, number, text, flags)                                               \
    PN_VALUE_RANGED(name, M, number, text, flags, INT_MIN, INT_MAX)
// Numbers: any 32 bits (D), 0 or 1 (B), or lo to hi (R).
#define PN_D(M, number) PN_VALUE_NAMED(L"" #M, M, static_cast<int>(number), nullptr, 0)
#define PN_DF(M, number, flags) PN_VALUE_NAMED(L"" #M, M, static_cast<int>(number), nullptr, flags)
#define PN_R(M, number, lo, hi) PN_VALUE_RANGED(L"" #M, M, number, nullptr, 0, lo, hi)
#define PN_B(M, number) PN_R(M, number, 0, 1)
#define PN_BF(M, number, flags) PN_VALUE_RANGED(L"" #M, M, number, nullptr, flags, 0, 1)
#define PN_S(M, text) PN_VALUE_NAMED(L"" #M, M, 0, text, 0)
#define PN_SF(M, text, flags) PN_VALUE_NAMED(L"" #M, M, 0, text, flags)

// A custom-key row: read with 0, 0 and an empty command when missing; a reset keeps the
// command name.
#define PN_CUSTOMKEY(NN, i)                                                                        \
    PN_VALUE_RANGED(L"CustomKey_Enable_" #NN, customKey[i].bEnable, 0, nullptr,                    \
                    SETTINGF_LOAD_FROM_DEFAULT, 0, 1),                                             \
        PN_VALUE_RANGED(L"CustomKey_Key_" #NN, customKey[i].nKey, 0, nullptr,                      \
                        SETTINGF_LOAD_FROM_DEFAULT, 0, 0xFFF),                                     \
        PN_VALUE_NAMED(L"CustomKey_Cmd_" #NN, customKey[i].sCmd, 0, L"",                           \
                       SETTINGF_LOAD_FROM_DEFAULT | SETTINGF_KEEP_ON_RESET)

#define PN_MOUSE(row)                                                                              \
    PN_BF(mouseCustom.row.bEnable, 0, SETTINGF_MOUSE_ROW),                                         \
        PN_SF(mouseCustom.row.sCmd, L"CMD_NOOPERATION", SETTINGF_MOUSE_ROW)

// Slot i of recentFolderList; SetDefaults empties the list itself.
#define PN_RECENT(i)                                                                               \
    {                                                                                              \
        L"RecentFolder" #i, SETTING_STRING, SETTINGF_RECENT_FOLDER | SETTINGF_KEEP_ON_RESET, 0,    \
            nullptr, nullptr, i, 0, 0                                                              \
    }

constexpr CSettingValue g_settingValues[] = {
    PN_BF(bIsFirst, 1, SETTINGF_SAVED_AS_ZERO),

    PN_BF(bUseSnap, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_B(bDoNotRemeberRecentFolder, 0),
    PN_B(bOnlyOneInstance, 0),
    PN_B(bAskDelete, 1),
    PN_B(bNoCenterMessage2, 1),
    PN_B(bAlwaysOnTop, 0),
    PN_B(bESC2Exit, 1),
    PN_BF(bCheckUpdate, 1, SETTINGF_SYSTEM_DEFAULT),
    PN_B(bCheckUpdateMinor, 0),
    PN_R(nLastFileActionImage, 2, 0, 3),
    PN_R(nLastFileActionArchive, 1, 0, 3),
    PN_B(bShowBorder, 1),
    PN_B(bShowOverlayFileInfo, 0),
    PN_B(bSaveZoomFix, 0),
    PN_B(bDoNotShowTitleBar, 0),
    PN_B(bDoNotShowControlBar, 0),
    PN_B(bDoNotShowSideArrow, 0),
    PN_B(bDoNotShowAnimInfo, 0),
    PN_B(bDoNotShowZoomInfo, 0),
    PN_B(bHideSideArrow, 0),
    PN_B(bUseSmallExifFont, 0),
    PN_B(bUseBkgndImage, 0),

    PN_S(sBkgndFile, L""),

    PN_D(clrBkgnd, 0x202020),
    PN_DF(clrBorder, 0xFFFFFFFF, SETTINGF_SYSTEM_DEFAULT),
    PN_B(bExifRotation, 1),
    PN_B(bUseStrongSharpen, 0),
    PN_B(bCacheImage, 1),
    PN_D(nCacheMemorySizeMB, 300),
    PN_B(bAlignTopWhenLargeImage, 1),
    PN_B(bUsePreviewMode, 1),
    PN_B(bApplyICC, 1),
    PN_B(bApplyMonitorICC, 0),
    PN_R(nGifTransOption, 0, 0, 2),
    PN_R(nImageTransOption, 2, 0, 2),
    PN_R(nInterpolateMode, 0, 0, 2),
    PN_R(nPageTurnEffect, 0, 0, 3),

    PN_CUSTOMKEY(00, 0),
    PN_CUSTOMKEY(01, 1),
    PN_CUSTOMKEY(02, 2),
    PN_CUSTOMKEY(03, 3),
    PN_CUSTOMKEY(04, 4),
    PN_CUSTOMKEY(05, 5),
    PN_CUSTOMKEY(06, 6),
    PN_CUSTOMKEY(07, 7),
    PN_CUSTOMKEY(08, 8),
    PN_CUSTOMKEY(09, 9),
    PN_CUSTOMKEY(10, 10),

    PN_MOUSE(lbtn),
    PN_MOUSE(mbtn),
    PN_MOUSE(rbtn),
    PN_MOUSE(xbtn),
    PN_MOUSE(ybtn),
    PN_MOUSE(wheelup),
    PN_MOUSE(wheeldn),

    PN_B(bDblClick2Maximize, 1),
    PN_B(bLeftClick2PageTurn, 0),
    PN_B(bAutoBookmark, 0),
    PN_B(bShareSetting, 1),
    PN_B(bRememberFilePosInArchive, 1),
    PN_R(nMaxBookmark, 30, 1, SETTINGS_BOOKMARK_SLOTS),
    PN_B(shell_useShellMenu, 1),
    PN_B(shell_transformDlg, 1),
    PN_B(shell_showWithPixelnest, 1),
    PN_B(shell_previewImage, 1),
    PN_B(shell_showIcon, 1),
    PN_B(shell_showImageInfo, 0),
    PN_B(shell_thumbWebp, 1),
    PN_B(shell_thumbPSD, 0),
    PN_B(shell_thumbPSB, 0),

    PN_S(sStoreFilePath, L""),
    PN_S(sStoreFilePath2, L""),
    PN_S(sExtProg0, L""),

    PN_B(bPageTurnWav, 0),
    PN_B(bDoNotLoadRawImageFile, 0),
    PN_B(bSkipRawImageWhenJpgExist, 1),
    PN_B(bReadThumbnailWhenLoadRaw, 1),
    PN_B(bResizeImageToFitImge, 0),
    PN_B(bDisableScreenSaver, 0),

    PN_SF(langFileName, L"", SETTINGF_SYSTEM_DEFAULT | SETTINGF_LANGUAGE_FILE),

    PN_R(maximizeStatus, 0, 0, 2),
    PN_DF(wnd_l, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_DF(wnd_t, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_DF(wnd_r, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_DF(wnd_b, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_D(nPageSelectDlgW, 0),
    PN_D(nPageSelectDlgH, 0),
    PN_D(nPageSelectColW1, 155),
    PN_D(nPageSelectColW2, 110),
    PN_D(pageSelectDlgPrevImgHeight, 100),
    PN_B(bShowThumbnailImage, 1),
    PN_D(nBookmarkEditDlgW, 0),
    PN_D(nBookmarkEditDlgH, 0),
    PN_D(wndSF_w, 0),
    PN_D(wndSF_h, 0),
    PN_D(transfDlg_w, 0),
    PN_D(transfDlg_h, 0),
    PN_D(printInfo.nMarginLMM, 15),
    PN_D(printInfo.nMarginTMM, 15),
    PN_D(printInfo.nMarginRMM, 15),
    PN_D(printInfo.nMarginBMM, 15),
    PN_B(printInfo.bRotate, 0),
    PN_B(printInfo.bFitIn, 0),
    PN_D(printInfo.nRatioPercent, 100),

    PN_SF(sRecentFolder, L"", SETTINGF_PICTURES_IF_NOT_REMEMBERED),
    PN_S(sLastCheckDay, L""),

    PN_D(serverBuildNo, 0),
    PN_D(serverBuildNoCur, 0),
    PN_D(movecursorCount, 0),
    PN_R(nStretchModeA, 1, 0, 4),
    PN_R(nStretchModeN, 1, 0, 4),
    PN_R(nFilterMode, 1, 0, 2),
    PN_R(nSortMethod, 0, 0, 3),
    PN_B(bSortDescending, 0),
    PN_B(bStretchWhenSmall, 0),
    PN_B(bSlideshowLoop, 0),
    PN_B(bSlideshowRandom, 0),
    PN_B(bLockTitlebarNormal, 1),
    PN_B(bLockTitlebarFull, 0),
    PN_B(bLockControlbar, 1),
    PN_BF(bZoomFix, 0, SETTINGF_IF_SAVEZOOMFIX),
    PN_B(bShowExif, 0),
    PN_R(wallpaper_bkcolorMode, 0, 0, 2),
    PN_D(wallpaper_bkcolor, 0xFFFFFF),

    PN_RECENT(0),
    PN_RECENT(1),
    PN_RECENT(2),
    PN_RECENT(3),
    PN_RECENT(4),
    PN_RECENT(5),
    PN_RECENT(6),
    PN_RECENT(7),
    PN_RECENT(8),
    PN_RECENT(9),

    PN_R(transf.rotate, 0, 0, 4),
    PN_R(transf.resize, 0, 0, 5),
    PN_D(transf.resize_cx, 640),
    PN_D(transf.resize_cy, 480),
    PN_R(transf.format, 0, 0, 5),
    PN_R(transf.format_quality, 90, 0, 100),
    PN_R(transf.target_folder, 0, 0, 2),
    PN_S(transf.sTargetFolder, L""),
    PN_S(transf.sFileNameHeader, L""),
    PN_D(transf.clrBkgnd, 0),
};

namespace {

constexpr int CountKind(bool text)
{
    int n = 0;
    for (const CSettingValue& v : g_settingValues)
        n += (v.kind == SETTING_STRING) == text ? 1 : 0;
    return n;
}

// The store's format: 137 numbers and 37 texts besides the bookmark and archive slots.
static_assert(CountKind(false) == 137, "stored numbers");
static_assert(CountKind(true) == 37, "stored texts");
static_assert(sizeof(g_settingValues) / sizeof(g_settingValues[0]) == SETTINGS_VALUE_COUNT,
              "the table's size");

} // namespace

#undef PN_VALUE_RANGED
#undef PN_VALUE_NAMED
#undef PN_R
#undef PN_B
#undef PN_BF
#undef PN_D
#undef PN_DF
#undef PN_S
#undef PN_SF
#undef PN_CUSTOMKEY
#undef PN_MOUSE
#undef PN_RECENT
