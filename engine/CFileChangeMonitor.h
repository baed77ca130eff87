// CFileChangeMonitor: watches the one file that is shown and tells a window when it is
// rewritten or when another file is renamed onto its name.
//
// Threads: everything, the completion routine included, runs on the thread that called
// Start (the user-interface thread); the routine runs only while that thread waits
// alertably. No lock.
//
// Notice: WM_FILECHANGEMONITOR is sent (SendMessageW, synchronous) to the window with the
// action as wParam (3 modified, 5 renamed onto the name) and the changed name's characters
// as lParam, valid during the call. The receiver may Start or Stop the monitor meanwhile.
#pragma once

#include <windows.h>

#include "atl/XAtl.h"

class CFileChangeMonitor;

// The read's OVERLAPPED with the monitor right after it: the completion routine gets the
// OVERLAPPED's address and finds its monitor there.
struct CFileChangeOverlapped
{
    OVERLAPPED overlapped;
    CFileChangeMonitor* owner;
};

class CFileChangeMonitor
{
public:
    static constexpr DWORD kBufferBytes = 4096;

    CFileChangeMonitor();
    // Stops the watch.
    ~CFileChangeMonitor();
    CFileChangeMonitor(const CFileChangeMonitor&) = delete;
    CFileChangeMonitor& operator=(const CFileChangeMonitor&) = delete;

    // Watches the file and reports to the window. True without a change when the file is
    // the one watched (case-sensitive) and the watch runs. An empty path or an archive entry
    // (a "|" anywhere) stops the watch and returns true. Another file of the folder watched
    // keeps the running read. False when the folder cannot be opened or read.
    bool Start(HWND window, const wchar_t* path);
    // Ends the watch; the pending read's completion runs here, so no routine of this
    // monitor runs after it.
    void Stop();

    // Issues one overlapped read of the folder; on failure stops and returns false.
    bool ReadChanges(HANDLE folderHandle);
    // The completion routine of the reads.
    static void CALLBACK OnChanges(DWORD error, DWORD bytes, OVERLAPPED* overlapped);

    CStringW filePath; // the watched file
    CStringW folder;   // its folder, with the trailing separator
    CStringW fileName; // its name, compared with the changed names ignoring case
    HANDLE handle;     // the open folder; INVALID_HANDLE_VALUE when none
    DWORD buffer[kBufferBytes / sizeof(DWORD)]; // receives the records (DWORD-aligned)
    DWORD bytesReturned;
    CFileChangeOverlapped io; // the read's OVERLAPPED and, after it, this monitor
    HWND window;

private:
    volatile bool m_readPending; // a read was issued and its routine has not run yet
};
