// The list operations of the option record: bookmark and archive-position slots in both store
// modes, the in-memory list rules, the custom-key lookup and the two accessors.
#include "engine/CSettings.h"

#include "foundation/XAppGlobals.h"
#include "tests/engine/SettingsTestStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Slot(int i)
{
    return L"BMPath" + std::to_wstring(i);
}

std::wstring PathFor(int i)
{
    return L"C:\\pics\\" + std::to_wstring(i) + L".jpg";
}

class SettingsListStoreTest : public ::testing::TestWithParam<bool>
{
protected:
    SettingsListStoreTest() : store(GetParam()) {}

    void Fill(CSettings& settings, int count)
    {
        settings.bookmarkList.RemoveAll();
        for (int i = 0; i < count; i++)
            settings.bookmarkList.Add(CStringW(PathFor(i).c_str()));
    }
    std::wstring Stored(int slot)
    {
        std::wstring text;
        return store.GetString(Slot(slot), text) ? text : L"(missing)";
    }

    SettingsTestStore store;
};

TEST_P(SettingsListStoreTest, BookmarksBeyondTheMaximumAreBlanked)
{
    CSettings settings;
    store.Prepare(settings);
    // An earlier save with room for all 35.
    Fill(settings, 35);
    settings.nMaxBookmark = 100;
    settings.Save();
    EXPECT_EQ(Stored(34), PathFor(34));
    EXPECT_EQ(Stored(35), L"");

    settings.nMaxBookmark = 30;
    settings.Save();
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(Stored(i), PathFor(i)) << i;
    for (int i = 30; i < 35; i++)
        EXPECT_EQ(Stored(i), L"") << i;
    // Slots that were never written stay missing.
    EXPECT_EQ(Stored(100), L"(missing)");

    CSettings loaded;
    store.Prepare(loaded);
    loaded.Load();
    ASSERT_EQ(loaded.bookmarkList.GetCount(), 30u);
    EXPECT_EQ(Text(loaded.bookmarkList[29]), PathFor(29));
}

TEST_P(SettingsListStoreTest, LoweringTheMaximumBlanksTheSlotsAbove)
{
    CSettings settings;
    store.Prepare(settings);
    Fill(settings, 100);
    settings.nMaxBookmark = 100;
    settings.Save();
    EXPECT_EQ(Stored(99), PathFor(99));

    settings.nMaxBookmark = 10;
    settings.Save();
    EXPECT_EQ(Stored(9), PathFor(9));
    for (int i = 10; i < 100; i++)
        EXPECT_EQ(Stored(i), L"") << i;
}

TEST_P(SettingsListStoreTest, FiveHundredSlotsAndNoMore)
{
    CSettings settings;
    store.Prepare(settings);
    Fill(settings, 3);
    settings.nMaxBookmark = 500;
    settings.Save();
    EXPECT_EQ(Stored(2), PathFor(2));
    EXPECT_EQ(Stored(499), L"");
    EXPECT_EQ(Stored(500), L"(missing)");

    // A wild count from the store writes the 500 slots that are read, no more.
    settings.nMaxBookmark = 0x7FFFFFFF;
    settings.Save();
    EXPECT_EQ(Stored(499), L"");
    EXPECT_EQ(Stored(500), L"(missing)");
    // A negative count stores no bookmark and blanks every slot.
    settings.nMaxBookmark = -3;
    settings.Save();
    EXPECT_EQ(Stored(0), L"");
    EXPECT_FALSE(store.Has(L"BMPath-3"));
}

TEST_P(SettingsListStoreTest, BookmarksLoadUpToTheFirstGap)
{
    store.PutString(Slot(0), L"C:\\a.jpg");
    store.PutString(Slot(1), L"C:\\b.zip|c.png");
    store.PutString(Slot(3), L"C:\\d.jpg");
    CSettings settings;
    store.Prepare(settings);
    settings.bookmarkList.Add(CStringW(L"C:\\old.jpg"));
    settings.Load();
    ASSERT_EQ(settings.bookmarkList.GetCount(), 2u);
    EXPECT_EQ(Text(settings.bookmarkList[0]), L"C:\\a.jpg");
    EXPECT_EQ(Text(settings.bookmarkList[1]), L"C:\\b.zip|c.png");
}

