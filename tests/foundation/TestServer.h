// Test support of the tests that talk to the loopback HTTP server (tests/foundation/
// http_server.py, started by the ctest fixture http_server): its address and the folder it
// serves under "/files/".
#pragma once

#include "tests/foundation/ScratchFolder.h"

#include <cstdio>
#include <string>

// "http://127.0.0.1:PORT" of the running server, empty when none runs.
inline std::wstring TestServerBase()
{
    std::wstring result;
    FILE* f = _wfopen(WinePath(PN_TEST_TMP "/http_server.port").c_str(), L"r");
    if (!f)
        return result;
    int port = 0;
    if (fscanf(f, "%d", &port) == 1 && port > 0)
        result = L"http://127.0.0.1:" + std::to_wstring(port);
    fclose(f);
    return result;
}

// The path of the file that the server serves as "/files/NAME" (the folder is made).
inline std::wstring TestServerFile(const std::wstring& name)
{
    CreateDirectoryW(WinePath(PN_TEST_TMP "/http_files").c_str(), nullptr);
    return WinePath(PN_TEST_TMP "/http_files") + L"\\" + name;
}

// Writes the bytes as the file the server serves as "/files/NAME"; false when it cannot.
inline bool ServeTestFile(const std::wstring& name, const std::string& bytes)
{
    FILE* f = _wfopen(TestServerFile(name).c_str(), L"wb");
    if (!f)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}
