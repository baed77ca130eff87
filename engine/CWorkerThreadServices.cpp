// The engine thread's services around the current page besides showing it: the thumbnail
// strip's posted requests, copying the image into a caller's bitmap or onto the clipboard,
// storing the page's file into a photo folder, and opening it in another program. Engine
// thread; each runs under the view-state lock for its whole length.
#include "engine/CWorkerThread.h"

#include <shlwapi.h>

#include <vector>

#include "engine/CStoreFileRequest.h"
#include "foundation/XAppPaths.h"
#include "foundation/XFileOperation.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

namespace {

// The archive format whose entries are not handed to another program.
constexpr int kFormatNotOpenedExternally = 21;

bool IsArchiveEntryPath(const wchar_t* path)
{
    return path[0] && wcschr(path + 1, L'|') != nullptr;
}

// Whether both paths canonicalise and name the same file, case ignored.
bool IsSamePath(const wchar_t* a, const wchar_t* b)
{
    wchar_t ca[MAX_PATH], cb[MAX_PATH];
    if (wcslen(a) >= MAX_PATH || wcslen(b) >= MAX_PATH)
        return false;
    if (!PathCanonicalizeW(ca, a) || !PathCanonicalizeW(cb, b))
        return false;
    return _wcsicmp(ca, cb) == 0;
}

} // namespace

bool CWorkerThread::ServeThumbnailRequest()
{
    XThreadMsg entry;
    if (!PopCommand(&entry))
        return true;
    if (entry.message != WM_THUMBNAIL_REQUEST)
        return false;
    const int index = static_cast<int>(entry.wParam);
    XAutoLock hold(viewState->lock);
    const CFileItem* listed = viewState->fileList.GetItem(index);
    if (!listed)
        return false; // the list changed since the request: dropped
    const CFileItem item = *listed;
    if (MakeThumbnail(100, 100, 0, item))
        PostMessageW(reinterpret_cast<HWND>(entry.lParam), WM_THUMBNAIL_READY, entry.wParam, 0);
    return true;
}

bool CWorkerThread::CurrentItem(CFileItem* item, int* index)
{
    CFileList& list = viewState->fileList;
    const CFileItem* current = list.GetItem(list.GetCurrentIndex());
    if (!current)
        return false;
    *item = *current;
    *index = list.GetCurrentIndex();
    return true;
}

CImageRef CWorkerThread::GetFullImage(int index, const CFileItem& item, int* archiveFormat)
{
    return GetImage(CImageRef(), index, item, archiveFormat, 1, nullptr, 1, nullptr);
}

int CWorkerThread::CopyCurrentImage(XBitmap* target)
{
    XAutoLock hold(viewState->lock);
    CFileItem item;
    int index;
    if (!target || !CurrentItem(&item, &index))
        return E_FAIL;
    CImageRef image = GetFullImage(index, item, nullptr);
    const XBitmap* first = image.FirstFrame();
    if (!first)
        return E_FAIL;
    return target->CopyFrom(*first) ? 0 : E_FAIL;
}

int CWorkerThread::CopyToClipboard(int frameIndex, int wholeView)
{
    XAutoLock hold(viewState->lock);
    if (wholeView && viewState->displayBitmap && viewState->displayBitmap->bits) {
        const XBitmap& display = *viewState->displayBitmap;
        const RECT whole = {0, 0, display.width, display.height};
        RECT part = whole;
        RECT clip;
        if (display.GetClipRect(&clip) && !IntersectRect(&part, &clip, &whole))
            return E_FAIL; // the part that holds the page(s) lies outside the bitmap
        XBitmap copy;
        const int width = part.right - part.left;
        const int height = part.bottom - part.top;
        if (width <= 0 || height <= 0 || !copy.Create(width, height, display.bitsPerPixel))
            return E_FAIL;
        if (!copy.Blit(display, 0, 0, part.left, part.top, width, height, false))
            return E_FAIL;
        return copy.CopyToClipboard() ? 0 : E_FAIL;
    }

    CFileItem item;
    int index;
    if (!CurrentItem(&item, &index))
        return E_FAIL;
    CImageRef image = GetFullImage(index, item, nullptr);
    if (!image || image->GetFrameCount() == 0)
        return E_FAIL;
    const int last = static_cast<int>(image->GetFrameCount()) - 1;
    const int frame = frameIndex < 0 ? 0 : (frameIndex > last ? last : frameIndex);
    const XBitmap* bitmap = image->frames[frame].bitmap;
    return bitmap && bitmap->CopyToClipboard() ? 0 : E_FAIL;
}

