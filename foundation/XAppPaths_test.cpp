/*
 * Checks the path helpers against real state: files in a scratch folder, registry values,
 * environment variables and the folder of the test program itself. The dialog tests feed
 * hand-built buffers through WalkOpenFileNames, which repeats the caller's loop and gathers the
 * results into one list to compare. Tests that change the registry or the environment put them
 * back, through the destructor of ShellFolderValue or by explicit calls at the end, because that
 * state outlives the single test.
 */
#include "foundation/XAppPaths.h"

#include "foundation/XPath.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>
#include <vector>

namespace {

// Walks a dialog buffer the way callers do and collects the paths.
std::vector<std::wstring> WalkOpenFileNames(std::wstring buffer, DWORD flags, DWORD maxFile = 0)
{
    // The buffer comes by value, so lpstrFile and the walking position point into this function's
    // own copy, which lives until the walk is over.
    OPENFILENAMEW ofn = {};
    ofn.Flags = flags;
    ofn.lpstrFile = &buffer[0];
    // A maxFile of 0 stands for the whole string, embedded NULs included; a smaller value cuts the
    // readable part short.
    ofn.nMaxFile = maxFile ? maxFile : static_cast<DWORD>(buffer.size());
    std::vector<std::wstring> paths;
    const wchar_t* pos = ofn.lpstrFile;
    // The limit of 10 turns a walk that never sets pos to null into a failed comparison instead of
    // an endless loop.
    while (pos && paths.size() < 10)
        paths.push_back(GetNextOpenFileName(ofn, pos).GetString());
    return paths;
}

using Paths = std::vector<std::wstring>;

// The explicit lengths are needed because a wstring built from a bare literal would stop at its
// first NUL and lose the names after the folder.
TEST(GetNextOpenFileName, SingleAndMultipleSelections)
{
    const DWORD explorerMulti = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
    // One file: its whole path, once.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\pics\\a.jpg\0\0", 16), explorerMulti),
              Paths{L"C:\\pics\\a.jpg"});
    // With OFN_EXPLORER only a NUL separates entries, so the blank in the name does not split it.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\pics\\a b.jpg\0", 16), OFN_EXPLORER),
              Paths{L"C:\\pics\\a b.jpg"});
    // Several: the folder joined with each name, in order.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\pics\0a.jpg\0b c.jpg\0\0", 24), explorerMulti),
              (Paths{L"C:\\pics\\a.jpg", L"C:\\pics\\b c.jpg"}));
    // A folder that ends with its separator (a drive's root) gets none added.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\\0a.jpg\0b.jpg\0\0", 18), explorerMulti),
              (Paths{L"C:\\a.jpg", L"C:\\b.jpg"}));
    // The folder has no backslash, so the search falls back to "/", finds it at index 4, the last
    // character, and adds no separator.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"x:/d/\0a.jpg\0\0", 13), explorerMulti),
              (Paths{L"x:/d/a.jpg"}));
    // Old-style dialog: blanks separate the folder and the names.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\PICS A.JPG B.JPG\0", 20), OFN_ALLOWMULTISELECT),
              (Paths{L"C:\\PICS\\A.JPG", L"C:\\PICS\\B.JPG"}));
    // The multi-select flag alone does not make a list: no blank follows the first entry, so the
    // text is returned as one path.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\PICS\\A.JPG\0", 14), OFN_ALLOWMULTISELECT),
              Paths{L"C:\\PICS\\A.JPG"});
    // Without the multi-select flag the text is one path, whatever it holds.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"C:\\my pics\\a.jpg\0", 17), 0),
              Paths{L"C:\\my pics\\a.jpg"});
}

