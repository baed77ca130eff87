// The engine thread's start page (the first page of the path the program was started with,
// decoded while the window is made) and its idle steps: loading the neighbouring pages into
// the full-size cache, nearest first and mostly ahead, and, when nothing is left to load,
// rendering the view of the next page ahead so that showing it only takes it over. Engine
// thread, between commands.
#include "engine/CWorkerThread.h"

#include <vector>

#include "engine/CArchiveListing.h"
#include "engine/CSettings.h"
#include "engine/CVorLib.h"
#include "foundation/XFileKind.h"
#include "foundation/XPath.h"
#include "foundation/XStream.h"

namespace {

// The items of an archive listing the list did not take are deleted with it.
struct ListedEntries
{
    CAtlArray<CFileItem*> items;
    ~ListedEntries()
    {
        for (size_t i = 0; i < items.GetCount(); i++)
            delete items[i];
    }
};

} // namespace

void CWorkerThread::LoadStartPage()
{
    const CStringW path = startPath;
    startPath.Empty();
    if (path.IsEmpty())
        return;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    SetViewOption(); // the owner's options, put into the view state before the start
    // The archive work ends at its next block as soon as the window sends a command (or
    // the engine is stopped, which sends one): the window never waits for a long listing
    // or extraction of its own start page (it lists the archive itself with its progress
    // window and its cancel). The decode runs in the cache thread and holds nothing up.
    archiveManager.SetStopFlag(CommandInChannelFlag());
    struct StopFlagBack
    {
        CWorkerThread& engine;
        ~StopFlagBack() { engine.archiveManager.SetStopFlag(&engine.abandon); }
    } stopFlagBack{*this};

    // The page, found as the window's open finds it (same paths, same order), in a list of
    // the engine's own: the shared one is the window's to fill.
    CFileList list;
    bool archive = false;
    try {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!list.AddFolder(path))
                return;
            list.Sort(false);
        } else {
            XFileKind kind = ClassifyFileExt(GetFileExtension(path));
            if (kind == FILEKIND_OTHER && IsZipFile(path))
                kind = FILEKIND_ARCHIVE;
            if (kind == FILEKIND_ARCHIVE) {
                archive = true;
                ListedEntries entries;
                const HRESULT code = ListArchiveEntries(false, archiveManager, path, path, nullptr,
                                                        entries.items, nullptr, false);
                CVorLib* opened = archiveManager.Current();
                const bool animation = code == 0 && g_settings.bUgoiraAsAnimation && opened &&
                                       opened->GetArchiveFormat() == VOR_FORMAT_ZIP &&
                                       opened->FindFileIndex(L"animation.json", nullptr, 0) >= 0;
                if (code == 0 && !animation)
                    list.AppendItems(entries.items);
                if (list.GetCount() == 0 || list.hasEncrypted) {
                    // Left as it was before: the window asks for the password, or opens it
                    // its own way.
                    archiveManager.CloseAll();
                    return;
                }
                list.Sort(true);
                list.SetCurrent(0);
            } else if (kind == FILEKIND_IMAGE || kind == FILEKIND_OTHER) {
                // An image is shown among its folder's pages, under the folder's spelling.
                list.AddFolder(GetParentFolder(path));
                if (!list.SelectPath(path)) {
                    list.Clear();
                    list.AddFile(path, nullptr, -1);
                }
            } else {
                return; // a program (tried as a self-extracting archive by the window)
            }
        }
    } catch (...) {
        archiveManager.CloseAll();
        return; // no memory for the listing: the window's open reports it
    }
    const CFileItem* item = list.GetItem(list.GetCurrentIndex());
    if (!item)
        return;

    // The decode GetImage would ask for; the view's mode is not known to the view state yet.
    const int mode = archive ? g_settings.nStretchModeA : g_settings.nStretchModeN;
    ApplyLoadOptions(fullCache, 0);
    SetFullCacheDecodeSize(IsFittedMode(mode) && viewOption.nCanvasWidth > 0 &&
                           viewOption.nCanvasHeight > 0);
    const CFileItem page = *item;
    int busy = 0;
    // Not waited for: the load runs on in the cache thread (a time-out of 0 hands it over).
    LoadIntoCache(fullCache, PageKey(fullCache, page), page, nullptr, &busy, 0, false);
}

void MakePrefetchOrder(int current, int count, std::vector<CPrefetchCandidate>& order)
{
    order.clear();
    for (int i = 1; i <= 99; i++) {
        if (current + i < count)
            order.push_back({current + i, i});
        if (i % 3 == 0 && current - i / 3 >= 0)
            order.push_back({current - i / 3, -(i / 3)});
    }
}

