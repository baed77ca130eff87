// File-type registration against the registry: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT of this process are mapped onto scratch keys, so that the prefix's own
// associations and parallel tests stay untouched; every key written is read back.
#include "dialogs/CFileTypeInfo.h"

#include "foundation/XPath.h"
#include "foundation/XRegKey.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/dialogs/RegistryScratch.h"
#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dialogtest;

namespace {

class RegistryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadLanguage();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test writes
        // its keys when the mapping did not succeed.
        ASSERT_TRUE(m_registry.MapAll());
    }

    // Returns a fresh object for the current-user scope, so a test can change its own, as the icon
    // test does with the folder. The word image is what the tests read back as PerceivedType.
    static CFileTypeInfo CurrentUser()
    {
        CFileTypeInfo info(false);
        info.SetForProgram(L"image");
        return info;
    }
    // A null value name means the key's default value, as in the registry functions themselves.
    static std::wstring Read(HKEY root, const std::wstring& path, const wchar_t* value)
    {
        return RegistryScratch::Read(root, path, value);
    }
    static bool Exists(HKEY root, const std::wstring& path)
    {
        return RegistryScratch::Exists(root, path);
    }
    // Has to return void, since ASSERT_TRUE leaves the function with a plain return. That return
    // ends this helper, not the test that called it.
    static void Write(HKEY root, const std::wstring& path, const wchar_t* value, const wchar_t* text)
    {
        ASSERT_TRUE(RegistryScratch::Write(root, path, value, text));
    }
    RegistryScratch m_registry;
};

// Read together by index: for .jpg, index 0 is Software\Classes\.jpg under the user root and index
// 1 is .jpg directly under the classes root.
const HKEY kBothRoots[2] = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT};
const wchar_t* const kBothPrefixes[2] = {L"Software\\Classes\\", L""};

} // namespace

TEST(CFileTypeInfo, TableGroupsIconsAndNames)
{
    int perGroup[4] = {0, 0, 0, 0};
    for (const CFileAssocEntry& entry : g_fileAssocTable) {
        // Both bounds are fatal checks because the group is the index into the four counters on
        // the next step.
        ASSERT_GE(entry.group, 0);
        ASSERT_LE(entry.group, 3);
        ++perGroup[entry.group];
    }
    // The four groups add up to 54 rows, so adding a type or moving it to another group has to be
    // matched here.
    EXPECT_EQ(17, perGroup[0]);
    EXPECT_EQ(13, perGroup[1]);
    EXPECT_EQ(19, perGroup[2]);
    EXPECT_EQ(5, perGroup[3]);
    EXPECT_EQ(std::wstring(L"pn3"), g_fileAssocTable[FILE_ASSOC_COUNT - 1].extension);

    // the icon files: a shared icon where the table says so, Pixelnest.ico when missing
    ScratchFolder icons;
    icons.WriteFile(L"jpg.ico", "i");
    icons.WriteFile(L"tif.ico", "i");
    icons.WriteFile(L"pn3.ico", "i");
    const std::wstring folder = icons.Path() + L"\\";
    // Only three icon files exist in the folder. So jpeg and jpe share jpg.ico, tiff takes
    // tif.ico, and bmp, which has no file, gets the fallback's name. The fallback is not in the
    // folder either, so its name is returned without the file being there.
    const struct
    {
        const wchar_t* ext;
        const wchar_t* icon;
    } cases[] = {{L"jpg", L"jpg.ico"}, {L"jpeg", L"jpg.ico"}, {L"jpe", L"jpg.ico"},
                 {L"tiff", L"tif.ico"}, {L"pn3", L"pn3.ico"}, {L"bmp", L"Pixelnest.ico"}};
    for (const auto& c : cases) {
        const CFileAssocEntry* row = nullptr;
        for (const CFileAssocEntry& entry : g_fileAssocTable)
            if (std::wstring(entry.extension) == c.ext)
                row = &entry;
        // Stops the test before row is dereferenced when the table lacks the extension.
        ASSERT_NE(nullptr, row) << c.ext;
        EXPECT_EQ(std::wstring(c.icon), GetFileAssocIconFile(folder.c_str(), *row).GetString())
            << c.ext;
    }

    // The program path and the %1 are quoted separately, so blanks in either do not split the
    // command. A null switch adds no extra blank; a given one stands unquoted between the two.
    EXPECT_EQ(std::wstring(L"\"C:\\p\\a b.exe\" \"%1\""),
              BuildOpenCommand(L"C:\\p\\a b.exe", nullptr).GetString());
    EXPECT_EQ(std::wstring(L"\"C:\\a.exe\" /x \"%1\""),
              BuildOpenCommand(L"C:\\a.exe", L"/x").GetString());
    LoadLanguage();
    // The group number picks the wording around the extension: 3 for archives, 2 for camera
    // formats, 1 for plain images.
    EXPECT_EQ(std::wstring(L"cbz comic-book archive"), GetFileTypeDescription(L"cbz", 3).GetString());
    EXPECT_EQ(std::wstring(L"nef camera RAW image"), GetFileTypeDescription(L"nef", 2).GetString());
    EXPECT_EQ(std::wstring(L"webp image"), GetFileTypeDescription(L"webp", 1).GetString());
}

