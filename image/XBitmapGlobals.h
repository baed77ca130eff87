// XBitmapGlobals: the image library's process-wide values.
//
// The program sets sharpenThreads and the two DLL paths at start-up, before any image
// is loaded on another thread. The camera-RAW and BPG libraries are loaded from those
// paths by the first decoder or encoder that needs them (GetRawDll, GetBpgDll), once
// per process even when two threads ask at the same moment, and freed at process exit.
#pragma once

#include <windows.h>

#include "atl/XAtl.h"

class XBitmapGlobals
{
public:
    // The one instance, made on first use.
    static XBitmapGlobals& Instance();

    // The module of "libraw32.dll" (or "libbpg32.dll") loaded from rawDllPath
    // (bpgDllPath) on the first call; null when it cannot be loaded. Later calls return
    // the first call's answer without trying again. Any thread.
    HMODULE GetRawDll();
    HMODULE GetBpgDll();

    // Threads of the strong sharpen filter; 0 until start-up sets it (1..4).
    int sharpenThreads;
    // "libraw32.dll" and "libbpg32.dll"; start-up sets the full paths. Until then they
    // name the files in the "dll" folder beside the running program (never a bare name,
    // which the system would also look for in the current folder).
    CStringW rawDllPath;
    CStringW bpgDllPath;
    // Null until loaded; read them through GetRawDll and GetBpgDll.
    HMODULE rawDll;
    HMODULE bpgDll;

    XBitmapGlobals(const XBitmapGlobals&) = delete;
    XBitmapGlobals& operator=(const XBitmapGlobals&) = delete;

private:
    XBitmapGlobals();
    ~XBitmapGlobals();

    static BOOL CALLBACK LoadOnce(PINIT_ONCE once, PVOID param, PVOID* context);

    INIT_ONCE m_rawOnce;
    INIT_ONCE m_bpgOnce;
};
