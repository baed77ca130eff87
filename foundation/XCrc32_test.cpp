#include "foundation/XCrc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UpdateCrc32, CheckValueAndSplitFeeding)
{
    const char* digits = "123456789";
    EXPECT_EQ(0xCBF43926u, UpdateCrc32(digits, 9, 0));
    for (UINT cut = 0; cut <= 9; ++cut) {
        UINT crc = UpdateCrc32(digits, cut, 0);
        EXPECT_EQ(0xCBF43926u, UpdateCrc32(digits + cut, 9 - cut, crc)) << cut;
    }
    EXPECT_EQ(0u, UpdateCrc32("", 0, 0));
    EXPECT_EQ(0x414FA339u, UpdateCrc32("The quick brown fox jumps over the lazy dog", 43, 0));
    EXPECT_EQ(0x12345678u, UpdateCrc32(nullptr, 100, 0x12345678u));
}

class FileCrc32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        wchar_t name[MAX_PATH];
        GetTempFileNameW(temp, L"crc", 0, name);
        m_path = name;
    }
    void TearDown() override { DeleteFileW(m_path.c_str()); }

    void Write(const std::string& data)
    {
        HANDLE h =
            CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
        CloseHandle(h);
        ASSERT_EQ(data.size(), written);
    }

    std::wstring m_path;
};

TEST_F(FileCrc32, WholeFileAcrossBlocks)
{
    std::string data;
    for (int i = 0; i < 3 * 4096 + 17; ++i)
        data += static_cast<char>(i * 31 + 7);
    Write(data);
    UINT crc = 1;
    ASSERT_TRUE(GetFileCrc32(m_path.c_str(), &crc));
    EXPECT_EQ(UpdateCrc32(data.data(), static_cast<UINT>(data.size()), 0), crc);
}

TEST_F(FileCrc32, EmptyAndMissingFiles)
{
    Write("");
    UINT crc = 1;
    EXPECT_TRUE(GetFileCrc32(m_path.c_str(), &crc));
    EXPECT_EQ(0u, crc);
    crc = 1;
    EXPECT_FALSE(GetFileCrc32((m_path + L".missing").c_str(), &crc));
    EXPECT_EQ(0u, crc);
}

} // namespace
