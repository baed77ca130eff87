#include "tests/support/TestAlone.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <vector>

namespace testalone {

namespace {

const wchar_t kAloneVariable[] = L"PN_TEST_ALONE_COPY";

} // namespace

bool IsAloneCopy()
{
    return GetEnvironmentVariableW(kAloneVariable, nullptr, 0) != 0;
}

DWORD RunThisTestAlone()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    wchar_t program[MAX_PATH] = L"";
    if (!test || !GetModuleFileNameW(nullptr, program, MAX_PATH))
        return 1;
    std::wstring line = L"\"" + std::wstring(program) + L"\" --gtest_filter=";
    for (const char* c : {test->test_suite_name(), ".", test->name()})
        line += std::wstring(c, c + strlen(c));
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    SetEnvironmentVariableW(kAloneVariable, L"1");
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kAloneVariable, nullptr);
    if (!started)
        return 1;
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

int CountThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry = {sizeof(entry)};
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            count++;
    }
    CloseHandle(snapshot);
    return count;
}

} // namespace testalone
