// Opening files, folders and archives into the shared file list (see CMainWindow.h).
// Calling thread: the user-interface thread. The list is touched only under the view
// state's lock, which is never held while the engine is asked.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CArchiveListing.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppPaths.h"
#include "foundation/XCommandLine.h"
#include "foundation/XFileKind.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "foundation/XStream.h"
#include "shell/AppStartup.h"

#include <commdlg.h>
#include <shellapi.h>

namespace {

// INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so without the first
// test a missing path would pass as a folder.
bool IsFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The archive listing's items that the list did not take are deleted with the result.
struct OpenResultHolder
{
    CArchiveOpenResult result;
    ~OpenResultHolder() { Release(); }
    void Release()
    {
        for (size_t i = 0; i < result.entries.GetCount(); i++)
            delete result.entries[i];
        // Emptying the array after the deletes makes a second call harmless: OpenFileOrArchive
        // releases the listing early for an animation, and the destructor then finds nothing left
        // to delete.
        result.entries.RemoveAll();
    }
};

// The buffer of the open-file dialog, in characters.
constexpr DWORD kOpenFileBufferChars = 66560;

} // namespace

// ---- leaving and clearing -----------------------------------------------------------------

void CMainWindow::AddBookmark()
{
    if (!workerHost)
        return;
    CStringW text;
    {
        // The item belongs to the list and is read only under the lock, so the whole message text
        // is built in this block. The message and the saving come after it.
        XAutoLock hold(workerHost->viewState.lock);
        CFileList& list = workerHost->viewState.fileList;
        const CFileItem* item = list.GetItem(list.GetCurrentIndex());
        if (!item)
            return;
        g_settings.AddBookmark(item->path, TRUE);
        text = g_language.GetText(L"TEXT_MSG_ADDTOBOOKMARK", L"TEXT");
        text += L" ";
        text += item->folder;
        if (wcschr(item->path, L'|'))
            text += L"|";
        text += item->name;
    }
    ShowMessage(L"%s", static_cast<const wchar_t*>(text));
    SaveSettingsAndBroadcast();
}

// Stores the page at which an archive is left, under the archive's own path. A plain file has no
// bar in its path and is passed over.
void CMainWindow::RememberArchivePosition()
{
    if (!workerHost)
        return;
    bool changed = false;
    {
        XAutoLock hold(workerHost->viewState.lock);
        CFileList& list = workerHost->viewState.fileList;
        const int index = list.GetCurrentIndex();
        const CFileItem* item = list.GetItem(index);
        if (!item)
            return;
        const CStringW path = item->path;
        // For C:\a.zip|p\05.jpg the bar is at index 8, so Left(8) gives the archive C:\a.zip and
        // Mid(9) the page p\05.jpg. Windows allows no bar in file names, so the first one is the
        // separator.
        const int bar = path.Find(L'|');
        if (bar < 0)
            return;
        // The first page needs no stored position, so at index 0 the archive's entry is removed
        // instead of written.
        if (index != 0) {
            g_settings.SetArchivePosition(path.Left(bar), path.Mid(bar + 1));
            changed = true;
        } else {
            g_settings.RemoveArchivePosition(path.Left(bar));
        }
    }
    if (changed)
        SaveSettingsAndBroadcast();
}

// The source being left: its bookmark and page, then the list cleared.
void CMainWindow::LeaveCurrentSource()
{
    if (g_settings.bAutoBookmark)
        AddBookmark();
    if (g_settings.bRememberFilePosInArchive)
        RememberArchivePosition();
    // The clearing comes last because both steps above read the list's current item.
    ClearFileList();
}

// Empties the list together with the archive details and the engine's cache. Nothing is drawn
// here, so the caller has to follow with a show.
void CMainWindow::ClearFileList()
{
    if (!g_settings.bZoomFix) {
        zoomActive = 0;
        zoomPercent = 100;
    }
    SetRectEmpty(&viewRect);
    if (!workerHost)
        return;
    {
        XAutoLock hold(workerHost->viewState.lock);
        workerHost->viewState.fileList.Clear();
        archiveInfo = CArchiveInfo();
    }
    // Sent once the lock's block has ended: the wait has no time limit, and a worker that needed
    // the same lock to finish would hold up both threads for good.
    workerHost->worker.SendCommand(WORKER_CMD_CLEAR_CACHE, nullptr, 0, INFINITE, nullptr);
}

void CMainWindow::SortFileList(int keepCurrent)
{
    if (!workerHost)
        return;
    XAutoLock hold(workerHost->viewState.lock);
    workerHost->viewState.fileList.Sort(keepCurrent != 0);
}

