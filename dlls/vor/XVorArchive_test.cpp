// The archive library as the program meets it: loaded from the "dll" folder beside the test
// program, over archives made at test time by make-fixtures.sh.
#include "dlls/vor/IVor.h"
#include "foundation/XCrc32.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"
#include "tests/vor/VorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

using vortest::Fixture;
using vortest::Source;
using vortest::StringOutStream;
using vortest::TestEventSink;

namespace {

// The library, loaded once for the whole program.
class VorLibrary
{
public:
    VorLibrary()
    {
        CStringW path = GetAppFolder() + L"dll\\Vor32.dll";
        module = LoadLibraryW(path);
        if (module)
            createVor = reinterpret_cast<PFN_CreateVor>(GetProcAddress(module, "CreateVor"));
    }
    HMODULE module = nullptr;
    PFN_CreateVor createVor = nullptr;
};

VorLibrary& Library()
{
    static VorLibrary library;
    return library;
}

struct VorRelease
{
    void operator()(IVor* vor) const { vor->Release(); }
};
using VorPtr = std::unique_ptr<IVor, VorRelease>;

VorPtr NewVor()
{
    if (!Library().createVor)
        return VorPtr();
    return VorPtr(Library().createVor(VOR_INTERFACE_VERSION));
}

// An object with the fixture open (password as given).
VorPtr OpenFixture(const std::string& name, const wchar_t* password = L"")
{
    VorPtr vor = NewVor();
    if (vor && !vor->Open(Fixture(name).c_str(), password))
        ADD_FAILURE() << name << " does not open: 0x" << std::hex << vor->GetLastErrorCode();
    return vor;
}

std::string Narrow(const wchar_t* text)
{
    std::string s;
    for (; text && *text; ++text)
        s += *text == L'\\' ? '/' : static_cast<char>(*text);
    return s;
}

std::string Ascii(const wchar_t* text)
{
    std::string s;
    for (; *text; ++text)
        s += static_cast<char>(*text);
    return s;
}

std::wstring Wide(const std::string& text)
{
    std::wstring s;
    for (char c : text)
        s += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return s;
}

// The entry through ExtractToStream; empty with the code when it fails.
std::string ExtractEntry(IVor* vor, int index, DWORD* code = nullptr)
{
    StringOutStream stream;
    int ok = vor->ExtractToStream(index, &stream);
    if (code)
        *code = ok ? 0 : vor->GetLastErrorCode();
    return ok ? stream.data : std::string();
}

struct PageEntry
{
    std::string name;
    size_t size;
};

std::vector<PageEntry> PagesList()
{
    std::vector<PageEntry> pages;
    std::ifstream in(std::string(PN_VOR_FIXTURES) + "/pages.list");
    std::string name;
    size_t size;
    while (in >> name >> size)
        pages.push_back({name, size});
    return pages;
}

bool FolderHolds(const std::wstring& folder, const std::wstring& name)
{
    return GetFileAttributesW((folder + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(VorLibrary, ExportsAndVersion)
{
    ASSERT_NE(Library().module, nullptr) << "dll\\Vor32.dll beside the test program";
    ASSERT_NE(Library().createVor, nullptr);
    auto createCompressor = reinterpret_cast<PFN_CreateVorCompressor>(
        GetProcAddress(Library().module, "CreateVorCompressor"));
    ASSERT_NE(createCompressor, nullptr);
    EXPECT_EQ(createCompressor(VOR_INTERFACE_VERSION), nullptr) << "no compressor";
    EXPECT_EQ(Library().createVor(0x20180926), nullptr) << "another interface version";

    VorPtr vor = NewVor();
    ASSERT_TRUE(vor);
    // nothing open: defaults and codes
    EXPECT_EQ(vor->GetFileItemCount(), 0);
    EXPECT_EQ(vor->GetFileItem(0), nullptr);
    EXPECT_EQ(vor->GetArchiveFormat(), 255);
    EXPECT_EQ(vor->GetArchiveFilePath(), nullptr);
    EXPECT_EQ(vor->GetLogicalPath(), nullptr);
    EXPECT_EQ(vor->ExtractAll(L"C:\\nowhere"), 0);
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NOT_OPEN);
    // a slot the program never calls answers "not supported"
    EXPECT_EQ(vor->Reserved19(), 0);
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NOT_SUPPORTED);
}

TEST(VorLibrary, ListsZipEntriesInOrder)
{
    VorPtr vor = OpenFixture("plain.zip");
    ASSERT_TRUE(vor);
    EXPECT_EQ(vor->GetArchiveFormat(), VOR_FORMAT_ZIP);
    EXPECT_FALSE(vor->IsSolid());
    EXPECT_FALSE(vor->IsEncrypted());
    EXPECT_FALSE(vor->IsBroken());
    EXPECT_STREQ(vor->GetArchiveFilePath(), Fixture("plain.zip").c_str());
    EXPECT_EQ(vor->GetArchiveFileSize(),
              static_cast<INT64>(ReadFileBytes(Fixture("plain.zip")).size()));
    ASSERT_EQ(vor->GetVolumeCount(), 1);
    EXPECT_STREQ(vor->GetVolumePath(0), Fixture("plain.zip").c_str());
    EXPECT_EQ(vor->GetVolumePath(1), nullptr);

    const struct
    {
        const wchar_t* name;
        INT64 size;
    } expected[] = {{L"a.jpg", 70000}, {L"notes.txt", 13}, {L"empty\\", 0}, {L"inner.zip", -1}};
    ASSERT_EQ(vor->GetFileItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CVorFileItem* item = vor->GetFileItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->name, expected[i].name);
        EXPECT_EQ(std::string(item->name8), Ascii(expected[i].name));
        if (expected[i].size >= 0) {
            EXPECT_EQ(item->size, expected[i].size) << i;
        }
        EXPECT_EQ(item->encrypted, 0);
        if (i != 2) { // the folder entry carries the format's earliest time
            EXPECT_GT(item->time, 1500000000) << "seconds since 1970";
        }
    }
    EXPECT_EQ(vor->FindFileIndex(L"notes.txt", nullptr, 0), 1);
    EXPECT_EQ(vor->FindFileIndex(L"x", "notes.txt", 0), 1) << "the 8-bit name first";
    EXPECT_EQ(vor->FindFileIndex(L"NOTES.TXT", nullptr, 0), -1) << "exact names";
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_BAD_INDEX);
    EXPECT_EQ(vor->FindFileIndex(L"notes.txt", nullptr, 1), -1) << "no flags offered";
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NOT_SUPPORTED);

    EXPECT_EQ(ExtractEntry(vor.get(), 0), Source("a.jpg"));
    DWORD code = 0;
    ExtractEntry(vor.get(), 2, &code);
    EXPECT_NE(code, 0u) << "a folder has no data to extract";
    ExtractEntry(vor.get(), 4, &code);
    EXPECT_EQ(code, VOR_ERR_BAD_INDEX);

    vor->SetLogicalPath(L"C:\\shown\\as.zip");
    EXPECT_STREQ(vor->GetLogicalPath(), L"C:\\shown\\as.zip");
    vor->Close();
    EXPECT_EQ(vor->GetLogicalPath(), nullptr) << "a closed object is known by no path";
    EXPECT_EQ(vor->GetFileItemCount(), 0);
}

