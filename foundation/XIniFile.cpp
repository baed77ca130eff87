/*
 * Turns ini text into an ordered list of sections in memory, answers lookups from it and writes it
 * back. Load reads a file's bytes and hands them to LoadFromMemory, which decodes them to UTF-16;
 * ParseText cuts the result into lines, ParseLine sorts them by form and ParseEntry splits key
 * from value. The section list is the state shared by parser, lookups, setters and Save, and its
 * order decides which duplicate wins. The quote setting acts while text is parsed, so it has to be
 * set before loading.
 */
#include "foundation/XIniFile.h"
#include "foundation/XAutoHandle.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>
#include <memory>
#include <new>

namespace {

// The same limit, doubled, bounds 8-bit text in LoadFromMemory, which can also be called with
// bytes that never passed Load's size check.
const DWORD kMaxIniFileSize = 3000000;

// A null name equals an empty one, so a lookup with null finds a section or key that SetString
// stored under an empty name.
bool SameName(const wchar_t* a, const wchar_t* b)
{
    return _wcsicmp(a ? a : L"", b ? b : L"") == 0;
}

// Trims white space (the run-time library's wide test) at both ends.
CStringW TrimmedRange(const wchar_t* begin, const wchar_t* end)
{
    // Blank text moves begin up to end, the second loop then does nothing and the result is empty;
    // neither loop reads outside the range.
    while (begin < end && iswspace(*begin))
        begin++;
    while (end > begin && iswspace(end[-1]))
        end--;
    return CStringW(begin, (int)(end - begin));
}

// true when a zero unit ends the text before a non-zero unit of the data.
template <typename T> bool HasTextAfterZero(const T* units, size_t count)
{
    // Stops at the first zero, then skips the run of zeros. For "ab", zero, zero, i reaches count
    // 4 and the answer is false; for "ab", zero, "c", it stops at 3 and the answer is true.
    size_t i = 0;
    while (i < count && units[i] != 0)
        i++;
    while (i < count && units[i] == 0)
        i++;
    return i < count;
}

} // namespace

XIniFile::XIniFile()
    : m_nCodePage(CP_ACP), m_bLiteralQuotes(false), m_bParseError(false), m_bUnreadText(false)
{
}

XIniFile::XIniFile(const wchar_t* path) : XIniFile()
{
    Load(path);
}

XIniFile::~XIniFile()
{
    Clear();
}

void XIniFile::Clear()
{
    // The arrays hold plain pointers, so each entry and section is deleted by hand. Pointers
    // handed out earlier by FindSection or GetSection dangle after this.
    for (size_t i = 0; i < m_sections.GetCount(); i++) {
        XIniSection* section = m_sections[i];
        for (size_t j = 0; j < section->entries.GetCount(); j++) {
            DestroyStringPair(*section->entries[j]);
            delete section->entries[j];
        }
        delete section;
    }
    m_sections.RemoveAll();
}

bool XIniFile::Load(const wchar_t* path)
{
    // Clearing and resetting the flags comes before the first failure return, so a failed Load
    // leaves neither old content nor old flags.
    Clear();
    m_bParseError = false;
    m_bUnreadText = false;
    if (!path || !*path)
        return false;
    // Only reading is shared, so the open fails while another handle has the file open for
    // writing.
    XAutoFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsValid())
        return false;
    LARGE_INTEGER size;
    // The 64-bit size is compared before it is narrowed to DWORD below; exactly 3000000 bytes
    // pass, one more is refused.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxIniFileSize)
        return false;
    // Returning here keeps an empty file from LoadFromMemory, which treats fewer than 2 bytes as a
    // parse error.
    if (size.QuadPart == 0)
        return true;
    DWORD length = (DWORD)size.QuadPart;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[length + 2]);
    if (!buffer)
        return false;
    memset(buffer.get(), 0, length + 2);
    DWORD read = 0;
    // A short read counts as a failure, so a partial text is never parsed.
    if (!ReadFile(file.Get(), buffer.get(), length, &read, nullptr) || read != length)
        return false;
    // The bytes were read: that is what Load reports. A text that cannot be
    // decoded shows in HasParseError.
    LoadFromMemory(buffer.get(), length);
    return true;
}

