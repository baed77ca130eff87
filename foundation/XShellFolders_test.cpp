#include "foundation/XShellFolders.h"

#include "foundation/XPath.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>

namespace {

const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool EndsWithBackslash(const CStringW& s)
{
    return !s.IsEmpty() && s[s.GetLength() - 1] == L'\\';
}

// Sets one value of HKCU's "Shell Folders" for a test and puts back what was there.
class ShellFolderValue
{
public:
    explicit ShellFolderValue(const wchar_t* name) : m_name(name)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &m_key, nullptr);
        wchar_t old[1024];
        DWORD size = sizeof(old);
        m_had =
            RegGetValueW(m_key, nullptr, name, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS;
        if (m_had)
            m_old = old;
    }
    ~ShellFolderValue()
    {
        if (m_had)
            Set(m_old);
        else
            RegDeleteValueW(m_key, m_name);
        RegCloseKey(m_key);
    }
    void Set(const std::wstring& value)
    {
        RegSetValueExW(m_key, m_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

private:
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    bool m_had = false;
    std::wstring m_old;
};

TEST(ShellFolders, DocumentsFolderWithAndWithoutSubFolder)
{
    ScratchFolder scratch;
    ShellFolderValue common(L"Common Documents");
    common.Set(scratch.Path()); // the first choice
    const std::wstring base = scratch.Path() + L"\\";
    EXPECT_STREQ(GetDocumentsFolder(nullptr), base.c_str());
    EXPECT_STREQ(GetDocumentsFolder(L"Photos"), (base + L"Photos\\").c_str());
    EXPECT_STREQ(GetDocumentsFolder(L"\\Photos"), (base + L"Photos\\").c_str());
    EXPECT_FALSE(PathFileExistsW((base + L"Photos").c_str())); // nothing is created

    common.Set(base); // a trailing backslash is not doubled
    EXPECT_STREQ(GetDocumentsFolder(nullptr), base.c_str());
}

TEST(ShellFolders, DataFolderIsCreatedBelowTheFirstShellFolderElseTheProgramFolder)
{
    ScratchFolder scratch;
    ShellFolderValue common(L"Common AppData");
    common.Set(scratch.Path());
    const std::wstring expected = scratch.Path() + L"\\Pixelnest\\";
    EXPECT_STREQ(GetAppDataFolder(), expected.c_str());
    EXPECT_TRUE(PathIsDirectoryW(expected.c_str()));
    EXPECT_STREQ(GetAppDataFolder(), expected.c_str()); // exists now: the same answer

    // A base below a plain file cannot hold the folder.
    const std::wstring file = scratch.WriteFile(L"file", "x");
    common.Set(file);
    const CStringW fallback = GetAppDataFolder();
    EXPECT_STREQ(fallback, GetAppFolder());
    EXPECT_TRUE(EndsWithBackslash(fallback));
}

// Values are read into a 260-character buffer that must end in a NUL: a value
// that fills the 520 bytes without one fails instead of leaving the buffer
// unended, and an empty value names no folder.
TEST(ShellFolders, GetShellFolderReadsBoundedTerminatedText)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring full(260, L'a'); // 520 bytes, no room for the NUL
    const std::wstring fits(259, L'b'); // 518 bytes and the NUL
    RegSetValueExW(key, L"PixelnestTestFull", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(full.c_str()), 520);
    RegSetValueExW(key, L"PixelnestTestFits", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(fits.c_str()), 520);
    RegSetValueExW(key, L"PixelnestTestEmpty", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), 2);
    const DWORD number = 1;
    RegSetValueExW(key, L"PixelnestTestNumber", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&number), 4);

    wchar_t buffer[MAX_PATH + 8];
    for (wchar_t& c : buffer)
        c = L'#';
    EXPECT_FALSE(GetShellFolder(L"PixelnestTestFull", buffer, HKEY_CURRENT_USER));
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_TRUE(GetShellFolder(L"PixelnestTestFits", buffer, HKEY_CURRENT_USER));
    EXPECT_EQ(std::wstring(buffer), fits);
    EXPECT_FALSE(GetShellFolder(L"PixelnestTestEmpty", buffer, HKEY_CURRENT_USER));
    EXPECT_FALSE(GetShellFolder(L"PixelnestTestNumber", buffer, HKEY_CURRENT_USER));
    EXPECT_FALSE(GetShellFolder(L"PixelnestTestMissing", buffer, HKEY_CURRENT_USER));
    EXPECT_EQ(buffer[MAX_PATH], L'#'); // nothing written past the 260 characters
    EXPECT_FALSE(GetShellFolder(L"PixelnestTestFits", nullptr, HKEY_CURRENT_USER));

    for (const wchar_t* name : {L"PixelnestTestFull", L"PixelnestTestFits", L"PixelnestTestEmpty",
                                L"PixelnestTestNumber"})
        RegDeleteValueW(key, name);
    RegCloseKey(key);
}

} // namespace
