// An in-process stand-in for the archive library's object, for the archive manager's tests:
// archives are described in a MockVorWorld (entries with their bytes, solid, password,
// damage), opened by path, and every call the manager makes is counted there. A file whose
// bytes are "MOCK:" and a name is the archive of that name, so that an archive extracted
// from another one opens as the test described it. CArchiveManager takes
// MockVorFactory as its factory; the world is set with MockVorWorld::Use.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dlls/vor/IVor.h"
#include "tests/foundation/ScratchFolder.h"

// Creates the folder with every missing level (a path with a drive letter).
inline void CreateDirectoryTree(const std::wstring& folder)
{
    for (size_t i = 3; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == L'\\')
            CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
}

// Writes the bytes as the whole file at the path, with the folders it needs.
inline void WriteWholeFile(const std::wstring& path, const std::string& bytes)
{
    CreateDirectoryTree(path.substr(0, path.rfind(L'\\')));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

struct MockVorEntry
{
    std::wstring name;
    std::string data;
    bool damaged = false; // extraction writes half of data, then fails with VOR_ERR_DAMAGED
};

struct MockVorArchive
{
    std::vector<MockVorEntry> entries;
    bool solid = false;
    std::wstring password; // empty: not encrypted
    bool extractAllFails = false;
    DWORD openError = 0; // not 0: Open fails with this code (a library error)
};

struct MockVorWorld
{
    std::map<std::wstring, MockVorArchive> archives; // by name: a path or a "MOCK:" name
    std::map<std::wstring, int> opens;               // successful opens, by path
    int extractAll = 0;
    int extractToStream = 0;
    int extractToFolder = 0;
    int objects = 0;          // objects alive
    std::vector<int> options; // the last block given to SetOptions

    static MockVorWorld*& Current()
    {
        static MockVorWorld* world = nullptr;
        return world;
    }
    // Makes this world the one new mock objects serve, for the lifetime of the scope.
    struct Use
    {
        explicit Use(MockVorWorld& world) { Current() = &world; }
        ~Use() { Current() = nullptr; }
    };
};

class MockVor final : public IVor
{
public:
    explicit MockVor(MockVorWorld* world) : m_world(world) { ++m_world->objects; }
    ~MockVor() { --m_world->objects; }

    void Release() override { delete this; }
    int Open(const wchar_t* path, const wchar_t* password) override
    {
        Close();
        m_error = 0;
        std::wstring key = path;
        if (!m_world->archives.count(key)) {
            std::string bytes = ReadFileBytes(path);
            if (bytes.compare(0, 5, "MOCK:") != 0)
                return Fail(VOR_ERR_OPEN_FILE);
            key = std::wstring(bytes.begin() + 5, bytes.end());
            if (!m_world->archives.count(key))
                return Fail(VOR_ERR_UNKNOWN_FORMAT);
        }
        const MockVorArchive& archive = m_world->archives[key];
        if (archive.openError)
            return Fail(archive.openError);
        std::wstring given = password ? password : L"";
        if (!archive.password.empty()) {
            if (given.empty()) {
                XReceiver receiver;
                int cancel = 1;
                if (m_sink)
                    m_sink->OnPasswordRequest(0, 0, &cancel, &receiver);
                if (cancel)
                    return Fail(VOR_ERR_NEED_PASSWORD);
                given = receiver.text;
            }
            if (given != archive.password)
                return Fail(VOR_ERR_WRONG_PASSWORD);
        }
        m_archive = &archive;
        m_path = path;
        m_size = GetFileSizeOf(path);
        m_items.clear();
        for (const MockVorEntry& entry : archive.entries) {
            m_names8.push_back(std::string(entry.name.begin(), entry.name.end()));
            CVorFileItem item = {};
            item.size = static_cast<INT64>(entry.data.size());
            m_items.push_back(item);
        }
        for (size_t i = 0; i < m_items.size(); ++i) {
            m_items[i].name = archive.entries[i].name.c_str();
            m_items[i].name8 = m_names8[i].c_str();
        }
        ++m_world->opens[path];
        return 1;
    }
    void Close() override
    {
        m_archive = nullptr;
        m_logical.clear();
        m_items.clear();
        m_names8.clear();
    }
    void SetPassword(const wchar_t*) override {}
    int GetFileItemCount() override { return m_archive ? static_cast<int>(m_items.size()) : 0; }
    CVorFileItem* GetFileItem(int index) override
    {
        return m_archive && index >= 0 && index < GetFileItemCount() ? &m_items[index] : nullptr;
    }
    int GetArchiveFormat() override { return m_archive ? VOR_FORMAT_ZIP : VOR_FORMAT_NONE; }
    int IsBroken() override { return 0; }
    int IsEncrypted() override { return m_archive && !m_archive->password.empty(); }
    int IsSolid() override { return m_archive && m_archive->solid; }
    int ExtractAll(const wchar_t* folder) override
    {
        ++m_world->extractAll;
        if (!m_archive)
            return Fail(VOR_ERR_NOT_OPEN);
        if (m_archive->extractAllFails)
            return Fail(VOR_ERR_DAMAGED);
        CreateDirectoryTree(folder);
        for (const MockVorEntry& entry : m_archive->entries)
            WriteWholeFile(std::wstring(folder) + L"\\" + entry.name, entry.data);
        return 1;
    }
    int ExtractToBuffer(int, void*, UINT) override { return Fail(VOR_ERR_NOT_SUPPORTED); }
    int ExtractToStream(int index, IVorSimpleOutStream* stream) override
    {
        ++m_world->extractToStream;
        if (!GetFileItem(index))
            return Fail(VOR_ERR_BAD_INDEX);
        const MockVorEntry& entry = m_archive->entries[index];
        stream->Open(entry.name.c_str());
        if (!stream->SetSize(static_cast<INT64>(entry.data.size())))
            return Fail(VOR_ERR_NO_MEMORY);
        size_t length = entry.damaged ? entry.data.size() / 2 : entry.data.size();
        stream->Write(entry.data.data(), static_cast<UINT>(length));
        stream->Close(!entry.damaged);
        return entry.damaged ? Fail(VOR_ERR_DAMAGED) : 1;
    }
    int ExtractToFolder(int index, const wchar_t* folder) override
    {
        ++m_world->extractToFolder;
        if (!GetFileItem(index))
            return Fail(VOR_ERR_BAD_INDEX);
        CreateDirectoryTree(folder);
        const MockVorEntry& entry = m_archive->entries[index];
        WriteWholeFile(std::wstring(folder) + L"\\" + entry.name, entry.data);
        return 1;
    }
    void SetEventSink(IVorEvent* sink) override { m_sink = sink; }
    DWORD GetLastErrorCode() override { return m_error; }
    void SetOptions(const int* options) override
    {
        m_world->options.assign(options, options + VOR_OPTION_COUNT);
    }
    INT64 GetArchiveFileSize() override { return m_archive ? m_size : 0; }
    const wchar_t* GetArchiveFilePath() override { return m_archive ? m_path.c_str() : nullptr; }
    int FindFileIndex(const wchar_t* name, const char* name8, int) override
    {
        for (int i = 0; i < GetFileItemCount(); ++i) {
            if ((name8 && m_names8[i] == name8) || (name && m_archive->entries[i].name == name))
                return i;
        }
        m_error = VOR_ERR_BAD_INDEX;
        return -1;
    }
    int GetVolumeCount() override { return m_archive ? 1 : 0; }
    const wchar_t* GetVolumePath(int index) override
    {
        return m_archive && index == 0 ? m_path.c_str() : nullptr;
    }
    const CVorArchiveDetails* GetArchiveDetails() override { return nullptr; }
    const wchar_t* GetLogicalPath() override
    {
        return m_archive && !m_logical.empty() ? m_logical.c_str() : nullptr;
    }
    void SetLogicalPath(const wchar_t* path) override { m_logical = path ? path : L""; }
    void SetExtractOption(const void*) override {}

    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int Reserved5() override { return 0; }
    int Reserved7() override { return 0; }
    int Reserved8() override { return 0; }
    int Reserved9() override { return 0; }
    int Reserved10() override { return 0; }
    int Reserved12() override { return 0; }
    int Reserved19() override { return 0; }
    int Reserved20() override { return 0; }
    int Reserved22() override { return 0; }
    int Reserved25() override { return 0; }
    int Reserved27() override { return 0; }
    int Reserved28() override { return 0; }
    int Reserved29() override { return 0; }
    int Reserved30() override { return 0; }
    int Reserved31() override { return 0; }
    int Reserved32() override { return 0; }
    int Reserved33() override { return 0; }
    int Reserved36() override { return 0; }
    int Reserved37() override { return 0; }
    int Reserved38() override { return 0; }
    int Reserved39() override { return 0; }
    int Reserved40() override { return 0; }
    int Reserved43() override { return 0; }
    int Reserved46() override { return 0; }
    int Reserved47() override { return 0; }
    int Reserved50() override { return 0; }
    int Reserved51() override { return 0; }
    int Reserved52() override { return 0; }
    int Reserved57() override { return 0; }
    int Reserved58() override { return 0; }
    int Reserved59() override { return 0; }
    int Reserved60() override { return 0; }

private:
    struct XReceiver : IVorPasswordReceiver
    {
        void SetPassword(const wchar_t* password) override { text = password; }
        std::wstring text;
    };

    int Fail(DWORD code)
    {
        m_error = code;
        return 0;
    }
    static INT64 GetFileSizeOf(const wchar_t* path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
            return -1;
        return (static_cast<INT64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    MockVorWorld* m_world;
    const MockVorArchive* m_archive = nullptr;
    IVorEvent* m_sink = nullptr;
    DWORD m_error = 0;
    std::wstring m_path;
    std::wstring m_logical;
    INT64 m_size = -1;
    std::vector<CVorFileItem> m_items;
    std::vector<std::string> m_names8;
};

// The factory CArchiveManager takes in the tests: an object of the current world, or none
// when no world is set (a library that gives no object).
inline IVor* __stdcall MockVorFactory(DWORD version)
{
    MockVorWorld* world = MockVorWorld::Current();
    if (!world || version != VOR_INTERFACE_VERSION)
        return nullptr;
    return new MockVor(world);
}
