/*
 * Runs the registry key holder and both tree deletions against the current user's registry. A
 * fixture makes a scratch key for each test and keeps its own raw handle to it. The tests plant
 * values or sub-keys, mostly through plain registry calls, run the class on them, and look at the
 * outcome through the class or again through plain calls, which do not depend on the class being
 * right. Teardown removes everything below the test root.
 */
#include "foundation/XRegKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kTestRoot[] = L"Software\\PixelnestTest";

// A scratch key below HKCU\Software\PixelnestTest, removed with the test root afterwards.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = std::wstring(kTestRoot) + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(GetTickCount());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &m_raw, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // The raw handle goes first because Windows keeps a deleted key until its last handle is
        // closed. The tests' XRegKey locals are already destroyed when teardown runs.
        RegCloseKey(m_raw);
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
    }

    // Stores exactly the bytes given, with no NUL added, so a test can plant sizes and types that
    // SetString does not write. A failed ASSERT_EQ returns from this helper only; the calling test
    // goes on.
    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(RegSetValueExW(m_raw, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    bool KeyExists(const std::wstring& path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    void MakeKey(const std::wstring& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
        RegCloseKey(key);
    }
    // path\a\b\c plus a sibling path\a2 and values on the way.
    void MakeThreeLevelTree(const std::wstring& path)
    {
        // RegCreateKeyExW creates missing parents, so this one call makes a, a\b and a\b\c; the
        // next call opens the existing a\b and adds a value to it.
        MakeKey(path + L"\\a\\b\\c");
        MakeKey(path + L"\\a\\b");
        MakeKey(path + L"\\a2");
    }

    std::wstring m_path;
    HKEY m_raw = nullptr;
};

TEST_F(RegistryTest, QueryStringReadsTextTypesOnly)
{
    const wchar_t multi[] = L"a\0b\0";                 // two strings and the list's end
    const wchar_t unterminated[] = {L'x', L'y', L'z'}; // stored without its NUL
    const DWORD number = 7;
    // The bytes spell "hi" with a NUL in UTF-16, so only the type check can turn this value down.
    const BYTE binary[] = {'h', 0, 'i', 0, 0, 0};
    SetRaw(L"sz", REG_SZ, L"abc", 8);
    SetRaw(L"expand", REG_EXPAND_SZ, L"%TEMP%\\x", 18);
    SetRaw(L"multi", REG_MULTI_SZ, multi, sizeof(multi));
    // Six bytes without a NUL. QueryString reads them into 6 + 3 = 9 zeroed bytes, and the zeros
    // left over end the text.
    SetRaw(L"unterminated", REG_SZ, unterminated, sizeof(unterminated));
    SetRaw(L"empty", REG_SZ, L"", 2);
    SetRaw(L"zero", REG_SZ, L"", 0);
    SetRaw(L"dword", REG_DWORD, &number, 4);
    SetRaw(L"binary", REG_BINARY, binary, sizeof(binary));

    struct Case
    {
        const wchar_t* name;
        bool ok;
        const wchar_t* text;
    } cases[] = {
        {L"sz", true, L"abc"},           {L"expand", true, L"%TEMP%\\x"}, // not expanded
        {L"multi", true, L"a"},                                           // the first string only
        {L"unterminated", true, L"xyz"}, {L"empty", true, L""},
        {L"zero", false, L"default"},    {L"dword", false, L"default"},
        {L"binary", false, L"default"},  {L"missing", false, L"default"},
    };
    XRegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path.c_str(), XREGKEY_READ, false));
    for (const Case& c : cases) {
        CStringW out(L"before");
        EXPECT_EQ(key.QueryString(c.name, out, L"default"), c.ok) << c.name;
        EXPECT_STREQ(out, c.text) << c.name;
    }
    // Without a default a failed read leaves the out string alone.
    CStringW kept(L"kept");
    EXPECT_FALSE(key.QueryString(L"missing", kept, nullptr));
    EXPECT_STREQ(kept, L"kept");
}

TEST_F(RegistryTest, QueryDwordTakesUpToFourBytesOfAnyType)
{
    const DWORD number = 0x12345678;
    const ULONGLONG wide = 5;
    const BYTE two[] = {0x34, 0x12};
    SetRaw(L"dword", REG_DWORD, &number, 4);
    SetRaw(L"char", REG_SZ, L"A", 4); // one character and its NUL: 4 bytes
    // The number 5 would fit in a DWORD, but 8 stored bytes exceed the 4-byte buffer, so the query
    // fails and out stays 99.
    SetRaw(L"qword", REG_QWORD, &wide, 8);
    // Only the two low bytes get filled: 0x34 | 0x12 << 8 = 0x1234, and the zeroed rest adds
    // nothing.
    SetRaw(L"two", REG_BINARY, two, 2);
    SetRaw(L"text", REG_SZ, L"AB", 6);

    struct Case
    {
        const wchar_t* name;
        bool ok;
        DWORD value;
    } cases[] = {
        {L"dword", true, 0x12345678}, {L"char", true, L'A'}, {L"qword", false, 99},
        {L"two", true, 0x1234},       {L"text", false, 99},  {L"missing", false, 99},
    };
    XRegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path.c_str(), XREGKEY_READ, false));
    for (const Case& c : cases) {
        DWORD out = 0;
        EXPECT_EQ(key.QueryDword(c.name, out, 99), c.ok) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }
}

