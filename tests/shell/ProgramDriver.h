// Test support of the main-window tests: a scratch copy of the program's release folder
// (portable "config.ini", a prepared "setting.ini"), the program started from it with its
// window found by class and process, the screen read at the window, the message boxes of
// the program read and answered, and the exit code.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/CArchiveManager.h"
#include "foundation/XFileSystem.h"
#include "foundation/XIniFile.h"
#include "foundation/XPath.h"
#include "tests/foundation/ScratchFolder.h"

namespace shelltest {

constexpr wchar_t kMainClass[] = L"PixelnestClassX";
// How long the tests wait for a state the program reaches on its own.
constexpr DWORD kWaitMs = 20000;

// Pumps this thread's messages while waiting until done() holds or the time is out.
template <typename Done> bool WaitFor(Done done, DWORD timeoutMs = kWaitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (done())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

inline void CopyTree(const std::wstring& from, const std::wstring& to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// A scratch copy of the release folder: the program, "data", "langs", "dll", "icons" and a
// portable "config.ini", so that the settings stay in the copy's "setting.ini".
class ReleaseCopy
{
public:
    ReleaseCopy()
    {
        const std::wstring release = WinePath(PN_RELEASE_DIR);
        CopyFileW((release + L"\\Pixelnest.exe").c_str(), Path(L"Pixelnest.exe").c_str(), FALSE);
        CopyFileW((release + L"\\VersionNo.ini").c_str(), Path(L"VersionNo.ini").c_str(), FALSE);
        CopyTree(release + L"\\data", Path(L"data"));
        CopyTree(release + L"\\langs", Path(L"langs"));
        CopyTree(release + L"\\dll", Path(L"dll")); // the archive library among them
        CopyTree(release + L"\\icons", Path(L"icons")); // the file types' icons
        m_scratch.WriteFile(L"config.ini", "[config]\r\nis_portable=1\r\n");
    }

    std::wstring Path(const std::wstring& name) const { return m_scratch / name; }
    const std::wstring& Folder() const { return m_scratch.Path(); }
    void Write(const std::wstring& name, const std::string& bytes) const
    {
        m_scratch.WriteFile(name, bytes);
    }
    // "setting.ini" with these lines of its section (key=value, one a line).
    void Settings(const std::string& lines) const
    {
        m_scratch.WriteFile(L"setting.ini", "[setting]\r\n" + lines);
    }
    // A number of "setting.ini" (fallback when missing).
    int Setting(const wchar_t* key, int fallback = -12345) const
    {
        XIniFile ini;
        if (!ini.Load(Path(L"setting.ini").c_str()))
            return fallback;
        return ini.GetInt(L"setting", key, fallback);
    }
    std::string SettingsBytes() const { return ReadFileBytes(Path(L"setting.ini")); }

private:
    ScratchFolder m_scratch;
};

// One run of the program of a release copy.
class Program
{
public:
    Program() = default;
    ~Program()
    {
        if (m_pi.hProcess) {
            if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) {
                // A test that failed left it running. Killed, it cannot delete its folder of
                // extracted files, which would stay in the test prefix for every later run:
                // the test deletes it.
                TerminateProcess(m_pi.hProcess, 99);
                WaitForSingleObject(m_pi.hProcess, 10000);
                DeleteFolderTree(CArchiveManager::GetProcessTempFolder(m_pi.hProcess), true);
                RemoveDirectoryW(GetParentFolder(CArchiveManager::GetProcessTempFolder(m_pi.hProcess)));
            }
            CloseHandle(m_pi.hProcess);
            CloseHandle(m_pi.hThread);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // program: the file of the copy to run (a copy of the program under another name).
    bool Start(const ReleaseCopy& copy, const std::wstring& arguments = L"",
               const wchar_t* program = L"Pixelnest.exe")
    {
        std::wstring line = L"\"" + copy.Path(program) + L"\"";
        if (!arguments.empty())
            line += L" " + arguments;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        std::vector<wchar_t> buffer(line.begin(), line.end());
        buffer.push_back(L'\0');
        return CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              copy.Folder().c_str(), &si, &m_pi) != FALSE;
    }

    DWORD Id() const { return m_pi.dwProcessId; }

    // The visible top-level windows of the process with the class (any class when null).
    std::vector<HWND> Windows(const wchar_t* className) const
    {
        struct Search
        {
            DWORD pid;
            const wchar_t* className;
            std::vector<HWND> found;
        } search = {m_pi.dwProcessId, className, {}};
        EnumWindows(
            [](HWND window, LPARAM lParam) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lParam);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid != s->pid || !IsWindowVisible(window))
                    return TRUE;
                wchar_t name[64] = L"";
                GetClassNameW(window, name, 64);
                if (!s->className || wcscmp(name, s->className) == 0)
                    s->found.push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The main window once it is shown; null when it did not come.
    HWND WaitMainWindow()
    {
        HWND window = nullptr;
        WaitFor([&] {
            const std::vector<HWND> found = Windows(kMainClass);
            window = found.empty() ? nullptr : found[0];
            return window != nullptr;
        });
        return window;
    }

    // A message box of the process (dialog class "#32770") once it is shown.
    HWND WaitMessageBox()
    {
        HWND box = nullptr;
        WaitFor([&] {
            const std::vector<HWND> found = Windows(L"#32770");
            box = found.empty() ? nullptr : found[0];
            return box != nullptr || Exited();
        });
        return box;
    }

    bool Exited() const { return WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0; }

    // Ends the process as a kill would: it cleans nothing up.
    void Kill()
    {
        TerminateProcess(m_pi.hProcess, 99);
        WaitForSingleObject(m_pi.hProcess, kWaitMs);
    }

    // The exit code once the process has ended; -1 when it did not end in time.
    int WaitExit(DWORD timeoutMs = kWaitMs)
    {
        if (!WaitFor([&] { return Exited(); }, timeoutMs))
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_pi.hProcess, &code);
        return static_cast<int>(code);
    }

    // Closes the main window as the user's close would and returns the exit code.
    int Close(HWND window)
    {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return WaitExit();
    }

private:
    PROCESS_INFORMATION m_pi = {};
};

// Presses and releases the key with the modifiers held around it. Each stroke carries the
// key's scan code as a keyboard's does (a hot-key control reads the key from it).
inline void Type(WORD key, std::initializer_list<WORD> modifiers = {})
{
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD m : modifiers)
        add(m, false);
    add(key, false);
    add(key, true);
    for (auto m = modifiers.end(); m != modifiers.begin();)
        add(*--m, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Clicks the left button at a point of the window (window coordinates) as the user does,
// twice for a double click. Every button event carries the point itself (absolute
// coordinates): a pointer motion the display reports late can then not move the click.
inline void ClickOnScreen(HWND window, int x, int y, int clicks = 1)
{
    RECT rect;
    GetWindowRect(window, &rect);
    const int screenX = rect.left + x, screenY = rect.top + y;
    SetCursorPos(screenX, screenY);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> inputs;
    for (int i = 0; i < clicks; i++)
        for (DWORD button : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            // the smallest value that maps back onto the pixel
            input.mi.dx = (screenX * 65536 + width - 1) / width;
            input.mi.dy = (screenY * 65536 + height - 1) / height;
            input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
            inputs.push_back(input);
        }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Clicks the middle of a control.
inline void ClickOnScreen(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    ClickOnScreen(control, (rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2);
}

// The shown page (child dialog) of a dialog that holds the control, or null.
inline HWND ShownPageWith(HWND dialog, int controlId)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && GetDlgItem(child, controlId))
            return child;
    return nullptr;
}

// The texts of a dialog's children, joined with "|".
inline std::wstring DialogTexts(HWND dialog)
{
    std::wstring texts;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM lParam) -> BOOL {
            wchar_t text[512] = L"";
            GetWindowTextW(child, text, 512);
            auto* out = reinterpret_cast<std::wstring*>(lParam);
            *out += text;
            *out += L"|";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

inline std::wstring WindowText(HWND window)
{
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// Two colours alike within the tolerance in each channel (screen colours after scaling).
inline bool Near(COLORREF a, COLORREF b, int tolerance = 12)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The colour of the screen at a point of the window (window coordinates), 0x00BBGGRR.
inline COLORREF ScreenPixel(HWND window, int x, int y)
{
    RECT rect;
    GetWindowRect(window, &rect);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, rect.left + x, rect.top + y);
    ReleaseDC(nullptr, screen);
    return colour;
}

// The files folder of wine's trash: the XDG trash of the user's home on the host.
inline std::wstring TrashFiles()
{
    wchar_t data[MAX_PATH] = L"";
    if (GetEnvironmentVariableW(L"XDG_DATA_HOME", data, MAX_PATH) && data[0] == L'/') {
        std::string unixPath;
        for (const wchar_t* c = data; *c; c++)
            unixPath += static_cast<char>(*c);
        return WinePath(unixPath + "/Trash/files");
    }
    // Wine names the host's home "\??\Z:\..." in WINEHOMEDIR.
    wchar_t home[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"WINEHOMEDIR", home, MAX_PATH);
    std::wstring path = home;
    if (path.compare(0, 4, L"\\??\\") == 0)
        path.erase(0, 4);
    return path + L"\\.local\\share\\Trash\\files";
}

} // namespace shelltest
