/*
 * Checks the version mapping row by row with made-up version records, then checks the running
 * system. The table needs no particular Windows, because MapWindowsVersion depends on its
 * arguments alone; the second test reads the record from ntdll by itself and expects
 * GetWindowsVersion to agree with the mapping of it.
 */
#include "foundation/XWindowsVersion.h"

#include <gtest/gtest.h>

namespace {

constexpr BYTE kWorkstation = VER_NT_WORKSTATION;
constexpr BYTE kServer = VER_NT_SERVER;
// A third product type besides workstation and server; its rows must give the server codes.
constexpr BYTE kDomainController = VER_NT_DOMAIN_CONTROLLER;

TEST(GetWindowsVersion, MapsEveryRowOfTheTable)
{
    // The expected codes are plain numbers and not the enum names, so renumbering the enum fails
    // here; callers compare the codes by size and depend on these values.
    struct Case
    {
        DWORD major, minor;
        BYTE productType;
        WORD servicePack;
        int code;
    } cases[] = {
        // 5.x
        {5, 0, kWorkstation, 4, 1},
        {5, 0, kServer, 0, 1},
        {5, 3, kWorkstation, 0, 1}, // 5.x with a minor other than 1 and 2
        {5, 9, kServer, 2, 1},
        {5, 1, kWorkstation, 0, 2},
        {5, 1, kWorkstation, 4, 2},
        {5, 1, kWorkstation, 1, 3},
        {5, 1, kWorkstation, 2, 4},
        {5, 1, kWorkstation, 3, 5},
        {5, 1, kServer, 3, 5}, // product type does not matter for XP
        {5, 2, kWorkstation, 0, 6},
        {5, 2, kServer, 2, 6},
        // 6.0
        {6, 0, kWorkstation, 0, 7},
        {6, 0, kWorkstation, 3, 7},
        {6, 0, kWorkstation, 1, 8},
        {6, 0, kWorkstation, 2, 9},
        {6, 0, kServer, 1, 10},
        {6, 0, kDomainController, 2, 10},
        // 6.1
        {6, 1, kWorkstation, 0, 11},
        {6, 1, kWorkstation, 2, 11},
        {6, 1, kWorkstation, 1, 12},
        {6, 1, kServer, 1, 13},
        {6, 1, kDomainController, 0, 13},
        // 6.2, 6.3
        {6, 2, kWorkstation, 0, 14},
        {6, 2, kServer, 0, 14},
        {6, 3, kWorkstation, 0, 15},
        {6, 3, kServer, 0, 16},
        {6, 3, kDomainController, 0, 16},
        // 10.x
        {10, 0, kWorkstation, 0, 17},
        {10, 0, kServer, 0, 17},
        {10, 5, kWorkstation, 1, 17},
        // everything else
        {6, 4, kWorkstation, 0, 18},
        {6, 9, kServer, 0, 18},
        {7, 0, kWorkstation, 0, 18},
        {8, 1, kWorkstation, 0, 18},
        {9, 0, kWorkstation, 0, 18},
        {11, 0, kWorkstation, 0, 18},
        {4, 0, kWorkstation, 6, 18},
        {0, 0, 0, 0, 18},
    };
    for (const Case& c : cases) {
        // On a failure the streamed text names the row; productType is cast to int because a BYTE
        // would print as a character.
        EXPECT_EQ(MapWindowsVersion(c.major, c.minor, c.productType, c.servicePack), c.code)
            << c.major << "." << c.minor << " type " << int(c.productType) << " sp "
            << c.servicePack;
    }
}

TEST(GetWindowsVersion, RunningSystemHasACachedCode)
{
    const int code = GetWindowsVersion();
    // 0 would be XWINVER_UNKNOWN, which marks an empty cache and must not reach a caller.
    EXPECT_GE(code, 1);
    EXPECT_LE(code, 18);
    // The second call takes the cached path.
    EXPECT_EQ(GetWindowsVersion(), code);

    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    typedef LONG(WINAPI * PFN)(OSVERSIONINFOEXW*);
    auto rtlGetVersion =
        reinterpret_cast<PFN>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    ASSERT_NE(rtlGetVersion, nullptr);
    ASSERT_EQ(rtlGetVersion(&info), 0);
    EXPECT_EQ(code, MapWindowsVersion(info.dwMajorVersion, info.dwMinorVersion, info.wProductType,
                                      info.wServicePackMajor));
}

} // namespace
