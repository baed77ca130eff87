#include "foundation/XFileReadStream.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XStream.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The byte that the pattern files hold at an offset; differs from its neighbours.
BYTE PatternByte(INT64 offset)
{
    return static_cast<BYTE>((offset * 7 + offset / 251) & 0xFF);
}

std::string PatternBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(PatternByte(static_cast<INT64>(i)));
    return s;
}

// A second handle that holds the file open for writing with read and write sharing, as
// another program would. Poke changes one byte on disk behind the stream's back, so a test
// can tell bytes that came from the stream's buffer from bytes read from the file again.
class Writer
{
public:
    explicit Writer(const std::wstring& path)
        : m_h(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~Writer()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    bool Ok() const { return m_h != INVALID_HANDLE_VALUE; }
    // Writes the inverted pattern byte at the offset.
    void Poke(INT64 offset)
    {
        LARGE_INTEGER li;
        li.QuadPart = offset;
        SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN);
        BYTE b = static_cast<BYTE>(~PatternByte(offset));
        DWORD n = 0;
        WriteFile(m_h, &b, 1, &n, nullptr);
    }

private:
    HANDLE m_h;
};

BYTE ReadByteAt(XFileReadStream& s, INT64 offset)
{
    EXPECT_EQ(offset, s.Seek(offset));
    BYTE b = 0;
    UINT32 n = 0;
    EXPECT_TRUE(s.Read(&b, 1, &n));
    EXPECT_EQ(1u, n);
    return b;
}

BYTE Fresh(INT64 offset)
{
    return PatternByte(offset);
}
BYTE Poked(INT64 offset)
{
    return static_cast<BYTE>(~PatternByte(offset));
}

INT64 SizeOnDisk(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER li;
    INT64 size = GetFileSizeEx(h, &li) ? li.QuadPart : -1;
    CloseHandle(h);
    return size;
}

} // namespace

// Opening past a writer exercises the share-mode ladder; reading the whole file in odd
// pieces checks the copy loop against the file's bytes.
TEST(XFileReadStream, ReadsAFileThatAnotherProgramHoldsOpenForWriting)
{
    ScratchFolder dir;
    const std::string content = PatternBytes(30000);
    std::wstring path = dir.WriteFile(L"held.bin", content);
    Writer writer(path);
    ASSERT_TRUE(writer.Ok());

    XFileReadStream s;
    ASSERT_TRUE(s.Open(path.c_str()));
    EXPECT_EQ(30000, s.GetSize());
    std::string got;
    const UINT32 pieces[] = {1, 8191, 3, 9000, 100, 20000};
    for (UINT32 piece : pieces) {
        std::vector<BYTE> buf(piece);
        UINT32 n = 0;
        ASSERT_TRUE(s.Read(buf.data(), piece, &n));
        got.append(reinterpret_cast<const char*>(buf.data()), n);
        EXPECT_EQ(static_cast<INT64>(got.size()), s.GetPosition());
    }
    EXPECT_EQ(content, got);

    // At the end a read succeeds with nothing.
    BYTE b;
    UINT32 n = 99;
    EXPECT_TRUE(s.Read(&b, 1, &n));
    EXPECT_EQ(0u, n);
}

TEST(XFileReadStream, OpenFailsWhileOpenOrMissingAndReadNeedsAnOpenFile)
{
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"a.bin", "AAAA");
    std::wstring b = dir.WriteFile(L"b.bin", "BBBB");
    XFileReadStream s;
    BYTE buf[4];
    UINT32 n = 0;
    EXPECT_FALSE(s.Read(buf, 4, &n));
    EXPECT_FALSE(s.Open((dir / L"missing.bin").c_str()));
    EXPECT_FALSE(s.Open((dir / L"no\\such\\folder.bin").c_str()));

    ASSERT_TRUE(s.Open(a.c_str()));
    EXPECT_FALSE(s.Read(buf, 4, nullptr));
    EXPECT_FALSE(s.Open(b.c_str()));
    ASSERT_TRUE(s.Read(buf, 4, &n));
    EXPECT_EQ(std::string("AAAA"), std::string(reinterpret_cast<char*>(buf), n));

    // A closed stream can be opened again.
    s.Close();
    ASSERT_TRUE(s.Open(b.c_str()));
    ASSERT_TRUE(s.Read(buf, 4, &n));
    EXPECT_EQ(std::string("BBBB"), std::string(reinterpret_cast<char*>(buf), n));
}