// Every page of a 40-page archive, stored and deflated, in an order that jumps back and
// forth, through the stream, the buffer and the folder outputs.
TEST(VorLibrary, ReadsEntriesInAnyOrder)
{
    std::vector<PageEntry> pages = PagesList();
    ASSERT_EQ(pages.size(), 40u);
    for (const char* archive :
         {"pages.zip", "pages-stored.zip", "nonsolid.7z", "pages.cab", "pages.iso"}) {
        VorPtr vor = OpenFixture(archive);
        ASSERT_TRUE(vor);
        std::vector<int> order;
        for (int i = 0; i < vor->GetFileItemCount(); ++i) {
            if (vor->GetFileItem(i)->kind == 0) // files only
                order.push_back(i);
        }
        ASSERT_GE(order.size(), 4u) << archive;
        std::mt19937 shuffle(24);
        std::shuffle(order.begin(), order.end(), shuffle);
        order.push_back(order.back()); // the same entry twice in a row
        order.push_back(0);
        for (int index : order) {
            std::string name = Narrow(vor->GetFileItem(index)->name);
            EXPECT_EQ(ExtractEntry(vor.get(), index), Source(name)) << archive << " " << name;
        }
        // the batch conversion's road: a buffer of the entry's size
        int last = order[order.size() - 3];
        std::string expected = Source(Narrow(vor->GetFileItem(last)->name));
        std::string buffer(expected.size(), '\0');
        ASSERT_TRUE(vor->ExtractToBuffer(last, &buffer[0], static_cast<UINT>(buffer.size())));
        EXPECT_EQ(buffer, expected);
        EXPECT_FALSE(vor->ExtractToBuffer(last, &buffer[0], static_cast<UINT>(buffer.size() - 1)));
        EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_WRITE);
        // and one entry into a folder, written as folder, "\", name
        ScratchFolder scratch;
        ASSERT_TRUE(vor->ExtractToFolder(last, scratch.Path().c_str()));
        EXPECT_EQ(ReadFileBytes(scratch / vor->GetFileItem(last)->name), expected);
    }
}

