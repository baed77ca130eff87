// Listing archives for the file list, and the listing's codes for archives that do not
// open, over the real library and the archives dlls/vor/make-fixtures.sh writes.
#include "engine/CArchiveListing.h"
#include "engine/CArchiveManager.h"
#include "engine/CFileList.h"
#include "engine/CMemVorOutStrea.h"
#include "tests/vor/VorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The items a listing made; they are the test's to delete.
struct Listed
{
    ~Listed()
    {
        for (size_t i = 0; i < items.GetCount(); ++i)
            delete items[i];
    }
    std::vector<std::wstring> Paths() const
    {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < items.GetCount(); ++i)
            paths.push_back(items[i]->path.GetString());
        return paths;
    }

    CAtlArray<CFileItem*> items;
};

// Lists the fixture archive with a new manager (password given to it first).
HRESULT List(const std::wstring& path, Listed& listed, CArchiveInfo* info = nullptr,
             const wchar_t* password = nullptr, IVorEvent* sink = nullptr,
             bool noNesting = false)
{
    CArchiveManager manager;
    manager.SetPassword(password);
    return ListArchiveEntries(false, manager, path.c_str(), path.c_str(), info, listed.items,
                              sink, noNesting);
}

// The bytes of a listed item, read back through a new manager by its address the way the
// engine loads a page: the archive part of the path, then the item's name and 8-bit name.
std::string Page(const CFileItem& item)
{
    std::wstring path(item.path);
    CArchiveManager manager;
    CMemVorOutStrea stream;
    if (!manager.Open(path.substr(0, path.find(L'|')).c_str(), nullptr, nullptr, false) ||
        !manager.ExtractToMemory(item.name, item.archiveName.c_str(), &stream, item.archiveIndex))
        return "(failed)";
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetWritten());
}

} // namespace

// Images in the library's order, the text file, the folder entry and the inner archive's
// own entry left out, the inner archive's image at its place under the nested address.
TEST(CArchiveListing, ImagesAndOneLevelOfNesting)
{
    std::wstring plain = vortest::Fixture("plain.zip");
    Listed listed;
    CArchiveInfo info;
    ASSERT_EQ(List(plain, listed, &info), S_OK);
    EXPECT_EQ(info.format, VOR_FORMAT_ZIP);
    EXPECT_EQ(info.broken, 0);
    ASSERT_EQ(listed.Paths(),
              (std::vector<std::wstring>{plain + L"|a.jpg", plain + L"?inner.zip|b.png"}));
    const CFileItem& a = *listed.items[0];
    EXPECT_STREQ(a.name, L"a.jpg");
    EXPECT_STREQ(a.archiveName.c_str(), "a.jpg");
    EXPECT_EQ(std::wstring(a.folder), plain + L"|");
    EXPECT_EQ(a.size, static_cast<INT64>(vortest::Source("a.jpg").size()));
    EXPECT_EQ(a.encrypted, 0);
    EXPECT_GT(a.time, 0);
    const CFileItem& b = *listed.items[1];
    EXPECT_EQ(std::wstring(b.folder), plain + L"?inner.zip|");
    EXPECT_EQ(Page(a), vortest::Source("a.jpg"));
    EXPECT_EQ(Page(b), vortest::Source("b.png")) << "the nested address opens";

    // without nesting the inner archive adds nothing
    Listed flat;
    ASSERT_EQ(List(plain, flat, nullptr, nullptr, nullptr, true), S_OK);
    EXPECT_EQ(flat.Paths(), std::vector<std::wstring>{plain + L"|a.jpg"});

    // a zip in a zip in a zip: the images of the first two levels
    std::wstring nested = vortest::Fixture("nested3.zip");
    Listed deep;
    ASSERT_EQ(List(nested, deep), S_OK);
    ASSERT_EQ(deep.Paths(),
              (std::vector<std::wstring>{nested + L"|p1.jpg", nested + L"?level2.zip|p2.jpg"}));
    EXPECT_EQ(Page(*deep.items[1]), vortest::Source("p2.jpg"));

    // entries in folders keep their folders in the name
    std::wstring pages = vortest::Fixture("pages.zip");
    Listed paged;
    ASSERT_EQ(List(pages, paged), S_OK);
    ASSERT_EQ(paged.items.GetCount(), 40u);
    EXPECT_STREQ(paged.items[39]->name, L"dir0\\page039.jpg");
    EXPECT_EQ(Page(*paged.items[39]), vortest::Source("dir0/page039.jpg"));
    CArchiveManager::DeleteProcessTempFolder();
}

