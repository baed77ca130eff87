// Asking whether the network is up, through "Wininet.dll" and "Sensapi.dll", loaded from
// the system folder on the first question and kept until process exit. Any thread.
#pragma once

#include <windows.h>

class XNetworkApi
{
public:
    // True when InternetGetConnectedState says so; when WinINet cannot answer (library or
    // entry point missing) also true; otherwise true only when IsNetworkAlive gives 1
    // (false when SENS cannot answer).
    bool IsConnected();
    // Frees the loaded libraries (process exit).
    void Unload();

private:
    HMODULE GetModule(HMODULE volatile* slot, const wchar_t* name);

    HMODULE volatile m_hWininet = nullptr;
    HMODULE volatile m_hSensapi = nullptr;
};

// The process-wide instance, created on first use; its libraries are freed at exit.
XNetworkApi& GetNetworkApi();

// GetNetworkApi().IsConnected().
bool IsNetworkConnected();
