// The stored values of CSettings, in store order. A value's name is its member's name as
// written ("printInfo.nMarginLMM" for a field of a sub-record), misspellings included; only
// the numbered rows and slots have names of their own.
#include "engine/CSettingsValues.h"

#include "engine/CSettings.h"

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

// A value named after its member (M) or with a name of its own.
#define PN_VALUE_NAMED(name, M, number, text, flags)                                               \
    {                                                                                              \
        name, KindOf<decltype(std::declval<CSettings&>().M)>(), flags, number, text,               \
            [](CSettings& s) -> void* { return &s.M; }, -1                                         \
    }
#define PN_D(M, number) PN_VALUE_NAMED(L"" #M, M, static_cast<int>(number), nullptr, 0)
#define PN_DF(M, number, flags) PN_VALUE_NAMED(L"" #M, M, static_cast<int>(number), nullptr, flags)
#define PN_S(M, text) PN_VALUE_NAMED(L"" #M, M, 0, text, 0)
#define PN_SF(M, text, flags) PN_VALUE_NAMED(L"" #M, M, 0, text, flags)

// A custom-key row: read with 0, 0 and an empty command when missing; a reset keeps the
// command name.
#define PN_CUSTOMKEY(NN, i)                                                                        \
    PN_VALUE_NAMED(L"CustomKey_Enable_" #NN, customKey[i].bEnable, 0, nullptr,                     \
                   SETTINGF_LOAD_FROM_DEFAULT),                                                    \
        PN_VALUE_NAMED(L"CustomKey_Key_" #NN, customKey[i].nKey, 0, nullptr,                       \
                       SETTINGF_LOAD_FROM_DEFAULT),                                                \
        PN_VALUE_NAMED(L"CustomKey_Cmd_" #NN, customKey[i].sCmd, 0, L"",                           \
                       SETTINGF_LOAD_FROM_DEFAULT | SETTINGF_KEEP_ON_RESET)

#define PN_MOUSE(row)                                                                              \
    PN_DF(mouseCustom.row.bEnable, 0, SETTINGF_MOUSE_ROW),                                         \
        PN_SF(mouseCustom.row.sCmd, L"CMD_NOOPERATION", SETTINGF_MOUSE_ROW)

// Slot i of recentFolderList; SetDefaults empties the list itself.
#define PN_RECENT(i)                                                                               \
    {                                                                                              \
        L"RecentFolder" #i, SETTING_STRING, SETTINGF_RECENT_FOLDER | SETTINGF_KEEP_ON_RESET, 0,    \
            nullptr, nullptr, i                                                                    \
    }

