// The run state's construction. The two global instances are defined in XStartup.cpp,
// in their start-up order.
#include "foundation/XAppGlobals.h"

CAppState::CAppState()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status))
        nTotalPhysMemory = status.ullTotalPhys;

    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    nProcessorCount = ClampProcessorCount(info.dwNumberOfProcessors);
}

int CAppState::ClampProcessorCount(DWORD count)
{
    if (count < 1)
        return 1;
    if (count > static_cast<DWORD>(kMaxProcessorCount))
        return kMaxProcessorCount;
    return static_cast<int>(count);
}
