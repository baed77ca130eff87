// Checks of the two data files every part of the program shares: the language
// file langs/English.ini and the control-id header data/resource.h. They catch
// keys the sources look up that English.ini lacks, names defined twice, and
// entries the run-time readers would misread.
#include "foundation/XIniFile.h"
#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring SourcePath(const std::wstring& relative)
{
    return WinePath(PN_SOURCE_DIR) + L"\\" + relative;
}

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? (char)c : '?';
    return s;
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return (char)toupper((unsigned char)c); });
    return s;
}

bool EndsWith(const std::wstring& s, const std::wstring& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Files below folder whose names end with one of the endings, recursively.
void ListFiles(const std::wstring& folder, const std::vector<std::wstring>& endings,
               std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                ListFiles(path, endings, out);
            continue;
        }
        for (const std::wstring& e : endings) {
            if (EndsWith(name, e)) {
                out.push_back(path);
                break;
            }
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// English.ini as text lines, and as the program reads it.
struct EnglishIni
{
    std::string raw;
    std::vector<std::wstring> lines;
    XIniFile ini;

    EnglishIni()
    {
        std::wstring path = SourcePath(L"langs\\English.ini");
        raw = ReadFileBytes(path);
        if (raw.size() >= 2) {
            std::wstring text(reinterpret_cast<const wchar_t*>(raw.data() + 2),
                              (raw.size() - 2) / 2);
            size_t start = 0;
            while (start <= text.size()) {
                size_t end = text.find(L'\n', start);
                if (end == std::wstring::npos)
                    end = text.size();
                std::wstring line = text.substr(start, end - start);
                if (!line.empty() && line.back() == L'\r')
                    line.pop_back();
                lines.push_back(line);
                start = end + 1;
            }
        }
        ini.SetLiteralQuotes(true);
        ini.Load(path.c_str());
    }

    bool Has(const std::string& section, const std::string& key) const
    {
        std::wstring s(section.begin(), section.end()), k(key.begin(), key.end());
        return !ini.GetString(s.c_str(), k.c_str()).IsEmpty();
    }
};

std::wstring Trim(const std::wstring& s)
{
    size_t b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos)
        return L"";
    size_t e = s.find_last_not_of(L" \t");
    return s.substr(b, e - b + 1);
}

TEST(LanguageFiles, EnglishIniIsWellFormed)
{
    EnglishIni english;
    ASSERT_GE(english.raw.size(), 2u) << "langs\\English.ini missing";
    EXPECT_EQ('\xFF', english.raw[0]);
    EXPECT_EQ('\xFE', english.raw[1]);
    EXPECT_EQ(0u, english.raw.size() % 2) << "UTF-16LE text has an even size";
    EXPECT_FALSE(english.ini.HasParseError());

    for (const wchar_t* section : {L"GENERAL", L"TEXT", L"MENU", L"SKIN", L"DIALOG"})
        EXPECT_NE(nullptr, english.ini.FindSection(section)) << Narrow(section);
    EXPECT_FALSE(english.ini.GetString(L"GENERAL", L"DLG_FONT_NAME").IsEmpty());
    EXPECT_GT(english.ini.GetInt(L"GENERAL", L"DLG_FONT_SIZE", 0), 0);
    EXPECT_EQ(0, english.ini.GetInt(L"GENERAL", L"IS_RIGHT_TO_LEFT_TEXT", -1));

    // Every line a header, a comment or "KEY = value"; each section once, each key
    // once in its section, and no value the language reader would cut or drop.
    std::set<std::string> sections;
    std::set<std::string> keys;
    std::string current;
    for (size_t i = 0; i < english.lines.size(); i++) {
        std::wstring line = Trim(english.lines[i]);
        std::string where = "line " + std::to_string(i + 1) + ": " + Narrow(line);
        if (line.empty() || line[0] == L';')
            continue;
        if (line.front() == L'[' && line.back() == L']') {
            current = Upper(Narrow(Trim(line.substr(1, line.size() - 2))));
            EXPECT_TRUE(sections.insert(current).second) << "section twice, " << where;
            keys.clear();
            continue;
        }
        EXPECT_FALSE(current.empty()) << "entry before any section, " << where;
        size_t equal = line.find(L'=');
        ASSERT_NE(std::wstring::npos, equal) << "no '=', " << where;
        std::wstring key = Trim(line.substr(0, equal));
        std::wstring value = Trim(line.substr(equal + 1));
        EXPECT_FALSE(key.empty()) << where;
        EXPECT_TRUE(keys.insert(Upper(Narrow(key))).second) << "key twice, " << where;
        EXPECT_FALSE(value.empty()) << "empty value, " << where;
        EXPECT_EQ(std::wstring::npos, value.find(L';')) << "';' ends a language value, " << where;
    }
}

// "#define NAME value" lines of data/resource.h.
struct ResourceHeader
{
    std::vector<std::pair<std::string, std::string>> defines;
    std::vector<std::string> malformed;

    ResourceHeader()
    {
        std::string text = ReadFileBytes(SourcePath(L"data\\resource.h"));
        size_t start = 0;
        int number = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            number++;
            size_t comment = line.find("//");
            if (comment != std::string::npos)
                line.erase(comment);
            std::vector<std::string> words;
            size_t p = 0;
            while (p < line.size()) {
                while (p < line.size() && isspace((unsigned char)line[p]))
                    p++;
                size_t q = p;
                while (q < line.size() && !isspace((unsigned char)line[q]))
                    q++;
                if (q > p)
                    words.push_back(line.substr(p, q - p));
                p = q;
            }
            if (words.empty() || words[0].compare(0, 7, "#define") != 0)
                continue;
            bool decimal = words.size() == 3 && words[0] == "#define" && !words[2].empty();
            for (size_t i = 0; decimal && i < words[2].size(); i++)
                decimal = isdigit((unsigned char)words[2][i]) || (i == 0 && words[2][i] == '-');
            if (!decimal || words[2] == "-")
                malformed.push_back("line " + std::to_string(number) + ": " + line);
            else
                defines.emplace_back(words[1], words[2]);
        }
    }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& d : defines)
            names.insert(d.first);
        return names;
    }
};

