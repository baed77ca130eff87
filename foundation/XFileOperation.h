// XFileOperation: one shell file operation (SHFileOperationW), and DeleteToRecycleBin.
//
// The caller fills m_op.hwnd, m_op.wFunc and m_op.fFlags, the source list (AddSource) and
// for every operation but FO_DELETE the destination list, sets m_bReady and calls Execute.
// The path lists and the progress title pointer of m_op are filled by Execute. One object
// serves one operation; it runs on the calling thread (the shell may show its progress
// and confirmation windows owned by m_op.hwnd).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>
#include <shellapi.h>

class XFileOperation
{
public:
    XFileOperation();
    ~XFileOperation() = default;
    XFileOperation(const XFileOperation&) = delete;
    XFileOperation& operator=(const XFileOperation&) = delete;

    // Appends a path to the source list; always true.
    bool AddSource(const wchar_t* path);

    // Runs the operation. False without m_bReady, for a function other than FO_MOVE,
    // FO_COPY, FO_DELETE and FO_RENAME, without sources, with an empty path in a list, and
    // (all but FO_DELETE) without destinations or with a destination count other than 1
    // or the source count; otherwise true when SHFileOperationW returned 0. More than one
    // destination adds FOF_MULTIDESTFILES. aborted (optional) receives the shell's
    // "user cancelled" flag.
    bool Execute(bool* aborted);

    // Size in bytes of the double-NUL list of the paths: sum of (length + 1) * 2, plus 2.
    static size_t GetListLength(const CAtlArray<CStringW>& paths);
    // Writes each path with its NUL, then one more NUL; out holds GetListLength bytes.
    static void BuildList(wchar_t* out, const CAtlArray<CStringW>& paths);

    BOOL m_bReady;    // set by the caller once the operation is filled in
    BOOL m_bExecuted; // set by Execute just before the shell is called
    CAtlArray<CStringW> m_sources;
    CAtlArray<CStringW> m_destinations;
    SHFILEOPSTRUCTW m_op;
    CStringW m_title; // progress title (FOF_SIMPLEPROGRESS), empty by default
};

// Moves one file or folder to the recycle bin without any user interface (FOF_ALLOWUNDO,
// FOF_NOCONFIRMATION, FOF_SILENT, FOF_NOERRORUI, FOF_NOCONFIRMMKDIR). Any thread.
bool DeleteToRecycleBin(const wchar_t* path);