// Refills end on 8192-byte file offsets: a small read at 100 buffers up to 8191 only, and
// the next refill takes exactly the following 8192 bytes.
TEST(XFileReadStream, RefillsAreAlignedToTheBufferSize)
{
    ScratchFolder dir;
    std::wstring path = dir.WriteFile(L"f.bin", PatternBytes(40000));
    Writer writer(path);
    ASSERT_TRUE(writer.Ok());
    XFileReadStream s;
    ASSERT_TRUE(s.Open(path.c_str()));

    EXPECT_EQ(Fresh(100), ReadByteAt(s, 100));
    writer.Poke(8191);
    writer.Poke(8192);
    EXPECT_EQ(Fresh(8191), ReadByteAt(s, 8191)); // buffered by the first refill
    EXPECT_EQ(Poked(8192), ReadByteAt(s, 8192)); // a new refill from 8192 ...
    writer.Poke(16383);
    writer.Poke(16384);
    EXPECT_EQ(Fresh(16383), ReadByteAt(s, 16383)); // ... that holds 8192 bytes
    EXPECT_EQ(Poked(16384), ReadByteAt(s, 16384));
}

// A read of 8192 bytes or more on an empty buffer goes straight to the caller; the refill
// after it runs only to the next boundary.
TEST(XFileReadStream, LargeReadsBypassTheBuffer)
{
    ScratchFolder dir;
    const std::string content = PatternBytes(40000);
    std::wstring path = dir.WriteFile(L"f.bin", content);
    Writer writer(path);
    ASSERT_TRUE(writer.Ok());
    XFileReadStream s;
    ASSERT_TRUE(s.Open(path.c_str()));

    ASSERT_EQ(100, s.Seek(100));
    std::vector<BYTE> big(20000);
    UINT32 n = 0;
    ASSERT_TRUE(s.Read(big.data(), 20000, &n));
    ASSERT_EQ(20000u, n);
    EXPECT_EQ(content.substr(100, 20000), std::string(big.begin(), big.end()));
    EXPECT_EQ(20100, s.GetPosition());

    // Nothing of the large read was buffered: a change behind it is seen at once.
    writer.Poke(20100);
    BYTE b = 0;
    ASSERT_TRUE(s.Read(&b, 1, &n));
    EXPECT_EQ(Poked(20100), b);
    // That refill covered 20100..24575 (20100 mod 8192 = 3716).
    writer.Poke(24575);
    writer.Poke(24576);
    EXPECT_EQ(Fresh(24575), ReadByteAt(s, 24575));
    EXPECT_EQ(Poked(24576), ReadByteAt(s, 24576));

    // A read running over the end of the file delivers what is there.
    ASSERT_EQ(39990, s.Seek(39990));
    ASSERT_TRUE(s.Read(big.data(), 20000, &n));
    EXPECT_EQ(10u, n);
    EXPECT_EQ(40000, s.GetPosition());
}

// Seeks inside the buffered bytes move only the read pointer; anything else reads the file
// again. A target behind the bytes consumed from the buffer is outside it even when the
// buffer holds many bytes ahead.
TEST(XFileReadStream, SeeksInsideTheBufferStayThereAndOthersReadTheFile)
{
    ScratchFolder dir;
    std::wstring path = dir.WriteFile(L"f.bin", PatternBytes(40000));
    Writer writer(path);
    ASSERT_TRUE(writer.Ok());
    XFileReadStream s;
    ASSERT_TRUE(s.Open(path.c_str()));

    EXPECT_EQ(Fresh(0), ReadByteAt(s, 0)); // buffer now holds 0..8191
    writer.Poke(50);
    writer.Poke(5000);
    writer.Poke(9000);
    EXPECT_EQ(Fresh(5000), ReadByteAt(s, 5000)); // forward inside the buffer
    EXPECT_EQ(Fresh(50), ReadByteAt(s, 50));     // back inside the consumed bytes
    EXPECT_EQ(51, s.Seek(51));                   // the current position: nothing happens
    EXPECT_EQ(Poked(9000), ReadByteAt(s, 9000)); // past the buffer: read from the file

    // Buffer 10000..16383 with 10 bytes consumed; 0 lies behind them.
    writer.Poke(0);
    std::vector<BYTE> buf(10);
    UINT32 n = 0;
    ASSERT_EQ(10000, s.Seek(10000));
    ASSERT_TRUE(s.Read(buf.data(), 10, &n));
    EXPECT_EQ(Poked(0), ReadByteAt(s, 0));
    EXPECT_EQ(Fresh(1), ReadByteAt(s, 1));
    EXPECT_EQ(Fresh(30000), ReadByteAt(s, 30000));

    // A seek the system refuses leaves the position at -1.
    EXPECT_EQ(-1, s.Seek(-5));
    EXPECT_EQ(-1, s.GetPosition());
}