void CMainWindow::SelectFirstPage()
{
    if (!workerHost)
        return;
    XAutoLock hold(workerHost->viewState.lock);
    workerHost->viewState.fileList.SetCurrent(0);
}

// ---- the command line -------------------------------------------------------------------

CStringW StartPagePath(const wchar_t* commandLine)
{
    // The same reading as OpenPath's.
    if (!commandLine || !*commandLine)
        return CStringW();
    // An unquoted line that names an existing file is taken whole, so C:\My Pics\a.jpg is not cut
    // at its space.
    if (commandLine[0] != L'"' && FileExists(commandLine))
        return commandLine;
    CAtlArray<CStringW> tokens;
    SplitCommandLine(commandLine, tokens);
    if (tokens.GetCount() != 1)
        return CStringW();
    const CStringW path = GetLongPath(tokens[0]);
    // Several names or a bookmark into an archive give no single plain path, and the result is
    // then empty.
    return path.Find(L'|') >= 0 ? CStringW() : path;
}

// Opens what a command line names and shows it. The list is not cleared here: a caller that
// replaces a source leaves it first, as OpenBookmark does, otherwise the new items join those
// already listed.
void CMainWindow::OpenPath(const wchar_t* commandLine)
{
    if (!commandLine || !workerHost)
        return;
    if (commandLine[0] != L'"' && FileExists(commandLine)) {
        const CStringW folder = GetParentFolder(commandLine);
        if (IsFolder(folder))
            g_settings.sRecentFolder = folder;
        OpenFileOrArchive(commandLine, 1);
        SortFileList(1);
        CheckArchivePassword();
        ShowAfterOpen(0);
        return;
    }
    CAtlArray<CStringW> tokens;
    SplitCommandLine(commandLine, tokens);
    if (tokens.IsEmpty())
        return;
    const CStringW firstFolder = GetParentFolder(tokens[0]);
    if (IsFolder(firstFolder))
        g_settings.sRecentFolder = firstFolder;
    if (tokens.GetCount() == 1) {
        const CStringW path = GetLongPath(tokens[0]);
        // A bar marks a page inside an archive. OpenBookmark sorts, selects and shows by itself,
        // so the steps at the end of this method must not run again after it.
        if (path.Find(L'|') >= 0) {
            OpenBookmark(path);
            return;
        }
        OpenFileOrArchive(path, 1);
    } else {
        // With 0 each name is added by itself, without the other files of its folder, and a file
        // of unknown kind is skipped. One sort at the end puts the whole set in order.
        for (size_t i = 0; i < tokens.GetCount(); i++)
            OpenFileOrArchive(GetLongPath(tokens[i]), 0);
    }
    SortFileList(0);
    CheckArchivePassword();
    ShowAfterOpen(0);
}

