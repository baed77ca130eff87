// Test support for the file list: the settings and run-state values the list reads, put
// back when a test ends; file times of whole seconds; lists of items with chosen names,
// times and sizes; and the names of a list in order.
#pragma once

#include "engine/CFileList.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

// Keeps the values the list reads and restores them when the test ends.
class FileListTest : public ::testing::Test
{
protected:
    FileListTest()
        : m_sortMethod(g_settings.nSortMethod), m_descending(g_settings.bSortDescending),
          m_noRaw(g_settings.bDoNotLoadRawImageFile), m_processors(g_appState.nProcessorCount)
    {
        g_settings.nSortMethod = 0;
        g_settings.bSortDescending = 0;
        g_settings.bDoNotLoadRawImageFile = 0;
    }
    ~FileListTest() override
    {
        g_settings.nSortMethod = m_sortMethod;
        g_settings.bSortDescending = m_descending;
        g_settings.bDoNotLoadRawImageFile = m_noRaw;
        g_appState.nProcessorCount = m_processors;
    }

private:
    int m_sortMethod;
    int m_descending;
    int m_noRaw;
    int m_processors;
};

// A file time the given number of seconds after 2020-01-01 00:00 UTC.
inline FILETIME FileTimeAt(INT64 seconds)
{
    ULARGE_INTEGER value;
    value.QuadPart = 132223104000000000ULL + static_cast<ULONGLONG>(seconds) * 10000000ULL;
    FILETIME time;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    return time;
}

// One item of a list made in a test, added with its time and size (no file is read).
struct TestItem
{
    std::wstring path;
    INT64 seconds;
    INT64 size;
};

inline void AddItems(CFileList& list, const std::vector<TestItem>& items)
{
    for (const TestItem& item : items) {
        const FILETIME time = FileTimeAt(item.seconds);
        list.AddFile(item.path.c_str(), &time, item.size);
    }
}

// Items of the given paths, each one second later than the one before and of 1000 bytes.
inline void AddPaths(CFileList& list, const std::vector<std::wstring>& paths)
{
    INT64 seconds = 0;
    for (const std::wstring& path : paths) {
        const FILETIME time = FileTimeAt(seconds++);
        list.AddFile(path.c_str(), &time, 1000);
    }
}

// The names of the list's items, in list order.
inline std::vector<std::wstring> NamesOf(const CFileList& list)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < list.GetCount(); i++)
        names.push_back(list.GetItem(i)->name.GetString());
    return names;
}
