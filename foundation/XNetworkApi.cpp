/*
 * Answers whether a network connection exists by asking WinINet first and SENS only when WinINet
 * says no. Both libraries are bound at run time: the first question that needs one loads it and
 * publishes its handle in a shared slot with an interlocked exchange, so threads need no lock.
 * Creating the instance also registers the exit hook that empties the slots.
 */
#include "foundation/XNetworkApi.h"

#include "foundation/XSystemFolder.h"

#include <cstdlib>

namespace {

template <typename T> T GetEntry(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

void UnloadNetworkApiAtExit()
{
    GetNetworkApi().Unload();
}

} // namespace

HMODULE XNetworkApi::GetModule(HMODULE volatile* slot, const wchar_t* name)
{
    HMODULE module = *slot;
    if (module)
        return module;
    const CStringW systemFolder = GetSystemFolder();
    // With an empty folder the bare name would go through the loader's search order, so the load
    // is refused.
    if (systemFolder.IsEmpty())
        return nullptr;
    module = LoadLibraryW(systemFolder + name);
    if (!module)
        return nullptr;
    // Two threads asking first may both load; one handle is kept, the other reference
    // given back.
    void* previous =
        InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(slot), module, nullptr);
    if (previous) {
        FreeLibrary(module);
        return static_cast<HMODULE>(previous);
    }
    return module;
}

bool XNetworkApi::IsConnected()
{
    HMODULE wininet = GetModule(&m_hWininet, L"Wininet.dll");
    if (!wininet)
        return true;
    typedef BOOL(WINAPI * PFN_InternetGetConnectedState)(LPDWORD, DWORD);
    auto getConnectedState =
        GetEntry<PFN_InternetGetConnectedState>(wininet, "InternetGetConnectedState");
    if (!getConnectedState)
        return true;
    DWORD flags = 0;
    if (getConnectedState(&flags, 0))
        return true;

    HMODULE sensapi = GetModule(&m_hSensapi, L"Sensapi.dll");
    if (!sensapi)
        return false;
    typedef BOOL(WINAPI * PFN_IsNetworkAlive)(LPDWORD);
    auto isNetworkAlive = GetEntry<PFN_IsNetworkAlive>(sensapi, "IsNetworkAlive");
    if (!isNetworkAlive)
        return false;
    DWORD aliveFlags = 0;
    return isNetworkAlive(&aliveFlags) == 1;
}

void XNetworkApi::Unload()
{
    for (HMODULE volatile* slot : {&m_hWininet, &m_hSensapi}) {
        // Taking the handle and clearing the slot in one step means a repeated call frees nothing
        // twice.
        HMODULE module = static_cast<HMODULE>(
            InterlockedExchangePointer(reinterpret_cast<void* volatile*>(slot), nullptr));
        if (module)
            FreeLibrary(module);
    }
}

XNetworkApi& GetNetworkApi()
{
    // The inner instance has a trivial destructor, so it is still usable when the exit hook calls
    // GetNetworkApi again.
    static XNetworkApi* api = [] {
        static XNetworkApi instance;
        atexit(UnloadNetworkApiAtExit);
        return &instance;
    }();
    return *api;
}

bool IsNetworkConnected()
{
    return GetNetworkApi().IsConnected();
}