bool MayEvictForPrefetch(const std::vector<CPrefetchCandidate>& order, size_t chosen,
                         int current, int evictIndex)
{
    if (evictIndex == current)
        return false; // the cache is full of pages that matter more
    for (size_t i = 0; i <= chosen && i < order.size(); i++) {
        if (order[i].index == evictIndex)
            return false; // a nearer page would be freed for a farther one
    }
    return true;
}

bool CWorkerThread::IsPageCached(int index)
{
    CFileItem item;
    bool encryptedWithoutPassword;
    {
        XAutoLock hold(viewState->lock);
        const CFileItem* listed = viewState->fileList.GetItem(index);
        if (!listed)
            return true;
        item = *listed;
        encryptedWithoutPassword = viewState->fileList.hasEncrypted && password.IsEmpty();
    }
    if (encryptedWithoutPassword || item.prefetchFailed)
        return true; // prefetching never asks for a password nor retries a failure
    return fullCache.IsCached(item.path, PageKey(fullCache, item));
}

bool CWorkerThread::Prefetch()
{
    if (!g_settings.bCacheImage)
        return true;
    int current, count;
    {
        XAutoLock hold(viewState->lock);
        current = viewState->fileList.GetCurrentIndex();
        count = viewState->fileList.GetCount();
    }
    if (current < 0)
        return false;

    std::vector<CPrefetchCandidate> candidates;
    try {
        MakePrefetchOrder(current, count, candidates);
    } catch (...) {
        return true; // no memory for the list: nothing is loaded in this step
    }
    size_t chosen = 0;
    while (chosen < candidates.size() && IsPageCached(candidates[chosen].index))
        chosen++;
    if (chosen == candidates.size())
        return false;

    // A cache that makes room before it stores is seldom over its limit: what matters is
    // whether one more page, about as large as the current one, would make it free pages.
    // Those must matter less than the one loaded, or the steps would free and load the
    // same pages for ever.
    const XBitmap* shown = currentImage.FirstFrame();
    const int64_t pageBytes = shown ? int64_t(shown->height) * shown->stride : 0;
    if (fullCache.IsOverLimit() || !fullCache.HasRoomFor(pageBytes)) {
        CStringW path;
        if (!fullCache.FindEvictable(&path, nullptr))
            return true;
        int evictIndex;
        {
            XAutoLock hold(viewState->lock);
            evictIndex = viewState->fileList.FindPath(path);
        }
        if (!MayEvictForPrefetch(candidates, chosen, current, evictIndex))
            return false;
    }
    return PrefetchPage(current, candidates[chosen].distance);
}

bool CWorkerThread::PrefetchPage(int current, int distance)
{
    const int index = current + distance;
    CFileItem item;
    {
        XAutoLock hold(viewState->lock);
        const CFileItem* listed = viewState->fileList.GetItem(index);
        if (!listed)
            return false;
        if (viewState->fileList.hasEncrypted && password.IsEmpty())
            return true;
        item = *listed;
    }
    if (item.prefetchFailed)
        return false;
    if (fullCache.IsCached(item.path, PageKey(fullCache, item)))
        return false;

    // Loaded without the view-state lock: a long decode does not hold the main window.
    CImageRef image = GetImage(CImageRef(), index, item, nullptr, 0, nullptr, 1, nullptr);
    if (!image && IsAbandoning())
        return false; // given up, not failed: read ahead again later
    if (!image) {
        XAutoLock hold(viewState->lock);
        CFileItem* listed = viewState->fileList.GetItem(index);
        if (listed && wcscmp(listed->path, item.path) == 0)
            listed->prefetchFailed = 1;
        return false;
    }
    return true;
}

void CWorkerThread::PrerenderNextPages()
{
    CImageRef first, second;
    int next;
    {
        XAutoLock hold(viewState->lock);
        CFileList& list = viewState->fileList;
        next = list.GetCurrentIndex() + (list.showingTwoPages ? 2 : 1);
        if (next == renderedView.pageIndex)
            return; // already rendered
        const CFileItem* a = list.GetItem(next);
        const CFileItem* b = list.GetItem(next + 1);
        if (!a || !b)
            return;
        ApplyLoadOptions(fullCache, 0);
        renderedView.firstImage =
            fullCache.FindBucket(a->path, PageKey(fullCache, *a), nullptr);
        renderedView.secondImage =
            fullCache.FindBucket(b->path, PageKey(fullCache, *b), nullptr);
        renderedView.path = a->path;
        if (!renderedView.firstImage || !renderedView.secondImage ||
            renderedView.firstImage->GetFrameCount() > 1 ||
            renderedView.secondImage->GetFrameCount() > 1)
            return;
        // The rendering reads these references of its own: whatever the cache evicts
        // meanwhile, the two images stay whole.
        first = renderedView.firstImage;
        second = renderedView.secondImage;
    }
    RenderView(second, first, renderedView.bitmap, 1, viewOption.nStretchMode, 0);
    renderedView.pageIndex = next;
}