// Adds one folder, image or archive to the list and leaves the showing to the caller. The result
// is 0 only when the opening was cancelled. Failures such as a damaged archive are reported to the
// user here and still give 1, so a caller working through several names goes on to the next.
int CMainWindow::OpenFileOrArchive(const wchar_t* path, int addAsImage)
{
    if (!path || !workerHost)
        return 1;
    if (IsFolder(path)) {
        g_settings.sRecentFolder = path;
        XAutoLock hold(workerHost->viewState.lock);
        workerHost->viewState.fileList.AddFolder(path);
        workerHost->viewState.fileList.Sort(false);
        return 1;
    }
    XFileKind kind = ClassifyFileExt(GetFileExtension(path));
    // An extension that says nothing is settled by the content: a zip is opened as an archive
    // whatever its name. Otherwise a file opened alone is tried as an image, while one of a batch
    // is dropped without a message.
    if (kind == FILEKIND_OTHER) {
        if (IsZipFile(path))
            kind = FILEKIND_ARCHIVE;
        else if (addAsImage)
            kind = FILEKIND_IMAGE;
        else
            return 1;
    }
    if (kind == FILEKIND_IMAGE) {
        const int wasArchive = g_appState.bArchiveSource;
        AddImageFile(path, addAsImage);
        // AddImageFile turns the archive flag off, so the panels are updated only when the source
        // before was an archive.
        if (wasArchive != g_appState.bArchiveSource)
            UpdatePanels();
        return 1;
    }

    // An archive (or a program tried as a self-extracting archive).
    openStartTick = tickCount();
    openProgressTick = openStartTick;
    OpenResultHolder listing;
    HRESULT code = E_FAIL;
    // Counts the openings in progress. Deferred work runs only when the count is back at zero,
    // after the progress display has been closed, so it cannot cut into a listing.
    openingDepth++;
    workerHost->OpenArchive(path, &listing.result, &code, this, false);
    int cancelled = 0;
    CloseOpenProgress(&cancelled);
    // a close that stopped the listing: no message, the close follows
    cancelled = cancelled || closeDuringOpening;
    openingDepth--;
    if (openingDepth == 0)
        RunDeferredWork();
    if (cancelled)
        return 0;

    // An archive that holds an animation is one picture and not a set of pages. Its listing is
    // dropped and the engine's archive closed before the file itself is added as an image.
    if (code == 0 && listing.result.hasAnimationJson) {
        listing.Release();
        workerHost->worker.SendCommand(WORKER_CMD_CLOSE_ARCHIVE, nullptr, 0, INFINITE, nullptr);
        AddImageFile(path, addAsImage);
        return 1;
    }
    if (code == 0) {
        OnArchiveOpened(path, listing.result, addAsImage);
        return 1;
    }
    const wchar_t* appName = g_language.GetText(L"TEXT_APP_NAME", L"TEXT");
    switch (code) {
    case ARCHIVE_ERR_VERSION:
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_INVALID_ARCHIVE_VERSION", L"TEXT"),
                          appName, XMessageBox::SET_OK);
        break;
    case ARCHIVE_ERR_NEED_PASSWORD:
        // A password that was entered leads to a fresh attempt through the same method, and its
        // result is passed on. If the user declines, the opening ends without a further message.
        if (AskArchivePassword()) {
            passwordEntered = 1;
            return OpenFileOrArchive(path, addAsImage);
        }
        break;
    case ARCHIVE_ERR_WRONG_PASSWORD:
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_INVALID_PASSWORD", L"TEXT"),
                          appName, XMessageBox::SET_OK);
        ShowMessage(L"%s%s", g_language.GetText(L"TEXT_MSG_CANTOPENARCHIVE", L"TEXT"),
                    static_cast<const wchar_t*>(GetFileName(path)));
        break;
    case ARCHIVE_ERR_ENCRYPTION:
        // no password would help: none is asked for
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_UNREADABLE_ENCRYPTION", L"TEXT"),
                          appName, XMessageBox::SET_OK);
        break;
    case ARCHIVE_ERR_DAMAGED:
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_BROKENARCHIVE", L"TEXT"));
        break;
    default:
        ShowMessage(L"%s%s", g_language.GetText(L"TEXT_MSG_CANTOPENARCHIVE", L"TEXT"),
                    static_cast<const wchar_t*>(GetFileName(path)));
        break;
    }
    return 1;
}

// Adds an image either alone or, with withFolder set, together with its whole folder, so that the
// user can page through the neighbours. In the second case the opened file becomes the current
// one.
void CMainWindow::AddImageFile(const wchar_t* path, int withFolder)
{
    if (!workerHost)
        return;
    g_appState.bArchiveSource = 0;
    {
        XAutoLock hold(workerHost->viewState.lock);
        CFileList& list = workerHost->viewState.fileList;
        if (!withFolder) {
            list.AddFile(path, nullptr, -1);
        } else {
            list.AddFolder(GetParentFolder(path));
            CStringW extension = GetFileExtension(path);
            extension.MakeLower();
            // Raw files that have a JPEG beside them are removed only when a JPEG was opened. If a
            // raw file was opened, the list keeps it and it can still be selected below.
            if (g_settings.bSkipRawImageWhenJpgExist &&
                (extension == L".jpg" || extension == L".jpeg"))
                list.RemoveRawWithJpeg();
            list.Sort(true);
            // The folder scan may not have listed the file, for instance one of unknown extension
            // tried as an image. If it exists it is added by itself, and the list is sorted again
            // before the selection because the new item changes the order. If it is gone, the
            // first page is taken.
            if (!list.SelectPath(path)) {
                if (!FileExists(path)) {
                    list.SetCurrent(0);
                } else {
                    list.AddFile(path, nullptr, -1);
                    list.Sort(true);
                    list.SelectPath(path);
                }
            }
        }
    }
    g_settings.sRecentFolder = GetParentFolder(path);
}

