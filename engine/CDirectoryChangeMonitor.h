// CDirectoryChangeMonitor: watches one folder (no sub-folders) and tells a window of the
// files that appear, disappear, change or are renamed there.
//
// Threads: everything, the completion routine included, runs on the thread that called
// Start (the user-interface thread). The routine runs only while that thread waits
// alertably (SleepEx with bAlertable TRUE); the main window does so from a timer. No lock.
//
// Notices: WM_DIRECTORY_CHANGE_MONITOR is posted to the window for every change record,
// with the action as wParam (1 added, 2 removed, 3 modified, 4 renamed from, 5 renamed to)
// and a notice number as lParam. A burst of changes posts one notice per record, so each
// notice keeps its own name: the receiver takes it with TakeNotice (wParam, lParam), which
// also sets addedName (action 1) or removedName (action 2) to that notice's name. Nothing
// is allocated per message; the names wait in the monitor until taken or until Stop.
#pragma once

#include <windows.h>

#include <deque>

#include "atl/XAtl.h"

// Both monitors' folder handling. Opens a folder for overlapped change reads
// (FILE_LIST_DIRECTORY, read and write sharing, backup semantics); INVALID_HANDLE_VALUE
// when it cannot be opened.
HANDLE OpenFolderForChanges(const wchar_t* folder);
// Cancels the read on the handle, closes it (INVALID_HANDLE_VALUE afterwards) and waits
// alertably, up to a second, until the read's completion routine has cleared readPending.
void EndFolderWatch(HANDLE& handle, const volatile bool& readPending);

class CDirectoryChangeMonitor
{
public:
    // Notices waiting to be taken at most; a change past that is not reported (as when the
    // system's buffer overflows), so a receiver that never takes them costs bounded memory.
    static constexpr size_t kMaxPendingNotices = 10000;
    // Bytes of the buffer the records are read into.
    static constexpr DWORD kBufferBytes = 131072;

    CDirectoryChangeMonitor();
    // Stops the watch.
    ~CDirectoryChangeMonitor();
    CDirectoryChangeMonitor(const CDirectoryChangeMonitor&) = delete;
    CDirectoryChangeMonitor& operator=(const CDirectoryChangeMonitor&) = delete;

    // Watches the folder and reports to the window. True without a change when the folder
    // is the one watched (case-sensitive) or an archive path ("|" after the first
    // character); an empty folder stops the watch. False when the folder cannot be opened
    // or read: the monitor is stopped then.
    bool Start(HWND window, const wchar_t* folder);
    // Ends the watch; the pending read's completion runs here, so no routine of this
    // monitor runs after it. Drops the notices not yet taken.
    void Stop();

    // The notice of the posted message (wParam, lParam): true when it is still waiting; its
    // name then goes into *name (optional) and, for actions 1 and 2, into addedName or
    // removedName. Notices posted before it and never taken are dropped.
    bool TakeNotice(WPARAM action, LPARAM number, CStringW* name = nullptr);

    // Issues one overlapped read of the folder; on failure stops and returns false.
    bool ReadChanges(HANDLE folderHandle);
    // The completion routine of the reads.
    static void CALLBACK OnChanges(DWORD error, DWORD bytes, OVERLAPPED* overlapped);

    CStringW folder;      // the watched folder; empty when none
    CStringW removedName; // the name of the last removed file taken with TakeNotice
    CStringW addedName;   // the name of the last added file taken with TakeNotice
    HANDLE handle;        // the open folder; INVALID_HANDLE_VALUE when none
    BYTE* buffer;         // kBufferBytes (DWORD-aligned), allocated on the first read
    DWORD bytesReturned;
    OVERLAPPED overlapped; // hEvent carries the monitor's address for the routine
    HWND window;           // gets the notices

private:
    struct Notice
    {
        LPARAM number;
        WPARAM action;
        CStringW name;
    };
    // Posts one notice for a record; false when it could not be queued or posted.
    bool PostNotice(WPARAM action, const wchar_t* name, int length);

    std::deque<Notice> m_pending; // posted, not yet taken; oldest first
    LPARAM m_nextNumber;          // the number of the next notice (never 0)
    volatile bool m_readPending;           // a read was issued and its routine has not run yet
};
