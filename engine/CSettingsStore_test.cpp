// The settings store in both modes: every value's round trip, what a load keeps, the special
// rules of single values, the recent folders, the language-file check and the portable file.
#include "engine/CSettings.h"

#include "engine/CSettingsValues.h"
#include "foundation/XAppPaths.h"
#include "tests/engine/SettingsTestStore.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <algorithm>
#include <string.h>
#include <string>

namespace {

// Runs each parameterised test against both stores: the parameter picks the registry for false and
// the portable ini for true, and GoogleTest builds a fresh fixture, and so a fresh store object,
// for each run. A test puts raw values into the store or sets members, passes every CSettings
// through store.Prepare before its first Load or Save, and then checks both the members and the
// stored values. Looking at the store directly matters, because an error made the same way in Save
// and Load would cancel out in a plain round trip.
class SettingsStoreTest : public ::testing::TestWithParam<bool>
{
protected:
    SettingsStoreTest() : store(GetParam()) {}

    SettingsTestStore store;
};

// A distinct value for every table entry: numbers of both signs, texts with non-ASCII
// characters and a ';' (quoted in the ini).
int NumberFor(int index)
{
    // Odd indexes give negatives and even ones positives: 3 gives -1003 and 4 gives 7004. The
    // negatives exercise the sign handling of the ini, where -1003 is written as signed text and
    // wcstoul brings the same 32 bits back.
    return index % 2 ? -(1000 + index) : 7000 + index;
}
std::wstring TextFor(int index)
{
    // The index makes each text unique, so two table entries that share a member or a stored name
    // by mistake show up as a mismatch.
    return L"v\u00e4lue;" + std::to_wstring(index) + L" \u65e5";
}

// NumberFor where the value may hold any number, else a number of its range.
int NumberInRange(const CSettingValue& value, int index)
{
    // A full int range must be taken out first: its width, nMax - nMin + 1, does not fit an int.
    if (value.nMin == INT_MIN && value.nMax == INT_MAX)
        return NumberFor(index);
    // Wraps the index into the range, both ends included: for 1..500, index 7 gives 8 and index
    // 500 gives 1 again. Without this, Load would reject the number as out of range and the round
    // trip would fail. The width of the range has to fit an int.
    return value.nMin + index % (value.nMax - value.nMin + 1);
}

// Gives the members behind the table their test values. The fixed assignments after the loop must
// stay after it, since the loop also writes to those two switches.
void FillDistinct(CSettings& settings)
{
    for (int i = 0; i < SETTINGS_VALUE_COUNT; i++) {
        const CSettingValue& value = g_settingValues[i];
        if (value.flags & SETTINGF_RECENT_FOLDER)
            continue;
        // The table hands out an untyped pointer, so the cast has to follow value.kind, just as in
        // Load and Save.
        void* member = value.pfnMember(settings);
        if (value.kind == SETTING_INT)
            *static_cast<int*>(member) = NumberInRange(value, i);
        else if (value.kind == SETTING_COLOR)
            *static_cast<COLORREF*>(member) = static_cast<COLORREF>(NumberFor(i));
        else
            *static_cast<CStringW*>(member) = TextFor(i).c_str();
    }
    // The two switches of other values' rules: bZoomFix is loaded, sRecentFolder stored.
    settings.bSaveZoomFix = 1;
    // With 1 here, Save would store the pictures folder in place of sRecentFolder and the
    // comparison with the member would fail.
    settings.bDoNotRemeberRecentFolder = 0;
    settings.recentFolderList.RemoveAll();
    // Fills exactly as many folders as there are slots, so no slot is stored empty; an empty one
    // would end the list early on loading.
    for (int i = 0; i < SETTINGS_RECENTFOLDER_SLOTS; i++)
        settings.recentFolderList.AddTail(
            CStringW((L"C:\\recent " + std::to_wstring(i) + L"\\").c_str()));
}

// Saves a filled record, loads it into a second one and compares three things for each table
// entry: the saved member, the loaded member and the value in the store.
TEST_P(SettingsStoreTest, EveryValueRoundTrips)
{
    CSettings saved;
    store.Prepare(saved);
    FillDistinct(saved);
    saved.Save();

    CSettings loaded;
    store.Prepare(loaded);
    // The language check would replace a name that is not a file under "langs\".
    store.AddLanguageFile(Text(saved.langFileName));
    // The second record starts from its own defaults, so a value that Load skips keeps a default
    // that differs from the distinct one, apart from a chance match in a narrow range such as
    // 0..1.
    loaded.Load();

    int numbers = 0;
    int texts = 0;
    for (int i = 0; i < SETTINGS_VALUE_COUNT; i++) {
        const CSettingValue& value = g_settingValues[i];
        const std::wstring name = value.pszName;
        if (value.flags & SETTINGF_RECENT_FOLDER) {
            // Stops the test if the list is too short, because FindIndex would then give a null
            // position that GetAt cannot take.
            ASSERT_LT(static_cast<size_t>(value.nSlot), loaded.recentFolderList.GetCount());
            POSITION pos = loaded.recentFolderList.FindIndex(static_cast<size_t>(value.nSlot));
            EXPECT_EQ(Text(loaded.recentFolderList.GetAt(pos)),
                      L"C:\\recent " + std::to_wstring(value.nSlot) + L"\\");
            std::wstring stored;
            EXPECT_TRUE(store.GetString(name, stored)) << name;
            texts++;
            continue;
        }
        void* savedMember = value.pfnMember(saved);
        void* loadedMember = value.pfnMember(loaded);
        if (value.kind == SETTING_STRING) {
            EXPECT_EQ(Text(*static_cast<CStringW*>(loadedMember)),
                      Text(*static_cast<CStringW*>(savedMember)))
                << name;
            // Checked apart from the loaded member: this shows that the text reached the store
            // under the table's name.
            std::wstring stored;
            EXPECT_TRUE(store.GetString(name, stored)) << name;
            EXPECT_EQ(stored, Text(*static_cast<CStringW*>(savedMember))) << name;
            texts++;
            continue;
        }
        // Both kinds are brought to a DWORD so that one comparison serves them; a negative int
        // compares by its bits, -1003 as 0xFFFFFC15.
        const DWORD expected = value.kind == SETTING_INT
                                   ? static_cast<DWORD>(*static_cast<int*>(savedMember))
                                   : *static_cast<COLORREF*>(savedMember);
        const DWORD got = value.kind == SETTING_INT
                              ? static_cast<DWORD>(*static_cast<int*>(loadedMember))
                              : *static_cast<COLORREF*>(loadedMember);
        DWORD stored = 0;
        EXPECT_TRUE(store.GetDword(name, stored)) << name;
        // Save writes 0 for these entries without looking at the member, so the saved record's own
        // number is no guide here. The zero is then what the second record loads.
        if (value.flags & SETTINGF_SAVED_AS_ZERO) {
            EXPECT_EQ(stored, 0u) << name;
            EXPECT_EQ(got, 0u) << name;
        } else {
            EXPECT_EQ(stored, expected) << name;
            EXPECT_EQ(got, expected) << name;
        }
        numbers++;
    }
    // These totals pin the size of the table: whoever adds or removes an entry must adjust them.
    // The texts include the ten recent-folder slots, which leaves 27 plain strings.
    EXPECT_EQ(numbers, 137);
    EXPECT_EQ(texts, 37);
}

// Guards the names themselves. A round trip cannot do that, since a renamed entry would still be
// saved and loaded under its new name while existing stores lost the value.
TEST_P(SettingsStoreTest, StoredNamesAreTheFormatsNames)
{
    CSettings settings;
    store.Prepare(settings);
    settings.Save();
    // Names that a store written by another build must share, spelling included.
    for (const wchar_t* name : {L"bIsFirst",
                                L"bDoNotRemeberRecentFolder",
                                L"bResizeImageToFitImge",
                                L"clrBkgnd",
                                L"CustomKey_Enable_00",
                                L"CustomKey_Key_07",
                                L"CustomKey_Cmd_10",
                                L"mouseCustom.lbtn.bEnable",
                                L"mouseCustom.wheeldn.sCmd",
                                L"shell_showWithPixelnest",
                                L"printInfo.nRatioPercent",
                                L"wallpaper_bkcolor",
                                L"RecentFolder0",
                                L"RecentFolder9",
                                L"transf.sFileNameHeader",
                                L"transf.clrBkgnd",
                                L"BMPath0",
                                L"BMPath29",
                                L"ARCHIVEBMPath00",
                                L"ARCHIVEBMPath49"})
        EXPECT_TRUE(store.Has(name)) << name;
    // The numbered names lie one past the last slot of their group, so together with the list
    // above they fix where each group ends. The first two must stay out of the store altogether.
    for (const wchar_t* name : {L"bPortable", L"bUgoiraAsAnimation", L"BMPath30",
                                L"ARCHIVEBMPath50", L"RecentFolder10", L"CustomKey_Enable_11"})
        EXPECT_FALSE(store.Has(name)) << name;

    // A fresh store's first values: the first-run marker is cleared, the defaults written.
    DWORD number = 1;
    // The number starts at 1, so the 0 expected next can only have come from the store.
    EXPECT_TRUE(store.GetDword(L"bIsFirst", number));
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(store.GetDword(L"nCacheMemorySizeMB", number));
    EXPECT_EQ(number, 300u);
    std::wstring text;
    EXPECT_TRUE(store.GetString(L"mouseCustom.rbtn.sCmd", text));
    EXPECT_EQ(text, L"CMD_NOOPERATION");
    EXPECT_TRUE(store.GetString(L"ARCHIVEBMPath00", text));
    EXPECT_EQ(text, store.Portable() ? L"" : L" "); // a single space, trimmed by the ini reader
}

// Load starts from the member's current value and replaces it only when a stored one is read and
// accepted. The members below are given values other than their defaults, so falling back to the
// default would be noticed.
TEST_P(SettingsStoreTest, MissingValuesKeepTheMembers)
{
    store.PutDword(L"bIsFirst", 0);
    store.PutDword(L"nCacheMemorySizeMB", 5); // not range-checked
    store.PutDword(L"clrBkgnd", 0xFFFFFFFF);
    store.PutString(L"sExtProg0", L"C:\\tools\\edit.exe");
    store.PutString(L"CustomKey_Cmd_03", L"CMD_NEXT");

    CSettings settings;
    store.Prepare(settings);
    settings.nMaxBookmark = 77;
    settings.sStoreFilePath = L"D:\\photos\\";
    settings.transf.resize_cx = 1234;
    settings.printInfo.bFitIn = 1;
    settings.mouseCustom.wheelup.sCmd = L"CMD_ZOOM_IN";
    // A custom-key row missing from the store is loaded disabled, key 0, no command.
    settings.customKey[5].bEnable = 1;
    settings.customKey[5].nKey = 0x225;
    settings.customKey[5].sCmd = L"CMD_PREV";
    settings.Load();

    EXPECT_EQ(settings.bIsFirst, 0);
    EXPECT_EQ(settings.nCacheMemorySizeMB, 5);
    EXPECT_EQ(settings.clrBkgnd, 0xFFFFFFFFu);
    EXPECT_EQ(Text(settings.sExtProg0), L"C:\\tools\\edit.exe");
    EXPECT_EQ(Text(settings.customKey[3].sCmd), L"CMD_NEXT");
    EXPECT_EQ(settings.nMaxBookmark, 77);
    EXPECT_EQ(Text(settings.sStoreFilePath), L"D:\\photos\\");
    EXPECT_EQ(settings.transf.resize_cx, 1234);
    EXPECT_EQ(settings.printInfo.bFitIn, 1);
    EXPECT_EQ(Text(settings.mouseCustom.wheelup.sCmd), L"CMD_ZOOM_IN");
    EXPECT_EQ(settings.customKey[5].bEnable, 0);
    EXPECT_EQ(settings.customKey[5].nKey, 0);
    EXPECT_TRUE(settings.customKey[5].sCmd.IsEmpty());
}

// Loading from an empty store must succeed quietly, leave the constructor's values in place and
// create nothing.
TEST_P(SettingsStoreTest, NoStoreKeepsEveryDefault)
{
    CSettings settings;
    store.Prepare(settings);
    settings.Load();
    EXPECT_EQ(settings.bIsFirst, 1);
    EXPECT_EQ(settings.nMaxBookmark, 30);
    EXPECT_EQ(settings.nStretchModeA, 1);
    EXPECT_TRUE(settings.bookmarkList.IsEmpty());
    EXPECT_TRUE(settings.archivePosList.IsEmpty());
    // Loading wrote nothing.
    EXPECT_FALSE(store.Has(L"bIsFirst"));
    // In portable mode a load must not leave even an empty file behind. As the file is absent, not
    // unreadable, a later Save is still free to create it.
    if (store.Portable()) {
        EXPECT_EQ(GetFileAttributesW(store.IniPath().c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// The rule applies to loading alone. Load tests the live bSaveZoomFix member during its walk, so
// the switch's entry has to come before bZoomFix in the table.
TEST_P(SettingsStoreTest, ZoomFixIsLoadedOnlyWithSaveZoomFix)
{
    store.PutDword(L"bSaveZoomFix", 0);
    store.PutDword(L"bZoomFix", 1);
    CSettings settings;
    store.Prepare(settings);
    settings.Load();
    EXPECT_EQ(settings.bZoomFix, 0);
    // The next save writes the member's value all the same.
    settings.Save();
    DWORD stored = 1;
    EXPECT_TRUE(store.GetDword(L"bZoomFix", stored));
    EXPECT_EQ(stored, 0u);

    store.PutDword(L"bSaveZoomFix", 1);
    store.PutDword(L"bZoomFix", 1);
    // The same record is used again, and its bSaveZoomFix is still 0 from the first load. bZoomFix
    // can become 1 only if the walk reads the new switch first, which makes this the check on the
    // table's order.
    settings.Load();
    EXPECT_EQ(settings.bZoomFix, 1);
}

// Slot 0 clears the old list and adds "C:\one\", the empty slot 1 ends the reading, and slot 2 is
// then ignored although it holds a folder.
TEST_P(SettingsStoreTest, RecentFoldersStopAtTheFirstGap)
{
    store.PutString(L"RecentFolder0", L"C:\\one\\");
    store.PutString(L"RecentFolder1", L"");
    store.PutString(L"RecentFolder2", L"C:\\three\\");
    CSettings settings;
    store.Prepare(settings);
    settings.recentFolderList.AddTail(CStringW(L"C:\\before\\"));
    settings.Load();
    ASSERT_EQ(settings.recentFolderList.GetCount(), 1u);
    EXPECT_EQ(Text(settings.recentFolderList.GetHead()), L"C:\\one\\");

    settings.Save();
    std::wstring text;
    // Save fills the slots beyond the list with empty texts. This wipes "C:\three\" from slot 2;
    // if it stayed, it could come back once slot 1 was filled again.
    for (int i = 1; i < SETTINGS_RECENTFOLDER_SLOTS; i++) {
        const std::wstring name = L"RecentFolder" + std::to_wstring(i);
        EXPECT_TRUE(store.GetString(name, text)) << name;
        EXPECT_EQ(text, L"") << name;
    }
}

// Save walks the slots of the table, not the list, so the two folders at the tail find no slot: f0
// to f9 are stored, f10 and f11 are not.
TEST_P(SettingsStoreTest, TwelveRecentFoldersAreStoredAsTen)
{
    CSettings settings;
    store.Prepare(settings);
    for (int i = 0; i < 12; i++)
        settings.recentFolderList.AddTail(
            CStringW((L"C:\\f" + std::to_wstring(i) + L"\\").c_str()));
    settings.Save();
    EXPECT_FALSE(store.Has(L"RecentFolder10"));

    CSettings loaded;
    store.Prepare(loaded);
    loaded.Load();
    ASSERT_EQ(loaded.recentFolderList.GetCount(), 10u);
    EXPECT_EQ(Text(loaded.recentFolderList.GetHead()), L"C:\\f0\\");
    EXPECT_EQ(Text(loaded.recentFolderList.GetTail()), L"C:\\f9\\");
    // The record in memory keeps all twelve.
    EXPECT_EQ(settings.recentFolderList.GetCount(), 12u);
}

// The substitution happens on the way to the store only. The member keeps the last folder, so the
// running program can go on using it.
TEST_P(SettingsStoreTest, ForgottenRecentFolderStoresThePicturesFolder)
{
    CSettings settings;
    store.Prepare(settings);
    settings.bDoNotRemeberRecentFolder = 1;
    settings.sRecentFolder = L"C:\\last\\";
    settings.Save();
    std::wstring stored;
    EXPECT_TRUE(store.GetString(L"sRecentFolder", stored));
    EXPECT_EQ(stored, Text(GetPicturesFolder()));
    EXPECT_EQ(Text(settings.sRecentFolder), L"C:\\last\\");
}

// The language check: the stored name when its file is under "langs\", else the
// machine-wide name when that file is there, else "english.ini" when that is there, else
// "korean.ini".
TEST_P(SettingsStoreTest, LanguageFileCheckChain)
{
    struct Case
    {
        const wchar_t* stored;
        const wchar_t* machine; // null: no machine-wide value
        bool englishPresent;
        bool otherPresent; // "other.ini" under "langs\"
        const wchar_t* expected;
    };
    // The rows follow the order of the checks. In the fourth, "gone.ini" replaces the stored name
    // but has no file either, so the check moves on to "english.ini". In the fifth no file is
    // there and "korean.ini" is taken without being found. In the last, an empty name leaves just
    // the folder's path, which does not pass as a file.
    const Case cases[] = {
        {L"other.ini", nullptr, true, true, L"other.ini"},
        {L"missing.ini", nullptr, true, false, L"english.ini"},
        {L"missing.ini", L"other.ini", true, true, L"other.ini"},
        {L"missing.ini", L"gone.ini", true, false, L"english.ini"},
        {L"missing.ini", nullptr, false, false, L"korean.ini"},
        {L"", nullptr, true, false, L"english.ini"},
    };
    for (const Case& c : cases) {
        // Each row gets a store of its own, so language files and a machine-wide name from an
        // earlier row cannot satisfy a later one. Only the mode is taken from the fixture's store.
        SettingsTestStore local(store.Portable());
        if (c.englishPresent)
            local.AddLanguageFile(L"english.ini");
        if (c.otherPresent)
            local.AddLanguageFile(L"other.ini");
        if (c.machine)
            local.PutMachineLanguage(c.machine);
        local.PutString(L"langFileName", c.stored);
        CSettings settings;
        local.Prepare(settings);
        settings.Load();
        EXPECT_EQ(Text(settings.langFileName), c.expected)
            << c.stored << " / " << (c.machine ? c.machine : L"(none)");
    }
}

TEST_P(SettingsStoreTest, WrongKindsOfValues)
{
    if (store.Portable()) {
        store.PutString(L"nSortMethod", L"abc");  // not a number: 0
        store.PutString(L"nFilterMode", L"2xyz"); // up to the first other character
        store.PutString(L"clrBorder", L"-1");
        // This fits 32 bits, so ReadDword accepts it. Load then sees it as the int -1, and it is
        // the range check that turns it down.
        store.PutString(L"nMaxBookmark", L"4294967295");
    } else {
        const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        store.PutRaw(store.UserKey(), L"nSortMethod", REG_BINARY, eight, sizeof(eight));
        // The low byte comes first, so these two bytes widen to the number 2.
        const unsigned char two[2] = {2, 0};
        store.PutRaw(store.UserKey(), L"nFilterMode", REG_BINARY, two, sizeof(two));
        const DWORD minusOne = 0xFFFFFFFF;
        store.PutRaw(store.UserKey(), L"clrBorder", REG_DWORD, &minusOne, sizeof(minusOne));
        store.PutRaw(store.UserKey(), L"nMaxBookmark", REG_DWORD, &minusOne, sizeof(minusOne));
        // A number where a text belongs leaves the text alone.
        const DWORD five = 5;
        store.PutRaw(store.UserKey(), L"sExtProg0", REG_DWORD, &five, sizeof(five));
    }
    CSettings settings;
    store.Prepare(settings);
    // Set to values that differ from what is stored, so that "kept" and "read" can be told apart
    // below.
    settings.nSortMethod = 3;
    settings.nFilterMode = 1;
    settings.clrBorder = 0xFBC88D;
    settings.sExtProg0 = L"kept.exe";
    settings.Load();
    // Text where a number belongs, or more than 4 bytes, is not read; 2 bytes are widened.
    EXPECT_EQ(settings.nSortMethod, 3);
    // The ini text "2xyz" is refused as a whole and leaves the 1 set above, while the two registry
    // bytes are read as 2.
    EXPECT_EQ(settings.nFilterMode, store.Portable() ? 1 : 2);
    EXPECT_EQ(settings.clrBorder, 0xFFFFFFFFu);
    EXPECT_EQ(settings.nMaxBookmark, 30); // -1 is outside 1..500
    EXPECT_EQ(Text(settings.sExtProg0), L"kept.exe");
}

// A wild number loads as the default and so never reaches the code that uses it: a bookmark
// count outside 1..500 used to blank every stored bookmark at the next save.
TEST_P(SettingsStoreTest, WildNumbersLoadAsTheDefaultAndLoseNothing)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* text; // the stored text (portable); its number in the registry
        int expected;
    };
    const Case cases[] = {
        {L"nMaxBookmark", L"-5", 30},   {L"nMaxBookmark", L"0", 30},
        {L"nMaxBookmark", L"501", 30},  {L"nMaxBookmark", L"500", 500},
        {L"nMaxBookmark", L"abc", 30},  {L"nMaxBookmark", L"40abc", 30},
        {L"nMaxBookmark", L"", 30},     {L"nMaxBookmark", L"99999999999", 30},
        {L"nStretchModeA", L"9", 1},    {L"nStretchModeA", L"4", 4},
        {L"bAskDelete", L"7", 1},       {L"bAskDelete", L"0", 0},
        {L"transf.format_quality", L"101", 90},
        {L"CustomKey_Key_02", L"4096", 0},
        {L"clrBkgnd", L"-1", -1}, // a colour takes any 32 bits
    };
    for (const Case& c : cases) {
        // True for a text made up of digits and minus signs and at most ten characters long, which
        // the registry can hold as a DWORD. "40abc", the empty text and the eleven-digit
        // "99999999999" fail it and are tried in the ini only.
        const bool number = c.text[0] && wcsspn(c.text, L"-0123456789") == wcslen(c.text) &&
                            wcslen(c.text) < 11;
        if (!store.Portable() && !number)
            continue; // the registry holds a number as a number
        SettingsTestStore local(store.Portable());
        // Thirty-five is more than the default limit of 30 and less than the allowed 500, so the
        // two outcomes of the limit give different counts after a save.
        for (int i = 0; i < 35; i++)
            local.PutString(L"BMPath" + std::to_wstring(i), L"C:\b" + std::to_wstring(i));
        if (store.Portable())
            local.PutString(c.name, c.text);
        else
            local.PutDword(c.name, static_cast<DWORD>(_wtoi(c.text)));
        CSettings settings;
        local.Prepare(settings);
        settings.Load();
        const CSettingValue* value = nullptr;
        // Finds the entry by its stored name, so a row of the cases can name any number in the
        // table without a member pointer of its own.
        for (const CSettingValue& v : g_settingValues)
            if (std::wstring(v.pszName) == c.name)
                value = &v;
        ASSERT_NE(value, nullptr) << c.name;
        int got = 0;
        memcpy(&got, value->pfnMember(settings), sizeof(got)); // an int or a COLORREF
        EXPECT_EQ(got, c.expected)
            << c.name << " = " << c.text;
        // Loading takes all 35 bookmarks whatever the limit says; the limit takes effect when they
        // are saved.
        ASSERT_EQ(settings.bookmarkList.GetCount(), 35u) << c.name << " = " << c.text;

        settings.Save();
        CSettings again;
        local.Prepare(again);
        again.Load();
        // The save keeps at most nMaxBookmark of them: 30 when a wild count fell back to the
        // default, all 35 when 500 was accepted.
        const size_t kept = std::min<size_t>(35, static_cast<size_t>(settings.nMaxBookmark));
        EXPECT_EQ(again.bookmarkList.GetCount(), kept) << c.name << " = " << c.text;
    }
}

// The two values are the fixture's portable flag, so each TEST_P above runs twice; StoreModeName
// supplies the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Modes, SettingsStoreTest, ::testing::Values(false, true), StoreModeName);

// ---- The portable file itself ----

TEST(SettingsPortableFile, ForeignSectionSurvivesAndUtf8ComesBackUtf16)
{
    SettingsTestStore store(true);
    // A UTF-8 file with a byte-order mark, another section and a key the record does not own.
    const std::string utf8 = "\xEF\xBB\xBF[other]\r\nname = caf\xC3\xA9\r\n"
                             "[setting]\r\nnMaxBookmark = 40\r\nunknownKey = keep me\r\n";
    {
        // Written byte by byte through the Windows API, so the encoding and the mark on disk are
        // exactly those given above and not the choice of a helper.
        HANDLE h = CreateFileW(store.IniPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr);
        CloseHandle(h);
    }
    CSettings settings;
    store.Prepare(settings);
    settings.Load();
    // The file holds 40 where the default is 30, so this proves that the UTF-8 text was decoded
    // and its section found.
    EXPECT_EQ(settings.nMaxBookmark, 40);
    settings.Save();

    // Looks at the raw bytes first, since XIniFile would read either encoding and so could not
    // show which one was written. FF FE is the mark of little-endian UTF-16.
    const std::string bytes = ReadFileBytes(store.IniPath());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    XIniFile ini;
    ASSERT_TRUE(ini.Load(store.IniPath().c_str()));
    EXPECT_EQ(std::wstring(ini.GetString(L"other", L"name")), L"caf\u00e9");
    EXPECT_EQ(std::wstring(ini.GetString(L"setting", L"unknownKey")), L"keep me");
    EXPECT_EQ(ini.GetInt(L"setting", L"nMaxBookmark", 0), 40);
    // The fallback given is 1, so a 0 means that the key is really in the file.
    EXPECT_EQ(ini.GetInt(L"setting", L"bIsFirst", 1), 0);
}

// A "setting.ini" that cannot be read whole is never written over: its other sections and
// the values that were not read stay. A UTF-16BE file is read like any other.
TEST(SettingsPortableFile, FileThatCannotBeReadWholeIsNotOverwritten)
{
    // Plain ASCII on purpose: each character becomes UTF-16 simply by adding a zero byte, after it
    // for little-endian and before it for big-endian.
    const std::string text = "[other]\r\nname = keep\r\n[setting]\r\nnMaxBookmark = 40\r\n"
                             "BMPath0 = C:\\mark\r\n";
    std::string utf16le("\xFF\xFE", 2);
    std::string utf16be("\xFE\xFF", 2);
    for (char c : text) {
        utf16le += c;
        utf16le += '\0';
        utf16be += '\0';
        utf16be += c;
    }
    std::string zeroByte = text;
    // "[other]" and its line end take bytes 0 to 8, so offset 10 falls between the "n" and the
    // "ame" of "name". Nearly all of the text then lies behind the zero.
    zeroByte.insert(10, 1, '\0');
    struct Case
    {
        const char* what;
        std::string bytes;
        bool readable;
    };
    // The second row is the first encoding with its two-byte mark cut off. The last row passes the
    // size limit by padding alone; its settings are intact and would load if the size were not
    // checked.
    const Case cases[] = {
        {"UTF-16BE", utf16be, true},
        {"UTF-16LE without its mark", utf16le.substr(2), false},
        {"a zero byte inside", zeroByte, false},
        {"over 3000000 bytes", text + std::string(3000001, ' '), false},
    };
    for (const Case& c : cases) {
        SettingsTestStore store(true);
        {
            HANDLE h = CreateFileW(store.IniPath().c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD n = 0;
            WriteFile(h, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &n, nullptr);
            CloseHandle(h);
        }
        CSettings settings;
        store.Prepare(settings);
        settings.Load();
        // An unreadable file counts as no values at all, so even settings that could be picked out
        // of it stay at their defaults: 30, and no bookmark.
        EXPECT_EQ(settings.nMaxBookmark, c.readable ? 40 : 30) << c.what;
        EXPECT_EQ(settings.bookmarkList.GetCount(), c.readable ? 1u : 0u) << c.what;
        // A change to save, so that a write which does take place leaves a trace in the file.
        settings.nStretchModeA = 3;
        // Save reads the file again before writing. That second read marks the file as unread, and
        // CloseStore then skips the write, so the protection does not depend on the Load above.
        settings.Save();
        settings.ClearBookmarks();

        if (!c.readable) {
            // Compared byte for byte, because even a rewrite with the same content in another
            // encoding would count as touching the file.
            EXPECT_EQ(ReadFileBytes(store.IniPath()), c.bytes) << c.what;
            continue;
        }
        XIniFile ini;
        ASSERT_TRUE(ini.Load(store.IniPath().c_str())) << c.what;
        // For the readable file the save must go through and still carry the other section along,
        // next to the new value checked below.
        EXPECT_EQ(std::wstring(ini.GetString(L"other", L"name")), L"keep") << c.what;
        EXPECT_EQ(ini.GetInt(L"setting", L"nStretchModeA", 0), 3) << c.what;
    }
}

} // namespace
