// The Windows version as one code. Callers compare codes by size: below 14 is a system
// before Windows 8, below 17 one before Windows 10, above 10 Windows 7 or later; 18 (any
// other version, and every failure) counts as newer in each of these tests.
#pragma once

#include <windows.h>

enum XWindowsVersion
{
    XWINVER_UNKNOWN = 0,   // not computed yet (never returned)
    XWINVER_2000 = 1,      // 5.0, and 5.x with a minor version other than 1 and 2
    XWINVER_XP = 2,        // 5.1, service pack other than 1, 2, 3
    XWINVER_XP_SP1 = 3,    // 5.1 SP1
    XWINVER_XP_SP2 = 4,    // 5.1 SP2
    XWINVER_XP_SP3 = 5,    // 5.1 SP3
    XWINVER_2003 = 6,      // 5.2 (Server 2003, XP x64)
    XWINVER_VISTA = 7,     // 6.0 workstation, service pack other than 1 and 2
    XWINVER_VISTA_SP1 = 8, // 6.0 workstation SP1
    XWINVER_VISTA_SP2 = 9, // 6.0 workstation SP2
    XWINVER_2008 = 10,     // 6.0 server
    XWINVER_7 = 11,        // 6.1 workstation, service pack other than 1
    XWINVER_7_SP1 = 12,    // 6.1 workstation SP1
    XWINVER_2008_R2 = 13,  // 6.1 server
    XWINVER_8 = 14,        // 6.2, any product type
    XWINVER_8_1 = 15,      // 6.3 workstation
    XWINVER_2012_R2 = 16,  // 6.3 server
    XWINVER_10 = 17,       // 10.x, any minor version and product type
    XWINVER_OTHER = 18,    // anything else, and every failure
};

// The code of a version record: major and minor version, product type (VER_NT_WORKSTATION
// is a workstation, anything else a server) and major service-pack number.
int MapWindowsVersion(DWORD majorVersion, DWORD minorVersion, BYTE productType,
                      WORD servicePackMajor);

// The code of the running system, read with ntdll's "RtlGetVersion" on the first call and
// cached for the process. Any thread.
int GetWindowsVersion();