bool XIniFile::LoadFromMemory(const void* data, size_t length)
{
    // Set up front so that every early return leaves the error standing; it is cleared only after
    // ParseText has run. Existing sections stay, since this method adds to them.
    m_bParseError = true;
    m_bUnreadText = false;
    if (!data || length < 2)
        return false;
    const unsigned char* bytes = (const unsigned char*)data;

    const bool littleEndian = bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (littleEndian || (bytes[0] == 0xFE && bytes[1] == 0xFF)) {
        // Copied so that the text is aligned and ends in a zero character.
        size_t chars = (length - 2) / 2;
        std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[chars + 1]);
        if (!text)
            return false;
        // An odd last byte is dropped: with length 7, chars is 2 and 4 bytes are copied.
        memcpy(text.get(), bytes + 2, chars * sizeof(wchar_t));
        if (!littleEndian) {
            // Swaps the two bytes of each unit: the bytes 01 30 are loaded as 0x3001 and become
            // 0x0130.
            for (size_t i = 0; i < chars; i++)
                text[i] = (wchar_t)(((text[i] & 0xFF) << 8) | ((text[i] >> 8) & 0xFF));
        }
        text[chars] = 0;
        // ParseText stops at the first zero unit, so text behind it has to be noticed here.
        m_bUnreadText = HasTextAfterZero(text.get(), chars);
        ParseText(text.get(), chars);
        m_bParseError = false;
        return true;
    }

    UINT codePage = m_nCodePage;
    // The mark overrides the object's code page for this text alone. A file with nothing but the
    // mark leaves length 0 and parses as empty text.
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        codePage = CP_UTF8;
        bytes += 3;
        length -= 3;
    }
    // 8-bit text ends at its first zero byte.
    size_t count = 0;
    while (count < length && bytes[count] != 0)
        count++;
    // Takes the full length, not count, because the text behind the first zero is what it looks
    // for.
    m_bUnreadText = HasTextAfterZero(bytes, length);
    // Keeps count at 6000000 or less, so the casts to int below cannot overflow.
    if (count > kMaxIniFileSize * 2)
        return false;
    // One unit per byte is room enough: in UTF-8, for example, a 4-byte sequence gives 2 units and
    // shorter ones give 1.
    std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[count + 1]);
    if (!text)
        return false;
    int chars = 0;
    // MultiByteToWideChar fails for a length of 0, which would turn an empty text into an error,
    // so the call is skipped.
    if (count) {
        chars = MultiByteToWideChar(codePage, 0, (const char*)bytes, (int)count, text.get(),
                                    (int)count);
        if (chars <= 0)
            return false;
    }
    text[chars] = 0;
    ParseText(text.get(), (size_t)chars);
    m_bParseError = false;
    return true;
}

// Splits the text into lines (LF ends a line, every CR is dropped) and parses
// each, up to the terminating zero or the length.
void XIniFile::ParseText(const wchar_t* text, size_t length)
{
    // Starts at null on each call: lines before the first header of a second text are ignored, not
    // added to the last section of the first.
    XIniSection* current = nullptr;
    CStringW line;
    size_t i = 0;
    for (; i < length && text[i]; i++) {
        wchar_t c = text[i];
        if (c == L'\r')
            continue;
        if (c == L'\n') {
            ParseLine(line, current);
            line.Empty();
            continue;
        }
        line.AppendChar(c);
    }
    // Parses a last line that has no LF. If the text ended in LF, the line is empty and ParseLine
    // ignores it.
    ParseLine(line, current);
}

// The current section is passed by reference because a header line changes it for the lines that
// follow.
void XIniFile::ParseLine(CStringW& rawLine, XIniSection*& current)
{
    const wchar_t* begin = rawLine.GetString();
    CStringW line = TrimmedRange(begin, begin + rawLine.GetLength());
    int n = line.GetLength();
    if (n == 0)
        return;
    // The line must also end in ']', so "[t] = x" is an entry with the key "[t]". A lone "[" fails
    // the second test, so n is at least 2 inside and the range below is valid.
    if (line[0] == L'[' && line[n - 1] == L']') {
        CStringW name = TrimmedRange(line.GetString() + 1, line.GetString() + n - 1);
        if (name.IsEmpty()) {
            current = nullptr; // "[]": lines are ignored until the next valid header
            return;
        }
        // A repeated header, in any case, continues the first section of that name and keeps its
        // spelling.
        current = FindSectionInternal(name);
        if (!current) {
            current = new XIniSection;
            current->sName = name;
            m_sections.Add(current);
        }
        return;
    }
    // Tested before the search for '=', or "; k=v" would become an entry with the key "; k".
    if (line[0] == L';')
        return;
    if (!current)
        return;
    // An '=' anywhere in the line counts, so "[s", "=" and a name in front make an entry even when
    // the line opens with a bracket. ParseEntry relies on this test.
    if (line.Find(L'=') >= 0) {
        ParseEntry(line, *current);
        return;
    }
    // A bare line is a key with an empty value; a ';' ends it.
    int semicolon = line.Find(L';');
    // The line is trimmed and does not start with ';', so the key cut out here is never empty.
    const wchar_t* p = line.GetString();
    XStringPair* entry = new XStringPair;
    entry->sFirst = TrimmedRange(p, p + (semicolon >= 0 ? semicolon : n));
    current->entries.Add(entry);
}

