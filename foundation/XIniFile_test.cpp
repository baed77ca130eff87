/*
 * Checks parsing, lookups, changes, encodings, loading limits and saving of XIniFile. Most tests
 * build the input as bytes, load it and compare the whole content as one string made by Dump, so a
 * wrong order, a lost entry or a changed spelling all show. Tests that need files work in a
 * ScratchFolder. The last test runs a reader thread against repeated saves and shares a stop flag
 * and two expected file contents with it.
 */
#include "foundation/XIniFile.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// [section]key=value;key=value|[section]...
std::wstring Dump(const XIniFile& ini)
{
    // A section without entries gives just "[name]", so empty sections show in a comparison too.
    std::wstring out;
    for (int i = 0; i < ini.GetSectionCount(); i++) {
        const XIniSection* section = ini.GetSection(i);
        if (i)
            out += L"|";
        out += L"[" + std::wstring(section->sName.GetString()) + L"]";
        for (size_t j = 0; j < section->entries.GetCount(); j++) {
            if (j)
                out += L";";
            out += section->entries[j]->sFirst.GetString();
            out += L"=";
            out += section->entries[j]->sSecond.GetString();
        }
    }
    return out;
}

// Copies the units as they lie in memory, low byte first on Windows, and adds no terminating zero,
// so the parser has to respect the length.
std::string Utf16Bytes(const std::wstring& text, bool bom = true)
{
    std::string bytes = bom ? "\xFF\xFE" : "";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// The first call measures and the second converts. Passing the text's length keeps a terminating
// zero out of the result.
std::string Narrow(const std::wstring& text, UINT codePage)
{
    int n = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

// Skips the first two bytes without looking at them; a caller that cares about the mark examines
// raw. A missing text and a lone mark both give an empty string.
std::wstring ReadFileWide(const std::wstring& path, std::string* raw = nullptr)
{
    std::string bytes = ReadFileBytes(path);
    if (raw)
        *raw = bytes;
    if (bytes.size() < 2)
        return L"";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

// Holds one input, the quote setting to parse it with, and the content expected in Dump's form.
struct ParseCase
{
    const wchar_t* text;
    bool literalQuotes;
    const wchar_t* content;
};

TEST(XIniFile, LinesParseByTheirForm)
{
    const ParseCase cases[] = {
        // plain values end at ';' and are trimmed
        {L"[s]\nk = v ; comment", false, L"[s]k=v"},
        {L"[s]\nk =\tv w\t;c", false, L"[s]k=v w"},
        // a quoted value keeps ';' and spaces; what follows the quote is ignored
        {L"[s]\nk = \"a; b \" ; comment", false, L"[s]k=a; b "},
        {L"[s]\nk = \"q\" trailing", false, L"[s]k=q"},
        {L"[s]\nk = \"unterminated ; x", false, L"[s]k=unterminated ; x"},
        {L"[s]\nk = \"\"", false, L"[s]k="},
        // literal quotes: the quote is a character and the value ends at ';'
        {L"[s]\nk = \"a; b \" ; comment", true, L"[s]k=\"a"},
        {L"[s]\nk = say \"hi\"", true, L"[s]k=say \"hi\""},
        // headers: trimmed inside and out; "[]" suspends entries; nothing before the first
        {L"  [  my sec  ]  \nk=v", false, L"[my sec]k=v"},
        {L"k=v\n[s]\nx=1", false, L"[s]x=1"},
        {L"[s]\na=1\n[]\nb=2\n[t]\nc=3", false, L"[s]a=1|[t]c=3"},
        // a repeated header in another case continues the first section
        {L"[S]\na=1\n[t]\nb=2\n[s]\nc=3", false, L"[S]a=1;c=3|[t]b=2"},
        // quoted keys keep spaces and '='; a key needs something after its quote
        {L"[s]\n\"a b=c\" = v", false, L"[s]a b=c=v"},
        {L"[s]\n\"k=\"\nz=1", false, L"[s]z=1"},
        {L"[s]\n\"k\" x = v\nz=1", false, L"[s]z=1"},
        // an empty key drops the line
        {L"[s]\n=v\n \t = w", false, L"[s]"},
        // a line without '=' is a key with an empty value, cut at ';'
        {L"[s]\nbare line ; c", false, L"[s]bare line="},
        {L"[s]\n[abc\nd=e", false, L"[s][abc=;d=e"},
        {L"[s]\n[t] = x", false, L"[s][t]=x"},
        // comments, CRs anywhere, duplicates kept in order
        {L"[s]\n; k=v\n  ;x\nk=", false, L"[s]k="},
        {L"[s]\r\nke\ry = v\r\n", false, L"[s]key=v"},
        {L"[s]\nk=1\nK=2", false, L"[s]k=1;K=2"},
        {L"", false, L""},
    };
    // Each case gets its own object, since LoadFromMemory adds to what is there and sections would
    // carry over.
    for (const ParseCase& c : cases) {
        XIniFile ini;
        // Has to come before the load, because the setting is consulted while values are parsed.
        ini.SetLiteralQuotes(c.literalQuotes);
        // UTF-16 input takes the code page out of these cases. The last row's empty text becomes
        // the 2-byte mark alone, which just passes the minimum length and parses as nothing.
        std::string bytes = Utf16Bytes(c.text);
        EXPECT_TRUE(ini.LoadFromMemory(bytes.data(), bytes.size())) << c.text;
        EXPECT_FALSE(ini.HasParseError());
        EXPECT_EQ(std::wstring(c.content), Dump(ini)) << c.text;
    }
}

TEST(XIniFile, LookupsIgnoreCaseAndTakeTheFirstMatch)
{
    XIniFile ini;
    // Two spellings of one key check that the first wins; the other lines feed the number
    // conversions below.
    std::string bytes = Utf16Bytes(L"[Sec]\nKey=first\nkey=second\nnum=42abc\n"
                                   L"word=abc\nneg=-7\nsp=  12\nplus=+5\nbig=4294967295\n");
    ASSERT_TRUE(ini.LoadFromMemory(bytes.data(), bytes.size()));

    EXPECT_EQ(std::wstring(L"first"), ini.GetString(L"sec", L"KEY").GetString());
    EXPECT_EQ(std::wstring(L"dflt"), ini.GetString(L"sec", L"missing", L"dflt").GetString());
    // Neither the section nor a default exists, and the result is an empty string.
    EXPECT_EQ(std::wstring(L""), ini.GetString(L"nosuch", L"key", nullptr).GetString());

    CStringW value;
    EXPECT_TRUE(ini.QueryString(L"SEC", L"key", value, L"d"));
    EXPECT_EQ(std::wstring(L"first"), value.GetString());
    EXPECT_FALSE(ini.QueryString(L"SEC", L"none", value, L"d"));
    EXPECT_EQ(std::wstring(L"d"), value.GetString());
    // value still holds "d" from the call before, so this shows that a null default overwrites it
    // with an empty string.
    EXPECT_FALSE(ini.QueryString(L"SEC", L"none", value, nullptr));
    EXPECT_TRUE(value.IsEmpty());

    // The entry decides, not the default: "abc" gives 0, and 99 appears just for the missing key.
    // "42abc" stops at the 'a', and 4294967295 has all 32 bits set, which is -1 as an int.
    const struct
    {
        const wchar_t* key;
        int expected;
    } ints[] = {{L"num", 42}, {L"word", 0}, {L"neg", -7},    {L"sp", 12},
                {L"plus", 5}, {L"big", -1}, {L"missing", 99}};
    for (const auto& c : ints)
        EXPECT_EQ(c.expected, ini.GetInt(L"Sec", c.key, 99)) << c.key;

    unsigned int n = 0;
    EXPECT_TRUE(ini.QueryInt(L"sec", L"num", n, 5));
    EXPECT_EQ(42u, n);
    // n holds 42 at this point, so 5 proves that the default is written on failure as well.
    EXPECT_FALSE(ini.QueryInt(L"sec", L"missing", n, 5));
    EXPECT_EQ(5u, n);
}

TEST(XIniFile, SetStringChangesTheFirstEntryOrAppends)
{
    XIniFile ini;
    std::string bytes = Utf16Bytes(L"[Sec]\nKey=1\nkey=2\n[Other]\nx=y");
    ASSERT_TRUE(ini.LoadFromMemory(bytes.data(), bytes.size()));
    // The first entry takes both the new value and the spelling KEY, while the second one, "key",
    // keeps its 2.
    EXPECT_TRUE(ini.SetString(L"sec", L"KEY", L"3"));
    EXPECT_TRUE(ini.SetString(L"SEC", L"new", nullptr));
    // Creates the section; the next call finds it as "added", and the stored name keeps its
    // capital.
    EXPECT_TRUE(ini.SetString(L"Added", L"a", L"b"));
    EXPECT_TRUE(ini.SetInt(L"added", L"n", -12));
    EXPECT_EQ(L"[Sec]KEY=3;key=2;new=|[Other]x=y|[Added]a=b;n=-12", Dump(ini));
}

TEST(XIniFile, ThreeEncodingsGiveTheSameContent)
{
    ScratchFolder dir;
    // Covers both uses of quotes: inside the name value they are ordinary characters, while around
    // the path value they are removed and protect the ';'.
    const std::wstring text =
        L"; comment\r\n[Caf\u00E9]\r\nname = Cr\u00E8me \"br\u00FBl\u00E9e\"\r\n"
        L"path = \"C:\\x;y\"\r\n";
    const std::wstring expected = L"[Caf\u00E9]name=Cr\u00E8me \"br\u00FBl\u00E9e\";path=C:\\x;y";
    // The third file has no mark and goes through the ANSI code page both ways, so its result
    // depends on that code page having these accented letters.
    const std::string files[] = {
        Utf16Bytes(text),
        "\xEF\xBB\xBF" + Narrow(text, CP_UTF8),
        Narrow(text, CP_ACP),
    };
    for (size_t i = 0; i < 3; i++) {
        std::wstring path = dir.WriteFile(L"enc" + std::to_wstring(i) + L".ini", files[i]);
        XIniFile ini;
        EXPECT_TRUE(ini.Load(path.c_str())) << i;
        EXPECT_FALSE(ini.HasParseError()) << i;
        EXPECT_EQ(expected, Dump(ini)) << i;
    }

    // UTF-8 without a mark is read in the ANSI code page
    std::string utf8 = "[s]\nk=\xC3\xA9";
    // The expected text comes from the same conversion, so the check does not assume a certain
    // ANSI code page. At most 3 of the 4 units are filled, which leaves a terminating zero.
    wchar_t ansi[4] = {};
    MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9", 2, ansi, 3);
    XIniFile ini(dir.WriteFile(L"nomark.ini", utf8).c_str());
    EXPECT_EQ(std::wstring(L"[s]k=") + ansi, Dump(ini));
}

TEST(XIniFile, LoadRefusesFilesOverThreeMillionBytes)
{
    ScratchFolder dir;
    std::string exact = "[s]\r\nk=v\r\n";
    // The spaces form one last line that trims to nothing, so they bring the size to the limit
    // without changing the content.
    exact.resize(3000000, ' ');
    std::wstring exactPath = dir.WriteFile(L"exact.ini", exact);
    std::wstring overPath = dir.WriteFile(L"over.ini", exact + " ");

    XIniFile ini;
    EXPECT_TRUE(ini.Load(exactPath.c_str()));
    EXPECT_EQ(L"[s]k=v", Dump(ini));
    // The object still holds k=v here; Load clears it before looking at the size.
    EXPECT_FALSE(ini.Load(overPath.c_str()));
    EXPECT_EQ(L"", Dump(ini)); // a failed load leaves the object empty
}

TEST(XIniFile, LoadReportsReadingAndShowsUndecodableText)
{
    ScratchFolder dir;
    XIniFile ini;
    // Content loaded beforehand makes it visible that the failed Load below removes it.
    std::string first = Utf16Bytes(L"[old]\nk=v");
    ASSERT_TRUE(ini.LoadFromMemory(first.data(), first.size()));

    EXPECT_FALSE(ini.Load((dir / L"missing.ini").c_str()));
    EXPECT_EQ(L"", Dump(ini));
    EXPECT_FALSE(ini.Load(nullptr));

    // A file of 0 bytes returns before decoding and is no parse error, unlike the 1-byte file
    // below.
    EXPECT_TRUE(ini.Load(dir.WriteFile(L"empty.ini", "").c_str()));
    EXPECT_EQ(0, ini.GetSectionCount());
    EXPECT_FALSE(ini.HasParseError());

    // one byte is read but holds no text: Load still reports the read, the
    // failure shows in HasParseError
    EXPECT_TRUE(ini.Load(dir.WriteFile(L"one.ini", "x").c_str()));
    EXPECT_EQ(0, ini.GetSectionCount());
    EXPECT_TRUE(ini.HasParseError());

    // A good load also takes back the error flag left by the one before.
    EXPECT_TRUE(ini.Load(dir.WriteFile(L"good.ini", "[a]\nb=c").c_str()));
    EXPECT_FALSE(ini.HasParseError());
}

TEST(XIniFile, LoadFromMemoryAddsAndReadsOnlyTheGivenBytes)
{
    XIniFile ini;
    const char first[] = "[s]\nk=v\nm=w";
    ASSERT_TRUE(ini.LoadFromMemory(first, 7)); // up to "k=v"
    EXPECT_EQ(L"[s]k=v", Dump(ini));
    // a second text extends what is there; its lines before a header are ignored
    const char second[] = "lost=1\n[t]\na=b\n[S]\nz=9";
    // The size leaves out the literal's terminating zero. "[S]" continues the first section, so
    // z=9 lands in front of [t] although it comes later in the text.
    ASSERT_TRUE(ini.LoadFromMemory(second, sizeof(second) - 1));
    EXPECT_EQ(L"[s]k=v;z=9|[t]a=b", Dump(ini));
    // UTF-16 text with no terminator after the given length
    std::string utf16 = Utf16Bytes(L"[u]\nx=1YYYY");
    // Cuts off the four Y units, 8 bytes, which still lie in memory behind the given length;
    // reading on would give "1YYYY".
    ASSERT_TRUE(ini.LoadFromMemory(utf16.data(), utf16.size() - 8));
    EXPECT_EQ(std::wstring(L"1"), ini.GetString(L"u", L"x").GetString());
    // 8-bit text ends at its first zero byte
    XIniFile zero;
    // The 16 bytes are 7 of text, the zero, 7 more of text and the literal's own terminating zero.
    ASSERT_TRUE(zero.LoadFromMemory("[s]\nk=v\0[t]\nx=y", 16));
    EXPECT_EQ(L"[s]k=v", Dump(zero));
    EXPECT_TRUE(zero.HasUnreadText()); // what the zero cut off was not read
    // The same object is used again, so this also shows that the flag is reset by a new load.
    ASSERT_TRUE(zero.LoadFromMemory("[s]\nk=v\0\0", 9));
    EXPECT_FALSE(zero.HasUnreadText()); // zeros at the end cut nothing
    // UTF-16BE with its byte-order mark
    XIniFile big;
    // The mark takes 2 bytes, six ASCII characters 12 and the last letter 2, which makes 16. Their
    // zero high bytes do not end the text, since the search for a zero looks at whole units.
    ASSERT_TRUE(big.LoadFromMemory("\xFE\xFF\0[\0s\0]\0\n\0k\0=\x01\x30", 16));
    // The two bytes of this letter differ and neither is zero; without the swap it would be
    // 0x3001.
    EXPECT_EQ(L"[s]k=\u0130", Dump(big));
    EXPECT_FALSE(big.HasUnreadText());

    XIniFile tiny;
    EXPECT_FALSE(tiny.LoadFromMemory("x", 1));
    EXPECT_TRUE(tiny.HasParseError());
    // A null pointer is refused whatever length comes with it.
    EXPECT_FALSE(tiny.LoadFromMemory(nullptr, 10));
}

TEST(XIniFile, SaveWritesUtf16WithTheQuotedForm)
{
    ScratchFolder dir;
    XIniFile ini;
    ini.SetString(L"A", L"plain", L"v");
    ini.SetString(L"A", L"semi", L"x;y");
    ini.SetString(L"A", L"empty", L"");
    ini.SetString(L"B", L"k", L"\u00E9");
    std::wstring path = dir / L"out.ini";
    ASSERT_TRUE(ini.Save(path.c_str()));
    std::string raw;
    std::wstring text = ReadFileWide(path, &raw);
    // Stops the test here if the file is too short for the two index reads that follow.
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ('\xFF', raw[0]);
    EXPECT_EQ('\xFE', raw[1]);
    // Only the value with ';' is quoted. The empty value keeps the space after its '=', and an
    // empty line closes each section, the last one too.
    EXPECT_EQ(L"[A]\r\nplain = v\r\nsemi = \"x;y\"\r\nempty = \r\n\r\n[B]\r\nk = \u00E9\r\n\r\n",
              text);

    XIniFile empty;
    // Saves over the longer file from above, so the size of 2 below shows that nothing of it
    // remains.
    ASSERT_TRUE(empty.Save(path.c_str()));
    EXPECT_EQ(L"", ReadFileWide(path, &raw));
    EXPECT_EQ(2u, raw.size());

    // The folder is missing, so the ".new" file cannot be created, and the error is not the one
    // that leads to writing in place.
    EXPECT_FALSE(ini.Save((dir / L"no\\such\\folder.ini").c_str()));
}

TEST(XIniFile, SaveThenLoadGivesTheSameContent)
{
    ScratchFolder dir;
    XIniFile ini;
    // The unquoted list is cut to "a" on this first load, so the comparison is with the loaded
    // content, not with this text. Duplicates, an empty section and a key with a space have to
    // survive the trip.
    std::string bytes = Utf16Bytes(L"[General]\nname = Pixel nest\nlist = a;b;c\nq = say \"hi\"\n"
                                   L"n = 12\ndup = 1\ndup = 2\n[Empty]\n[\u00DCml\u00E4ut]\n"
                                   L"\"spaced key\" = x\n");
    ASSERT_TRUE(ini.LoadFromMemory(bytes.data(), bytes.size()));
    std::wstring before = Dump(ini);
    std::wstring path = dir / L"round.ini";
    ASSERT_TRUE(ini.Save(path.c_str()));
    XIniFile again;
    ASSERT_TRUE(again.Load(path.c_str()));
    EXPECT_EQ(before, Dump(again));

    // the writer has no escapes: a value with ';' and a quote, or with outer
    // spaces, does not come back unchanged
    XIniFile lossy;
    // Saved as "a;"b"" with the outer quotes added, so on loading the value ends at the quote
    // before b, which leaves a; as the result.
    lossy.SetString(L"s", L"both", L"a;\"b\"");
    // Holds no ';', so it is written without quotes and its outer spaces are trimmed on loading.
    lossy.SetString(L"s", L"outer", L"  x  ");
    ASSERT_TRUE(lossy.Save(path.c_str()));
    ASSERT_TRUE(again.Load(path.c_str()));
    EXPECT_EQ(std::wstring(L"a;"), again.GetString(L"s", L"both").GetString());
    EXPECT_EQ(std::wstring(L"x"), again.GetString(L"s", L"outer").GetString());
}

} // namespace

// Save replaces the file only once the new one is whole: a reader (or a program killed while
// saving) never finds it empty or cut short.
TEST(XIniFile, SaveReplacesTheFileWhole)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"whole.ini";
    // Both objects have the same keys but different values, so a file mixing the two saves equals
    // neither expected content.
    XIniFile ini[2];
    std::string expected[2];
    for (int k = 0; k < 2; k++) {
        // 20000 entries make a file of several hundred thousand bytes, so that writing it takes
        // long enough for a reader to meet a half-written one.
        for (int i = 0; i < 20000; i++)
            ini[k].SetString(L"s", (L"key" + std::to_wstring(i)).c_str(), k ? L"second" : L"first");
        ASSERT_TRUE(ini[k].Save(path.c_str()));
        expected[k] = ReadFileBytes(path);
    }
    volatile LONG stop = 0;
    // The pointers lead to locals of the test, so the thread has to end before the test returns.
    // The thread alone changes the two counters, and they are read after it has ended, so they
    // need no lock.
    struct Reader
    {
        std::wstring path;
        const std::string* expected;
        volatile LONG* stop;
        int reads = 0;
        int torn = 0;
    } reader{path, expected, &stop};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Reader& r = *static_cast<Reader*>(p);
            while (!*r.stop) {
                // Sharing deletion as well keeps this handle from blocking a rename or removal of
                // the file by sharing rules.
                HANDLE h = CreateFileW(r.path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
                if (h == INVALID_HANDLE_VALUE)
                    continue; // between the removal of the old file and the rename
                // Room for both contents together, so a file longer than either would be read as
                // longer and counted as torn.
                std::string bytes(r.expected[0].size() + r.expected[1].size(), '\0');
                DWORD n = 0;
                ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &n, nullptr);
                CloseHandle(h);
                bytes.resize(n);
                r.reads++;
                if (bytes != r.expected[0] && bytes != r.expected[1])
                    r.torn++;
            }
            return 0;
        },
        &reader, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Alternates the contents, so successive saves try to replace the file with different bytes.
    for (int round = 0; round < 40; round++)
        ini[round % 2].Save(path.c_str());
    InterlockedExchange(&stop, 1);
    // The counters may be read only after this wait, when the thread has made its last change.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // Without at least one read, a torn count of 0 would prove nothing.
    EXPECT_GT(reader.reads, 0);
    EXPECT_EQ(reader.torn, 0) << "of " << reader.reads << " reads";
    // The reader has gone, so this save has to succeed, and the file must then hold the second
    // content.
    ASSERT_TRUE(ini[1].Save(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), expected[1]);
    // The ".new" file must be gone: a save that works moves it, and one whose move fails deletes
    // it.
    EXPECT_EQ(GetFileAttributesW((path + L".new").c_str()), INVALID_FILE_ATTRIBUTES);
}
