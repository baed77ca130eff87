// The watch of the shown file: an overlapped ReadDirectoryChangesW of its folder, filtered
// for the file's name.
#include "engine/CFileChangeMonitor.h"

#include <cstddef>
#include <vector>

#include "engine/CDirectoryChangeMonitor.h"
#include "foundation/XPath.h"
#include "foundation/XWindowMessages.h"

static_assert(offsetof(CFileChangeOverlapped, overlapped) == 0, "the routine's pointer");

CFileChangeMonitor::CFileChangeMonitor()
    : handle(INVALID_HANDLE_VALUE), buffer(), bytesReturned(0), io{OVERLAPPED(), this},
      window(nullptr), m_readPending(false)
{
}

CFileChangeMonitor::~CFileChangeMonitor()
{
    Stop();
}

bool CFileChangeMonitor::Start(HWND window_, const wchar_t* path)
{
    if (!path)
        path = L"";
    // The same file again: nothing changes while it is watched. After an archive entry
    // stopped the watch, the same file (or one of the same folder) is watched anew.
    if (filePath.Compare(path) == 0 && handle != INVALID_HANDLE_VALUE)
        return true;
    if (!*path || wcschr(path, L'|')) {
        Stop();
        return true;
    }
    const CStringW parent = GetParentFolder(path);
    if (parent.Compare(folder) != 0 || handle == INVALID_HANDLE_VALUE) {
        Stop();
        HANDLE opened = OpenFolderForChanges(parent);
        if (opened == INVALID_HANDLE_VALUE)
            return false;
        handle = opened;
        if (!ReadChanges(handle))
            return false;
    }
    filePath = path;
    folder = parent;
    window = window_;
    fileName = GetFileName(path);
    return true;
}

void CFileChangeMonitor::Stop()
{
    // The aborted read's routine runs here: this object may go afterwards.
    EndFolderWatch(handle, m_readPending);
    io.overlapped = OVERLAPPED();
    // A read the system never delivered (it should not happen) finds no monitor.
    io.owner = m_readPending ? nullptr : this;
    m_readPending = false;
    window = nullptr;
}

bool CFileChangeMonitor::ReadChanges(HANDLE folderHandle)
{
    io.overlapped = OVERLAPPED();
    io.owner = this;
    if (!ReadDirectoryChangesW(folderHandle, buffer, kBufferBytes, FALSE,
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME,
                               &bytesReturned, &io.overlapped, &CFileChangeMonitor::OnChanges)) {
        Stop();
        return false;
    }
    m_readPending = true;
    return true;
}

void CALLBACK CFileChangeMonitor::OnChanges(DWORD error, DWORD bytes, OVERLAPPED* ov)
{
    CFileChangeMonitor* self = reinterpret_cast<CFileChangeOverlapped*>(ov)->owner;
    if (!self)
        return;
    self->m_readPending = false;

    // The records are taken out first: the receiver may start a new read into the buffer.
    struct Change
    {
        DWORD action;
        CStringW name;
    };
    std::vector<Change> changes;
    if (error == 0 && bytes != 0) {
        const BYTE* const start = reinterpret_cast<const BYTE*>(self->buffer);
        const BYTE* const end = start + (bytes < kBufferBytes ? bytes : kBufferBytes);
        const BYTE* record = start;
        for (;;) {
            if (record + offsetof(FILE_NOTIFY_INFORMATION, FileName) > end)
                break;
            const FILE_NOTIFY_INFORMATION* info =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(record);
            const int length = static_cast<int>(info->FileNameLength / sizeof(wchar_t));
            if (reinterpret_cast<const BYTE*>(info->FileName + length) > end)
                break;
            if (info->Action == FILE_ACTION_MODIFIED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
                CStringW name(info->FileName, length);
                if (name.CompareNoCase(self->fileName) == 0) {
                    try {
                        changes.push_back(Change{info->Action, name});
                    } catch (...) {
                        break; // no memory: the rest is not reported
                    }
                }
            }
            if (info->NextEntryOffset == 0)
                break;
            record += info->NextEntryOffset;
        }
    }
    for (const Change& change : changes) {
        if (!self->window)
            break; // stopped by the receiver
        SendMessageW(self->window, WM_FILECHANGEMONITOR, change.action,
                     reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(change.name)));
    }
    if (self->handle != INVALID_HANDLE_VALUE && !self->m_readPending)
        self->ReadChanges(self->handle);
}
