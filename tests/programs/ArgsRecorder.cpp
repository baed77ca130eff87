// A stand-in for "another program" in the engine's tests: appends its command line and a
// line break (UTF-16) to the file named by the environment variable PN_ARGS_RECORD, then
// ends. Without the variable it does nothing. Several recorders may run at once: one that
// finds the file open in another waits for its turn (up to 20 s).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t record[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"PN_ARGS_RECORD", record, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int i = 0; i < 2000 && file == INVALID_HANDLE_VALUE; i++) {
        file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_SHARING_VIOLATION)
                return 2;
            Sleep(10);
        }
    }
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    WriteFile(file, L"\n", sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
    return 0;
}
