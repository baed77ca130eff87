#pragma once
// Reader and writer of ini texts: "config.ini", the portable "setting.ini", the
// language files, "VersionNo.ini", bookmark files and the downloaded version
// information. The whole content is held in memory as ordered sections of
// ordered key/value entries; Save writes it all back as UTF-16LE.
//
// Not thread-safe for writing: concurrent lookups are fine while nobody loads,
// clears or changes the object.
#include <stddef.h>
#include <windows.h>
#include "atl/XAtl.h"
#include "foundation/XStringPair.h"

// One section: its name as first spelled in the file and its entries in file
// order (XStringPair: sFirst the key, sSecond the value, nValue 0).
struct XIniSection
{
    CStringW sName;
    CAtlArray<XStringPair*> entries; // owned
};

class XIniFile
{
public:
    XIniFile();
    // Loads the file at once (see Load); the result is not kept.
    explicit XIniFile(const wchar_t* path);
    ~XIniFile();
    XIniFile(const XIniFile&) = delete;
    XIniFile& operator=(const XIniFile&) = delete;

    // Clears, then reads the whole file (at most 3000000 bytes) and parses it.
    // true once the bytes were read, also when their text could not be decoded
    // (HasParseError tells that case); false when the file cannot be opened or
    // read or is too large, the object then empty. An empty file loads as empty.
    bool Load(const wchar_t* path);
    // Adds the parsed content of the bytes to what the object holds (sections
    // already present are extended). FF FE: UTF-16LE; FE FF: UTF-16BE; EF BB BF:
    // UTF-8; otherwise 8-bit text in the object's code page up to its first zero
    // byte. Reads nothing past length. false for fewer than 2 bytes or a failed
    // conversion.
    bool LoadFromMemory(const void* data, size_t length);
    // true when the last Load or LoadFromMemory could not decode the text it read.
    bool HasParseError() const { return m_bParseError; }
    // true when the last Load or LoadFromMemory ended the text at a zero before
    // more text (a UTF-16 file without its byte-order mark, a stray zero byte):
    // part of the data was not read, and saving would lose it.
    bool HasUnreadText() const { return m_bUnreadText; }
    void Clear();

    // Lookups compare section names and keys case-insensitively and take the
    // first match in file order. A null default counts as empty.
    CStringW GetString(const wchar_t* section, const wchar_t* key,
                       const wchar_t* defaultValue = nullptr) const;
    bool QueryString(const wchar_t* section, const wchar_t* key, CStringW& value,
                     const wchar_t* defaultValue = nullptr) const;
    // The value read as decimal by wcstoul (white space, optional sign, digits up
    // to the first other character; a leading minus negates), as a 32-bit int.
    int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const;
    bool QueryInt(const wchar_t* section, const wchar_t* key, unsigned int& value,
                  unsigned int defaultValue) const;

    // Changes the first entry with the key (giving it this spelling of the key) or
    // appends a new one; a missing section is appended at the end. A null value
    // stores an empty value. Always true.
    bool SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value);
    bool SetInt(const wchar_t* section, const wchar_t* key, int value);

    // Writes the whole content as UTF-16LE with a byte-order mark: "[name]" lines,
    // "key = value" entries (the value in double quotes when it holds ';') and an
    // empty line after each section. The text goes to path + ".new", which then
    // replaces the file: an interrupted save leaves the old file whole (only where
    // no new file can be made beside it is the file written in place). false when
    // the file cannot be created or written completely.
    bool Save(const wchar_t* path) const;

    // Literal quotes: a double quote at the start of a value is an ordinary
    // character (language files); off by default.
    void SetLiteralQuotes(bool literal) { m_bLiteralQuotes = literal; }
    bool GetLiteralQuotes() const { return m_bLiteralQuotes; }
    UINT GetCodePage() const { return m_nCodePage; }

    // Read access for callers that walk the content.
    int GetSectionCount() const { return (int)m_sections.GetCount(); }
    const XIniSection* GetSection(int index) const { return m_sections[index]; }
    const XIniSection* FindSection(const wchar_t* name) const;

private:
    XIniSection* FindSectionInternal(const wchar_t* name) const;
    const XStringPair* FindEntry(const wchar_t* section, const wchar_t* key) const;
    void ParseText(const wchar_t* text, size_t length);
    void ParseLine(CStringW& line, XIniSection*& current);
    void ParseEntry(const CStringW& line, XIniSection& section);
    static bool WriteInPlace(const wchar_t* path, const wchar_t* text, DWORD bytes);

    CAtlArray<XIniSection*> m_sections; // owned, file order
    UINT m_nCodePage;
    bool m_bLiteralQuotes;
    bool m_bParseError;
    bool m_bUnreadText;
};
