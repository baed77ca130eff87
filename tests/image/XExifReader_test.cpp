// The EXIF reader over payloads built here in both byte orders, and the orientation
// operations.
#include "image/XExifReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/XBitmap.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

// Builds EXIF payloads byte by byte and checks what XExifReader makes of them, then checks how
// XExifInfo copies and frees its data and how ApplyExifOrientation turns a bitmap. A test fills an
// ExifBuilder with entries per directory, Build lays them out and fixes the offsets, and Parse
// hands the bytes to the reader, whose info the test then inspects. Most parsing tests run once
// per byte order, since each multi-byte number in the payload depends on it. The orientation tests
// need no payload: they set the info fields by hand and compare pixels with a table of source
// coordinates. The last test feeds damaged copies of a full payload to the reader.
enum
{
    IFD0,
    IFD1,
    EXIF,
    GPS,
    INTEROP,
    IFD_COUNT
};

// The numeric type codes that TIFF directory entries carry. They are written to the payload as
// they are, so the values must stay those of the format.
enum
{
    T_BYTE = 1,
    T_ASCII = 2,
    T_SHORT = 3,
    T_LONG = 4,
    T_RATIONAL = 5,
    T_UNDEFINED = 7,
    T_SRATIONAL = 10,
};

const int kUnit[12] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4};

// Builds an APP1 EXIF payload: "Exif", two zero bytes, the TIFF header, the IFDs in the
// order IFD0, IFD1, EXIF, GPS, Interoperability (the pointers to them added by Build),
// then the values that do not fit an entry, then the thumbnail.
class ExifBuilder
{
public:
    explicit ExifBuilder(bool bigEndian) : m_be(bigEndian) {}

    // One directory entry as the test asked for it. The value is already encoded, so Build copies
    // it without swapping; only the pointer entries are rewritten later, by SetLong.
    struct Entry
    {
        uint16_t tag, type;
        uint32_t count;
        Bytes value; // in the payload's byte order
        bool raw;    // value is the 4-byte field as it stands (no layout)
    };

