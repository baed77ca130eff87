#include "foundation/XPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase
{
    const char* what;
    CStringW got;
    const wchar_t* expected;
};

void ExpectAll(const TextCase* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        EXPECT_STREQ(cases[i].expected, cases[i].got.GetString()) << cases[i].what;
    }
}

CStringW Removed(const wchar_t* p)
{
    CStringW s(p);
    RemoveTrailingSlash(s);
    return s;
}

CStringW Added(const wchar_t* p)
{
    CStringW s(p);
    AddTrailingBackslash(s);
    return s;
}

} // namespace

TEST(XPath, SplittingJoiningAndLongForms)
{
    const std::wstring longName(256, L'n');
    const std::wstring maxName(255, L'n');
    const std::wstring longFolder = L"C:\\" + std::wstring(255, L'd') + L"\\x.jpg";
    const TextCase cases[] = {
        {"name of an archive entry", GetFileName(L"D:\\comics\\a.zip|pages/001.jpg"), L"001.jpg"},
        {"name of a folder path", GetFileName(L"C:\\a\\"), L""},
        {"name without folder", GetFileName(L"pic.png"), L"pic.png"},
        {"name of null", GetFileName(nullptr), L""},

        {"extension behind a dotted folder", GetFileExtension(L"C:\\a.b\\file"), L""},
        {"extension of a double one", GetFileExtension(L"file.tar.gz"), L".gz"},
        {"extension missing", GetFileExtension(L"README"), L""},
        {"extension after /", GetFileExtension(L"C:\\x/y.png"), L".png"},
        {"extension of empty text", GetFileExtension(L""), L""},
        {"extension of null", GetFileExtension(nullptr), L""},
        {"extension of C:file", GetFileExtension(L"C:file"), L""},
        {"path extension of C:file", GetPathExtension(L"C:file"), L""},
        {"path extension of C:f.jpg", GetPathExtension(L"C:f.jpg"), L".jpg"},
        {"path extension of a drive-less name", GetPathExtension(L"a:b.c:d"), L""},
        {"extension of a drive-less name", GetFileExtension(L"a:b.c:d"), L".c:d"},

        {"parent of a folder path", GetParentFolder(L"C:\\a\\b\\"), L"C:\\a\\"},
        {"parent of a file", GetParentFolder(L"C:\\a\\b.jpg"), L"C:\\a\\"},
        {"parent of a bare name", GetParentFolder(L"b.jpg"), L""},
        {"parent with / only", GetParentFolder(L"C:/a/b"), L""},
        {"parent of a root", GetParentFolder(L"C:\\"), L""},

        {"base name", GetFileBaseName(L"C:\\a\\b.c.jpg"), L"b.c"},
        {"base name after /", GetFileBaseName(L"C:/a/b.jpg"), L"b"},
        {"base name of a dot file", GetFileBaseName(L"C:\\a\\.hidden"), L""},
        {"base name of an entry", GetFileBaseName(L"D:\\a.zip|p/1.jpg"), L"1"},
        {"base name of null", GetFileBaseName(nullptr), L""},
        {"base name of a 256-character name", GetFileBaseName((longName + L".jpg").c_str()), L""},
        {"base name of a 255-character name", GetFileBaseName((maxName + L".jpg").c_str()),
         maxName.c_str()},
        {"directory", GetPathDirectory(L"C:\\a\\b.jpg"), L"\\a\\"},
        {"directory of a drive-relative name", GetPathDirectory(L"C:b.jpg"), L""},
        {"directory of a UNC path", GetPathDirectory(L"\\\\srv\\share\\x.jpg"),
         L"\\\\srv\\share\\"},
        {"directory of a 257-character folder", GetPathDirectory(longFolder.c_str()), L""},
        {"parent folder name", GetParentFolderName(L"C:\\a\\b\\c.jpg"), L"b"},
        {"parent folder name in a root", GetParentFolderName(L"C:\\c.jpg"), L""},
        {"parent folder name with /", GetParentFolderName(L"C:/pics/a.jpg"), L"pics"},
        {"parent folder name of a folder path", GetParentFolderName(L"C:\\a\\b\\"), L"b"},
        {"parent folder name of a bare name", GetParentFolderName(L"c.jpg"), L""},

        {"join: name starts with separator", JoinPath(L"C:\\a\\", L"\\b", L"\\"), L"C:\\a\\b"},
        {"join: plain", JoinPath(L"C:\\a", L"b", L"\\"), L"C:\\a\\b"},
        {"join: name is the separator", JoinPath(L"C:\\a", L"\\", L"\\"), L"C:\\a\\"},
        {"join: folder ends with separator", JoinPath(L"C:\\a\\", L"b", L"\\"), L"C:\\a\\b"},
        {"join: empty folder", JoinPath(L"", L"b", L"\\"), L"\\b"},
        {"join: other separator", JoinPath(L"pages", L"001.jpg", L"/"), L"pages/001.jpg"},

        {"long form of a UNC path with /", MakeLongPath(L"//srv/share/x"),
         L"\\\\?\\UNC\\srv\\share\\x"},
        {"long form with ..", MakeLongPath(L"C:\\a\\..\\b"), L"\\\\?\\C:\\b"},
        {"long form with . and /", MakeLongPath(L"C:/a/./b"), L"\\\\?\\C:\\a\\b"},
        {"long form of a plain path", MakeLongPath(L"C:\\a b\\c.jpg"), L"\\\\?\\C:\\a b\\c.jpg"},
        {"long form already long", MakeLongPath(L"\\\\?\\C:\\x/../y"), L"\\\\?\\C:\\x/../y"},

        {"remove trailing /", Removed(L"C:\\a/"), L"C:\\a"},
        {"remove one trailing \\ only", Removed(L"C:\\a\\\\"), L"C:\\a\\"},
        {"remove from empty", Removed(L""), L""},
        {"add to empty", Added(L""), L"\\"},
        {"add after /", Added(L"C:\\a/"), L"C:\\a/\\"},
        {"add when present", Added(L"C:\\a\\"), L"C:\\a\\"},
    };
    ExpectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

// Archive entry names joined below a folder: ordinary names keep their mapping, names that
// would leave the folder or name something other than a file there are refused.
TEST(XPath, SafeRelativePaths)
{
    const wchar_t* kept[] = {L"a.jpg",       L"dir\\a.jpg",    L"dir/sub/a.jpg",
                             L"a.b.c",       L"...a",          L"a..b",
                             L"name.",       L"icon\\x.jpg",   L"COM0.jpg",
                             L"comic.jpg",   L"nul\u00e9.png", L"\u30da\u30fc\u30b8.jpg",
                             L"a b\\c d.png"};
    for (const wchar_t* name : kept)
        EXPECT_TRUE(IsSafeRelativePath(name)) << std::wstring(name);
    const wchar_t* refused[] = {nullptr,        L"",
                                L"..",          L"..\\evil.txt",
                                L"../evil.txt", L"a\\..\\..\\b",
                                L"a/../b",      L"\\abs.txt",
                                L"/abs.txt",    L"\\\\server\\share",
                                L"C:\\x.txt",   L"C:x.txt",
                                L"a.jpg:s",     L"dir\\",
                                L"a\\\\b",      L".",
                                L"a\\.\\b",     L"... \\x",
                                L".. \\x",      L"CON",
                                L"con.jpg",     L"dir\\NUL.txt",
                                L"com1",        L"LPT9.png",
                                L"aux .txt",    L"a?.jpg",
                                L"a*.jpg",      L"a<b",
                                L"a|b",         L"a\"b",
                                L"a\x01.jpg",   L"con.d\\x.jpg"};
    for (size_t i = 0; i < sizeof(refused) / sizeof(refused[0]); ++i)
        EXPECT_FALSE(IsSafeRelativePath(refused[i])) << "case " << i;
}

// The resolution of ".." in a path too long for PathCanonicalizeW's buffers is skipped.
TEST(XPath, LongPathsKeepTheirStepsAndResolveWhole)
{
    const std::wstring deep = L"C:\\" + std::wstring(300, L'x') + L"\\..\\y";
    EXPECT_STREQ((L"\\\\?\\" + deep).c_str(), MakeLongPath(deep.c_str()).GetString());

    // GetFullPath takes its second, larger buffer for a path of more than 260 characters.
    const std::wstring full = L"C:\\" + std::wstring(300, L'f') + L"\\g.jpg";
    EXPECT_STREQ(full.c_str(), GetFullPath(full.c_str()).GetString());
    const std::wstring dotted = L"C:\\" + std::wstring(300, L'f') + L"\\h\\..\\g.jpg";
    EXPECT_STREQ(full.c_str(), GetFullPath(dotted.c_str()).GetString());
}

TEST(XPath, FoldersOfTheProcess)
{
    CStringW app = GetAppFolder();
    CStringW module = GetModulePath();
    ASSERT_FALSE(app.IsEmpty());
    EXPECT_EQ(L'\\', app[app.GetLength() - 1]);
    EXPECT_EQ(0, wcsncmp(module, app, app.GetLength()));
    EXPECT_EQ(-1, module.Mid(app.GetLength()).Find(L'\\'));
    EXPECT_STREQ(app.GetString(), GetAppFolder().GetString());

    CStringW temp = GetTempFolder();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(L'\\', temp[temp.GetLength() - 1]);
    DWORD attr = GetFileAttributesW(temp);
    EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY));

    EXPECT_FALSE(GetProgramFilesFolder().IsEmpty());

    wchar_t cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
    ASSERT_GT(n, 0u);
    CStringW expected = JoinPath(cwd, L"rel.txt", L"\\");
    EXPECT_STREQ(expected.GetString(), GetFullPath(L"rel.txt").GetString());
    EXPECT_STREQ(L"", GetFullPath(nullptr).GetString());
}