TEST(XFileWriteStream, WritesWithinTheFreeBufferSpaceStayBuffered)
{
    ScratchFolder dir;
    struct Case
    {
        UINT32 first, second;
        INT64 onDiskAfterSecond;
    };
    const Case cases[] = {
        {8000, 192, 0},    // exactly the free space: buffered
        {8000, 193, 8193}, // one byte more: flush, then written directly
        {0, 8192, 0},      // a whole empty buffer's worth is still buffered
        {10, 9000, 9010},  // larger than the buffer
    };
    for (const Case& c : cases) {
        std::wstring path = dir / L"out.bin";
        const std::string content = PatternBytes(c.first + c.second);
        XFileWriteStream s;
        ASSERT_TRUE(s.Open(path.c_str()));
        EXPECT_EQ(path, s.GetPath());
        ASSERT_TRUE(s.Write(content.data(), c.first));
        EXPECT_EQ(0, SizeOnDisk(path));
        ASSERT_TRUE(s.Write(content.data() + c.first, c.second));
        EXPECT_EQ(c.onDiskAfterSecond, SizeOnDisk(path)) << c.first << "+" << c.second;
        EXPECT_EQ(static_cast<INT64>(c.first + c.second), s.GetPosition());
        s.Close();
        EXPECT_EQ(nullptr, s.GetPath());
        EXPECT_EQ(content, ReadFileBytes(path));
    }
}

TEST(XFileWriteStream, SeekAndSizeFlushFirst)
{
    ScratchFolder dir;
    std::wstring path = dir / L"out.bin";
    XFileWriteStream s;
    ASSERT_TRUE(s.Open(path.c_str()));
    ASSERT_TRUE(s.Write("0123456789", 10));
    EXPECT_EQ(10, s.GetSize());
    EXPECT_EQ(2, s.Seek(2));
    ASSERT_TRUE(s.Write("ab", 2));
    EXPECT_EQ(4, s.GetPosition());
    ASSERT_TRUE(s.Flush());
    EXPECT_EQ(std::string("01ab456789"), ReadFileBytes(path));
    s.Close();
    EXPECT_FALSE(s.Write("x", 1));
    EXPECT_EQ(-1, s.GetSize());
}

TEST(XFileWriteStream, OpenReplacesAReadOnlyFileAndFailsInAMissingFolder)
{
    ScratchFolder dir;
    std::wstring path = dir.WriteFile(L"ro.bin", "old content");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        XFileWriteStream s;
        ASSERT_TRUE(s.Open(path.c_str()));
        ASSERT_TRUE(s.Write("new", 3));
    }
    EXPECT_EQ(std::string("new"), ReadFileBytes(path));

    XFileWriteStream s;
    EXPECT_FALSE(s.Open((dir / L"no\\such\\out.bin").c_str()));
    EXPECT_FALSE(s.IsOpen());
}

TEST(XMemoryWriteStream, GrowsByDoublingFromAZeroedFirstBlock)
{
    XMemoryWriteStream s;
    s.m_nLimit = 16384;
    ASSERT_TRUE(s.Write("x", 1));
    EXPECT_EQ(4096, s.m_nCapacity);
    EXPECT_TRUE(s.m_bOwnsData);
    for (int i = 1; i < 4096; ++i)
        ASSERT_EQ(0, s.m_pData[i]) << i;

    std::vector<BYTE> block(5000, 0xAB);
    ASSERT_TRUE(s.Write(block.data(), 5000)); // needs 5001: 8192
    EXPECT_EQ(8192, s.m_nCapacity);
    EXPECT_EQ(5001, s.m_nSize);
    EXPECT_EQ(0, s.m_pData[8191]);

    // A write that would need 32768 after doubling is refused; nothing changes.
    std::vector<BYTE> big(12000, 0xCD);
    EXPECT_FALSE(s.Write(big.data(), 12000));
    EXPECT_EQ(5001, s.m_nSize);
    EXPECT_EQ(5001, s.GetPosition());
    EXPECT_EQ(8192, s.m_nCapacity);
    EXPECT_EQ(0xAB, s.m_pData[5000]);
    // Up to the limit itself it still grows.
    ASSERT_TRUE(s.Write(big.data(), 11383));
    EXPECT_EQ(16384, s.m_nCapacity);
    EXPECT_EQ(16384, s.m_nSize);
}