    // The count is in units of the type, not in bytes, and is not checked against the value: three
    // rationals have count 3 and 24 bytes.
    void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, const Bytes& value)
    {
        m_ifd[ifd].push_back({tag, type, count, value, false});
    }
    // An entry whose 4-byte value field is given as it stands.
    void AddRaw(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field)
    {
        // Build writes these four bytes into the entry whatever type and count claim, which is how
        // a test gets an offset or a size that does not match the data.
        m_ifd[ifd].push_back({tag, type, count, U32(field), true});
    }
    void Short(int ifd, uint16_t tag, uint16_t v) { Add(ifd, tag, T_SHORT, 1, U16(v)); }
    void Long(int ifd, uint16_t tag, uint32_t v) { Add(ifd, tag, T_LONG, 1, U32(v)); }
    // The length is explicit because some texts hold zero bytes inside them, which strlen would
    // stop at. The caller counts the terminators it wants in the file.
    void Ascii(int ifd, uint16_t tag, const char* s, size_t n)
    {
        Add(ifd, tag, T_ASCII, static_cast<uint32_t>(n), Bytes(s, s + n));
    }
    // The terminator is part of the stored count, so "Maker" is written with count 6.
    void Text(int ifd, uint16_t tag, const char* s) { Ascii(ifd, tag, s, strlen(s) + 1); }
    // Each pair is numerator and denominator. The cast to unsigned keeps the bit pattern of a
    // negative number, so {-1, 3} is stored as FFFFFFFF and 00000003 and serves the signed type as
    // well.
    void Rationals(int ifd, uint16_t tag, uint16_t type, std::vector<std::pair<int, int>> v)
    {
        Bytes b;
        for (auto& r : v) {
            Append(b, U32(static_cast<uint32_t>(r.first)));
            Append(b, U32(static_cast<uint32_t>(r.second)));
        }
        Add(ifd, tag, type, static_cast<uint32_t>(v.size()), b);
    }
    // The delta changes only the length written in tag 514, not the data: 20 bytes with a delta of
    // 1 are announced as 21.
    void Thumbnail(const Bytes& data, uint32_t lengthDelta = 0)
    {
        m_thumb = data;
        m_thumbDelta = lengthDelta;
    }
    // Where IFD0 starts (8 = right after the header); a larger value leaves a gap.
    void Ifd0At(uint32_t offset) { m_ifd0At = offset; }

    // Works in two passes: the first adds the pointer entries and gives each IFD its position, the
    // second writes the bytes. It adds entries to m_ifd as it goes, so call it once per builder.
    Bytes Build()
    {
        // Pointer entries whose values are known once the layout is.
        if (!m_ifd[EXIF].empty() || !m_ifd[INTEROP].empty())
            Long(IFD0, 34665, 0);
        if (!m_ifd[GPS].empty())
            Long(IFD0, 34853, 0);
        if (!m_ifd[INTEROP].empty())
            Long(EXIF, 40965, 0);
        if (!m_thumb.empty()) {
            Long(IFD1, 513, 0);
            Long(IFD1, 514, 0);
        }
        uint32_t pos[IFD_COUNT] = {};
        uint32_t at = m_ifd0At;
        for (int k = 0; k < IFD_COUNT; k++) {
            // IFD0 is laid out even without entries, since the header has to point at something.
            // The loop that writes the IFDs skips by the same condition; if the two differed, the
            // positions would no longer match the bytes.
            if (k != IFD0 && m_ifd[k].empty())
                continue;
            pos[k] = at;
            // An IFD is a 2-byte entry count, 12 bytes per entry and a 4-byte offset of the next
            // IFD. With one entry in IFD0 at 8, the next position is 8 + 2 + 12 + 4 = 26.
            at += 2 + 12 * static_cast<uint32_t>(m_ifd[k].size()) + 4;
        }
        // The data area starts with the thumbnail.
        const uint32_t thumbAt = at;
        // Now the placeholders get their real values. An entry that was not added is simply not
        // found, so no conditions are needed here.
        SetLong(IFD0, 34665, pos[EXIF]);
        SetLong(IFD0, 34853, pos[GPS]);
        SetLong(EXIF, 40965, pos[INTEROP]);
        SetLong(IFD1, 513, thumbAt);
        SetLong(IFD1, 514, static_cast<uint32_t>(m_thumb.size()) + m_thumbDelta);

        Bytes tiff;
        Append(tiff, m_be ? Bytes{'M', 'M'} : Bytes{'I', 'I'});
        Append(tiff, U16(42));
        Append(tiff, U32(m_ifd0At));
        // Fills the gap between the 8-byte header and IFD0 with zeros. The offset must be at least
        // 8, as a smaller one would cut the header.
        tiff.resize(m_ifd0At, 0);
        // The thumbnail goes first so that its offset is known before any other value is placed;
        // every later value lands at thumbAt plus what data holds by then.
        Bytes data = m_thumb;
        for (int k = 0; k < IFD_COUNT; k++) {
            if (k != IFD0 && m_ifd[k].empty())
                continue;
            Append(tiff, U16(static_cast<uint16_t>(m_ifd[k].size())));
            for (const Entry& e : m_ifd[k]) {
                Append(tiff, U16(e.tag));
                Append(tiff, U16(e.type));
                Append(tiff, U32(e.count));
                // A value of up to four bytes sits in the entry itself, at the front of the field
                // with zeros after it: a big-endian SHORT 6 becomes 00 06 00 00. A longer value
                // goes to the data area and the field holds its offset.
                if (e.raw || e.value.size() <= 4) {
                    Bytes field = e.value;
                    field.resize(4, 0);
                    Append(tiff, field);
                } else {
                    Append(tiff, U32(thumbAt + static_cast<uint32_t>(data.size())));
                    Append(data, e.value);
                }
            }
            // Only IFD0 has a successor. Without a thumbnail pos[IFD1] is 0, which ends the chain
            // as it does for the other IFDs.
            Append(tiff, U32(k == IFD0 ? pos[IFD1] : 0));
        }
        Append(tiff, data);
        // The marker is put in front last because TIFF offsets count from the byte order mark, not
        // from the start of the payload.
        Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
        Append(payload, tiff);
        return payload;
    }

    Bytes U16(uint16_t v) const
    {
        return m_be ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
    }
    // Both halves are already in the right byte order, so only their order is left to choose: 8
    // becomes 00 00 00 08 or 08 00 00 00.
    Bytes U32(uint32_t v) const
    {
        Bytes hi = U16(static_cast<uint16_t>(v >> 16)), lo = U16(static_cast<uint16_t>(v));
        Bytes out = m_be ? hi : lo;
        Append(out, m_be ? lo : hi);
        return out;
    }

