#include "image/XBitmapFileStream.h"
#include "image/XBitmapMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/ScratchFolder.h"

namespace {

// A scratch file of `size` bytes, byte i = (i * 7 + i / 251) & 0xFF, removed at the end.
class ScratchFile
{
public:
    explicit ScratchFile(int size)
    {
        bytes.resize(size);
        for (int i = 0; i < size; i++)
            bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
        m_path = m_folder.WriteFile(L"data.bin", std::string(bytes.begin(), bytes.end()));
    }
    HANDLE Open() const
    {
        return CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    std::vector<uint8_t> bytes;

private:
    ScratchFolder m_folder;
    std::wstring m_path;
};

struct OpenFileStream
{
    explicit OpenFileStream(const ScratchFile& f)
    {
        stream.handle = f.Open();
        stream.ownsHandle = true;
    }
    XBitmapFileStream stream;
};

DWORD FilePointer(HANDLE h)
{
    return SetFilePointer(h, 0, nullptr, FILE_CURRENT);
}

} // namespace

TEST(XBitmapFileStream, ConstructedEmpty)
{
    XBitmapFileStream s;
    EXPECT_EQ(INVALID_HANDLE_VALUE, s.handle);
    EXPECT_EQ(-1, s.size);
    EXPECT_FALSE(s.ownsHandle);
    EXPECT_NE(nullptr, s.buffer);
    EXPECT_EQ(0, s.Tell());
}

TEST(XBitmapFileStream, SmallAndLargeReadsDeliverTheFile)
{
    ScratchFile file(70000);
    OpenFileStream f(file);
    ASSERT_NE(INVALID_HANDLE_VALUE, f.stream.handle);
    EXPECT_EQ(70000, f.stream.GetSize());
    EXPECT_EQ(70000, f.stream.size);

    std::vector<uint8_t> got(70000);
    // small reads that cross the buffer's end, then one large read past it
    int pos = 0;
    for (int n : {3, 100, 16000, 500, 20000}) {
        ASSERT_EQ(1, f.stream.Read(got.data() + pos, n)) << "n=" << n;
        pos += n;
        EXPECT_EQ(pos, f.stream.Tell());
    }
    ASSERT_EQ(1, f.stream.Read(got.data() + pos, 70000 - pos));
    EXPECT_EQ(70000, f.stream.Tell());
    EXPECT_EQ(file.bytes, got);
}

TEST(XBitmapFileStream, ShortReadConsumesWhatWasThere)
{
    ScratchFile file(1000);
    for (bool bufferedFirst : {false, true}) {
        SCOPED_TRACE(bufferedFirst);
        OpenFileStream f(file);
        uint8_t b[32];
        if (bufferedFirst) {
            ASSERT_EQ(1, f.stream.Read(b, 1)); // the buffer now holds the whole file
        }
        EXPECT_EQ(995, f.stream.Seek(995, 0));
        EXPECT_EQ(0, f.stream.Read(b, 10));
        EXPECT_EQ(1000, f.stream.Tell());
        EXPECT_EQ(0, memcmp(b, file.bytes.data() + 995, 5));
    }

    // a large read past the end stands after the bytes it got
    ScratchFile big(20000);
    OpenFileStream f(big);
    std::vector<uint8_t> buf(30000);
    EXPECT_EQ(0, f.stream.Read(buf.data(), 30000));
    EXPECT_EQ(20000, f.stream.Tell());
}

TEST(XBitmapFileStream, BackwardSeekInsideTheBufferNeedsNoSystemCall)
{
    ScratchFile file(30000);
    OpenFileStream f(file);
    uint8_t first[100], again[50];
    ASSERT_EQ(1, f.stream.Read(first, 100));
    const DWORD filePointer = FilePointer(f.stream.handle);
    EXPECT_EQ(50, f.stream.Seek(-50, 1));
    ASSERT_EQ(1, f.stream.Read(again, 50));
    EXPECT_EQ(0, memcmp(first + 50, again, 50));
    // neither a seek nor a read reached the file
    EXPECT_EQ(filePointer, FilePointer(f.stream.handle));

    // a forward move empties the buffer even inside it
    EXPECT_EQ(200, f.stream.Seek(100, 1));
    EXPECT_EQ(200u, FilePointer(f.stream.handle));
    ASSERT_EQ(1, f.stream.Read(again, 10));
    EXPECT_EQ(0, memcmp(file.bytes.data() + 200, again, 10));
}

TEST(XBitmapFileStream, BackwardSeekAfterALargeReadReadsTheFile)
{
    ScratchFile file(60000);
    OpenFileStream f(file);
    std::vector<uint8_t> buf(20000);
    // use up the buffer exactly, then read past it without the buffer
    ASSERT_EQ(1, f.stream.Read(buf.data(), 10));
    ASSERT_EQ(1, f.stream.Read(buf.data(), XBitmapFileStream::BUFFER_SIZE - 10));
    ASSERT_EQ(1, f.stream.Read(buf.data(), 20000));
    const int end = XBitmapFileStream::BUFFER_SIZE + 20000;
    EXPECT_EQ(end, f.stream.Tell());

    EXPECT_EQ(end - 10, f.stream.Seek(-10, 1));
    uint8_t b[10];
    ASSERT_EQ(1, f.stream.Read(b, 10));
    EXPECT_EQ(0, memcmp(file.bytes.data() + end - 10, b, 10));
}

TEST(XBitmapFileStream, SeekOrigins)
{
    ScratchFile file(5000);
    OpenFileStream f(file);
    EXPECT_EQ(100, f.stream.Seek(100, 0));
    EXPECT_EQ(150, f.stream.Seek(50, 1));
    EXPECT_EQ(4990, f.stream.Seek(-10, 2));
    // an unknown origin answers the position and does not move
    EXPECT_EQ(4990, f.stream.Seek(0, 3));
    EXPECT_EQ(4990, f.stream.Seek(-300, 7));
    EXPECT_EQ(4990, f.stream.Tell());
    // a target before the file start moves nothing
    EXPECT_EQ(4990, f.stream.Seek(-10, 0));
    uint8_t b[10];
    ASSERT_EQ(1, f.stream.Read(b, 10));
    EXPECT_EQ(0, memcmp(file.bytes.data() + 4990, b, 10));
}

TEST(XBitmapFileStream, SkipAndReadBlock)
{
    ScratchFile file(3000);
    OpenFileStream f(file);
    EXPECT_EQ(1, f.stream.Skip(0));
    EXPECT_EQ(1, f.stream.Skip(10));
    EXPECT_EQ(10, f.stream.Tell());

    const void* a = f.stream.ReadBlock(16);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, memcmp(file.bytes.data() + 10, a, 16));
    const void* b = f.stream.ReadBlock(16);
    EXPECT_EQ(a, b); // the same size reuses the scratch block
    EXPECT_EQ(0, memcmp(file.bytes.data() + 26, b, 16));
    EXPECT_EQ(16, f.stream.scratchSize);

