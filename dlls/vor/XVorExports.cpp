// The two exports of "Vor32.dll", undecorated in both builds (the i686 link kills the
// stdcall decoration; see dlls/vor/CMakeLists.txt).
#include "dlls/vor/IVor.h"
#include "dlls/vor/XVorArchive.h"

#include <new>

extern "C" __declspec(dllexport) IVor* __stdcall CreateVor(DWORD version)
{
    if (version != VOR_INTERFACE_VERSION)
        return nullptr;
    return new (std::nothrow) XVorArchive;
}

// This library has no compressor.
extern "C" __declspec(dllexport) void* __stdcall CreateVorCompressor(DWORD)
{
    return nullptr;
}
