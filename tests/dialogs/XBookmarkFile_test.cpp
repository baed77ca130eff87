// Bookmark files written and read as files of a scratch folder: the exact bytes of an
// export, and what an import takes from well-formed, partial, oversized and binary files.
#include "dialogs/XBookmarkFile.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// UTF-16LE bytes of the text, after a byte-order mark.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += (char)(c & 0xFF);
        bytes += (char)(c >> 8);
    }
    return bytes;
}

bool Write(const std::wstring& path, const std::vector<std::wstring>& paths)
{
    CAtlArray<CStringW> list;
    for (const std::wstring& p : paths)
        list.Add(CStringW(p.c_str()));
    return WriteBookmarkFile(path.c_str(), list);
}

std::vector<std::wstring> Vector(const CAtlArray<CStringW>& list)
{
    std::vector<std::wstring> out;
    for (size_t i = 0; i < list.GetCount(); i++)
        out.push_back(list[i].GetString());
    return out;
}

} // namespace

TEST(XBookmarkFile, ExportWritesTheListAsUtf16Ini)
{
    ScratchFolder scratch;
    const std::wstring path = scratch / L"list.bookmark";
    const struct
    {
        std::vector<std::wstring> list;
        std::wstring text;
    } cases[] = {
        {{L"C:\\pics\\a.jpg", L"D:\\x;y\\b.zip|in\\c.png", L"E:\\folder\\"},
         L"[BOOKMARK]\r\n0 = C:\\pics\\a.jpg\r\n1 = \"D:\\x;y\\b.zip|in\\c.png\"\r\n"
         L"2 = E:\\folder\\\r\n\r\n"},
        {{}, L""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Write(path, c.list));
        EXPECT_EQ(Utf16File(c.text), ReadFileBytes(path));
        // what was written reads back as the same list
        CAtlArray<CStringW> back;
        EXPECT_EQ(c.list.empty() ? BOOKMARK_READ_EMPTY : BOOKMARK_READ_OK,
                  ReadBookmarkFile(path.c_str(), back));
        EXPECT_EQ(c.list, Vector(back));
    }
        for (const wchar_t* rest : {L".tmp", L".new", L".tmp.new"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((path + rest).c_str()));
}

TEST(XBookmarkFile, AFailedExportLeavesTheOldFile)
{
    ScratchFolder scratch;
    const std::wstring path = scratch / L"old.bookmark";
    ASSERT_TRUE(Write(path, {L"C:\\kept.jpg"}));
    const std::string before = ReadFileBytes(path);
    // the temporary file cannot take its name (a folder holds it): the old file stays whole
    ASSERT_TRUE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(Write(path, {L"C:\\new.jpg"}));
    EXPECT_EQ(before, ReadFileBytes(path));
    // a missing folder
    EXPECT_FALSE(Write(scratch / L"no\\such.bookmark", {L"x"}));
}

TEST(XBookmarkFile, ImportReadsKeysUpToTheFirstGap)
{
    ScratchFolder scratch;
    const struct
    {
        const char* name;
        std::string bytes;
        XBookmarkReadResult result;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"gap", Utf16File(L"[BOOKMARK]\r\n0 = C:\\a.jpg\r\n1 = C:\\b.jpg\r\n3 = C:\\d.jpg\r\n"),
         BOOKMARK_READ_OK, {L"C:\\a.jpg", L"C:\\b.jpg"}},
        {"empty first key", Utf16File(L"[BOOKMARK]\r\n0 = \r\n1 = C:\\b.jpg\r\n"),
         BOOKMARK_READ_EMPTY, {}},
        {"other sections and keys",
         Utf16File(L"[OTHER]\r\n0 = C:\\x.jpg\r\n[BOOKMARK]\r\nname = y\r\n0 = \"C:\\s;t.jpg\"\r\n"),
         BOOKMARK_READ_OK, {L"C:\\s;t.jpg"}},
        {"no section", Utf16File(L"just text\r\n"), BOOKMARK_READ_EMPTY, {}},
        {"utf-8", "\xEF\xBB\xBF[BOOKMARK]\r\n0 = C:\\\xC3\xA9t\xC3\xA9\\\xE5\x86\x99.png\r\n",
         BOOKMARK_READ_OK, {L"C:\\\u00E9t\u00E9\\\u5199.png"}},
        {"binary", std::string("[BOOKMARK]\r\n0 = C:\\a.jpg\r\n\0\x01\x02\xFF\0more", 34),
         BOOKMARK_READ_UNREADABLE, {}},
        {"too large", Utf16File(L"[BOOKMARK]\r\n0 = C:\\a.jpg\r\n") + std::string(4000000, ' '),
         BOOKMARK_READ_UNREADABLE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = scratch.WriteFile(L"in.bookmark", c.bytes);
        CAtlArray<CStringW> paths;
        paths.Add(L"left from before");
        EXPECT_EQ(c.result, ReadBookmarkFile(path.c_str(), paths));
        EXPECT_EQ(c.paths, Vector(paths));
    }
    CAtlArray<CStringW> paths;
    EXPECT_EQ(BOOKMARK_READ_UNREADABLE,
              ReadBookmarkFile((scratch / L"missing.bookmark").c_str(), paths));
}