TEST(GetNextOpenFileName, StaysInsideTheBufferAndEndsCleanly)
{
    // A buffer exactly as long as one path with its NUL: nothing past it is read.
    std::wstring exact(L"C:\\a.jpg\0", 9);
    // The path fills indexes 0 to 7 and its NUL is index 8. The look-ahead for a second name asks
    // for index 9, which is past the limit and reads as NUL, so the single-file branch is taken.
    EXPECT_EQ(WalkOpenFileNames(exact, OFN_EXPLORER | OFN_ALLOWMULTISELECT, 9),
              Paths{L"C:\\a.jpg"});
    // A multi-selection cut at nMaxFile ends with the last whole name.
    std::wstring cut(L"C:\\d\0a.jpg\0b.jpgXXXX", 20);
    // "b.jpg" occupies indexes 11 to 15. Index 16 holds an X but reads as NUL, which ends the name
    // there and then the walk.
    EXPECT_EQ(WalkOpenFileNames(cut, OFN_EXPLORER | OFN_ALLOWMULTISELECT, 16),
              (Paths{L"C:\\d\\a.jpg", L"C:\\d\\b.jpg"}));
    // An empty buffer gives one empty text.
    EXPECT_EQ(WalkOpenFileNames(std::wstring(L"\0\0", 2), OFN_EXPLORER | OFN_ALLOWMULTISELECT),
              Paths{L""});

    // A zeroed structure has a null lpstrFile, and pos is null too; either one is enough for the
    // early return.
    OPENFILENAMEW ofn = {};
    const wchar_t* pos = nullptr;
    EXPECT_STREQ(GetNextOpenFileName(ofn, pos).GetString(), L""); // no buffer
    EXPECT_EQ(pos, nullptr);
}

TEST(MakeNumberedFileName, FirstFreeNumberAndFailureWhenAllTaken)
{
    ScratchFolder dir;
    const std::wstring photo = dir.WriteFile(L"photo.jpg", "x");
    // Numbering starts at 2 and the unnumbered name itself is not tested.
    EXPECT_EQ(std::wstring(MakeNumberedFileName(photo.c_str())), dir / L"photo (2).jpg");
    dir.WriteFile(L"photo (2).jpg", "x");
    EXPECT_EQ(std::wstring(MakeNumberedFileName(photo.c_str())), dir / L"photo (3).jpg");

    // The dot of a folder is no extension.
    CreateDirectoryW((dir / L"a.b").c_str(), nullptr);
    // Here the last dot lies before the last slash, so the whole path becomes the head and the
    // number goes at its end.
    const std::wstring plain = dir / L"a.b\\photo";
    EXPECT_EQ(std::wstring(MakeNumberedFileName(plain.c_str())), dir / L"a.b\\photo (2)");
    EXPECT_STREQ(MakeNumberedFileName(L"x:/a.b/photo").GetString(), L"x:/a.b/photo (2)");

    // Every name up to 199 taken: no name rather than one that would be overwritten.
    for (int n = 2; n <= 199; n++)
        dir.WriteFile(L"full (" + std::to_wstring(n) + L").png", "x");
    EXPECT_STREQ(MakeNumberedFileName((dir / L"full.png").c_str()).GetString(), L"");
    // Freeing a number in the middle shows that the search takes the lowest gap, not the number
    // after the highest one in use.
    DeleteFileW((dir / L"full (150).png").c_str());
    EXPECT_EQ(std::wstring(MakeNumberedFileName((dir / L"full.png").c_str())),
              dir / L"full (150).png");

    EXPECT_STREQ(MakeNumberedFileName(L"").GetString(), L"");
    EXPECT_STREQ(MakeNumberedFileName(nullptr).GetString(), L"");
}