TEST_P(SettingsListStoreTest, ArchivePositionSlots)
{
    CSettings settings;
    store.Prepare(settings);
    settings.SetArchivePosition(L"C:\\c.zip", L"3.jpg");
    settings.SetArchivePosition(L"C:\\b.zip", L"2.jpg");
    settings.SetArchivePosition(L"C:\\a.zip", L"1.jpg");
    settings.Save();

    std::wstring text;
    ASSERT_TRUE(store.GetString(L"ARCHIVEBMPath00", text));
    EXPECT_EQ(text, Text(HashTextMd5(L"C:\\a.zip") + L" " + HashTextMd5(L"1.jpg")));
    ASSERT_TRUE(store.GetString(L"ARCHIVEBMPath02", text));
    EXPECT_EQ(text, Text(HashTextMd5(L"C:\\c.zip") + L" " + HashTextMd5(L"3.jpg")));
    // The slots past the list hold a single space. The ini format trims values, so in
    // "setting.ini" they read back empty and end the list there.
    const std::wstring blank = store.Portable() ? L"" : L" ";
    for (const wchar_t* name : {L"ARCHIVEBMPath03", L"ARCHIVEBMPath49"}) {
        ASSERT_TRUE(store.GetString(name, text)) << name;
        EXPECT_EQ(text, blank) << name;
    }

    CSettings loaded;
    store.Prepare(loaded);
    loaded.Load();
    ASSERT_GE(loaded.archivePosList.GetCount(), 3u);
    EXPECT_EQ(Text(loaded.archivePosList[1].sArchiveHash), Text(HashTextMd5(L"C:\\b.zip")));
    if (store.Portable()) {
        EXPECT_EQ(loaded.archivePosList.GetCount(), 3u);
    } else {
        // Each blank slot gives an entry with two empty hashes that keeps its place.
        ASSERT_EQ(loaded.archivePosList.GetCount(), 50u);
        EXPECT_TRUE(loaded.archivePosList[3].sArchiveHash.IsEmpty());
        EXPECT_TRUE(loaded.archivePosList[49].sEntryHash.IsEmpty());
    }
    CStringW entry;
    ASSERT_TRUE(loaded.FindArchivePosition(L"C:\\c.zip", entry));
    EXPECT_EQ(Text(entry), Text(HashTextMd5(L"3.jpg")));
    // An empty path's hash is not the empty hash of the blank slots.
    EXPECT_FALSE(loaded.FindArchivePosition(L"", entry));
}

TEST_P(SettingsListStoreTest, ArchivePositionWithoutASpaceEndsTheList)
{
    store.PutString(L"ARCHIVEBMPath00", L"aaa bbb");
    store.PutString(L"ARCHIVEBMPath01", L"nospace");
    store.PutString(L"ARCHIVEBMPath02", L"ccc ddd");
    CSettings settings;
    store.Prepare(settings);
    settings.Load();
    ASSERT_EQ(settings.archivePosList.GetCount(), 1u);
    EXPECT_EQ(Text(settings.archivePosList[0].sArchiveHash), L"aaa");
    EXPECT_EQ(Text(settings.archivePosList[0].sEntryHash), L"bbb");
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsListStoreTest, ::testing::Values(false, true),
                         StoreModeName);

