// Sorting of the file list: the four item comparators, the threaded sort that splits a range
// into halves sorted on new threads and merges them on the way back, and the path split used
// to find RAW files with a JPEG twin. CFileList::Sort and CFileList::RemoveRawWithJpeg are
// built on these.
//
// Threads: QuickSortAndMerge runs on the calling thread and on the short-lived threads it
// starts; each thread works on its own disjoint range, and a range is merged only after the
// threads of both halves have ended. The comparators only read the items and the settings,
// and make no allocation, so they never throw on a sort thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

#include <cstddef>

struct CFileItem;

// A comparator in the manner of qsort: a and b point to two elements of the array being
// sorted; negative, 0 or positive.
typedef int(__cdecl* CFileItemCompare)(const void* a, const void* b);

// Comparators of elements of an array of CFileItem pointers, for nSortMethod 0 to 3. Each
// reads bSortDescending of the settings at every comparison, and gives 0 for two pointers
// to the same item.
//
// By name: items of one folder by NaturalCompare of their names, others by NaturalCompare
// of their full paths; reversed when descending.
int __cdecl CompareItemsByName(const void* a, const void* b);
// By last-write time (earlier first), by size (an unknown size, -1, first) or by lower-cased
// extension compared code unit by code unit (a name without extension first); reversed when
// descending. Ties are broken by name in ascending order in both directions.
int __cdecl CompareItemsByDate(const void* a, const void* b);
int __cdecl CompareItemsBySize(const void* a, const void* b);
int __cdecl CompareItemsByExtension(const void* a, const void* b);

// The depth of a sort on a machine with that many processors: 0 for one (a single sort in
// the calling thread), 1 for two or three, 2 for four to seven, 3 for eight or more.
int GetSortDepth(int processorCount);
// CFileList::Sort sorts fewer items than this on the calling thread whatever the depth:
// starting a thread costs more than a short list's whole sort (far more under wine, where
// one start takes milliseconds).
const int kThreadedSortMinItems = 1024;

// Sorts the elements first .. last (inclusive) of the array in place. Depth 0 (or less)
// sorts them with qsort on the calling thread; a depth d above 0 (at most 5 is used) sorts
// the two halves at once on two new threads with depth d - 1, waits for both and merges
// them. A half whose thread cannot be started is sorted on the calling thread instead, and
// a merge that cannot get its memory is replaced by a qsort of the whole range: the result
// is always in order. Elements are elementSize bytes, moved with memcpy.
void QuickSortAndMerge(void* array, int first, int last, size_t elementSize,
                       CFileItemCompare compare, int depth);

// QuickSortAndMerge over count CFileItem pointers.
void SortItems(CFileItem** array, int count, CFileItemCompare compare, int depth);

// Merges the sorted runs first .. middle and middle + 1 .. last of the array in place: an
// element of the right run goes first only when the comparator puts the left one after it,
// so equal elements keep their order. False, the runs left as they were, when the memory for
// a copy of the left run cannot be had.
bool MergeSortedHalves(void* array, size_t elementSize, int first, int middle, int last,
                       CFileItemCompare compare);

// The lower-cased path split at its last "." (anywhere in the path): base before the dot,
// extension from the dot on. Without a dot the base is the whole lower-cased path and the
// extension is empty.
void SplitExtension(const wchar_t* path, CStringW& base, CStringW& extension);

// The system services the threaded sort uses. startThread starts a thread running
// proc(argument) and returns its handle (the caller waits for it and closes it), or null when
// no thread could be started; allocate and release give and take back a merge block
// (allocate returns null when memory is short).
struct CSortServices
{
    HANDLE (*startThread)(unsigned(__stdcall* proc)(void*), void* argument);
    void* (*allocate)(size_t bytes);
    void (*release)(void* block);
};

// Puts services in place for the whole process and returns those that were in place; null
// restores the defaults (_beginthreadex, malloc, free). Tests use it to count threads and to
// make a thread start or a merge allocation fail. Call it only while no sort runs.
CSortServices SetSortServices(const CSortServices* services);