// The slash is looked for only to the left of the first "|", so a backslash inside the entry does
// not shorten the shown name. In the first case it is found at index 4 and the text from index 5
// is kept.
TEST(GetFileNameWithEntry, FilesAndArchiveEntries)
{
    const struct
    {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\x\\comic.zip|p\\01.jpg", L"comic.zip|p\\01.jpg"},
        {L"comic.zip|p\\01.jpg", L"comic.zip|p\\01.jpg"},
        {L"C:\\x\\a.zip|b.zip|c.jpg", L"a.zip|b.zip|c.jpg"},
        {L"C:\\x\\photo.jpg", L"photo.jpg"},
        {L"C:/x/photo.jpg", L"photo.jpg"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetFileNameWithEntry(c.path).GetString(), c.name) << c.path;
}

TEST(GetFileSizeAndTime, SizeAndLastWriteTime)
{
    ScratchFolder dir;
    const std::wstring path = dir.WriteFile(L"five.bin", "12345");
    FILETIME written = {1, 1};
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The expected time is read by path through another API, so the comparison does not rest on
    // the function under test.
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetFileSizeAndTime(path.c_str(), written), 5);
    EXPECT_EQ(CompareFileTime(&written, &data.ftLastWriteTime), 0);

    // An empty file gives 0, which callers can tell from the -1 of a failure.
    EXPECT_EQ(GetFileSizeAndTime(dir.WriteFile(L"empty.bin", "").c_str(), written), 0);

    // A file another handle holds open without sharing still tells its size.
    HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    // This works because the function opens with an access mask of 0, which Windows does not check
    // against the sharing mode of the other handle. Asking for read access would fail here.
    EXPECT_EQ(GetFileSizeAndTime(path.c_str(), written), 5);
    CloseHandle(locked);

    // The non-zero start value makes it visible that a failure clears the time.
    FILETIME missing = {1, 1};
    EXPECT_EQ(GetFileSizeAndTime((dir / L"missing.bin").c_str(), missing), -1);
    EXPECT_EQ(missing.dwLowDateTime, 0u);
    EXPECT_EQ(missing.dwHighDateTime, 0u);
    EXPECT_EQ(GetFileSizeAndTime(nullptr, missing), -1);
}

TEST(GetLongPath, LongFormOrTheInput)
{
    ScratchFolder dir;
    CreateDirectoryW((dir / L"a long folder name").c_str(), nullptr);
    const std::wstring path = dir.WriteFile(L"a long folder name\\a long file name.jpeg", "x");
    wchar_t shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    const CStringW longPath = GetLongPath(shortPath);
    // Both sides go through GetLongPath because the scratch folder's own path may already contain
    // short components.
    EXPECT_EQ(0, longPath.CompareNoCase(GetLongPath(path.c_str())));
    EXPECT_NE(longPath.Find(L"a long file name.jpeg"), -1);

    const std::wstring missing = dir / L"no such file.jpg";
    // GetLongPathNameW fails for a file that does not exist, so the input comes back.
    EXPECT_EQ(std::wstring(GetLongPath(missing.c_str())), missing);
}

TEST(GetSkinPath, BelowTheProgramFolder)
{
    const CStringW app = GetAppFolder();
    const CStringW skin = GetSkinPath();
    EXPECT_EQ(skin.Left(app.GetLength()), app);
    const CStringW rest = skin.Mid(app.GetLength());
    // Which source is found depends on what lies beside the test program, so any of the four is
    // accepted; only without a "data" folder is the result fixed.
    const bool known = rest == L"data\\skin2" || rest == L"data\\skin2.data" ||
                       rest == L"data\\skin" || rest == L"data\\skin.data";
    EXPECT_TRUE(known) << rest.GetString();
    if (!PathFileExistsW(app + L"data")) {
        EXPECT_STREQ(rest.GetString(), L"data\\skin.data");
    }
}