// The release folder's icons: every type registered with them names its own icon file,
// never the fallback, and that file and the fallback load at the sizes Windows asks for.
TEST_F(RegistryFixture, EveryTypeNamesAnIconFileOfTheReleaseThatLoads)
{
    CFileTypeInfo info = CurrentUser();
    const std::wstring folder = WinePath(PN_RELEASE_DIR "/icons") + L"\\";
    // Replaces the icon folder for this object alone, so the names are looked up in the release
    // folder and not beside the test program.
    info.m_iconFolder = folder.c_str();
    for (const CFileAssocEntry& entry : g_fileAssocTable)
        RegisterFileType(info, true, CStringW(L".") + entry.extension, L"d",
                         GetFileAssocIconFile(info.m_iconFolder, entry), false);
    // Starts with the fallback, which no type should name. Types that share an icon add the same
    // file again, so it is simply loaded more than once.
    std::vector<std::wstring> files = {folder + L"Pixelnest.ico"};
    for (const CFileAssocEntry& entry : g_fileAssocTable) {
        const std::wstring icon = Read(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\Pixelnest.") +
                                                              entry.extension + L"\\DefaultIcon",
                                       nullptr);
        // Compared with the table's own icon name, not with the result of GetFileAssocIconFile; a
        // missing file would yield the fallback there and fail here.
        EXPECT_EQ(folder + entry.iconName + L".ico", icon) << entry.extension;
        files.push_back(icon);
    }
    for (const std::wstring& file : files) {
        for (int size : {16, 32, 48, 256}) {
            // Loaded without sharing, so every handle belongs to this loop and is destroyed at its
            // end.
            HICON icon = (HICON)LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size,
                                           LR_LOADFROMFILE);
            ASSERT_NE(nullptr, icon) << file << " at " << size;
            // GetIconInfo creates two new bitmaps that are not freed with the icon, so both are
            // deleted separately. The width of the colour bitmap shows the size really delivered.
            ICONINFO parts = {};
            ASSERT_TRUE(GetIconInfo(icon, &parts));
            BITMAP colour = {};
            GetObjectW(parts.hbmColor, sizeof(colour), &colour);
            EXPECT_EQ(size, colour.bmWidth) << file;
            DeleteObject(parts.hbmColor);
            DeleteObject(parts.hbmMask);
            DestroyIcon(icon);
        }
        // The checks on these handles do not end the test, so each may still be null when it comes
        // to destroying it.
        HICON large = nullptr;
        HICON small = nullptr;
        EXPECT_NE(0u, ExtractIconExW(file.c_str(), 0, &large, &small, 1)) << file;
        EXPECT_NE(nullptr, large);
        EXPECT_NE(nullptr, small);
        if (large)
            DestroyIcon(large);
        if (small)
            DestroyIcon(small);
    }
}