// The line must contain an '=' and be trimmed already: the unquoted branch uses the result of its
// search for '=' without a null test.
void XIniFile::ParseEntry(const CStringW& line, XIniSection& section)
{
    const wchar_t* p = line.GetString();
    const wchar_t* end = p + line.GetLength();
    CStringW key;
    const wchar_t* pos;
    if (*p == L'"') {
        // A quoted key runs to the next quote, untrimmed; something must follow.
        const wchar_t* close = wcschr(p + 1, L'"');
        // Drops the line if the quote is never closed or is its last character, as in "k=" written
        // wholly inside quotes.
        if (!close || close + 1 >= end)
            return;
        key = CStringW(p + 1, (int)(close - p - 1));
        pos = close + 1;
    } else {
        const wchar_t* equal = wcschr(p, L'=');
        key = TrimmedRange(p, equal);
        pos = equal;
    }
    if (key.IsEmpty())
        return;
    // Matters after a quoted key; after an unquoted one pos already stands on the '='.
    while (*pos == L' ' || *pos == L'\t')
        pos++;
    // Text between a quoted key and the '=' drops the whole line.
    if (*pos != L'=')
        return;
    pos++;
    while (*pos == L' ' || *pos == L'\t')
        pos++;

    CStringW value;
    if (!m_bLiteralQuotes && *pos == L'"') {
        // Quoted value: kept exactly up to the next quote (or the line's end).
        const wchar_t* close = wcschr(pos + 1, L'"');
        const wchar_t* stop = close ? close : end;
        value = CStringW(pos + 1, (int)(stop - pos - 1));
    } else {
        // Without quotes the value ends at the first ';': "v ; comment" gives "v". With literal
        // quotes a leading quote stays and protects nothing.
        const wchar_t* semicolon = wcschr(pos, L';');
        value = TrimmedRange(pos, semicolon ? semicolon : end);
    }
    // Duplicates are appended, not merged. Lookups see the first, while Save writes them all.
    XStringPair* entry = new XStringPair;
    entry->sFirst = key;
    entry->sSecond = value;
    section.entries.Add(entry);
}

XIniSection* XIniFile::FindSectionInternal(const wchar_t* name) const
{
    for (size_t i = 0; i < m_sections.GetCount(); i++) {
        if (SameName(m_sections[i]->sName, name))
            return m_sections[i];
    }
    return nullptr;
}

const XIniSection* XIniFile::FindSection(const wchar_t* name) const
{
    return FindSectionInternal(name);
}

const XStringPair* XIniFile::FindEntry(const wchar_t* sectionName, const wchar_t* key) const
{
    const XIniSection* section = FindSectionInternal(sectionName);
    if (!section)
        return nullptr;
    for (size_t i = 0; i < section->entries.GetCount(); i++) {
        if (SameName(section->entries[i]->sFirst, key))
            return section->entries[i];
    }
    return nullptr;
}

CStringW XIniFile::GetString(const wchar_t* section, const wchar_t* key,
                             const wchar_t* defaultValue) const
{
    const XStringPair* entry = FindEntry(section, key);
    // An entry with an empty value returns that empty value; the default is for a missing entry.
    if (entry)
        return entry->sSecond;
    return CStringW(defaultValue ? defaultValue : L"");
}

bool XIniFile::QueryString(const wchar_t* section, const wchar_t* key, CStringW& value,
                           const wchar_t* defaultValue) const
{
    const XStringPair* entry = FindEntry(section, key);
    if (entry) {
        value = entry->sSecond;
        return true;
    }
    value = defaultValue ? defaultValue : L"";
    return false;
}