TEST(VorLibrary, SolidArchivesAndCompressedTar)
{
    const struct
    {
        const char* archive;
        int format;
        bool solid;
    } cases[] = {{"solid.7z", VOR_FORMAT_7Z, true},      {"nonsolid.7z", VOR_FORMAT_7Z, false},
                 {"pages.tar.gz", VOR_FORMAT_TAR, true}, {"links.tar", VOR_FORMAT_TAR, false},
                 {"pages.zip", VOR_FORMAT_ZIP, false},   {"pages.cab", VOR_FORMAT_CAB, true},
                 {"pages.iso", VOR_FORMAT_ISO, false}};
    for (const auto& c : cases) {
        VorPtr vor = OpenFixture(c.archive);
        ASSERT_TRUE(vor);
        EXPECT_EQ(vor->GetArchiveFormat(), c.format) << c.archive;
        EXPECT_EQ(vor->IsSolid() != 0, c.solid) << c.archive;
    }
    // a solid archive extracted whole, then one entry read backwards
    VorPtr vor = OpenFixture("solid.7z");
    ScratchFolder scratch;
    ASSERT_TRUE(vor->ExtractAll(scratch.Path().c_str()));
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "big.jpg"})
        EXPECT_EQ(ReadFileBytes(scratch / Wide(name)), Source(name)) << name;
    int count = vor->GetFileItemCount();
    for (int i = count - 1; i >= 0; --i)
        EXPECT_EQ(ExtractEntry(vor.get(), i), Source(Narrow(vor->GetFileItem(i)->name)));
}