TEST(SettingsLists, ClearingAListRewritesThePortableFileAsOnDisk)
{
    SettingsTestStore store(true);
    CSettings settings;
    store.Prepare(settings);
    settings.AddBookmark(L"C:\\a.jpg", TRUE);
    settings.SetArchivePosition(L"C:\\b.zip", L"p1.jpg");
    settings.nMaxBookmark = 30;
    settings.Save();

    // Changes in memory that were never saved stay out of the file; the lists are emptied.
    settings.nCacheMemorySizeMB = 999;
    settings.ClearArchivePositions();
    std::wstring text;
    EXPECT_TRUE(store.GetString(L"ARCHIVEBMPath00", text));
    EXPECT_EQ(text, L""); // the single space of an empty slot, trimmed by the ini reader
    EXPECT_TRUE(store.GetString(L"BMPath0", text));
    EXPECT_EQ(text, L"C:\\a.jpg");
    DWORD number = 0;
    EXPECT_TRUE(store.GetDword(L"nCacheMemorySizeMB", number));
    EXPECT_EQ(number, 300u);

    settings.ClearBookmarks();
    EXPECT_TRUE(store.GetString(L"BMPath0", text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(settings.bookmarkList.IsEmpty());
    EXPECT_TRUE(settings.archivePosList.IsEmpty());
}

// ---- In memory ----

TEST(SettingsLists, AddBookmarkMovesAnExistingPath)
{
    CSettings settings;
    settings.AddBookmark(L"C:\\a.jpg", TRUE);
    settings.AddBookmark(L"C:\\b.jpg", TRUE);
    settings.AddBookmark(L"C:\\A.jpg", FALSE); // another letter case: another bookmark
    ASSERT_EQ(settings.bookmarkList.GetCount(), 3u);
    EXPECT_EQ(Text(settings.bookmarkList[0]), L"C:\\b.jpg");

    settings.AddBookmark(L"C:\\a.jpg", TRUE);
    ASSERT_EQ(settings.bookmarkList.GetCount(), 3u);
    EXPECT_EQ(Text(settings.bookmarkList[0]), L"C:\\a.jpg");
    settings.AddBookmark(L"C:\\a.jpg", FALSE);
    ASSERT_EQ(settings.bookmarkList.GetCount(), 3u);
    EXPECT_EQ(Text(settings.bookmarkList[2]), L"C:\\a.jpg");
    EXPECT_EQ(Text(settings.bookmarkList[0]), L"C:\\b.jpg");
    EXPECT_EQ(Text(settings.bookmarkList[1]), L"C:\\A.jpg");
}

TEST(SettingsLists, ArchivePositionIsReplacedAndMovedToTheFront)
{
    CSettings settings;
    settings.bRememberFilePosInArchive = 1;
    settings.SetArchivePosition(L"C:\\a.zip", L"1.jpg");
    settings.SetArchivePosition(L"C:\\b.zip", L"1.jpg");
    settings.SetArchivePosition(L"C:\\a.zip", L"9.jpg");
    ASSERT_EQ(settings.archivePosList.GetCount(), 2u);
    EXPECT_EQ(Text(settings.archivePosList[0].sArchiveHash), Text(HashTextMd5(L"C:\\a.zip")));
    EXPECT_EQ(Text(settings.archivePosList[0].sEntryHash), Text(HashTextMd5(L"9.jpg")));

    CStringW entry = L"unchanged";
    EXPECT_FALSE(settings.FindArchivePosition(L"C:\\c.zip", entry));
    EXPECT_EQ(Text(entry), L"unchanged");
    // Remembered and stored, but not found while the option is off.
    settings.bRememberFilePosInArchive = 0;
    EXPECT_FALSE(settings.FindArchivePosition(L"C:\\a.zip", entry));
    EXPECT_EQ(Text(entry), L"unchanged");
    settings.bRememberFilePosInArchive = 1;
    EXPECT_TRUE(settings.FindArchivePosition(L"C:\\a.zip", entry));

    settings.RemoveArchivePosition(L"C:\\a.zip");
    EXPECT_FALSE(settings.FindArchivePosition(L"C:\\a.zip", entry));
    EXPECT_EQ(settings.archivePosList.GetCount(), 1u);
}

TEST(SettingsLists, RecentFolderOnceAtTheHead)
{
    CSettings settings;
    settings.AddRecentFolder(L"C:\\Pictures\\Trip");
    settings.AddRecentFolder(L"D:\\other\\");
    settings.AddRecentFolder(L"c:\\pictures\\TRIP\\");
    ASSERT_EQ(settings.recentFolderList.GetCount(), 2u);
    EXPECT_EQ(Text(settings.recentFolderList.GetHead()), L"c:\\pictures\\TRIP\\");
    EXPECT_EQ(Text(settings.recentFolderList.GetTail()), L"D:\\other\\");
}

TEST(SettingsLists, CustomKeyLookup)
{
    CSettings settings;
    // Ctrl+Left as a hot-key control records it: Ctrl and the extended-key flag.
    settings.customKey[2] = {1, 0xA25, L"CMD_PREV"};
    settings.customKey[4] = {1, 0x0225, L"CMD_HOME"};   // same stroke, later row
    settings.customKey[0] = {0, 0x0027, L"CMD_NEXT"};   // disabled
    settings.customKey[7] = {1, 0x0427, L"CMD_END"};    // Alt+Right
    settings.customKey[9] = {1, 0x0327, L"CMD_NEXT10"}; // Ctrl+Shift+Right

    struct Case
    {
        UINT vk;
        UINT modifiers;
        const wchar_t* command; // null: no match
    };
    const Case cases[] = {
        {0x25, 2, L"CMD_PREV"},
        {0x25, 2 | 8, L"CMD_PREV"}, // an extended flag in the stroke does not matter either
        {0x25, 0, nullptr},
        {0x27, 0, nullptr}, // only the disabled row has it
        {0x27, 4, L"CMD_END"},
        {0x27, 3, L"CMD_NEXT10"},
        {0x127, 4, L"CMD_END"}, // bits above the key code are not part of it
    };
    for (const Case& c : cases) {
        CCustomKey row = {5, 5, L"untouched"};
        const bool found = settings.FindCustomKey(c.vk, c.modifiers, row);
        EXPECT_EQ(found, c.command != nullptr) << std::hex << c.vk << " " << c.modifiers;
        EXPECT_EQ(Text(row.sCmd), c.command ? c.command : L"untouched");
        if (!found) {
            EXPECT_EQ(row.nKey, 5);
        }
    }
}

TEST(SettingsLists, BackgroundImagePath)
{
    ScratchFolder folder;
    CSettings settings;
    settings.SetStoreLocation(HKEY_CURRENT_USER, L"unused", HKEY_CURRENT_USER, L"unused",
                              folder.Path().c_str());
    const std::wstring fallback = folder.Path() + L"\\data\\background.png";
    const std::wstring picture = folder.WriteFile(L"mine.png", "x");

    settings.bUseBkgndImage = 1;
    settings.sBkgndFile = picture.c_str();
    EXPECT_EQ(Text(settings.GetBackgroundImagePath()), picture);
    settings.bUseBkgndImage = 0;
    EXPECT_EQ(Text(settings.GetBackgroundImagePath()), fallback);
    settings.bUseBkgndImage = 1;
    DeleteFileW(picture.c_str());
    EXPECT_EQ(Text(settings.GetBackgroundImagePath()), fallback);
}

TEST(SettingsLists, StretchModeFollowsTheSource)
{
    CSettings settings;
    settings.nStretchModeA = 4;
    settings.nStretchModeN = 2;
    const int saved = g_appState.bArchiveSource;
    g_appState.bArchiveSource = 1;
    EXPECT_EQ(settings.GetStretchMode(), 4);
    g_appState.bArchiveSource = 0;
    EXPECT_EQ(settings.GetStretchMode(), 2);
    g_appState.bArchiveSource = saved;
}

} // namespace