private:
    static void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }
    // Rewrites entries in place, keeping their size, so the layout worked out before stays valid.
    void SetLong(int ifd, uint16_t tag, uint32_t v)
    {
        for (Entry& e : m_ifd[ifd])
            if (e.tag == tag && e.type == T_LONG)
                e.value = U32(v);
    }

    bool m_be;
    // Entries are written in the order they were added, not sorted by tag, so a test decides what
    // stands before and after a damaged entry.
    std::vector<Entry> m_ifd[IFD_COUNT];
    Bytes m_thumb;
    uint32_t m_thumbDelta = 0;
    uint32_t m_ifd0At = 8;
};

// The payload lies in a GuardedBlock: a read past its end faults.
int Parse(XExifReader& r, const Bytes& payload, int filePosition = 100)
{
    // The block lasts only for this call, so whatever the tests read from r.info afterwards must
    // be the reader's own copy.
    const GuardedBlock block(payload);
    return r.Parse(block.data(), block.size(), filePosition);
}

} // namespace

TEST(XExifReader, ReadsTheTagsInBothByteOrders)
{
    const Bytes thumb = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        ExifBuilder b(be);
        b.Text(IFD0, 271, "Maker");
        b.Text(IFD0, 272, "Model X100");
        b.Text(IFD0, 270, "A description");
        b.Short(IFD0, 274, 6);
        b.Rationals(IFD0, 282, T_RATIONAL, {{300, 1}});
        b.Rationals(IFD0, 283, T_RATIONAL, {{72, 0}}); // zero denominator
        b.Short(IFD0, 296, 2);
        b.Text(IFD0, 305, "Soft 1.0");
        b.Text(IFD0, 306, "2020:01:02 03:04:05");
        b.Text(IFD0, 315, "Artist");
        b.Rationals(EXIF, 33434, T_RATIONAL, {{1, 250}});
        b.Rationals(EXIF, 33437, T_RATIONAL, {{28, 10}});
        b.Short(EXIF, 34850, 2);
        b.Short(EXIF, 34855, 400);
        // Four characters fill the entry's field exactly and leave no room for a terminator. The
        // check against "0230" further down therefore needs the reader to add one.
        b.Add(EXIF, 36864, T_UNDEFINED, 4, {'0', '2', '3', '0'});
        // Blanks between colons mean that the date is unknown; dateTimeOriginal is expected to
        // stay null, not to hold the blanks.
        b.Text(EXIF, 36867, "    :  :     :  :  "); // the blank date
        b.Rationals(EXIF, 37380, T_SRATIONAL, {{-1, 3}});
        b.Short(EXIF, 37383, 5);
        // 0x19 has bits 0, 3 and 4 set. The flash field is expected to be 1, so the higher bits
        // must not reach it.
        b.Short(EXIF, 37385, 0x19);
        b.Rationals(EXIF, 37386, T_RATIONAL, {{50, 1}});
        // 65535 means uncalibrated. The reader has to combine it with the Interoperability text,
        // which lies in another IFD, to arrive at 2.
        b.Short(EXIF, 40961, 65535);
        b.Short(EXIF, 41985, 1);
        b.Short(EXIF, 41989, 75);
        b.Ascii(INTEROP, 1, "R03", 4);
        b.Add(GPS, 0, T_BYTE, 4, {2, 2, 0, 0});
        b.Ascii(GPS, 1, "S", 2);
        // Degrees, minutes and seconds: 37 + 30 / 60 + 0 / 3600 = 37.5, made negative by the
        // reference "S".
        b.Rationals(GPS, 2, T_RATIONAL, {{37, 1}, {30, 1}, {0, 1}});
        b.Ascii(GPS, 3, "W", 2);
        // Signed rationals where the latitude has unsigned ones: both types must be accepted. The
        // sign still comes from the "W" reference, not from the values.
        b.Rationals(GPS, 4, T_SRATIONAL, {{122, 1}, {15, 1}, {36, 1}});
        b.Add(GPS, 5, T_BYTE, 1, {1});
        b.Rationals(GPS, 6, T_RATIONAL, {{1234, 10}});
        b.Thumbnail(thumb);

        XExifReader r;
        // An assertion and not an expectation, since the checks below make sense only for a parsed
        // record.
        ASSERT_EQ(1, Parse(r, b.Build()));
        const XExifInfo& i = r.info;
        EXPECT_EQ(1, i.valid);
        EXPECT_EQ(be ? 1 : 0, r.bigEndian);
        EXPECT_EQ(100, r.filePosition);
        EXPECT_EQ(nullptr, r.data) << "the payload is not kept";
        EXPECT_STREQ("Maker", i.make);
        EXPECT_STREQ("Model X100", i.model);
        EXPECT_STREQ("A description", i.imageDescription);
        EXPECT_STREQ("Soft 1.0", i.software);
        EXPECT_STREQ("2020:01:02 03:04:05", i.dateTime);
        EXPECT_STREQ("Artist", i.artist);
        EXPECT_EQ(nullptr, i.dateTimeOriginal);
        EXPECT_EQ(6, i.orientation);
        EXPECT_FLOAT_EQ(300.0f, i.xResolution);
        EXPECT_FLOAT_EQ(0.0f, i.yResolution);
        EXPECT_EQ(2, i.resolutionUnit);
        EXPECT_FLOAT_EQ(0.004f, i.exposureTime);
        EXPECT_FLOAT_EQ(2.8f, i.fNumber);
        EXPECT_EQ(2, i.exposureProgram);
        EXPECT_EQ(400, i.isoSpeed);
        EXPECT_STREQ("0230", i.exifVersion);
        EXPECT_FLOAT_EQ(-1.0f / 3, i.exposureBias);
        EXPECT_EQ(5, i.meteringMode);
        EXPECT_EQ(1, i.flash);
        EXPECT_FLOAT_EQ(50.0f, i.focalLength);
        EXPECT_EQ(2, i.colorSpace) << "uncalibrated refined by R03";
        EXPECT_EQ(1, i.customRendered);
        EXPECT_EQ(75, i.focalLength35mm);
        ASSERT_NE(nullptr, i.gps);
        EXPECT_EQ(2, i.gps->version[0]);
        EXPECT_DOUBLE_EQ(-37.5, i.gps->GetLatitude());
        EXPECT_DOUBLE_EQ(-(122 + 15 / 60.0 + 36 / 3600.0), i.gps->GetLongitude());
        EXPECT_EQ(1, i.gps->altitudeRef);
        EXPECT_FLOAT_EQ(123.4f, i.gps->altitude);
        EXPECT_EQ(1, i.gps->hasAltitude);
        ASSERT_EQ(static_cast<int>(thumb.size()), i.thumbnailSize);
        EXPECT_EQ(0, memcmp(thumb.data(), i.thumbnail, thumb.size()));
    }
}