CImageRef CWorkerThread::ExtractCurrentEntry(int index, const CFileItem& item, int* archiveFormat)
{
    // The cache is emptied so that the page is extracted again into extractStream.
    fullCache.SendCommand(IMAGEMAN_CMD_CLEAR, nullptr, 0, INFINITE, nullptr);
    CImageRef image = GetFullImage(index, item, archiveFormat);
    if (!image)
        return CImageRef();
    // A page whose extraction failed is shown as a placeholder, and the stream may still
    // hold another entry's bytes (or only part of this one's): those are never written out.
    if (extractedPath.Compare(item.path) != 0)
        return CImageRef();
    return image;
}

int CWorkerThread::StoreFile(CStoreFileRequest* request)
{
    if (!request)
        return E_FAIL;
    XAutoLock hold(viewState->lock);
    CFileItem item;
    int index;
    if (!CurrentItem(&item, &index))
        return E_FAIL;
    const bool entry = IsArchiveEntryPath(item.path);

    CImageRef image;
    CStringW target;
    if (!entry) {
        target = JoinPath(request->folder, item.name, L"\\");
    } else {
        image = ExtractCurrentEntry(index, item, nullptr);
        if (!image.FirstFrame())
            return E_FAIL;
        target = JoinPath(request->folder, MakeStoredEntryName(item.path), L"\\");
    }
    if (IsSamePath(item.path, target))
        return 1;

    if (FileExists(target)) {
        if (!entry && IsSameFileContent(item.path, target, 0)) {
            if (request->bMove)
                DeleteToRecycleBin(item.path);
            request->targetPath = target;
            return 0;
        }
        if (request->nOverwriteChoice == CStoreFileRequest::CHOICE_NOT_ASKED) {
            request->bTargetExists = 1;
            if (!entry)
                request->sourcePreview.LoadFromFile(nullptr, item.path);
            else if (!request->sourcePreview.CopyFrom(*image.FirstFrame()))
                return E_FAIL;
            request->targetPreview.LoadFromFile(nullptr, target);
            request->suggestedPath = MakeNumberedFileName(target);
            request->targetPath = target;
            return 0;
        }
    }
    const bool replace = request->nOverwriteChoice != CStoreFileRequest::CHOICE_NOT_ASKED &&
                         request->nOverwriteChoice != CStoreFileRequest::CHOICE_NUMBERED;
    if (request->nOverwriteChoice == CStoreFileRequest::CHOICE_NUMBERED) {
        target = MakeNumberedFileName(target);
        if (target.IsEmpty())
            return E_FAIL;
    }

    bool stored;
    if (entry) {
        stored = WriteBytesToFile(target, extractStream.GetBuffer(), extractStream.GetWritten());
    } else if (request->bMove) {
        // A replace the user chose replaces the target (a plain move would fail on it).
        stored = MoveFileExW(item.path, target,
                             MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
    } else {
        stored = CopyFileW(item.path, target, FALSE);
    }
    if (!stored)
        return E_FAIL;
    request->targetPath = target;
    return 0;
}

int CWorkerThread::OpenInExternalProgram(const wchar_t* program)
{
    if (!program || !*program)
        return E_FAIL;
    XAutoLock hold(viewState->lock);
    CFileItem item;
    int index;
    if (!CurrentItem(&item, &index))
        return E_FAIL;
    CStringW file = item.path;
    if (wcschr(item.path, L'|')) {
        const CStringW name = MakeExternalCopyName(item.name);
        int format = VOR_FORMAT_NONE;
        if (!ExtractCurrentEntry(index, item, &format))
            return E_FAIL;
        if (format == kFormatNotOpenedExternally)
            return 0;
        // A name no other file has: an earlier copy, perhaps still open in a program, or a
        // file of the user's is never overwritten. The copy stays after the program ends.
        if (!WriteUniqueFile(GetTempFolder(), name, extractStream.GetBuffer(),
                             extractStream.GetWritten(), &file))
            return E_FAIL;
    }

    CStringW commandLine;
    commandLine.Format(L"\"%s\" \"%s\"", program, static_cast<const wchar_t*>(file));
    std::vector<wchar_t> writable(static_cast<const wchar_t*>(commandLine),
                                  static_cast<const wchar_t*>(commandLine) +
                                      commandLine.GetLength() + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return E_FAIL;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
