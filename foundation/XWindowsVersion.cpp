/*
 * Finds the Windows version once for the process and gives it as one code. GetWindowsVersion reads
 * the cached code and, while it is still XWINVER_UNKNOWN, lets ReadWindowsVersion ask ntdll and
 * pass the record to MapWindowsVersion, which depends on its arguments alone. A failed read gives
 * XWINVER_OTHER, which is cached like any other code and not tried again.
 */
#include "foundation/XWindowsVersion.h"

// Five DWORDs (20 bytes), 128 wide characters (256) and the service pack, suite and product fields
// (8) make 284.
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "RtlGetVersion takes the 284-byte record");

int MapWindowsVersion(DWORD majorVersion, DWORD minorVersion, BYTE productType,
                      WORD servicePackMajor)
{
    const bool workstation = productType == VER_NT_WORKSTATION;
    switch (majorVersion) {
    case 5:
        if (minorVersion == 1) {
            switch (servicePackMajor) {
            case 1:
                return XWINVER_XP_SP1;
            case 2:
                return XWINVER_XP_SP2;
            case 3:
                return XWINVER_XP_SP3;
            default:
                return XWINVER_XP;
            }
        }
        if (minorVersion == 2)
            return XWINVER_2003;
        return XWINVER_2000;
    case 6:
        switch (minorVersion) {
        case 0:
            if (!workstation)
                return XWINVER_2008;
            if (servicePackMajor == 1)
                return XWINVER_VISTA_SP1;
            if (servicePackMajor == 2)
                return XWINVER_VISTA_SP2;
            return XWINVER_VISTA;
        case 1:
            if (!workstation)
                return XWINVER_2008_R2;
            return servicePackMajor == 1 ? XWINVER_7_SP1 : XWINVER_7;
        case 2:
            return XWINVER_8;
        case 3:
            return workstation ? XWINVER_8_1 : XWINVER_2012_R2;
        default:
            return XWINVER_OTHER;
        }
    case 10:
        return XWINVER_10;
    default:
        return XWINVER_OTHER;
    }
}

namespace {

int ReadWindowsVersion()
{
    typedef LONG(WINAPI * PFN_RtlGetVersion)(OSVERSIONINFOEXW*);
    // ntdll is mapped into every Windows process, so the handle is only looked up and must not be
    // released.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return XWINVER_OTHER;
    auto rtlGetVersion =
        reinterpret_cast<PFN_RtlGetVersion>(GetProcAddress(ntdll, "RtlGetVersion"));
    if (!rtlGetVersion)
        return XWINVER_OTHER;
    OSVERSIONINFOEXW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    // RtlGetVersion returns an NTSTATUS, where 0 is success, the opposite of a BOOL.
    if (rtlGetVersion(&info) != 0 || info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return XWINVER_OTHER;
    return MapWindowsVersion(info.dwMajorVersion, info.dwMinorVersion, info.wProductType,
                             info.wServicePackMajor);
}

volatile LONG g_windowsVersion = XWINVER_UNKNOWN;

} // namespace

int GetWindowsVersion()
{
    // Concurrent first calls compute the same value; the store is one aligned LONG.
    LONG version = g_windowsVersion;
    // MapWindowsVersion has no path to XWINVER_UNKNOWN, so 0 can mark the empty cache.
    if (version == XWINVER_UNKNOWN) {
        version = ReadWindowsVersion();
        InterlockedExchange(&g_windowsVersion, version);
    }
    return version;
}