TEST(LanguageFiles, ResourceHeaderDefinesEachNameOnceInDecimal)
{
    ResourceHeader header;
    for (const std::string& line : header.malformed)
        ADD_FAILURE() << "not \"#define NAME decimal\": " << line;
    std::map<std::string, int> seen;
    for (const auto& d : header.defines) {
        if (++seen[d.first] == 2)
            ADD_FAILURE() << d.first << " defined more than once";
    }
}

struct Lookup
{
    std::string section;
    std::string key;
    std::string file;
};

// The text of the string literal L"..." starting at pos (at the L), or "".
std::string LiteralAt(const std::string& text, size_t pos, size_t* after = nullptr)
{
    if (text.compare(pos, 2, "L\"") != 0)
        return "";
    size_t end = text.find('"', pos + 2);
    if (end == std::string::npos)
        return "";
    if (after)
        *after = end + 1;
    return text.substr(pos + 2, end - pos - 2);
}

size_t SkipSpace(const std::string& text, size_t pos)
{
    while (pos < text.size() && isspace((unsigned char)text[pos]))
        pos++;
    return pos;
}

// A whole key of the form PREFIX followed by capitals, digits and '_' that does
// not end in '_' (a prefix that code completes at run time is no key).
bool IsKey(const std::string& s, const std::string& prefix)
{
    if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0 || s.back() == '_')
        return false;
    for (char c : s) {
        if (!(isupper((unsigned char)c) || isdigit((unsigned char)c) || c == '_'))
            return false;
    }
    return true;
}