TEST(XExifReader, SmallerCases)
{
    struct Case
    {
        const char* what;
        void (*build)(ExifBuilder&);
        void (*check)(const XExifInfo&);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointers of Case.
    // An ASSERT inside a check leaves only that lambda, so the remaining cases still run.
    const Case cases[] = {
        {"orientation above 8 becomes 0", [](ExifBuilder& b) { b.Short(IFD0, 274, 9); },
         [](const XExifInfo& i) { EXPECT_EQ(0, i.orientation); }},
        {"orientation counts in IFD0 only", [](ExifBuilder& b) { b.Short(EXIF, 274, 3); },
         [](const XExifInfo& i) { EXPECT_EQ(0, i.orientation); }},
        {"R98 gives sRGB",
         [](ExifBuilder& b) {
             b.Short(EXIF, 40961, 65535);
             // The same uncalibrated value as in the test above, but with "R98", so the two tests
             // together cover both refinements.
             b.Ascii(INTEROP, 1, "R98", 4);
         },
         [](const XExifInfo& i) { EXPECT_EQ(1, i.colorSpace); }},
        {"a colour space of the wrong type is sRGB", [](ExifBuilder& b) { b.Long(EXIF, 40961, 2); },
         [](const XExifInfo& i) { EXPECT_EQ(1, i.colorSpace); }},
        {"flash without its low bits", [](ExifBuilder& b) { b.Short(EXIF, 37385, 0x10); },
         [](const XExifInfo& i) { EXPECT_EQ(0, i.flash); }},
        {"no flash tag", [](ExifBuilder& b) { b.Text(IFD0, 271, "M"); },
         [](const XExifInfo& i) {
             // -1 tells a missing tag from a flash that did not fire, which is 0 in the case
             // above.
             EXPECT_EQ(-1, i.flash);
             EXPECT_EQ(-1, i.customRendered);
             EXPECT_EQ(nullptr, i.gps);
         }},
        {"an empty text is no text", [](ExifBuilder& b) { b.Ascii(IFD0, 271, "\0abc", 4); },
         [](const XExifInfo& i) { EXPECT_EQ(nullptr, i.make); }},
        {"a text of another type is no text",
         [](ExifBuilder& b) {
             b.Add(IFD0, 272, T_UNDEFINED, 3, {'a', 'b', 0});
         },
         [](const XExifInfo& i) { EXPECT_EQ(nullptr, i.model); }},
        {"copyright: photographer and editor",
         [](ExifBuilder& b) { b.Ascii(IFD0, 33432, "Ann\0Bob\0", 8); },
         [](const XExifInfo& i) {
             // The one text holds two names, each with its terminator; the length 8 takes in both
             // zero bytes.
             EXPECT_STREQ("Ann", i.copyrightPhotographer);
             EXPECT_STREQ("Bob", i.copyrightEditor);
         }},
        {"copyright: editor only", [](ExifBuilder& b) { b.Ascii(IFD0, 33432, " \0Bob\0", 6); },
         [](const XExifInfo& i) {
             // A single space holds the photographer's place when only the editor is known, so it
             // must give null and not " ".
             EXPECT_EQ(nullptr, i.copyrightPhotographer);
             EXPECT_STREQ("Bob", i.copyrightEditor);
         }},
        {"copyright: photographer only", [](ExifBuilder& b) { b.Ascii(IFD0, 33432, "Ann\0", 4); },
         [](const XExifInfo& i) {
             EXPECT_STREQ("Ann", i.copyrightPhotographer);
             EXPECT_EQ(nullptr, i.copyrightEditor);
         }},
        {"a thumbnail passing the end is not kept",
         [](ExifBuilder& b) { b.Thumbnail(Bytes(20, 0xAB), 1); },
         [](const XExifInfo& i) {
             // The thumbnail is the last thing in this payload, so its announced 21 bytes run one
             // byte past the end. Pointer and size must both stay unset, as a size without data
             // would mislead a caller.
             EXPECT_EQ(nullptr, i.thumbnail);
             EXPECT_EQ(0, i.thumbnailSize);
         }},
        {"a latitude of two values is not taken",
         [](ExifBuilder& b) {
             // A position needs three rationals. The GPS record itself is still made, and the
             // latitude stays 0.
             b.Rationals(GPS, 2, T_RATIONAL, {{37, 1}, {30, 1}});
         },
         [](const XExifInfo& i) {
             ASSERT_NE(nullptr, i.gps);
             EXPECT_EQ(0.0, i.gps->GetLatitude());
             EXPECT_EQ(0, i.gps->hasAltitude);
         }},
        {"an altitude of the wrong type still counts as met",
         [](ExifBuilder& b) { b.Long(GPS, 6, 5); },
         [](const XExifInfo& i) {
             ASSERT_NE(nullptr, i.gps);
             EXPECT_EQ(1, i.gps->hasAltitude);
             EXPECT_EQ(0.0f, i.gps->altitude);
         }},
        {"IFD0 after a gap",
         [](ExifBuilder& b) {
             // The header's offset becomes 40 and bytes 8 to 39 are zero, so a reader that assumed
             // IFD0 at 8 would find an empty directory.
             b.Ifd0At(40);
             b.Text(IFD0, 271, "Gap");
         },
         [](const XExifInfo& i) { EXPECT_STREQ("Gap", i.make); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool be : {false, true}) {
            ExifBuilder b(be);
            c.build(b);
            XExifReader r;
            ASSERT_EQ(1, Parse(r, b.Build()));
            c.check(r.info);
        }
    }
}

TEST(XExifReader, DamagedIfdKeepsWhatCameBefore)
{
    // The fields are handed to AddRaw unchanged, so type, count and offset can contradict each
    // other in ways that Add would not produce.
    struct Damage
    {
        const char* what;
        uint16_t tag, type;
        uint32_t count, field;
    };
    const Damage damages[] = {
        {"a type above 11", 271, 13, 1, 0},
        // 8 x 0x20000000 bytes wrap to 0 in 32 bits and would look like a value that
        // fits the entry.
        {"a count x size beyond 32 bits", 282, T_RATIONAL, 0x20000000, 8},
        {"a value outside the data", 271, T_ASCII, 100, 0xFFFFFF00},
        {"a value one byte too long", 271, T_ASCII, 1000, 8},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        for (bool be : {false, true}) {
            ExifBuilder b(be);
            b.Text(IFD0, 270, "Before");
            // Stands between two good entries on purpose: the text before it must survive and the
            // one after it must not be read, which shows that the walk of IFD0 ends here.
            b.AddRaw(IFD0, d.tag, d.type, d.count, d.field);
            b.Text(IFD0, 272, "After");
            b.Short(EXIF, 34855, 100); // the EXIF IFD is still walked
            XExifReader r;
            // A damaged entry does not fail the parse; the record is valid with what was
            // collected.
            ASSERT_EQ(1, Parse(r, b.Build()));
            EXPECT_EQ(1, r.info.valid);
            EXPECT_STREQ("Before", r.info.imageDescription);
            EXPECT_EQ(nullptr, r.info.model);
            EXPECT_EQ(nullptr, r.info.make);
            EXPECT_EQ(0.0f, r.info.xResolution);
        }
    }
}

TEST(XExifReader, RefusesWhatIsNotExif)
{
    ExifBuilder good(false);
    good.Text(IFD0, 271, "M");
    const Bytes payload = good.Build();

    Bytes notExif = payload;
    notExif[0] = 'e';
    Bytes badOrder = payload;
    // The byte order mark follows the 6-byte marker. The good payload has "II" here, and one
    // letter of each kind is neither order.
    badOrder[6] = 'I';
    badOrder[7] = 'M';
    Bytes bad42 = payload;
    // In little-endian the low byte of 42 comes first, so changing this byte alone gives 43.
    bad42[8] = 43;
    // Ten bytes are the marker and four of the header's eight, so the offset of IFD0 is missing.
    const Bytes tooShort(payload.begin(), payload.begin() + 10);
    const struct
    {
        const char* what;
        Bytes bytes;
        int valid;
    } cases[] = {
        {"no Exif marker", notExif, 0},
        {"byte order IM", badOrder, 0},
        {"43 instead of 42", bad42, 0},
        {"header cut short", tooShort, 0},
        {"three bytes", Bytes(payload.begin(), payload.begin() + 3), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XExifReader r;
        EXPECT_EQ(0, Parse(r, c.bytes));
        EXPECT_EQ(c.valid, r.info.valid);
        EXPECT_EQ(nullptr, r.info.make);
    }
    // Not EXIF at all changes nothing: a comment set before stays.
    XExifReader r;
    r.info.SetComment("note", 4);
    EXPECT_EQ(0, Parse(r, notExif));
    EXPECT_STREQ("note", r.info.comment);
    // An empty IFD0 is a valid, empty record.
    ExifBuilder empty(true);
    // The same reader is used again: a successful parse starts a new record, so the comment that
    // survived the refused payload is gone afterwards.
    EXPECT_EQ(1, Parse(r, empty.Build()));
    EXPECT_EQ(1, r.info.valid);
    EXPECT_EQ(nullptr, r.info.comment);
}

TEST(XExifInfo, CommentsCopiesAndFreeing)
{
    XExifInfo info;
    info.AppendComment("x", 1);
    EXPECT_EQ(nullptr, info.comment) << "nothing to append to";
    // The length is an upper limit: the text ends at the zero byte, so "junk" is dropped and the
    // append below continues right after "Hello".
    info.SetComment("Hello\0junk", 10);
    EXPECT_EQ(1, info.valid);
    info.AppendComment(", world", 7);
    EXPECT_STREQ("Hello, world", info.comment);

    info.make = DupExifString(reinterpret_cast<const uint8_t*>("Mk"), 2);
    info.orientation = 8;
    info.customRendered = 3;
    // The record owns its thumbnail and Free lets go of it, so it has to be a heap block and not a
    // pointer to the literal.
    info.thumbnail = static_cast<uint8_t*>(malloc(3));
    memcpy(info.thumbnail, "abc", 3);
    info.thumbnailSize = 3;
    ASSERT_TRUE(info.AllocGps());
    info.gps->latitudeRef[0] = 'N';
    info.gps->latitude[0] = 10;

    XExifInfo copy;
    copy.CopyFrom(info);
    EXPECT_EQ(1, copy.valid);
    EXPECT_STREQ("Mk", copy.make);
    // The texts are equal but the pointers differ. A shared pointer would be released by both
    // records.
    EXPECT_NE(info.make, copy.make);
    EXPECT_STREQ("Hello, world", copy.comment);
    EXPECT_EQ(8, copy.orientation);
    EXPECT_EQ(-1, copy.customRendered) << "not copied";
    ASSERT_EQ(3, copy.thumbnailSize);
    EXPECT_EQ(0, memcmp("abc", copy.thumbnail, 3));
    ASSERT_NE(nullptr, copy.gps);
    EXPECT_NE(info.gps, copy.gps);
    EXPECT_DOUBLE_EQ(10.0, copy.gps->GetLatitude());

    // Despite the variable's name this is an initialisation, so it runs the copy constructor and
    // not the assignment operator.
    XExifInfo assigned = copy; // deep as well
    EXPECT_NE(copy.make, assigned.make);

    info.Free();
    EXPECT_EQ(nullptr, info.make);
    EXPECT_EQ(nullptr, info.thumbnail);
    EXPECT_EQ(nullptr, info.gps);
    EXPECT_EQ(8, info.orientation) << "numbers keep their values";
}

namespace {

// A 3 x 2 bitmap whose pixel (x, y) has B = 10 x + y.
void MakeSix(XBitmap& b, int bpp)
{
    ASSERT_EQ(1, b.Create(3, 2, bpp));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            b.SetPixel(x, y, RGB(0, 0, 10 * x + y) | 0xFF000000u);
}

// Reads the blue byte, the lowest of the pixel value, which is where MakeSix put the code; masking
// drops the alpha.
int Code(const XBitmap& b, int x, int y)
{
    return static_cast<int>(Pixel(b, x, y) & 0xFF);
}

} // namespace

TEST(ApplyExifOrientation, EightOrientationsOfAThreeByTwoImage)
{
    // Where each output pixel comes from, for a W x H source: upright views of the
    // eight EXIF orientations.
    const int W = 3, H = 2;
    // sx and sy map an output pixel back to the source pixel it shows; quarter marks the
    // orientations that exchange width and height.
    struct Case
    {
        int orientation;
        bool quarter;
        int (*sx)(int X, int Y);
        int (*sy)(int X, int Y);
    };
    // For orientation 6 the output is 2 x 3: its pixel (0, 0) comes from source (0, 1), code 1,
    // and (1, 0) from source (0, 0), code 0. The left column, read upwards, becomes the top row, a
    // clockwise quarter turn.
    const Case cases[] = {
        {1, false, [](int X, int) { return X; }, [](int, int Y) { return Y; }},
        {2, false, [](int X, int) { return 3 - 1 - X; }, [](int, int Y) { return Y; }},
        {3, false, [](int X, int) { return 3 - 1 - X; }, [](int, int Y) { return 2 - 1 - Y; }},
        {4, false, [](int X, int) { return X; }, [](int, int Y) { return 2 - 1 - Y; }},
        {5, true, [](int, int Y) { return Y; }, [](int X, int) { return X; }},
        {6, true, [](int, int Y) { return Y; }, [](int X, int) { return 2 - 1 - X; }},
        {7, true, [](int, int Y) { return 3 - 1 - Y; }, [](int X, int) { return 2 - 1 - X; }},
        {8, true, [](int, int Y) { return 3 - 1 - Y; }, [](int X, int) { return X; }},
    };
    for (int bpp : {24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", " << bpp);
            XBitmap b;
            MakeSix(b, bpp);
            b.name = L"six";
            b.reduced = 1;
            // These sizes differ from the real 3 x 2 and from each other, so a property that was
            // recomputed or mixed up would show.
            b.originalWidth = 30;
            b.originalHeight = 20;
            b.imageWidth = 31;
            b.hasClipRect = 1;
            XExifReader r;
            r.info.valid = 1;
            r.info.orientation = c.orientation;
            ASSERT_EQ(1, ApplyExifOrientation(&r, &b));
            const int ow = c.quarter ? H : W, oh = c.quarter ? W : H;
            // Checked with ASSERT so that the loops below do not read pixels outside a bitmap of
            // the wrong size.
            ASSERT_EQ(ow, b.width);
            ASSERT_EQ(oh, b.height);
            EXPECT_EQ(bpp, b.bitsPerPixel);
            for (int Y = 0; Y < oh; Y++)
                for (int X = 0; X < ow; X++)
                    EXPECT_EQ(10 * c.sx(X, Y) + c.sy(X, Y), Code(b, X, Y)) << X << "," << Y;
            // The properties travel; a quarter turn exchanges the original sizes.
            EXPECT_STREQ(L"six", b.name);
            EXPECT_EQ(1, b.reduced);
            EXPECT_EQ(c.quarter ? 20 : 30, b.originalWidth);
            EXPECT_EQ(c.quarter ? 30 : 20, b.originalHeight);
            EXPECT_EQ(31, b.imageWidth);
            EXPECT_EQ(1, b.hasClipRect);
        }
    }
}

TEST(ApplyExifOrientation, NothingToDoAndBadValues)
{
    XBitmap b;
    MakeSix(b, 24);
    // No reader means no orientation to apply, which counts as success.
    EXPECT_EQ(1, ApplyExifOrientation(nullptr, &b));
    XExifReader r;
    r.info.orientation = 6; // not valid: ignored
    EXPECT_EQ(1, ApplyExifOrientation(&r, &b));
    EXPECT_EQ(3, b.width);
    r.info.valid = 1;
    // Parse turns values above 8 into 0, so a 9 gets here only when set by hand. The call must
    // fail and leave the bitmap as it was.
    r.info.orientation = 9;
    EXPECT_EQ(0, ApplyExifOrientation(&r, &b));
    EXPECT_EQ(XBITMAP_ERR_BAD_ORIENTATION, b.error);
    EXPECT_EQ(3, b.width);

    EXPECT_EQ(0, b.Rotate(3));
    EXPECT_EQ(XBITMAP_ERR_BAD_ORIENTATION, b.error);
    // A bitmap that was never created: Rotate and MirrorHorizontal report failure on it, while
    // FlipVertical reports success.
    XBitmap empty;
    EXPECT_EQ(0, empty.Rotate(0));
    EXPECT_EQ(XBITMAP_ERR_BAD_ORIENTATION, empty.error);
    EXPECT_EQ(0, empty.MirrorHorizontal());
    EXPECT_EQ(1, empty.FlipVertical());
}

TEST(XExifReader, DamagedPayloadsStayInside)
{
    for (bool be : {false, true}) {
        // The payload uses all five IFDs and has values both inside the entries and in the data
        // area, so damage can hit counts, offsets and pointers of each kind.
        ExifBuilder b(be);
        b.Text(IFD0, 271, "Maker name");
        b.Ascii(IFD0, 33432, "Ann\0Bob\0", 8);
        b.Rationals(EXIF, 33434, T_RATIONAL, {{1, 250}});
        b.Short(EXIF, 40961, 65535);
        b.Ascii(INTEROP, 1, "R03", 4);
        b.Rationals(GPS, 2, T_RATIONAL, {{37, 1}, {30, 1}, {0, 1}});
        b.Thumbnail(Bytes(40, 0xD8));
        const Bytes payload = b.Build();
        ForEachDamagedCopy(payload, 0, 3000, [](const Bytes& d) {
            XExifReader r;
            // The result is ignored because a damaged copy may be accepted or refused. What
            // matters is that the read stays in the guarded block.
            Parse(r, d, 0);
            if (r.info.thumbnail) {
                // A thumbnail is a piece of the payload, so it can't be larger than the whole.
                EXPECT_LE(r.info.thumbnailSize, static_cast<int>(d.size()));
            }
        });
    }
}