// ZipCrypto (Info-ZIP with data descriptors, 7-Zip stored) and WinZip AES: Open checks the
// password it is given or asks the event sink for one.
TEST(VorLibrary, ZipPasswords)
{
    for (const char* archive : {"zipcrypto.zip", "zipcrypto7.zip", "aes.zip"}) {
        SCOPED_TRACE(archive);
        std::wstring path = Fixture(archive);
        VorPtr vor = NewVor();
        ASSERT_TRUE(vor);

        EXPECT_FALSE(vor->Open(path.c_str(), L"")) << "no password, no sink";
        EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NEED_PASSWORD);
        EXPECT_FALSE(vor->Open(path.c_str(), L"wrong"));
        EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_WRONG_PASSWORD);
        EXPECT_EQ(vor->GetFileItemCount(), 0) << "a failed open leaves nothing open";

        TestEventSink sink;
        vor->SetEventSink(&sink);
        sink.cancelPassword = true;
        EXPECT_FALSE(vor->Open(path.c_str(), nullptr));
        EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NEED_PASSWORD);
        sink.cancelPassword = false;
        sink.password = L"nope";
        EXPECT_FALSE(vor->Open(path.c_str(), L""));
        EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_WRONG_PASSWORD);
        sink.password = L"secret";
        ASSERT_TRUE(vor->Open(path.c_str(), L""));
        EXPECT_EQ(sink.passwordRequests, 3);
        vor->SetEventSink(nullptr);

        EXPECT_TRUE(vor->IsEncrypted());
        ASSERT_EQ(vor->GetFileItemCount(), 2);
        for (int i = 1; i >= 0; --i) {
            EXPECT_NE(vor->GetFileItem(i)->encrypted, 0);
            EXPECT_EQ(ExtractEntry(vor.get(), i), Source(Narrow(vor->GetFileItem(i)->name)));
        }
        // the password for the extractions changes with SetPassword
        vor->SetPassword(L"wrong");
        DWORD code = 0;
        EXPECT_EQ(ExtractEntry(vor.get(), 0, &code), "");
        EXPECT_EQ(code, VOR_ERR_WRONG_PASSWORD);
        vor->SetPassword(L"");
        ExtractEntry(vor.get(), 0, &code);
        EXPECT_EQ(code, VOR_ERR_NEED_PASSWORD);
        vor->SetPassword(L"secret");
        EXPECT_EQ(ExtractEntry(vor.get(), 0), Source(Narrow(vor->GetFileItem(0)->name)));

        // the right password given to Open asks nothing
        ASSERT_TRUE(vor->Open(path.c_str(), L"secret"));
        EXPECT_EQ(ExtractEntry(vor.get(), 1), Source(Narrow(vor->GetFileItem(1)->name)));
    }
}

TEST(VorLibrary, FailuresHaveCodes)
{
    const struct
    {
        const char* archive;
        DWORD code;
    } cases[] = {{"encrypted.7z", VOR_ERR_UNREADABLE_ENCRYPTION},
                 {"encrypted-data.7z", VOR_ERR_UNREADABLE_ENCRYPTION},
                 {"encrypted.rar", VOR_ERR_UNREADABLE_ENCRYPTION},
                 {"damaged.rar", VOR_ERR_DAMAGED},
                 {"notanarchive.zip", VOR_ERR_UNKNOWN_FORMAT},
                 {"missing.zip", VOR_ERR_OPEN_FILE}};
    for (const auto& c : cases) {
        VorPtr vor = NewVor();
        ASSERT_TRUE(vor);
        EXPECT_FALSE(vor->Open(Fixture(c.archive).c_str(), L"secret")) << c.archive;
        EXPECT_EQ(vor->GetLastErrorCode(), c.code) << c.archive;
        EXPECT_EQ(vor->GetArchiveFormat(), 255);
    }
    VorPtr vor = NewVor();
    EXPECT_FALSE(vor->Open(nullptr, nullptr));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_INVALID_ARGUMENT);

    // the output stream refusing the size or the bytes stops the extraction with a code
    vor = OpenFixture("pages.zip");
    StringOutStream stream;
    stream.refuseSize = true;
    EXPECT_FALSE(vor->ExtractToStream(3, &stream));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NO_MEMORY);
    EXPECT_EQ(stream.closedOk, 0);
    stream.refuseSize = false;
    stream.refuseWrite = true;
    EXPECT_FALSE(vor->ExtractToStream(3, &stream));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_WRITE);
    stream.refuseWrite = false;
    EXPECT_TRUE(vor->ExtractToStream(3, &stream)) << "the next extraction is unharmed";
    EXPECT_EQ(stream.announced, static_cast<INT64>(stream.data.size()));
    EXPECT_EQ(vor->GetLastErrorCode(), 0u) << "a success leaves no stale code";
}

