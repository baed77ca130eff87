/*
 * Turns lists of paths into the double-NUL blocks that SHFileOperationW expects and runs one shell
 * operation on them. Execute first refuses incomplete requests, then builds the blocks in local
 * buffers, lends their addresses to m_op for the length of the shell call and takes them back
 * afterwards. DeleteToRecycleBin is the ready-made use of the class.
 */
#include "foundation/XFileOperation.h"

#include <cstring>
#include <vector>

XFileOperation::XFileOperation() : m_bReady(FALSE), m_bExecuted(FALSE)
{
    // Zeroing leaves wFunc at 0, which Execute refuses, so an object whose function was never
    // chosen does nothing.
    memset(&m_op, 0, sizeof(m_op));
}

bool XFileOperation::AddSource(const wchar_t* path)
{
    m_sources.Add(CStringW(path));
    return true;
}

size_t XFileOperation::GetListLength(const CAtlArray<CStringW>& paths)
{
    // Starts with the closing NUL. For "ab" and "c" the sum is 2 + 6 + 4 = 12 bytes.
    size_t bytes = sizeof(wchar_t);
    for (size_t i = 0; i < paths.GetCount(); ++i)
        bytes += (static_cast<size_t>(paths[i].GetLength()) + 1) * sizeof(wchar_t);
    return bytes;
}

void XFileOperation::BuildList(wchar_t* out, const CAtlArray<CStringW>& paths)
{
    for (size_t i = 0; i < paths.GetCount(); ++i) {
        const size_t length = static_cast<size_t>(paths[i].GetLength());
        memcpy(out, static_cast<const wchar_t*>(paths[i]), length * sizeof(wchar_t));
        out += length;
        *out++ = L'\0';
    }
    *out = L'\0';
}

namespace {

// An empty path would end the double-NUL list early, and the shell would pair the
// remaining sources and destinations differently from the caller's lists.
bool HasEmptyPath(const CAtlArray<CStringW>& paths)
{
    for (size_t i = 0; i < paths.GetCount(); ++i) {
        if (paths[i].IsEmpty())
            return true;
    }
    return false;
}

} // namespace

bool XFileOperation::Execute(bool* aborted)
{
    m_bExecuted = FALSE;
    if (!m_bReady)
        return false;
    switch (m_op.wFunc) {
    case FO_MOVE:
    case FO_COPY:
    case FO_DELETE:
    case FO_RENAME:
        break;
    default:
        return false;
    }
    const bool withDestinations = m_op.wFunc != FO_DELETE;
    const size_t sourceCount = m_sources.GetCount();
    const size_t destinationCount = m_destinations.GetCount();
    if (sourceCount == 0 || HasEmptyPath(m_sources))
        return false;
    if (withDestinations) {
        // One destination serves all sources; otherwise source i goes to destination i, so the
        // counts must agree.
        if (destinationCount == 0 || (destinationCount != 1 && destinationCount != sourceCount))
            return false;
        if (HasEmptyPath(m_destinations))
            return false;
    }

    // The length is in bytes, hence the division. Both vectors must live until the shell returns,
    // since m_op only points into them.
    std::vector<wchar_t> from(GetListLength(m_sources) / sizeof(wchar_t));
    BuildList(from.data(), m_sources);
    std::vector<wchar_t> to;
    if (withDestinations) {
        to.resize(GetListLength(m_destinations) / sizeof(wchar_t));
        BuildList(to.data(), m_destinations);
    }

    m_op.lpszProgressTitle = m_title;
    m_op.pFrom = from.data();
    m_op.pTo = withDestinations ? to.data() : nullptr;
    if (destinationCount > 1)
        m_op.fFlags |= FOF_MULTIDESTFILES;

    // Lets the caller tell a request refused above (still FALSE) from one that the shell itself
    // failed.
    m_bExecuted = TRUE;
    const int result = SHFileOperationW(&m_op);
    // Written only once the shell has been called; after a refusal the caller's variable keeps its
    // old value.
    if (aborted)
        *aborted = m_op.fAnyOperationsAborted != FALSE;
    // The lists die with this call; leave no dangling pointers in the block.
    m_op.pFrom = nullptr;
    m_op.pTo = nullptr;
    m_op.lpszProgressTitle = nullptr;
    return m_bExecuted && result == 0;
}

bool DeleteToRecycleBin(const wchar_t* path)
{
    XFileOperation operation;
    operation.AddSource(path);
    operation.m_op.hwnd = nullptr;
    operation.m_op.wFunc = FO_DELETE;
    operation.m_op.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    operation.m_bReady = TRUE;
    return operation.Execute(nullptr);
}