// Another program's handler is kept and restored; the program's own is never its backup; an
// empty default leaves no backup and is deleted again. Both classes roots alike.
TEST_F(RegistryFixture, RegisterAndUnregisterKeepTheHandlerTheyReplace)
{
    const CFileTypeInfo info = CurrentUser();
    const struct
    {
        const wchar_t* ext;
        const wchar_t* before; // null: no default value
        const wchar_t* backup; // the backup after registering twice
        const wchar_t* after;  // the default after unregistering
        const wchar_t* perceived; // nothing is written where the handler is already ours
    } cases[] = {{L".jpg", L"Other.jpg", L"Other.jpg", L"Other.jpg", L"image"},
                 {L".png", nullptr, L"<none>", L"<none>", L"image"},
                 {L".gif", L"", L"<none>", L"<none>", L"image"},
                 {L".bmp", L"Pixelnest.bmp", L"<none>", L"<none>", L"<none>"}};
    for (const auto& c : cases) {
        for (int r = 0; r < 2; ++r) {
            const std::wstring path = std::wstring(kBothPrefixes[r]) + c.ext;
            // For .png nothing is written, so registration has to cope with an extension that has
            // no default at all.
            if (c.before)
                Write(kBothRoots[r], path, nullptr, c.before);
        }
        RegisterFileType(info, true, c.ext, L"desc", L"x.ico", false);
        // The second run finds the program's own ProgId as the default. Were that taken for the
        // handler to keep, the backup of .jpg would change from Other.jpg to Pixelnest.jpg and the
        // old handler would be lost.
        RegisterFileType(info, true, c.ext, L"desc", L"x.ico", false);
        EXPECT_TRUE(IsFileTypeAssociated(info, c.ext)) << c.ext;
        // The extension brings its own dot: Pixelnest and .jpg make Pixelnest.jpg.
        const std::wstring progId = std::wstring(L"Pixelnest") + c.ext;
        for (int r = 0; r < 2; ++r) {
            const std::wstring path = std::wstring(kBothPrefixes[r]) + c.ext;
            EXPECT_EQ(progId, Read(kBothRoots[r], path, nullptr)) << path;
            EXPECT_EQ(std::wstring(c.backup), Read(kBothRoots[r], path, L"Pixelnest_bak")) << path;
            EXPECT_EQ(c.perceived, Read(kBothRoots[r], path, L"PerceivedType")) << path;
            EXPECT_TRUE(Exists(kBothRoots[r], std::wstring(kBothPrefixes[r]) + progId));
        }
        // the all-users classes are not touched by a current-user registration
        EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\") + c.ext));

        EXPECT_EQ(1, UnregisterFileType(info, c.ext));
        EXPECT_FALSE(IsFileTypeAssociated(info, c.ext)) << c.ext;
        for (int r = 0; r < 2; ++r) {
            const std::wstring path = std::wstring(kBothPrefixes[r]) + c.ext;
            EXPECT_EQ(std::wstring(c.after), Read(kBothRoots[r], path, nullptr)) << path;
            EXPECT_EQ(L"<none>", Read(kBothRoots[r], path, L"Pixelnest_bak")) << path;
            // the extension key and its perceived type stay, the ProgId goes
            EXPECT_EQ(c.perceived, Read(kBothRoots[r], path, L"PerceivedType")) << path;
            EXPECT_FALSE(Exists(kBothRoots[r], std::wstring(kBothPrefixes[r]) + progId));
        }
    }
    // An empty extension names no type, so the answer is 0 where a real removal gave 1. Appended
    // to the prefix, it would lead to the classes key itself.
    EXPECT_EQ(0, UnregisterFileType(info, L""));
}

// A choice made in Explorer for another program hides the registration until registering
// for the current user deletes it; a choice of the program's own ProgId stays.
TEST_F(RegistryFixture, UserChoiceOfAnotherProgramIsNotOursAndIsDeleted)
{
    const CFileTypeInfo info = CurrentUser();
    const std::wstring other = GetUserChoiceKeyPath(L".png").GetString();
    const std::wstring ours = GetUserChoiceKeyPath(L".gif").GetString();
    EXPECT_EQ(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.png\\UserChoice",
              other);
    // The class default already names the program, so the false answer two lines on can only come
    // from the Explorer choice.
    Write(HKEY_CURRENT_USER, L"Software\\Classes\\.png", nullptr, L"Pixelnest.png");
    Write(HKEY_CURRENT_USER, other, L"ProgId", L"Other.png");
    EXPECT_FALSE(IsFileTypeAssociated(info, L".png"));

    Write(HKEY_CURRENT_USER, ours, L"ProgId", L"Pixelnest.gif");
    // The two types differ in whose ProgId the choice holds: .png has another program's, which
    // must go, and .gif has the program's own, which must survive.
    RegisterFileType(info, true, L".png", L"d", L"x.ico", false);
    RegisterFileType(info, true, L".gif", L"d", L"x.ico", false);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, other));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, ours));
    EXPECT_TRUE(IsFileTypeAssociated(info, L".png"));
    EXPECT_TRUE(IsFileTypeAssociated(info, L".gif"));

    // the scope's own default decides before HKEY_CLASSES_ROOT's
    Write(HKEY_CURRENT_USER, L"Software\\Classes\\.gif", nullptr, L"Other.gif");
    // The classes root still names Pixelnest.gif from the registration above, and so does the
    // Explorer choice; changing the user's default alone turns the answer to false.
    EXPECT_FALSE(IsFileTypeAssociated(info, L".gif"));
}