// What the program's sources, resource scripts and skin files look up: calls of
// GetText(L"KEY", L"SECTION") and GetTextWithParam(L"KEY", ...), every literal
// L"TEXT_..." (section TEXT) and L"MENUSTR_..." (MENU), menu item texts
// "MENUSTR_..." of the resource scripts, and skin values "$KEY" (SKIN).
std::vector<Lookup> CollectLookups()
{
    std::vector<Lookup> lookups;
    std::vector<std::wstring> sources;
    for (const wchar_t* folder :
         {L"atl", L"ipp", L"foundation", L"image", L"engine", L"skin", L"app", L"dialogs", L"dlls"})
        ListFiles(SourcePath(folder), {L".cpp", L".h", L".c"}, sources);
    for (const std::wstring& path : sources) {
        if (EndsWith(path, L"_test.cpp"))
            continue;
        std::string text = ReadFileBytes(path);
        std::string file = Narrow(path);
        for (size_t pos = text.find("L\""); pos != std::string::npos;
             pos = text.find("L\"", pos + 2)) {
            std::string literal = LiteralAt(text, pos);
            if (IsKey(literal, "TEXT_"))
                lookups.push_back({"TEXT", literal, file});
            else if (IsKey(literal, "MENUSTR_"))
                lookups.push_back({"MENU", literal, file});
        }
        for (const char* call : {"GetText(", "GetTextWithParam("}) {
            for (size_t pos = text.find(call); pos != std::string::npos;
                 pos = text.find(call, pos + 1)) {
                if (pos > 0 && (isalnum((unsigned char)text[pos - 1]) || text[pos - 1] == '_'))
                    continue;
                size_t after = 0;
                std::string key = LiteralAt(text, SkipSpace(text, pos + strlen(call)), &after);
                if (key.empty())
                    continue;
                if (strcmp(call, "GetTextWithParam(") == 0) {
                    lookups.push_back({"TEXT", key, file});
                    continue;
                }
                size_t comma = SkipSpace(text, after);
                if (comma >= text.size() || text[comma] != ',')
                    continue;
                std::string section = LiteralAt(text, SkipSpace(text, comma + 1));
                if (!section.empty())
                    lookups.push_back({section, key, file});
            }
        }
    }

    std::vector<std::wstring> scripts;
    ListFiles(SourcePath(L"resources"), {L".rc"}, scripts);
    for (const std::wstring& path : scripts) {
        std::string text = ReadFileBytes(path);
        for (size_t pos = text.find('"'); pos != std::string::npos;) {
            size_t end = text.find('"', pos + 1);
            if (end == std::string::npos)
                break;
            std::string literal = text.substr(pos + 1, end - pos - 1);
            if (IsKey(literal, "MENUSTR_"))
                lookups.push_back({"MENU", literal, Narrow(path)});
            pos = text.find('"', end + 1);
        }
    }

    std::vector<std::wstring> skins;
    ListFiles(SourcePath(L"data"), {L".xml"}, skins);
    for (const std::wstring& path : skins) {
        std::string text = ReadFileBytes(path);
        for (const char* quote : {"\"$", "'$"}) {
            for (size_t pos = text.find(quote); pos != std::string::npos;
                 pos = text.find(quote, pos + 2)) {
                size_t end = text.find(quote[0], pos + 2);
                if (end != std::string::npos && end > pos + 2)
                    lookups.push_back({"SKIN", text.substr(pos + 1, end - pos - 1), Narrow(path)});
            }
        }
    }
    return lookups;
}

TEST(LanguageFiles, EveryKeyTheProgramLooksUpIsInEnglishIni)
{
    EnglishIni english;
    ASSERT_FALSE(english.raw.empty());
    for (const Lookup& l : CollectLookups()) {
        EXPECT_TRUE(english.Has(l.section, l.key)) << l.section << "/" << l.key << " (used in "
                                                   << l.file << "): add it with tools/lang-add.py";
    }
}

TEST(LanguageFiles, DialogEntriesNameIdsOfTheHeader)
{
    // A dialog's section is its resource name and each key a control's resource
    // name, both looked up through data/resource.h; "DIALOG" holds controls of
    // any dialog. A name the header lacks can never be found.
    EnglishIni english;
    std::set<std::string> names = ResourceHeader().Names();
    names.insert("IDOK");
    names.insert("IDCANCEL");
    const std::set<std::string> fixed = {"GENERAL", "TEXT", "MENU", "SKIN"};
    for (int i = 0; i < english.ini.GetSectionCount(); i++) {
        const XIniSection* section = english.ini.GetSection(i);
        std::string name = Narrow(section->sName.GetString());
        if (fixed.count(Upper(name)))
            continue;
        if (name != "DIALOG") {
            EXPECT_TRUE(names.count(name))
                << "section [" << name << "] names no id of data\\resource.h";
        }
        for (size_t j = 0; j < section->entries.GetCount(); j++) {
            std::string key = Narrow(section->entries[j]->sFirst.GetString());
            EXPECT_TRUE(names.count(key))
                << "[" << name << "] " << key << " names no id of data\\resource.h";
        }
    }
}

} // namespace
