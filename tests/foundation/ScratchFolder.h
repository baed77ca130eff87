// Test support: a unique folder below the user's temporary folder (or a given folder),
// removed with everything in it when the object goes away. Links found inside are removed, never followed. Also the
// whole-file read that tests compare written files with, and the Windows form of the build's
// Unix paths (PN_SOURCE_DIR, PN_TEST_TMP).
#pragma once

#include <windows.h>

#include <string>

class ScratchFolder
{
public:
    ScratchFolder() : ScratchFolder(TempFolder()) {}
    // A unique folder below parent (a folder with a trailing backslash).
    explicit ScratchFolder(const std::wstring& parent)
    {
        static LONG s_counter = 0;
        wchar_t name[64];
        wsprintfW(name, L"pn_test_%lu_%lu_%ld", GetCurrentProcessId(), GetTickCount(),
                  InterlockedIncrement(&s_counter));
        m_path = parent + name;
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(m_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, without a trailing backslash.
    const std::wstring& Path() const { return m_path; }
    // The folder joined with a relative name.
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

    // Writes the bytes into a file of the folder and returns its path.
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes) const
    {
        std::wstring path = *this / name;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
            CloseHandle(h);
        }
        return path;
    }

private:
    static std::wstring TempFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        return std::wstring(temp, n);
    }

    static void Remove(const std::wstring& folder)
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                std::wstring path = folder + L"\\" + name;
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    if (!RemoveDirectoryW(path.c_str()))
                        DeleteFileW(path.c_str());
                } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path);
                } else {
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring m_path;
};

// All bytes of the file; empty when it cannot be opened. Shares reading and writing, so a
// file that a stream under test still holds open can be read.
inline std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buf[8192];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n > 0)
        bytes.append(buf, n);
    CloseHandle(h);
    return bytes;
}

// A Unix path of the machine as the program under wine sees it: "Z:" before it, backslashes
// for its slashes.
inline std::wstring WinePath(const std::string& unixPath)
{
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}
