#include "image/XBitmapGlobals.h"

#include "foundation/XPath.h"

namespace {

struct DllLoad
{
    const CStringW* path;
    HMODULE* module;
};

} // namespace

XBitmapGlobals::XBitmapGlobals()
    : sharpenThreads(0), rawDllPath(GetAppFolder() + L"dll\\libraw32.dll"),
      bpgDllPath(GetAppFolder() + L"dll\\libbpg32.dll"), rawDll(nullptr), bpgDll(nullptr)
{
    InitOnceInitialize(&m_rawOnce);
    InitOnceInitialize(&m_bpgOnce);
}

XBitmapGlobals::~XBitmapGlobals()
{
    if (rawDll)
        FreeLibrary(rawDll);
    if (bpgDll)
        FreeLibrary(bpgDll);
}

XBitmapGlobals& XBitmapGlobals::Instance()
{
    static XBitmapGlobals globals;
    return globals;
}

BOOL CALLBACK XBitmapGlobals::LoadOnce(PINIT_ONCE, PVOID param, PVOID*)
{
    DllLoad* load = static_cast<DllLoad*>(param);
    *load->module = LoadLibraryW(load->path->GetString());
    // A library that cannot be loaded stays null; that answer is final too.
    return TRUE;
}

HMODULE XBitmapGlobals::GetRawDll()
{
    DllLoad load = {&rawDllPath, &rawDll};
    InitOnceExecuteOnce(&m_rawOnce, LoadOnce, &load, nullptr);
    return rawDll;
}

HMODULE XBitmapGlobals::GetBpgDll()
{
    DllLoad load = {&bpgDllPath, &bpgDll};
    InitOnceExecuteOnce(&m_bpgOnce, LoadOnce, &load, nullptr);
    return bpgDll;
}