// Entries whose size no header tells reach the stream as they are read, the size announced
// again as they grow: the library gathers nothing of its own, and a stream that takes no
// more stops the entry there.
TEST(VorLibrary, EntriesOfUnknownSizeGrowTheStream)
{
    VorPtr vor = OpenFixture("streamed.zip"); // large.jpg of 3,000,000 bytes, p1.jpg
    ASSERT_TRUE(vor);
    ASSERT_GE(vor->GetFileItemCount(), 2);
    ASSERT_EQ(vor->GetFileItem(0)->size, -1) << "the fixture tells no size";
    StringOutStream stream;
    ASSERT_TRUE(vor->ExtractToStream(0, &stream));
    EXPECT_EQ(stream.data.size(), 3000000u);
    EXPECT_GE(stream.announced, static_cast<INT64>(stream.data.size()));
    ASSERT_GE(stream.sizes.size(), 2u) << "announced again as it grew";
    EXPECT_LT(stream.sizes.front(), 3000000);

    StringOutStream small;
    small.refuseAbove = 2000000;
    EXPECT_FALSE(vor->ExtractToStream(0, &small));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_NO_MEMORY);
    EXPECT_GT(small.data.size(), 0u) << "the bytes came before the end";
    EXPECT_LE(small.data.size(), 2000000u);
    EXPECT_EQ(small.closedOk, 0);
    EXPECT_EQ(ExtractEntry(vor.get(), 1), Source("p1.jpg")) << "the next entry is unharmed";
}

// A zip cut inside its last entry: what comes before the damage lists and extracts; the
// cut entry gives the damaged-data code with the bytes up to the cut written.
TEST(VorLibrary, TruncatedZip)
{
    VorPtr vor = OpenFixture("truncated.zip");
    ASSERT_TRUE(vor);
    EXPECT_TRUE(vor->IsBroken());
    ASSERT_EQ(vor->GetFileItemCount(), 3);
    EXPECT_EQ(ExtractEntry(vor.get(), 1), Source("p2.jpg"));
    EXPECT_EQ(ExtractEntry(vor.get(), 0), Source("p1.jpg"));
    StringOutStream stream;
    EXPECT_FALSE(vor->ExtractToStream(2, &stream));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_DAMAGED);
    std::string whole = Source("noise.jpg");
    ASSERT_GT(stream.data.size(), 0u);
    EXPECT_LT(stream.data.size(), whole.size());
    EXPECT_EQ(stream.data, whole.substr(0, stream.data.size()));
    EXPECT_EQ(ExtractEntry(vor.get(), 0), Source("p1.jpg")) << "a new reader after the damage";
}