// Moves a successful listing into the shared list. It may run a second listing first, so the
// engine is asked before the lock is taken.
void CMainWindow::OnArchiveOpened(const wchar_t* path, CArchiveOpenResult& result, int selectFirst)
{
    g_appState.bArchiveSource = 1;
    archiveInfo = result.info;
    // An empty listing that wants a password may only be hiding its names. The password is asked
    // for and the archive listed once more into the same result. The check below then judges what
    // came back.
    if (result.entries.IsEmpty() && result.info.passwordNeeded) {
        AskArchivePassword();
        HRESULT code = E_FAIL;
        openingDepth++;
        workerHost->OpenArchive(path, &result, &code, this, true);
        CloseOpenProgress(nullptr);
        openingDepth--;
        if (openingDepth == 0)
            RunDeferredWork();
        selectFirst = 1;
    }
    // An archive without pages is closed in the engine again, and the list stays as it was.
    if (result.entries.IsEmpty()) {
        workerHost->worker.SendCommand(WORKER_CMD_CLOSE_ARCHIVE, nullptr, 0, INFINITE, nullptr);
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_NOIMAGEFILE", L"TEXT"));
        return;
    }
    {
        XAutoLock hold(workerHost->viewState.lock);
        // The list takes over the items here; those it leaves in the result are deleted by the
        // caller's holder.
        workerHost->viewState.fileList.AppendItems(result.entries);
    }
    if (result.info.broken)
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_BROKENARCHIVE", L"TEXT"));
    // A batch passes 0 and is sorted and positioned by its caller after the last file, so no
    // archive in the middle of it moves the current page.
    if (selectFirst) {
        XAutoLock hold(workerHost->viewState.lock);
        workerHost->viewState.fileList.Sort(true);
        workerHost->viewState.fileList.SetCurrent(0);
    }
}

void CMainWindow::OpenAndShow(const wchar_t* path)
{
    LeaveCurrentSource();
    OpenFileOrArchive(path, 1);
    SortFileList(1);
    CheckArchivePassword();
    ShowAfterOpen(0);
}

// Opens a stored place: an ordinary file, or an archive path followed by a separator and the page.
void CMainWindow::OpenBookmark(const wchar_t* path)
{
    if (!path || !workerHost)
        return;
    if (FileExists(path)) {
        LeaveCurrentSource();
        // The quotes keep a path with spaces in one token and send OpenPath down its splitting
        // branch.
        CStringW quoted = L"\"";
        quoted += path;
        quoted += L"\"";
        OpenPath(quoted);
        return;
    }
    const CStringW text = path;
    const int bar = text.Find(L'|');
    const int question = text.Find(L'?');
    const bool barNamesFile = bar >= 0 && FileExists(text.Left(bar));
    const bool questionNamesFile = question >= 0 && FileExists(text.Left(question));
    // Checked before anything is cleared, so a bookmark whose file is gone leaves the present
    // source on view.
    if ((bar < 0 && question < 0) || (!barNamesFile && !questionNamesFile)) {
        ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_CANTOPENBOOKMARK", L"TEXT"));
        return;
    }
    const CStringW archive = question >= 1 ? text.Left(question) : text.Left(bar);
    // Only the list is cleared: no automatic bookmark and no archive position is stored for the
    // source being left.
    ClearFileList();
    OpenFileOrArchive(archive, 0);
    SortFileList(1);
    CheckArchivePassword();
    {
        // The page can be selected only now, when the archive's items are in the list and sorted.
        // The full bookmark text is the key, since items carry the archive path and the page in
        // one string.
        XAutoLock hold(workerHost->viewState.lock);
        workerHost->viewState.fileList.SelectPath(text);
    }
    ShowImage(0, 0, 0, -1);
    UpdatePanels();
    const CStringW folder = GetParentFolder(text);
    if (IsFolder(folder))
        g_settings.sRecentFolder = folder;
}

void CMainWindow::ShowBackgroundIfEmpty()
{
    if (workerHost && IsListEmpty())
        workerHost->SetBackground(g_settings.GetBackgroundImagePath());
}

void CMainWindow::CloseFile()
{
    CloseOpenProgress(nullptr);
    if (!workerHost)
        return;
    workerHost->worker.SendCommand(WORKER_CMD_CLOSE_ARCHIVE, nullptr, 0, INFINITE, nullptr);
    // With the list emptied here, the show that follows finds no item and resets the title, the
    // slider and the information panel.
    LeaveCurrentSource();
    ShowImage(0, 0, 0, -1);
    workerHost->SetBackground(g_settings.GetBackgroundImagePath());
    ShowImage(0, 0, 0, -1);
}

// ---- the open-file dialog and dropped files ---------------------------------------------------

