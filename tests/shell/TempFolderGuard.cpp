// After every main-window test: no folder of extracted archive files ("PN" in the temporary
// folder, one per process) is left by a program that has ended or by this process's own
// engines. A folder left behind stays in the test prefix, where it meets every later run; the
// test that left it fails here (where the cause is), and the folder goes, so that it is
// reported once. Folders that were there before the test are not its concern.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <set>
#include <string>

#include "engine/CArchiveManager.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

namespace {

// "PN" with a trailing backslash.
std::wstring Root()
{
    return GetParentFolder(CArchiveManager::GetProcessTempFolder()).GetString();
}

std::set<std::wstring> Entries()
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((Root() + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
            names.insert(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Whether the folder name is that of a process that still runs (its id and start time).
bool OfARunningProcess(const std::wstring& name)
{
    const DWORD id = wcstoul(name.c_str(), nullptr, 10);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                         name == GetFileName(CArchiveManager::GetProcessTempFolder(process)).GetString();
    CloseHandle(process);
    return running;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

class TempFolderGuard : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { m_before = Entries(); }

    void OnTestEnd(const testing::TestInfo&) override
    {
        const std::wstring own = GetFileName(CArchiveManager::GetProcessTempFolder()).GetString();
        for (const std::wstring& name : Entries()) {
            if (m_before.count(name) || (name != own && OfARunningProcess(name)))
                continue;
            ADD_FAILURE() << "a folder of extracted files was left behind: PN\\" << Narrow(name)
                          << (name == own ? " (this program's engine)" : " (an ended program)");
            DeleteFolderTree((Root() + name).c_str(), true);
        }
        RemoveDirectoryW(Root().c_str()); // only when empty
    }

    std::set<std::wstring> m_before;
};

const bool s_guarded = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TempFolderGuard);
    return true;
}();

} // namespace
