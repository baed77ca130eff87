// The option record: construction values, defaults, the default window rectangle, the photo
// folder, the text hash and the global instance.
#include "engine/CSettings.h"

#include "engine/CSettingsValues.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XWindowsVersion.h"
#include "tests/engine/SettingsTestStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectConstructionValues(const CSettings& s)
{
    EXPECT_FALSE(s.storeKey.IsOpen());
    EXPECT_EQ(s.storeIni.GetSectionCount(), 0);
    EXPECT_EQ(s.bPortable, 0);
    EXPECT_EQ(s.bIsFirst, 0);
    EXPECT_EQ(s.nMaxBookmark, 0);
    EXPECT_EQ(s.clrBorder, 0u);
    EXPECT_TRUE(s.langFileName.IsEmpty());
    EXPECT_TRUE(s.bookmarkList.IsEmpty());
    EXPECT_TRUE(s.recentFolderList.IsEmpty());
    for (const CCustomKey& key : s.customKey) {
        EXPECT_EQ(key.bEnable, 0);
        EXPECT_EQ(key.nKey, 0);
        EXPECT_TRUE(key.sCmd.IsEmpty());
    }
    for (int i = 0; i < SETTINGS_MOUSECOMMAND_COUNT; i++) {
        EXPECT_EQ(s.mouseCustom.Row(i)->bEnable, 0);
        EXPECT_EQ(Text(s.mouseCustom.Row(i)->sCmd), L"CMD_NOOPERATION");
    }
    EXPECT_EQ(s.mouseCustom.Row(7), nullptr);
    EXPECT_EQ(s.printInfo.nMarginLMM, 15);
    EXPECT_EQ(s.printInfo.nMarginBMM, 15);
    EXPECT_EQ(s.printInfo.bRotate, 0);
    EXPECT_EQ(s.printInfo.nRatioPercent, 100);
    EXPECT_EQ(s.transf.resize_cx, 640);
    EXPECT_EQ(s.transf.resize_cy, 480);
    EXPECT_EQ(s.transf.format_quality, 90);
}

TEST(CSettings, ConstructionValues)
{
    CSettings settings;
    ExpectConstructionValues(settings);
}

TEST(CSettings, GlobalInstanceIsBuiltByItsStartupHook)
{
    // The test program's environment ran the hook (see tests/engine); running it again
    // changes nothing.
    InitSettingsGlobals();
    EXPECT_EQ(g_settings.printInfo.nRatioPercent, 100);
    EXPECT_EQ(Text(g_settings.mouseCustom.wheeldn.sCmd), L"CMD_NOOPERATION");
}

// Every value's default from the table, read back through the members.
TEST(CSettings, DefaultsOfTheValueTable)
{
    CSettings settings;
    settings.SetDefaults();
    struct Expected
    {
        const wchar_t* name;
        int number;
    };
    const Expected numbers[] = {
        {L"bIsFirst", 1},
        {L"bAskDelete", 1},
        {L"bNoCenterMessage2", 1},
        {L"bESC2Exit", 1},
        {L"nLastFileActionImage", 2},
        {L"nLastFileActionArchive", 1},
        {L"bShowBorder", 1},
        {L"clrBkgnd", 0x202020},
        {L"bExifRotation", 1},
        {L"bCacheImage", 1},
        {L"nCacheMemorySizeMB", 300},
        {L"bAlignTopWhenLargeImage", 1},
        {L"bUsePreviewMode", 1},
        {L"bApplyICC", 1},
        {L"nImageTransOption", 2},
        {L"bDblClick2Maximize", 1},
        {L"bShareSetting", 1},
        {L"bRememberFilePosInArchive", 1},
        {L"nMaxBookmark", 30},
        {L"shell_useShellMenu", 1},
        {L"shell_showImageInfo", 0},
        {L"shell_thumbWebp", 1},
        {L"shell_thumbPSD", 0},
        {L"bSkipRawImageWhenJpgExist", 1},
        {L"bReadThumbnailWhenLoadRaw", 1},
        {L"nPageSelectColW1", 155},
        {L"nPageSelectColW2", 110},
        {L"pageSelectDlgPrevImgHeight", 100},
        {L"bShowThumbnailImage", 1},
        {L"printInfo.nMarginTMM", 15},
        {L"printInfo.nRatioPercent", 100},
        {L"nStretchModeA", 1},
        {L"nStretchModeN", 1},
        {L"nFilterMode", 1},
        {L"bLockTitlebarNormal", 1},
        {L"bLockTitlebarFull", 0},
        {L"bLockControlbar", 1},
        {L"wallpaper_bkcolor", 0xFFFFFF},
        {L"transf.resize_cx", 640},
        {L"transf.resize_cy", 480},
        {L"transf.format_quality", 90},
        {L"CustomKey_Key_10", 0},
    };
    for (const Expected& e : numbers) {
        const CSettingValue* found = nullptr;
        for (const CSettingValue& value : g_settingValues) {
            if (value.pszName && std::wstring(value.pszName) == e.name)
                found = &value;
        }
        ASSERT_NE(found, nullptr) << e.name;
        void* member = found->pfnMember(settings);
        const int got = found->kind == SETTING_INT
                            ? *static_cast<int*>(member)
                            : static_cast<int>(*static_cast<COLORREF*>(member));
        EXPECT_EQ(got, e.number) << e.name;
    }
    EXPECT_EQ(settings.bUgoiraAsAnimation, 1);
    EXPECT_TRUE(settings.sStoreFilePath.IsEmpty());
}

