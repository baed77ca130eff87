// CFileList: the ordered pages the viewer steps through (the image files of one folder, the
// image entries of one archive, or files given one by one) with a current index, and
// CFileItem, one page.
//
// Threads: the list has no lock of its own. It lives in the view state, and the main window
// and the engine thread use it only while they hold the view state's critical section.
// Item pointers handed out by GetItem are valid only while that lock is held; a caller that
// needs an item afterwards copies it whole (CFileItem is a plain value).
//
// Ownership: the list owns its items. They are created by AddFile or by the archive listing
// (and handed over with AppendItems) and deleted by Clear, RemoveCurrent, RemoveRawWithJpeg
// or the destructor. Growing the list when memory is exhausted throws (CAtlException or
// std::bad_alloc); nothing else here fails.
//
// Sorting (Sort, RemoveRawWithJpeg) is defined in CFileListSort.cpp; the comparators and the
// threaded sort are declared in CFileListSort.h.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

#include <string>

// One page of the list. A plain value: copying it copies every field. The texts are kept at
// their own length (never cut): a list of many entries costs what their names take.
struct CFileItem
{
    // Empty texts, size -1, every other field 0.
    CFileItem();

    // Sets path from the full path and derives folder and name from it (see the fields).
    // A null path counts as empty.
    void SetPath(const wchar_t* fullPath);
    // Sets archiveName; a null name empties it.
    void SetArchiveName(const char* entryName);

    // The full path; for an archive entry the archive path, "|" and the entry name (for an
    // entry of a nested archive the archive part is the outer archive path, "?" and the
    // inner archive path).
    CStringW path;
    // For a path holding "|" the text before its first "|" (the archive path); otherwise the
    // path's parent folder with its trailing "\".
    CStringW folder;
    // The part of the path after its last "/", "\" or "|".
    CStringW name;
    // For an archive entry the entry name in the archive library's 8-bit form; else empty.
    std::string archiveName;
    INT64 size;         // bytes; -1 when unknown
    int encrypted;      // the archive entry is encrypted
    int width;          // first frame of the decoded image, 0 until the engine decoded the page
    int height;         // (SetItemImageInfo)
    int frameCount;     // frames of the decoded image, 0 until decoded
    int prefetchFailed; // loading the page in advance failed; the prefetcher leaves it alone
    INT64 time;         // last-write time as FileTimeToTime gives it (seconds since 1970 UTC);
                        // for an archive entry the time the archive library reports
    int removeMark;     // scratch mark of RemoveRawWithJpeg
    // For an archive entry its position in the archive (the archive library's index), which
    // tells apart entries of the same name; -1 otherwise.
    int archiveIndex;
};

class CFileList
{
public:
    // An empty list without a current item, the four flags 0.
    CFileList();
    // Deletes every item.
    ~CFileList();
    CFileList(const CFileList&) = delete;
    CFileList& operator=(const CFileList&) = delete;

    // ---- Filling ----

    // Deletes every item: no current item, hasEncrypted and hasRaw 0. twoPageMode and
    // showingTwoPages belong to the engine's rendering and stay.
    void Clear();
    // Appends one item for the path. With a size of 0 or more and a last-write time given,
    // those are the item's size and time; otherwise both are read from the file (size -1
    // when it cannot be opened). A camera-RAW extension sets hasRaw. The first item of an
    // empty list becomes current.
    void AddFile(const wchar_t* path, const FILETIME* lastWrite, INT64 size);
    // Appends the image files of a folder in the order the file system lists them: every
    // entry with an image extension (hidden and system files, and folders named like images,
    // included), camera-RAW files left out while the setting bDoNotLoadRawImageFile is on.
    // A folder path that is not found is tried once more in its "\\?\" form. False (nothing
    // added) when the folder cannot be searched.
    bool AddFolder(const wchar_t* folder);
    // Takes over the items of an archive listing, in order: the list owns them from then on
    // and items is left empty. An entry whose archiveName holds "__MACOSX" and whose size is
    // unknown or below 100 bytes is deleted instead; an encrypted item sets hasEncrypted.
    // The first item taken into an empty list becomes current. When memory for the items
    // cannot be had this throws before anything is taken, and the caller keeps them all.
    void AppendItems(CAtlArray<CFileItem*>& items);