    EXPECT_EQ(nullptr, f.stream.ReadBlock(5000)); // past the end
    EXPECT_EQ(nullptr, f.stream.ReadBlock(-1));

    EXPECT_EQ(0, f.stream.Seek(0, 0));
    EXPECT_EQ(0, f.stream.Skip(3001));
    EXPECT_EQ(3000, f.stream.Tell());
}

TEST(XBitmapFileStream, WriteGoesStraightToTheFile)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"write.bin";
    {
        XBitmapFileStream s;
        s.handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        s.ownsHandle = true;
        ASSERT_NE(INVALID_HANDLE_VALUE, s.handle);
        EXPECT_EQ(1, s.Write("hello", 5));
        EXPECT_EQ(1, s.Write(" world", 6));
        EXPECT_EQ(0, s.Tell()); // writes do not move the logical position
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char text[16] = {};
    DWORD got = 0;
    ReadFile(h, text, sizeof(text), &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(11u, got);
    EXPECT_STREQ("hello world", text);

    // a read-only handle refuses the write
    ScratchFile file(10);
    OpenFileStream f(file);
    EXPECT_EQ(0, f.stream.Write("x", 1));
}

TEST(XBitmapMemoryStream, ReadSkipAndReadBlock)
{
    uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    XBitmapMemoryStream s(data, 10);
    uint8_t b[8];
    EXPECT_EQ(1, s.Read(b, 4));
    EXPECT_EQ(3, b[3]);
    // a read that does not fit leaves the position
    EXPECT_EQ(0, s.Read(b, 7));
    EXPECT_EQ(4, s.Tell());
    EXPECT_EQ(0, s.Read(b, -1));

    const uint8_t* p = static_cast<const uint8_t*>(s.ReadBlock(3));
    EXPECT_EQ(data + 4, p); // a pointer into the block, no copy
    EXPECT_EQ(7, s.Tell());
    EXPECT_EQ(nullptr, s.ReadBlock(4));
    EXPECT_EQ(0, s.Skip(4));
    EXPECT_EQ(0, s.Skip(-2));
    EXPECT_EQ(1, s.Skip(3));
    EXPECT_EQ(10, s.Tell());
    EXPECT_EQ(1, s.Read(b, 0));
}

TEST(XBitmapMemoryStream, SeekClampsToTheBlock)
{
    uint8_t data[100] = {};
    XBitmapMemoryStream s(data, 100);
    EXPECT_EQ(0, s.Seek(-10, 0));
    EXPECT_EQ(100, s.Seek(10, 2));
    EXPECT_EQ(90, s.Seek(-10, 1));
    EXPECT_EQ(90, s.Seek(0, 3));
    EXPECT_EQ(90, s.Seek(55, 9));
    EXPECT_EQ(100, s.Seek(0x7FFFFFFF, 1));

    XBitmapMemoryStream empty;
    for (int origin = 0; origin < 4; origin++)
        EXPECT_EQ(0, empty.Seek(5, origin));
}

TEST(XBitmapMemoryStream, WriteGrowsOnlyWhenGrowable)
{
    XBitmapMemoryStream grow(nullptr, 0, true, true);
    EXPECT_EQ(1, grow.Write("a", 1));
    EXPECT_EQ(4096, grow.GetSize());
    EXPECT_EQ(1, grow.Tell());
    EXPECT_EQ('a', grow.data[0]);
    EXPECT_EQ(0, grow.data[4095]);

    XBitmapMemoryStream big(calloc(10000, 1), 10000, true, true);
    big.Seek(9999, 0);
    EXPECT_EQ(1, big.Write("xy", 2));
    EXPECT_EQ(20000, big.GetSize());
    EXPECT_EQ('y', big.data[10000]);

    // a write larger than doubling grows to exactly what it needs
    XBitmapMemoryStream exact(calloc(5000, 1), 5000, true, true);
    exact.Seek(0, 2);
    std::vector<uint8_t> chunk(12000, 7);
    EXPECT_EQ(1, exact.Write(chunk.data(), 12000));
    EXPECT_EQ(17000, exact.GetSize());

    uint8_t fixed[8] = {};
    XBitmapMemoryStream s(fixed, 8);
    s.Seek(5, 0);
    EXPECT_EQ(0, s.Write("abcd", 4));
    EXPECT_EQ(5, s.Tell());
    EXPECT_EQ(1, s.Write("abc", 3));
    EXPECT_EQ(8, s.Tell());
    EXPECT_EQ('c', fixed[7]);
    EXPECT_EQ(0, s.Write("x", -1));
}