void CMainWindow::ShowOpenFileDialog()
{
    cursorVisible = 1;
    cursorHideArmed = 0;
    RECT client = {};
    GetClientRect(&client);
    POINT corner = {client.right / 2 - 300, client.bottom / 2 - 200};
    ClientToScreen(&corner);
    // A hidden owner placed near the middle of the window, so the dialog opens there.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 0, 0, m_hWnd, nullptr,
                                 GetAppInstance(), nullptr);
    if (owner)
        ::SetWindowPos(owner, nullptr, corner.x, corner.y, 0, 0,
                       SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);

    // The folder used last may have been deleted or unplugged, so up to three parents are tried
    // before the path is handed over as it is.
    CStringW folder = g_settings.sRecentFolder;
    for (int i = 0; i < 3 && !IsFolder(folder); i++)
        folder = GetParentFolder(folder);

    CAtlArray<wchar_t> buffer;
    buffer.SetCount(kOpenFileBufferChars);
    // The dialog reads the buffer as the initial file name, so it has to start with a terminator.
    ZeroMemory(buffer.GetData(), kOpenFileBufferChars * sizeof(wchar_t));
    CStringW filter;
    filter.Format(L"%s|%s%s|%s|*.*||", g_language.GetText(L"TEXT_OPENFILEDLG_IMAGEFILE", L"TEXT"),
                  GetImageExtList(), GetArchiveExtList(),
                  g_language.GetText(L"TEXT_OPENFILEDLG_ALLFILE", L"TEXT"));
    // The dialog wants pairs of label and pattern, each ended by a null character, and one more
    // null after the last. Bars stand in for them while formatting: Images|*.jpg|All|*.*|| becomes
    // two pairs and the closing double null.
    filter.Replace(L'|', L'\0');

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner ? owner : m_hWnd;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.GetData();
    ofn.nMaxFile = kOpenFileBufferChars;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = titleText;
    ofn.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING | OFN_DONTADDTORECENT;

    EnableWindow(FALSE);
    const BOOL chosen = GetOpenFileNameW(&ofn);
    EnableWindow(TRUE);
    if (chosen) {
        // The old source is left only after a choice was made, so cancelling the dialog changes
        // nothing on view.
        LeaveCurrentSource();
        CAtlArray<CStringW> paths;
        const wchar_t* position = ofn.lpstrFile;
        // With several files chosen the buffer holds the folder and then the names, separated by
        // nulls. Each call builds one full path and moves the position on, until it is null.
        while (position) {
            const CStringW path = GetNextOpenFileName(ofn, position);
            if (!path.IsEmpty())
                paths.Add(path);
        }
        if (!paths.IsEmpty())
            g_settings.sRecentFolder = GetParentFolder(paths[0]);
        // One file brings its folder along and stays the current page. Several files form a list
        // of just themselves, which starts at its first page.
        if (paths.GetCount() == 1) {
            OpenFileOrArchive(paths[0], 1);
            SortFileList(1);
        } else {
            for (size_t i = 0; i < paths.GetCount(); i++)
                OpenFileOrArchive(paths[i], 0);
            SortFileList(1);
            SelectFirstPage();
        }
        CheckArchivePassword();
        ShowAfterOpen(0);
    }
    if (owner)
        ::DestroyWindow(owner);
    SetForegroundWindow(m_hWnd);
    SetFocus();
}

// Replaces the current source with the dropped files. The names are copied out first, then the
// drop handle is released, and only then does the opening begin, which may take long or ask for a
// password.
LRESULT CMainWindow::OnDropFiles(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0)
        return 0;
    LeaveCurrentSource();
    wchar_t first[MAX_PATH + 1] = L"";
    DragQueryFileW(drop, 0, first, MAX_PATH);
    const CStringW firstFolder = GetParentFolder(first);
    if (IsFolder(firstFolder))
        g_settings.sRecentFolder = firstFolder;
    bool cancelled = false;
    CAtlArray<CStringW> files;
    for (UINT i = 0; i < count; i++) {
        // The length comes back without the terminator, hence one more character for the buffer
        // and for the call that fills it.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        CStringW file;
        DragQueryFileW(drop, i, file.GetBuffer(static_cast<int>(length) + 1), length + 1);
        file.ReleaseBuffer(static_cast<int>(length));
        files.Add(file);
    }
    DragFinish(drop);
    if (count == 1) {
        cancelled = OpenFileOrArchive(files[0], 1) == 0;
        if (!cancelled)
            SortFileList(1);
    } else {
        // A cancelled opening ends the whole drop: the remaining files are not tried, and the
        // sort, the password check and the show are left out.
        for (size_t i = 0; i < files.GetCount() && !cancelled; i++)
            cancelled = OpenFileOrArchive(files[i], 0) == 0;
        if (!cancelled) {
            SortFileList(1);
            SelectFirstPage();
        }
    }
    if (cancelled)
        return 0;
    CheckArchivePassword();
    ShowAfterOpen(0);
    return 0;
}
