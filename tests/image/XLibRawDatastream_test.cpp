// The LibRaw datastream shared by "libraw32.dll" and the DNG decoder
// (dlls/libraw/XLibRawDatastream): reads that run short are reported as short and never
// hand out stale bytes, whether the file ends or the program's stream fails.
#include "dlls/libraw/XLibRawDatastream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/image/ImageTestSupport.h"

using imagetest::Bytes;

namespace {

// A file of size bytes, byte i = i * 7 + (i >> 8); its reads fail from failFrom on (a
// device that stops answering), all or nothing as the program's streams are.
class PatternStream : public IMyLibRawStream
{
public:
    PatternStream(int size, int failFrom) : m_failFrom(failFrom), m_position(0)
    {
        for (int i = 0; i < size; i++)
            m_bytes.push_back(Byte(i));
    }
    static uint8_t Byte(int i) { return static_cast<uint8_t>(i * 7 + (i >> 8)); }

    int Read(void* dst, int n) override
    {
        if (n < 0 || m_position + n > static_cast<int>(m_bytes.size()) ||
            m_position + n > m_failFrom)
            return 0;
        memcpy(dst, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += n;
        return 1;
    }
    int Write(const void*, int) override { return 0; }
    int Seek(int offset, int origin) override
    {
        const int base = origin == 0 ? 0 : origin == 1 ? m_position : GetSize();
        m_position = base + offset;
        return m_position;
    }
    int Tell() override { return m_position; }
    int GetSize() override { return static_cast<int>(m_bytes.size()); }

private:
    Bytes m_bytes;
    int m_failFrom;
    int m_position;
};

} // namespace

// Reads through the window, large reads past it, reads across the end and reads the
// failing stream cannot serve: the count of whole items delivered, the file's bytes where
// they were read, zeros for the rest of the block.
TEST(XLibRawDatastream, ShortReadsAreReportedAndZeroFilled)
{
    const int size = 200000;
    struct Case
    {
        const char* name;
        int failFrom; // the stream fails reads that reach this position
        bool primed;  // a byte read at 0 first: the window holds the file's first 64 KB
        int64_t at;
        size_t itemSize, items;
        int delivered; // whole items
        int64_t bytes; // file bytes in the block
    };
    const Case cases[] = {
        {"small, inside", size, false, 1000, 2, 50, 50, 100},
        {"across the window's end", size, true, 65530, 1, 20, 20, 20},
        {"large, straight from the file", size, false, 3, 4, 40000, 40000, 160000},
        {"across the file's end", size, true, size - 10, 4, 5, 2, 10},
        {"at the file's end", size, false, size, 2, 8, 0, 0},
        {"a failing stream, small", 1000, false, 990, 1, 20, 0, 0},
        {"a failing stream, large", 100000, false, 50000, 1, 80000, 0, 0},
        {"a failing stream after the window", 100000, true, 50000, 1, 80000, 15536, 15536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternStream source(size, c.failFrom);
        XLibRawDatastream ds(&source);
        ASSERT_EQ(size, ds.size());
        uint8_t first = 0;
        if (c.primed) {
            ASSERT_EQ(1, ds.read(&first, 1, 1));
        }
        ASSERT_EQ(0, ds.seek(c.at, SEEK_SET));
        Bytes block(c.itemSize * c.items, 0xAA);
        EXPECT_EQ(c.delivered, ds.read(block.data(), c.itemSize, c.items));
        for (size_t i = 0; i < block.size(); i++) {
            const uint8_t want = static_cast<int64_t>(i) < c.bytes
                                     ? PatternStream::Byte(static_cast<int>(c.at + i))
                                     : 0;
            ASSERT_EQ(want, block[i]) << "byte " << i;
        }
        EXPECT_EQ(c.at + c.bytes, ds.tell());
    }
}

// Byte-wise reading, seeking (clamped to the file, overflow-safe), and the text reads
// LibRaw uses for a few formats.
TEST(XLibRawDatastream, BytesSeeksAndText)
{
    PatternStream source(70000, 70000);
    XLibRawDatastream ds(&source);
    ASSERT_EQ(0, ds.seek(65534, SEEK_SET));
    for (int i = 65534; i < 65540; i++)
        ASSERT_EQ(PatternStream::Byte(i), ds.get_char()) << i;
    EXPECT_EQ(0, ds.seek(-10, SEEK_END));
    EXPECT_EQ(69990, ds.tell());
    EXPECT_EQ(0, ds.seek(INT64_MAX, SEEK_CUR));
    EXPECT_EQ(70000, ds.tell());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(-1, ds.get_char());
    EXPECT_EQ(0, ds.seek(INT64_MIN, SEEK_CUR));
    EXPECT_EQ(0, ds.tell());
    EXPECT_EQ(-1, ds.seek(0, 7));

    class TextStream : public PatternStream
    {
    public:
        explicit TextStream(const char* text) : PatternStream(0, 0), m_text(text), m_at(0) {}
        int Read(void* dst, int n) override
        {
            if (m_at + n > GetSize())
                return 0;
            memcpy(dst, m_text + m_at, static_cast<size_t>(n));
            m_at += n;
            return 1;
        }
        int Seek(int offset, int) override { return m_at = offset; }
        int GetSize() override { return static_cast<int>(strlen(m_text)); }

    private:
        const char* m_text;
        int m_at;
    };
    TextStream text("  123\t4.5\nline two\nx");
    XLibRawDatastream t(&text);
    int i = 0;
    float f = 0;
    EXPECT_EQ(1, t.scanf_one("%d", &i));
    EXPECT_EQ(123, i);
    EXPECT_EQ(1, t.scanf_one("%f", &f));
    EXPECT_FLOAT_EQ(4.5f, f);
    char line[16];
    ASSERT_NE(nullptr, t.gets(line, sizeof(line)));
    EXPECT_STREQ("\n", line);
    ASSERT_NE(nullptr, t.gets(line, 5));
    EXPECT_STREQ("line", line);
    ASSERT_NE(nullptr, t.gets(line, sizeof(line)));
    EXPECT_STREQ(" two\n", line);
    EXPECT_EQ(0, t.scanf_one("%d", &i)); // "x" is no number
    ASSERT_NE(nullptr, t.gets(line, sizeof(line)));
    EXPECT_STREQ("x", line);
    EXPECT_EQ(nullptr, t.gets(line, sizeof(line)));
    EXPECT_EQ(-1, t.scanf_one("%d", &i));
}
