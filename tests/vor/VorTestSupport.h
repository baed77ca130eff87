// Test support for the archive library and its users: the fixture archives that
// dlls/vor/make-fixtures.sh writes (PN_VOR_FIXTURES), an output stream that keeps what it is
// given, and an event sink that answers password requests as a test tells it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dlls/vor/IVor.h"
#include "tests/foundation/ScratchFolder.h"

namespace vortest {

// The path of a fixture file as the program under test sees it.
inline std::wstring Fixture(const std::string& name)
{
    return WinePath(std::string(PN_VOR_FIXTURES) + "/" + name);
}

// The bytes of a file that a fixture archive packs (kept in the fixtures' "src" folder).
inline std::string Source(const std::string& name)
{
    return ReadFileBytes(Fixture("src/" + name));
}

// Keeps the bytes written to it; SetSize or Write can be told to refuse.
class StringOutStream : public IVorSimpleOutStream
{
public:
    int Open(const wchar_t*) override
    {
        ++opens;
        data.clear();
        return 1;
    }
    int SetSize(INT64 size) override
    {
        sizes.push_back(size);
        if (refuseSize || (refuseAbove >= 0 && size > refuseAbove))
            return 0;
        announced = size;
        return 1;
    }
    int Write(const void* bytes, UINT length) override
    {
        if (refuseWrite)
            return 0;
        data.append(static_cast<const char*>(bytes), length);
        return 1;
    }
    int Flush() override { return 1; }
    int Close(int succeeded) override
    {
        closedOk = succeeded;
        return 1;
    }

    std::string data;
    INT64 announced = -2;
    int opens = 0;
    int closedOk = -1;
    bool refuseSize = false;
    INT64 refuseAbove = -1;  // sizes above it are refused (-1: none)
    std::vector<INT64> sizes; // every size asked for, refused ones too
    bool refuseWrite = false;
};

// Answers the library's password request with `password` (or cancels when cancel is set),
// records progress values, and can cancel the opening at the first progress call.
class TestEventSink : public IVorEvent
{
public:
    void OnProgress(INT_PTR, float percent, INT_PTR, INT_PTR, int* cancel) override
    {
        progress.push_back(percent);
        if (cancelProgress || static_cast<int>(progress.size()) == cancelAtCall)
            *cancel = 1;
    }
    void OnEvent1(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent2(INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent3(INT_PTR, INT_PTR) override {}
    void OnEvent4(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent5(INT_PTR) override {}
    void OnEvent6(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnPasswordRequest(INT_PTR, INT_PTR, int* cancel, IVorPasswordReceiver* receiver) override
    {
        ++passwordRequests;
        if (cancelPassword) {
            *cancel = 1;
            return;
        }
        receiver->SetPassword(password.c_str());
        *cancel = 0;
    }

    std::wstring password;
    bool cancelPassword = false;
    bool cancelProgress = false;
    int cancelAtCall = -1; // the progress call (counted from 1) that cancels
    int passwordRequests = 0;
    std::vector<float> progress;
};

} // namespace vortest