TEST_F(RegistryTest, SetStringWritesTextWithItsNul)
{
    XRegKey key;
    EXPECT_FALSE(key.SetString(L"x", L"closed")); // no key open
    ASSERT_TRUE(key.OpenForWrite(HKEY_CURRENT_USER, m_path.c_str()));
    EXPECT_FALSE(key.SetString(nullptr, L"null"));
    ASSERT_TRUE(key.SetString(L"", L"empty"));
    ASSERT_TRUE(key.SetString(L"hello", L"text"));

    DWORD type = 0, size = 0;
    // Sizes are read through the raw handle, since QueryString adds zeros of its own and would
    // hide a missing NUL. Expected are (0 + 1) * 2 = 2 bytes here and (5 + 1) * 2 = 12 for the
    // second text.
    ASSERT_EQ(RegQueryValueExW(m_raw, L"empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 2u);
    ASSERT_EQ(RegQueryValueExW(m_raw, L"text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 12u);
    EXPECT_NE(RegQueryValueExW(m_raw, L"null", nullptr, &type, nullptr, &size), ERROR_SUCCESS);

    CStringW out;
    EXPECT_TRUE(key.QueryString(L"empty", out, L"default"));
    EXPECT_STREQ(out, L"");
    EXPECT_TRUE(key.QueryString(L"text", out, nullptr));
    EXPECT_STREQ(out, L"hello");
}

TEST_F(RegistryTest, OpeningCreatesOnlyWhenAsked)
{
    const std::wstring missing = m_path + L"\\missing";
    XRegKey key;
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, missing.c_str(), XREGKEY_READ, false));
    EXPECT_FALSE(key.IsOpen());
    // The read-only open fails first, so the creating OpenForWrite behind it is not reached.
    EXPECT_FALSE(key.OpenExistingForWrite(HKEY_CURRENT_USER, missing.c_str()));
    EXPECT_FALSE(KeyExists(missing));

    EXPECT_TRUE(key.OpenForWrite(HKEY_CURRENT_USER, missing.c_str()));
    EXPECT_TRUE(KeyExists(missing));
    EXPECT_TRUE(key.SetString(L"1", L"written"));

    XRegKey existing;
    EXPECT_TRUE(existing.OpenExistingForWrite(HKEY_CURRENT_USER, missing.c_str()));
    EXPECT_TRUE(existing.SetString(L"2", L"again"));
    // Create on an existing key succeeds as well.
    EXPECT_TRUE(existing.Create(HKEY_CURRENT_USER, missing.c_str(), XREGKEY_READ));
    CStringW out;
    // The text written before Create is still there, so Create opened the existing key and did not
    // empty it.
    EXPECT_TRUE(existing.QueryString(L"again", out, nullptr));
    EXPECT_STREQ(out, L"2");
    existing.Close();
    EXPECT_FALSE(existing.IsOpen());
    EXPECT_FALSE(existing.QueryString(L"again", out, L"d"));
}

TEST_F(RegistryTest, DeleteRegKeyTreeRemovesThreeLevels)
{
    const std::wstring tree = m_path + L"\\tree";
    MakeThreeLevelTree(tree);
    ASSERT_TRUE(KeyExists(tree + L"\\a\\b\\c"));
    // RegDeleteKeyW refuses a key that still has sub-keys, so success depends on the children
    // going first, from the deepest level up.
    EXPECT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, tree.c_str()));
    EXPECT_FALSE(KeyExists(tree));
    EXPECT_TRUE(KeyExists(m_path));

    // Here a missing key is a failure, whereas DeleteSubKeyTree reports success for one.
    EXPECT_FALSE(DeleteRegKeyTree(HKEY_CURRENT_USER, tree.c_str())); // missing now
    EXPECT_FALSE(DeleteRegKeyTree(HKEY_CURRENT_USER, L""));          // never the whole root
    EXPECT_FALSE(DeleteRegKeyTree(HKEY_CURRENT_USER, nullptr));
    EXPECT_TRUE(KeyExists(m_path));
}

TEST_F(RegistryTest, DeleteSubKeyTreeRemovesThreeLevelsAndMissingKeys)
{
    MakeThreeLevelTree(m_path + L"\\tree");
    XRegKey key;
    ASSERT_TRUE(key.OpenForWrite(HKEY_CURRENT_USER, m_path.c_str()));
    // The member function keeps deleting the child at index 0 until enumeration fails, as the
    // remaining ones move down after each delete.
    EXPECT_TRUE(key.DeleteSubKeyTree(L"tree"));
    EXPECT_FALSE(KeyExists(m_path + L"\\tree"));

    // A sub-key that does not exist counts as deleted and is not left behind.
    EXPECT_TRUE(key.DeleteSubKeyTree(L"never"));
    EXPECT_FALSE(KeyExists(m_path + L"\\never"));
    // The key itself is not a sub-key.
    EXPECT_FALSE(key.DeleteSubKeyTree(L""));
    EXPECT_TRUE(KeyExists(m_path));

    XRegKey closed;
    // With no key open the handle is null, so making the child key fails and nothing is deleted.
    EXPECT_FALSE(closed.DeleteSubKeyTree(L"tree"));
}

} // namespace
