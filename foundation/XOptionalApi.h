// XOptionalApi: system entry points that older systems may lack, taken at run time from
// the system folder. Loaded once at start-up (XOptionalApi::Load, user-interface thread,
// before other threads exist); afterwards any thread may read it. Callers test an entry
// point for null before they call it; a null one is a feature the system does not offer.
#pragma once

#include <windows.h>

class XOptionalApi
{
public:
    typedef HRESULT(WINAPI* PFN_SetWindowTheme)(HWND, LPCWSTR, LPCWSTR);
    typedef BOOL(WINAPI* PFN_IsThemeActive)();
    typedef BOOL(WINAPI* PFN_ChangeWindowMessageFilter)(UINT, DWORD);
    typedef HRESULT(WINAPI* PFN_DwmGetWindowAttribute)(HWND, DWORD, PVOID, DWORD);
    typedef HRESULT(WINAPI* PFN_DwmGetColorizationColor)(DWORD*, BOOL*);

    // Loads "uxtheme.dll", "user32.dll" and "dwmapi.dll" from the system folder and takes
    // the entry points below; missing ones stay null. Does nothing when already loaded.
    void Load();
    // Frees the loaded libraries and forgets every entry point; nothing when not loaded.
    void Unload();

    HMODULE hUxTheme = nullptr;
    HMODULE hUser32 = nullptr;
    HMODULE hDwmApi = nullptr;
    PFN_SetWindowTheme pfnSetWindowTheme = nullptr;
    PFN_IsThemeActive pfnIsThemeActive = nullptr;
    PFN_ChangeWindowMessageFilter pfnChangeWindowMessageFilter = nullptr;
    PFN_DwmGetWindowAttribute pfnDwmGetWindowAttribute = nullptr;
    PFN_DwmGetColorizationColor pfnDwmGetColorizationColor = nullptr;
    BOOL bLoaded = FALSE;
};

// The process-wide record, created on first use (everything null); its Unload runs at
// process exit.
XOptionalApi& GetOptionalApi();
