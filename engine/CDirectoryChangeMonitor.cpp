// The folder watch: overlapped ReadDirectoryChangesW with a completion routine, one
// posted notice per change record.
#include "engine/CDirectoryChangeMonitor.h"

#include <new>

#include "foundation/XWindowMessages.h"

HANDLE OpenFolderForChanges(const wchar_t* folder)
{
    return CreateFileW(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
}

void EndFolderWatch(HANDLE& handle, const volatile bool& readPending)
{
    if (handle == INVALID_HANDLE_VALUE)
        return;
    CancelIo(handle);
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    // The aborted read completes with an error; its routine sees the closed handle and
    // issues no further read.
    for (int i = 0; readPending && i < 1000; i++)
        SleepEx(i == 0 ? 0 : 1, TRUE);
}

CDirectoryChangeMonitor::CDirectoryChangeMonitor()
    : handle(INVALID_HANDLE_VALUE), buffer(nullptr), bytesReturned(0), overlapped(),
      window(nullptr), m_nextNumber(1), m_readPending(false)
{
}

CDirectoryChangeMonitor::~CDirectoryChangeMonitor()
{
    Stop();
}

bool CDirectoryChangeMonitor::Start(HWND window_, const wchar_t* folder_)
{
    if (!folder_)
        folder_ = L"";
    // The same folder again: nothing changes while it is watched (a watch that ended after a
    // failed read is opened anew).
    if (folder.Compare(folder_) == 0 && (handle != INVALID_HANDLE_VALUE || !*folder_))
        return true;
    if (*folder_ && wcschr(folder_ + 1, L'|'))
        return true; // an archive: the folder watched so far stays watched
    Stop();
    folder.Empty();
    if (!*folder_)
        return true;

    HANDLE opened = OpenFolderForChanges(folder_);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    handle = opened;
    window = window_;
    if (!ReadChanges(handle))
        return false; // stopped: the handle is closed
    folder = folder_;
    return true;
}

void CDirectoryChangeMonitor::Stop()
{
    // The aborted read's routine runs here: the buffer and this object may go afterwards.
    EndFolderWatch(handle, m_readPending);
    if (m_readPending) {
        // The system never delivered the aborted read (it should not happen): keep the
        // buffer, which the kernel may still write, and let the routine find no monitor.
        overlapped.hEvent = nullptr;
        buffer = nullptr;
    }
    overlapped = OVERLAPPED();
    window = nullptr;
    delete[] reinterpret_cast<DWORD*>(buffer);
    buffer = nullptr;
    m_pending.clear();
}

bool CDirectoryChangeMonitor::ReadChanges(HANDLE folderHandle)
{
    if (!buffer)
        buffer = reinterpret_cast<BYTE*>(new (std::nothrow) DWORD[kBufferBytes / sizeof(DWORD)]);
    if (!buffer) {
        Stop();
        return false;
    }
    overlapped = OVERLAPPED();
    overlapped.hEvent = reinterpret_cast<HANDLE>(this);
    if (!ReadDirectoryChangesW(folderHandle, buffer, kBufferBytes, FALSE,
                               FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                   FILE_NOTIFY_CHANGE_FILE_NAME,
                               &bytesReturned, &overlapped, &CDirectoryChangeMonitor::OnChanges)) {
        Stop();
        return false;
    }
    m_readPending = true;
    return true;
}

void CALLBACK CDirectoryChangeMonitor::OnChanges(DWORD error, DWORD bytes, OVERLAPPED* ov)
{
    CDirectoryChangeMonitor* self = reinterpret_cast<CDirectoryChangeMonitor*>(ov->hEvent);
    if (!self)
        return;
    self->m_readPending = false;
    if (error == 0 && bytes != 0 && self->buffer) {
        const BYTE* record = self->buffer;
        const BYTE* const end = self->buffer + (bytes < kBufferBytes ? bytes : kBufferBytes);
        for (;;) {
            const FILE_NOTIFY_INFORMATION* info =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(record);
            if (record + offsetof(FILE_NOTIFY_INFORMATION, FileName) > end)
                break;
            const int length = static_cast<int>(info->FileNameLength / sizeof(wchar_t));
            if (reinterpret_cast<const BYTE*>(info->FileName + length) > end)
                break;
            if (info->Action >= FILE_ACTION_ADDED && info->Action <= FILE_ACTION_RENAMED_NEW_NAME)
                self->PostNotice(info->Action, info->FileName, length);
            if (info->NextEntryOffset == 0)
                break;
            record += info->NextEntryOffset;
        }
    }
    if (self->handle != INVALID_HANDLE_VALUE)
        self->ReadChanges(self->handle);
}

bool CDirectoryChangeMonitor::PostNotice(WPARAM action, const wchar_t* name, int length)
{
    if (m_pending.size() >= kMaxPendingNotices)
        return false;
    const LPARAM number = m_nextNumber;
    try {
        m_pending.push_back(Notice{number, action, CStringW(name, length)});
    } catch (...) {
        return false; // no memory: the change is not reported
    }
    if (!PostMessageW(window, WM_DIRECTORY_CHANGE_MONITOR, action, number)) {
        m_pending.pop_back();
        return false;
    }
    m_nextNumber = number == MAXLONG_PTR ? 1 : number + 1;
    return true;
}

bool CDirectoryChangeMonitor::TakeNotice(WPARAM action, LPARAM number, CStringW* name)
{
    // A number that is not waiting (a notice of an earlier watch, or one already taken)
    // leaves the queue alone; otherwise the notices before it were never taken: dropped.
    bool waiting = false;
    for (const Notice& n : m_pending)
        waiting = waiting || n.number == number;
    if (!waiting)
        return false;
    while (m_pending.front().number != number)
        m_pending.pop_front();
    const Notice notice = m_pending.front();
    m_pending.pop_front();
    if (notice.action != action)
        return false;
    if (action == FILE_ACTION_ADDED)
        addedName = notice.name;
    else if (action == FILE_ACTION_REMOVED)
        removedName = notice.name;
    if (name)
        *name = notice.name;
    return true;
}