int XIniFile::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const
{
    const XStringPair* entry = FindEntry(section, key);
    if (!entry)
        return defaultValue;
    // wcstoul wraps a leading minus, so "-7" gives 4294967289, which the cast turns back into -7.
    // Text without digits gives 0, not the default.
    return (int)wcstoul(entry->sSecond, nullptr, 10);
}

bool XIniFile::QueryInt(const wchar_t* section, const wchar_t* key, unsigned int& value,
                        unsigned int defaultValue) const
{
    // Assigned before the lookup, so the caller's variable is set on both paths.
    value = defaultValue;
    const XStringPair* entry = FindEntry(section, key);
    if (!entry)
        return false;
    value = (unsigned int)wcstoul(entry->sSecond, nullptr, 10);
    return true;
}

bool XIniFile::SetString(const wchar_t* sectionName, const wchar_t* key, const wchar_t* value)
{
    XIniSection* section = FindSectionInternal(sectionName);
    if (!section) {
        section = new XIniSection;
        section->sName = sectionName ? sectionName : L"";
        m_sections.Add(section);
    }
    // Only the first match changes; later duplicates keep their values. For a section just created
    // the loop has nothing to visit and the entry is appended below.
    for (size_t i = 0; i < section->entries.GetCount(); i++) {
        XStringPair* entry = section->entries[i];
        if (SameName(entry->sFirst, key)) {
            entry->sFirst = key ? key : L"";
            entry->sSecond = value ? value : L"";
            return true;
        }
    }
    XStringPair* entry = new XStringPair;
    entry->sFirst = key ? key : L"";
    entry->sSecond = value ? value : L"";
    section->entries.Add(entry);
    return true;
}

bool XIniFile::SetInt(const wchar_t* section, const wchar_t* key, int value)
{
    CStringW text;
    text.Format(L"%d", value);
    return SetString(section, key, text);
}

bool XIniFile::Save(const wchar_t* path) const
{
    CStringW text;
    // This unit is stored in memory as FF FE, so the mark goes out with the text in a single
    // write.
    text.AppendChar(0xFEFF);
    for (size_t i = 0; i < m_sections.GetCount(); i++) {
        const XIniSection* section = m_sections[i];
        text += L"[";
        text += section->sName;
        text += L"]\r\n";
        for (size_t j = 0; j < section->entries.GetCount(); j++) {
            const XStringPair* entry = section->entries[j];
            // Without quotes, "x;y" would load again as "x". Nothing is escaped, so a quote inside
            // such a value ends it on loading.
            bool quote = !entry->sSecond.IsEmpty() && entry->sSecond.Find(L';') >= 0;
            text += entry->sFirst;
            text += quote ? L" = \"" : L" = ";
            text += entry->sSecond;
            text += quote ? L"\"\r\n" : L"\r\n";
        }
        text += L"\r\n";
    }

    if (!path || !*path)
        return false;
    // The new content goes to a file beside the old one, which it replaces only once it is
    // written whole: a program killed or a disk full half-way leaves the old file as it was.
    const CStringW temporary = CStringW(path) + L".new";
    const DWORD bytes = (DWORD)text.GetLength() * sizeof(wchar_t);
    {
        // With no sharing, a second saver gets a sharing violation, not ERROR_ACCESS_DENIED, and
        // so does not write in place. The block ends the handle's life before the file is moved.
        XAutoFileHandle file(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) {
            // Another instance saving at this moment holds the file: this save fails.
            return GetLastError() == ERROR_ACCESS_DENIED &&
                   WriteInPlace(path, text.GetString(), bytes);
        }
        DWORD written = 0;
        // The flush comes before the move, so the old file is not replaced by data still waiting
        // in the cache.
        const bool whole = WriteFile(file.Get(), text.GetString(), bytes, &written, nullptr) &&
                           written == bytes && FlushFileBuffers(file.Get());
        if (!whole) {
            // The handle shares nothing, so DeleteFileW would fail while it is open.
            file.Close();
            DeleteFileW(temporary);
            return false;
        }
    }
    if (MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary);
    return false;
}

// A folder where no new file can be made (the file alone writable) is written in place.
bool XIniFile::WriteInPlace(const wchar_t* path, const wchar_t* text, DWORD bytes)
{
    // CREATE_ALWAYS empties the old file at once, which is why Save turns to this only when the
    // file beside it is denied.
    XAutoFileHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD written = 0;
    return WriteFile(file.Get(), text, bytes, &written, nullptr) && written == bytes;
}