TEST(CSettings, DefaultsThatDependOnTheSystem)
{
    const RECT workArea = {0, 0, 1920, 1040};
    const int savedPortable = g_appConfig.is_portable;
    const CStringW savedLanguage = g_appConfig.default_lang_file;
    g_appConfig.default_lang_file = L"German.ini";

    CSettings settings;
    g_appConfig.is_portable = 0;
    settings.SetDefaultsFor(XWINVER_7_SP1, workArea);
    EXPECT_EQ(settings.bPortable, 0);
    EXPECT_EQ(settings.bUseSnap, 1);
    EXPECT_EQ(settings.bCheckUpdate, 1);
    EXPECT_EQ(settings.clrBorder, 0xFBC88Du);
    EXPECT_EQ(Text(settings.langFileName), L"German.ini");
    EXPECT_EQ(settings.wnd_l, 464);
    EXPECT_EQ(settings.wnd_b, 892);

    g_appConfig.is_portable = 1;
    settings.SetDefaultsFor(XWINVER_10, workArea);
    EXPECT_EQ(settings.bPortable, 1);
    EXPECT_EQ(settings.bUseSnap, 0);
    EXPECT_EQ(settings.bCheckUpdate, 0);
    EXPECT_EQ(settings.clrBorder, 0xFFFFFFFFu);
    g_appConfig.is_portable = savedPortable;
    g_appConfig.default_lang_file = savedLanguage;

    // The running system: whatever it is, SetDefaults asks it.
    settings.SetDefaults();
    EXPECT_EQ(settings.bUseSnap, GetWindowsVersion() < XWINVER_8 ? 1 : 0);
    EXPECT_LT(settings.wnd_l, settings.wnd_r);
}

TEST(CSettings, ResetKeepsListsAndCommandNames)
{
    CSettings settings;
    settings.customKey[3] = {1, 0x225, L"CMD_PREV"};
    settings.mouseCustom.rbtn = {1, L"CMD_CONTEXT_MENU"};
    settings.bookmarkList.Add(CStringW(L"C:\\a.jpg"));
    settings.SetArchivePosition(L"C:\\b.zip", L"c.jpg");
    settings.recentFolderList.AddTail(CStringW(L"C:\\d\\"));
    settings.sStoreFilePath = L"C:\\photos";
    settings.SetDefaults();

    EXPECT_EQ(settings.customKey[3].bEnable, 0);
    EXPECT_EQ(settings.customKey[3].nKey, 0);
    EXPECT_EQ(Text(settings.customKey[3].sCmd), L"CMD_PREV");
    EXPECT_EQ(settings.mouseCustom.rbtn.bEnable, 0);
    EXPECT_EQ(Text(settings.mouseCustom.rbtn.sCmd), L"CMD_NOOPERATION");
    EXPECT_EQ(settings.bookmarkList.GetCount(), 1u);
    EXPECT_EQ(settings.archivePosList.GetCount(), 1u);
    EXPECT_TRUE(settings.recentFolderList.IsEmpty());
    EXPECT_TRUE(settings.sStoreFilePath.IsEmpty());

    settings.ClearLists();
    EXPECT_TRUE(settings.bookmarkList.IsEmpty());
    EXPECT_TRUE(settings.archivePosList.IsEmpty());
}

TEST(CSettings, DefaultWindowRectangle)
{
    struct Case
    {
        RECT workArea;
        RECT window;
    };
    const Case cases[] = {
        // 274 plus 19 steps of 10 across; 148 down with no step: 992 x 744.
        {{0, 0, 1920, 1040}, {464, 148, 1456, 892}},
        // 916 x 732: no step.
        {{0, 0, 1280, 1024}, {182, 146, 1098, 878}},
        // A work area that does not start at the origin (a taskbar left and top).
        {{60, 40, 1340, 1064}, {242, 186, 1158, 918}},
        {{0, 0, 3840, 2160}, {1428, 688, 2412, 1472}},
    };
    for (const Case& c : cases) {
        const RECT r = CSettings::GetDefaultWindowRect(c.workArea);
        EXPECT_EQ(r.left, c.window.left) << c.workArea.right;
        EXPECT_EQ(r.top, c.window.top) << c.workArea.right;
        EXPECT_EQ(r.right, c.window.right) << c.workArea.right;
        EXPECT_EQ(r.bottom, c.window.bottom) << c.workArea.right;
    }
}

TEST(CSettings, PhotoFolderDefault)
{
    CSettings settings;
    settings.sStoreFilePath = L"Q:\\gone\\";
    settings.SetPhotoFolderDefault();
    EXPECT_EQ(Text(settings.sStoreFilePath), L"Q:\\gone\\");

    settings.sStoreFilePath.Empty();
    settings.SetPhotoFolderDefault();
    const std::wstring name = g_language.GetText(L"TEXT_PHOTOFOLDER_NAME", L"TEXT");
    const std::wstring path = Text(settings.sStoreFilePath);
    ASSERT_GT(path.size(), name.size() + 1);
    // The Pictures folder, "\" and the name (a documents folder adds a trailing "\").
    const std::wstring tail = path.back() == L'\\' ? path.substr(0, path.size() - 1) : path;
    EXPECT_EQ(tail.substr(tail.size() - name.size() - 1), L"\\" + name);
}

TEST(CSettings, HashTextMd5)
{
    EXPECT_EQ(Text(HashTextMd5(L"")), L"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Text(HashTextMd5(nullptr)), L"d41d8cd98f00b204e9800998ecf8427e");
    // The UTF-16LE code units: "a" is the two bytes 61 00.
    EXPECT_EQ(Text(HashTextMd5(L"a")), L"4144e195f46de78a3623da7364d04f11");
    EXPECT_EQ(Text(HashTextMd5(L"C:\\Comics\\x.zip")), L"629ded99989598f2d847f6f966c9cbd3");
}

} // namespace
