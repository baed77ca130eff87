#include "foundation/XUnzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/foundation/ZipBuilder.h"
#include "tests/foundation/ZlibRaw.h"

namespace {

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Mixed(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        std::string word = "frame" + std::to_string(rng() % 300) + (rng() % 7 ? " " : "\n");
        b.insert(b.end(), word.begin(), word.end());
        if (rng() % 40 == 0)
            b.push_back(static_cast<unsigned char>(rng()));
    }
    b.resize(n);
    return b;
}

// An input stream over memory that clamps seeks to [0, size] like the image library's
// memory stream, and reports its own deletion.
class MemStream : public XUnzipInputStream
{
public:
    MemStream(const Bytes& data, bool* deleted = nullptr) : m_data(data), m_deleted(deleted) {}
    ~MemStream() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    bool Read(void* buffer, DWORD n) override
    {
        if (n > m_data.size() - m_pos) {
            m_pos = m_data.size();
            return false;
        }
        memcpy(buffer, m_data.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    bool Skip(int n) override
    {
        if (n < 0 || static_cast<size_t>(n) > m_data.size() - m_pos)
            return false;
        m_pos += n;
        return true;
    }
    int GetSize() override { return static_cast<int>(m_data.size()); }
    int Seek(int offset, int origin) override
    {
        long long base = origin == 0   ? 0
                         : origin == 1 ? static_cast<long long>(m_pos)
                                       : static_cast<long long>(m_data.size());
        long long target = base + offset;
        if (target < 0)
            target = 0;
        if (target > static_cast<long long>(m_data.size()))
            target = static_cast<long long>(m_data.size());
        m_pos = static_cast<size_t>(target);
        return static_cast<int>(m_pos);
    }
    int Tell() override { return static_cast<int>(m_pos); }

private:
    Bytes m_data;
    size_t m_pos = 0;
    bool* m_deleted;
};

// Collects what an extraction writes; refuses everything when asked to.
class CollectStream : public IOutStream
{
public:
    explicit CollectStream(bool refuse = false) : m_refuse(refuse) {}
    bool Write(const void* data, DWORD n) override
    {
        if (m_refuse)
            return false;
        const BYTE* p = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return true;
    }
    Bytes bytes;

private:
    bool m_refuse;
};

// A scratch folder below the user's temporary folder, removed with its files.
class ScratchFile
{
public:
    explicit ScratchFile(const Bytes& content)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_dir = std::wstring(temp) + L"pn_unzip_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_dir.c_str(), nullptr);
        path = m_dir + L"\\archive.zip";
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(h);
    }
    ~ScratchFile()
    {
        DeleteFileW(path.c_str());
        RemoveDirectoryW(m_dir.c_str());
    }
    std::wstring path;

private:
    std::wstring m_dir;
};

Bytes Extracted(XUnzip& zip, int index)
{
    const XUnzipEntry* e = zip.GetEntry(index);
    if (!e)
        return Bytes();
    Bytes out(e->uncompressedSize);
    EXPECT_TRUE(zip.ExtractToBuffer(index, out.data(), static_cast<DWORD>(out.size())))
        << "entry " << index << " error " << zip.GetErrorCode();
    return out;
}

TEST(XUnzip, ListsAndExtractsFromAFileAndFromAStream)
{
    const Bytes readme = Text("stored text\r\n");
    const Bytes button = Mixed(20000, 1);
    const Bytes big = Mixed(900000, 2); // many read chunks and a growing decoder buffer
    ZipItem folder{"images/", {}, 0};
    folder.attributes = FILE_ATTRIBUTE_DIRECTORY;
    ZipItem withLocalExtra{"extra.bin", Mixed(5000, 3), 8};
    withLocalExtra.localExtra = Bytes(7, 0xEE);
    ZipBuilder zb;
    zb.Add({"readme.txt", readme, 0})
        .Add(folder)
        .Add({"images/Button.png", button, 8})
        .Add({"empty.bin", {}, 0})
        .Add({"big.dat", big, 8})
        .Add(withLocalExtra);
    const Bytes archive = zb.Build();
    ScratchFile file(archive);

    for (int viaFile = 0; viaFile < 2; viaFile++) {
        SCOPED_TRACE(viaFile ? "file" : "stream");
        XUnzip zip;
        ASSERT_TRUE(viaFile ? zip.Open(file.path.c_str()) : zip.OpenStream(new MemStream(archive)));
        ASSERT_EQ(5, zip.GetEntryCount()); // the folder is not listed
        EXPECT_STREQ("readme.txt", zip.GetEntry(0)->name);
        EXPECT_STREQ("images\\Button.png", zip.GetEntry(1)->name);
        EXPECT_EQ(button.size(), zip.GetEntry(1)->uncompressedSize);
        EXPECT_EQ(8, zip.GetEntry(1)->method);
        EXPECT_EQ(nullptr, zip.GetEntry(5));

        EXPECT_EQ(1, zip.FindEntry("IMAGES\\button.PNG"));
        EXPECT_EQ(-1, zip.FindEntry("images/Button.png"));
        EXPECT_EQ(-1, zip.FindEntry("Button.png"));
        EXPECT_EQ(3, zip.FindEntry("big.dat"));

        EXPECT_TRUE(Extracted(zip, 0) == readme);
        EXPECT_TRUE(Extracted(zip, 1) == button);
        EXPECT_TRUE(Extracted(zip, 2).empty());
        EXPECT_TRUE(Extracted(zip, 3) == big);
        EXPECT_TRUE(Extracted(zip, 4) == withLocalExtra.data);
        EXPECT_TRUE(Extracted(zip, 1) == button); // again, with the data offset cached

        CollectStream sink;
        EXPECT_TRUE(zip.Extract(3, &sink, nullptr, 0));
        EXPECT_TRUE(sink.bytes == big);
        CollectStream storedSink;
        EXPECT_TRUE(zip.Extract(0, &storedSink, nullptr, 0));
        EXPECT_TRUE(storedSink.bytes == readme);

        XUnzipAutoByte block;
        ASSERT_TRUE(zip.ExtractToMemory(block, 1, true));
        ASSERT_EQ(button.size() + 1, block.size);
        EXPECT_TRUE(Bytes(block.data, block.data + button.size()) == button);
        EXPECT_EQ(0, block.data[button.size()]);
        const BYTE* first = block.data;
        ASSERT_TRUE(zip.ExtractToMemory(block, 1, true)); // same size: the block is reused
        EXPECT_EQ(first, block.data);
        ASSERT_TRUE(zip.ExtractToMemory(block, 0, false));
        EXPECT_EQ(readme.size(), block.size);
        EXPECT_TRUE(Bytes(block.data, block.data + block.size) == readme);
        ASSERT_TRUE(zip.ExtractToMemory(block, 2, true));
        EXPECT_EQ(1u, block.size);
        EXPECT_EQ(0, block.data[0]);
    }
}

TEST(XUnzip, OpensAFileThatAWriterHolds)
{
    const Bytes archive = ZipBuilder().Add({"a.txt", Text("held"), 0}).Build();
    ScratchFile file(archive);
    HANDLE writer =
        CreateFileW(file.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    XUnzip zip;
    EXPECT_TRUE(zip.Open(file.path.c_str()));
    EXPECT_TRUE(Extracted(zip, 0) == Text("held"));
    zip.Close();
    CloseHandle(writer);
}

TEST(XUnzip, RefusesArchivesItCannotList)
{
    ZipItem encrypted{"secret.txt", Text("x"), 0};
    encrypted.flags = 1;
    ZipItem bzip2{"other.txt", Text("x"), 12};
    Bytes sfx = Text("MZ self-extracting stub");
    Bytes badCentral = ZipBuilder().Add({"a", Text("abc"), 0}).Build();
    badCentral[badCentral.size() - 6] += 1; // the directory offset now points inside it
    Bytes directoryPastEnd = ZipBuilder().Add({"a", Text("abc"), 0}).Build();
    directoryPastEnd[directoryPastEnd.size() - 3] = 0x7F;
    Bytes truncated = ZipBuilder().Add({"a", Text("abc"), 0}).Build();
    truncated.resize(truncated.size() - 30);

    struct Case
    {
        const char* name;
        Bytes bytes;
        XUnzipError error;
    } cases[] = {
        {"archive comment", ZipBuilder().Add({"a", Text("abc"), 0}).Comment("made by hand").Build(),
         XUNZIP_ERR_BROKEN},
        {"stub before the archive", ZipBuilder().Add({"a", Text("abc"), 0}).Prefix(sfx).Build(),
         XUNZIP_ERR_NOT_ZIP},
        {"empty archive", ZipBuilder().Build(), XUNZIP_ERR_NOT_ZIP},
        {"encrypted entry", ZipBuilder().Add({"a", Text("abc"), 0}).Add(encrypted).Build(),
         XUNZIP_ERR_UNSUPPORTED},
        {"other method", ZipBuilder().Add(bzip2).Add({"a", Text("abc"), 0}).Build(),
         XUNZIP_ERR_UNSUPPORTED},
        {"directory offset off a header", badCentral, XUNZIP_ERR_BROKEN},
        {"directory offset past the end", directoryPastEnd, XUNZIP_ERR_BROKEN},
        {"cut short", truncated, XUNZIP_ERR_BROKEN},
        {"only a local signature", Bytes{'P', 'K', 3, 4, 0, 0}, XUNZIP_ERR_BROKEN},
        {"nothing", Bytes(), XUNZIP_ERR_CANT_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool deleted = false;
        XUnzip zip;
        EXPECT_FALSE(zip.OpenStream(new MemStream(c.bytes, &deleted)));
        EXPECT_EQ(c.error, zip.GetErrorCode());
        EXPECT_EQ(0, zip.GetEntryCount());
        EXPECT_FALSE(zip.ExtractToBuffer(0, nullptr, 0));
        EXPECT_EQ(XUNZIP_ERR_INVALID_INDEX, zip.GetErrorCode());
        zip.Close();
        EXPECT_TRUE(deleted); // the reader owned the stream
    }

    XUnzip zip;
    EXPECT_FALSE(zip.Open(L"Z:\\no\\such\\folder\\archive.zip"));
    EXPECT_EQ(XUNZIP_ERR_CANT_OPEN, zip.GetErrorCode());
    EXPECT_FALSE(zip.OpenStream(nullptr));
    EXPECT_EQ(XUNZIP_ERR_CANT_OPEN, zip.GetErrorCode());
}

TEST(XUnzip, BadEntriesFailAndLeaveTheOthersUsable)
{
    const Bytes data = Mixed(40000, 5);
    ZipItem badCrc{"badcrc", data, 8};
    badCrc.declaredCrc = 0x12345678;
    ZipItem tooSmall{"toosmall", data, 8};
    tooSmall.declaredSize = 1000;
    ZipItem tooLarge{"toolarge", data, 8};
    tooLarge.declaredSize = data.size() + 10;
    ZipItem storedSizes{"storedsizes", Text("0123456789"), 0};
    storedSizes.declaredSize = 8;
    ZipItem badLocal{"badlocal", data, 8};
    badLocal.badLocalSignature = true;
    ZipBuilder zb;
    zb.Add({"good1", Text("first"), 8})
        .Add(badCrc)
        .Add(tooSmall)
        .Add(tooLarge)
        .Add(storedSizes)
        .Add({"corrupt", data, 8})
        .Add(badLocal)
        .Add({"good2", data, 8});
    Bytes archive = zb.Build();
    for (size_t i = 0; i < 40; i++) // scramble the start of the corrupt entry's data
        archive[zb.PayloadOffset(5) + i] ^= static_cast<unsigned char>(0x5A + i);

    XUnzip zip;
    ASSERT_TRUE(zip.OpenStream(new MemStream(archive)));
    ASSERT_EQ(8, zip.GetEntryCount());

    struct Case
    {
        const char* name;
        std::vector<XUnzipError> errors; // any of these
    } cases[] = {
        {"badcrc", {XUNZIP_ERR_CRC}},
        {"toosmall", {XUNZIP_ERR_BUFFER}},
        {"toolarge", {XUNZIP_ERR_INFLATE}},
        {"storedsizes", {XUNZIP_ERR_BUFFER}},
        {"corrupt", {XUNZIP_ERR_INFLATE, XUNZIP_ERR_CRC, XUNZIP_ERR_BUFFER}},
        {"badlocal", {XUNZIP_ERR_BROKEN}},
    };
    const size_t guard = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int index = zip.FindEntry(c.name);
        ASSERT_GE(index, 0);
        DWORD declared = zip.GetEntry(index)->uncompressedSize;
        Bytes buffer(declared + guard, 0xCD);
        EXPECT_FALSE(zip.ExtractToBuffer(index, buffer.data(), declared));
        EXPECT_NE(c.errors.end(), std::find(c.errors.begin(), c.errors.end(), zip.GetErrorCode()))
            << "error " << zip.GetErrorCode();
        for (size_t i = declared; i < buffer.size(); i++)
            ASSERT_EQ(0xCD, buffer[i]) << "written past the buffer at " << i;

        XUnzipAutoByte block;
        EXPECT_FALSE(zip.ExtractToMemory(block, index, true));

        EXPECT_TRUE(Extracted(zip, zip.FindEntry("good2")) == data);
    }
    EXPECT_TRUE(Extracted(zip, 0) == Text("first"));
    EXPECT_FALSE(zip.ExtractToBuffer(-1, nullptr, 0));
    EXPECT_EQ(XUNZIP_ERR_INVALID_INDEX, zip.GetErrorCode());
    XUnzipAutoByte block;
    EXPECT_FALSE(zip.ExtractToMemory(block, 8, false));
    EXPECT_EQ(XUNZIP_ERR_INVALID_INDEX, zip.GetErrorCode());
}

// A declared size of 0xFFFFFFFF plus the terminator wraps to 0 in 32-bit arithmetic; the
// reader must refuse it without allocating or writing anything.
TEST(XUnzip, ImpossibleDeclaredSizesAreRefusedBeforeAllocating)
{
    const Bytes data = Mixed(3000, 6);
    ZipItem deflated{"deflated", data, 8};
    deflated.declaredSize = 0xFFFFFFFF;
    ZipItem stored{"stored", data, 0}; // both sizes agree, but the data is not there
    stored.declaredSize = 0xFFFFFFFF;
    stored.declaredCompressed = 0xFFFFFFFF;
    ZipItem beyondRatio{"ratio", data, 8}; // more than its compressed bytes can ever yield
    beyondRatio.declaredSize = RawDeflate(data, 6).size() * XUnzip::MAX_DEFLATE_RATIO + 1;
    const Bytes archive = ZipBuilder().Add(deflated).Add(stored).Add(beyondRatio).Build();
    XUnzip zip;
    ASSERT_TRUE(zip.OpenStream(new MemStream(archive)));

    struct Case
    {
        int index;
        bool terminator;
        XUnzipError error;
    } cases[] = {
        {0, true, XUNZIP_ERR_INFLATE},   {0, false, XUNZIP_ERR_INFLATE},
        {1, true, XUNZIP_ERR_CANT_READ}, {1, false, XUNZIP_ERR_CANT_READ},
        {2, true, XUNZIP_ERR_INFLATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.index << " terminator " << c.terminator);
        XUnzipAutoByte block;
        EXPECT_FALSE(zip.ExtractToMemory(block, c.index, c.terminator));
        EXPECT_EQ(c.error, zip.GetErrorCode());
        EXPECT_EQ(nullptr, block.data);
    }

    // into a caller's buffer the real bytes fit, but the size is not the declared one
    Bytes buffer(data.size() + 100, 0xCD);
    EXPECT_FALSE(zip.ExtractToBuffer(0, buffer.data(), static_cast<DWORD>(data.size())));
    EXPECT_EQ(XUNZIP_ERR_INFLATE, zip.GetErrorCode());
    EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + data.size()) == data);
    EXPECT_EQ(0xCD, buffer[data.size()]);
}

