// The program's manifest: the common controls of version 6 (the association page's grouped
// list needs them), and no DPI awareness declared, so that the system scales the program as
// it did before it had a manifest. The test programs carry the same manifest.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/foundation/ScratchFolder.h"

TEST(ProgramManifest, AsksForCommonControls6AndDeclaresNoDpiAwareness)
{
    const std::wstring exe = WinePath(PN_RELEASE_DIR "/Pixelnest.exe");
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(nullptr, found) << "no manifest";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const std::string manifest(bytes, SizeofResource(module, found));
    FreeLibrary(module);
    EXPECT_NE(std::string::npos, manifest.find("name=\"Microsoft.Windows.Common-Controls\" "
                                               "version=\"6.0.0.0\""));
    EXPECT_EQ(std::string::npos, manifest.find("dpiAware")) << manifest;

    // the same manifest gives this program the common controls of version 6: the library
    // of that assembly, not the system folder's (wine's reports version 5 nonetheless)
    wchar_t path[MAX_PATH] = L"";
    ASSERT_NE(0u, GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH));
    std::wstring lower = path;
    CharLowerW(&lower[0]);
    EXPECT_NE(std::wstring::npos, lower.find(L"microsoft.windows.common-controls_")) << path;
    EXPECT_NE(std::wstring::npos, lower.find(L"_6.0.")) << path;
}
