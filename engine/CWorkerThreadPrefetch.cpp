// The engine thread's idle steps: loading the neighbouring pages into the full-size cache,
// nearest first and mostly ahead, and, when nothing is left to load, rendering the view of
// the next page ahead so that showing it only copies it. Engine thread, between commands.
#include "engine/CWorkerThread.h"

#include <vector>

#include "engine/CSettings.h"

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

    if (fullCache.IsOverLimit()) {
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