// Entries of the same name, or of names that differ only in letter case, each give their own
// page: the listing hands out their positions, and a solid archive reads them from the
// archive rather than from files that would overwrite each other.
TEST(CArchiveListing, EntriesOfTheSameNameEachGiveTheirPage)
{
    const struct
    {
        const char* archive;
        std::vector<const char*> sources;
    } cases[] = {
        {"twins.zip", {"p1.jpg", "p2.jpg", "p3.jpg"}},
        {"twins.tar.gz", {"p1.jpg", "p2.jpg", "p3.jpg", "big.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        Listed listed;
        ASSERT_EQ(List(vortest::Fixture(c.archive), listed), S_OK);
        ASSERT_EQ(listed.items.GetCount(), c.sources.size());
        // backwards, so that no page is only right because it was read first
        for (size_t i = c.sources.size(); i-- > 0;) {
            EXPECT_EQ(listed.items[i]->archiveIndex, static_cast<int>(i));
            EXPECT_EQ(Page(*listed.items[i]), vortest::Source(c.sources[i])) << i;
        }
    }
    CArchiveManager::DeleteProcessTempFolder();
}

// "?" cannot stand in a file name: the item shows "_", the 8-bit name finds the entry.
TEST(CArchiveListing, QuestionMarksInNames)
{
    std::wstring path = vortest::Fixture("question.zip");
    Listed listed;
    ASSERT_EQ(List(path, listed), S_OK);
    ASSERT_EQ(listed.items.GetCount(), 1u);
    EXPECT_STREQ(listed.items[0]->name, L"what_.jpg");
    EXPECT_EQ(std::wstring(listed.items[0]->path), path + L"|what_.jpg");
    EXPECT_STREQ(listed.items[0]->archiveName.c_str(), "what?.jpg");
    EXPECT_EQ(Page(*listed.items[0]), vortest::Source("p1.jpg"));
}

TEST(CArchiveListing, PasswordsAndFailedOpenings)
{
    std::wstring path = vortest::Fixture("zipcrypto.zip");
    Listed listed;
    EXPECT_EQ(List(path, listed), ARCHIVE_ERR_NEED_PASSWORD);
    EXPECT_EQ(listed.items.GetCount(), 0u);
    vortest::TestEventSink wrongAnswer;
    wrongAnswer.password = L"nope";
    EXPECT_EQ(List(vortest::Fixture("aes.zip"), listed, nullptr, nullptr, &wrongAnswer),
              ARCHIVE_ERR_WRONG_PASSWORD);
    EXPECT_EQ(listed.items.GetCount(), 0u);
    CArchiveInfo info;
    ASSERT_EQ(List(path, listed, &info, L"secret"), S_OK);
    EXPECT_EQ(info.passwordNeeded, 1);
    ASSERT_EQ(listed.items.GetCount(), 2u);
    EXPECT_EQ(listed.items[0]->encrypted, 1);
    EXPECT_EQ(listed.items[1]->encrypted, 1);
}

TEST(CArchiveListing, CodesOfFailedOpenings)
{
    vortest::TestEventSink wrongAnswer;
    wrongAnswer.password = L"nope";
    const struct
    {
        const char* archive;
        IVorEvent* sink;
        HRESULT code;
    } cases[] = {{"encrypted.7z", nullptr, ARCHIVE_ERR_ENCRYPTION},
                 {"encrypted-data.7z", nullptr, ARCHIVE_ERR_ENCRYPTION},
                 {"encrypted.rar", nullptr, ARCHIVE_ERR_ENCRYPTION},
                 {"damaged.rar", nullptr, ARCHIVE_ERR_DAMAGED},
                 {"zipcrypto.zip", nullptr, ARCHIVE_ERR_NEED_PASSWORD},
                 {"aes.zip", &wrongAnswer, ARCHIVE_ERR_WRONG_PASSWORD},
                 {"notanarchive.zip", nullptr, E_FAIL},
                 {"missing.zip", nullptr, E_FAIL}};
    for (const auto& c : cases) {
        CArchiveManager manager;
        EXPECT_FALSE(manager.Open(vortest::Fixture(c.archive).c_str(), nullptr, c.sink, false));
        EXPECT_EQ(ArchiveErrorFromLibrary(manager.LastError()), c.code) << c.archive;
    }
    EXPECT_EQ(ArchiveErrorFromLibrary(0), E_FAIL);
    EXPECT_EQ(ArchiveErrorFromLibrary(VOR_ERR_UNKNOWN_FORMAT), E_FAIL);
}