// The command-line switches' registrations: both scopes and both classes roots, then the
// default program's capabilities, and everything removed again.
TEST_F(RegistryFixture, RegisterAllAndDefaultProgramAndTheirRemoval)
{
    // The first argument selects the scope. Both calls are needed, since the loop below expects
    // the same keys in the machine and the user root.
    RegisterFileAssociations(true, true);
    RegisterFileAssociations(false, true);
    const std::wstring command = BuildOpenCommand(GetModulePath(), nullptr).GetString();
    EXPECT_EQ(L"\"" + std::wstring(GetModulePath().GetString()) + L"\" \"%1\"", command);
    const std::wstring iconFolder = std::wstring(GetAppFolder().GetString()) + L"icons\\";
    const HKEY roots[3] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT};
    const wchar_t* const prefixes[3] = {L"Software\\Classes\\", L"Software\\Classes\\", L""};
    for (int r = 0; r < 3; ++r) {
        const std::wstring p = prefixes[r];
        EXPECT_EQ(L"Pixelnest.jpg", Read(roots[r], p + L".jpg", nullptr)) << r;
        EXPECT_EQ(L"image", Read(roots[r], p + L".jpg", L"PerceivedType")) << r;
        EXPECT_EQ(L"jpg image", Read(roots[r], p + L"Pixelnest.jpg", nullptr)) << r;
        const std::wstring icon = Read(roots[r], p + L"Pixelnest.jpg\\DefaultIcon", nullptr);
        // Which name was written depends on whether jpg.ico lies in the icons folder beside the
        // running program, so either is accepted.
        EXPECT_TRUE(icon == iconFolder + L"jpg.ico" || icon == iconFolder + L"Pixelnest.ico")
            << icon;
        EXPECT_EQ(L"Pixelnest", Read(roots[r], p + L"Pixelnest.jpg\\Shell\\Open", L"FriendlyAppName"));
        EXPECT_EQ(command, Read(roots[r], p + L"Pixelnest.jpg\\Shell\\Open\\Command", nullptr));
        EXPECT_EQ(L"Pixelnest.pn3", Read(roots[r], p + L".pn3", nullptr)) << r;
        EXPECT_EQ(L"pn3 comic-book archive", Read(roots[r], p + L"Pixelnest.pn3", nullptr)) << r;
    }
    // strings are stored with their terminating NUL
    {
        XRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, L"Software\\Classes\\.jpg", KEY_READ, false));
        DWORD type = 0;
        DWORD bytes = 0;
        // The null data pointer asks for the type and size only, without copying the text.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegQueryValueExW(key.GetHandle(), nullptr, nullptr, &type, nullptr, &bytes));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        // The size of the wide literal counts its terminator: 13 characters and the NUL make 14,
        // at 2 bytes each 28. Stored without the NUL it would be 26.
        EXPECT_EQ(static_cast<DWORD>(sizeof(L"Pixelnest.jpg")), bytes);
    }

    EXPECT_TRUE(RegisterDefaultProgram());
    const std::wstring caps = L"SOFTWARE\\Pixelnest\\Capabilities";
    // The registered value is not a program path but the path, below the machine root, of the key
    // that holds the capabilities.
    EXPECT_EQ(caps, Read(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"Pixelnest"));
    EXPECT_EQ(L"Pixelnest", Read(HKEY_LOCAL_MACHINE, caps, L"ApplicationName"));
    EXPECT_NE(L"<none>", Read(HKEY_LOCAL_MACHINE, caps, L"ApplicationDescription"));
    // Goes through the whole table, so a type left out of the default program's list fails under
    // its own extension.
    for (const CFileAssocEntry& entry : g_fileAssocTable) {
        const std::wstring ext = std::wstring(L".") + entry.extension;
        EXPECT_EQ(L"Pixelnest" + ext, Read(HKEY_LOCAL_MACHINE, caps + L"\\FileAssociations",
                                           ext.c_str()));
    }

    UnregisterDefaultProgram();
    EXPECT_EQ(L"<none>", Read(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"Pixelnest"));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, caps));

    UnregisterFileAssociations(true);
    UnregisterFileAssociations(false);
    // No handler existed before registration, so the default is gone rather than restored. Only
    // the ProgId keys are checked for absence; the extension key itself may remain.
    for (int r = 0; r < 3; ++r) {
        const std::wstring p = prefixes[r];
        EXPECT_EQ(L"<none>", Read(roots[r], p + L".jpg", nullptr)) << r;
        EXPECT_FALSE(Exists(roots[r], p + L"Pixelnest.jpg")) << r;
        EXPECT_FALSE(Exists(roots[r], p + L"Pixelnest.pn3")) << r;
    }
}

// Without the right to create its keys the default program's registration reports failure
// instead of success.
TEST_F(RegistryFixture, DefaultProgramFailsWhereItCannotCreateItsKeys)
{
    // Replaces the mapping from SetUp for this one root. Windows refuses to create keys below a
    // deleted key, so the failure does not depend on the rights of the account running the test.
    ASSERT_TRUE(m_registry.MapDeleted(HKEY_LOCAL_MACHINE));
    // One valid entry is supplied, so an empty list cannot be the cause of the failure.
    CAtlArray<CFileAssocProgId> list;
    CFileAssocProgId item;
    item.extension = L".jpg";
    item.progId = L"Pixelnest.jpg";
    list.Add(item);
    EXPECT_FALSE(RegDefaultProgram(L"Pixelnest", L"SOFTWARE\\Pixelnest", L"d", L"n", list));
    EXPECT_FALSE(UnregDefaultProgram(L"Pixelnest", L"SOFTWARE\\Pixelnest"));
}