// Entry names that would leave the target folder, and links, are never written; the
// mapping of ordinary names is unchanged.
TEST(VorLibrary, ExtractionStaysInsideTheFolder)
{
    ScratchFolder scratch;
    std::wstring folder = scratch.Path() + L"\\x\\y";
    VorPtr vor = OpenFixture("evil.zip");
    ASSERT_TRUE(vor);
    ASSERT_EQ(vor->GetFileItemCount(), 8);
    EXPECT_TRUE(vor->ExtractAll(folder.c_str()));
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(vor->ExtractToFolder(i, folder.c_str())) << Narrow(vor->GetFileItem(i)->name);
        EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_UNSAFE_NAME);
    }
    EXPECT_TRUE(vor->ExtractToFolder(7, folder.c_str()));
    EXPECT_EQ(ReadFileBytes(folder + L"\\ok.jpg"), Source("p1.jpg"));
    for (const std::wstring& up : {scratch.Path(), scratch.Path() + L"\\x"}) {
        for (const wchar_t* name : {L"evil.txt", L"evil2.txt", L"up.txt", L"abs.txt"})
            EXPECT_FALSE(FolderHolds(up, name)) << Narrow(name);
    }
    EXPECT_FALSE(FolderHolds(L"C:", L"drive.txt"));
    EXPECT_FALSE(FolderHolds(L"C:", L"abs.txt"));
    // only ok.jpg in the folder
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do {
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L".."))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(names, std::vector<std::wstring>{L"ok.jpg"});

    // a link to two levels up and a file "through" it; a hard link
    vor = OpenFixture("links.tar");
    ASSERT_TRUE(vor);
    std::wstring tarFolder = scratch.Path() + L"\\t\\u";
    EXPECT_TRUE(vor->ExtractAll(tarFolder.c_str()));
    EXPECT_EQ(ReadFileBytes(tarFolder + L"\\page.jpg"), Source("p2.jpg"));
    EXPECT_FALSE(FolderHolds(scratch.Path(), L"evil.txt"));
    EXPECT_FALSE(FolderHolds(tarFolder, L"hard.jpg")) << "links are not written";
    DWORD attributes = GetFileAttributesW((tarFolder + L"\\lnk").c_str());
    EXPECT_TRUE(attributes == INVALID_FILE_ATTRIBUTES ||
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT));
    int link = vor->FindFileIndex(L"lnk", nullptr, 0);
    ASSERT_GE(link, 0);
    EXPECT_EQ(vor->GetFileItem(link)->size, 0) << "a link lists without data";
    EXPECT_FALSE(vor->ExtractToFolder(link, tarFolder.c_str()));
}

TEST(VorLibrary, SplitArchiveVolumes)
{
    VorPtr vor = OpenFixture("split.7z.001");
    ASSERT_TRUE(vor);
    ASSERT_EQ(vor->GetVolumeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        std::string name = "split.7z.00" + std::to_string(i + 1);
        EXPECT_STREQ(vor->GetVolumePath(i), Fixture(name).c_str());
    }
    int index = vor->FindFileIndex(L"bignoise.jpg", nullptr, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ExtractEntry(vor.get(), index), Source("bignoise.jpg"));
}

TEST(VorLibrary, OpeningProgressAndCancel)
{
    VorPtr vor = NewVor();
    TestEventSink sink;
    vor->SetEventSink(&sink);
    ASSERT_TRUE(vor->Open(Fixture("pages.zip").c_str(), L""));
    ASSERT_GE(sink.progress.size(), 40u) << "at least once per entry";
    EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));
    EXPECT_GE(sink.progress.front(), 0.0f);
    EXPECT_LE(sink.progress.back(), 100.0f);
    sink.cancelProgress = true;
    EXPECT_FALSE(vor->Open(Fixture("pages.zip").c_str(), L""));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_CANCELLED);
    EXPECT_EQ(vor->GetFileItemCount(), 0);
}

// A tar.gz is read through to be listed: a large entry keeps the reader busy between two
// headers, and the sink hears of the progress (and may cancel) while it reads on.
TEST(VorLibrary, ListingReportsProgressInsideALargeEntry)
{
    VorPtr vor = NewVor();
    TestEventSink sink;
    vor->SetEventSink(&sink);
    ASSERT_TRUE(vor->Open(Fixture("zeros.tar.gz").c_str(), L""));
    ASSERT_EQ(vor->GetFileItemCount(), 2);
    EXPECT_GE(sink.progress.size(), 4u) << "more often than once per entry";
    EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));
    EXPECT_LE(sink.progress.back(), 100.0f);

    // cancelled inside the large entry, before the header after it
    TestEventSink cancelling;
    cancelling.cancelAtCall = 3;
    vor->SetEventSink(&cancelling);
    EXPECT_FALSE(vor->Open(Fixture("zeros.tar.gz").c_str(), L""));
    EXPECT_EQ(vor->GetLastErrorCode(), VOR_ERR_CANCELLED);
    EXPECT_EQ(cancelling.progress.size(), 3u);
    vor->SetEventSink(nullptr);
}