TEST(XUnzip, RefusedWritesAreReported)
{
    const Bytes archive =
        ZipBuilder().Add({"s", Text("stored"), 0}).Add({"d", Mixed(1000, 7), 8}).Build();
    XUnzip zip;
    ASSERT_TRUE(zip.OpenStream(new MemStream(archive)));
    for (int i = 0; i < 2; i++) {
        CollectStream refusing(true);
        EXPECT_FALSE(zip.Extract(i, &refusing, nullptr, 0));
        EXPECT_EQ(XUNZIP_ERR_OUTPUT, zip.GetErrorCode());
    }
    Bytes small(3);
    EXPECT_FALSE(zip.ExtractToBuffer(0, small.data(), 3)); // a stored entry that does not fit
    EXPECT_EQ(XUNZIP_ERR_BUFFER, zip.GetErrorCode());
}

TEST(XUnzip, NamesConvertedToTheOemCodePageAreFound)
{
    const wchar_t* wide = L"animation.json";
    std::unique_ptr<char, decltype(&free)> plain(WideToOem(wide), &free);
    ASSERT_NE(nullptr, plain.get());
    EXPECT_STREQ("animation.json", plain.get());

    const wchar_t* accented = L"\u00c9t\u00e9 000001.jpg";
    std::unique_ptr<char, decltype(&free)> oem(WideToOem(accented), &free);
    ASSERT_NE(nullptr, oem.get());
    wchar_t back[64] = {};
    MultiByteToWideChar(CP_OEMCP, 0, oem.get(), -1, back, 64);
    EXPECT_STREQ(accented, back);

    const Bytes archive = ZipBuilder()
                              .Add({"animation.json", Text("{}"), 8})
                              .Add({oem.get(), Text("frame"), 0})
                              .Build();
    XUnzip zip;
    ASSERT_TRUE(zip.OpenStream(new MemStream(archive)));
    EXPECT_EQ(0, zip.FindEntry(plain.get()));
    EXPECT_EQ(1, zip.FindEntry(oem.get()));
    EXPECT_EQ(nullptr, WideToOem(nullptr));
}

} // namespace