// Sets one value of a "Shell Folders" key for a test and puts back what was there.
class ShellFolderValue
{
public:
    ShellFolderValue(HKEY root, const wchar_t* name) : m_name(name)
    {
        // Opens the key or creates it. Full access to the machine's key usually needs elevation,
        // so a failure is kept in m_ok for the test to act on.
        m_ok = RegCreateKeyExW(root,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                               L"Folders",
                               0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                               nullptr) == ERROR_SUCCESS;
        wchar_t old[1024];
        DWORD size = sizeof(old);
        m_had = m_ok && RegGetValueW(m_key, nullptr, name, RRF_RT_REG_SZ, nullptr, old, &size) ==
                            ERROR_SUCCESS;
        if (m_had)
            m_old = old;
    }
    // Runs on early returns too, including those of a failed ASSERT. A value that did not exist
    // before is deleted, not left behind as an empty one.
    ~ShellFolderValue()
    {
        if (!m_ok)
            return;
        if (m_had)
            Set(m_old);
        else
            RegDeleteValueW(m_key, m_name);
        RegCloseKey(m_key);
    }
    bool Ok() const { return m_ok; }
    void Set(const std::wstring& value)
    {
        // The registry counts bytes and the size of a REG_SZ includes its NUL: a text of 5
        // characters is stored as 12 bytes.
        RegSetValueExW(m_key, m_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    void Remove() { RegDeleteValueW(m_key, m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    bool m_ok = false;
    // Whether the value existed beforehand, which decides between restoring and deleting.
    bool m_had = false;
    std::wstring m_old;
};

TEST(GetPicturesFolder, ShellValuesInOrderThenTheProgramFolder)
{
    ShellFolderValue pictures(HKEY_CURRENT_USER, L"My Pictures");
    ShellFolderValue personal(HKEY_CURRENT_USER, L"Personal");
    ShellFolderValue machine(HKEY_LOCAL_MACHINE, L"Personal");
    // Set and Remove do not test m_ok themselves, so it is checked before their first use.
    ASSERT_TRUE(pictures.Ok() && personal.Ok());
    pictures.Set(L"C:\\Users\\me\\Pictures");
    personal.Set(L"C:\\Users\\me\\Documents");
    EXPECT_STREQ(GetPicturesFolder().GetString(), L"C:\\Users\\me\\Pictures");
    pictures.Remove();
    EXPECT_STREQ(GetPicturesFolder().GetString(), L"C:\\Users\\me\\Documents");
    if (!machine.Ok())
        return; // the machine's key cannot be written here
    // Each removal uncovers the next source in the order, so the steps cannot be swapped.
    personal.Remove();
    machine.Set(L"C:\\Shared\\Documents");
    EXPECT_STREQ(GetPicturesFolder().GetString(), L"C:\\Shared\\Documents");
    machine.Remove();
    CStringW app = GetAppFolder();
    RemoveTrailingSlash(app);
    EXPECT_STREQ(GetPicturesFolder().GetString(), app.GetString());
}

TEST(ExpandPathVariables, EnvironmentThenProgramFolder)
{
    CStringW app = GetAppFolder();
    RemoveTrailingSlash(app);
    SetEnvironmentVariableW(L"PN_TEST_PHOTOS", L"D:\\photos");
    const struct
    {
        const wchar_t* in;
        // Owns its text, unlike the input, because some expected results are built from the
        // program folder at run time.
        CStringW out;
    } cases[] = {
        {L"%PN_TEST_PHOTOS%\\2024", L"D:\\photos\\2024"},
        {L"%appfolder%\\photos", app + L"\\photos"},
        {L"%APPFOLDER%\\a;%appfolder%", app + L"\\a;" + app},
        {L"%AppFolder%\\x", L"%AppFolder%\\x"}, // only the two spellings
        {L"%PN_TEST_UNSET_VARIABLE%", L"%PN_TEST_UNSET_VARIABLE%"},
        {L"", L""},
    };
    // The Windows expansion leaves unknown names as they stand, which is why "%appfolder%"
    // survives it and reaches the replacement step.
    for (const auto& c : cases) {
        CStringW path = c.in;
        ExpandPathVariables(path);
        EXPECT_STREQ(path.GetString(), c.out.GetString()) << c.in;
    }

    // An expansion past 1024 characters keeps the text; the program folder still applies.
    SetEnvironmentVariableW(L"PN_TEST_LONG", std::wstring(1100, L'x').c_str());
    // The expansion would need 1100 + 1 + 11 characters and a NUL, 1113 in all, so its result is
    // dropped and only the replacement changes the text.
    CStringW tooLong = L"%PN_TEST_LONG%;%appfolder%";
    ExpandPathVariables(tooLong);
    EXPECT_STREQ(tooLong.GetString(), (L"%PN_TEST_LONG%;" + app).GetString());
    // A null value deletes the variable, which would otherwise stay set for the rest of the
    // process.
    SetEnvironmentVariableW(L"PN_TEST_PHOTOS", nullptr);
    SetEnvironmentVariableW(L"PN_TEST_LONG", nullptr);
}

} // namespace