// A sink set during an extraction hears of it block by block, also while the reader goes
// through a large entry on its way to the next one, and its cancel stops it there; the
// archive is still usable afterwards.
TEST(VorLibrary, ExtractionsReportProgressAndStopAtTheSinksCancel)
{
    VorPtr vor = OpenFixture("zeros.tar.gz"); // 64 MiB of zeros, then p1.jpg
    ASSERT_TRUE(vor);
    const int page = vor->FindFileIndex(L"p1.jpg", nullptr, 0);
    ASSERT_EQ(page, 1);

    TestEventSink watching;
    vor->SetEventSink(&watching);
    EXPECT_EQ(ExtractEntry(vor.get(), page), Source("p1.jpg"));
    EXPECT_GE(watching.progress.size(), 16u) << "many times while the zeros are read through";

    for (bool whole : {false, true}) {
        TestEventSink cancelling;
        cancelling.cancelAtCall = 5;
        vor->SetEventSink(&cancelling);
        ScratchFolder folder;
        DWORD code = 0;
        if (whole) {
            EXPECT_FALSE(vor->ExtractAll(folder.Path().c_str()));
            code = vor->GetLastErrorCode();
        } else {
            EXPECT_EQ(ExtractEntry(vor.get(), page, &code), "");
        }
        EXPECT_EQ(code, VOR_ERR_CANCELLED) << "whole " << whole;
        EXPECT_EQ(cancelling.progress.size(), 5u) << "whole " << whole;
        EXPECT_FALSE(FileExists((folder / L"p1.jpg").c_str())) << "stopped before it";
    }
    vor->SetEventSink(nullptr);
    EXPECT_EQ(ExtractEntry(vor.get(), page), Source("p1.jpg"));
}

TEST(VorLibrary, NamesWithQuestionMarks)
{
    VorPtr vor = OpenFixture("question.zip");
    ASSERT_TRUE(vor);
    ASSERT_EQ(vor->GetFileItemCount(), 1);
    EXPECT_STREQ(vor->GetFileItem(0)->name, L"what?.jpg");
    EXPECT_STREQ(vor->GetFileItem(0)->name8, "what?.jpg");
    // the program lists it as "what_.jpg" and finds it again by the 8-bit name
    EXPECT_EQ(vor->FindFileIndex(L"what_.jpg", "what?.jpg", 0), 0);
    EXPECT_EQ(ExtractEntry(vor.get(), 0), Source("p1.jpg"));
}

// The program keeps an archive open in one object while another (a listing, the other of
// the engine's two) opens the same file.
TEST(VorLibrary, TwoObjectsReadOneFile)
{
    VorPtr first = OpenFixture("pages.zip");
    VorPtr second = OpenFixture("pages.zip");
    ASSERT_TRUE(first && second);
    for (int i = 0; i < 4; ++i) {
        IVor* vor = i % 2 ? second.get() : first.get();
        int index = 10 * i + 3;
        EXPECT_EQ(ExtractEntry(vor, index), Source(Narrow(vor->GetFileItem(index)->name)));
    }
}