    // ---- The current item and stepping ----

    int GetCount() const;
    // The index of the current item; -1 exactly when the list is empty.
    int GetCurrentIndex() const;
    // Makes the index current, clamped to 0 .. count - 1 (-1 for an empty list). Returns 1.
    int SetCurrent(int index);
    // Steps the current index by delta and returns the index before clamping (so -1 when
    // stepping back from the first page, count when stepping forward from the last); the
    // index kept is clamped as SetCurrent does. +1 steps two pages while showingTwoPages is
    // set, unless the current item is an animation (frameCount above 1); -1 steps two pages
    // while twoPageMode is set when the two items before the current one are both decoded
    // single-frame images no wider than high (IsPortraitItem).
    int Move(int delta);
    // The current item is the last one, or the one before the last while two pages are shown.
    bool IsAtLastPage() const;

    // ---- Reading and finding ----

    // The item at the index; null when out of range.
    CFileItem* GetItem(int index) const;
    // path or name of the current item; empty when there is none.
    CStringW GetCurrentPath() const;
    CStringW GetCurrentName() const;
    // The index of the first item whose path equals the text without regard to case; -1.
    int FindPath(const wchar_t* path) const;
    // As FindPath; a match becomes current (true), no match leaves the current item (false).
    bool SelectPath(const wchar_t* path);
    // The first item whose HashTextMd5 of its name equals the digest (32 lower-case hex
    // digits, compared exactly) becomes current: true; none: false.
    bool SelectNameHash(const wchar_t* digest);

    // ---- Changing items ----

    // Deletes the current item and closes the gap: the item that followed becomes current,
    // or the new last item when the removed one was last, or none when the list is empty.
    // Nothing happens without a current item.
    void RemoveCurrent();
    // What the engine learnt decoding a page: stored only when the index is valid and the
    // item there still has exactly that path (case-sensitive), so a list that was refilled
    // or reordered meanwhile is left alone.
    void SetItemImageInfo(int index, const wchar_t* path, int width, int height, int frameCount);

    // ---- Sorting (CFileListSort.cpp) ----

    // Sorts the list by the settings nSortMethod (0 name, 1 date, 2 size, 3 extension; any
    // other value leaves the order) and bSortDescending, on up to fourteen short-lived threads
    // by the processor count. With keepCurrent the item that was current stays current;
    // without it the current index stays. Calling thread: the one holding the view-state
    // lock, for the whole sort.
    void Sort(bool keepCurrent);
    // Only when hasRaw is set: puts the list in name order and removes each camera-RAW item
    // whose neighbour in that order has the same path up to the extension and the extension
    // ".jpg" (compared in lower case; ".jpeg" does not count). The current index is then
    // clamped into the shorter list. The caller sorts again afterwards.
    void RemoveRawWithJpeg();

    // ---- Flags ----

    int twoPageMode = 0;     // the chosen show mode shows two pages; written by the engine
    int showingTwoPages = 0; // the view on screen shows two pages; written by the engine
    int hasEncrypted = 0;    // an item taken from an archive listing is encrypted
    int hasRaw = 0;          // an item added by AddFile has a camera-RAW extension

private:
    // Stores the index clamped into the list (-1 for an empty list).
    void StoreCurrent(INT64 index);

    CAtlArray<CFileItem*> items; // owned
    int current = -1;
};

// Whether a page is no wider than high: the default while the item is not decoded (width
// and height 0), false when only the height is 0, else width / height <= 1. A null item
// gives the default.
bool IsPortraitItem(const CFileItem* item, bool defaultValue);