TEST(XMemoryWriteStream, SeekBeyondTheEndLeavesAZeroGapAndNegativeSeeksAreRefused)
{
    XMemoryWriteStream s;
    s.m_nLimit = 1 << 20;
    ASSERT_TRUE(s.Write("abc", 3));
    EXPECT_EQ(0, s.Seek(-1));
    EXPECT_EQ(3, s.GetPosition());
    EXPECT_EQ(10000, s.Seek(10000));
    ASSERT_TRUE(s.Write("z", 1));
    EXPECT_EQ(10001, s.GetSize());
    EXPECT_EQ(16384, s.m_nCapacity);
    for (int i = 3; i < 10000; ++i)
        ASSERT_EQ(0, s.m_pData[i]) << i;
    EXPECT_EQ('z', s.m_pData[10000]);
    // Overwriting inside keeps the size.
    EXPECT_EQ(1, s.Seek(1));
    ASSERT_TRUE(s.Write("B", 1));
    EXPECT_EQ(10001, s.GetSize());
    EXPECT_EQ(std::string("aBc"), std::string(reinterpret_cast<char*>(s.m_pData), 3));
    // A position so far out that the end cannot be computed is refused.
    s.Seek(INT64_MAX - 1);
    EXPECT_FALSE(s.Write("abc", 3));
}

TEST(ReadStreamToBuffer, ReadsWholeFilesAndRejectsEmptyOnes)
{
    ScratchFolder dir;
    const std::string content = PatternBytes(20000);
    std::wstring path = dir.WriteFile(L"f.bin", content);
    XFileReadStream s;
    ASSERT_TRUE(s.Open(path.c_str()));
    ASSERT_EQ(500, s.Seek(500));

    XByteBuffer buf;
    ASSERT_TRUE(ReadStreamToBuffer(buf, s));
    EXPECT_EQ(20000u, buf.nUsed);
    EXPECT_EQ(20000u, buf.nCapacity);
    EXPECT_EQ(content, std::string(reinterpret_cast<char*>(buf.pData), buf.nUsed));
    // Again into the same block.
    BYTE* block = buf.pData;
    ASSERT_TRUE(ReadStreamToBuffer(buf, s));
    EXPECT_EQ(block, buf.pData);
    EXPECT_EQ(20000u, buf.nUsed);

    XFileReadStream empty;
    ASSERT_TRUE(empty.Open(dir.WriteFile(L"empty.bin", "").c_str()));
    XByteBuffer none;
    EXPECT_FALSE(ReadStreamToBuffer(none, empty));
    XFileReadStream closed;
    EXPECT_FALSE(ReadStreamToBuffer(none, closed));
    EXPECT_EQ(0u, none.nUsed);
}

TEST(IsZipFile, NeedsTheLocalHeaderSignature)
{
    ScratchFolder dir;
    struct Case
    {
        const wchar_t* name;
        std::string bytes;
        bool zip;
    };
    const Case cases[] = {
        {L"zip.bin", std::string("PK\x03\x04rest of the header", 22), true},
        {L"four.bin", std::string("PK\x03\x04", 4), true},
        {L"three.bin", std::string("PK\x03", 3), false},
        {L"empty.bin", std::string(), false},
        {L"eocd.bin", std::string("PK\x05\x06....", 8), false},
        {L"text.bin", std::string("not a zip at all"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.zip, IsZipFile(dir.WriteFile(c.name, c.bytes).c_str())) << c.bytes;
    EXPECT_FALSE(IsZipFile((dir / L"missing.zip").c_str()));
    EXPECT_FALSE(IsZipFile(dir.Path().c_str()));
}