namespace {

// A zip of stored entries, each with its name's bytes, its flags and a local extra field.
struct RawZipEntry
{
    std::string name;
    WORD flags;
    std::string extra;
};

std::string RawZip(const std::vector<RawZipEntry>& entries, const std::string& data)
{
    const auto put16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& s, unsigned v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    const UINT crc = UpdateCrc32(data.data(), static_cast<UINT>(data.size()), 0);
    std::string zip, central;
    for (const RawZipEntry& e : entries) {
        const unsigned offset = static_cast<unsigned>(zip.size());
        for (int local = 1; local >= 0; local--) {
            std::string& out = local ? zip : central;
            put32(out, local ? 0x04034b50 : 0x02014b50);
            if (!local)
                put16(out, 20);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, 0); // stored
            put32(out, 0);
            put32(out, crc);
            put32(out, static_cast<unsigned>(data.size()));
            put32(out, static_cast<unsigned>(data.size()));
            put16(out, static_cast<unsigned>(e.name.size()));
            put16(out, static_cast<unsigned>(e.extra.size()));
            if (!local) {
                put16(out, 0);
                put16(out, 0);
                put16(out, 0);
                put32(out, 0);
                put32(out, offset);
            }
            out += e.name + e.extra;
            if (local)
                out += data;
        }
    }
    const unsigned centralOffset = static_cast<unsigned>(zip.size());
    zip += central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<unsigned>(entries.size()));
    put16(zip, static_cast<unsigned>(entries.size()));
    put32(zip, static_cast<unsigned>(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

// An Info-ZIP Unicode path field (0x7075, version 1) for the name bytes.
std::string UnicodePathField(const std::string& nameBytes, const std::string& utf8)
{
    const UINT crc = UpdateCrc32(nameBytes.data(), static_cast<UINT>(nameBytes.size()), 0);
    std::string field = "\x75\x70";
    const size_t size = 5 + utf8.size();
    field += static_cast<char>(size & 0xFF);
    field += static_cast<char>(size >> 8);
    field += '\x01';
    for (int i = 0; i < 4; i++)
        field += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return field + utf8;
}

std::wstring FromCodePage(const std::string& bytes, UINT codePage)
{
    wchar_t out[256] = L"";
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      out, 255);
    return std::wstring(out, n > 0 ? n : 0);
}

} // namespace

// Entry names are read as current archive tools read them: the UTF-8 flag, an Info-ZIP
// Unicode path field, valid UTF-8 without the flag, else the OEM code page; a name invalid in
// its encoding gets replacement characters and the entry stays.
TEST(VorLibrary, ZipEntryNamesInTheirEncodings)
{
    const std::string utf8 = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9.jpg"; // Ünïcödé.jpg
    const std::wstring unicode = L"\x00DCn\x00EF" L"c\x00F6" L"d\x00E9.jpg";
    const std::string oem = "\x9A" "ber\x81.jpg"; // no UTF-8; Über... in code page 437
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.jpg";          // 日本.jpg
    const struct
    {
        RawZipEntry entry;
        std::wstring name;
    } cases[] = {
        {{utf8, 0, ""}, unicode},                           // the common Linux zip
        {{utf8, 0x0800, ""}, unicode},                      // flagged
        {{"plain.jpg", 0, ""}, L"plain.jpg"},
        {{oem, 0, ""}, FromCodePage(oem, GetOEMCP())},      // the system's OEM code page
        {{"\xFF\xFE.jpg", 0x0800, ""}, L"\xFFFD\xFFFD.jpg"}, // flagged, not UTF-8: kept
        {{"jp.jpg", 0, UnicodePathField("jp.jpg", japanese)}, L"\x65E5\x672C.jpg"},
        {{"old.jpg", 0, UnicodePathField("other.jpg", japanese)}, L"old.jpg"}, // stale field
        {{"dir/" + utf8, 0, ""}, L"dir\\" + unicode},
    };
    std::vector<RawZipEntry> entries;
    for (const auto& c : cases)
        entries.push_back(c.entry);
    ScratchFolder scratch;
    const std::wstring path = scratch.WriteFile(L"names.cbz", RawZip(entries, "page"));
    VorPtr vor = NewVor();
    ASSERT_TRUE(vor);
    ASSERT_TRUE(vor->Open(path.c_str(), L"")) << std::hex << vor->GetLastErrorCode();
    ASSERT_EQ(vor->GetFileItemCount(), static_cast<int>(std::size(cases))) << "none dropped";
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::wstring(vor->GetFileItem(static_cast<int>(i))->name), cases[i].name);
        DWORD code = 0;
        EXPECT_EQ(ExtractEntry(vor.get(), static_cast<int>(i), &code), "page") << std::hex << code;
    }
}