constexpr CSettingValue g_settingValues[] = {
    PN_DF(bIsFirst, 1, SETTINGF_SAVED_AS_ZERO),

    PN_DF(bUseSnap, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_D(bDoNotRemeberRecentFolder, 0),
    PN_D(bOnlyOneInstance, 0),
    PN_D(bAskDelete, 1),
    PN_D(bNoCenterMessage2, 1),
    PN_D(bAlwaysOnTop, 0),
    PN_D(bESC2Exit, 1),
    PN_DF(bCheckUpdate, 1, SETTINGF_SYSTEM_DEFAULT),
    PN_D(bCheckUpdateMinor, 0),
    PN_D(nLastFileActionImage, 2),
    PN_D(nLastFileActionArchive, 1),
    PN_D(bShowBorder, 1),
    PN_D(bShowOverlayFileInfo, 0),
    PN_D(bSaveZoomFix, 0),
    PN_D(bDoNotShowTitleBar, 0),
    PN_D(bDoNotShowControlBar, 0),
    PN_D(bDoNotShowSideArrow, 0),
    PN_D(bDoNotShowAnimInfo, 0),
    PN_D(bDoNotShowZoomInfo, 0),
    PN_D(bHideSideArrow, 0),
    PN_D(bUseSmallExifFont, 0),
    PN_D(bUseBkgndImage, 0),

    PN_S(sBkgndFile, L""),

    PN_D(clrBkgnd, 0x202020),
    PN_DF(clrBorder, 0xFFFFFFFF, SETTINGF_SYSTEM_DEFAULT),
    PN_D(bExifRotation, 1),
    PN_D(bUseStrongSharpen, 0),
    PN_D(bCacheImage, 1),
    PN_D(nCacheMemorySizeMB, 300),
    PN_D(bAlignTopWhenLargeImage, 1),
    PN_D(bUsePreviewMode, 1),
    PN_D(bApplyICC, 1),
    PN_D(bApplyMonitorICC, 0),
    PN_D(nGifTransOption, 0),
    PN_D(nImageTransOption, 2),
    PN_D(nInterpolateMode, 0),
    PN_D(nPageTurnEffect, 0),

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

    PN_D(bDblClick2Maximize, 1),
    PN_D(bLeftClick2PageTurn, 0),
    PN_D(bAutoBookmark, 0),
    PN_D(bShareSetting, 1),
    PN_D(bRememberFilePosInArchive, 1),
    PN_D(nMaxBookmark, 30),
    PN_D(shell_useShellMenu, 1),
    PN_D(shell_transformDlg, 1),
    PN_D(shell_showWithPixelnest, 1),
    PN_D(shell_previewImage, 1),
    PN_D(shell_showIcon, 1),
    PN_D(shell_showImageInfo, 0),
    PN_D(shell_thumbWebp, 1),
    PN_D(shell_thumbPSD, 0),
    PN_D(shell_thumbPSB, 0),

    PN_S(sStoreFilePath, L""),
    PN_S(sStoreFilePath2, L""),
    PN_S(sExtProg0, L""),

    PN_D(bPageTurnWav, 0),
    PN_D(bDoNotLoadRawImageFile, 0),
    PN_D(bSkipRawImageWhenJpgExist, 1),
    PN_D(bReadThumbnailWhenLoadRaw, 1),
    PN_D(bResizeImageToFitImge, 0),
    PN_D(bDisableScreenSaver, 0),

    PN_SF(langFileName, L"", SETTINGF_SYSTEM_DEFAULT | SETTINGF_LANGUAGE_FILE),

    PN_D(maximizeStatus, 0),
    PN_DF(wnd_l, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_DF(wnd_t, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_DF(wnd_r, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_DF(wnd_b, 0, SETTINGF_SYSTEM_DEFAULT),
    PN_D(nPageSelectDlgW, 0),
    PN_D(nPageSelectDlgH, 0),
    PN_D(nPageSelectColW1, 155),
    PN_D(nPageSelectColW2, 110),
    PN_D(pageSelectDlgPrevImgHeight, 100),
    PN_D(bShowThumbnailImage, 1),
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
    PN_D(printInfo.bRotate, 0),
    PN_D(printInfo.bFitIn, 0),
    PN_D(printInfo.nRatioPercent, 100),

    PN_SF(sRecentFolder, L"", SETTINGF_PICTURES_IF_NOT_REMEMBERED),
    PN_S(sLastCheckDay, L""),

    PN_D(serverBuildNo, 0),
    PN_D(serverBuildNoCur, 0),
    PN_D(movecursorCount, 0),
    PN_D(nStretchModeA, 1),
    PN_D(nStretchModeN, 1),
    PN_D(nFilterMode, 1),
    PN_D(nSortMethod, 0),
    PN_D(bSortDescending, 0),
    PN_D(bStretchWhenSmall, 0),
    PN_D(bSlideshowLoop, 0),
    PN_D(bSlideshowRandom, 0),
    PN_D(bLockTitlebarNormal, 1),
    PN_D(bLockTitlebarFull, 0),
    PN_D(bLockControlbar, 1),
    PN_DF(bZoomFix, 0, SETTINGF_IF_SAVEZOOMFIX),
    PN_D(bShowExif, 0),
    PN_D(wallpaper_bkcolorMode, 0),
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

    PN_D(transf.rotate, 0),
    PN_D(transf.resize, 0),
    PN_D(transf.resize_cx, 640),
    PN_D(transf.resize_cy, 480),
    PN_D(transf.format, 0),
    PN_D(transf.format_quality, 90),
    PN_D(transf.target_folder, 0),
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

#undef PN_VALUE_NAMED
#undef PN_D
#undef PN_DF
#undef PN_S
#undef PN_SF
#undef PN_CUSTOMKEY
#undef PN_MOUSE
#undef PN_RECENT
