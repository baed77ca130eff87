#include "foundation/XOptionalApi.h"

#include "foundation/XSystemFolder.h"

#include <cstdlib>

namespace {

HMODULE LoadSystemLibrary(const CStringW& systemFolder, const wchar_t* name)
{
    // Only from the system folder: a library of the same name beside the program or in
    // the current folder is never loaded in its place.
    if (systemFolder.IsEmpty())
        return nullptr;
    return LoadLibraryW(systemFolder + name);
}

template <typename T> T GetEntry(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

void UnloadOptionalApiAtExit()
{
    GetOptionalApi().Unload();
}

} // namespace

void XOptionalApi::Load()
{
    if (bLoaded)
        return;
    const CStringW systemFolder = GetSystemFolder();

    hUxTheme = LoadSystemLibrary(systemFolder, L"uxtheme.dll");
    if (hUxTheme) {
        pfnSetWindowTheme = GetEntry<PFN_SetWindowTheme>(hUxTheme, "SetWindowTheme");
        pfnIsThemeActive = GetEntry<PFN_IsThemeActive>(hUxTheme, "IsThemeActive");
    }
    hUser32 = LoadSystemLibrary(systemFolder, L"user32.dll");
    if (hUser32) {
        pfnChangeWindowMessageFilter =
            GetEntry<PFN_ChangeWindowMessageFilter>(hUser32, "ChangeWindowMessageFilter");
    }
    hDwmApi = LoadSystemLibrary(systemFolder, L"dwmapi.dll");
    if (hDwmApi) {
        pfnDwmGetWindowAttribute =
            GetEntry<PFN_DwmGetWindowAttribute>(hDwmApi, "DwmGetWindowAttribute");
        pfnDwmGetColorizationColor =
            GetEntry<PFN_DwmGetColorizationColor>(hDwmApi, "DwmGetColorizationColor");
    }
    bLoaded = TRUE;
}

void XOptionalApi::Unload()
{
    if (!bLoaded)
        return;
    pfnSetWindowTheme = nullptr;
    pfnIsThemeActive = nullptr;
    pfnChangeWindowMessageFilter = nullptr;
    pfnDwmGetWindowAttribute = nullptr;
    pfnDwmGetColorizationColor = nullptr;
    for (HMODULE* module : {&hUxTheme, &hUser32, &hDwmApi}) {
        if (*module) {
            FreeLibrary(*module);
            *module = nullptr;
        }
    }
    bLoaded = FALSE;
}

XOptionalApi& GetOptionalApi()
{
    // Built on the first call (thread-safe static); the unload is registered then, so it
    // runs before the exit hooks of the objects built earlier.
    static XOptionalApi* api = [] {
        static XOptionalApi instance;
        atexit(UnloadOptionalApiAtExit);
        return &instance;
    }();
    return *api;
}
